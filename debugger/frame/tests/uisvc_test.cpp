// The interface services on real windows of the layer: the run state's
// greying, cursors, tiling, the 3D frame, the popups, the splash and the
// about box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/runstate.h"
#include "model/callbacks.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "harness.h"

namespace {

// The services find their windows through the shared guiwnds, so it is emptied on both sides of
// each test; otherwise a handle from an earlier test could be used after its window is gone. The
// tile style is a shared setting too and goes back to cascade.
class Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    guiwnds = GuiWindows{};
  }
  void TearDown() override {
    guiwnds = GuiWindows{};
    lookcfg.tilestyle = TILE_CASCADE;
    harness::Reset();
  }
};

// A main menu of ten popups of fourteen items each; Show holds item 300.
HWND mainframe() {
  HMENU bar = CreateMenu();
  for (int p = 0; p < 10; p++) {
    HMENU sub = CreatePopupMenu();
    for (int i = 0; i < 14; i++) {
      // Identifiers follow the position, 1000 + popup * 100 + item, so item 3 of popup 2 is 1203.
      // The one exception is 300, at the top of popup 6.
      UINT id = p == 6 && i == 0 ? 300 : 1000 + p * 100 + i;
      AppendMenu(sub, MF_STRING, id, ("item " + std::to_string(id)).c_str());
    }
    AppendMenu(bar, MF_POPUP, (UINT_PTR)sub, ("menu " + std::to_string(p)).c_str());
  }
  HWND h = CreateWindowEx(0, "STATIC", "tev", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, bar,
                          nullptr, nullptr);
  // The services take no window argument, so the frame has to be entered here before they are
  // called.
  guiwnds.mainwnd = h;
  // This popup is not part of the bar, so the run state has to grey it separately.
  guiwnds.varpopup = CreatePopupMenu();
  for (int i = 0; i < 5; i++) AppendMenu(guiwnds.varpopup, MF_STRING, 2000 + i, "v");
  return h;
}

// For an entry that opens a popup GetMenuState puts the item count in the high byte, so the grey
// flag is masked out and the whole value is not compared.
bool greyed(HMENU m, int pos) { return GetMenuState(m, pos, MF_BYPOSITION) & MF_GRAYED; }

// Every position greyed, as "menu.pos" words (menu -1 for the bar, 10 for
// the variables popup).
std::string greyedlist(HWND h) {
  // Lists the bar first, then its popups, then the variables popup, always in the same order, so
  // one string comparison finds both missing and surplus grey entries.
  HMENU bar = GetMenu(h);
  std::string out;
  for (int p = 0; p < 10; p++)
    if (greyed(bar, p)) out += "-1." + std::to_string(p) + " ";
  for (int p = 0; p < 10; p++)
    for (int i = 0; i < 14; i++)
      if (greyed(GetSubMenu(bar, p), i)) out += std::to_string(p) + "." + std::to_string(i) + " ";
  for (int i = 0; i < 5; i++)
    if (greyed(guiwnds.varpopup, i)) out += "10." + std::to_string(i) + " ";
  return out;
}

// One word for each status callback: the running value, then whether any entry was grey at that
// moment.
std::string statuslog;
void onstatus(int running) {
  // The callbacks come before anything is greyed.
  statuslog += std::to_string(running) + (greyedlist(guiwnds.mainwnd).empty() ? "clean " : "greyed ");
}

