// Common controls driven as a user and a program would: tree view,
// trackbar, up-down and header.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the parent heard, and how it answers.
struct Heard {
  // The notification code, copied from the header of each WM_NOTIFY the parent gets.
  UINT code;
  // The tree item concerned; it stays null for notifications that carry none.
  HTREEITEM item;
  // TVN_BEGINLABELEDIT fills this in the same way, and UDN_DELTAPOS stores the buddy's text as it
  // stood when the question was asked.
  std::string text;   // TVN_ENDLABELEDIT: the typed text, "(null)" when cancelled
  // For tree notifications this is the action field, such as TVE_EXPAND or TVC_BYKEYBOARD. For
  // UDN_DELTAPOS it holds the signed step cast to UINT, so a test casts it back to int.
  UINT action;
  int index = -1, width = -1;   // header notifications: iItem, and pitem's width when it has one
};
// Shared by parentproc and the tests. SetUp empties it, and a test clears it again before a step
// whose exact list it checks.
std::vector<Heard> heard;
// The parent's reply to a notification; when empty, the reply is 0. Returning nonzero refuses an
// "-ING" or "BEGIN" notification, but accepts the new text for TVN_ENDLABELEDIT.
std::function<LRESULT(NMHDR *)> answer;
// WM_HSCROLL and WM_VSCROLL: the code, the high word, the control's position then.
struct Scroll {
  UINT msg;
  int code, high, pos;
};
std::vector<Scroll> scrolls;
std::vector<DRAWITEMSTRUCT> drawn;

// The window procedure of the parent. It records notifications, scroll messages and owner-draw
// requests in the vectors above, so a test acts, pumps, and then compares what arrived.
LRESULT CALLBACK parentproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto *hdr = (NMHDR *)lp;
    Heard e{hdr->code, nullptr, "", 0};
    if (hdr->code == TVN_ENDLABELEDIT || hdr->code == TVN_BEGINLABELEDIT) {
      auto *di = (NMTVDISPINFO *)lp;
      e.item = di->item.hItem;
      e.text = di->item.pszText ? di->item.pszText : "(null)";
    } else if (hdr->code == TVN_SELCHANGED || hdr->code == TVN_SELCHANGING || hdr->code == TVN_ITEMEXPANDING ||
               hdr->code == TVN_ITEMEXPANDED || hdr->code == TVN_DELETEITEM) {
      auto *nm = (NMTREEVIEW *)lp;
      // A deletion describes its item in itemOld; the other codes taken here describe theirs in
      // itemNew.
      e.item = hdr->code == TVN_DELETEITEM ? nm->itemOld.hItem : nm->itemNew.hItem;
      e.action = nm->action;
    }
    // Header codes are negative numbers held in a UINT, counting down from HDN_ITEMCHANGING.
    // HDN_TRACK is therefore the low end of the range and HDN_ITEMCHANGING the high end.
    if (hdr->code >= HDN_TRACK && hdr->code <= HDN_ITEMCHANGING) {
      auto *nm = (NMHEADER *)lp;
      e.index = nm->iItem;
      // cxy means something only when the mask says so; otherwise width stays -1.
      if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) e.width = nm->pitem->cxy;
    }
    if (hdr->code == UDN_DELTAPOS) {
      e.action = (UINT)((NMUPDOWN *)lp)->iDelta;
      // The buddy is read while the control still waits for the answer, which lets a test prove
      // that the question comes before the change.
      HWND buddy = (HWND)SendMessage(hdr->hwndFrom, UDM_GETBUDDY, 0, 0);
      e.text = harness::Text(buddy);
    }
    // Recorded before answering: a handler may itself send messages that cause notifications, and
    // these must be listed after the one that led to them.
    heard.push_back(e);
    return answer ? answer(hdr) : 0;
  }
  if (msg == WM_DRAWITEM) {
    auto *di = (DRAWITEMSTRUCT *)lp;
    // A copy, because the structure belongs to the sender. The plain fields can be checked later,
    // but the copied hDC is good only during this message.
    drawn.push_back(*di);
    // Solid black gives a test a pixel colour that shows the parent's drawing reached the control.
    FillRect(di->hDC, &di->rcItem, (HBRUSH)GetStockObject(BLACK_BRUSH));
    return TRUE;
  }
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    HWND c = (HWND)lp;
    char cls[32] = "";
    GetClassName(c, cls, sizeof cls);
    // Trackbar and up-down send the same scroll messages but answer different position queries, so
    // the class name picks the query.
    int pos = strcmp(cls, TRACKBAR_CLASS) == 0 ? (int)SendMessage(c, TBM_GETPOS, 0, 0)
                                                : (int)SendMessage(c, UDM_GETPOS32, 0, 0);
    scrolls.push_back({msg, LOWORD(wp), HIWORD(wp), pos});
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Controls : public ::testing::Test {
 protected:
  HWND parent = nullptr;
  // Also called by hand inside the loops of two header tests, so it must give a fresh start even
  // when a parent window and its records already exist.
  void SetUp() override {
    // Comes first: the class "Holder" is registered again below, and that assertion fails if an
    // earlier registration is still there.
    harness::Reset();
    heard.clear();
    scrolls.clear();
    drawn.clear();
    answer = nullptr;
    // Registers the control classes, which must exist before a test creates a window of one.
    InitCommonControls();
    WNDCLASS wc{};
    wc.lpfnWndProc = parentproc;
    wc.lpszClassName = "Holder";
    ASSERT_TRUE(RegisterClass(&wc));
    parent = CreateWindow("Holder", "h", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  // The controls free their state as their windows go: let them go before the process ends.
  void TearDown() override { harness::Reset(); }
  // Finds the newest notification with this code, or null if none was heard. The pointer goes into
  // the vector, so it is good only until the next notification or clear; tests assert it is not
  // null before reading through it.
  const Heard *last(UINT code) {
    for (auto i = heard.rbegin(); i != heard.rend(); ++i)
      if (i->code == code) return &*i;
    return nullptr;
  }
  // The codes alone, in order of arrival, for comparing a whole exchange at once.
  std::vector<UINT> codes() {
    std::vector<UINT> v;
    for (auto &e : heard) v.push_back(e.code);
    return v;
  }
};

class Tree : public Controls {
 protected:
  HWND tree = nullptr;
  // Creates the tree and pumps, so that messages waiting from its creation are handled before the
  // test begins. Note the order: height comes before width.
  void make(DWORD style, int cy = 200, int cx = 300) {
    tree = CreateWindow(WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy, parent, (HMENU)7, nullptr,
                        nullptr);
    ASSERT_NE(tree, nullptr);
    harness::Pump();
  }
  // Inserts an item and returns its handle, or null when refused. Passing children = 1 for an item
  // without any makes the tree show a button and ask the parent when it is expanded.
  HTREEITEM add(const char *text, HTREEITEM parentitem = TVI_ROOT, HTREEITEM after = TVI_LAST, int children = 0,
                UINT state = 0) {
    TVINSERTSTRUCT is{};
    is.hParent = parentitem;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE;
    is.item.pszText = (LPSTR)text;
    is.item.cChildren = children;
    is.item.state = state;
    // Only the state image bits are taken from state, so a caller cannot insert an item already
    // selected or expanded this way.
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
  }
  // Returns the item's text, or "(fail)" when the control rejects the handle. A smaller max tests
  // cutting; it must not exceed the 64 bytes of buf.
  std::string text(HTREEITEM it, int max = 64) {
    char buf[64] = "";
    TVITEM ti{};
    ti.mask = TVIF_TEXT;
    ti.hItem = it;
    ti.pszText = buf;
    ti.cchTextMax = max;
    return SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&ti) ? buf : "(fail)";
  }
  HTREEITEM next(UINT code, HTREEITEM it = nullptr) {
    return (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, code, (LPARAM)it);
  }
  // Texts of the direct children in sibling order. With TVI_ROOT as the parent, this lists the
  // top-level items.
  std::vector<std::string> kids(HTREEITEM p = TVI_ROOT) {
    std::vector<std::string> v;
    for (HTREEITEM i = next(TVGN_CHILD, p); i; i = next(TVGN_NEXT, i)) v.push_back(text(i));
    return v;
  }
  RECT rect(HTREEITEM it, bool textonly) {
    RECT rc{};
    // TVM_GETITEMRECT reads the item handle from the start of the same RECT that it fills. Copying
    // the bytes avoids writing a handle through a RECT pointer.
    memcpy(&rc, &it, sizeof it);
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMRECT, textonly, (LPARAM)&rc));
    return rc;
  }
};

