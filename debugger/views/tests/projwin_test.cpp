// The project browser in a whole debugger started in-process over the
// layer's harness, on a C program of two files made by the tool chain: the
// panel's place and its toggle, the three trees and their rebuilds, the
// folder images, two cores, the popups with their commands, the double
// clicks and the update dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "command/events.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/hooks.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/target.h"
#include "testkit.h"
#include "frametest.h"
#include "views/projwin.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

// Builds a small C program once and, for each test but the last, starts a whole debugger on it in
// the test process. start() queues the test's body for the first idle moment and then enters
// TevWinMain, which returns after the body is done and the main window has been closed; handles
// and model records are therefore used inside the body. Helpers read the tree controls by messages
// and turn clicks, popups, boxes and events into strings to compare. The expected trees, counts
// and names follow from the two C sources, so a change there must be carried into the tests.
const char kAC[] =
    "int count;\n"
    "struct { int x; struct { int count; } inner; } cfg;\n"
    "int a[3][4];\n"
    "float ratio;\n"
    "float *pratio;\n"
    "int f(int x)\n"
    "{\n"
    "\treturn x + count;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "\tcount = f(2);\n"
    "\treturn count + cfg.inner.count + a[1][2];\n"
    "}\n";
// This file adds five nodes to the Files tree: b.c, its two folders, g(y, z) and total.
const char kBC[] =
    "int total;\n"
    "int g(int y, int z)\n"
    "{\n"
    "\treturn y * 2 + z + total;\n"
    "}\n";

class ProjectBrowser : public ::testing::Test {
 protected:
  // One directory serves the whole suite, so the program is built once, while framesetup and
  // frameteardown run around each test.
  inline static TempDir *dir;
  static void SetUpTestSuite() {
    dir = new TempDir;
    buildcprogram(*dir, {{"a.c", kAC}, {"b.c", kBC}});
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override { framesetup(dir->path()); }
  void TearDown() override { frameteardown(); }
  // The debugger (on the program unless empty); body runs once the message
  // loop waits.
  void start(std::function<void()> body, bool program = true) {
    std::string cmdline = "-b -v -p " + dir->path() + (program ? " " + dir->file("prog.out") : "");
    // Must be queued before TevWinMain, which does not return while the message loop runs.
    harness::WhenIdle([body] {
      body();
      // A failed ASSERT in the body returns from the body alone, so this close still follows and
      // lets TevWinMain end. The check covers a body that has closed the main window itself.
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

// The tree as "level text" lines, depth first.
std::vector<std::string> nodes(HWND tree) {
  std::vector<std::string> out;
  // Levels count from 0 with two blanks each, so f(x) below a.c and Functions, at level 2, gets
  // four blanks in front.
  for (const harness::TreeNode &n : harness::TreeNodes(tree)) out.push_back(std::string(n.level * 2, ' ') + n.text);
  return out;
}

std::string itemtext(HWND tree, HTREEITEM item) {
  // An item that cannot be read leaves the buffer empty and gives an empty string; a text longer
  // than 255 characters is cut.
  char buf[256] = "";
  TVITEM it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it);
  return buf;
}

HTREEITEM next(HWND tree, UINT how, HTREEITEM from) {
  return (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, how, (LPARAM)from);
}

// The item reached by a path of texts from the root.
HTREEITEM find(HWND tree, std::vector<std::string> path) {
  // level is the first sibling of the row being searched and item the match in the row above. For
  // {"a.c", "Variables"} the roots are walked to a.c, then its children to Variables. A missing
  // text gives null, and so does an empty path; of equal siblings the first one counts.
  HTREEITEM item = nullptr, level = next(tree, TVGN_ROOT, nullptr);
  for (const std::string &want : path) {
    for (item = level; item && itemtext(tree, item) != want;) item = next(tree, TVGN_NEXT, item);
    if (!item) return nullptr;
    level = next(tree, TVGN_CHILD, item);
  }
  return item;
}

int imageof(HWND tree, HTREEITEM item) {
  TVITEM it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it);
  // The tree draws the second image while the item is selected, so a difference would make the
  // icon change on a mere selection.
  EXPECT_EQ(it.iImage, it.iSelectedImage);
  return it.iImage;
}

bool expanded(HWND tree, HTREEITEM item) {
  TVITEM it{};
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.stateMask = TVIS_EXPANDED;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it);
  return (it.state & TVIS_EXPANDED) != 0;
}

// A mouse message at the middle of an item's text, made visible first.
void mouse(HWND tree, HTREEITEM item, UINT msg) {
  // Has to come before the rectangle is asked for: the tree gives none for an item below a
  // collapsed parent, and scrolling afterwards would move it. It also expands the parents of the
  // item.
  SendMessage(tree, TVM_ENSUREVISIBLE, 0, (LPARAM)item);
  RECT r{};
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it then
  // fills. TRUE asks for the text alone instead of the whole row, so the click lands on the label.
  memcpy(&r, &item, sizeof item);
  ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r));
  SendMessage(tree, msg, msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON,
              MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  // Messages posted in answer to the click are handled here, before the caller looks at the
  // result.
  harness::Pump();
}

// A right click that picks a popup item (0 dismisses); answers the popup's
// entries as "text|flags" where the flags hold the grey bit.
std::vector<std::string> popup(HWND tree, HTREEITEM item, UINT choice) {
  std::vector<std::string> entries;
  bool opened = false;
  // The answer is queued before the click because the menu runs its own loop inside the click's
  // handling. It holds references to locals of this function, so it must be used up before the
  // return.
  harness::OnPopup([&](HMENU menu, HWND) {
    opened = true;
    // An entry is written as its command id, with " grey" behind it when greyed; 992 greyed gives
    // "992 grey".
    for (const harness::MenuEntry &e : harness::MenuItems(menu))
      entries.push_back(std::to_string((int)e.id) + (e.flags & MF_GRAYED ? " grey" : ""));
    return choice;
  });
  mouse(tree, item, WM_RBUTTONDOWN);
  harness::Pump();
  if (!opened) {
    // The answer waits still: a popup of our own takes it.
    std::vector<std::string> none = {"none"};
    // Left in the queue, the answer would be taken by the next popup of the test and write to
    // locals that no longer exist. TPM_RETURNCMD returns the choice to this call, so the main
    // window gets no command from it.
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, "x");
    TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, guiwnds.mainwnd, nullptr);
    DestroyMenu(m);
    return none;
  }
  return entries;
}