// Goes through start and stop twice, without and with a command window. The callback log in the
// end must read clean on each start and greyed on each stop, since the callbacks run before the
// menus change.
TEST_F(Ui, RunStateGreysAndRestores) {
  HWND h = mainframe();
  void *cb = RegisterStatusFunction(onstatus);
  statuslog.clear();
  // An I-beam is set first, so the arrow after the stop shows that the run state sets the standard
  // cursor and does not bring back the earlier one.
  SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  SetRunState(1, 0);
  EXPECT_EQ(greyedlist(h), "-1.0 -1.3 1.2 1.3 2.10 2.12 4.0 4.7 6.0 6.2 6.3 6.7 10.1 10.2 10.3 ");
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_APPSTARTING));
  SetRunState(0, 0);
  EXPECT_EQ(greyedlist(h), "");
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  // With the command window open its item stays usable.
  guiwnds.cmdwnd = h;
  SetRunState(1, 0);
  EXPECT_EQ(greyedlist(h), "-1.0 -1.3 1.2 1.3 2.10 2.12 4.0 4.7 6.2 6.3 6.7 10.1 10.2 10.3 ");
  SetRunState(0, 0);
  EXPECT_EQ(statuslog, "1clean 0greyed 1clean 0greyed ");
  // Removed here so that run-state changes in later tests do not reach this callback.
  UnRegisterStatusFunction(cb);
}

// Unloading greys bar entries 2 and 6 and makes entry 7, greyed by hand beforehand, usable.
// Loading makes both usable again and sets programloaded.
TEST_F(Ui, ProgramMenusAndBeep) {
  HWND h = mainframe();
  HMENU bar = GetMenu(h);
  EnableMenuItem(bar, 7, MF_BYPOSITION | MF_GRAYED);
  EnableProgramMenus(0);
  EXPECT_EQ(greyedlist(h), "-1.2 -1.6 ");
  EnableProgramMenus(1);
  EXPECT_EQ(greyedlist(h), "");
  EXPECT_EQ(programloaded, 1);
  ErrorBeep();
  // MessageBeep takes -1 for the simple beep, which reads as 0xFFFFFFFF in an unsigned value.
  EXPECT_EQ(harness::Beeps(), std::vector<UINT>{0xFFFFFFFFu});
  ShowWebPage();   // no browser command known: nothing happens
}

// The second wait must not save the wait cursor over the I-beam. Waits are not counted either: a
// single CursorStd after two CursorWait calls already brings the I-beam back.
TEST_F(Ui, WaitCursorNests) {
  HCURSOR ibeam = LoadCursor(nullptr, IDC_IBEAM), wait = LoadCursor(nullptr, IDC_APPSTARTING);
  SetCursor(ibeam);
  EXPECT_EQ(CursorWait(), wait);
  EXPECT_EQ(CursorWait(), wait);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(CursorStd(), wait);
  EXPECT_EQ(GetCursor(), ibeam);
  CursorStd();   // nothing saved: the arrow
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

// Both children start at the same place and size, so any move shows. Cascade and free must return
// 0 and leave them alone, while the two tilings return nonzero and arrange them.
TEST_F(Ui, MDIUpdateTilesOnlyTilings) {
  CLIENTCREATESTRUCT ccs{};
  HWND frame = CreateWindowEx(0, "STATIC", "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  guiwnds.mdiclient = CreateWindowEx(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 600, 400, frame, nullptr,
                                     nullptr, &ccs);
  WNDCLASS wc{};
  // Child windows of an MDI client need DefMDIChildProc as their default, or the client cannot
  // manage them.
  wc.lpfnWndProc = DefMDIChildProc;
  wc.lpszClassName = "TEVCHILD";
  RegisterClass(&wc);
  HWND kids[2];
  for (HWND &k : kids)
    k = CreateMDIWindow("TEVCHILD", "c", WS_VISIBLE, 10, 10, 50, 50, guiwnds.mdiclient, nullptr, 0);
  // Gives position and size as text, so two windows can be compared in one go and a failure prints
  // readable numbers.
  auto rect = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
  };
  std::string before = rect(kids[0]) + " " + rect(kids[1]);
  for (int style : {TILE_CASCADE, TILE_FREE}) {
    lookcfg.tilestyle = style;
    EXPECT_EQ(MDIUpdate(), 0);
    EXPECT_EQ(rect(kids[0]) + " " + rect(kids[1]), before);
  }
  lookcfg.tilestyle = TILE_HORIZONTAL;
  EXPECT_NE(MDIUpdate(), 0);
  RECT a, b;
  GetWindowRect(kids[0], &a);
  GetWindowRect(kids[1], &b);
  // The MDI client is 600 by 400, so a horizontal tiling gives each child the full 600 and a
  // vertical one the full 400.
  EXPECT_EQ(a.right - a.left, 600);   // one above the other, full width
  EXPECT_NE(a.top, b.top);
  lookcfg.tilestyle = TILE_VERTICAL;
  EXPECT_NE(MDIUpdate(), 0);
  GetWindowRect(kids[0], &a);
  GetWindowRect(kids[1], &b);
  EXPECT_EQ(a.bottom - a.top, 400);   // side by side, full height
  EXPECT_NE(a.left, b.left);
}

