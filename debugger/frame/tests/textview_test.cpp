// Display buffers and the text-view core: appends and their failures, the
// line walks over in-band bytes, measuring, patching, the top-line rules
// and the view messages on a real window; tevprobe buffer and append.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/config.h"
#include "frame/displaybuf.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "frame/textview.h"
#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Texts handed to the capture hook, in order of arrival. SetUp empties the vector, so a test finds
// its own reports here and can check their number as well as their wording.
std::vector<std::string> errors;
// Stores a copy of the text, so the reported pointer need not outlive the call.
int takeerror(const char *text) {
  errors.push_back(text);
  return 1;
}

// Runs each buffer test with error reports diverted into errors. TearDown takes out the capture
// and also puts the allocator back, so a test that stops at a failed ASSERT cannot leave nomemory
// installed for the tests after it.
class Buffers : public ::testing::Test {
 protected:
  void SetUp() override {
    errors.clear();
    SetErrorCapture(takeerror);
  }
  void TearDown() override {
    SetErrorCapture(nullptr);
    SetDisplayRealloc(nullptr);
  }
};

// Free space is capacity less length less one byte for the NUL, which is why 8 bytes start with 7
// free. Ten characters need 11 bytes, so the capacity doubles once to 16 and leaves 16 - 10 - 1 =
// 5.
TEST_F(Buffers, AppendDoublesAndKeepsTheNul) {
  DisplayBuffer b;
  ASSERT_TRUE(InitDisplayBuffer(&b, 8));
  EXPECT_EQ(b.free, 7u);
  // The null pointer ends the argument list; an empty string in the middle adds nothing and must
  // not end it early.
  ASSERT_TRUE(AppendDisplayText(&b, "01234", "", "56789", nullptr));
  EXPECT_EQ(b.capacity, 16u);
  EXPECT_EQ(b.length, 10u);
  EXPECT_EQ(b.free, 5u);
  // The write position stays on the NUL, where the next append begins.
  EXPECT_EQ(b.wpos, b.text + 10);
  EXPECT_STREQ(b.text, "0123456789");
  // Exactly filling the free space needs no growth.
  ASSERT_TRUE(AppendDisplayText(&b, "abcde", nullptr));
  EXPECT_EQ(b.capacity, 16u);
  EXPECT_EQ(b.free, 0u);
  // Length is 15 and free is 0 here, so even one character needs a 17th byte and doubles the
  // capacity to 32.
  ASSERT_TRUE(AppendDisplayText(&b, "f", nullptr));
  EXPECT_EQ(b.capacity, 32u);
  EXPECT_STREQ(b.text, "0123456789abcdef");
  FreeDisplayBuffer(&b);
  EXPECT_EQ(b.text, nullptr);
  EXPECT_TRUE(errors.empty());
}

// Doubling zero would stay at zero, so the first growth takes the exact need: 10 characters and
// the NUL make 11. From then on doubling applies again, and one more character gives 22.
TEST_F(Buffers, CapacityZeroGrowsToWhatIsNeeded) {
  DisplayBuffer b;
  ASSERT_TRUE(InitDisplayBuffer(&b, 0));
  // Even with no capacity the text pointer can be read as an empty string, so callers need no null
  // check after a successful init.
  ASSERT_NE(b.text, nullptr);
  EXPECT_STREQ(b.text, "");
  ASSERT_TRUE(AppendDisplayText(&b, "0123456789", nullptr));
  EXPECT_EQ(b.capacity, 11u);
  EXPECT_EQ(b.free, 0u);
  ASSERT_TRUE(AppendDisplayText(&b, "x", nullptr));
  EXPECT_EQ(b.capacity, 22u);
  EXPECT_STREQ(b.text, "0123456789x");
  FreeDisplayBuffer(&b);
  // Nothing to append from an empty start allocates nothing.
  ASSERT_TRUE(InitDisplayBuffer(&b, 0));
  EXPECT_TRUE(AppendDisplayText(&b, "", nullptr));
  EXPECT_EQ(b.capacity, 0u);
  FreeDisplayBuffer(&b);
}

// Takes the place of the display realloc and fails each request, whatever its size.
void *nomemory(void *, size_t) { return nullptr; }