std::string lastevent(void) {
  EventRecord *last = nullptr;
  // Walks to the end of the list, so the tests see the event that stands last.
  for (EventRecord *e = evstate.eventlist; e; e = e->next) last = e;
  if (!last) return "-";
  // What putevent prints is caught in a buffer and copied into the string before the capture ends.
  // An empty list gives "-", which holds none of the names searched for.
  char *buf = WinitFakeIo();
  putevent(last);
  std::string s = buf ? buf : "";
  WinStopFakeIo();
  return s;
}

HWND tab() { return ProjectTabControl(); }

// The message boxes shown since the last call, as "caption: text".
std::vector<std::string> boxes() {
  std::vector<std::string> out;
  for (const harness::Box &b : harness::MessageBoxes()) out.push_back(b.caption + ": " + b.text);
  // Clearing the records makes each call report just the boxes since the one before. Tests also
  // call it and drop the result, to be rid of boxes from earlier steps.
  harness::ClearRecords();
  return out;
}

TEST_F(ProjectBrowser, StartsDockedAtTheLeftWithThreeEmptyTabs) {
  start(
      [] {
        HWND panel = guiwnds.projwnd;
        ASSERT_TRUE(panel);
        EXPECT_EQ(harness::ClassName(panel), "PHOSTWIN");
        EXPECT_EQ(harness::Text(panel), "Project");
        RECT main, p, mdi;
        GetClientRect(guiwnds.mainwnd, &main);
        GetWindowRect(panel, &p);
        GetWindowRect(guiwnds.mdiclient, &mdi);
        POINT origin{0, 0};
        // The window rectangles are in screen coordinates and the client rectangle starts at 0, so
        // the client origin is converted to compare the two.
        ClientToScreen(guiwnds.mainwnd, &origin);
        EXPECT_EQ(p.left, origin.x);
        EXPECT_EQ(p.top, origin.y + bars.buttonh);
        EXPECT_EQ(p.right - p.left, main.right / 5);
        // The extra pixel lets the panel reach one pixel into the status bar's height. With a
        // client height of 600, a button bar of 30 and a status bar of 20 it is 551 high.
        EXPECT_EQ(p.bottom - p.top, main.bottom - bars.buttonh - bars.statush + 1);
        EXPECT_EQ(mdi.left, p.right);
        EXPECT_EQ(mdi.right, origin.x + main.right);
        // Button and menu item 301 show it.
        bool pressed = false;
        for (const harness::ToolButton &b : harness::ToolbarButtons(bars.buttonbar))
          if (b.id == 301) pressed = (b.state & TBSTATE_CHECKED) != 0;
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(GetMenuState(GetMenu(guiwnds.mainwnd), 301, MF_BYCOMMAND) & MF_CHECKED);
        ASSERT_TRUE(tab());
        EXPECT_EQ(SendMessage(tab(), TCM_GETITEMCOUNT, 0, 0), 3);
        // The tabs exist from the start, but a tree is made when there is a program to show.
        for (int i = 0; i < 3; i++) EXPECT_FALSE(ProjectTree(i));
        // Without a program command 626 builds nothing, and the tabs switch.
        SendMessage(guiwnds.mainwnd, WM_COMMAND, 626, 0);
        EXPECT_FALSE(ProjectTree(0));
        SendMessage(tab(), TCM_SETCURSEL, 2, 0);
        EXPECT_EQ(SendMessage(tab(), TCM_GETCURSEL, 0, 0), 2);
      },
      false);
}

