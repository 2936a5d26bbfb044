// The answer script: parsing, answers for boxes and popups, actions run
// when the program waits for input, and snapshots of the windows.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Runs answer scripts against the window layer inside one process and checks parse errors, the
// answers given to boxes, popups and dialogs, and the files a snapshot writes. A test loads script
// text, then opens a box or dialog or enters RunLoop, where the script's actions take place as the
// program waits for input. The dialog and window procedures append what reaches them to `seen` or
// `got`; those lists outlive a test, so they are cleared before use. A script for the main window
// ends with `quit`, which closes it; destroying it posts the quit message that lets RunLoop
// return.
class Script : public ::testing::Test {
 protected:
  void SetUp() override { harness::Reset(); }
  void TearDown() override {
    // Environment variables belong to the process, so one left set here would reach the tests that
    // run after this one.
    unsetenv("TQ_SCRIPT");
    unsetenv("TQ_SNAPSHOT");
    harness::Reset();
  }
  // Must return void, because ASSERT_TRUE returns from the function it stands in. A failed load
  // therefore leaves this helper but not the calling test.
  void Load(const std::string &text) {
    std::string error;
    ASSERT_TRUE(harness::LoadScript(text, &error)) << error;
  }
};

TEST_F(Script, BadLinesAreRefusedWithTheirLineAndReason) {
  // The expected text is compared whole, prefix and line number included. Comment and blank lines
  // count: "# fine", an empty line and "bogus 1" give script:3. Some cases sit just past a limit:
  // 0x1000000 is one more than the largest 24-bit colour, 0xffffff.
  struct Case {
    const char *text, *error;
  } cases[] = {
      {"# fine\n\nbogus 1\n", "script:3: unknown statement 'bogus'"},
      {"box maybe\n", "script:1: unknown box answer 'maybe'"},
      {"  set 1 x\n", "script:1: an indented line belongs to a 'dialog' answer"},
      {"dialog Find\n  push 1\n", "script:2: unknown dialog step 'push'"},
      {"dialog Find\n  check 5 3\n", "script:2: 'check' needs 0, 1 or 2"},
      {"dialog\n", "script:1: 'dialog' needs a name"},
      {"menu\n", "script:1: 'menu' needs a command id"},
      {"key NOKEY\n", "script:1: 'key' needs a key"},
      {"key F25\n", "script:1: 'key' needs a key"},
      {"click EDIT 1\n", "script:1: 'click' needs a window, x and y"},
      {"click EDIT 1 2 middle\n", "script:1: unexpected 'middle'"},
      {"color red\n", "script:1: bad colour 'red'"},
      {"color 0x1000000\n", "script:1: bad colour '0x1000000'"},
      {"font \"Courier New 12\n", "script:1: 'font' needs a face and a height, or 'cancel'"},
      {"font Courier tall\n", "script:1: 'font' needs a height"},
      {"print maybe\n", "script:1: 'print' needs 'ok' or 'cancel'"},
      {"file\n", "script:1: 'file' needs a path or 'cancel'"},
      {"wait soon\n", "script:1: 'wait' needs milliseconds"},
      {"waitfor \n", "script:1: 'waitfor' needs a path"},
      {"quit now\n", "script:1: unexpected 'now'"},
  };
  // The text of the case is streamed into both checks, so a failure in the loop tells which row it
  // came from.
  for (auto &c : cases) {
    std::string error;
    EXPECT_FALSE(harness::LoadScript(c.text, &error)) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
  }
  // Forms that must parse: escaped quotes inside a quoted face, a negative height, styles and a
  // colour after it, a window class that itself starts with '#', and a dialog step indented by a
  // tab instead of blanks.
  std::string error;
  EXPECT_TRUE(harness::LoadScript("font \"Courier \\\"New\\\"\" -13 bold italic color 0x0000ff\nfont cancel\n"
                                  "click #32768 1 2\ndialog #101\n\tpress 1\n",
                                  &error))
      << error;
}