TEST_F(Tree, SortedInsertFoldsCaseAndKeepsEqualTextsInArrivalOrder) {
  make(0);
  add("beta", TVI_ROOT, TVI_SORT);
  add("Alpha", TVI_ROOT, TVI_SORT);
  add("gamma", TVI_ROOT, TVI_SORT);
  EXPECT_EQ(kids(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // Equal texts keep their order; '_' (0x5F) sorts by its byte, after the folded letters' capitals.
  HTREEITEM b2 = add("BETA", TVI_ROOT, TVI_SORT);
  add("_x", TVI_ROOT, TVI_SORT);
  // "_x" comes first because letters are compared in lower case: '_' is 0x5F, below 'a' at 0x61.
  // Compared as capitals ('A' is 0x41) it would come last.
  EXPECT_EQ(kids(), (std::vector<std::string>{"_x", "Alpha", "beta", "BETA", "gamma"}));
  // "BETA" follows "beta", the third item from the root, because an equal text is placed after
  // those already there.
  EXPECT_EQ(next(TVGN_PREVIOUS, b2), next(TVGN_NEXT, next(TVGN_NEXT, next(TVGN_ROOT))));
  // Sorting children after unsorted inserts is stable too.
  HTREEITEM p = add("p");
  for (const char *s : {"b", "A", "a", "B"}) add(s, p);
  SendMessage(tree, TVM_SORTCHILDREN, 0, (LPARAM)p);
  // "A" was added before "a" and "b" before "B"; each pair keeps that order.
  EXPECT_EQ(kids(p), (std::vector<std::string>{"A", "a", "b", "B"}));
  // And TVI_SORT into a list that is no longer sorted goes after the last not greater.
  HTREEITEM q = add("q");
  add("c", q);
  add("a", q);
  add("b", q, TVI_SORT);
  // The list is c, a when "b" arrives. The last text not greater than "b" is "a", so it goes
  // behind that; stopping at the first greater one would have put it before "c".
  EXPECT_EQ(kids(q), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(Tree, ExpandingAnEmptyItemAsksTheParentWhichMayRefuse) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("a", TVI_ROOT, TVI_LAST, 1);
  answer = [](NMHDR *h) -> LRESULT { return h->code == TVN_ITEMEXPANDING; };
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)a));
  // A refusal ends the exchange: no TVN_ITEMEXPANDED follows. The exact list also shows that
  // inserting sent none of its own.
  EXPECT_EQ(codes(), std::vector<UINT>{TVN_ITEMEXPANDING});
  TVITEM ti{};
  ti.mask = TVIF_STATE;
  ti.hItem = a;
  ti.stateMask = TVIS_EXPANDED;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&ti);
  // The refused item must not be left marked as expanded.
  EXPECT_EQ(ti.state, 0u);

  // A parent that fills the item while it expands: the children show at once.
  SetFocus(tree);
  harness::Pump();
  heard.clear();
  answer = [this, a](NMHDR *h) -> LRESULT {
    if (h->code == TVN_ITEMEXPANDING) {
      add("x", a);
      add("y", a);
    }
    return 0;
  };
  RECT rc = rect(a, false);
  // 19 / 2 is x = 9, in the middle of the first column, which TVS_LINESATROOT reserves for the
  // buttons of root items.
  harness::Click(tree, 19 / 2, (rc.top + rc.bottom) / 2);   // on its button
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED, NM_CLICK}));
  EXPECT_EQ(heard[0].action, (UINT)TVE_EXPAND);
  // The last visible item is "y", the second child, so both children added during the notification
  // are showing.
  EXPECT_EQ(next(TVGN_LASTVISIBLE), next(TVGN_NEXT, next(TVGN_CHILD, a)));
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);
}