TEST_F(ProjectBrowser, TreesListFilesFunctionsAndVariablesSorted) {
  start([] {
    HWND files = ProjectTree(0), funcs = ProjectTree(1), vars = ProjectTree(2);
    ASSERT_TRUE(files && funcs && vars);
    EXPECT_TRUE(IsWindowVisible(files));
    EXPECT_FALSE(IsWindowVisible(funcs));
    // Functions and file-scope variables are sorted by name, unlike in the source, where count
    // comes first. Members keep their declared order: x stands before inner.
    std::vector<std::string> want = {"a.c",
                                     "  Functions",
                                     "    f(x)",
                                     "    main()",
                                     "  Variables",
                                     "    a[3][4]",
                                     "    cfg",
                                     "      x",
                                     "      inner",
                                     "        count",
                                     "    count",
                                     "    pratio",
                                     "    ratio",
                                     "b.c",
                                     "  Functions",
                                     "    g(y, z)",
                                     "  Variables",
                                     "    total"};
    EXPECT_EQ(nodes(files), want);
    EXPECT_EQ(nodes(funcs), (std::vector<std::string>{"f(x)", "g(y, z)", "main()"}));
    EXPECT_EQ(nodes(vars), (std::vector<std::string>{"a[3][4]", "cfg", "  x", "  inner", "    count", "count", "pratio",
                                                     "ratio", "total"}));
    // A file marked duplicate and a compiler-made function appear nowhere
    // after a rebuild.
    FileRecord *b = dbgmodel.filechain->next;
    // The records are changed in place below, so the order of the chain is checked first: a.c,
    // then b.c.
    ASSERT_STREQ(b->name, "b.c");
    FunctionRecord *f = dbgmodel.filechain->functions;
    // The old name is kept because dotted is a local array; the record must point to its own name
    // again before the body returns.
    char *fname = f->name;
    char dotted[] = ".f";
    f->name = dotted;
    b->flags |= FF_DUPLICATE;
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 626, 0);
    // The trees are fetched again after the rebuild, as an old handle need not be the current
    // tree.
    files = ProjectTree(0);
    EXPECT_EQ(nodes(ProjectTree(1)), (std::vector<std::string>{"main()"}));
    // Of the 18 nodes above, b.c takes five with it and the renamed f one more, which leaves 12.
    EXPECT_EQ(nodes(files).size(), 12u);
    EXPECT_FALSE(find(files, {"b.c"}));
    EXPECT_TRUE(find(files, {"a.c", "Functions", "main()"}));
    EXPECT_FALSE(find(files, {"a.c", "Functions", ".f(x)"}));
    EXPECT_EQ(nodes(ProjectTree(2)).back(), "ratio");
    f->name = fname;
    b->flags &= ~FF_DUPLICATE;
  });
}