// The frame lies just outside the rectangle: for 10 to 30 its lines are at 9 and at 30. With 1 the
// left and top are dark and the right and bottom white, with 0 the other way round.
TEST_F(Ui, Frame3D) {
  HWND h = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
  HDC dc = GetDC(h);
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  RECT r{10, 10, 30, 30}, r2{50, 50, 70, 70};
  DrawFrame3D(dc, &r, 1);
  DrawFrame3D(dc, &r2, 0);
  // The caller's pen must be selected again afterwards; a pen still selected into the DC could not
  // be deleted properly.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  ReleaseDC(h, dc);
  struct {
    int x, y;
    COLORREF want;
  } points[] = {
      {9, 20, 0x606060},  {20, 9, 0x606060},  {9, 9, 0x606060},   {30, 20, 0xffffff}, {20, 30, 0xffffff},
      {30, 30, 0xffffff}, {49, 60, 0xffffff}, {60, 49, 0xffffff}, {70, 60, 0x606060}, {60, 70, 0x606060},
  };
  for (auto &p : points) EXPECT_EQ(harness::Pixel(h, p.x, p.y), p.want) << p.x << "," << p.y;
  // Nothing inside the rectangle.
  EXPECT_NE(harness::Pixel(h, 10, 10), 0x606060u);
}

// The symbol's name is put into the address entry before the popup opens. In the assembler popup
// that entry comes second, so it has to be found by its identifier 920 and not by its position.
TEST_F(Ui, Popups) {
  HWND h = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr, nullptr,
                          nullptr);
  guiwnds.lblpopup = CreatePopupMenu();
  AppendMenu(guiwnds.lblpopup, MF_STRING, 960, "Address");
  guiwnds.asmpopup = CreatePopupMenu();
  AppendMenu(guiwnds.asmpopup, MF_STRING, 921, "Other");
  AppendMenu(guiwnds.asmpopup, MF_STRING, 920, "Address");
  std::vector<std::string> shown;
  // Runs in place of the popup, notes the texts as they would be shown and returns 0, so no
  // command follows.
  auto record = [&](HMENU m, HWND owner) {
    EXPECT_EQ(owner, h);
    for (const harness::MenuEntry &e : harness::MenuItems(m)) shown.push_back(e.text);
    return 0u;
  };
  harness::OnPopup(record);
  ShowLabelPopup(h, 5, 5, "loop");
  // The extra 8 bytes leave room for the name to run past the struct: "_main" and its NUL take 6.
  // The alignment makes the cast to EngineSymbol valid.
  alignas(EngineSymbol) char buf[sizeof(EngineSymbol) + 8] = {};
  EngineSymbol *sym = (EngineSymbol *)buf;
  strcpy(sym->name, "_main");
  harness::OnPopup(record);
  ShowAsmPopup(h, 5, 5, sym);
  EXPECT_EQ(shown, (std::vector<std::string>{"Address &of loop", "Other", "Address &of _main"}));
  // The popup keeps the caller's pointer and not a copy, so the symbol has to live as long as
  // popupsymbol is used.
  EXPECT_EQ(popupsymbol, sym);
}