TEST_F(Script, BoxesAndPopupsTakeTheirAnswersInOrder) {
  // An answer may be a name or a number: `no` gives IDNO and 3 is IDABORT. For popups the number
  // is the command id returned, and 0 stands for a popup closed without a choice.
  Load("box no\nbox 3\npopup 7\npopup 0\n");
  EXPECT_EQ(IDNO, MessageBox(nullptr, "Continue?", "Message box", MB_YESNOCANCEL));
  EXPECT_EQ(IDABORT, MessageBox(nullptr, "Again?", "Message box", MB_ABORTRETRYIGNORE));
  HWND top = CreateWindow("STATIC", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 7, "Seven");
  EXPECT_EQ(7, TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, top, nullptr));
  EXPECT_EQ(0, TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, top, nullptr));
  testing::internal::CaptureStderr();
  // The script is used up from here on. A box then answers IDCANCEL and a popup 0, so the program
  // goes on instead of waiting for a user. The third button of this box is Cancel, so its default
  // button and the cancel answer are the same.
  EXPECT_EQ(IDCANCEL, MessageBox(nullptr, "Continue?", "Third", MB_YESNOCANCEL | MB_DEFBUTTON3));
  EXPECT_EQ(0, TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, top, nullptr));
  std::string err = testing::internal::GetCapturedStderr();
  // The box is named by its caption and the popup by the title of its owner window. The box's own
  // text is printed first, in the form "caption: text".
  EXPECT_EQ("Third: Continue?\nscript: no answer for box \"Third\"\nscript: no answer for popup \"Owner\"\n", err);
  DestroyMenu(m);
  DestroyWindow(top);
}

TEST_F(Script, DialogLinesSetCheckSelectAndPressAsAUserWould) {
  static const DLGITEMTEMPLATE items[] = {
      {"EDIT", "", 10, 5, 5, 80, 12, WS_VISIBLE | WS_TABSTOP, 0},
      {"BUTTON", "&Keep", 11, 5, 20, 40, 10, WS_VISIBLE | BS_AUTO3STATE, 0},
      {"LISTBOX", "", 12, 5, 35, 60, 40, WS_VISIBLE | LBS_NOTIFY, 0},
      {"COMBOBOX", "", 13, 70, 35, 60, 40, WS_VISIBLE | CBS_DROPDOWNLIST, 0},
      {"BUTTON", "OK", IDOK, 5, 80, 40, 14, WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
      {"BUTTON", "Cancel", IDCANCEL, 50, 80, 40, 14, WS_VISIBLE, 0},
  };
  static const DLGTEMPLATE tmpl = {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 140, 100, "Find Symbol", nullptr,
                                   nullptr, nullptr, 8, 6, items};
  ASSERT_TRUE(RegisterDialogResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(101), &tmpl));
  // Static because the dialog procedure below must be a lambda without captures to convert to a
  // DLGPROC; it can reach static variables but not locals of the test.
  static std::vector<std::string> seen;
  seen.clear();
  DLGPROC proc = [](HWND dlg, UINT msg, WPARAM wp, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      for (const char *s : {"main", "loop"}) SendDlgItemMessage(dlg, 12, LB_ADDSTRING, 0, (LPARAM)s);
      for (const char *s : {"hex", "dec"}) SendDlgItemMessage(dlg, 13, CB_ADDSTRING, 0, (LPARAM)s);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int id = LOWORD(wp), code = HIWORD(wp);
    char buf[64];
    if (id == 10 && code == EN_CHANGE) GetDlgItemText(dlg, 10, buf, sizeof buf), seen.push_back(std::string("text ") + buf);
    // LBN_SELCHANGE and CBN_SELCHANGE both have the value 1, so one test serves the list box and
    // the combo box.
    if ((id == 12 || id == 13) && code == 1) seen.push_back("selchange " + std::to_string(id));
    // The state of the controls is read before EndDialog, while they still exist.
    // IsDlgButtonChecked gives 2 for the third state of the AUTO3STATE button.
    if (id == IDOK || id == IDCANCEL) {
      seen.push_back("check " + std::to_string(IsDlgButtonChecked(dlg, 11)));
      seen.push_back("list " + std::to_string(SendDlgItemMessage(dlg, 12, LB_GETCURSEL, 0, 0)));
      seen.push_back("combo " + std::to_string(SendDlgItemMessage(dlg, 13, CB_GETCURSEL, 0, 0)));
      EndDialog(dlg, id);
    }
    return TRUE;
  };
  // Matched by its number, then by its caption regardless of case.
  Load("dialog #101\n  set 10 a b \n  check 11 2\n  select 12 loop\n  select 13 dec\n  press 1\n"
       "dialog find SYMBOL\n  select 12 nothing\n  press 99\n");
  // The first answer ends with `press 1`, which is IDOK, so the procedure records the final state
  // and ends the dialog with that id.
  EXPECT_EQ(IDOK, DialogBox(GetModuleHandle(nullptr), MAKEINTRESOURCE(101), nullptr, proc));
  // The blank at the end of `set 10 a b ` is part of the text, and the whole text arrives as a
  // single change. "loop" and "dec" are second in their lists, hence index 1. The check step shows
  // only in the final state, as the procedure does not record the button's own notification.
  EXPECT_EQ((std::vector<std::string>{"text a b ", "selchange 12", "selchange 13", "check 2", "list 1", "combo 1"}),
            seen);
  seen.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(IDCANCEL, DialogBox(GetModuleHandle(nullptr), MAKEINTRESOURCE(101), nullptr, proc));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("script: script:8: no entry 'nothing' in control 12\nscript: script:9: no control 99 in the dialog\n"
            "script: no answer for dialog \"Find Symbol\"\n",
            err);
}