TEST_F(ProjectBrowser, FolderImagesFollowExpandAndCollapse) {
  start([] {
    HWND files = ProjectTree(0);
    HTREEITEM a = find(files, {"a.c"}), fn = find(files, {"a.c", "Functions"}), vars = find(files, {"a.c", "Variables"});
    HTREEITEM cfg = find(files, {"a.c", "Variables", "cfg"}), count = find(files, {"a.c", "Variables", "count"});
    ASSERT_TRUE(a && fn && vars && cfg && count);
    // CFILEMAP 2, FBOOKMAP 6, VBOOKMAP 8, STRUCTMAP 11, VARMAP 10 as inserted.
    EXPECT_EQ(imageof(files, a), 2);
    EXPECT_EQ(imageof(files, fn), 6);
    EXPECT_EQ(imageof(files, vars), 8);
    EXPECT_EQ(imageof(files, cfg), 11);
    EXPECT_EQ(imageof(files, count), 10);
    EXPECT_EQ(imageof(files, find(files, {"a.c", "Functions", "main()"})), 4);
    // An opened file or folder takes the image after its closed one, 2 to 3, 6 to 7 and 8 to 9,
    // while a structure keeps 11 in both states.
    for (HTREEITEM it : {a, fn, vars, cfg}) SendMessage(files, TVM_EXPAND, TVE_EXPAND, (LPARAM)it);
    EXPECT_EQ(imageof(files, a), 3);
    EXPECT_EQ(imageof(files, fn), 7);
    EXPECT_EQ(imageof(files, vars), 9);
    EXPECT_EQ(imageof(files, cfg), 11);
    SendMessage(files, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)a);
    EXPECT_EQ(imageof(files, a), 2);
    // A double click on a folder of the Files tab is the tree's own.
    HTREEITEM bvars = find(files, {"b.c", "Variables"});
    // b.c is still collapsed here; mouse() expands it by making the item visible, so the click has
    // a label to hit.
    mouse(files, bvars, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(expanded(files, bvars));
    EXPECT_EQ(imageof(files, bvars), 9);
    mouse(files, bvars, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(expanded(files, bvars));
  });
}

TEST_F(ProjectBrowser, TwoCoresFolderTheFilesAndFunctionsTabs) {
  start([] {
    FileRecord *b = dbgmodel.filechain->next;
    // The program has one core, so b.c is moved to core 1 in the model and the trees are rebuilt
    // from that.
    b->core = 1;
    uint32_t feat = tgtstate.corefeat;
    tgtstate.corefeat |= CF_PROJVARS;
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 626, 0);
    HWND files = ProjectTree(0), funcs = ProjectTree(1);
    // The label's number runs against the core's: core 0 is shown as z1 and core 1 as z0. The
    // folder of b.c, on core 1, is therefore the z0 one and comes first.
    EXPECT_EQ(corefolderlabel(0, "Functions"), " [z1]  Functions");
    std::vector<std::string> f = nodes(files);
    ASSERT_GE(f.size(), 4u);
    EXPECT_EQ(f[0], " [z0]  Source Files");
    EXPECT_EQ(f[1], "  b.c");
    // Sorting stays within a core's folder, so g(y, z) comes before f(x) here.
    EXPECT_EQ(nodes(funcs),
              (std::vector<std::string>{" [z0]  Functions", "  g(y, z)", " [z1]  Functions", "  f(x)", "  main()"}));
    HTREEITEM core1 = find(files, {" [z0]  Source Files"}), core0 = find(files, {" [z1]  Source Files"});
    ASSERT_TRUE(core0 && core1);
    EXPECT_TRUE(expanded(files, core0));
    EXPECT_TRUE(expanded(files, core1));
    EXPECT_TRUE(find(files, {" [z1]  Source Files", "a.c", "Variables", "cfg", "inner"}));
    // Core folders of functions take the function images.
    HTREEITEM fc = find(funcs, {" [z1]  Functions"});
    EXPECT_EQ(imageof(funcs, fc), 5);
    SendMessage(funcs, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)fc);
    EXPECT_EQ(imageof(funcs, fc), 4);
    // The core and the feature bits go back before the body ends, as the debugger is still running
    // on them.
    b->core = 0;
    tgtstate.corefeat = feat;
  });
}