TEST_F(Tree, RowsShowEachChildOneIndentRightOfItsParent) {
  make(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("alpha");
  HTREEITEM b = add("bravo", a);
  add("charlie", b);
  add("delta");
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)b);
  UpdateWindow(tree);
  std::vector<std::string> rows;
  std::vector<int> xs;
  for (const harness::Run &r : harness::Runs(tree)) {
    rows.push_back(r.text);
    xs.push_back(r.x);
  }
  // An assertion rather than an expectation, because the lines below index xs up to 3.
  ASSERT_EQ(rows, (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  int indent = (int)SendMessage(tree, TVM_GETINDENT, 0, 0);
  EXPECT_EQ(xs[1] - xs[0], indent);
  EXPECT_EQ(xs[2] - xs[1], indent);
  // "delta" is a root item again, so it starts where "alpha" does although it follows two nested
  // rows.
  EXPECT_EQ(xs[3], xs[0]);
  EXPECT_EQ(harness::Rows(tree).size(), 4u);
  // Collapsing hides the children again.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
  UpdateWindow(tree);
  // "alpha" and "delta" remain; "charlie" goes too, though only its grandparent was collapsed.
  EXPECT_EQ(harness::Rows(tree).size(), 2u);
}

TEST_F(Tree, StateImageHitTestAndRightClick) {
  // Without TVS_LINESATROOT root items have no button column, so the state image starts at x = 0
  // and the label right after it.
  make(TVS_HASBUTTONS);
  HIMAGELIST il = ImageList_Create(16, 16, 0, 2, 0);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)il);
  add("first");
  // The state image index sits in bits 12 to 15 of the state, so index 1 is 0x1000. Index 0 means
  // no state image, which is what "first" has.
  HTREEITEM reg = add("reg", TVI_ROOT, TVI_LAST, 0, INDEXTOSTATEIMAGEMASK(1));
  RECT row = rect(reg, false), txt = rect(reg, true);
  EXPECT_EQ(txt.left, 16);
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM item;
  };
  int y = (row.top + row.bottom) / 2;
  // The control is 200 high with two rows at its top: 40 below the last row is still inside it,
  // while y = 500 is outside. The icon covers x 0 to 15, so x = 4 hits it.
  const Case cases[] = {
      {{4, y}, TVHT_ONITEMSTATEICON, reg},
      {{txt.left + 3, y}, TVHT_ONITEMLABEL, reg},
      {{txt.right + 5, y}, TVHT_ONITEMRIGHT, reg},
      {{4, row.bottom + 40}, TVHT_NOWHERE, nullptr},
      {{4, 500}, TVHT_BELOW, nullptr},
      {{-3, y}, TVHT_TOLEFT, nullptr},
  };
  for (const Case &c : cases) {
    TVHITTESTINFO hi{};
    hi.pt = c.pt;
    EXPECT_EQ((HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&hi), c.item) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(hi.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  POINT at{4, y};
  // ClickAt takes screen points, while the rectangles above are in the tree's client area.
  ClientToScreen(tree, &at);
  harness::ClickAt(at.x, at.y, 1);
  harness::Pump();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().code, (UINT)NM_RCLICK);
  ImageList_Destroy(il);
}

TEST_F(Tree, LabelEditEndsWithTheTypedTextWhichTheParentMayKeep) {
  make(TVS_EDITLABELS);
  HTREEITEM a = add("old");
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  // Refusing runs first, so the label is still "old" when the second pass edits it and the kept
  // text can be told from the first.
  for (bool keep : {false, true}) {
    heard.clear();
    // Every other notification gets 0, TVN_BEGINLABELEDIT included; a nonzero reply there would
    // stop the editing before it started.
    answer = [keep](NMHDR *h) -> LRESULT { return keep && h->code == TVN_ENDLABELEDIT; };
    HWND e = (HWND)SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((HWND)SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), e);
    EXPECT_EQ(GetFocus(), e);
    harness::Type("new");
    harness::Key(VK_RETURN);
    harness::Pump();
    EXPECT_FALSE(IsWindow(e));
    ASSERT_NE(last(TVN_ENDLABELEDIT), nullptr);
    // "new" and not "oldnew": the first typed character replaces the old label.
    EXPECT_EQ(last(TVN_ENDLABELEDIT)->text, "new");
    EXPECT_EQ(text(a), keep ? "new" : "old");
  }
  // Escape cancels: the parent hears no text.
  SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)a);
  harness::Type("zzz");
  harness::Key(VK_ESCAPE);
  harness::Pump();
  EXPECT_EQ(last(TVN_ENDLABELEDIT)->text, "(null)");
  EXPECT_EQ(text(a), "new");
  // A parent may refuse to begin.
  answer = [](NMHDR *h) -> LRESULT { return h->code == TVN_BEGINLABELEDIT; };
  EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)a), 0);
}

TEST_F(Tree, BadHandlesAnswerFalseAndTextIsCutAtTheBuffer) {
  make(0);
  HTREEITEM a = add("abcdef");
  HTREEITEM b = add("gone", a);
  EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)b));
  EXPECT_EQ(codes(), std::vector<UINT>{TVN_DELETEITEM});
  // One handle was valid until its item was deleted and the other never was. The tree has to
  // recognise both as not its own and refuse each message.
  for (HTREEITEM bad : {b, (HTREEITEM)(uintptr_t)0x7777}) {
    EXPECT_EQ(text(bad), "(fail)");
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)bad));
    EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)bad));
    EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)bad));
    EXPECT_EQ(next(TVGN_NEXT, bad), nullptr);
    EXPECT_EQ(next(TVGN_PARENT, bad), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)bad), 0);
    // Everything but the parent is left plain, so the bad parent is the reason for the refusal.
    TVINSERTSTRUCT is{};
    is.hParent = bad;
    is.hInsertAfter = TVI_LAST;
    EXPECT_EQ(SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is), 0);
    RECT rc{};
    memcpy(&rc, &bad, sizeof bad);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEMRECT, 0, (LPARAM)&rc));
  }
  // The size counts the terminating zero: 4 leaves room for three letters.
  EXPECT_EQ(text(a, 4), "abc");
  // Only "abcdef" is left, so the refused inserts added nothing.
  EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 1);
}

