// The path editor: its buttons and their rules, the folder browser, OK and
// Cancel, the list's extent, and the PATH question of the source search.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit.h"
#include "views/pathedit.h"
#include "views/srcfile.h"
#include "viewtest.h"

namespace {

// Runs the modal path editor from callbacks queued before the call that opens it.
// harness::OnDialog hands the open dialog to a lambda, which types, presses buttons and copies
// what it sees into locals; the checks after EditPathList, ShowPathDialog or SearchSourceFile
// returns read these copies, because the dialog is gone by then. A path list is one string with |
// between its entries. The fixture makes three real directories, since Append refuses a text that
// is not one, and clears the shared pathcfg.srcpath after each test.
struct PathEditor : ViewDialogs {
  testkit::TempDir temp;
  std::string d1, d2, d3;
  void SetUp() override {
    ViewDialogs::SetUp();
    d1 = temp.path() + "/one";
    d2 = temp.path() + "/two";
    d3 = temp.path() + "/three";
    for (auto *d : {&d1, &d2, &d3}) std::filesystem::create_directory(*d);
  }
  void TearDown() override {
    // The tests set srcpath with strdup, so it goes back with free, which also accepts the null of
    // tests that never set it. Clearing the pointer keeps the next test from seeing released
    // memory.
    free(pathcfg.srcpath);
    pathcfg.srcpath = nullptr;
    ViewDialogs::TearDown();
  }
};

std::vector<std::string> entries(HWND dlg) {
  std::vector<std::string> out;
  LRESULT n = SendDlgItemMessage(dlg, PATH_LIST, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; i++) {
    // LB_GETTEXT takes no buffer size, so an entry must stay below 512 characters here.
    char buf[512] = "";
    SendDlgItemMessage(dlg, PATH_LIST, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
    out.push_back(buf);
  }
  return out;
}
bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
void selectentry(HWND dlg, int at) {
  // LB_SETCURSEL sends no notification to the dialog, so LBN_SELCHANGE is sent by hand; without it
  // Before and After would not follow the new selection.
  SendDlgItemMessage(dlg, PATH_LIST, LB_SETCURSEL, (WPARAM)at, 0);
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(PATH_LIST, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, PATH_LIST));
}

TEST_F(PathEditor, ButtonsFollowTheirRules) {
  std::string out = "untouched";
  std::string missing = temp.path() + "/missing";
  std::vector<std::string> afterappend, afteradds, afterremove;
  bool startgrey = false, appendonly = false, addsnow = false, addsgone = false;
  size_t beeps = 0;
  harness::OnDialog([&](HWND dlg) {
    EXPECT_EQ(entries(dlg), (std::vector<std::string>{d1, d2}));
    startgrey = !enabled(dlg, PATH_APPEND) && !enabled(dlg, PATH_BEFORE) && !enabled(dlg, PATH_AFTER);
    SetDlgItemText(dlg, PATH_EDIT, missing.c_str());
    appendonly = enabled(dlg, PATH_APPEND) && !enabled(dlg, PATH_BEFORE);
    harness::Press(dlg, PATH_APPEND);   // not a directory: the box, nothing added
    // Holds the beeps so far, those of the refused directory included; the subtraction below
    // leaves just the ones of the duplicate.
    beeps = harness::Beeps().size();
    SetDlgItemText(dlg, PATH_EDIT, d1.c_str());
    harness::Press(dlg, PATH_APPEND);   // listed already: a beep
    beeps = harness::Beeps().size() - beeps;
    SetDlgItemText(dlg, PATH_EDIT, d3.c_str());
    harness::Press(dlg, PATH_APPEND);
    afterappend = entries(dlg);
    // Before and after the selected entry.
    SetDlgItemText(dlg, PATH_EDIT, temp.path().c_str());
    // Entry 1 of {d1, d2, d3} is d2. Before puts the new text at 1 and moves d3 to 3, so the next
    // selection, 3, is d3 and After adds "/" behind it at 4.
    selectentry(dlg, 1);
    addsnow = enabled(dlg, PATH_BEFORE) && enabled(dlg, PATH_AFTER);
    harness::Press(dlg, PATH_BEFORE);
    SetDlgItemText(dlg, PATH_EDIT, "/");
    selectentry(dlg, 3);
    harness::Press(dlg, PATH_AFTER);
    afteradds = entries(dlg);
    selectentry(dlg, 0);
    harness::Press(dlg, PATH_REMOVE);
    addsgone = !enabled(dlg, PATH_BEFORE) && !enabled(dlg, PATH_AFTER);
    afterremove = entries(dlg);
    harness::Press(dlg, PATH_OK);
  });
  // The whole callback runs inside this call, which answers 1 for OK and puts the joined list into
  // out.
  EXPECT_EQ(EditPathList(nullptr, d1 + "|" + d2, out), 1);
  EXPECT_TRUE(startgrey);
  EXPECT_TRUE(appendonly);
  auto shown = harness::MessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Not a directory");
  EXPECT_EQ(shown[0].text, missing);
  EXPECT_EQ(beeps, 1u);
  EXPECT_EQ(afterappend, (std::vector<std::string>{d1, d2, d3}));
  EXPECT_TRUE(addsnow);
  EXPECT_EQ(afteradds, (std::vector<std::string>{d1, temp.path(), d2, d3, "/"}));
  EXPECT_TRUE(addsgone);
  EXPECT_EQ(afterremove, (std::vector<std::string>{temp.path(), d2, d3, "/"}));
  EXPECT_EQ(out, temp.path() + "|" + d2 + "|" + d3 + "|/");
}

TEST_F(PathEditor, CancelKeepsAndOkReplacesTheSourcePath) {
  // Two separators in a row make three entries, with the middle one empty.
  pathcfg.srcpath = strdup((d1 + "||" + d2).c_str());
  harness::OnDialog([&](HWND dlg) {
    // An empty entry the user wrote stays one.
    EXPECT_EQ(entries(dlg), (std::vector<std::string>{d1, "", d2}));
    SetDlgItemText(dlg, PATH_EDIT, d3.c_str());
    harness::Press(dlg, PATH_APPEND);
    // The append changed the dialog's list alone, so after Cancel srcpath still has its old text.
    harness::Press(dlg, PATH_CANCEL);
  });
  EXPECT_EQ(ShowPathDialog(), 0);
  EXPECT_STREQ(pathcfg.srcpath, (d1 + "||" + d2).c_str());
  harness::OnDialog([&](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); });
  EXPECT_EQ(ShowPathDialog(), 0);
  harness::OnDialog([&](HWND dlg) {
    SetDlgItemText(dlg, PATH_EDIT, d3.c_str());
    harness::Press(dlg, PATH_APPEND);
    harness::Press(dlg, PATH_OK);
  });
  EXPECT_EQ(ShowPathDialog(), 1);
  EXPECT_STREQ(pathcfg.srcpath, (d1 + "||" + d2 + "|" + d3).c_str());
  // An emptied list is an empty path.
  harness::OnDialog([&](HWND dlg) {
    // The stored path now has four entries, d1, the empty one, d2 and d3. Removing index 0 four
    // times empties the list, as the rest move up after each press.
    for (int i = 0; i < 4; i++) {
      selectentry(dlg, 0);
      harness::Press(dlg, PATH_REMOVE);
    }
    harness::Press(dlg, PATH_OK);
  });
  EXPECT_EQ(ShowPathDialog(), 1);
  EXPECT_STREQ(pathcfg.srcpath, "");
}