TEST_F(ProjectBrowser, HidingAndShowingKeepsTreesExpansionAndTab) {
  start([] {
    HWND files = ProjectTree(0), panel = guiwnds.projwnd;
    HTREEITEM a = find(files, {"a.c"});
    SendMessage(files, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
    SendMessage(tab(), TCM_SETCURSEL, 0, 0);
    // Command 301 toggles the panel. Hiding keeps the tree windows, so the handles taken above are
    // compared again after it is shown.
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 301, 0);
    EXPECT_FALSE(IsWindowVisible(panel));
    EXPECT_EQ(guiwnds.projhidden, 1);
    EXPECT_FALSE(GetMenuState(GetMenu(guiwnds.mainwnd), 301, MF_BYCOMMAND) & MF_CHECKED);
    RECT mdi;
    GetWindowRect(guiwnds.mdiclient, &mdi);
    POINT origin{0, 0};
    ClientToScreen(guiwnds.mainwnd, &origin);
    // With the panel hidden the document area starts at the left edge of the client area again.
    EXPECT_EQ(mdi.left, origin.x);
    ApplicationTreeDisplay(0);   // already hidden: nothing changes
    EXPECT_EQ(guiwnds.projhidden, 1);
    ApplicationTreeDisplay(1);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(ProjectTree(0), files);
    EXPECT_TRUE(expanded(files, a));
    EXPECT_TRUE(GetMenuState(GetMenu(guiwnds.mainwnd), 301, MF_BYCOMMAND) & MF_CHECKED);
    // The close button hides it too; the trees stay.
    HWND close = harness::FindOne("BUTTON", "");
    ASSERT_TRUE(close && GetParent(close) == panel);
    // A press on a child window reaches its parent as WM_PARENTNOTIFY with the position in lParam.
    // Sending it directly stands for the click on the close button.
    SendMessage(panel, WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(40, 8));
    EXPECT_EQ(guiwnds.projhidden, 1);
    // Hiding destroys the button but not the trees, which keep their handles.
    EXPECT_FALSE(IsWindow(close));
    EXPECT_EQ(ProjectTree(0), files);
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 301, 0);
    EXPECT_EQ(guiwnds.projhidden, 0);
  });
}

TEST_F(ProjectBrowser, LoadRebuildsTheTreesAndKeepsTheTab) {
  start([] {
    // The second tab is chosen before the load, so its tree being visible afterwards shows that
    // the choice outlived the rebuild.
    SendMessage(tab(), TCM_SETCURSEL, 1, 0);
    std::string line = "load " + dir->file("prog.out");
    docmd(line.c_str(), 1);
    ASSERT_TRUE(ProjectTree(1));
    EXPECT_TRUE(IsWindowVisible(ProjectTree(1)));
    EXPECT_FALSE(IsWindowVisible(ProjectTree(0)));
    // Three again, f, g and main: the new load replaces the old entries and does not add to them.
    EXPECT_EQ(nodes(ProjectTree(1)).size(), 3u);
  });
}

TEST_F(ProjectBrowser, FunctionPopupInformsBrowsesGoesAndBreaks) {
  start([] {
    HWND funcs = ProjectTree(1);
    HTREEITEM mainitem = find(funcs, {"main()"});
    // Drops the boxes of the start, so that the next call returns the popup's alone.
    boxes();
    std::vector<std::string> entries = popup(funcs, mainitem, 990);
    std::vector<std::string> shown = boxes();
    // Cross references are grey without an extension that has "xref".
    EXPECT_EQ(entries, (std::vector<std::string>{"990", "991", "992 grey", "0", "994", "993"}));
    ASSERT_EQ(shown.size(), 1u);
    FunctionRecord *m = findfunc("main", nullptr);
    ASSERT_TRUE(m && m->start);
    char addr[16];
    // The box shows the address in lower-case hexadecimal without leading zeros, so 0x01A2 would
    // read 0x1a2.
    snprintf(addr, sizeof addr, "%x", m->start->addr);
    EXPECT_EQ(shown[0], std::string("Info: ") + m->rettype + " main() at 0x" + addr + " in (a.c)");
    // The right click has also selected the item it opened the popup for.
    EXPECT_EQ((HTREEITEM)SendMessage(funcs, TVM_GETNEXTITEM, TVGN_CARET, 0), mainitem);
    popup(funcs, find(funcs, {"f(x)"}), 993);
    EXPECT_NE(lastevent().find("f()"), std::string::npos) << lastevent();
    popup(funcs, mainitem, 991);
    EXPECT_TRUE(harness::FindOne("TEVHOST", nullptr) || harness::FindOne(nullptr, "a.c"));
  });
}