TEST_F(Tree, HandlersThatRefillTheTreeLeaveItConsistent) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("a"), b = add("b", TVI_ROOT, TVI_LAST, 1);
  add("a1", a);
  // Selecting refills everything, the selected item included.
  answer = [this](NMHDR *h) -> LRESULT {
    if (h->code == TVN_SELCHANGED) {
      answer = nullptr;
      SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
      add("fresh");
    }
    return 0;
  };
  // The selection reports success even though its handler deleted the item being selected.
  EXPECT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a));
  EXPECT_EQ(kids(), std::vector<std::string>{"fresh"});
  // The caret pointed at a deleted item, so it must be empty and not pass to "fresh".
  EXPECT_EQ(next(TVGN_CARET), nullptr);
  // The old handle stays invalid even after a new item was added; if it were reused for that item,
  // this would read "fresh".
  EXPECT_EQ(text(a), "(fail)");
  // Expanding deletes the item being expanded.
  b = add("b", TVI_ROOT, TVI_LAST, 1);
  answer = [this, b](NMHDR *h) -> LRESULT {
    if (h->code == TVN_ITEMEXPANDING) SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)b);
    return 0;
  };
  // The item vanished during its own TVN_ITEMEXPANDING, so the expansion must stop there and
  // report failure.
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)b));
  answer = nullptr;
  UpdateWindow(tree);
  EXPECT_EQ(harness::Rows(tree).size(), 1u);
  EXPECT_EQ(next(TVGN_LASTVISIBLE), next(TVGN_ROOT));
}

TEST_F(Tree, RowsWiderThanTheControlScrollSideways) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT, 100, 120);
  HTREEITEM a = add("short");
  HTREEITEM longer = add("a name far too long for so narrow a tree", a);
  UpdateWindow(tree);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(tree, SB_HORZ, &si));
  // nMax is the last position, not the width: the content is nMax + 1 pixels wide, and it fits
  // when that is at most nPage.
  EXPECT_LT(si.nMax, (int)si.nPage);   // the long item is hidden: everything fits
  SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
  UpdateWindow(tree);
  RECT txt = rect(longer, true);
  ASSERT_TRUE(GetScrollInfo(tree, SB_HORZ, &si));
  // The range ends exactly at the right edge of the widest visible text, measured before any
  // scrolling.
  EXPECT_EQ(si.nMax + 1, txt.right);
  EXPECT_EQ(si.nPage, 120u);
  // Row 1 is the long child; its unscrolled x is the reference for the checks below.
  int x0 = harness::Runs(tree)[1].x;
  // Two lines right: texts, rectangles and hit tests all move.
  SendMessage(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessage(tree, WM_HSCROLL, SB_LINERIGHT, 0);
  UpdateWindow(tree);
  // One line to the right is 8 pixels, so two make 16.
  EXPECT_EQ(harness::Runs(tree)[1].x, x0 - 16);
  EXPECT_EQ(rect(longer, true).left, txt.left - 16);
  TVHITTESTINFO hi{};
  // Two pixels inside the label at its scrolled place; the point moves left with the text.
  hi.pt = {txt.left - 16 + 2, (txt.top + txt.bottom) / 2};
  EXPECT_EQ((HTREEITEM)SendMessage(tree, TVM_HITTEST, 0, (LPARAM)&hi), longer);
  EXPECT_EQ(hi.flags, (UINT)TVHT_ONITEMLABEL);
  // The far end shows the end of the widest text; collapsing brings the start back.
  SendMessage(tree, WM_HSCROLL, SB_RIGHT, 0);
  // At the far end the text's right edge meets the right edge of the client area, which is 120
  // wide.
  EXPECT_EQ(rect(longer, true).right, 120);
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
  UpdateWindow(tree);
  // "short" is one indent, 19 pixels, left of its child. Being exactly there shows that the scroll
  // position went back to 0 once the long row was hidden.
  EXPECT_EQ(harness::Runs(tree)[0].x, x0 - 19);   // "short" at its own, unscrolled place
}

// A window that sets its items' texts after every step (the monitors):
// the new text shows and the sideways range follows it as it grows and
// shrinks back, and a text set again unchanged draws nothing.
TEST_F(Tree, NewTextsShowAndTheSidewaysRangeFollowsThem) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT, 100, 120);
  add("a");
  HTREEITEM b = add("b");
  add("c");
  UpdateWindow(tree);
  // Changes the text of "b" and paints at once, so the checks after each call see the finished
  // drawing.
  auto settext = [&](const char *s) {
    TVITEM ti{};
    ti.mask = TVIF_TEXT;
    ti.hItem = b;
    ti.pszText = (LPSTR)s;
    EXPECT_TRUE(SendMessage(tree, TVM_SETITEM, 0, (LPARAM)&ti));
    UpdateWindow(tree);
  };
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  auto range = [&] {
    EXPECT_TRUE(GetScrollInfo(tree, SB_HORZ, &si));
    return si.nMax + 1;
  };
  // The text of painted row i without its leading spaces, or "(none)" when there are fewer rows.
  auto row = [&](size_t i) {
    auto rows = harness::Rows(tree);
    return i < rows.size() ? rows[i].text.substr(rows[i].text.find_first_not_of(' ')) : "(none)";
  };
  int painted = harness::PaintCount(tree);
  settext("b");
  // The paint count must not move: setting the same text again may not invalidate anything, or a
  // window refreshed at every step would flicker.
  EXPECT_EQ(harness::PaintCount(tree), painted);
  settext("a name far too long for so narrow a tree");
  EXPECT_EQ(row(1).substr(0, 14), "a name far too");   // the rest is past the edge
  EXPECT_EQ(range(), rect(b, true).right);
  settext("b = 2");
  EXPECT_EQ(row(1), "b = 2");
  EXPECT_LT(range(), 120);   // everything fits again
  // The rows above and below the changed one still read "a" and "c".
  EXPECT_EQ(row(0) + row(2), "ac");
}