// A tree item under a parent (TVI_ROOT for a root); LPSTR_TEXTCALLBACK asks
// the owner for its text.
HTREEITEM AddNode(HWND tree, HTREEITEM parent, const char *text) {
  TVINSERTSTRUCT ins{};
  ins.hParent = parent;
  // Siblings keep the order in which they are added. The depth-first search for "lib" and the node
  // lists in the snapshots depend on that.
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = (LPSTR)text;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&ins);
}

TEST_F(Script, SelectReachesCollapsedTreeItemsTabsListViewsAndListsOfManySelections) {
  static const DLGITEMTEMPLATE items[] = {
      {WC_TREEVIEW, "", 14, 5, 5, 100, 60, WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS, 0},
      {"LISTBOX", "", 15, 110, 5, 60, 60, WS_VISIBLE | LBS_NOTIFY | LBS_MULTIPLESEL, 0},
      {"EDIT", "", 16, 110, 70, 60, 12, WS_VISIBLE, 0},
      {"BUTTON", "OK", IDOK, 5, 80, 40, 14, WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
      {WC_TABCONTROL, "", 17, 5, 100, 170, 30, WS_VISIBLE, 0},
      {WC_LISTVIEW, "", 18, 50, 80, 55, 18, WS_VISIBLE | LVS_LIST, 0},
  };
  static const DLGTEMPLATE tmpl = {WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 180, 140, "Pick", nullptr,
                                   nullptr, nullptr, 8, 6, items};
  ASSERT_TRUE(RegisterDialogResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(102), &tmpl));
  static std::vector<std::string> seen;
  seen.clear();
  DLGPROC proc = [](HWND dlg, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      HWND tree = GetDlgItem(dlg, 14);
      HTREEITEM top = AddNode(tree, TVI_ROOT, "src");
      // The inner call runs first and returns the new "lib" under "src", which becomes the parent
      // of "main.c". With the root "lib" added next, two items share that name.
      AddNode(tree, AddNode(tree, top, "lib"), "main.c");
      AddNode(tree, TVI_ROOT, "lib");
      for (const char *s : {"r1", "r2", "r3"}) SendDlgItemMessage(dlg, 15, LB_ADDSTRING, 0, (LPARAM)s);
      int i = 0;
      for (const char *s : {"Code", "Data"}) {
        TCITEM ti{TCIF_TEXT, 0, 0, (LPSTR)s, 0, 0, 0};
        SendDlgItemMessage(dlg, 17, TCM_INSERTITEM, i++, (LPARAM)&ti);
      }
      // More entries than the view shows: the last ones lie out of sight.
      for (int k = 0; k < 30; k++) {
        // The string has to live until SendDlgItemMessage returns, since the item holds just a
        // pointer to its characters.
        std::string t = "v" + std::to_string(k);
        LVITEM it{};
        it.mask = LVIF_TEXT;
        it.iItem = k;
        it.pszText = t.data();
        SendDlgItemMessage(dlg, 18, LVM_INSERTITEM, 0, (LPARAM)&it);
      }
      return TRUE;
    }
    // The notifications share a leading NMHDR, so the code is read through it before casting to
    // the larger struct. List view and tab codes are handled first, because the last WM_NOTIFY
    // branch treats what is left as coming from the tree.
    if (msg == WM_NOTIFY && ((NMHDR *)lp)->code == LVN_ITEMCHANGED) {
      auto *n = (NMLISTVIEW *)lp;
      // The XOR leaves the bits that changed, so a change of focus alone, with the selection as it
      // was, records nothing.
      if ((n->uNewState ^ n->uOldState) & LVIS_SELECTED)
        seen.push_back("view " + std::to_string(n->iItem) + ((n->uNewState & LVIS_SELECTED) ? " on" : " off"));
      return TRUE;
    }
    if (msg == WM_NOTIFY && ((NMHDR *)lp)->code == TCN_SELCHANGE) {
      seen.push_back("tab " + std::to_string(SendDlgItemMessage(dlg, 17, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
    if (msg == WM_NOTIFY) {
      auto *n = (NMTREEVIEW *)lp;
      if (n->hdr.code == TVN_ITEMEXPANDED) seen.push_back("expanded");
      if (n->hdr.code == TVN_SELCHANGED) {
        char text[32] = "";
        // The item's text is fetched through its handle into a local buffer; the mask asks for the
        // text alone.
        TVITEM it{TVIF_TEXT, n->itemNew.hItem, 0, 0, text, sizeof text, 0, 0, 0, 0};
        SendMessage(n->hdr.hwndFrom, TVM_GETITEM, 0, (LPARAM)&it);
        seen.push_back(std::string("selected ") + text + (n->action == TVC_BYMOUSE ? " by mouse" : ""));
      }
      return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == 15 && HIWORD(wp) == LBN_SELCHANGE) seen.push_back("selchange 15");
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
      // Room for the three entries of list 15. LB_GETSELITEMS writes at most the 3 indexes passed
      // to it and returns how many it wrote.
      int sel[3] = {};
      int n = (int)SendDlgItemMessage(dlg, 15, LB_GETSELITEMS, 3, (LPARAM)sel);
      std::string list = "list";
      for (int i = 0; i < n; i++) list += " " + std::to_string(sel[i]);
      seen.push_back(list);
      seen.push_back("view count " + std::to_string(SendDlgItemMessage(dlg, 18, LVM_GETSELECTEDCOUNT, 0, 0)));
      EndDialog(dlg, IDOK);
    }
    return TRUE;
  };
  // The first "lib" depth first is the one under "src", collapsed.
  Load("dialog Pick\n  select 14 lib\n  select 14 main.c\n  select 15 r1\n  select 15 r3\n  select 16 x\n"
       "  select 17 Data\n  select 18 v27\n  select 18 v3\n  select 18 v3\n  select 18 w\n  press 1\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(IDOK, DialogBox(GetModuleHandle(nullptr), MAKEINTRESOURCE(102), nullptr, proc));
  EXPECT_EQ("script: script:6: cannot select in a EDIT\nscript: script:11: no entry 'w' in control 18\n",
            testing::internal::GetCapturedStderr());
  // Selecting the nested "lib" expands "src", and "main.c" then expands "lib". Selections add up
  // in list 15 (r1 and r3 give "list 0 2") and in the list view. The second `select 18 v3` finds
  // v3 selected already and leaves it so: no further line, and the count stays 2.
  EXPECT_EQ((std::vector<std::string>{"expanded", "selected lib by mouse", "expanded", "selected main.c by mouse",
                                      "selchange 15", "selchange 15", "tab 1", "view 27 on", "view 3 on",
                                      "list 0 2", "view count 2"}),
            seen);
}

// A main window that records what reaches it and ends the loop when closed.
std::vector<std::string> got;
// WM_CLOSE destroys the window, WM_DESTROY posts quit with code 0, and RunLoop returns that 0.
// "close" is thus the last entry a script ending in `quit` leaves in `got`.
LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND: got.push_back("command " + std::to_string(LOWORD(wp))); return 0;
  case WM_CLOSE: got.push_back("close"); DestroyWindow(h); return 0;
  case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}
LRESULT CALLBACK KidProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_KEYDOWN:
    // GetKeyState sets the high bit for a key that is down, which makes the result negative. For
    // Ctrl's own key-down it is negative already, hence "down 17 ctrl".
    got.push_back("down " + std::to_string(wp) + (GetKeyState(VK_CONTROL) < 0 ? " ctrl" : ""));
    return 0;
  case WM_CHAR: got.push_back("char " + std::to_string(wp)); return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without the BeginPaint and EndPaint pair,
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(h, &ps);
    char title[32];
    GetWindowText(h, title, sizeof title);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    // The position 2, 1 and the window title come back in the snapshot test as "run 2 1 ... two",
    // so a change here changes that expected text.
    TextOut(dc, 2, 1, title, (int)strlen(title));
    EndPaint(h, &ps);
    return 0;
  }
  case WM_RBUTTONDOWN:
    // Shift is recorded from two sources, the flags sent with the click (" shift") and the
    // keyboard state (" held"), so that a click which sets one without the other is noticed.
    got.push_back("rdown " + std::to_string(GET_X_LPARAM(lp)) + "," + std::to_string(GET_Y_LPARAM(lp)) +
                  ((wp & MK_SHIFT) ? " shift" : "") + (GetKeyState(VK_SHIFT) < 0 ? " held" : ""));
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Builds the window the scripts act on: a File menu with item 5 and the greyed item 6, and two
// children side by side. The result of RegisterClass is not checked, so a class still registered
// from an earlier test does not stop this one.
HWND MakeMain() {
  WNDCLASS wc{};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = "SCRIPTMAIN";
  RegisterClass(&wc);
  wc.lpfnWndProc = KidProc;
  wc.lpszClassName = "SCRIPTKID";
  RegisterClass(&wc);
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 5, "&Open");
  AppendMenu(file, MF_STRING | MF_GRAYED, 6, "&Greyed");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
  HWND h = CreateWindow("SCRIPTMAIN", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar, nullptr,
                        nullptr);
  CreateWindow("SCRIPTKID", "one", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, h, (HMENU)1, nullptr, nullptr);
  // Starts at x = 50, where child 1 ends. A point (60, 10) measured from child 1 therefore falls
  // on this child at (10, 10).
  HWND two = CreateWindow("SCRIPTKID", "two", WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, h, (HMENU)2, nullptr, nullptr);
  // Key messages go to the window with the focus, so the `key` and `type` actions are recorded by
  // KidProc of child 2.
  SetFocus(two);
  return h;
}

