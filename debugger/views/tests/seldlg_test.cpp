// The selection dialogs and the combo-box fillers over a small hand-made
// program model: a.c, b.c and b.c again flagged duplicate, with functions,
// file-scope variables of every class the lists skip, and engine symbols.
#include <cstring>
#include <string>
#include <vector>

#include "command/engine.h"
#include "model/program.h"
#include "views/seldlg.h"
#include "views/viewsvc.h"
#include "viewtest.h"

namespace {

// Builds the program model in its own arrays and publishes it through dbgmodel.filechain for as
// long as the object lives. The records point at one another and into keep, so a Model has to stay
// where it was built: a copy would still point into the first one.
struct Model {
  FileRecord files[3]{};
  // Nine functions: each file's own and its file-scope record.
  FunctionRecord funcs[9]{};
  // One row per file. The four variables of a.c fill a row, so a fifth needs a wider array. funcs
  // is used up exactly too: 2 + 4 + 3 records, counting the "." that file() adds to each.
  VarRecord vars[3][4]{};
  LineRecord starts[9]{};
  std::vector<std::string> keep;

  char *text(const std::string &s) {
    // The records keep bare pointers into these strings, so the vector must not reallocate: a
    // short string holds its characters inside the object, and moving it would leave the pointers
    // dangling. The model takes 19 of the 64 places.
    keep.reserve(64);
    keep.push_back(s);
    return keep.back().data();
  }
  // A file with its functions (a '.' name is made by the compiler) and the
  // file-scope record holding the variables (name, class).
  void file(int i, const char *name, std::vector<const char *> fnames,
            std::vector<std::pair<const char *, int>> varlist, int &nf) {
    FileRecord *f = &files[i];
    f->name = text(name);
    // link is the address of the pointer to fill next: first the file's functions, then the next
    // of the record just added. The chain so keeps the order given, and the last next stays null.
    FunctionRecord **link = &f->functions;
    // Goes in last, so that funcs[nf - 1] is the file-scope record once the loop is done.
    fnames.push_back(".");
    for (const char *fn : fnames) {
      FunctionRecord *r = &funcs[nf];
      r->name = text(fn);
      r->file = f;
      r->start = &starts[nf];
      // Starts lie 0x100 apart, counted over all files: main is record 2 and starts at 0x1200.
      starts[nf].addr = 0x1000u + 0x100u * (unsigned)nf;
      nf++;
      *link = r;
      link = &r->next;
    }
    FunctionRecord *scope = &funcs[nf - 1];
    int n = 0;
    for (auto &[vname, cls] : varlist) {
      vars[i][n].name = text(vname);
      vars[i][n].cls = (uint8_t)cls;
      vars[i][n].owner = scope;
      n++;
    }
    scope->vars = vars[i];
    // One past the last variable, so a file without variables would have vars equal to varsend.
    scope->varsend = vars[i] + n;
  }
  Model() {
    int nf = 0;
    // The duplicate comes first in the chain.
    file(0, "b.c", {"g"}, {{"dupvar", 1}}, nf);
    file(1, "a.c", {"main", ".L1", "f"}, {{"x", 1}, {"st", 17}, {"y", 6}, {"tag", 19}}, nf);
    file(2, "b.c", {"g", "h"}, {{"z", 1}, {"s18", 18}}, nf);
    // Marks this b.c as the duplicate. Its g and dupvar have to stay out of the lists, while the g
    // of files[2] appears.
    files[0].flags = 1;
    files[0].next = &files[1];
    files[1].next = &files[2];
    dbgmodel.filechain = &files[0];
  }
  // The chain points into this object's arrays, so the global must not outlive them.
  ~Model() { dbgmodel.filechain = nullptr; }
};

std::vector<std::string> entries(HWND dlg, int id) {
  std::vector<std::string> out;
  int n = (int)SendDlgItemMessage(dlg, id, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    // CB_GETLBTEXT is told no buffer size, so an entry may have at most 255 characters.
    char buf[256] = "";
    SendDlgItemMessage(dlg, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
    out.push_back(buf);
  }
  return out;
}

std::string field(HWND dlg, int id) { return DialogItemText(dlg, id); }

// Types into a combo box's field as a user does (edit-change notices).
void typein(HWND dlg, int id, const std::string &text) {
  SetFocus(GetDlgItem(dlg, id));
  // Emptied first, so that the typed characters do not join the text already there.
  SetDlgItemText(dlg, id, "");
  harness::Type(text);
  harness::Pump();
}

using Strings = std::vector<std::string>;

// The model is a member, so it is published before SetUp runs and withdrawn after TearDown; each
// test gets a fresh one.
struct Selection : ViewDialogs {
  Model model;
  void SetUp() override {
    ViewDialogs::SetUp();
    // Without a current file or function the dialogs have no default; a test that wants one sets
    // it before opening the dialog.
    pcfile[0] = nullptr;
    pcfunction[0] = nullptr;
    defsym("counter", 0x1234);
    defsym("_main", 0x1000);
    defsym(".hidden", 1);
  }
  void TearDown() override {
    symreset();
    remsym(".hidden");
    pcfile[0] = nullptr;
    pcfunction[0] = nullptr;
    ViewDialogs::TearDown();
  }
};

// One open dialog serves all the fillers: its function combo box is emptied before each call, so
// that each list is read alone. The handler only collects, and the checks follow once the dialog
// has returned.
TEST_F(Selection, FillersSkipDuplicatesFileScopesAndHiddenNames) {
  Strings files, all, funcs, funcsall, funcsb, vars, varsa;
  harness::OnDialog([&](HWND dlg) {
    files = entries(dlg, SEL_FILE);
    funcs = entries(dlg, SEL_FUNCTION);
    SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
    BrowserListFuncs(dlg, SEL_FUNCTION, "*.*");
    funcsall = entries(dlg, SEL_FUNCTION);
    SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
    BrowserListFuncs(dlg, SEL_FUNCTION, "b.c");
    funcsb = entries(dlg, SEL_FUNCTION);
    SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
    BrowserListVars(dlg, SEL_FUNCTION, nullptr);
    vars = entries(dlg, SEL_FUNCTION);
    SendDlgItemMessage(dlg, SEL_FUNCTION, CB_RESETCONTENT, 0, 0);
    BrowserListVars(dlg, SEL_FUNCTION, "a.c");
    varsa = entries(dlg, SEL_FUNCTION);
    harness::Press(dlg, SEL_CANCEL);
  });
  EXPECT_EQ(RunSelectionDialog("FUNCBROWSER", nullptr), 0);
  EXPECT_EQ(files, (Strings{"a.c", "b.c", "*.*"}));
  EXPECT_EQ(funcs, (Strings{"main", "f", "g", "h"}));
  EXPECT_EQ(funcsall, funcs);
  EXPECT_EQ(funcsb, (Strings{"g", "h"}));
  // Classes 1 and 6 are listed, 17, 18 and 19 are not, and dupvar goes with its duplicate file.
  EXPECT_EQ(vars, (Strings{"x", "y", "z"}));
  EXPECT_EQ(varsa, (Strings{"x", "y"}));
  // The same walk by position.
  ASSERT_NE(FileVariableAt(0, "*.*"), nullptr);
  EXPECT_STREQ(FileVariableAt(0, "*.*")->name, "x");
  EXPECT_STREQ(FileVariableAt(2, nullptr)->name, "z");
  EXPECT_EQ(FileVariableAt(3, nullptr), nullptr);
  // Positions count listed variables only: y is number 1 although st stands between it and x.
  EXPECT_STREQ(FileVariableAt(1, "a.c")->name, "y");
  EXPECT_EQ(FileVariableAt(2, "a.c"), nullptr);
  EXPECT_EQ(FileVariableAt(-1, "a.c"), nullptr);
  EXPECT_EQ(selectedname[0], 0);   // a cancel forgets the name
}

TEST_F(Selection, FileBrowserChoosesByListTypingOrDefault) {
  pcfile[0] = &model.files[2];
  Strings files;
  std::string atstart;
  harness::OnDialog([&](HWND dlg) {
    files = entries(dlg, SEL_FILE);
    atstart = field(dlg, SEL_FILE);
    harness::Press(dlg, SEL_OK);
  });
  EXPECT_EQ(RunSelectionDialog("FILEBROWSER", nullptr), 1);
  EXPECT_EQ(files, (Strings{"a.c", "b.c"}));   // no "*.*" here
  EXPECT_EQ(atstart, "b.c");
  EXPECT_STREQ(selectedname, "b.c");
  harness::OnDialog([&](HWND dlg) {
    // A name that is not in the list is accepted as typed.
    typein(dlg, SEL_FILE, "other.c");
    harness::Press(dlg, SEL_OK);
  });
  EXPECT_EQ(RunSelectionDialog("FILEBROWSER", nullptr), 1);
  EXPECT_STREQ(selectedname, "other.c");
  // The close box forgets the name; the exported chooser answers null.
  harness::OnDialog([&](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); });
  EXPECT_EQ(SelectSourceFile(), nullptr);
  harness::OnDialog([&](HWND dlg) {
    SendDlgItemMessage(dlg, SEL_FILE, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no notice to the dialog, so the test sends the one a user's choice would
    // cause. Default then replaces the chosen a.c with b.c, the file of pcfile.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(SEL_FILE, CBN_SELCHANGE), 0);
    harness::Press(dlg, SEL_DEFAULT);
    harness::Press(dlg, SEL_OK);
  });
  ASSERT_NE(SelectSourceFile(), nullptr);
  EXPECT_STREQ(selectedname, "b.c");
  EXPECT_EQ(dlghelpid, 0);   // the help context is back
}

TEST_F(Selection, FunctionDialogsFollowTheFileAndTheDefault) {
  pcfunction[0] = &model.funcs[4];   // f in a.c
  std::string start, file;
  Strings afterfile;
  WORD help = 0;
  harness::OnDialog([&](HWND dlg) {
    help = dlghelpid;
    start = field(dlg, SEL_FUNCTION);
    file = field(dlg, SEL_FILE);
    SendDlgItemMessage(dlg, SEL_FILE, CB_SETCURSEL, 1, 0);   // b.c
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(SEL_FILE, CBN_SELCHANGE), 0);
    afterfile = entries(dlg, SEL_FUNCTION);
    SendDlgItemMessage(dlg, SEL_FUNCTION, CB_SETCURSEL, 0, 0);
    // The double click alone ends the dialog with 1; no button is pressed.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(SEL_FUNCTION, CBN_DBLCLK), 0);
  });
  EXPECT_EQ(RunSelectionDialog("FUNCBROWSER", nullptr), 1);
  EXPECT_EQ(help, 2);
  EXPECT_EQ(start, "f");
  EXPECT_EQ(file, "*.*");
  EXPECT_EQ(afterfile, (Strings{"g", "h"}));
  EXPECT_STREQ(selectedname, "g");
  // FUNCSELECT: Select with an empty field beeps and stays; with a name it
  // chooses, and the chosen function's start is the address.
  size_t beeps = 0;
  harness::OnDialog([&](HWND dlg) {
    SetDlgItemText(dlg, SEL_FUNCTION, "");
    harness::Press(dlg, SEL_SELECT);
    // Read between the two presses, so it covers the empty field only.
    beeps = harness::Beeps().size();
    SetDlgItemText(dlg, SEL_FUNCTION, "main");
    harness::Press(dlg, SEL_SELECT);
  });
  uint32_t addr = 0;
  EXPECT_EQ(ChooseAddress(nullptr, 1, &addr), 1);
  EXPECT_EQ(beeps, 1u);
  // This is 0x1200, from the function record; the engine symbol _main has 0x1000, so the two
  // sources cannot be confused.
  EXPECT_EQ(addr, model.starts[2].addr);
  harness::OnDialog([&](HWND dlg) {
    SetDlgItemText(dlg, SEL_FUNCTION, "nosuch");
    harness::Press(dlg, SEL_SELECT);
  });
  // No function record has this name, so there is no address to give and the answer is 0.
  EXPECT_EQ(ChooseAddress(nullptr, 1, &addr), 0);
}

TEST_F(Selection, SymbolDialogsShowValuesAndRefuseUnknownNames) {
  Strings symbols;
  std::string known, unknown;
  size_t beeps = 0;
  WORD help = 0;
  harness::OnDialog([&](HWND dlg) {
    help = dlghelpid;
    symbols = entries(dlg, SEL_SYMBOL);
    typein(dlg, SEL_SYMBOL, "counter");
    known = field(dlg, SEL_VALUE);
    // Differs from "counter" in the last letter only, so a match on the beginning would wrongly
    // show a value.
    typein(dlg, SEL_SYMBOL, "countex");
    unknown = field(dlg, SEL_VALUE);
    harness::Press(dlg, SEL_SYMSELECT);
    beeps = harness::Beeps().size();
    // Entry 0 is _main, the symbol with the lowest listed value, which gives the 0x1000 expected
    // below.
    SendDlgItemMessage(dlg, SEL_SYMBOL, CB_SETCURSEL, 0, 0);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(SEL_SYMBOL, CBN_SELCHANGE), 0);
    harness::Press(dlg, SEL_SYMSELECT);
  });
  uint32_t addr = 0;
  EXPECT_EQ(ChooseAddress(nullptr, 0, &addr), 1);
  EXPECT_EQ(help, 16);
  EXPECT_EQ(symbols, (Strings{"_main", "counter"}));   // by value, no '.' names
  EXPECT_EQ(known, "0x1234    ");
  EXPECT_EQ(unknown, "");
  EXPECT_EQ(beeps, 1u);
  EXPECT_EQ(addr, 0x1000u);
  // Close keeps the name, the close box forgets it.
  harness::OnDialog([&](HWND dlg) {
    typein(dlg, SEL_SYMBOL, "counter");
    harness::Press(dlg, SEL_OK);
  });
  // The result is 0 for Close and for the close box alike; only selectedname tells them apart.
  EXPECT_EQ(RunSelectionDialog("SYMBBROWSER", nullptr), 0);
  EXPECT_STREQ(selectedname, "counter");
  harness::OnDialog([&](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); });
  EXPECT_EQ(RunSelectionDialog("SYMBBROWSER", nullptr), 0);
  EXPECT_STREQ(selectedname, "");
}

}  // namespace