TEST_F(ProjectBrowser, VariablePopupActsOnTheQualifiedName) {
  start([] {
    HWND vars = ProjectTree(2);
    HTREEITEM inner = find(vars, {"cfg", "inner", "count"});
    ASSERT_TRUE(inner);
    // Update is grey for arrays, structures and float; enabled for a
    // pointer to float and for int.
    struct Case {
      std::vector<std::string> path;
      bool grey;
    } cases[] = {{{"a[3][4]"}, true}, {{"cfg"}, true}, {{"ratio"}, true}, {{"pratio"}, false}, {{"count"}, false}};
    for (const Case &c : cases) {
      // The choice 0 dismisses the popup, so just its entries are looked at and no command runs.
      std::vector<std::string> e = popup(vars, find(vars, c.path), 0);
      // Stops the body on another number of entries, since the next lines index into the list.
      ASSERT_EQ(e.size(), 9u) << c.path[0];
      EXPECT_EQ(e[4], c.grey ? "999 grey" : "999") << c.path[0];
      EXPECT_EQ(e[1], "996 grey");
    }
    popup(vars, inner, 1002);
    EXPECT_NE(lastevent().find("cfg.inner.count"), std::string::npos) << lastevent();
    // The event names the member by its path of structure names alone, without the file in front.
    EXPECT_EQ(lastevent().find("a.c:"), std::string::npos) << lastevent();
    popup(vars, find(vars, {"count"}), 1000);
    EXPECT_NE(lastevent().find("count"), std::string::npos) << lastevent();
    // Info of a file-scope variable names its file; of a member not.
    boxes();
    // Both boxes are collected by the one call below in the order of the clicks: count first, then
    // the member.
    popup(vars, find(vars, {"count"}), 995);
    popup(vars, inner, 995);
    std::vector<std::string> info = boxes();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].substr(0, 11), "Info: at 0x");
    EXPECT_NE(info[0].find(" (in a.c)"), std::string::npos) << info[0];
    EXPECT_EQ(info[1].find("(in "), std::string::npos) << info[1];
    // Evaluate shows the captured result in a box of its own.
    popup(vars, inner, 997);
    std::vector<std::string> eval = boxes();
    ASSERT_EQ(eval.size(), 1u);
    EXPECT_EQ(eval[0].substr(0, 10), "Evaluate: ");
    EXPECT_NE(eval[0].find("cfg.inner.count"), std::string::npos) << eval[0];
    // Monitor the member by its qualified name.
    popup(vars, inner, 998);
    // The new monitor is expected at the head of the list, and the check for null comes before its
    // expression is read.
    ASSERT_TRUE(monstate.list);
    EXPECT_STREQ(monstate.list->expr, "cfg.inner.count");
  });
}

TEST_F(ProjectBrowser, FilesTabPopupsFollowTheItem) {
  start([] {
    HWND files = ProjectTree(0);
    HTREEITEM fn = find(files, {"a.c", "Functions"});
    // Gives the tree a known selection, so that the file item below can be seen to leave it alone
    // and the folder to move it.
    SendMessage(files, TVM_SELECTITEM, TVGN_CARET, (LPARAM)fn);
    // A file item: no popup and the selection stays.
    EXPECT_EQ(popup(files, find(files, {"a.c"}), 0), std::vector<std::string>{"none"});
    EXPECT_EQ((HTREEITEM)SendMessage(files, TVM_GETNEXTITEM, TVGN_CARET, 0), fn);
    // A folder: no popup, but selected.
    HTREEITEM vars = find(files, {"b.c", "Variables"});
    EXPECT_EQ(popup(files, vars, 0), std::vector<std::string>{"none"});
    EXPECT_EQ((HTREEITEM)SendMessage(files, TVM_GETNEXTITEM, TVGN_CARET, 0), vars);
    // A function in the Files tab gets six entries, as many as in the Functions tab.
    EXPECT_EQ(popup(files, find(files, {"b.c", "Functions", "g(y, z)"}), 0).size(), 6u);
    popup(files, find(files, {"b.c", "Variables", "total"}), 1002);
    EXPECT_NE(lastevent().find("total"), std::string::npos) << lastevent();
    popup(files, find(files, {"a.c", "Variables", "cfg", "inner", "count"}), 1001);
    EXPECT_NE(lastevent().find("cfg.inner.count"), std::string::npos) << lastevent();
  });
}