// TranslateMessage is what turns key-downs into WM_CHAR; without it Ctrl+A would give no "char 1".
// GetMessage returns 0 on the quit message, whose wParam is the code given to PostQuitMessage.
int RunLoop() {
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return (int)m.wParam;
}

// Clicks come at screen points: scriptkid#1's point (60, 10) shows #2, which
// gets it, with Shift let go after the click before it.
TEST_F(Script, ActionsRunWhenTheProgramWaitsAndFailuresAreReported) {
  // The script text is UTF-8 while the window gets single bytes of the ANSI code page: C3 A9
  // arrives as 233 and E2 82 AC, the euro sign, as 128. `menu 77` names an id that is in no menu
  // and is still sent as a command.
  Load("menu 5\nmenu 6\nmenu 77\nkey A ctrl\ntype h\xC3\xA9\xE2\x82\xAC\nclick scriptkid#2 3 4 right shift\n"
       "click scriptkid#1 60 10 right\nclick SCRIPTKID#3 1 1\nwait 30\nquit\n");
  got.clear();
  MakeMain();
  testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, RunLoop());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::string err = testing::internal::GetCapturedStderr();
  // `key` gives key-downs, with the modifier first (17, then 65) and the character they make (1).
  // `type` gives characters without key-downs. "down 16" is the Shift pressed for the first click;
  // the second click shows neither " shift" nor " held".
  EXPECT_EQ((std::vector<std::string>{"command 5", "command 77", "down 17 ctrl", "down 65 ctrl", "char 1", "char 104",
                                      "char 233", "char 128", "down 16", "rdown 3,4 shift held", "rdown 10,10", "close"}),
            got);
  // The greyed item and the missing third child are reported with their lines and skipped; the
  // actions after them still run.
  EXPECT_EQ("script: script:2: menu item 6 is greyed\nscript: script:8: no window SCRIPTKID#3\n", err);
  // A lower bound alone, because a busy machine may take longer than the 30 ms asked for.
  EXPECT_GE(ms, 30);
}

