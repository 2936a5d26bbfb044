// The in-window menu bar on real host frames of the layer: what it draws,
// where its popups open, where the chosen commands go, its selection rules,
// the mouse filter that switches popups, and the extensions' reduced copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/childmenu.h"
#include "hosttest.h"

using namespace hosttest;

namespace {

const COLORREF kHighlight = 0x800000;   // the active-caption colour
const COLORREF kGrey = 0xC0C0C0;        // the light grey background

int textwidth(HWND bar, const std::string &text) {
  HDC dc = GetDC(bar);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int w = 0;
  for (char c : text) {
    SIZE sz{};
    GetTextExtentPoint32(dc, &c, 1, &sz);
    w += sz.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(bar, dc);
  return w;
}
int ascent(HWND bar) {
  HDC dc = GetDC(bar);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(bar, dc);
  return tm.tmAscent;
}
int selected(HWND bar) { return (int)GetWindowLongPtr(bar, WW_CM_SELECTED); }
int middle(HWND bar) {
  RECT cr;
  GetClientRect(bar, &cr);
  return cr.bottom / 2;
}
const harness::Run *findrun(const std::vector<harness::Run> &runs, const std::string &text) {
  for (const auto &r : runs)
    if (r.text == text) return &r;
  return nullptr;
}
// Dark pixels under the baseline of a run over width pixels: an underline.
int darkbelow(HWND bar, const harness::Run &run, int width) {
  RECT cr;
  GetClientRect(bar, &cr);
  int n = 0;
  for (int y = run.y + ascent(bar); y < cr.bottom; y++)
    for (int x = run.x; x < run.x + width; x++) {
      COLORREF c = harness::Pixel(bar, x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) n++;
    }
  return n;
}
RECT popuprect() {
  RECT r{};
  if (HWND p = harness::FindOne("#32768")) GetWindowRect(p, &r);
  return r;
}
POINT screenof(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

class ChildMenu : public Hosts {};

TEST_F(ChildMenu, DrawsItemsWithTheirMnemonicsUnderlined) {
  HWND h = host("MEMHOST");
  HWND b = bar(h, 0);
  harness::Pump();
  auto runs = harness::Runs(b);
  const harness::Run *f = findrun(runs, "F"), *ile = findrun(runs, "ile"), *v = findrun(runs, "V"),
                     *iew = findrun(runs, "iew");
  ASSERT_TRUE(f && ile && v && iew);
  EXPECT_EQ(f->x, 6);
  EXPECT_EQ(ile->x, 6 + textwidth(b, "F"));
  EXPECT_EQ(v->x, 6 + textwidth(b, "File") + 12);
  EXPECT_EQ(iew->x, v->x + textwidth(b, "V"));
  // The separator takes no room.
  ASSERT_TRUE(findrun(runs, "R"));
  EXPECT_EQ(findrun(runs, "R")->x, v->x + textwidth(b, "View") + 12);
  EXPECT_EQ(f->fg, GetSysColor(COLOR_MENUTEXT));
  EXPECT_GT(darkbelow(b, *f, textwidth(b, "F")), 0);
  EXPECT_GT(darkbelow(b, *v, textwidth(b, "V")), 0);
  EXPECT_EQ(darkbelow(b, *ile, textwidth(b, "ile")), 0);
  EXPECT_EQ(darkbelow(b, *iew, textwidth(b, "iew")), 0);
  EXPECT_EQ(harness::Pixel(b, 2, middle(b)), kGrey);
  // The bar sits over the host's client width, one menu height high.
  RECT r = placed(b), hc;
  GetClientRect(h, &hc);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, hc.right);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
}

TEST_F(ChildMenu, ClickHighlightsOpensThePopupUnderTheBarAndTheCommandReachesThePane) {
  HWND h = host("MEMHOST");
  HWND b = bar(h, 0);
  harness::Pump();
  int wfile = textwidth(b, "File"), wview = textwidth(b, "View");
  struct Seen {
    RECT popup;
    COLORREF left, right, past, before;
  };
  std::vector<Seen> seen;
  auto look = [&](int x0, int w) {
    harness::OnPopup([&, x0, w](HMENU, HWND owner) {
      EXPECT_EQ(owner, b);
      int y = middle(b);
      seen.push_back(Seen{popuprect(), harness::Pixel(b, x0, y), harness::Pixel(b, x0 + w + 11, y),
                          harness::Pixel(b, x0 + w + 12, y), x0 ? harness::Pixel(b, x0 - 1, y) : kGrey});
      return x0 ? 201u : 102u;
    });
  };
  look(0, wfile);
  look(12 + wfile, wview);
  POINT at = screenof(b, 8, 4);
  harness::ClickAt(at.x, at.y);
  harness::Pump();
  at = screenof(b, 12 + wfile + 8, 4);
  harness::ClickAt(at.x, at.y);
  harness::Pump();

  ASSERT_EQ(seen.size(), 2u);
  RECT br;
  GetWindowRect(b, &br);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].popup.left, screenof(b, i ? 12 + wfile : 0, 0).x);
    EXPECT_EQ(seen[i].popup.top, br.bottom);
    EXPECT_EQ(seen[i].left, kHighlight);
    EXPECT_EQ(seen[i].right, kHighlight);
    EXPECT_EQ(seen[i].past, kGrey);
    EXPECT_EQ(seen[i].before, kGrey);
  }
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane0 command 102", "pane0 command 201"}));
  EXPECT_EQ(selected(b), -1);
  EXPECT_EQ(harness::Pixel(b, 12 + wfile, middle(b)), kGrey);
}

