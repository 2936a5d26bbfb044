// The list windows in a whole debugger started in-process over the layer's
// harness, on a C program of two files made by the tool chain: the file and
// function lists with their links, switches, Save and Print; the symbol
// list and its popup; the application map; and the list window itself
// (view messages, scroll bars, keys, closing before a load).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "model/program.h"
#include "model/scopes.h"
#include "testkit.h"
#include "frametest.h"
#include "views/listwin.h"

using namespace testkit;

namespace {

// The addresses the tests expect depend on this text. The start-up file's three words fill 0x1000
// to 0x100b, so f begins at 0x100c, and a change to f or main moves what follows.
const char kMainC[] =
    "int total;\n"
    "int g(int a);\n"
    "int h(int a, int b);\n"
    "int f(int x)\n"
    "{\n"
    "\treturn g(x) + 1;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "\ttotal = f(2);\n"
    "\treturn h(total, 3);\n"
    "}\n";
// Linked after main.c, so g and h come last in .text, at 0x107c and 0x1094.
const char kUtilC[] =
    "int g(int a)\n"
    "{\n"
    "\treturn a * 2;\n"
    "}\n"
    "int h(int a, int b)\n"
    "{\n"
    "\treturn a + b;\n"
    "}\n";

// The program is built once for the suite and shared through dir, while each test starts a
// debugger of its own on it. A test that changes the program's records or symbols does so in that
// debugger's memory, not in the files.
class ListWindows : public ::testing::Test {
 protected:
  inline static TempDir *dir;
  static void SetUpTestSuite() {
    dir = new TempDir;
    buildcprogram(*dir, {{"main.c", kMainC}, {"util.c", kUtilC}});
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override { framesetup(dir->path()); }
  void TearDown() override { frameteardown(); }
  // The debugger on the program; body runs once the message loop waits.
  void start(std::function<void()> body) {
    std::string cmdline = "-b -v -p " + dir->path() + " " + dir->file("prog.out");
    harness::WhenIdle([body] {
      // A failed ASSERT returns from the body alone, so the close below is still sent and
      // TevWinMain can return. The window is tested first because the body may have closed it.
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

// Text of the painted row n, counted from 0, without trailing blanks. Rows are 15 pixels high, so
// row 2 is the one at y 30. A row that was not painted gives "-", which differs from a blank row's
// empty text.
std::string row(HWND list, int n) {
  for (const harness::Row &r : harness::Rows(list))
    if (r.y == n * 15) {
      std::string t = r.text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    }
  return "-";
}

std::vector<std::string> rows(HWND list) {
  std::vector<std::string> out;
  for (const harness::Row &r : harness::Rows(list)) out.push_back(row(list, r.y / 15));
  return out;
}

// The foreground colour of the cell at a column of a row, or -1.
long fgat(HWND list, int line, int col) {
  // Cells are 8 pixels wide: column 9 is x 72, and the run that covers it gives the colour.
  for (const harness::Run &r : harness::Runs(list))
    if (r.y == line * 15 && col * 8 >= r.x && col * 8 < r.x + 8 * (int)r.text.size()) return (long)r.fg;
  return -1;
}

// The point lies 3 pixels right of and 7 below the cell's corner, so that it falls inside the
// cell: column 11 of row 2 is (91, 37).
LPARAM cell(int col, int line) { return MAKELPARAM(col * 8 + 3, line * 15 + 7); }

void dblclick(HWND list, int col, int line, int keys = 0) {
  SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON | keys, cell(col, line));
  harness::Pump();
}

// The line as stored, with its colour and link bytes. Lines count from 1 here but rows from 0, so
// rawline 3 is row 2. The width message gives the size to reserve, and the result of VM_GETLINE
// cuts the string to what was copied.
std::string rawline(HWND list, int line) {
  std::string s((size_t)SendMessage(list, VM_LINEWIDTH, line, 0), '\0');
  s.resize((size_t)SendMessage(list, VM_GETLINE, line, (LPARAM)s.data()));
  return s;
}

HWND hostnamed(const char *title) { return harness::FindOne("LISTHOST", title); }
// A missing host gives null, so the caller's ASSERT_TRUE fails instead of a window call running on
// no window.
HWND listof(HWND host) { return host ? (HWND)GetWindowLongPtr(host, WW_HOST_PANE0) : nullptr; }

TEST_F(ListWindows, FileListShowsFilesAsLinksThatOpenBrowsersOrFunctionLists) {
  start([] {
    HWND list = OpenFileListWindow();
    ASSERT_TRUE(list);
    EXPECT_EQ(listof(hostnamed("File Browser")), list);
    EXPECT_EQ(row(list, 1), "         main.c");
    EXPECT_EQ(row(list, 2), "         util.c");
    EXPECT_EQ(fgat(list, 1, 9), (long)ColorTable[4]);
    // The colour pair and the link bytes enclose the name. The literal is split before F because a
    // hex escape takes in every hex digit that follows it.
    EXPECT_EQ(rawline(list, 3), "         \x01\x04\x15" "Futil.c\x1a\x01\x01         ");
    // A double click on a name opens its browser, with Shift its functions.
    dblclick(list, 11, 2);
    EXPECT_TRUE(harness::FindOne("TEVHOST", "Browser: util.c"));
    dblclick(list, 10, 1, MK_SHIFT);
    HWND fl = listof(hostnamed("Function Browser for main.c"));
    ASSERT_TRUE(fl);
    EXPECT_EQ(row(fl, 2), " (on)   extern int f(x) at 0x100c");
    EXPECT_EQ(row(fl, 4), "-");   // util.c is not in it
    // Beside the names nothing happens.
    size_t views = harness::FindWindows("TEVHOST").size();
    // Names start at column 9. Column 3 lies before the name and column 30 beyond it, so neither
    // click may add a browser window.
    dblclick(list, 3, 1);
    SendMessage(list, WM_RBUTTONDOWN, MK_RBUTTON, cell(30, 1));
    EXPECT_EQ(harness::FindWindows("TEVHOST").size(), views);
  });
}

TEST_F(ListWindows, FunctionListSwitchesActivationInPlace) {
  start([] {
    HWND list = OpenFunctionListWindow(nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(harness::Text(GetParent(list)), "Function Browser");
    // Empty entries are rows the loop does not check.
    std::vector<std::string> want = {"", "Functions in file: main.c", " (on)   extern int f(x) at 0x100c",
                                     " (on)   extern int main() at 0x1034", "", "",
                                     "Functions in file: util.c", " (on)   extern int g(a) at 0x107c",
                                     " (on)   extern int h(a, b) at 0x1094"};
    for (size_t i = 0; i < want.size(); i++)
      if (!want[i].empty()) {
        EXPECT_EQ(row(list, (int)i), want[i]) << i;
      }
    // Column 3 is in the switch, column 8 in "extern" and column 19 on the function's name, each
    // with its own colour.
    EXPECT_EQ(fgat(list, 7, 3), (long)ColorTable[12]);
    EXPECT_EQ(fgat(list, 7, 8), (long)ColorTable[3]);
    EXPECT_EQ(fgat(list, 7, 19), (long)ColorTable[2]);
    FunctionRecord *g = findfunc("g", nullptr);
    ASSERT_TRUE(g);
    // Switching rewrites the line in the stored text, so its length must stay the same; "(on) "
    // and "(off)" are equally long.
    size_t width = rawline(list, 8).size();
    dblclick(list, 3, 7);
    EXPECT_EQ(g->on, 0);
    EXPECT_EQ(row(list, 7), " (off)  extern int g(a) at 0x107c");
    EXPECT_EQ(fgat(list, 7, 3), (long)ColorTable[13]);
    EXPECT_EQ(rawline(list, 8).size(), width);
    SendMessage(list, WM_RBUTTONDOWN, MK_RBUTTON, cell(3, 7));
    harness::Pump();
    EXPECT_EQ(g->on, 1);
    EXPECT_EQ(row(list, 7), " (on)   extern int g(a) at 0x107c");
    // A function without result type or parameter texts shows both empty.
    char *rettype = g->rettype, *params = g->params;
    // The list copies these texts when it is built. They are put back right after that, before any
    // check, so that the record is whole again for the rest of the test.
    g->rettype = g->params = nullptr;
    HWND bare = OpenFunctionListWindow("util.c");
    g->rettype = rettype, g->params = params;
    EXPECT_EQ(row(bare, 2), " (on)   g() at 0x107c");
    // A function name opens the browser of the heading's file.
    dblclick(list, 19, 8);
    EXPECT_TRUE(harness::FindOne("TEVHOST", "Browser: util.c"));
    // A file heading too.
    dblclick(list, 21, 1);
    EXPECT_TRUE(harness::FindOne("TEVHOST", "Browser: main.c"));
  });
}

TEST_F(ListWindows, SavedAndPrintedLists) {
  start([] {
    std::string fls = dir->file("out.fls"), fns = dir->file("out.fns");
    std::string err;
    // The answers are used in order: the first file for the file list's Save, the second for the
    // function list's, then one for each Print.
    ASSERT_TRUE(harness::LoadScript("file " + fls + "\nfile " + fns + "\nprint ok\nprint ok\n", &err)) << err;
    HWND files = OpenFileListWindow();
    SendMessage(files, WM_COMMAND, 118, 0);
    EXPECT_EQ(readfile(fls), "\n\t\tFiles List\n\n\tmain.c\n\tutil.c\n");
    HWND funcs = OpenFunctionListWindow(nullptr);
    SendMessage(funcs, WM_COMMAND, 118, 0);
    // The saved form indents with tabs and drops the switches, colours and links.
    EXPECT_EQ(readfile(fns),
              "\n\t\tFunction List\n\n"
              "\n\tFunctions in file: main.c\n\textern int f(x) at 0x100c    \n\textern int main() at 0x1034    \n\n"
              "\n\tFunctions in file: util.c\n\textern int g(a) at 0x107c    \n\textern int h(a, b) at 0x1094    \n\n");
    SendMessage(files, WM_COMMAND, 121, 0);
    SendMessage(funcs, WM_COMMAND, 121, 0);
    std::vector<harness::PrintedDoc> docs = harness::PrintedDocuments();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].name, " Printing Files List");
    EXPECT_EQ(docs[1].name, " Printing Functions List");
    std::string printed;
    // The lines are joined with "|" so that one search proves both the texts and that they follow
    // each other.
    for (const std::string &l : docs[1].pages.at(0)) printed += l + "|";
    EXPECT_NE(printed.find("Functions in file: util.c|extern int g(a) at 0x107c"), std::string::npos) << printed;
    // Printed from memory: nothing is left in the current folder.
    EXPECT_FALSE(exists("TEV_TEMP.TEV"));
  });
}

TEST_F(ListWindows, SymbolListByNameWithSectionsFilesAndPopup) {
  start([] {
    // Two symbols of one name, the higher value first in the value order.
    EngineSymbol *a = defsym("dup", 0x20);
    EngineSymbol *b = defsym("dupe", 0x10);
    ASSERT_TRUE(a && b);
    // The new name is shorter than the one it overwrites, so it fits. In value order 0x10 comes
    // before 0x20, and the stable sort by name must keep the two equal names that way.
    strcpy(b->name, "dup");
    ListSymbols(672);
    HWND list = harness::FindOne("LISTWIN", "Symbols");
    ASSERT_TRUE(list);
    std::vector<std::string> r = rows(list);
    // The order is strcmp's, in which '_' sorts before small letters. _start has a section but no
    // file, as no function or variable record covers its address.
    std::vector<std::string> want = {"  0x00001000  __stext  absolute",
                                     "  0x00007004  __vle__  absolute",
                                     "  0x0000100c  _f in segment .text in: main.c",
                                     "  0x0000107c  _g in segment .text in: util.c",
                                     "  0x00001094  _h in segment .text in: util.c",
                                     "  0x00001034  _main in segment .text in: main.c",
                                     "  0x00001000  _start in segment .text",
                                     "  0x00010000  _total in segment .bss in: main.c",
                                     "  0x00000010  dup  absolute",
                                     "  0x00000020  dup  absolute"};
    EXPECT_EQ(r, want);
    EXPECT_EQ(fgat(list, 3, 14), (long)ColorTable[2]);
    EXPECT_EQ(fgat(list, 3, 31), (long)ColorTable[3]);
    // A right click on a name opens the assembler popup for its symbol.
    HWND owner = nullptr;
    // Returning 0 picks no command, so the popup only records its owner and leaves popupsymbol set
    // for the checks below.
    harness::OnPopup([&](HMENU, HWND o) {
      owner = o;
      return 0u;
    });
    SendMessage(list, WM_RBUTTONDOWN, MK_RBUTTON, cell(15, 3));
    harness::Pump();
    EXPECT_EQ(owner, list);
    ASSERT_TRUE(popupsymbol);
    EXPECT_STREQ(popupsymbol->name, "_g");
    // Its commands come back through the list's dispatcher.
    harness::ClearRecords();
    // The popup's owner receives its commands, so sending one to the list acts on popupsymbol,
    // here _g.
    SendMessage(list, WM_COMMAND, 920, 0);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "&_g = 0x107c    ");
    // A file link opens the file.
    dblclick(list, 40, 3);
    EXPECT_TRUE(harness::FindOne("TEVHOST", "Browser: util.c"));
    // 671: the value order.
    ListSymbols(671);
    HWND byvalue = nullptr;
    // The first list is still open under the same title; the new one is whichever window is not
    // it.
    for (HWND h : harness::FindWindows("LISTWIN", "Symbols"))
      if (h != list) byvalue = h;
    EXPECT_EQ(row(byvalue, 0), "  0x00000010  dup  absolute");
    // Two symbols carry the name now, so it is removed once for each.
    remsym("dup");
    remsym("dup");
  });
}

TEST_F(ListWindows, ApplicationMapHasALinePerSection) {
  start([] {
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 130, 0);
    harness::Pump();
    HWND list = harness::FindOne("LISTWIN", "Map");
    ASSERT_TRUE(list);
    // The end address is inclusive: 0x10b7 - 0x1000 + 1 = 184 bytes.
    EXPECT_EQ(row(list, 0), "  .text            0x00001000  0x000010b7 (184 bytes)");
    EXPECT_EQ(row(list, 2), "  .bss             0x00010000  0x00010003 (4 bytes)");
    EXPECT_EQ(fgat(list, 0, 2), (long)ColorTable[3]);
    EXPECT_EQ(fgat(list, 0, 44), (long)ColorTable[2]);
    SectionRecord s{};
    strcpy(s.name, "a_very_long_name");
    // This name has 16 characters, the full padded width, and gets no blanks; ".x" gets 14.
    EXPECT_STREQ(PadSectionName(&s), "a_very_long_name");
    strcpy(s.name, ".x");
    EXPECT_STREQ(PadSectionName(&s), ".x              ");
    EXPECT_STREQ(HexAddressText(0x1ffff, 8), "0x0001ffff");
  });
}

// Stands in for the display buffers' realloc and fails each request.
void *nomemory(void *, size_t) { return nullptr; }

// No window, or no memory for the text: each list says so and leaves no
// window behind.
TEST_F(ListWindows, FailuresAreReportedAndLeaveNoWindow) {
  start([] {
    struct Case {
      int id;
      const char *cls, *nowindow, *nomemory;
    } cases[] = {
        {640, "LISTHOST", "Can't create window for File Browser", "Not Enough Memory for File Browsing"},
        {650, "LISTHOST", "Can't create window for Function Browser", "Not Enough Memory for Function Browsing"},
        {672, "LISTWIN", "Can't create window for Symbols", "Not Enough Memory for Symbol Browsing"},
        {130, "LISTWIN", "Can't create window for Mapping", "Not Enough Memory for Application Mapping"},
    };
    for (const Case &c : cases) {
      harness::ClearRecords();
      // The first command meets the failing window creation. The second gets its window but no
      // memory for the text, and has to destroy that window again.
      harness::FailCreateWindow(c.cls);
      SendMessage(guiwnds.mainwnd, WM_COMMAND, c.id, 0);
      SetDisplayRealloc(nomemory);
      SendMessage(guiwnds.mainwnd, WM_COMMAND, c.id, 0);
      // The normal allocator is back before windows are pumped and checked, so only the command
      // itself runs without memory.
      SetDisplayRealloc(nullptr);
      harness::Pump();
      std::string said;
      for (const harness::Box &b : harness::MessageBoxes()) said += b.text + "|";
      EXPECT_NE(said.find(c.nowindow), std::string::npos) << said;
      EXPECT_NE(said.find(c.nomemory), std::string::npos) << said;
      EXPECT_TRUE(harness::FindWindows("LISTWIN").empty()) << c.id;
    }
  });
}

// A list window of a made-up text, narrow and low enough to scroll.
HWND madelist(const std::string &text, int lines) {
  // The buffer starts at 16 bytes, so longer texts also make it grow. The text must be complete
  // before ShowListText puts it on the screen.
  HWND list = CreateListWindow("made", LIST_NAMED, 0, nullptr);
  TextViewState *v = ListState(list);
  InitDisplayBuffer(&v->text, 16);
  AppendDisplayText(&v->text, text.c_str(), nullptr);
  HWND host = GetParent(list);
  SetWindowPos(host, nullptr, 0, 0, 300, 60 + lines * 15, SWP_NOMOVE | SWP_NOZORDER);
  ShowListText(list);
  harness::Pump();
  return list;
}

TEST_F(ListWindows, ListWindowMeasuresScrollsAndAnswersViewMessages) {
  start([] {
    // Tabs to multiples of 4, colour pairs and links take no column.
    HWND list = madelist("a\tb\x01\x02" "cd\n\x15Lx y\x1a!\n", 10);
    TextViewState *v = ListState(list);
    EXPECT_EQ(v->linecount, 2);
    // The tab after "a" leads to column 4, where b, c and d follow: 7 columns. The second line
    // shows only "x y!", as the link's start byte, its type letter L and its end byte take no
    // room.
    EXPECT_EQ(v->widest, 7);
    EXPECT_EQ(row(list, 0), "a   bcd");
    EXPECT_EQ(row(list, 1), "x y!");
    EXPECT_EQ(fgat(list, 0, 5), (long)ColorTable[2]);
    // This width counts stored bytes, not columns: a, tab, b, the two colour bytes, c and d also
    // happen to make 7.
    EXPECT_EQ(SendMessage(list, VM_LINEWIDTH, 1, 0), 7);
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(SendMessage(list, VM_GETLINE, 0, (LPARAM)buf), 0);
    EXPECT_STREQ(buf, "zzzzzzz");
    // Short: no bars, the top at line 1.
    HWND host = GetParent(list);
    int lo = 0, hi = 0;
    GetScrollRange(host, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 0);
    EXPECT_FALSE(GetWindowLongPtr(host, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    SendMessage(list, VM_SETTOPLINE, 0, 1);
    EXPECT_EQ(v->topline, 0);
    // A link of an unknown type says so.
    harness::ClearRecords();
    OpenLink("Qwhat", list, 0, 0, 0);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "!!! SELECT Qwhat");

    // Long: 40 numbered lines in a window of 5.
    std::string text;
    for (int i = 1; i <= 40; i++) text += "line " + std::to_string(i) + "\n";
    HWND tall = madelist(text, 5);
    TextViewState *t = ListState(tall);
    ASSERT_GT(t->vislines, 0);
    EXPECT_TRUE(GetWindowLongPtr(GetParent(tall), GWL_STYLE) & WS_VSCROLL);
    SendMessage(tall, VM_SETTOPLINE, 0, 1000);
    // A top line past the end is held back so that the last page stays full: with 5 visible lines
    // the top is 35.
    EXPECT_EQ(t->topline, 40 - t->vislines);
    // The keys run one after another, each from the top line the previous one left. With 5 visible
    // lines the tops are 0, 1, 6, 5, 0 and 35.
    struct Key {
      int vk, top;
    } keys[] = {{VK_HOME, 0}, {VK_DOWN, 1}, {VK_NEXT, 1 + t->vislines}, {VK_UP, t->vislines}, {VK_PRIOR, 0},
                {VK_END, 40 - t->vislines}};
    for (const Key &k : keys) {
      SendMessage(tall, WM_KEYDOWN, k.vk, 0);
      harness::Pump();
      EXPECT_EQ(t->topline, k.top) << k.vk;
    }
    EXPECT_EQ(row(tall, 0), "line " + std::to_string(41 - t->vislines));
    // VM_PATCHLINE writes no further than its line.
    PatchLine patch{"LONGER THAN THE LINE", 20};
    SendMessage(tall, VM_PATCHLINE, 2, (LPARAM)&patch);
    EXPECT_EQ(rawline(tall, 2), "LONGER");
    EXPECT_EQ(rawline(tall, 3), "line 3");
    // A load closes every list window.
    docmd(("load " + dir->file("prog.out")).c_str(), 0);
    harness::Pump();
    EXPECT_TRUE(harness::FindWindows("LISTWIN").empty());
    EXPECT_TRUE(harness::FindWindows("LISTHOST").empty());
  });
}

}  // namespace