// A test driving the program from outside holds the actions with a file:
// nothing after `waitfor` runs before the file is there.
TEST_F(Script, WaitforHoldsTheActionsUntilItsFileExists) {
  testkit::TempDir dir;
  // The blank in the name shows that `waitfor` takes the rest of its line as the path.
  std::string flag = dir.file("go now");
  Load("menu 5\nwaitfor " + flag + "\nmenu 5\nquit\n");
  got.clear();
  MakeMain();
  // Taken before the thread starts, so its 200 ms of sleep lie wholly inside the measured time and
  // the lower bound below holds.
  auto start = std::chrono::steady_clock::now();
  std::thread maker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    testkit::writefile(flag, "");
  });
  EXPECT_EQ(0, RunLoop());
  // The thread refers to `flag` by reference, and a std::thread destroyed while joinable ends the
  // process, so it is joined before the checks.
  maker.join();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ((std::vector<std::string>{"command 5", "command 5", "close"}), got);
  EXPECT_GE(ms, 200);
  EXPECT_LT(ms, 5000);
}

// Keys that open the menu bar: Alt+F (given in one go, Alt still untaken
// when F is given) and F10 Down show the popup in a later snapshot, and
// Return chooses its first item.
TEST_F(Script, KeysOpenTheMenuBarsPopup) {
  testkit::TempDir dir;
  // Alt+F opens the File popup and Return takes its first item, id 5; F10 and Down lead to the
  // same item. Each snapshot is taken between the opening and the Return, the time when the popup
  // is on screen.
  Load("key f alt\nsnap " + dir.file("a") + "\nkey Return\nkey F10\nkey Down\nsnap " + dir.file("b") +
       "\nkey Return\nquit\n");
  got.clear();
  MakeMain();
  EXPECT_EQ(0, RunLoop());
  EXPECT_EQ((std::vector<std::string>{"command 5", "command 5", "close"}), got);
  // #32768 is the window class of popup menus, so this file exists only if the popup was showing
  // when the snapshot was taken.
  EXPECT_TRUE(testkit::exists(dir.file("a/#32768-1.txt")));
  EXPECT_TRUE(testkit::exists(dir.file("b/#32768-1.txt")));
}