TEST_F(Tree, ASuperclassOfTheTreeWorksLikeIt) {
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, WC_TREEVIEW, &wc));
  // Static because a lambda turned into a WNDPROC cannot capture anything, yet it needs the
  // original procedure and the counter.
  static WNDPROC base;
  static int keys;
  base = wc.lpfnWndProc;
  keys = 0;
  // Only the procedure and the name are replaced. The rest of the class, such as its extra window
  // bytes, stays as the tree's own procedure expects it.
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_KEYDOWN) keys++;
    return CallWindowProc(base, h, msg, wp, lp);
  };
  wc.lpszClassName = "WatchTree";
  ASSERT_TRUE(RegisterClass(&wc));
  tree = CreateWindow("WatchTree", "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0, 200, 100, parent,
                      nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  HTREEITEM a = add("a");
  add("a1", a);
  add("b");
  SetFocus(tree);
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  harness::Key(VK_RIGHT);
  harness::Pump();
  // The key passed through the new procedure once; the three rows below show that the original one
  // then expanded "a".
  EXPECT_EQ(keys, 1);
  UpdateWindow(tree);
  EXPECT_EQ(harness::Rows(tree).size(), 3u);
}

TEST_F(Tree, KeysMoveTheSelectionAndExpand) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("apple"), b = add("banana"), c = add("cherry");
  HTREEITEM b1 = add("berry", b);
  SetFocus(tree);
  harness::Pump();
  struct Step {
    // The sign picks the harness call: 'a' is stored as -97 and sent as a character, while VK_
    // codes are sent as keys.
    int vk;   // a negative value: a typed character
    HTREEITEM caret;
  };
  // Each step starts where the last one ended. The first VK_RIGHT on "banana" only expands it and
  // the second enters it; that is also why VK_UP from "cherry" lands on "berry" and not on
  // "banana".
  const Step steps[] = {{VK_HOME, a}, {VK_DOWN, b}, {VK_RIGHT, b}, {VK_RIGHT, b1}, {VK_LEFT, b},
                        {VK_END, c},  {-'a', a},    {-'c', c},     {VK_UP, b1},    {VK_PRIOR, a}};
  for (const Step &s : steps) {
    if (s.vk < 0) harness::Char(-s.vk);
    else harness::Key(s.vk);
    harness::Pump();
    EXPECT_EQ(next(TVGN_CARET), s.caret) << s.vk;
  }
  for (auto &e : heard) {
    if (e.code == TVN_SELCHANGED) {
      // Typed characters count as the keyboard too, not only the arrow keys.
      EXPECT_EQ(e.action, (UINT)TVC_BYKEYBOARD);
    }
  }
  heard.clear();
  harness::Key(VK_RETURN);
  harness::Pump();
  // Return is reported as a key first and then as NM_RETURN, and it does not move the selection.
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_KEYDOWN, NM_RETURN}));
}

TEST_F(Tree, MouseSelectsAndDoubleClickToggles) {
  // TVS_SHOWSELALWAYS is needed for the last check; without it the selection is not shown while
  // another window has the focus.
  make(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  HTREEITEM a = add("a");
  add("a1", a);
  RECT t = rect(a, true);
  harness::Click(tree, t.left + 2, t.top + 2);
  harness::Pump();
  EXPECT_EQ(next(TVGN_CARET), a);
  EXPECT_EQ(heard.back().code, (UINT)NM_CLICK);
  UpdateWindow(tree);
  // One pixel inside the label's corner lies on the background, clear of the letters.
  EXPECT_EQ(harness::Pixel(tree, t.left + 1, t.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  heard.clear();
  harness::Click(tree, t.left + 2, t.top + 2, 0, true);
  harness::Pump();
  // The double click expanded "a", so its child is now the last visible item.
  EXPECT_EQ(next(TVGN_LASTVISIBLE), next(TVGN_CHILD, a));
  // The selection without the focus shows in the face colour.
  SetFocus(parent);
  harness::Pump();
  UpdateWindow(tree);
  EXPECT_EQ(harness::Pixel(tree, t.left + 1, t.top + 1), GetSysColor(COLOR_3DFACE));
}

class Bars : public Controls {};

TEST_F(Bars, TrackbarPagesTowardsTheMouseAndClampsItsPosition) {
  HWND tb = CreateWindow(TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 30, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(SendMessage(tb, TBM_GETPAGESIZE, 0, 0), 20);   // (100 - 0) / 5
  SendMessage(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 255));
  // The call returns the former page size. It was 51, or 255 / 5, so the default page follows the
  // range until a program sets its own.
  EXPECT_EQ(SendMessage(tb, TBM_SETPAGESIZE, 0, 16), 51);
  SendMessage(tb, TBM_SETPOS, TRUE, 26);
  RECT th{};
  SendMessage(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&th);
  // 60 pixels past the thumb is in the channel: one page is 16, so 26 becomes 42.
  harness::Click(tb, th.right + 60, (th.top + th.bottom) / 2);
  harness::Pump();
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].msg, (UINT)WM_HSCROLL);
  EXPECT_EQ(scrolls[0].code, TB_PAGEDOWN);
  EXPECT_EQ(scrolls[0].pos, 42);
  EXPECT_EQ(scrolls[1].code, TB_ENDTRACK);
  // Left of the thumb pages back; keys step by line and jump to the ends.
  scrolls.clear();
  // Asked again because the thumb has moved since the last click.
  SendMessage(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&th);
  harness::Click(tb, th.left - 3, (th.top + th.bottom) / 2);
  harness::Pump();
  ASSERT_FALSE(scrolls.empty());
  EXPECT_EQ(scrolls[0].code, TB_PAGEUP);
  EXPECT_LT(scrolls[0].pos, 42);
  SetFocus(tb);
  struct KeyCase {
    int vk, code, pos;
  };
  // The keys build on each other: 0, then 0 + 1 = 1, 1 + 16 = 17, 17 - 1 = 16, and finally the end
  // of the range.
  for (const KeyCase &k : {KeyCase{VK_HOME, TB_TOP, 0}, KeyCase{VK_RIGHT, TB_LINEDOWN, 1}, KeyCase{VK_NEXT, TB_PAGEDOWN, 17},
                           KeyCase{VK_LEFT, TB_LINEUP, 16}, KeyCase{VK_END, TB_BOTTOM, 255}}) {
    scrolls.clear();
    harness::Key(k.vk);
    harness::Pump();
    ASSERT_EQ(scrolls.size(), 2u) << k.vk;
    EXPECT_EQ(scrolls[0].code, k.code);
    EXPECT_EQ(scrolls[0].pos, k.pos);
    EXPECT_EQ(scrolls[1].code, TB_ENDTRACK);
  }
  // Dragging the thumb tracks, then tells the final place.
  scrolls.clear();
  // Setting the position by message tells the parent nothing, so the three messages counted below
  // all come from the drag.
  SendMessage(tb, TBM_SETPOS, TRUE, 0);
  SendMessage(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&th);
  int y = (th.top + th.bottom) / 2, x = (th.left + th.right) / 2;
  PostMessage(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessage(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 132, y));
  PostMessage(tb, WM_LBUTTONUP, 0, MAKELPARAM(x + 132, y));
  harness::Pump();
  ASSERT_EQ(scrolls.size(), 3u);
  EXPECT_EQ(scrolls[0].code, TB_THUMBTRACK);
  // While the thumb is dragged, the position travels in the high word of the message as well.
  EXPECT_EQ(scrolls[0].high, scrolls[0].pos);
  // 132 pixels come to about half of the 255 steps; 2 either way allows for rounding between
  // pixels and positions.
  EXPECT_NEAR(scrolls[0].pos, 128, 2);
  EXPECT_EQ(scrolls[1].code, TB_THUMBPOSITION);
  EXPECT_EQ(scrolls[2].code, TB_ENDTRACK);
  // Out of range: clamped.
  SendMessage(tb, TBM_SETPOS, TRUE, 999);
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 255);
  SendMessage(tb, TBM_SETRANGEMAX, TRUE, 100);
  // Shrinking the range pulls the position of 255 in with it.
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 100);
}

