// The disassembly window of the windowed debugger run headless: the lines
// and their colours, the highlight that follows the PC, the keys, clicks and
// scrolling, and the code dump of its Dump menu. Cells are 8 pixels wide and
// 15 high (the default font).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>

#include "tevrun.h"

using namespace tevrun;
using testkit::readfile;
using testkit::RunResult;

namespace {

// Book E code at 0x1000 with line records, one instruction a line.
const char kProgram[] =
    " xdef _start\n"
    "_start: li r3,1\n"
    " addi r3,r3,1\n"
    " li r4,0x2000\n"
    " stb r3,2(r4)\n"
    " nop\n"
    " nop\n"
    " dc.l 0\n";

// The window opened at the load stays behind the source window; disa
// brings it to the front, where clicks reach it.
const char kFront[] = "disa\n";

void assemble(Debugger &d, const std::string &source, const std::string &text = ".text=0x1000") {
  testkit::writefile(d.dir.file("p.s"), source);
  RunResult r = d.in(d.bin("tappc") + " -x p.s && " + d.bin("tlppc") + " -o prog.out -booke -e _start -b " + text + " p.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

int rows(const std::string &snap) {
  int n = 0;
  while (rowtext(snap, n) != "-") n++;
  return n;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// x = 8 * column + 4, y = 15 * row + 7: the middle of a cell.
std::string at(int col, int row) { return std::to_string(col * 8 + 4) + " " + std::to_string(row * 15 + 7); }

TEST(DisassemblyWindow, OpensForCodeWithoutFrameAndColoursTheLines) {
  Debugger d;
  assemble(d, kProgram);
  RunResult r = d.tev("b @0x1008\nistep\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("ASMHOST-1.txt")), "Disassembly");
  std::string s = d.snap("ASMWIN-1.txt");
  EXPECT_EQ(trimmed(rowtext(s, 0)), "00001000 addi      r3,r0,1");
  EXPECT_EQ(trimmed(rowtext(s, 3)), "0000100c stb       r3,2(r4)");
  EXPECT_EQ(trimmed(rowtext(s, 6)), "00001018 ????     (0x00000000)");
  // Mnemonic in ColorTable[11], operands in the text colour, on white.
  EXPECT_EQ(colours(s, 0, 9), "ff0000/ffffff");
  EXPECT_EQ(colours(s, 0, 20), "000000/ffffff");
  // The PC's row from the blank after the address on: white on Instruction.
  EXPECT_EQ(colours(s, 1, 7), "000000/ffffff");
  EXPECT_EQ(colours(s, 1, 8), "ffffff/0000ff");
  EXPECT_EQ(colours(s, 1, 9), "ffffff/0000ff");
  EXPECT_EQ(colours(s, 1, 60), "ffffff/0000ff");
  // An enabled event's address on BkptOn.
  EXPECT_EQ(colours(s, 2, 0), "000000/ff0000");
  EXPECT_EQ(colours(s, 2, 9), "ff0000/ffffff");
}

TEST(DisassemblyWindow, OtherInstructionsOfThePcLineOnAssembler) {
  Debugger d;
  d.cprogram(kCallProgram);
  // The window opened at the load (the entry has no frame) and still starts
  // there; disa brings it forward and f's line lies whole in it, so only the
  // marks move.
  RunResult r = d.tev("b f\ngo\ndisa\nistep\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string s = d.snap("ASMWIN-1.txt");
  EXPECT_EQ(trimmed(rowtext(s, 0)).substr(0, 8), "00001000") << s;
  // f's entry stores its parameters to their slots and copies them into
  // the registers the debug tables name, all before its first line: the PC
  // (0x1010) is on the first store, the frame's adjustment (0x100c) and the
  // stores and copies after it are the other instructions of its line
  // (0x100c to 0x1020), the first line's code (0x1024) is not.
  EXPECT_EQ(trimmed(rowtext(s, 4)).substr(0, 12), "00001010 stw") << s;
  EXPECT_EQ(colours(s, 4, 9), "ffffff/0000ff");
  for (int row : {3, 5, 8}) {
    EXPECT_EQ(colours(s, row, 8), "000000/ffff00") << row;
    EXPECT_EQ(colours(s, row, 9), "ff0000/ffff00") << row;
    EXPECT_EQ(colours(s, row, 20), "000000/ffff00") << row;
  }
  EXPECT_EQ(trimmed(rowtext(s, 9)).substr(0, 11), "00001024 mr") << s;
  EXPECT_EQ(colours(s, 9, 9), "ff0000/ffffff");
  EXPECT_EQ(colours(s, 2, 9), "ff0000/ffffff");
}

TEST(DisassemblyWindow, HighlightMovesUntilThePcLineLeavesThePane) {
  Debugger d;
  std::string source = " xdef _start\n_start: nop\n";
  for (int i = 0; i < 80; i++) source += " nop\n";
  assemble(d, source);
  // Fresh settings for each run: the same window size every time.
  auto fresh = [&d] { d.in("rm -rf settings && mkdir settings"); };
  ASSERT_EQ(d.tev("").status, 0);
  int n = rows(d.snap("ASMWIN-1.txt"));
  ASSERT_GT(n, 5);
  // The PC's line ends before the last row: only the highlight moves.
  fresh();
  ASSERT_EQ(d.tev("istep " + std::to_string(n - 3) + "\n").status, 0);
  std::string s = d.snap("ASMWIN-1.txt");
  EXPECT_EQ(rowtext(s, 0).substr(0, 8), "00001000");
  EXPECT_EQ(colours(s, n - 3, 9), "ffffff/0000ff");
  // Its next line would be the last row: the pane starts at the PC.
  fresh();
  ASSERT_EQ(d.tev("istep " + std::to_string(n - 2) + "\n").status, 0);
  s = d.snap("ASMWIN-1.txt");
  char pc[16];
  snprintf(pc, sizeof pc, "%08x", 0x1000 + 4 * (n - 2));
  EXPECT_EQ(rowtext(s, 0).substr(0, 8), pc);
  EXPECT_EQ(colours(s, 0, 9), "ffffff/0000ff");
}

// Tiled smaller, the pane that showed the PC near its bottom shows it again.
TEST(DisassemblyWindow, TilingKeepsThePcLineInView) {
  Debugger d;
  std::string source = " xdef _start\n_start: nop\n";
  for (int i = 0; i < 80; i++) source += " nop\n";
  assemble(d, source);
  ASSERT_EQ(d.tev("").status, 0);
  int n = rows(d.snap("ASMWIN-1.txt"));
  ASSERT_GT(n, 8);
  d.in("rm -rf settings && mkdir settings");
  // The PC on the third row from the bottom; then Windows > Horizontal Tile
  // shares the height with the source, monitor and other windows.
  RunResult r = d.tev(std::string(kFront) + "istep " + std::to_string(n - 3) + "\nwregs\nwstack\n", "prog.out",
                      "menu 191\nsnap snap\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string s = d.snap("ASMWIN-1.txt");
  int shown = rows(s);
  ASSERT_LT(shown, n - 3) << s;
  char pc[16];
  snprintf(pc, sizeof pc, "%08x", 0x1000 + 4 * (n - 3));
  int at = -1;
  for (int row = 0; row < shown; row++)
    if (rowtext(s, row).substr(0, 8) == pc) at = row;
  ASSERT_GE(at, 0) << s;
  EXPECT_EQ(colours(s, at, 9), "ffffff/0000ff");
}

TEST(DisassemblyWindow, TheEndOfTheProgramMarksOnlyThePc) {
  Debugger d;
  d.cprogram(kCallProgram, true);
  // Stepped onto the call of main, the call is the PC's line; at the end
  // the PC is on the word after it, which no line holds: the call is no
  // longer marked, whether the pane was rebuilt or only its marks moved.
  for (const char *commands : {"disa\nistep\ngo\n", "disa\ngo\n"}) {
    ASSERT_EQ(d.tev(commands).status, 0) << commands;
    std::string s = d.snap("ASMWIN-1.txt");
    int pcrow = -1;
    for (int row = 0; rowtext(s, row) != "-"; row++) {
      if (rowtext(s, row).substr(0, 8) == "00001008") pcrow = row;
      for (int col : {8, 9, 20}) EXPECT_NE(colours(s, row, col).substr(7), "ffff00") << commands << s;
    }
    ASSERT_GE(pcrow, 0) << commands << s;
    EXPECT_EQ(colours(s, pcrow, 9), "ffffff/0000ff") << commands;
  }
}

TEST(DisassemblyWindow, KeysRunStepsAndScrollByInstructions) {
  Debugger d;
  assemble(d, kProgram);
  // A left click gives the pane the focus; "i" and "s" step, "A" is ignored,
  // Down scrolls one instruction forward.
  RunResult r = d.tev(kFront, "prog.out", "click ASMWIN " + at(30, 0) + "\ntype iAs\nkey DOWN\nsnap snap\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string s = d.snap("ASMWIN-1.txt");
  EXPECT_EQ(rowtext(s, 0).substr(0, 8), "00001004");
  EXPECT_EQ(colours(s, 1, 9), "ffffff/0000ff");   // the PC at 0x1008
}

TEST(DisassemblyWindow, ScrollingBackNeverGoesBelowZero) {
  Debugger d;
  assemble(d, kProgram, ".text=0x4");
  RunResult r = d.tev(kFront, "prog.out", "click ASMWIN " + at(30, 0) + "\nkey UP\nkey UP\nsnap snap\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string s = d.snap("ASMWIN-1.txt");
  EXPECT_EQ(rowtext(s, 0).substr(0, 8), "00000000");
  EXPECT_EQ(rowtext(s, 1).substr(0, 17), "00000004 addi    ");
}

TEST(DisassemblyWindow, AddressClicksSetSwitchAndDeleteEvents) {
  Debugger d;
  assemble(d, kProgram);
  std::string a = "click ASMWIN " + at(3, 1);
  RunResult r = d.tev(kFront, "prog.out",
                      a + " right\n" + a + " double\nsnap s1\n" + a + " right shift\nsnap s2\n" + a +
                          " right ctrl\nsnap s3\n" + "click ASMWIN " + at(3, 2) + " double\nsnap s4\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(colours(d.snap("../s1/ASMWIN-1.txt"), 1, 0), "000000/ff0000");
  EXPECT_EQ(colours(d.snap("../s2/ASMWIN-1.txt"), 1, 0), "000000/00ff00");
  EXPECT_EQ(colours(d.snap("../s3/ASMWIN-1.txt"), 1, 0), "000000/ffffff");
  // A double click on an address without an event sets one too.
  EXPECT_EQ(colours(d.snap("../s4/ASMWIN-1.txt"), 2, 0), "000000/ff0000");
}

// A function left without its call on the tracked stack (the PC placed past
// its start) stops the run at its exit instead of running on through the
// return to an address of nothing; the next go runs on from there.
TEST(DisassemblyWindow, AnExitWithoutItsCallStopsTheRunThere) {
  Debugger d;
  d.cprogram(kCallProgram);
  testkit::writefile(d.dir.file("c.in"), "x /x (int)f\nx /x (int)main\nupdat $pc=(int)f+8\ngo\nx /x $pc\ngo\n");
  RunResult r = d.in(d.bin("tev") + " -c -v -i c.in prog.out");
  unsigned f = 0, main = 0, pc = 0;
  size_t at = r.out.find("(int)f = ");
  ASSERT_NE(at, std::string::npos) << r.out;
  f = (unsigned)std::stoul(r.out.substr(at + 9), nullptr, 16);
  main = (unsigned)std::stoul(r.out.substr(r.out.find("(int)main = ") + 12), nullptr, 16);
  at = r.out.rfind("$pc = ");   // the x after the first go
  ASSERT_NE(at, std::string::npos) << r.out;
  pc = (unsigned)std::stoul(r.out.substr(at + 6), nullptr, 16);
  EXPECT_NE(r.out.find("EXITING non called function"), std::string::npos) << r.out;
  EXPECT_GT(pc, f + 8) << r.out;
  EXPECT_LT(pc, main) << r.out;
  // Only the second go reaches the return to address 0.
  at = r.out.find("***** illegal instruction at 0x00000000");
  EXPECT_GT(at, r.out.rfind("$pc = ")) << r.out;
}

// The row of the disassembly pane that shows the instruction at addr, or -1.
int rowat(const std::string &snap, unsigned addr) {
  char text[16];
  snprintf(text, sizeof text, "%08x", addr);
  for (int row = 0; rowtext(snap, row) != "-"; row++)
    if (rowtext(snap, row).compare(0, 8, text) == 0) return row;
  return -1;
}

// The same exit during a go typed in the window: the go becomes a stop at
// the exit's instruction (before the return, not through it), the window
// shows the PC there and the status bar the stopped debugger, and the next
// instruction step runs exactly the one instruction, the return.
TEST(DisassemblyWindow, AGoThatLeavesAFunctionWithoutItsCallStopsInTheWindow) {
  Debugger d;
  d.cprogram(kCallProgram);
  std::string pane = "click ASMWIN " + at(30, 0);
  RunResult r = d.tev("disa\nupdat $pc=(int)f+8\n", "prog.out",
                      pane + "\ntype g\nsnap stop\n" + pane + "\ntype i\nsnap next\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("EXITING non called function"), std::string::npos) << r.err;
  std::string stop = readfile(d.dir.file("stop/ASMWIN-1.txt")), next = readfile(d.dir.file("next/ASMWIN-1.txt"));
  // f's return is the first blr of the pane (it begins at f); the exit's
  // record lies on the instruction before it.
  int blr = -1;
  for (int row = 0; rowtext(stop, row) != "-" && blr < 0; row++)
    if (rowtext(stop, row).find(" blr ") != std::string::npos) blr = row;
  ASSERT_GT(blr, 0) << stop;
  unsigned ret = (unsigned)std::stoul(rowtext(stop, blr).substr(0, 8), nullptr, 16);
  EXPECT_EQ(colours(stop, rowat(stop, ret - 4), 9), "ffffff/0000ff") << stop;
  EXPECT_NE(colours(stop, rowat(stop, ret), 9), "ffffff/0000ff") << stop;
  std::string status = readfile(d.dir.file("stop/msctls_statusbar32-1.txt"));
  EXPECT_NE(status.find(" Command"), std::string::npos) << status;
  EXPECT_EQ(status.find("illegal instruction"), std::string::npos) << status;
  EXPECT_EQ(colours(next, rowat(next, ret), 9), "ffffff/0000ff") << next;
  EXPECT_NE(colours(next, rowat(next, ret - 4), 9), "ffffff/0000ff") << next;
}

TEST(DisassemblyWindow, DumpWritesTheRangeInclusiveAndRefusesABadField) {
  Debugger d;
  assemble(d, kProgram);
  std::string dump = "menu 122 ASMWIN\ndialog TEVMEM_CDUMP\n";
  RunResult r = d.tev("", "prog.out", dump + "  set 721 0x1000\n  set 723 4104\nfile out.mem\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(d.dir.file("out.mem")),
            "00001000  38600001          addi      r3,r0,1\n"
            "00001004  38630001          addi      r3,r3,1\n"
            "00001008  38802000          addi      r4,r0,0x2000\n");
  // From and To start as the pane's first and last address.
  d.in("rm -rf settings && mkdir settings");
  r = d.tev("", "prog.out", "menu 122 ASMWIN\nfile all.mem\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string all = readfile(d.dir.file("all.mem"));
  int n = rows(d.snap("ASMWIN-1.txt"));
  EXPECT_EQ((int)std::count(all.begin(), all.end(), '\n'), n);
  EXPECT_EQ(all.substr(0, 10), "00001000  ");
  // "12x" is no number: the dialog stays and the script's file is refused.
  r = d.tev("", "prog.out", dump + "  set 723 12x\nfile bad.mem\nquit\n");
  struct stat st;
  EXPECT_NE(stat(d.dir.file("bad.mem").c_str(), &st), 0);
  EXPECT_NE(r.err.find("no answer"), std::string::npos) << r.err;
}

}  // namespace
