// The common dialogs and the folder browser, answered by scripts as a user would.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives an empty string when getcwd fails, for instance because the path does not fit in 4096
// bytes, so callers see a failed comparison or chdir rather than garbage.
std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Each test runs in a fresh folder holding sub/p.out and notes.txt.
class CommonDialogs : public ::testing::Test {
 protected:
  // A failed chdir here is fatal, so gtest skips the test body and no test writes into the folder
  // the run was started from; TearDown still runs.
  void SetUp() override {
    harness::Reset();
    old = Cwd();
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    // Read back through getcwd instead of taking dir.path(), because getcwd gives an absolute path
    // with symbolic links resolved, and the tests compare dialog results with this string.
    here = Cwd();
    mkdir("sub", 0777);
    testkit::writefile("sub/p.out", "x");
    testkit::writefile("notes.txt", "x");
  }
  // Runs before the fixture's members are destroyed, so the process has already left the temporary
  // folder when dir goes. Going back matters because the current folder belongs to the whole
  // process and would carry over to later tests.
  void TearDown() override {
    harness::Reset();
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old;
  }
  // The ASSERT returns from this helper alone: after a script that does not parse, the test is
  // marked failed but its body carries on.
  void Script(const std::string &text) {
    std::string error;
    ASSERT_TRUE(harness::LoadScript(text, &error)) << error;
  }
  testkit::TempDir dir;
  std::string old, here;
};

// Pairs of label and pattern, each ended by a null. The written final \0 plus the one the compiler
// adds make the double null that ends the list.
const char kFilters[] = "All files\0*.*\0Text files\0*.txt\0";

// Builds a request whose remaining fields are zero: no owner, hook, template, title or default
// extension. It borrows buf, which must outlive the dialog call, and buf should start as an empty
// string because its content on entry is the initial file name. The filter index counts from 1.
OPENFILENAME Ofn(char *buf, DWORD size, DWORD flags) {
  OPENFILENAME o{};
  o.lStructSize = sizeof o;
  o.lpstrFilter = kFilters;
  o.nFilterIndex = 1;
  o.lpstrFile = buf;
  o.nMaxFile = size;
  o.Flags = flags;
  return o;
}

TEST_F(CommonDialogs, OpenAnswersTheFullPathWithItsOffsetsAndChangesFolder) {
  Script("file sub/p.out\n");
  // Four bytes hold three characters and the null, so "p.out" has to come back as "p.o".
  char buf[260] = "", title[4] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  o.lpstrFileTitle = title;
  o.nMaxFileTitle = sizeof title;
  ASSERT_TRUE(GetOpenFileName(&o));
  EXPECT_EQ(here + "/sub/p.out", std::string(buf));
  EXPECT_STREQ("p.out", buf + o.nFileOffset);
  EXPECT_STREQ("out", buf + o.nFileExtension);
  EXPECT_STREQ("p.o", title) << "the title is cut to its buffer";
  EXPECT_EQ(here + "/sub", Cwd()) << "without OFN_NOCHANGEDIR the chosen folder becomes current";
  EXPECT_EQ(0u, CommDlgExtendedError());
}

// The call fails, yet the buffer is still written: its first two bytes carry the required size,
// terminating null included. With a 20-character folder that is 20 + 10 + 1 = 31.
TEST_F(CommonDialogs, ABufferTooSmallGetsTheSizeItNeeds) {
  Script("file sub/p.out\n");
  char buf[5] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_NOCHANGEDIR);
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ((DWORD)FNERR_BUFFERTOOSMALL, CommDlgExtendedError());
  // Copied out with memcpy because a char array need not be aligned for a WORD.
  WORD need;
  memcpy(&need, buf, 2);
  EXPECT_EQ(here.size() + strlen("/sub/p.out") + 1, need);
}

// The answer goes through two steps: "sub/../report" loses its detour through sub, then gains
// ".txt" because it has no extension. The file does not exist, which a save request without
// further flags accepts.
TEST_F(CommonDialogs, NameWithoutExtensionTakesTheDefaultAndDotsResolve) {
  Script("file sub/../report\n");
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_NOCHANGEDIR);
  o.lpstrDefExt = "txt";
  ASSERT_TRUE(GetSaveFileName(&o));
  EXPECT_EQ(here + "/report.txt", std::string(buf));
  EXPECT_EQ(here, Cwd());
}