TEST_F(Script, AnUnreadableOrBadScriptEndsTheProgramBeforeItsFirstWindow) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("s"), "box no\nbogus\n");
  setenv("TQ_SCRIPT", dir.file("s").c_str(), 1);
  // EXPECT_EXIT runs the statement in a child process, so the exit with code 2 does not end the
  // test run. The script named by TQ_SCRIPT is read as the first window is made, and errors carry
  // its path in place of "script".
  EXPECT_EXIT(CreateWindow("STATIC", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              ::testing::ExitedWithCode(2), "script: .*/s:2: unknown statement 'bogus'");
  setenv("TQ_SCRIPT", dir.file("none").c_str(), 1);
  EXPECT_EXIT(CreateWindow("STATIC", "x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              ::testing::ExitedWithCode(2), "script: .*/none:0: cannot read");
}

TEST_F(Script, SnapshotsWriteEachVisibleWindowWithItsMenuAndItems) {
  testkit::TempDir dir;
  got.clear();
  HWND h = MakeMain();
  CheckMenuItem(GetMenu(h), 5, MF_CHECKED);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 60, 80, 80, h, (HMENU)3, nullptr, nullptr);
  // The byte E9 and the tab check how text is written out: the snapshot holds UTF-8 (C3 A9) and a
  // backslash with a 't', so an item stays on one line.
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "caf\xE9\tx");
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "two");
  ShowWindow(GetDlgItem(h, 1), SW_HIDE);
  std::string out = dir.file("snap/deep");
  // Neither "snap" nor "deep" exists yet; the call has to make both folders.
  ASSERT_TRUE(harness::WriteSnapshot(out));
  std::string main = testkit::readfile(out + "/SCRIPTMAIN-1.txt");
  RECT r;
  GetWindowRect(h, &r);
  // A menu line holds the position, the id, the state and the text. "0.1" is the second item of
  // the first popup, and the popup itself has no id of its own, shown as -1.
  EXPECT_EQ("class SCRIPTMAIN\ntitle Main\nrect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                std::to_string(r.right) + " " + std::to_string(r.bottom) +
                "\nmenu 0 -1 popup &File\nmenu 0.0 5 checked &Open\nmenu 0.1 6 grayed &Greyed\n",
            main);
  EXPECT_FALSE(testkit::exists(out + "/SCRIPTKID-1.txt")) << "hidden: no file, but it keeps its number";
  RECT k;
  GetWindowRect(GetDlgItem(h, 2), &k);
  // The run line gives x, y, text colour and background: black on white, the defaults of a device
  // context. No message loop has run in this test, so the painting has to come about without
  // RunLoop.
  EXPECT_EQ("class SCRIPTKID\ntitle two\nrect " + std::to_string(k.left) + " " + std::to_string(k.top) + " " +
                std::to_string(k.right) + " " + std::to_string(k.bottom) + "\nrow 1 two\nrun 2 1 000000 ffffff two\n",
            testkit::readfile(out + "/SCRIPTKID-2.txt"))
      << "its rectangle on the screen, then what it painted from the text layer";
  int w = 0, hh = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(out + "/screen.png", &w, &hh, &px));
  EXPECT_EQ(1024, w);
  EXPECT_EQ(768, hh);
  // Pixels are stored row by row, so this is x = 900, y = 700 on a screen 1024 wide, well clear of
  // the 400 by 300 main window.
  EXPECT_EQ(0x008080u, px[700 * 1024 + 900]) << "the desktop";
  EXPECT_NE(std::string::npos, testkit::readfile(out + "/LISTBOX-1.txt").find("item 0 caf\xC3\xA9\\tx\nitem 1 two\n"));
  // A window hidden since, and a file of nobody's, after a second snapshot
  // into the same folder: the window's old file goes, the other stays.
  testkit::writefile(out + "/notes-1.txt", "kept\n");
  ShowWindow(list, SW_HIDE);
  ASSERT_TRUE(harness::WriteSnapshot(out));
  EXPECT_FALSE(testkit::exists(out + "/LISTBOX-1.txt")) << "a stale window file would show the list as there";
  EXPECT_TRUE(testkit::exists(out + "/SCRIPTMAIN-1.txt"));
  EXPECT_EQ("kept\n", testkit::readfile(out + "/notes-1.txt"));
  // A plain file stands where the folder should be, so the snapshot must fail and say why.
  testkit::writefile(dir.file("file"), "");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(harness::WriteSnapshot(dir.file("file")));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("snapshot: cannot write " + dir.file("file") + ": not a folder\n", err);
}