TEST_F(ProjectBrowser, DoubleClicksBrowseAndMonitor) {
  start([] {
    HWND files = ProjectTree(0), funcs = ProjectTree(1), vars = ProjectTree(2);
    // A member in the Variables tab: nothing, not even expanding.
    HTREEITEM inner = find(vars, {"cfg", "inner"});
    mouse(vars, inner, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(expanded(vars, inner));
    // Checked before the next double click, which does add a monitor, so the one found afterwards
    // belongs to total.
    EXPECT_FALSE(monstate.list);
    mouse(vars, find(vars, {"total"}), WM_LBUTTONDBLCLK);
    ASSERT_TRUE(monstate.list);
    EXPECT_STREQ(monstate.list->expr, "total");
    // Counts are compared with this start value because windows may be open already. The file
    // opens one more, and main(), which lies in a.c and not in b.c, opens a second.
    int before = (int)harness::FindWindows("TEVHOST").size();
    mouse(files, find(files, {"b.c"}), WM_LBUTTONDBLCLK);
    EXPECT_EQ((int)harness::FindWindows("TEVHOST").size(), before + 1);
    mouse(funcs, find(funcs, {"main()"}), WM_LBUTTONDBLCLK);
    EXPECT_EQ((int)harness::FindWindows("TEVHOST").size(), before + 2);
  });
}

TEST_F(ProjectBrowser, UpdateDialogWritesTheVariable) {
  start([] {
    HWND vars = ProjectTree(2);
    std::string shown;
    // Queued before popup() is called below: choosing 999 opens the dialog inside that call, and
    // it returns after the last press here has closed the dialog.
    harness::OnDialog([&](HWND dlg) {
      char buf[64] = "";
      GetDlgItemText(dlg, 704, buf, sizeof buf);
      shown = buf;
      // The format menu opens during the press of 705, so its answer is queued first. The tree's
      // popup has already used its own answer by then.
      harness::OnPopup([](HMENU, HWND) { return (UINT)714; });   // Format: hexadecimal
      harness::Press(dlg, 705);
      GetDlgItemText(dlg, 704, buf, sizeof buf);
      EXPECT_NE(std::string(buf).find("0x"), std::string::npos) << buf;
      SetDlgItemText(dlg, 704, "");
      harness::Press(dlg, 701);   // empty: the dialog stays
      EXPECT_TRUE(IsWindow(dlg));
      SetDlgItemText(dlg, 704, "7");
      harness::Press(dlg, 701);
    });
    popup(vars, find(vars, {"cfg", "inner", "count"}), 999);
    EXPECT_NE(shown.find("0"), std::string::npos) << shown;
    // The value is read back through the eval command instead of the tree, which shows that it
    // reached the program's variable. The output is copied before the capture ends.
    char *buf = WinitFakeIo();
    docmd("eval cfg.inner.count", 1);
    std::string out = buf;
    WinStopFakeIo();
    EXPECT_NE(out.find("= 7"), std::string::npos) << out;
  });
}

}  // namespace

namespace {

// Lies outside the test because the hook is a lambda without captures and could not reach a local.
// The value -1 means that the hook has not run.
int exitcode;

TEST_F(ProjectBrowser, RegistrationFailuresReportAndEnd) {
  // This test does without start(), so it reads the resources itself before it registers the
  // classes.
  RegisterTevResources(FrameInstance());
  exitcode = -1;
  // The hook stores the code and returns, so the test goes on after a failure that asks for the
  // end of the program.
  ExitHook old = SetExitHook([](int code) { exitcode = code; });
  ASSERT_EQ(RegisterProjectWindowClass(), 1);
  // The classes are removed after each try, so that the next one starts from none and fails just
  // at the class refused for it.
  UnregisterProjectWindowClass();
  // PHOSTWIN refused: 0, and start-up reports it.
  harness::FailRegisterClass("PHOSTWIN");
  EXPECT_EQ(RegisterProjectWindowClass(), 0);
  // A refused PHOSTWIN is told by the result 0 alone; the hook was not called.
  EXPECT_EQ(exitcode, -1);
  UnregisterProjectWindowClass();
  // TEVTREE refused: its box, then the end with code 3.
  harness::ClearRecords();
  harness::FailRegisterClass("TEVTREE");
  EXPECT_EQ(RegisterProjectWindowClass(), 0);
  EXPECT_EQ(exitcode, 3);
  std::vector<harness::Box> shown = harness::MessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(shown[0].text, " CANT REGISTER TEVTREE ");
  UnregisterProjectWindowClass();
  // The hook is shared by the whole process, so the old one is put back for later tests.
  SetExitHook(old);
}

}  // namespace
