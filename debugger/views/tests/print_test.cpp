// TevPrintFile over the layer's printer: the print dialog, the document and
// its pages, the progress dialog and its Cancel, the failure message.
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit.h"
#include "views/print.h"
#include "viewtest.h"

namespace {

struct Print : ViewDialogs {
  HWND main = nullptr;
  void SetUp() override {
    ViewDialogs::SetUp();
    setenv(WINAPI_PRINT_DIR_ENV, temp.path().c_str(), 1);
    main = CreateWindowEx(0, "STATIC", "tev", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                          nullptr, nullptr);
    guiwnds.mainwnd = main;
  }
  void TearDown() override {
    unsetenv(WINAPI_PRINT_DIR_ENV);
    ViewDialogs::TearDown();
  }
  testkit::TempDir temp;
};

// A line source over a list of constant texts; it looks at the frame while
// it is asked and may press the progress dialog's Cancel after some lines.
struct Lines {
  std::vector<const char *> texts;
  size_t next = 0;
  int firsts = 0;
  int cancelafter = -1;
  bool sawdialog = false, mainenabled = true;
  WORD help = 0;
};
const char *source(int first, void *arg, void *user) {
  Lines *l = (Lines *)arg;
  EXPECT_EQ(user, (void *)&l->next);
  l->firsts += first;
  if (printstate.dialog) {
    l->sawdialog = IsWindowVisible(printstate.dialog);
    l->mainenabled = IsWindowEnabled(guiwnds.mainwnd);
    l->help = dlghelpid;
  }
  if ((int)l->next == l->cancelafter) PostMessage(printstate.dialog, WM_COMMAND, PRINT_CANCEL, 0);
  return l->next < l->texts.size() ? l->texts[l->next++] : nullptr;
}

TEST_F(Print, PrintsTheLinesWithoutLineEnds) {
  Lines l;
  // Constant texts: the line ends are cut from a copy.
  l.texts = {"first line\r\n", "\tindented\n", "", "\n", "last\r"};
  WORD help = dlghelpid;
  bool disabled = false;
  harness::OnDialog([&](HWND dlg) {
    disabled = !IsWindowEnabled(GetDlgItem(dlg, chx1));   // print to file
    harness::Press(dlg, IDOK);
  });
  EXPECT_NE(TevPrintFile("Source File", source, &l, &l.next), 0);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(l.firsts, 1);
  EXPECT_TRUE(l.sawdialog);
  EXPECT_FALSE(l.mainenabled);
  EXPECT_EQ(l.help, PRINT_HELPID);
  EXPECT_EQ(dlghelpid, help);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(printstate.dialog, nullptr);
  EXPECT_EQ(boxes, "");
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].name, " Printing Source File");
  EXPECT_FALSE(docs[0].aborted);
  EXPECT_NE(docs[0].output, "");
  ASSERT_EQ(docs[0].pages.size(), 1u);
  const std::vector<std::string> &rows = docs[0].pages[0];
  ASSERT_EQ(rows.size(), 3u);   // empty lines draw nothing
  EXPECT_EQ(rows[0], "first line");
  // The tab stop lies at four of the widest characters.
  EXPECT_EQ(rows[1], "    indented");
  EXPECT_EQ(rows[2], "last");
}

TEST_F(Print, FullPagesAndLongLines) {
  std::string longline(5000, 'w');
  Lines l;
  for (int i = 0; i < 150; i++) l.texts.push_back(i == 70 ? longline.c_str() : "text");
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, IDOK); });
  TevPrintFile("Report", source, &l, &l.next);
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  ASSERT_GE(docs[0].pages.size(), 2u);
  size_t rows = 0;
  bool found = false;
  for (auto &page : docs[0].pages) {
    rows += page.size();
    for (auto &r : page) found |= r == longline;
  }
  EXPECT_EQ(rows, 150u);
  EXPECT_TRUE(found);
  EXPECT_EQ(boxes, "");
}

TEST_F(Print, NothingToPrintAndCancels) {
  // A source without lines: an empty document, no page, no error.
  Lines none;
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, IDOK); });
  EXPECT_NE(TevPrintFile(nullptr, source, &none, &none.next), 0);
  auto docs = harness::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].name, " Printing ");
  EXPECT_TRUE(docs[0].pages.empty());
  EXPECT_FALSE(docs[0].aborted);
  EXPECT_EQ(boxes, "");

  // Cancel in the print dialog: 0 and nothing printed.
  Lines some;
  some.texts = {"a"};
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, IDCANCEL); });
  EXPECT_EQ(TevPrintFile("x", source, &some, &some.next), 0);
  EXPECT_EQ(some.firsts, 0);
  EXPECT_EQ(harness::PrintedDocuments().size(), 1u);

  // Cancel in the progress dialog ends the printing at the next page.
  Lines many;
  for (int i = 0; i < 400; i++) many.texts.push_back("line");
  many.cancelafter = 10;
  harness::OnDialog([](HWND dlg) { harness::Press(dlg, IDOK); });
  EXPECT_NE(TevPrintFile("Source File", source, &many, &many.next), 0);
  EXPECT_EQ(boxes, "Error: Error while Printing, Print Cancelled|");
  docs = harness::PrintedDocuments();
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_TRUE(docs[1].aborted);
  EXPECT_EQ(docs[1].pages.size(), 1u);
  EXPECT_LT(many.next, many.texts.size());
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(printstate.dialog, nullptr);
}

}  // namespace