// The rectangle in a snapshot file: left, top, right, bottom.
std::vector<int> SnapRect(const std::string &snap) {
  int l, t, r, b;
  size_t at = snap.find("\nrect ");
  if (at == std::string::npos || sscanf(snap.c_str() + at + 6, "%d %d %d %d", &l, &t, &r, &b) != 4) return {};
  return {l, t, r, b};
}

// The file dialog opens centred on its owner with "Look in" showing its
// current folder; a `snap` in the dialog's answer shows it open, even when
// written after the press that closes it.
TEST_F(CommonDialogs, OpenIsCentredOnItsOwnerAndLooksInItsFolder) {
  HWND owner = CreateWindow("STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120, 700, 560, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  // Button 2 is IDCANCEL, which is why the call below returns FALSE although nothing went wrong.
  Script("dialog Open\n  press 2\n  snap open\n");
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_NOCHANGEDIR);
  o.hwndOwner = owner;
  EXPECT_FALSE(GetOpenFileName(&o));
  std::string dlg = testkit::readfile("open/#32770-1.txt");
  ASSERT_NE(std::string::npos, dlg.find("\ntitle Open\n")) << dlg;
  std::vector<int> r = SnapRect(dlg);
  ASSERT_EQ(4u, r.size());
  // The owner's centre is (450, 400). One pixel of slack allows for the halving of odd widths and
  // heights in integer arithmetic.
  EXPECT_NEAR(100 + 700 / 2, (r[0] + r[2]) / 2, 1);
  EXPECT_NEAR(120 + 560 / 2, (r[1] + r[3]) / 2, 1);
  std::string lookin = testkit::readfile("open/COMBOBOX-1.txt");
  EXPECT_NE(std::string::npos, lookin.find(" " + here + "\n")) << lookin;
  DestroyWindow(owner);
}

// The script holds one answer. It is turned down with a message box, the dialog asks again, finds
// nothing left and is cancelled, so the test sees one box, one line on stderr and an extended
// error of 0, the value for a plain cancel.
TEST_F(CommonDialogs, AMissingFileKeepsTheDialogOpenUntilItIsCancelled) {
  Script("file nothere\n");
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetOpenFileName(&o));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, CommDlgExtendedError());
  auto boxes = harness::MessageBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("nothere\nFile not found.\nCheck the file name and try again.", boxes[0].text);
  EXPECT_EQ("Open", boxes[0].caption);
  EXPECT_NE(std::string::npos, err.find("script: no answer for file dialog \"Open\"")) << err;
}

TEST_F(CommonDialogs, OverwritePromptAsksAndNoKeepsTheDialog) {
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR);
  o.lpstrTitle = "Save log";
  // The reply to the box is queued ahead of the file name that provokes it. After "no" the dialog
  // needs another file answer, and having none it ends as cancelled.
  Script("box no\nfile notes.txt\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetSaveFileName(&o));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(1u, harness::MessageBoxes().size());
  EXPECT_EQ("notes.txt already exists.\nDo you want to replace it?", harness::MessageBoxes()[0].text);
  EXPECT_EQ("Save log", harness::MessageBoxes()[0].caption);
  Script("box yes\nfile notes.txt\n");
  EXPECT_TRUE(GetSaveFileName(&o));
  EXPECT_EQ(here + "/notes.txt", std::string(buf));
}

// No script is loaded for the table, since these requests fail with an error code of their own
// instead of waiting for an answer. Each row breaks one rule and leaves the rest of the request
// valid.
TEST_F(CommonDialogs, BadRequestsAreRefusedWithTheirErrors) {
  char buf[260] = "";
  struct Case {
    const char *what;
    DWORD size, flags;
    DWORD error;
  } cases[] = {
      {"struct size", 12, 0, CDERR_STRUCTSIZE},
      {"several names", sizeof(OPENFILENAME), OFN_ALLOWMULTISELECT, CDERR_INITIALIZATION},
      {"hook without a function", sizeof(OPENFILENAME), OFN_ENABLEHOOK, CDERR_NOHOOK},
      {"template without a name", sizeof(OPENFILENAME), OFN_ENABLETEMPLATE, CDERR_NOTEMPLATE},
  };
  for (auto &c : cases) {
    OPENFILENAME o = Ofn(buf, sizeof buf, c.flags);
    o.lStructSize = c.size;
    EXPECT_FALSE(GetOpenFileName(&o)) << c.what;
    EXPECT_EQ(c.error, CommDlgExtendedError()) << c.what;
  }
  OPENFILENAME old = Ofn(buf, sizeof buf, OFN_NOCHANGEDIR);
  // The shorter structure from before the later fields were added must still pass the size check
  // that turns down 12 above.
  old.lStructSize = OPENFILENAME_SIZE_VERSION_400;
  Script("file notes.txt\n");
  EXPECT_TRUE(GetOpenFileName(&old)) << "the old size is taken";
}