TEST_F(Bars, UpDownStepsItsBuddyAndAsksFirst) {
  HWND edit = CreateWindow("EDIT", "0", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 20, parent, nullptr, nullptr,
                           nullptr);
  // The last three arguments are the upper limit 1500, the lower limit 0 and the position 0.
  HWND ud = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 20,
                                parent, 9, nullptr, edit, 1500, 0, 0);
  ASSERT_NE(ud, nullptr);
  RECT eb, ub;
  GetWindowRect(edit, &eb);
  GetWindowRect(ud, &ub);
  // The edit was 80 wide and gives up 16 at its right edge, where UDS_ALIGNRIGHT places the
  // arrows.
  EXPECT_EQ(eb.right - eb.left, 64);   // narrowed by the arrows' width
  EXPECT_EQ(ub.left, eb.right);
  harness::Click(ud, 8, 4);   // the up arrow
  harness::Pump();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0].code, (UINT)UDN_DELTAPOS);
  EXPECT_EQ((int)heard[0].action, 1);
  EXPECT_EQ(heard[0].text, "0");   // asked before the change
  EXPECT_EQ(harness::Text(edit), "1");
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].code, SB_THUMBPOSITION);
  // The parent hears the new position, 1, while the notification before it carried only the step.
  EXPECT_EQ(scrolls[0].high, 1);
  EXPECT_EQ(scrolls[1].code, SB_ENDSCROLL);
  // A number the user typed counts; no thousands separators; limits hold.
  SetWindowText(edit, "1499");
  // The keys go to the edit; UDS_ARROWKEYS lets the up-down act on them there.
  SetFocus(edit);
  harness::Key(VK_UP);
  harness::Key(VK_UP);
  harness::Pump();
  // The first key takes the typed 1499 to 1500 and the second is held at the upper limit.
  EXPECT_EQ(harness::Text(edit), "1500");
  // A refusal leaves everything as it was.
  answer = [](NMHDR *h) -> LRESULT { return h->code == UDN_DELTAPOS; };
  harness::Click(ud, 8, 16);   // the down arrow
  harness::Pump();
  EXPECT_EQ(harness::Text(edit), "1500");
  answer = nullptr;
  SetWindowText(edit, "junk");
  // The position comes from the buddy's text. "junk" is no number, and a nonzero high word reports
  // that.
  EXPECT_EQ(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 1);
  // A range wider than 16 bits, in base 16.
  SendMessage(ud, UDM_SETRANGE32, 0, 100000);
  SendMessage(ud, UDM_SETBASE, 16, 0);
  SendMessage(ud, UDM_SETPOS32, 0, 99999);
  EXPECT_EQ(harness::Text(edit), "0x1869F");
  SendMessage(ud, UDM_SETPOS32, 0, 200000);
  // Starts as TRUE so that the check below proves the control wrote FALSE.
  BOOL err = TRUE;
  // 200000 was clamped to the upper limit.
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, (LPARAM)&err), 100000);
  EXPECT_FALSE(err);
}

TEST_F(Bars, UpDownWrapsWithItsStyleAndDefaultsToAnInvertedRange) {
  HWND ud = CreateWindow(UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_WRAP, 0, 0, 16, 20, parent, nullptr, nullptr,
                         nullptr);
  LRESULT r = SendMessage(ud, UDM_GETRANGE, 0, 0);
  EXPECT_EQ((short)LOWORD(r), 0);     // upper
  EXPECT_EQ((short)HIWORD(r), 100);   // lower
  // The low word is the upper limit, so the range runs from 1 to 3. With the position at 3, one
  // step up wraps to 1.
  SendMessage(ud, UDM_SETRANGE, 0, MAKELONG(3, 1));
  SendMessage(ud, UDM_SETPOS, 0, 3);
  harness::Click(ud, 8, 4);
  harness::Pump();
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 1);
}