TEST_F(PathEditor, SelectTakesTheFolderBrowsersChoice) {
  std::string field;
  harness::OnDialog([&](HWND dlg) {
    // Queued from inside the editor's callback because the browser opens during the press of
    // Select below. That press returns after the browser has closed, so the edit field can be read
    // next.
    harness::OnDialog([&](HWND browser) {
      // The editor asks for folders with an edit box; a typed folder counts.
      SetDlgItemText(browser, 0x3744, d2.c_str());
      harness::Press(browser, IDOK);
    });
    harness::Press(dlg, PATH_SELECT);
    char buf[512] = "";
    GetDlgItemText(dlg, PATH_EDIT, buf, sizeof buf);
    field = buf;
    harness::Press(dlg, PATH_CANCEL);
  });
  std::string out;
  EXPECT_EQ(EditPathList(nullptr, "", out), 0);
  EXPECT_EQ(field, d2);
}

TEST_F(PathEditor, ListExtentFollowsTheWidestEntry) {
  std::string wide = "/" + std::string(300, 'w');
  LRESULT extent = -1;
  int client = 0;
  harness::OnDialog([&](HWND dlg) {
    extent = SendDlgItemMessage(dlg, PATH_LIST, LB_GETHORIZONTALEXTENT, 0, 0);
    RECT rc;
    GetClientRect(GetDlgItem(dlg, PATH_LIST), &rc);
    client = rc.right;
    // A narrower text leaves it.
    UpdateListBoxExtent(dlg, PATH_LIST, "/x");
    EXPECT_EQ(SendDlgItemMessage(dlg, PATH_LIST, LB_GETHORIZONTALEXTENT, 0, 0), extent);
    harness::Press(dlg, PATH_CANCEL);
  });
  std::string out;
  EditPathList(nullptr, "/tmp|" + wide, out);
  EXPECT_GT(extent, client);
  // A floor of 4 pixels for each of the 300 letters, 1200 in all, holds without knowing the exact
  // font width.
  EXPECT_GT(extent, 300 * 4);
}

TEST_F(PathEditor, PathQuestionRunsTheEditorAndEnds) {
  // The file lies in d2 while srcpath names d1 alone, so the search misses until the editor adds
  // d2.
  ASSERT_EQ(system(("echo x > " + d2 + "/f.c").c_str()), 0);
  pathcfg.srcpath = strdup(d1.c_str());
  std::string found;
  // Cancelled: one question, then the search gives up.
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, PATH_CANCEL); });
  EXPECT_EQ(SearchSourceFile("f.c", "Can't open ", 1, &found), nullptr);
  EXPECT_EQ(boxes, "Error: Can't Open f.c\n Would you like to change the PATH ??|");
  // OK without a change ends it as well.
  boxes.clear();
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, PATH_OK); });
  // The editor's OK leaves the path as it was. A second question here would show in boxes, so the
  // equal text proves that the search does not ask again.
  EXPECT_EQ(SearchSourceFile("f.c", "Can't open ", 1, &found), nullptr);
  EXPECT_EQ(boxes, "Error: Can't Open f.c\n Would you like to change the PATH ??|");
  // The folder added in the editor is searched.
  harness::OnDialog([&](HWND dlg) {
    SetDlgItemText(dlg, PATH_EDIT, d2.c_str());
    harness::Press(dlg, PATH_APPEND);
    harness::Press(dlg, PATH_OK);
  });
  // The search succeeds within the same call that asked the question. It returns an open file,
  // which the caller closes, and puts the full name into found.
  FILE *f = SearchSourceFile("f.c", "Can't open ", 1, &found);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(found, d2 + "/f.c");
  EXPECT_STREQ(pathcfg.srcpath, (d1 + "|" + d2).c_str());
}

}  // namespace