// A program's own template and hook, as a save dialog that wants a range.
const DLGITEMTEMPLATE kSaveItems[] = {
    {"STATIC", "File &name:", stc3, 6, 6, 40, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", edt1, 50, 4, 100, 12, WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"LISTBOX", "", lst1, 6, 20, 70, 50, LBS_NOTIFY | WS_VISIBLE, 0},
    {"LISTBOX", "", lst2, 80, 20, 70, 50, LBS_NOTIFY | WS_VISIBLE, 0},
    {"STATIC", "&From", 720, 6, 76, 30, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", 721, 40, 74, 60, 12, WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 110, 74, 40, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 110, 90, 40, 14, WS_VISIBLE | WS_TABSTOP, 0},
};
// Registered by address in the test below, and kept at namespace scope so that it outlives that
// test. Edit 721 is the template's own addition that SaveHook checks.
const DLGTEMPLATE kSave = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 160, 110, "Save range",
                           nullptr, nullptr, nullptr, 8, 8, kSaveItems};

// The hook is a plain callback with no room for test state, so it reports through these two
// globals. A test sets hookofn and clears hooklog before it opens the dialog.
std::vector<std::string> hooklog;
OPENFILENAME *hookofn;
// At WM_INITDIALOG lp must be the caller's own OPENFILENAME, logged as "init 1" if so. Returning 1
// for OK claims the message, so the dialog's own handling does not run and it stays open; 0 lets
// the dialog carry on as usual.
UINT_PTR CALLBACK SaveHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) hooklog.push_back(lp == (LPARAM)hookofn ? "init 1" : "init 0");
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK && GetWindowTextLength(GetDlgItem(dlg, 721)) == 0) {
    hooklog.push_back("refused");
    return 1;
  }
  return 0;
}

TEST_F(CommonDialogs, OwnTemplateAndHookSeeTheRequestAndMayKeepTheDialogOpen) {
  HINSTANCE inst = GetModuleHandle(nullptr);
  ASSERT_TRUE(RegisterDialogResource(inst, "DEMOSAVE", &kSave));
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_NOCHANGEDIR);
  o.hInstance = inst;
  o.lpTemplateName = "DEMOSAVE";
  o.lpfnHook = SaveHook;
  o.lpstrDefExt = "txt";
  hookofn = &o;
  hooklog.clear();
  // Nothing fills edit 721, so the OK that follows this answer is refused by the hook. The dialog
  // then runs out of answers and is cancelled.
  Script("file x\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetSaveFileName(&o));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, CommDlgExtendedError());
  EXPECT_EQ((std::vector<std::string>{"init 1", "refused"}), hooklog);
  EXPECT_NE(std::string::npos, err.find("script: no answer for file dialog \"Save As\"")) << err;
  // The dialog's own lines come first, then the file answer.
  hooklog.clear();
  // With 721 filled in first, the hook lets OK through and "x" becomes "x.txt". The script's
  // lower-case name still finds the template registered as DEMOSAVE.
  Script("dialog demosave\n  set 721 10\nfile x\n");
  EXPECT_TRUE(GetSaveFileName(&o));
  EXPECT_EQ(here + "/x.txt", std::string(buf));
  EXPECT_EQ((std::vector<std::string>{"init 1"}), hooklog);
  // An unregistered template name fails with an error code, unlike a cancel, which leaves 0.
  o.lpTemplateName = "NOSUCH";
  EXPECT_FALSE(GetSaveFileName(&o));
  EXPECT_EQ((DWORD)CDERR_FINDRESFAILURE, CommDlgExtendedError());
}