TEST_F(ChildMenu, CommandItemsPastTheEndEscapeAndFocus) {
  HWND h = host("MEMHOST");
  HWND b = bar(h, 0);
  harness::Pump();
  int xrun = 12 + textwidth(b, "File") + 12 + textwidth(b, "View") + 4;
  int popups = 0;
  harness::OnPopup([&](HMENU, HWND) {
    popups++;
    return 0u;
  });

  // A command item runs on the button's release.
  harness::Click(b, xrun, 4);
  harness::Pump();
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane0 command 301"}));
  EXPECT_EQ(selected(b), -1);

  // Past the last item: nothing is selected and nothing opens.
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xrun, 4));
  EXPECT_EQ(selected(b), 3);
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(350, 4));
  EXPECT_EQ(selected(b), -2);
  EXPECT_EQ(harness::Pixel(b, xrun, middle(b)), kGrey);
  SendMessage(b, WM_MOUSEMOVE, 0, MAKELPARAM(8, 4));
  EXPECT_EQ(selected(b), -2);
  EXPECT_EQ(popups, 0);

  // Escape drops the highlight.
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xrun, 4));
  EXPECT_EQ(harness::Pixel(b, xrun, middle(b)), kHighlight);
  SendMessage(b, WM_CHAR, 27, 0);
  EXPECT_EQ(selected(b), -1);
  EXPECT_EQ(harness::Pixel(b, xrun, middle(b)), kGrey);

  // Losing the focus remembers the item; a popup about to open brings it back.
  SetFocus(b);
  SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xrun, 4));
  SetFocus(h);
  EXPECT_EQ(selected(b), -1);
  EXPECT_EQ(GetWindowLongPtr(b, WW_CM_REMEMBERED), 3);
  SendMessage(b, WM_INITMENUPOPUP, 0, 0);
  EXPECT_EQ(selected(b), 3);
  EXPECT_EQ(harness::Pixel(b, xrun, middle(b)), kHighlight);
  // The host passes its own loss of the focus to the bar.
  SendMessage(h, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(selected(b), -1);
  EXPECT_EQ(popups, 0);
}

// The main frame's message-filter hook as start-up installs it: a move that
// the bar claims is passed on, then sent to the bar as a button press.
HHOOK filterhook;
LRESULT CALLBACK FilterHook(int code, WPARAM wp, LPARAM lp) {
  MSG *m = (MSG *)lp;
  if (code == MSGF_MENU && m->message == WM_MOUSEMOVE && ChildMenuMouseFilter(m)) {
    LRESULT r = CallNextHookEx(filterhook, code, wp, lp);
    SendMessage(m->hwnd, WM_LBUTTONDOWN, m->wParam, m->lParam);
    return r;
  }
  return CallNextHookEx(filterhook, code, wp, lp);
}