class Header : public Controls {
 protected:
  HWND hd = nullptr;
  // Creates the header with 100-pixel items, so the dividers lie at x = 100, 200 and so on, which
  // the tests rely on for their mouse points.
  void make(DWORD style, std::vector<const char *> texts = {"Name", "Value"}, int fmt = HDF_STRING) {
    hd = CreateWindow(WC_HEADER, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 20, parent, (HMENU)5, nullptr, nullptr);
    ASSERT_NE(hd, nullptr);
    for (const char *t : texts) {
      HDITEM hi{};
      hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
      hi.pszText = (LPSTR)t;
      hi.cxy = 100;
      hi.fmt = fmt;
      // A value that differs with the text's length: "Value" gets 0x5005 and "bb" gets 0x5002.
      hi.lParam = 0x5000 + (LPARAM)strlen(t);
      SendMessage(hd, HDM_INSERTITEM, 1000, (LPARAM)&hi);   // past the end: appended
    }
    harness::Pump();
  }
  int width(int i) {
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    EXPECT_TRUE(SendMessage(hd, HDM_GETITEM, i, (LPARAM)&hi));
    return hi.cxy;
  }
  // A drag from client x1 to x2 at mid height, with the mouse at screen points.
  void drag(int x1, int x2) {
    POINT a{x1, 10}, b{x2, 10};
    ClientToScreen(hd, &a);
    ClientToScreen(hd, &b);
    harness::DragAt(a.x, a.y, b.x, b.y);
    harness::Pump();
  }
};

TEST_F(Header, DraggingADividerResizesItsItem) {
  struct Case {
    DWORD style;
    int to, want;
  };
  // Live with HDS_FULLDRAG, else once at the release; never below 0.
  for (const Case &c : {Case{HDS_FULLDRAG, 110, 110}, Case{0, 110, 110}, Case{HDS_FULLDRAG, -40, 0}}) {
    // A new parent, a new header and empty records for each case; otherwise widths and
    // notifications from the last drag would remain.
    SetUp();
    make(c.style);
    drag(100, c.to);
    EXPECT_EQ(width(0), c.want) << c.style;
    // Resizing shifts the next item but does not take width from it.
    EXPECT_EQ(width(1), 100);
    ASSERT_NE(last(HDN_ITEMCHANGED), nullptr);
    EXPECT_EQ(last(HDN_ITEMCHANGED)->index, 0);
    EXPECT_EQ(last(HDN_ITEMCHANGED)->width, c.want);
    std::vector<UINT> v = codes();
    EXPECT_EQ(v.front(), (UINT)HDN_BEGINTRACK);
    EXPECT_EQ(v.back(), (UINT)HDN_ITEMCHANGED);
    auto end = std::find(v.begin(), v.end(), (UINT)HDN_ENDTRACK);
    ASSERT_NE(end, v.end());
    // The end of the track already carries the final width, so a drag to -40 reports 0 and not a
    // negative number.
    EXPECT_EQ(last(HDN_ENDTRACK)->width, c.want);
    // Without live dragging nothing changes before the release.
    EXPECT_EQ(std::find(v.begin(), end, (UINT)HDN_ITEMCHANGED) == end, !(c.style & HDS_FULLDRAG));
    // The counts depend on how DragAt splits the way into moves: 10 pixels give 2 and 140 give 18,
    // which fits one for each started 8 pixels.
    EXPECT_EQ(std::count(v.begin(), v.end(), (UINT)HDN_TRACK), c.to > 100 ? 2 : 18);
  }
  // The cursor over a divider is the sizing one.
  EXPECT_EQ(harness::Cursors().back(), LoadCursor(nullptr, IDC_SIZEWE));
}

TEST_F(Header, TheParentMayRefuseATrackOrAChange) {
  for (UINT refused : {(UINT)HDN_BEGINTRACK, (UINT)HDN_ITEMCHANGING}) {
    SetUp();
    make(HDS_FULLDRAG);
    // Set after SetUp, which clears the answer, and after the items are in.
    answer = [refused](NMHDR *h) -> LRESULT { return h->code == refused; };
    drag(100, 130);
    EXPECT_EQ(width(0), 100);
    // Checked before the HDM_SETITEM below, since a change made by that message would be reported
    // too.
    EXPECT_EQ(last(HDN_ITEMCHANGED), nullptr);
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = 50;
    // HDN_ITEMCHANGING is asked about changes by the program as well, so refusing it blocks this
    // message. Refusing HDN_BEGINTRACK stops only the mouse.
    EXPECT_EQ(SendMessage(hd, HDM_SETITEM, 0, (LPARAM)&hi), refused == HDN_ITEMCHANGING ? FALSE : TRUE);
  }
}