// A buffer of 4 holding "abc" is full, so the next append must grow and meets the failing
// allocator. The buffer then drops its text and length and stays unusable, with one error report
// for the whole episode.
TEST_F(Buffers, FailedGrowthReportsOnceAndGivesUp) {
  DisplayBuffer b;
  ASSERT_TRUE(InitDisplayBuffer(&b, 4));
  ASSERT_TRUE(AppendDisplayText(&b, "abc", nullptr));
  SetDisplayRealloc(nomemory);
  EXPECT_FALSE(AppendDisplayText(&b, "defg", nullptr));
  EXPECT_EQ(b.text, nullptr);
  EXPECT_EQ(b.length, 0u);
  SetDisplayRealloc(nullptr);
  // The normal allocator is back, so this failure comes from the state of the buffer alone. It
  // adds no second report, which the comparison of the whole errors vector below proves.
  EXPECT_FALSE(AppendDisplayText(&b, "x", nullptr));
  EXPECT_EQ(b.text, nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{"Out of memory for Window Display"});
  // Freeing a buffer that has already given up its text has to work too.
  FreeDisplayBuffer(&b);
  // The same from a buffer that never had memory of its own.
  errors.clear();
  ASSERT_TRUE(InitDisplayBuffer(&b, 0));
  SetDisplayRealloc(nomemory);
  EXPECT_FALSE(AppendDisplayText(&b, "abc", nullptr));
  EXPECT_EQ(b.text, nullptr);
  EXPECT_EQ(errors.size(), 1u);
}

// The fields obey the usual rule, free = capacity - length - 1 = 3. Ten more characters and the
// NUL need UINT32_MAX + 7 bytes; in 32 bits that sum would wrap to 6 and look as if it fitted.
TEST_F(Buffers, LengthPastFourGigabytesFailsLikeAFailedGrowth) {
  // A buffer that claims to be nearly full at the largest length: the
  // append must fail before it touches the text.
  DisplayBuffer b{};
  b.text = (char *)malloc(16);
  b.capacity = UINT32_MAX;
  b.length = UINT32_MAX - 4;
  b.free = 3;
  // The real block has 16 bytes, so the write position cannot sit at the claimed length; it points
  // to the start of the block.
  b.wpos = b.text;
  EXPECT_FALSE(AppendDisplayText(&b, "0123456789", nullptr));
  EXPECT_EQ(b.text, nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{"Out of memory for Window Display"});
}

// ------------------------------------------------------------ line walks
std::string copy(const char *text, int64_t line, int form, int tab = 4) {
  // The first call has no buffer and just counts. The second call writes and must return the same
  // count, since callers size their buffers from the first.
  int64_t n = CopyTextLine(text, line, form, tab, nullptr);
  // Eight spare marks after the expected end show any byte written too far, a closing NUL
  // included: the copy is not terminated.
  std::string s((size_t)n + 8, '#');
  EXPECT_EQ(CopyTextLine(text, line, form, tab, s.data()), n);
  // Nothing is written past the count.
  EXPECT_EQ(s.substr((size_t)n), "########");
  return s.substr(0, (size_t)n);
}

