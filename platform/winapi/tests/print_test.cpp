// The recording printer: documents, pages, the abort procedure and the PDF
// files it writes, read back by poppler's tools when they are there.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The names in a folder, sorted.
std::vector<std::string> Files(const std::string &path) {
  std::vector<std::string> out;
  if (DIR *d = opendir(path.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
        out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Printing : public ::testing::Test {
 protected:
  // Every test runs in an empty folder of its own: a document that should
  // have gone to TQ_PRINT_DIR or to the program's own name and landed in the
  // current folder instead shows there.
  void SetUp() override {
    harness::Reset();
    setenv(WINAPI_PRINT_DIR_ENV, dir.file("out").c_str(), 1);
    setenv("PAPERSIZE", "a4", 1);
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    mkdir(dir.file("cwd").c_str(), 0777);
    ASSERT_EQ(0, chdir(dir.file("cwd").c_str()));
  }
  void TearDown() override {
    unsetenv(WINAPI_PRINT_DIR_ENV);
    unsetenv("PAPERSIZE");
    harness::Reset();
    EXPECT_EQ(std::vector<std::string>{}, Files(dir.file("cwd"))) << "printed into the current folder";
    if (chdir(old.c_str()) != 0) ADD_FAILURE() << old;
  }
  testkit::TempDir dir;
  std::string old;
};

// Line n of a page in the printer's own font.
void Line(HDC dc, int n, const std::string &text) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  TextOut(dc, 0, n * (tm.tmHeight + tm.tmExternalLeading), text.c_str(), (int)text.size());
}


int abortcalls;
BOOL CALLBACK KeepGoing(HDC, int) { return ++abortcalls > 0; }
BOOL CALLBACK StopAtOnce(HDC, int) { return FALSE; }

TEST_F(Printing, PrinterDcMeasuresThePaper) {
  HDC dc = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  struct Cap {
    int index, a4, letter;
  } caps[] = {{LOGPIXELSX, 300, 300},     {LOGPIXELSY, 300, 300},     {PHYSICALWIDTH, 2480, 2550},
              {PHYSICALHEIGHT, 3508, 3300}, {PHYSICALOFFSETX, 150, 150}, {PHYSICALOFFSETY, 150, 150},
              {HORZRES, 2180, 2250},       {VERTRES, 3208, 3000},      {TECHNOLOGY, DT_RASPRINTER, DT_RASPRINTER}};
  setenv("PAPERSIZE", "letter", 1);
  HDC letter = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  for (auto &c : caps) {
    EXPECT_EQ(c.a4, GetDeviceCaps(dc, c.index)) << c.index;
    EXPECT_EQ(c.letter, GetDeviceCaps(letter, c.index)) << c.index;
  }
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(48, tm.tmHeight) << "Courier 10 points";
  EXPECT_EQ(25, tm.tmAveCharWidth);
  EXPECT_EQ(nullptr, CreateDC(nullptr, "Laser", nullptr, nullptr));
  size_t objects = harness::GdiObjectCount();
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteDC(letter));
  EXPECT_EQ(objects, harness::GdiObjectCount());
  EXPECT_EQ(0, GetDeviceCaps(dc, LOGPIXELSX)) << "gone";
}

TEST_F(Printing, TwoPagesBecomeAPdfNamedAfterTheDocument) {
  std::string error;
  ASSERT_TRUE(harness::LoadScript("print ok\n", &error));
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_DISABLEPRINTTOFILE;
  ASSERT_TRUE(PrintDlg(&pd));
  HDC dc = pd.hDC;
  abortcalls = 0;
  ASSERT_GT(SetAbortProc(dc, KeepGoing), 0);
  DOCINFO di{sizeof di, " Printing x", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &di), 0);
  for (int page = 0; page < 2; page++) {
    ASSERT_GT(StartPage(dc), 0);
    for (int i = 0; i < 3; i++) Line(dc, i, "line " + std::to_string(page * 3 + i + 1) + " (a\\b) caf\xE9");
    // Shapes go to the page too; a bitmap never does.
    MoveToEx(dc, 0, 200, nullptr);
    LineTo(dc, 2000, 200);
    Rectangle(dc, 10, 300, 500, 600);
    Ellipse(dc, 600, 300, 900, 600);
    ASSERT_GT(EndPage(dc), 0);
  }
  ASSERT_GT(EndDoc(dc), 0);
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(1u, docs.size());
  EXPECT_EQ(" Printing x", docs[0].name);
  EXPECT_FALSE(docs[0].aborted);
  EXPECT_EQ(2, docs[0].abortCalls);
  ASSERT_EQ(2u, docs[0].pages.size());
  EXPECT_EQ((std::vector<std::string>{"line 4 (a\\b) caf\xE9", "line 5 (a\\b) caf\xE9", "line 6 (a\\b) caf\xE9"}),
            docs[0].pages[1]);
  std::string pdf = dir.file("out/Printing_x.pdf");
  EXPECT_EQ(pdf, docs[0].output);
  EXPECT_EQ((std::vector<std::string>{"Printing_x.pdf"}), Files(dir.file("out"))) << "no temporary file is left";
  if (!testkit::havetool("pdfinfo") || !testkit::havetool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  auto info = testkit::run("pdfinfo " + testkit::quote(pdf));
  EXPECT_TRUE(std::regex_search(info.out, std::regex("\nPages: +2\n"))) << info.out << info.err;
  EXPECT_NE(std::string::npos, info.out.find("595.2 x 841.92 pts (A4)")) << info.out;
  auto text = testkit::run("pdftotext -layout " + testkit::quote(pdf) + " -");
  std::string want;
  for (int i = 1; i <= 6; i++) want += "line " + std::to_string(i) + " (a\\b) caf\xC3\xA9\n";
  std::string got;
  for (size_t i = 0; i < text.out.size(); i++)
    if (text.out[i] != '\f') got += text.out[i];
  EXPECT_EQ(want, got);
}

TEST_F(Printing, AnExistingFileIsNeverReplacedAndNamesAreCleaned) {
  struct Case {
    const char *doc, *file;
  } cases[] = {{" Printing x", "Printing_x.pdf"},   {" Printing x", "Printing_x-2.pdf"},
               {"a/b??c  ", "a_b_c.pdf"},         {"", "document.pdf"},
               {" \t ", "document.pdf"}};
  const char *expect[] = {"Printing_x.pdf", "Printing_x-2.pdf", "a_b_c.pdf", "document.pdf", "document-2.pdf"};
  HDC dc = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  int k = 0;
  for (auto &c : cases) {
    DOCINFO di{sizeof di, c.doc, nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    StartPage(dc);
    EndPage(dc);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(dir.file("out/") + expect[k], harness::PrintedDocuments().back().output) << c.doc;
    k++;
  }
  // The program's own file name is used as it is.
  std::string mine = dir.file("mine.pdf");
  DOCINFO named{sizeof named, "x", mine.c_str(), nullptr, 0};
  StartDoc(dc, &named);
  StartPage(dc);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(testkit::exists(mine));
  DeleteDC(dc);
}

// The caller's buffers are its own again once StartDoc returns: the names
// are taken then, and a field beyond cbSize is never read.
TEST_F(Printing, NamesAreTakenAtStartDocAndOnlyWithinCbSize) {
  HDC dc = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  {
    std::string docname = "report one", output = dir.file("own.pdf");
    DOCINFO di{sizeof di, docname.c_str(), output.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    docname.assign(docname.size(), '\x98');   // the caller reuses its buffers
    output.assign(output.size(), 'z');
  }
  StartPage(dc);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ("report one", harness::PrintedDocuments().back().name);
  EXPECT_EQ(dir.file("own.pdf"), harness::PrintedDocuments().back().output);
  EXPECT_TRUE(testkit::exists(dir.file("own.pdf")));
  // An old, short DOCINFO: whatever follows the document's name is not
  // taken for a file name (here a name in the current folder).
  DOCINFO shortdi{(int)(offsetof(DOCINFO, lpszOutput)), "short", "stray.pdf", nullptr, 0};
  ASSERT_GT(StartDoc(dc, &shortdi), 0);
  StartPage(dc);
  EndPage(dc);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(dir.file("out/short.pdf"), harness::PrintedDocuments().back().output);
  // No DOCINFO, or one too short to hold a name: refused, nothing recorded.
  size_t docs = harness::PrintedDocuments().size();
  DOCINFO empty{0, "x", nullptr, nullptr, 0};
  EXPECT_EQ(SP_ERROR, StartDoc(dc, &empty));
  EXPECT_EQ(SP_ERROR, StartDoc(dc, nullptr));
  EXPECT_EQ(docs, harness::PrintedDocuments().size());
  DeleteDC(dc);
}

TEST_F(Printing, AbortedDocumentsAndFailedWritesLeaveNoFile) {
  HDC dc = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  DOCINFO di{sizeof di, "stopped", nullptr, nullptr, 0};
  SetAbortProc(dc, StopAtOnce);
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  Line(dc, 0, "first");
  EXPECT_EQ(SP_APPABORT, EndPage(dc));
  EXPECT_EQ(SP_ERROR, StartPage(dc)) << "the document is over";
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  SetAbortProc(dc, nullptr);
  di.lpszDocName = "dropped";
  ASSERT_GT(StartDoc(dc, &di), 0);
  StartPage(dc);
  EndPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(2u, docs.size());
  EXPECT_TRUE(docs[0].aborted);
  EXPECT_EQ(1, docs[0].abortCalls);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"first"}}), docs[0].pages);
  EXPECT_TRUE(docs[1].aborted);
  EXPECT_EQ("", docs[1].output);
  EXPECT_TRUE(Files(dir.file("out")).empty());
  // A print folder that cannot be made: one line, SP_ERROR, nothing written.
  testkit::writefile(dir.file("plain"), "");
  setenv(WINAPI_PRINT_DIR_ENV, dir.file("plain/sub").c_str(), 1);
  di.lpszDocName = "lost";
  StartDoc(dc, &di);
  StartPage(dc);
  EndPage(dc);
  testing::internal::CaptureStderr();
  EXPECT_EQ(SP_ERROR, EndDoc(dc));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("print: cannot write " + dir.file("plain/sub") + ": Not a directory\n", err);
  EXPECT_EQ("", harness::PrintedDocuments().back().output);
  EXPECT_EQ(SP_ERROR, StartPage(dc)) << "no document open";
  // Deleting the DC in the middle of a document drops it.
  setenv(WINAPI_PRINT_DIR_ENV, dir.file("out").c_str(), 1);
  di.lpszDocName = "unfinished";
  StartDoc(dc, &di);
  StartPage(dc);
  DeleteDC(dc);
  EXPECT_TRUE(harness::PrintedDocuments().back().aborted);
  EXPECT_TRUE(Files(dir.file("out")).empty());
}

}  // namespace