// -------------------------------------------------------- splash and about
TEST_F(Ui, Splash) {
  // Counted before the splash exists and compared after it closes, so a font, brush or bitmap left
  // behind shows up.
  size_t objects = harness::GdiObjectCount();
  ASSERT_EQ(ShowSplash(nullptr, "Tev for PPC SIMULATION"), 1);
  HWND s = splashwnd;
  // A second call reports success but keeps the first window and does not open another.
  EXPECT_EQ(ShowSplash(nullptr, "again"), 1);
  EXPECT_EQ(splashwnd, s);
  WaitSplash(50);
  RECT r;
  GetWindowRect(s, &r);
  // Left plus right is twice the centre and should equal the screen width. One pixel is allowed
  // because an odd difference cannot be halved evenly.
  EXPECT_LE(abs((r.left + r.right) - GetSystemMetrics(SM_CXSCREEN)), 1);
  EXPECT_LE(abs((r.top + r.bottom) - GetSystemMetrics(SM_CYSCREEN)), 1);
  // The version is blue, drawn over its black shadow one pixel lower and
  // to the right: the shadow shows below the glyphs' lowest blue row.
  const harness::Run *version = nullptr;
  std::vector<std::string> texts;
  std::vector<harness::Run> runs = harness::Runs(s);
  for (const harness::Run &run : runs) {
    texts.push_back(run.text);
    // Points into runs, so that vector must stay unchanged as long as version is used.
    if (run.text == "V5.6.16") version = &run;
  }
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->fg, 0xff0000u);
  for (const char *t : {"Tev for PPC SIMULATION", "Source level debugger and simulator", "Ferrow Format"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 1) << t;
  // Number of pixels of one colour and the lowest row with one; -1 means none was found.
  struct Extent {
    int count = 0, bottom = -1;
  } blue, black;
  // Scans a box around the place where the version was drawn, with a margin of 5 pixels and wide
  // enough for the text and its shadow. Pixels that are neither pure blue nor pure black are
  // passed over.
  for (int y = version->y - 5; y < version->y + 80; y++)
    for (int x = version->x - 5; x < version->x + 250; x++) {
      COLORREF c = harness::Pixel(s, x, y);
      Extent *e = c == 0xff0000 ? &blue : c == 0 ? &black : nullptr;
      if (!e) continue;
      e->count++;
      e->bottom = std::max(e->bottom, y);
    }
  EXPECT_GT(blue.count, 50);
  EXPECT_GT(black.count, 10);
  EXPECT_EQ(black.bottom, blue.bottom + 1);
  CloseSplash();
  EXPECT_EQ(splashwnd, nullptr);
  EXPECT_FALSE(IsWindow(s));
  EXPECT_EQ(harness::GdiObjectCount(), objects);
}

// The version texts have to be built first, as the box shows them. The help identifier is set to 7
// so that both its change while the box is open and its return afterwards can be seen.
TEST_F(Ui, AboutBox) {
  BuildVersionTexts();
  std::vector<std::string> texts;
  WORD during = 0;
  dlghelpid = 7;
  // Called while the box is open: it reads the fields and then presses OK, without which
  // ShowAboutBox would not return.
  harness::OnDialog([&](HWND dlg) {
    char buf[128];
    for (int id : {141, 142, 115, 116, 144}) {
      GetDlgItemText(dlg, id, buf, sizeof buf);
      texts.push_back(buf);
    }
    during = dlghelpid;
    harness::Press(dlg, IDOK);
  });
  ShowAboutBox(nullptr);
  // Stops the test here if the dialog callback did not run, since the lines below index into
  // texts.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Kernel: V5.6.16 (06 OCT 2010 - 32 bits)");
  EXPECT_EQ(texts[1], "Processor: P2.4b (05 OCT 2010)");
  EXPECT_EQ(texts[2], "for PPC SIMULATION");
  EXPECT_EQ(texts[3], "Ferrow Format");
  EXPECT_FALSE(texts[4].empty());
  EXPECT_NE(during, 7);
  EXPECT_EQ(dlghelpid, 7);
}

}  // namespace