// Each row gives one line in its three forms: raw bytes, TABs expanded, and TABs expanded with the
// colour pairs dropped. Line numbers start at 1, and a line that does not exist copies nothing,
// just as an empty one does.
TEST(TextWalk, CopiesInEveryForm) {
  struct Case {
    const char *text;
    int64_t line;
    int tab;
    const char *raw, *tabs, *plain;
  } cases[] = {
      {"ab\ncd", 2, 4, "cd", "cd", "cd"},
      {"ab\ncd", 0, 4, "", "", ""},
      {"ab\ncd", -1, 4, "", "", ""},
      {"ab\ncd", 3, 4, "", "", ""},
      {"ab\n", 2, 4, "", "", ""},
      {"ab\r\ncd", 1, 4, "ab", "ab", "ab"},
      {"abc\tX", 1, 8, "abc\tX", "abc     X", "abc     X"},
      {"a\x01\x02" "b", 1, 4, "a\x01\x02" "b", "a\x01\x02" "b", "ab"},
      // A colour index that is LF or CR ends nothing.
      {"a\x01\nb\nc", 1, 4, "a\x01\nb", "a\x01\nb", "ab"},
      {"a\x01\nb\nc", 2, 4, "c", "c", "c"},
      {"\x01\r\tx", 1, 4, "\x01\r\tx", "\x01\r  x", "    x"},
      // Marks are bytes of the line; a pair cut by the end of the text stays one byte.
      {"\x0f" "ab\x15" "F", 1, 4, "\x0f" "ab\x15" "F", "\x0f" "ab\x15" "F", "\x0f" "ab\x15" "F"},
      {"ab\x01", 1, 4, "ab\x01", "ab\x01", "ab\x01"},
      {"\n\nx", 2, 4, "", "", ""},
      {"\n\nx", 3, 4, "x", "x", "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)) + " line " + std::to_string(c.line));
    EXPECT_EQ(copy(c.text, c.line, LINE_RAW, c.tab), c.raw);
    // A colour pair counts as two columns in this form. In the row with a CR as colour index the
    // TAB starts at column 2 and adds two blanks up to 4, while the plain form starts at column 0
    // and adds four.
    EXPECT_EQ(copy(c.text, c.line, LINE_TABS, c.tab), c.tabs);
    EXPECT_EQ(copy(c.text, c.line, LINE_PLAIN, c.tab), c.plain);
  }
  EXPECT_EQ(CopyTextLine(nullptr, 1, LINE_RAW, 4, nullptr), 0);
}

// Measuring counts display columns, so marks, CRs and colour pairs have no width here, unlike in
// the expanded copy. With line numbers "a<TAB>b" gives 5 columns, plus one digit and one blank, 7
// in all.
TEST(TextWalk, Measures) {
  struct Case {
    const char *text;
    int tab, numbers;
    int64_t lines, widest;
  } cases[] = {
      {"", 4, 0, 0, 0},
      {"abc", 4, 0, 1, 3},
      {"ab\n", 4, 0, 1, 2},
      {"ab\n\n", 4, 0, 2, 2},
      {"a\tb\ncdefgh", 4, 0, 2, 6},
      {"a\tb\ncd", 8, 0, 2, 9},
      {"\x0f\x0e\x13\x1a" "x\r\x01\x05" "y\n", 4, 0, 1, 2},
      // Colour pairs whose index is LF: one line of no columns.
      {"\x01\n\x01\n", 4, 0, 1, 0},
      // Line numbers: the last line's digits plus one in front of each line
      // (line 1 of ten lines too), tab stops on the text.
      {"x\nx\nx\nx\nx\nx\nx\nx\nx\nx", 4, 1, 10, 4},
      {"abcdef\nx\nx\nx\nx\nx\nx\nx\nx\nx", 4, 1, 10, 9},
      {"a\tb", 4, 1, 1, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    TextMeasure m = MeasureText(c.text, c.tab, c.numbers);
    EXPECT_EQ(m.lines, c.lines);
    EXPECT_EQ(m.widest, c.widest);
  }
  // A null text measures as an empty one.
  EXPECT_EQ(MeasureText(nullptr, 4, 0).lines, 0);
}

// A patch overwrites bytes in place and returns how many it wrote. It is cut at the end of the
// line, so the LFs and the closing NUL stay where they are and the line numbers remain valid.
TEST(TextWalk, PatchStaysInsideItsLine) {
  char text[] = "abc\nde\nfg";
  EXPECT_EQ(PatchTextLine(text, 2, "XYZW", 4), 2);
  EXPECT_STREQ(text, "abc\nXY\nfg");
  // The last line has no LF; here the NUL sets the limit.
  EXPECT_EQ(PatchTextLine(text, 3, "QRS", 3), 2);
  EXPECT_STREQ(text, "abc\nXY\nQR");
  // A patch shorter than its line leaves the rest of the line alone.
  EXPECT_EQ(PatchTextLine(text, 1, "12", 1), 1);
  EXPECT_STREQ(text, "1bc\nXY\nQR");
  // Lines past the end or before the first are ignored, and the text stays as it was.
  EXPECT_EQ(PatchTextLine(text, 4, "z", 1), 0);
  EXPECT_EQ(PatchTextLine(text, 0, "z", 1), 0);
  EXPECT_STREQ(text, "1bc\nXY\nQR");
}

// ------------------------------------------------------ the view messages
std::string lines(int n) {
  // Each line ends with LF and nothing follows the last one, so n is also the line count the view
  // should report.
  std::string s;
  for (int i = 1; i <= n; i++) s += "line " + std::to_string(i) + "\n";
  return s;
}

// A view state without a window. The constructor fills the buffer, sets the visible lines and then
// sends VM_RELAYOUT, because the top-line rules work on the line count which that message
// measures. The destructor frees the buffer, also when a test has freed it before.
struct View {
  TextViewState v{};
  explicit View(const std::string &text, int visible) {
    InitDisplayBuffer(&v.text, 16);
    AppendDisplayText(&v.text, text.c_str(), nullptr);
    v.vislines = visible;
    send(VM_RELAYOUT, 0, 0);
  }
  ~View() { FreeDisplayBuffer(&v.text); }
  // Passes a message straight to the core, by default with no pane, and expects the core to claim
  // it. The result starts at -1, so an answer of 0 has really been set by the core.
  LRESULT send(UINT msg, WPARAM wp, LPARAM lp, HWND pane = nullptr, int traits = 0) {
    LRESULT r = -1;
    EXPECT_TRUE(TextViewMessage(pane, &v, msg, wp, lp, traits, &r)) << msg;
    return r;
  }
};

// With 40 lines and 10 visible the last top line is 30. VM_SHOWLINE leaves the view alone while
// the line lies between top + 3 and top + 7; otherwise the new top is the line less 3, held to the
// range 0 to 30.
TEST(TextViewCore, TopLineRules) {
  View view(lines(40), 10);
  EXPECT_EQ(view.send(VM_GETLINECOUNT, 0, 0), 40);
  struct Step {
    UINT msg;
    LPARAM line;
    int top;
  } steps[] = {
      {VM_SETTOPLINE, 99, 30},  {VM_SETTOPLINE, 12, 12}, {VM_SETTOPLINE, -5, 0},
      {VM_SHOWLINE, 5, 0},       // well inside: nothing moves
      {VM_SHOWLINE, 8, 5},       // near the bottom edge
      {VM_SHOWLINE, 10, 5},      // inside again
      {VM_SHOWLINE, 6, 3},       // near the top edge
      {VM_SHOWLINE, 2, 0},       {VM_SHOWLINE, 40, 30},
      {VM_LAYOUT, 20, 17},       {VM_RELAYOUT, 3, 0},   {VM_RELAYOUT, 4, 1},
  };
  for (const Step &s : steps) {
    view.send(s.msg, 0, s.line);
    EXPECT_EQ(view.v.topline, s.top) << s.msg << " " << s.line;
  }
  // Centring: client height / line height + 1 lines (here 1-pixel lines).
  view.v.clienth = 9;
  view.send(VM_CENTERLINE, 0, 20);
  EXPECT_EQ(view.v.topline, 15);
  view.send(VM_CENTERLINE, 0, 2);
  EXPECT_EQ(view.v.topline, 0);
  // Now 101 lines fit, more than the 40 there are, so the view goes to the top whatever line is
  // asked for.
  view.v.clienth = 100;
  view.send(VM_CENTERLINE, 0, 30);
  EXPECT_EQ(view.v.topline, 0);

  // Three lines in a view of ten: fitting the top line gives 3 - 10 = -7, which is raised to 0.
  View shorter("a\nb\nc", 10);
  EXPECT_EQ(shorter.send(VM_GETLINECOUNT, 0, 0), 3);
  shorter.send(VM_SETTOPLINE, 0, 2);
  EXPECT_EQ(shorter.v.topline, 0);
  View empty("", 10);
  EXPECT_EQ(empty.send(VM_GETLINECOUNT, 0, 0), 0);
  // With the buffer freed the text is null, and the queries must answer 0 and leave the caller's
  // buffer alone.
  FreeDisplayBuffer(&empty.v.text);
  EXPECT_EQ(empty.send(VM_GETLINECOUNT, 0, 0), 0);
  char buf[4];
  EXPECT_EQ(empty.send(VM_GETLINE, 1, (LPARAM)buf), 0);
}

// The first line has 4 raw bytes and 5 columns once the TAB runs from column 2 to 4. The second
// begins with a colour pair, which the plain copy leaves out.
TEST(TextViewCore, CopiesPatchAndSelect) {
  View view("ab\tc\n\x01\x03" "de\nfg", 10);
  // The core reads the tab width from the shared settings at each message, so setting it after the
  // view was built still counts.
  lookcfg.tabwidth = 4;
  char buf[16];
  EXPECT_EQ(view.send(VM_LINEWIDTH, 1, 0), 4);
  EXPECT_EQ(view.send(VM_LINEWIDTHTABS, 1, 0), 5);
  EXPECT_EQ(view.send(VM_GETLINETABS, 1, (LPARAM)buf), 5);
  // The copy has no closing NUL, so the string is built from the returned count.
  EXPECT_EQ(std::string(buf, 5), "ab  c");
  EXPECT_EQ(view.send(VM_GETPLAINLINE, 2, (LPARAM)buf), 2);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_EQ(view.send(VM_GETLINE, 1, 0), 0);   // no buffer: nothing copied
  // Three bytes for the two-byte line "fg": the third is dropped.
  PatchLine patch{"XYZ", 3};
  view.send(VM_PATCHLINE, 3, (LPARAM)&patch);
  EXPECT_STREQ(view.v.text.text, "ab\tc\n\x01\x03" "de\nXY");
  // The high word of the argument is added to the end already stored, 2 + 4 = 6, while line and
  // column are replaced.
  view.v.selend = 2;
  view.send(VM_SELECTLINE, 3, MAKELPARAM(1, 4));
  EXPECT_EQ(view.v.selline, 3);
  EXPECT_EQ(view.v.selcol, 1);
  EXPECT_EQ(view.v.selend, 6);
  LRESULT r;
  // Keys and scroll-bar updates are left to the pane's own procedure, and the core says so by
  // returning 0.
  EXPECT_FALSE(TextViewMessage(nullptr, &view.v, VM_KEY, 'a', 0, 0, &r));
  EXPECT_FALSE(TextViewMessage(nullptr, &view.v, VM_UPDATESCROLL, 0, 0, 0, &r));
}

// Drives the core directly because View passes no traits, and the line-number trait is what brings
// in the gutter and the extra columns. The address column adds 9 and the count column its width
// plus one, here 5 + 1.
TEST(TextViewCore, SourceMeasureAddsColumns) {
  TextViewState v{};
  InitDisplayBuffer(&v.text, 0);
  AppendDisplayText(&v.text, "int x;\n\tx++;\n", nullptr);
  v.countwidth = 5;
  v.addrcol = 1;
  v.colmode = COLS_EXECUTIONS;
  lookcfg.tabwidth = 4;
  LRESULT r;
  TextViewMessage(nullptr, &v, VM_RELAYOUT, 0, 0, TV_LINENUMBERS, &r);
  EXPECT_EQ(v.linecount, 2);
  EXPECT_EQ(v.widest, 10);            // "2 " and the TAB to 4, then "x++;"
  EXPECT_EQ(v.totalcols, 10 + 9 + 6);
  // A view with neither column takes the main frame's coverage choice.
  v.addrcol = 0;
  v.colmode = 0;
  lookcfg.coverage = COLS_TIMING;
  TextViewMessage(nullptr, &v, VM_RELAYOUT, 0, 0, TV_LINENUMBERS, &r);
  EXPECT_EQ(v.colmode, COLS_TIMING);
  EXPECT_EQ(v.totalcols, 16);
  // The settings are shared by all tests in the program, so the coverage choice is put back.
  lookcfg.coverage = COLS_ICONIC;
  FreeDisplayBuffer(&v.text);
}

// A pane whose procedure calls the core and counts the scroll-bar updates
// the core sends it.
int updates;
// Messages that arrive during creation find no state word yet and go to DefWindowProc. The traits
// come from another window word, so a test can change them between two messages.
LRESULT CALLBACK pane(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto *v = (TextViewState *)GetWindowLongPtr(h, WW_PANE_STATE);
  LRESULT r;
  if (msg == VM_UPDATESCROLL) updates++;
  if (v && TextViewMessage(h, v, msg, wp, lp, (int)GetWindowLongPtr(h, WW_PANE_MENUBAR), &r)) return r;
  return DefWindowProc(h, msg, wp, lp);
}

// Tells whether the window waits for painting and where. The FALSE argument keeps the background
// from being erased, and the update region stays in place for the next check.
bool pending(HWND h, RECT *r = nullptr) {
  RECT u;
  bool got = GetUpdateRect(h, &u, FALSE);
  if (r) *r = u;
  return got;
}

// Watches the core through what it does to a real window: the update region and the count of
// scroll-bar messages. Each Pump lets the pending paint run, so that the next check sees the
// effect of one message alone.
TEST(TextViewCore, MessagesOnAWindow) {
  harness::Reset();
  WNDCLASS wc{};
  wc.lpfnWndProc = pane;
  // Reserves the window words that hold the state pointer and the traits; storing them needs this
  // extra space.
  wc.cbWndExtra = WW_PANE_WORDS;
  wc.lpszClassName = "TESTPANE";
  RegisterClass(&wc);
  HWND parent = CreateWindowEx(0, "STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  HWND h = CreateWindowEx(0, "TESTPANE", "", WS_CHILD | WS_VISIBLE, 10, 20, 200, 150, parent, nullptr, nullptr,
                          nullptr);
  View view(lines(40), 10);
  SetWindowLongPtr(h, WW_PANE_STATE, (LONG_PTR)&view.v);
  harness::Pump();
  updates = 0;

  // Not painted yet: positioning does not repaint.
  SendMessage(h, VM_SETTOPLINE, 0, 5);
  EXPECT_FALSE(pending(h));
  view.v.flags |= VIEW_PAINTED;
  SendMessage(h, VM_SETTOPLINE, 0, 6);
  EXPECT_TRUE(pending(h));
  harness::Pump();
  // A selected line repaints its own strip only.
  HDC dc = GetDC(h);
  // The view has no font yet, so the core measures with the font of a fresh DC, and so does this.
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(h, dc);
  SendMessage(h, VM_SELECTLINE, 9, 0);
  RECT u;
  ASSERT_TRUE(pending(h, &u));
  EXPECT_EQ(u.top, 2 * tm.tmHeight);
  EXPECT_EQ(u.bottom, 3 * tm.tmHeight);
  harness::Pump();
  SendMessage(h, VM_SELECTLINE, 30, 0);   // out of view
  EXPECT_FALSE(pending(h));

  // A new font or colour updates the bars once; the same again does nothing.
  HFONT font = (HFONT)GetStockObject(ANSI_FIXED_FONT);
  SendMessage(h, VM_SETFONT, (WPARAM)font, 0x123456);
  SendMessage(h, VM_SETFONT, (WPARAM)font, 0x123456);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(view.v.textcolor, 0x123456u);
  harness::Pump();

  // VM_LAYOUT keeps the window in its place and updates its bars, unless
  // it is the main source pane.
  SendMessage(h, VM_LAYOUT, 0, 1);
  EXPECT_EQ(updates, 2);
  RECT r;
  GetWindowRect(h, &r);
  // GetWindowRect answers in screen coordinates, while the position given at creation was relative
  // to the parent.
  MapWindowPoints(nullptr, parent, (POINT *)&r, 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 200);
  SetWindowLongPtr(h, WW_PANE_MENUBAR, TV_KEEPPLACE);
  SendMessage(h, VM_LAYOUT, 0, 1);
  EXPECT_EQ(updates, 2);
  // From here the pane has no state, so messages sent to it during the cleanup go to DefWindowProc
  // and no longer reach the local view.
  SetWindowLongPtr(h, WW_PANE_STATE, 0);
  harness::Reset();
}

// ------------------------------------------------------------- tevprobe
std::string probe(const std::string &args) { return quote(tooldir() + "/tevprobe") + " " + args; }

// Runs the tool on a file and compares its whole output. A copied line is printed after its byte
// count, and the operations are answered in the order given.
TEST(TevProbe, BufferAnswersTheViewMessages) {
  TempDir d;
  struct Case {
    const char *text, *args, *out;
  } cases[] = {
      {"ab\ncd", "line 2 line 0 count measure", "2 cd\n0 \n2\nlines 2 widest 2\n"},
      {"abc", "count line 1 line 2", "1\n3 abc\n0 \n"},
      {"", "count measure width 1", "0\nlines 0 widest 0\n0\n"},
      {"abc\tX", "-t 8 widthtabs 1 width 1 linetabs 1 plain 1", "9\n5\n9 abc     X\n9 abc     X\n"},
      {"a\x01\x02" "b", "width 1 plain 1 widthtabs 1", "4\n2 ab\n4\n"},
      {"x\r\n\ty\n", "-t 3 line 1 linetabs 2 measure", "1 x\n4    y\nlines 2 widest 4\n"},
      // Text after a NUL is not the view's.
      {"ab\n", "count", "1\n"},
  };
  for (const Case &c : cases) {
    std::string file = d.file("text");
    // The row whose only operation is count gets a NUL and two more lines behind its text. The
    // length of 7 is given because the literal starts with the NUL and would otherwise be taken as
    // empty.
    writefile(file, std::string(c.text) + (strcmp(c.args, "count") ? "" : std::string("\0cd\nef\n", 7)));
    std::string args = c.args;
    std::string opts, ops = args;
    // Options go before the file name and operations after it. The search starts at the option's
    // value, index 3, and so finds the blank behind it: "-t 8 width 1" splits after the 8.
    if (args[0] == '-') {
      size_t cut = args.find(' ', 3);
      opts = args.substr(0, cut) + " ";
      ops = args.substr(cut + 1);
    }
    RunResult r = run(probe("buffer " + opts + quote(file) + " " + ops));
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
  }
}

TEST(TevProbe, BufferTopLines) {
  TempDir d;
  writefile(d.file("forty"), lines(40));
  RunResult r = run(probe("buffer " + quote(d.file("forty")) + " top 99 show 35 show 20 top 5 show 8 top -3"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "30\n30\n17\n5\n5\n0\n");
  r = run(probe("buffer -v 4 " + quote(d.file("forty")) + " top 99 show 3 show 39"));
  EXPECT_EQ(r.out, "36\n0\n36\n");
}

// A file that cannot be read, a directory included, gets its own message, while a wrong command
// line gets the usage text. Both end with status 2.
TEST(TevProbe, BufferAndAppendErrors) {
  TempDir d;
  writefile(d.file("t"), "ab\n");
  RunResult r = run(probe("buffer " + quote(d.file("missing")) + " count"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tevprobe: cannot read " + d.file("missing") + "\n");
  r = run(probe("buffer " + quote(d.path()) + " count"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tevprobe: cannot read " + d.path() + "\n");
  for (std::string ops : {"count frob", "line", "line x", "width 1 top", "-t 0 F count", "-v x F count", "",
                          "-t 4"}) {
    // An F marks where the file name belongs. Without one the name goes in front, except for "-t
    // 4", which is meant to have no file at all.
    size_t f = ops.find('F');
    if (f != std::string::npos) ops.replace(f, 1, quote(d.file("t")));
    else if (ops != "-t 4") ops = quote(d.file("t")) + " " + ops;
    r = run(probe("buffer " + ops));
    EXPECT_EQ(r.status, 2) << ops;
    // "count frob" starts with a valid operation and still prints nothing, so the operations are
    // checked before the first one runs.
    EXPECT_EQ(r.out, "") << ops;
    EXPECT_NE(r.err.find("usage: tevprobe"), std::string::npos) << ops;
  }
  // 4294967296 is one more than a 32-bit capacity can hold, and it is refused instead of wrapping
  // to 0.
  for (const char *args : {"append", "append x", "append -1 a", "append 4294967296 a"}) {
    r = run(probe(args));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: tevprobe"), std::string::npos) << args;
  }
}

// The texts go in with a single append, which shows from a capacity of 0: 11 characters and the
// NUL give 12, where two appends would give 11 and then 22. From 3 the capacity doubles through 6
// and 12 to 24, the first that holds 18 bytes.
TEST(TevProbe, Append) {
  struct Case {
    const char *args, *out;
  } cases[] = {
      {"8 0123456789", "capacity 16 length 10 free 5\n"},
      {"8 0123 456", "capacity 8 length 7 free 0\n"},
      {"0 0123456789 x", "capacity 12 length 11 free 0\n"},
      {"0", "capacity 0 length 0 free 0\n"},
      {"3 abcdefghijklmnopq", "capacity 24 length 17 free 6\n"},
  };
  for (const Case &c : cases) {
    RunResult r = run(probe(std::string("append ") + c.args));
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

}  // namespace
