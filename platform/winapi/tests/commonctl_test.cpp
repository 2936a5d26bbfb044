// Common controls driven as a user and a program would: tree view.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the parent heard, and how it answers.
struct Heard {
  UINT code;
  HTREEITEM item;
  std::string text;   // TVN_ENDLABELEDIT: the typed text, "(null)" when cancelled
  UINT action;
};
std::vector<Heard> heard;
std::function<LRESULT(NMHDR *)> answer;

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
      e.item = hdr->code == TVN_DELETEITEM ? nm->itemOld.hItem : nm->itemNew.hItem;
      e.action = nm->action;
    }
    heard.push_back(e);
    return answer ? answer(hdr) : 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Tree : public ::testing::Test {
 protected:
  HWND parent = nullptr, tree = nullptr;
  void SetUp() override {
    harness::Reset();
    heard.clear();
    answer = nullptr;
    InitCommonControls();
    WNDCLASS wc{};
    wc.lpfnWndProc = parentproc;
    wc.lpszClassName = "Holder";
    ASSERT_TRUE(RegisterClass(&wc));
    parent = CreateWindow("Holder", "h", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  }
  void make(DWORD style, int cy = 200) {
    tree = CreateWindow(WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, cy, parent, (HMENU)7, nullptr,
                        nullptr);
    ASSERT_NE(tree, nullptr);
    harness::Pump();
  }
  HTREEITEM add(const char *text, HTREEITEM parentitem = TVI_ROOT, HTREEITEM after = TVI_LAST, int children = 0,
                UINT state = 0) {
    TVINSERTSTRUCT is{};
    is.hParent = parentitem;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE;
    is.item.pszText = (LPSTR)text;
    is.item.cChildren = children;
    is.item.state = state;
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
  }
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
  std::vector<std::string> kids(HTREEITEM p = TVI_ROOT) {
    std::vector<std::string> v;
    for (HTREEITEM i = next(TVGN_CHILD, p); i; i = next(TVGN_NEXT, i)) v.push_back(text(i));
    return v;
  }
  const Heard *last(UINT code) {
    for (auto i = heard.rbegin(); i != heard.rend(); ++i)
      if (i->code == code) return &*i;
    return nullptr;
  }
  std::vector<UINT> codes() {
    std::vector<UINT> v;
    for (auto &e : heard) v.push_back(e.code);
    return v;
  }
  RECT rect(HTREEITEM it, bool textonly) {
    RECT rc{};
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
  EXPECT_EQ(kids(), (std::vector<std::string>{"_x", "Alpha", "beta", "BETA", "gamma"}));
  EXPECT_EQ(next(TVGN_PREVIOUS, b2), next(TVGN_NEXT, next(TVGN_NEXT, next(TVGN_ROOT))));
  // Sorting children after unsorted inserts is stable too.
  HTREEITEM p = add("p");
  for (const char *s : {"b", "A", "a", "B"}) add(s, p);
  SendMessage(tree, TVM_SORTCHILDREN, 0, (LPARAM)p);
  EXPECT_EQ(kids(p), (std::vector<std::string>{"A", "a", "b", "B"}));
  // And TVI_SORT into a list that is no longer sorted goes after the last not greater.
  HTREEITEM q = add("q");
  add("c", q);
  add("a", q);
  add("b", q, TVI_SORT);
  EXPECT_EQ(kids(q), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(Tree, ExpandingAnEmptyItemAsksTheParentWhichMayRefuse) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("a", TVI_ROOT, TVI_LAST, 1);
  answer = [](NMHDR *h) -> LRESULT { return h->code == TVN_ITEMEXPANDING; };
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)a));
  EXPECT_EQ(codes(), std::vector<UINT>{TVN_ITEMEXPANDING});
  TVITEM ti{};
  ti.mask = TVIF_STATE;
  ti.hItem = a;
  ti.stateMask = TVIS_EXPANDED;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&ti);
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
  harness::Click(tree, 19 / 2, (rc.top + rc.bottom) / 2);   // on its button
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED, NM_CLICK}));
  EXPECT_EQ(heard[0].action, (UINT)TVE_EXPAND);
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
  ASSERT_EQ(rows, (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  int indent = (int)SendMessage(tree, TVM_GETINDENT, 0, 0);
  EXPECT_EQ(xs[1] - xs[0], indent);
  EXPECT_EQ(xs[2] - xs[1], indent);
  EXPECT_EQ(xs[3], xs[0]);
  EXPECT_EQ(harness::Rows(tree).size(), 4u);
  // Collapsing hides the children again.
  SendMessage(tree, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
  UpdateWindow(tree);
  EXPECT_EQ(harness::Rows(tree).size(), 2u);
}

TEST_F(Tree, StateImageHitTestAndRightClick) {
  make(TVS_HASBUTTONS);
  HIMAGELIST il = ImageList_Create(16, 16, 0, 2, 0);
  SendMessage(tree, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)il);
  add("first");
  HTREEITEM reg = add("reg", TVI_ROOT, TVI_LAST, 0, INDEXTOSTATEIMAGEMASK(1));
  RECT row = rect(reg, false), txt = rect(reg, true);
  EXPECT_EQ(txt.left, 16);
  struct Case {
    POINT pt;
    UINT flags;
    HTREEITEM item;
  };
  int y = (row.top + row.bottom) / 2;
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
  harness::Click(tree, 4, y, 1);
  harness::Pump();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().code, (UINT)NM_RCLICK);
  ImageList_Destroy(il);
}