TEST_F(CommonDialogs, ColourAnswersAndCustomColoursStayInTheirSixteen) {
  COLORREF custom[17];
  for (auto &c : custom) c = RGB(255, 255, 255);
  custom[16] = 0x123456;   // a guard just past the sixteen
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  // A COLORREF keeps red in its low byte, so 0x0000ff is pure red.
  Script("color 0x0000ff\n");
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(0x0000ffu, cc.rgbResult);
  // Seventeen additions wrap around the sixteen custom colours.
  std::string text = "dialog Color\n  set 706 10\n";
  // Additions fill slots 0 to 15 and the seventeenth goes back to slot 0; running on would
  // overwrite the guard in custom[16]. The dialog starts from the answered red because of
  // CC_RGBINIT, so setting red to 10 gives RGB(10, 0, 0). These slots keep their new colours even
  // though the dialog is then cancelled.
  for (int i = 0; i < 17; i++) text += "  press 712\n";
  Script(text + "color cancel\n");
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(0x0000ffu, cc.rgbResult) << "a cancel leaves the result";
  EXPECT_EQ(RGB(10, 0, 0), custom[0]) << "red 10 over the answered red";
  EXPECT_EQ(RGB(10, 0, 0), custom[15]);
  EXPECT_EQ(0x123456u, custom[16]);
  cc.lStructSize = 4;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ((DWORD)CDERR_STRUCTSIZE, CommDlgExtendedError());
}

TEST_F(CommonDialogs, FontAnswersFaceHeightStyleAndColourWithinTheLogfont) {
  // The guard directly follows the LOGFONT, whose last member is the face name, so a name copied
  // without a limit would run into it.
  struct {
    LOGFONT lf;
    char guard[8];
  } box{};
  memcpy(box.guard, "GUARDXX", 8);
  box.lf.lfHeight = -13;
  strcpy(box.lf.lfFaceName, "Courier");
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &box.lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  Script("font \"Times New Roman\" -13 bold color 0x0000ff\n");
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_STREQ("Times New Roman", box.lf.lfFaceName);
  EXPECT_EQ(-13, box.lf.lfHeight);
  EXPECT_EQ(FW_BOLD, box.lf.lfWeight);
  EXPECT_EQ(0, box.lf.lfItalic);
  EXPECT_EQ(0x0000ffu, cf.rgbColors);
  // iPointSize is in tenths of a point: at 96 pixels per inch a height of 13 pixels is 13 * 720 /
  // 96 = 97.5, rounded to 98.
  EXPECT_EQ(98, cf.iPointSize);
  EXPECT_EQ(BOLD_FONTTYPE | SCREEN_FONTTYPE, cf.nFontType);
  // Controls as a user sets them: the initial face stays, a size in points.
  Script("dialog Font\n  select 1137 Italic\n  set 1138 12\n  press 1\n");
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_STREQ("Times New Roman", box.lf.lfFaceName);
  EXPECT_EQ(-16, box.lf.lfHeight);
  EXPECT_EQ(FW_NORMAL, box.lf.lfWeight);
  EXPECT_EQ(1, box.lf.lfItalic);
  EXPECT_EQ(120, cf.iPointSize);
  Script("font \"A face name far longer than thirty-two bytes\" -20\n");
  ASSERT_TRUE(ChooseFont(&cf));
  // lfFaceName has 32 bytes, so 31 characters and the null remain.
  EXPECT_EQ(std::string("A face name far longer than thi"), box.lf.lfFaceName);
  EXPECT_EQ(0, memcmp(box.guard, "GUARDXX", 8)) << "nothing written past the LOGFONT";
  Script("font cancel\n");
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ(0u, CommDlgExtendedError());
}

