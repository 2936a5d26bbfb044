// Global memory and the text clipboard, with the edit control's cut, copy and paste.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test is bracketed by harness::Reset, so clipboard contents, open state and windows from one
// test cannot reach the next.
class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { harness::Reset(); }
  void TearDown() override { harness::Reset(); }
};

// A size of 0 measures the text and includes its NUL; any other size copies exactly that many
// bytes, which lets a text carry NULs inside it. The caller owns the block until SetClipboardData
// accepts it.
HGLOBAL Block(const char *text, size_t size = 0) {
  HGLOBAL m = GlobalAlloc(GHND, size ? size : strlen(text) + 1);
  memcpy(GlobalLock(m), text, size ? size : strlen(text) + 1);
  GlobalUnlock(m);
  return m;
}

std::string ClipText() {
  EXPECT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  std::string t = h ? std::string((const char *)GlobalLock(h)) : std::string("<none>");
  CloseClipboard();
  return t;
}

TEST_F(Clipboard, TextIsTakenToItsFirstNulWithCrLfLinesAndTheBlockBelongsToIt) {
  EXPECT_EQ(0, CountClipboardFormats());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  // 18 bytes: 12 up to "end", the inner NUL, the 4 of "tail" and the literal's own NUL.
  HGLOBAL m = Block("one\ntwo\r\nend\0tail", 18);
  EXPECT_EQ(m, SetClipboardData(CF_TEXT, m));
  EXPECT_TRUE(CloseClipboard());
  // GlobalFree answers the handle itself when it fails and null when it succeeds.
  EXPECT_EQ(m, GlobalFree(m)) << "the clipboard's block cannot be freed by the program";
  // The lone \n gains a \r, the existing \r\n is not doubled, and "tail" after the NUL is dropped.
  EXPECT_EQ("one\r\ntwo\r\nend", ClipText());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  // One block set as CF_TEXT counts twice because it is offered as CF_OEMTEXT as well.
  EXPECT_EQ(2, CountClipboardFormats());
}

TEST_F(Clipboard, RefusesOtherFormatsAndCallsWithoutOpening) {
  HGLOBAL m = Block("x");
  EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, m)) << "not open";
  EXPECT_FALSE(EmptyClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(nullptr, SetClipboardData(CF_BITMAP, m));
  EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, (HANDLE)12345)) << "not a block";
  EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
  CloseClipboard();
  EXPECT_EQ(nullptr, GlobalFree(m)) << "a refused block stays the program's";
  EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT)) << "closed";
}

TEST_F(Clipboard, GlobalBlocksGrowZeroedAndStaleHandlesFail) {
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_EQ(4u, GlobalSize(m));
  memcpy(GlobalLock(m), "abcd", 4);
  EXPECT_EQ(m, GlobalReAlloc(m, 8, GMEM_MOVEABLE | GMEM_ZEROINIT));
  // Lock again after growing: the handle stays the same, but the memory behind it may have moved.
  const char *p = (const char *)GlobalLock(m);
  EXPECT_EQ(0, memcmp(p, "abcd\0\0\0\0", 8));
  EXPECT_EQ(nullptr, GlobalFree(m));
  EXPECT_EQ(nullptr, GlobalLock(m));
  EXPECT_EQ(0u, GlobalSize(m));
  EXPECT_EQ(nullptr, GlobalReAlloc(m, 2, 0));
}

TEST_F(Clipboard, EditCopyCutAndPasteGoThroughIt) {
  HWND top = CreateWindow("STATIC", "top", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND a = CreateWindow("EDIT", "hello world", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, (HMENU)1, nullptr, nullptr);
  HWND b = CreateWindow("EDIT", "<>", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, top, (HMENU)2, nullptr, nullptr);
  HWND pw = CreateWindow("EDIT", "secret", WS_CHILD | ES_PASSWORD, 0, 60, 100, 20, top, (HMENU)3, nullptr, nullptr);
  // Characters 6 to 11 of "hello world" are "world".
  SendMessage(a, EM_SETSEL, 6, 11);
  SendMessage(a, WM_COPY, 0, 0);
  EXPECT_EQ("world", ClipText());
  EXPECT_EQ(a, GetClipboardOwner());
  // Equal ends make a caret between < and >, so the paste inserts and replaces nothing.
  SendMessage(b, EM_SETSEL, 1, 1);
  SendMessage(b, WM_PASTE, 0, 0);
  EXPECT_EQ("<world>", harness::Text(b));
  SendMessage(a, EM_SETSEL, 0, 6);
  SendMessage(a, WM_CUT, 0, 0);
  EXPECT_EQ("world", harness::Text(a));
  EXPECT_EQ("hello ", ClipText());
  // 0 and -1 select the whole text, so an unchanged clipboard is due to the password style and not
  // to an empty selection.
  SendMessage(pw, EM_SETSEL, 0, -1);
  SendMessage(pw, WM_COPY, 0, 0);
  EXPECT_EQ("hello ", ClipText()) << "a password is never copied";
  // A single-line edit takes the first line of a multi-line text.
  HGLOBAL m = Block("first\nsecond");
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, m);
  CloseClipboard();
  SetWindowText(b, "");
  SendMessage(b, WM_PASTE, 0, 0);
  EXPECT_EQ("first", harness::Text(b));
  DestroyWindow(top);
}

TEST_F(Clipboard, ResetForgetsIt) {
  HGLOBAL m = Block("x");
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_TEXT, m);
  CloseClipboard();
  harness::Reset();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(OpenClipboard(nullptr)) << "left closed";
  CloseClipboard();
}

}  // namespace