TEST_F(ChildMenu, MovingAlongTheBarSwitchesPopups) {
  HWND h = host("MEMHOST");
  HWND b = bar(h, 0);
  harness::Pump();
  int wfile = textwidth(b, "File");
  filterhook = SetWindowsHookEx(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
  std::vector<std::string> steps;
  RECT br;
  GetWindowRect(b, &br);
  // While File's popup is open.
  harness::WhenIdle([&] {
    RECT r = popuprect();
    steps.push_back("file popup at " + std::to_string(r.left - br.left) + " sel " + std::to_string(selected(b)));
    // Moves the filter leaves alone: inside the open item, below the bar,
    // to another window.
    struct {
      HWND w;
      int x, y;
    } keep[] = {{b, wfile, 4}, {b, 1, 4}, {b, 0, 4}, {b, 20 + wfile, 40}, {h, 20 + wfile, 4}};
    for (auto &k : keep) {
      MSG m{k.w, WM_MOUSEMOVE, 0, MAKELPARAM(k.x, k.y), 0, {}};
      EXPECT_EQ(ChildMenuMouseFilter(&m), 0) << k.x << "," << k.y;
      EXPECT_EQ(m.message, (UINT)WM_MOUSEMOVE);
    }
    POINT over = screenof(b, 12 + wfile + 8, 4);
    harness::MouseMoveAt(over.x, over.y);
  });
  // Then View's popup is open in its place.
  harness::WhenIdle([&] {
    RECT r = popuprect();
    steps.push_back("view popup at " + std::to_string(r.left - br.left) + " sel " + std::to_string(selected(b)));
    harness::ClickAt(700, 500);   // outside: the popup closes without a choice
  });
  POINT at = screenof(b, 8, 4);
  harness::ClickAt(at.x, at.y);
  harness::Pump();
  UnhookWindowsHookEx(filterhook);
  int border = GetSystemMetrics(SM_CXBORDER);
  EXPECT_EQ(steps, (std::vector<std::string>{"file popup at " + std::to_string(border) + " sel 0",
                                             "view popup at " + std::to_string(border + 12 + wfile) + " sel 1"}));
  EXPECT_EQ(selected(b), -1);
  EXPECT_EQ(harness::Pixel(b, 12 + wfile, middle(b)), kGrey);
  EXPECT_TRUE(panelog().empty());
}

TEST_F(ChildMenu, CaptionAndCoreTagAtTheRightEnd) {
  HWND one = host("MEMHOST");
  HWND b = bar(one, 0);
  SetChildMenuText(b, "code:0x100");
  RECT cr;
  GetClientRect(b, &cr);
  auto runs = harness::Runs(b);
  const harness::Run *cap = findrun(runs, "code:0x100");
  ASSERT_TRUE(cap);
  EXPECT_EQ(cap->x + textwidth(b, "code:0x100"), cr.right - 20);
  EXPECT_FALSE(findrun(runs, " z1 "));
  // The frame around it: grey on the left, white on the right (sunken).
  EXPECT_EQ(harness::Pixel(b, cap->x - 1, middle(b)), 0x606060u);
  EXPECT_EQ(harness::Pixel(b, cr.right - 20, middle(b)), 0xFFFFFFu);
  // Its own text handed back stays intact.
  SetChildMenuText(b, (const char *)GetWindowLongPtr(b, WW_CM_CAPTION));
  EXPECT_TRUE(findrun(harness::Runs(b), "code:0x100"));
  SetChildMenuText(b, nullptr);
  EXPECT_FALSE(findrun(harness::Runs(b), "code:0x100"));

  // With the second core, each bar of a two-pane host tags the other core.
  tgtstate.corefeat = 0xFFFFFFEF;
  HWND two = host("STACKHOST", 2);
  SetChildMenuText(bar(two, 0), "Stack");
  harness::Pump();
  GetClientRect(bar(two, 0), &cr);
  runs = harness::Runs(bar(two, 0));
  const harness::Run *tag = findrun(runs, " z1 ");
  cap = findrun(runs, "Stack");
  ASSERT_TRUE(tag && cap);
  EXPECT_EQ(tag->x + textwidth(b, " z1 "), cr.right - 10);
  EXPECT_EQ(cap->x + textwidth(b, "Stack"), tag->x - 10);
  EXPECT_TRUE(findrun(harness::Runs(bar(two, 1)), " z0 "));
  // A single-pane host shows no tag even then.
  InvalidateRect(b, nullptr, TRUE);
  harness::Pump();
  EXPECT_FALSE(findrun(harness::Runs(b), " z1 "));
}

TEST_F(ChildMenu, TheLowerBarServesPaneOne) {
  tgtstate.corefeat = 0xFFFFFFEF;
  HWND h = host("ASMHOST", 2);
  HWND b1 = bar(h, 1);
  RECT hc;
  GetClientRect(h, &hc);
  EXPECT_EQ(placed(b1).top, hc.bottom / 2);
  EXPECT_EQ(GetWindowLongPtr(b1, WW_CM_PANE), 1);
  harness::ChoosePopup(201);
  harness::Click(b1, 12 + textwidth(b1, "File") + 4, 4);
  harness::Pump();
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane1 command 201"}));
  EXPECT_EQ(GetFocus(), h);
  // A script's menu action at the lower bar reaches the same pane.
  std::string error;
  ASSERT_TRUE(harness::LoadScript("menu 102 CHILDMENU#2\n", &error)) << error;
  WaitMessage();   // script actions run when the thread waits
  harness::Pump();
  EXPECT_EQ(panelog(), (std::vector<std::string>{"pane1 command 201", "pane1 command 102"}));
  // A bar is made only for a menu.
  EXPECT_EQ(CreateChildMenuBar(h, nullptr, 0), nullptr);
}

// The reduced copy in an extension module: its own class, three words.
ChildMenuClass extbar;
LRESULT CALLBACK ExtBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return ChildMenuProc(&extbar, h, msg, wp, lp); }