TEST_F(CommonDialogs, FontListsLimitsAndErrors) {
  LOGFONT lf{};
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_FIXEDPITCHONLY;
  Script("dialog Font\n  press 1\n");
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_STREQ("Courier New", lf.lfFaceName) << "the one fixed-pitch TrueType family";
  cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 12;
  // 14 lies outside 8 to 12, so OK brings up a message and the dialog stays. The script has no
  // more lines, and the call ends as a cancel.
  Script("dialog Font\n  set 1138 14\n  press 1\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ChooseFont(&cf));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(1u, harness::MessageBoxes().size());
  EXPECT_EQ("Size must be between 8 and 12 points.", harness::MessageBoxes()[0].text);
  // A maximum of 6 under the minimum of 8 is a mistake in the request itself, reported as an error
  // code and not as a message to the user.
  cf.nSizeMax = 6;
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ((DWORD)CFERR_MAXLESSTHANMIN, CommDlgExtendedError());
  harness::SetFontFamilies({{"Arial", true, VARIABLE_PITCH | FF_SWISS}});
  // Dropping CF_LIMITSIZE takes the reversed limits out of play. The one family left has variable
  // pitch, so the fixed-pitch filter leaves an empty list.
  cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY;
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ((DWORD)CFERR_NOFONTS, CommDlgExtendedError());
}

TEST_F(CommonDialogs, PrintDialogRangesDefaultsAndCancel) {
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_DISABLEPRINTTOFILE;
  pd.nMinPage = 1;
  pd.nMaxPage = 9;
  pd.nFromPage = pd.nToPage = 1;
  // The controls switch to a page range and type 2 and 3, within the allowed 1 to 9, before "print
  // ok" accepts the dialog.
  Script("dialog Print\n  check 1058 1\n  set 1152 2\n  set 1153 3\nprint ok\n");
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_NE(nullptr, pd.hDC);
  EXPECT_EQ((DWORD)PD_PAGENUMS, pd.Flags & (PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE));
  EXPECT_EQ(2, pd.nFromPage);
  EXPECT_EQ(3, pd.nToPage);
  EXPECT_EQ(nullptr, pd.hDevMode);
  EXPECT_EQ(nullptr, pd.hDevNames);
  // Cleared so that the non-null check after the next call proves that call supplied a device
  // context.
  pd.hDC = nullptr;
  pd.Flags = PD_RETURNDC | PD_RETURNDEFAULT;
  EXPECT_TRUE(PrintDlg(&pd)) << "no dialog, no answer needed";
  EXPECT_NE(nullptr, pd.hDC);
  pd.Flags = PD_RETURNDC;
  Script("print cancel\n");
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(0u, CommDlgExtendedError());
  // The cancel above was used up by the previous call, so this one finds no answer. Both return
  // FALSE; the line on stderr tells them apart.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("script: no answer for print dialog \"Print\""));
}

// Filled by BrowseProc, which like SaveHook has no other way to reach the test; cleared before
// use.
std::vector<std::string> bffm;
// data is the request's lParam, and for BFFM_VALIDATEFAILED lp points to the typed name. Returning
// 0 to that message lets the browser close, where a nonzero value would keep it open.
int CALLBACK BrowseProc(HWND, UINT msg, LPARAM lp, LPARAM data) {
  if (msg == BFFM_INITIALIZED) bffm.push_back("initialized " + std::to_string(data));
  if (msg == BFFM_VALIDATEFAILED) bffm.push_back(std::string("validatefailed ") + (const char *)lp);
  return 0;
}

TEST_F(CommonDialogs, FolderBrowserAnswersAnItemListOrValidatesTheTypedName) {
  // BROWSEINFO has no field for this buffer's size, and the shell expects MAX_PATH characters.
  char name[MAX_PATH] = "";
  BROWSEINFO bi{};
  bi.pszDisplayName = name;
  bi.lpszTitle = "Source folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE;
  bi.lpfn = BrowseProc;
  bi.lParam = 7;
  bffm.clear();
  Script("folder missing\n");
  EXPECT_EQ(nullptr, SHBrowseForFolder(&bi));
  EXPECT_EQ((std::vector<std::string>{"initialized 7", "validatefailed missing"}), bffm);
  Script("folder sub\n");
  // The item list belongs to the caller and is freed through the shell's allocator, after which
  // the allocator's own reference is released. The display name is just the last part, "sub",
  // while the list gives the full path.
  LPITEMIDLIST l = SHBrowseForFolder(&bi);
  ASSERT_NE(nullptr, l);
  char path[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDList(l, path));
  EXPECT_EQ(here + "/sub", std::string(path));
  EXPECT_STREQ("sub", name);
  LPMALLOC m;
  ASSERT_EQ(S_OK, SHGetMalloc(&m));
  EXPECT_GE(m->GetSize(l), strlen(path) + 1);
  m->Free(l);
  m->Release();
  Script("folder cancel\n");
  EXPECT_EQ(nullptr, SHBrowseForFolder(&bi));
}

// No script is loaded, so the three calls fall back to cancelling. One capture spans them all, and
// the messages are looked up by kind and default title, independent of their order.
TEST_F(CommonDialogs, WithoutAnAnswerEachKindIsCancelledAndSaysSo) {
  char buf[260] = "";
  OPENFILENAME o = Ofn(buf, sizeof buf, OFN_NOCHANGEDIR);
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  BROWSEINFO bi{};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(nullptr, SHBrowseForFolder(&bi));
  std::string err = testing::internal::GetCapturedStderr();
  for (const char *want : {"script: no answer for file dialog \"Open\"", "script: no answer for colour dialog \"Color\"",
                           "script: no answer for folder dialog \"Browse for Folder\""})
    EXPECT_NE(std::string::npos, err.find(want)) << want << " in " << err;
}

}  // namespace