// A superclass of the tree view: its own class name, the tree's procedure.
WNDPROC treeproc;
// Passes everything on to the tree's own procedure, so `treeproc` has to be set before a window of
// this class is made.
LRESULT CALLBACK MyTreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProc(treeproc, h, msg, wp, lp); }
// Answers the tooltip request in the two ways it allows: text copied into szText, or lpszText
// pointed at a string that lives on. idFrom is the button's command id; 203 gets no answer, and
// its line in the snapshot ends without text.
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY && ((NMHDR *)lp)->code == TTN_NEEDTEXT) {
    auto *d = (NMTTDISPINFO *)lp;
    if (d->hdr.idFrom == 101) strcpy(d->szText, "Open");
    if (d->hdr.idFrom == 204) d->lpszText = (LPSTR) "Checked";
    return 0;
  }
  if (msg == WM_NOTIFY && ((NMHDR *)lp)->code == TVN_GETDISPINFO) {
    auto *di = (NMTVDISPINFO *)lp;
    // pszText is a buffer of the caller's, cchTextMax long, and is to be filled only when the mask
    // asks for text.
    if (di->item.mask & TVIF_TEXT) snprintf(di->item.pszText, di->item.cchTextMax, "asked");
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Script, SnapshotsListToolbarButtonsStatusBarPartsAndTreeNodes) {
  testkit::TempDir dir;
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "SNAPOWNER";
  RegisterClass(&wc);
  // Fills `wc` with the tree's class. Changing just the procedure and the name keeps the rest,
  // such as the extra window bytes the original procedure may rely on. The old procedure is saved
  // before it is overwritten.
  ASSERT_TRUE(GetClassInfo(nullptr, WC_TREEVIEW, &wc));
  treeproc = wc.lpfnWndProc;
  wc.lpfnWndProc = MyTreeProc;
  wc.lpszClassName = "MyTree";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindow("SNAPOWNER", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                        nullptr, nullptr);
  TBBUTTON buttons[] = {{0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
                        {STD_FILEOPEN, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                        {STD_DELETE, 203, 0, TBSTYLE_BUTTON, {}, 0, 0},
                        {STD_PROPERTIES, 204, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {}, 0, 0}};
  ASSERT_NE(nullptr, CreateToolbarEx(h, WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, 8, 15, HINST_COMMCTRL,
                                     IDB_STD_SMALL_COLOR, buttons, 4, 0, 0, 16, 16, sizeof(TBBUTTON)));
  HWND sb = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "Ready", h, 9);
  int rights[] = {200, 400, -1};
  SendMessage(sb, SB_SETPARTS, 3, (LPARAM)rights);
  SendMessage(sb, SB_SETTEXT, 0, (LPARAM) "Ready");
  // With SBT_OWNERDRAW the last argument is a value for the owner, not a string. 77 is no valid
  // address, so the snapshot must show an empty part and not read it as text.
  SendMessage(sb, SB_SETTEXT, 2 | SBT_OWNERDRAW, 77);
  HWND tree = CreateWindow("MyTree", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, h, (HMENU)4, nullptr, nullptr);
  HTREEITEM a = AddNode(tree, TVI_ROOT, "a");
  AddNode(tree, AddNode(tree, a, "a1"), "a1x\tdeep");
  AddNode(tree, a, LPSTR_TEXTCALLBACK);
  AddNode(tree, TVI_ROOT, "b");
  ASSERT_TRUE(harness::WriteSnapshot(dir.path()));
  std::string tools = testkit::readfile(dir.file("ToolbarWindow32-1.txt"));
  // A button line holds index, id, state, style and tooltip text. Button 3 shows 5, enabled (4)
  // plus checked (1), and style 2 for a check button; the separator has style 1.
  EXPECT_NE(std::string::npos, tools.find("\nbutton 0 0 4 1 \nbutton 1 101 4 0 Open\nbutton 2 203 0 0 \n"
                                          "button 3 204 5 2 Checked\n"))
      << tools;
  std::string bar = testkit::readfile(dir.file("msctls_statusbar32-1.txt"));
  EXPECT_NE(std::string::npos, bar.find("\npart 0 200 Ready\npart 1 400 \npart 2 -1 \n")) << bar;
  std::string nodes = testkit::readfile(dir.file("MyTree-1.txt"));
  // The number is the depth, with 0 for a root. Nodes under parents that were never expanded are
  // listed too, and the callback node shows the text its owner gave, "asked".
  EXPECT_NE(std::string::npos, nodes.find("\nnode 0 a\nnode 1 a1\nnode 2 a1x\\tdeep\nnode 1 asked\nnode 0 b\n")) << nodes;
  EXPECT_EQ(std::string::npos, testkit::readfile(dir.file("SNAPOWNER-1.txt")).find("node ")) << "not a tree";
  DestroyWindow(h);
}

TEST_F(Script, TqSnapshotIsWrittenOnceWhenTheMainWindowIsDestroyed) {
  testkit::TempDir dir;
  setenv("TQ_SNAPSHOT", dir.file("out").c_str(), 1);
  got.clear();
  // `snap` writes to "mid" while the loop runs, and TQ_SNAPSHOT names "out" for the snapshot taken
  // as `quit` brings the window down.
  Load("snap " + dir.file("mid") + "\nquit\n");
  MakeMain();
  EXPECT_EQ(0, RunLoop());
  EXPECT_NE(std::string::npos, testkit::readfile(dir.file("mid/SCRIPTMAIN-1.txt")).find("class SCRIPTMAIN\n"));
  // Finding the title here shows that the snapshot is taken while the main window can still be
  // listed, before it is gone.
  EXPECT_NE(std::string::npos, testkit::readfile(dir.file("out/SCRIPTMAIN-1.txt")).find("title Main\n"));
}

}  // namespace