TEST_F(Header, HitTestLayoutAndItems) {
  make(0);
  struct Case {
    int x, y;
    UINT flags;
    int item;
  };
  // The dividers are at 100 and 200, and a pixel to either side still hits them: 99 and 201 both
  // belong to the item on the left. The items end at 200, so 250 is inside the control but on
  // nothing.
  const Case cases[] = {{50, 10, HHT_ONHEADER, 0},  {99, 10, HHT_ONDIVIDER, 0},  {150, 10, HHT_ONHEADER, 1},
                        {201, 10, HHT_ONDIVIDER, 1}, {250, 10, HHT_NOWHERE, -1}, {-5, 10, HHT_TOLEFT, -1},
                        {400, 10, HHT_TORIGHT, -1},  {50, 30, HHT_NOWHERE, -1}};
  for (const Case &c : cases) {
    HDHITTESTINFO hi{};
    hi.pt = {c.x, c.y};
    EXPECT_EQ(SendMessage(hd, HDM_HITTEST, 0, (LPARAM)&hi), c.item) << c.x << "," << c.y;
    EXPECT_EQ(hi.flags, c.flags) << c.x << "," << c.y;
  }
  // The layout: the font's height plus 6 at the top of the place given.
  RECT place{5, 7, 305, 200};
  WINDOWPOS wp{};
  HDLAYOUT l{&place, &wp};
  ASSERT_TRUE(SendMessage(hd, HDM_LAYOUT, 0, (LPARAM)&l));
  HDC dc = GetDC(hd);
  // A fresh DC has the system font selected; the height must be measured in the header's own font.
  SelectObject(dc, (HFONT)SendMessage(hd, WM_GETFONT, 0, 0));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  ReleaseDC(hd, dc);
  EXPECT_EQ(wp.x, 5);
  EXPECT_EQ(wp.y, 7);
  EXPECT_EQ(wp.cx, 300);
  EXPECT_EQ(wp.cy, tm.tmHeight + 6);
  // The header takes its height off the top of the place, leaving the rest for the content below
  // it.
  EXPECT_EQ(place.top, 7 + tm.tmHeight + 6);
  // Items: rectangles, texts cut at the buffer, data handed back, bad indexes refused.
  RECT r{};
  ASSERT_TRUE(SendMessage(hd, HDM_GETITEMRECT, 1, (LPARAM)&r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.right, 200);
  char buf[8];
  HDITEM hi{};
  hi.mask = HDI_TEXT | HDI_LPARAM;
  hi.pszText = buf;
  // Three characters and the terminating zero.
  hi.cchTextMax = 4;
  ASSERT_TRUE(SendMessage(hd, HDM_GETITEM, 1, (LPARAM)&hi));
  EXPECT_STREQ(buf, "Val");
  EXPECT_EQ(hi.lParam, 0x5005);
  // The nearest indexes outside the two items, one on each side.
  for (int bad : {-1, 2}) {
    EXPECT_FALSE(SendMessage(hd, HDM_GETITEM, bad, (LPARAM)&hi));
    EXPECT_FALSE(SendMessage(hd, HDM_SETITEM, bad, (LPARAM)&hi));
    EXPECT_FALSE(SendMessage(hd, HDM_GETITEMRECT, bad, (LPARAM)&r));
    EXPECT_FALSE(SendMessage(hd, HDM_DELETEITEM, bad, 0));
  }
  UpdateWindow(hd);
  std::vector<std::string> texts;
  for (const harness::Run &run : harness::Runs(hd)) texts.push_back(run.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Name", "Value"}));
  EXPECT_TRUE(SendMessage(hd, HDM_DELETEITEM, 0, 0));
  EXPECT_EQ(SendMessage(hd, HDM_GETITEMCOUNT, 0, 0), 1);
  ASSERT_TRUE(SendMessage(hd, HDM_GETITEMRECT, 0, (LPARAM)&r));
  // The second item moved up to index 0 and to the left edge.
  EXPECT_EQ(r.left, 0);
}

TEST_F(Header, ButtonsClickAndOwnerDrawnItemsShowThePress) {
  make(HDS_BUTTONS, {"a", "bb"}, HDF_OWNERDRAW);
  UpdateWindow(hd);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].CtlType, (UINT)ODT_HEADER);
  EXPECT_EQ(drawn[1].CtlID, 5u);
  EXPECT_EQ(drawn[1].itemID, 1u);
  EXPECT_EQ(drawn[1].itemAction, (UINT)ODA_DRAWENTIRE);
  EXPECT_EQ(drawn[1].itemState, 0u);
  EXPECT_EQ(drawn[1].itemData, 0x5002u);
  EXPECT_EQ(drawn[1].rcItem.left, 100);
  // Black is what parentproc fills with, so the header left the inside of the item to its parent.
  EXPECT_EQ(harness::Pixel(hd, 150, 10), RGB(0, 0, 0));
  // Held down, the item draws pressed.
  drawn.clear();
  // Sent rather than posted, and without the release, so that the pressed state can be painted and
  // checked in between.
  SendMessage(hd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
  UpdateWindow(hd);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].itemState, (UINT)ODS_SELECTED);
  EXPECT_EQ(drawn[0].itemState, 0u);
  SendMessage(hd, WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
  ASSERT_NE(last(HDN_ITEMCLICK), nullptr);
  EXPECT_EQ(last(HDN_ITEMCLICK)->index, 1);
  // Released over another item: no click.
  heard.clear();
  SendMessage(hd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
  SendMessage(hd, WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
  // Pressed on item 1 and released on item 0; a click needs both on the same item.
  EXPECT_EQ(last(HDN_ITEMCLICK), nullptr);
  // A double click on a divider.
  POINT p{100, 10};
  ClientToScreen(hd, &p);
  harness::ClickAt(p.x, p.y, 0, true);
  harness::Pump();
  ASSERT_NE(last(HDN_DIVIDERDBLCLICK), nullptr);
  EXPECT_EQ(last(HDN_DIVIDERDBLCLICK)->index, 0);
}

TEST_F(Controls, EachControlDrawsInTheGuiFontUntilToldOtherwise) {
  // Stock fonts belong to the system, so nothing here has to delete them.
  HFONT gui = (HFONT)GetStockObject(DEFAULT_GUI_FONT), fixed = (HFONT)GetStockObject(ANSI_FIXED_FONT);
  for (const char *cls : {WC_TREEVIEW, WC_HEADER, TRACKBAR_CLASS, UPDOWN_CLASS}) {
    HWND c = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(c, nullptr) << cls;
    // A new control already answers with the GUI font, before any WM_SETFONT was sent.
    EXPECT_EQ((HFONT)SendMessage(c, WM_GETFONT, 0, 0), gui) << cls;
    SendMessage(c, WM_SETFONT, (WPARAM)fixed, TRUE);
    EXPECT_EQ((HFONT)SendMessage(c, WM_GETFONT, 0, 0), fixed) << cls;
  }
}

}  // namespace