TEST_F(Tree, LabelEditEndsWithTheTypedTextWhichTheParentMayKeep) {
  make(TVS_EDITLABELS);
  HTREEITEM a = add("old");
  SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a);
  for (bool keep : {false, true}) {
    heard.clear();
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
  for (HTREEITEM bad : {b, (HTREEITEM)(uintptr_t)0x7777}) {
    EXPECT_EQ(text(bad), "(fail)");
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)bad));
    EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)bad));
    EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)bad));
    EXPECT_EQ(next(TVGN_NEXT, bad), nullptr);
    EXPECT_EQ(next(TVGN_PARENT, bad), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, (LPARAM)bad), 0);
    TVINSERTSTRUCT is{};
    is.hParent = bad;
    is.hInsertAfter = TVI_LAST;
    EXPECT_EQ(SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is), 0);
    RECT rc{};
    memcpy(&rc, &bad, sizeof bad);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEMRECT, 0, (LPARAM)&rc));
  }
  EXPECT_EQ(text(a, 4), "abc");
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
  EXPECT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)a));
  EXPECT_EQ(kids(), std::vector<std::string>{"fresh"});
  EXPECT_EQ(next(TVGN_CARET), nullptr);
  EXPECT_EQ(text(a), "(fail)");
  // Expanding deletes the item being expanded.
  b = add("b", TVI_ROOT, TVI_LAST, 1);
  answer = [this, b](NMHDR *h) -> LRESULT {
    if (h->code == TVN_ITEMEXPANDING) SendMessage(tree, TVM_DELETEITEM, 0, (LPARAM)b);
    return 0;
  };
  EXPECT_FALSE(SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)b));
  answer = nullptr;
  UpdateWindow(tree);
  EXPECT_EQ(harness::Rows(tree).size(), 1u);
  EXPECT_EQ(next(TVGN_LASTVISIBLE), next(TVGN_ROOT));
}

TEST_F(Tree, KeysMoveTheSelectionAndExpand) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT);
  HTREEITEM a = add("apple"), b = add("banana"), c = add("cherry");
  HTREEITEM b1 = add("berry", b);
  SetFocus(tree);
  harness::Pump();
  struct Step {
    int vk;   // a negative value: a typed character
    HTREEITEM caret;
  };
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
      EXPECT_EQ(e.action, (UINT)TVC_BYKEYBOARD);
    }
  }
  heard.clear();
  harness::Key(VK_RETURN);
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<UINT>{TVN_KEYDOWN, NM_RETURN}));
}

TEST_F(Tree, MouseSelectsAndDoubleClickToggles) {
  make(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
  HTREEITEM a = add("a");
  add("a1", a);
  RECT t = rect(a, true);
  harness::Click(tree, t.left + 2, t.top + 2);
  harness::Pump();
  EXPECT_EQ(next(TVGN_CARET), a);
  EXPECT_EQ(heard.back().code, (UINT)NM_CLICK);
  UpdateWindow(tree);
  EXPECT_EQ(harness::Pixel(tree, t.left + 1, t.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  heard.clear();
  harness::Click(tree, t.left + 2, t.top + 2, 0, true);
  harness::Pump();
  EXPECT_EQ(next(TVGN_LASTVISIBLE), next(TVGN_CHILD, a));
  // The selection without the focus shows in the face colour.
  SetFocus(parent);
  harness::Pump();
  UpdateWindow(tree);
  EXPECT_EQ(harness::Pixel(tree, t.left + 1, t.top + 1), GetSysColor(COLOR_3DFACE));
}

}  // namespace