TEST_F(ChildMenu, ExtensionConfigurationServesTheOnePaneFromTheTop) {
  HINSTANCE self = (HINSTANCE)0x7e57;
  ChildMenuConfig cfg;
  ExtensionChildMenuConfig(&cfg, self);
  ASSERT_TRUE(RegisterChildMenu(&extbar, &cfg, ExtBarProc));
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "EXTHOST";
  wc.cbWndExtra = WW_EXTHOST_WORDS;
  wc.hInstance = self;
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("EXTHOST", "ext", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, self,
                        nullptr);
  HWND p = CreateWindow("TESTPANE", "extpane", WS_CHILD | WS_VISIBLE, 0, 30, 300, 100, h, nullptr, nullptr, nullptr);
  SetWindowLongPtr(h, WW_EXTHOST_PANE, (LONG_PTR)p);
  // Asked for the lower pane, it still sits at the top.
  HWND b = CreateChildMenu(&extbar, h, testmenu(), 1);
  ASSERT_TRUE(b);
  SetWindowLongPtr(h, WW_EXTHOST_BAR, (LONG_PTR)b);
  EXPECT_EQ(placed(b).top, 0);
  EXPECT_EQ(GetClassLongPtr(b, GCL_CBWNDEXTRA), (ULONG_PTR)WW_EXTCM_WORDS);
  harness::Pump();
  EXPECT_EQ(findrun(harness::Runs(b), "F")->x, 6);

  int wfile = textwidth(b, "File");
  std::vector<int> filtered;
  harness::OnPopup([&](HMENU, HWND) {
    EXPECT_EQ(harness::Pixel(b, 0, middle(b)), kHighlight);
    // No mouse filter: a move along the bar is left alone.
    MSG m{b, WM_MOUSEMOVE, 0, MAKELPARAM(12 + wfile + 8, 4), 0, {}};
    filtered.push_back(ChildMenuFilter(&extbar, &m));
    return 101u;
  });
  harness::Click(b, 8, 4);
  harness::Pump();
  EXPECT_EQ(filtered, std::vector<int>{0});
  EXPECT_EQ(panelog(), (std::vector<std::string>{"extpane command 101"}));
  EXPECT_EQ(GetFocus(), p);
  EXPECT_EQ(selected(b), -1);
  DestroyWindow(h);
  UnregisterChildMenu(&extbar);
  EXPECT_FALSE(UnregisterClass("CHILDMENU", self));
}

}  // namespace
