// tev on a real desktop: on an X server of its own, `tev prog.out` shows its
// frame in a native window, and xdotool walks a person's path with the mouse
// and the keyboard, each step waiting for what the last one should show. At
// chosen moments the run snaps (its answer script waits for a file the
// scenario makes), and a screenshot of the native window must equal the
// snapshot's screen.png pixel for pixel. Skips without the X tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// The pixels of two pictures that differ; -1 when one is missing or the
// sizes differ.
long differing(const std::string &a, const std::string &b) {
  int aw = 0, ah = 0, bw = 0, bh = 0;
  std::vector<DWORD> ap, bp;
  if (!harness::ReadPng(a, &aw, &ah, &ap) || !harness::ReadPng(b, &bw, &bh, &bp) || aw != bw || ah != bh) return -1;
  long n = 0;
  for (size_t i = 0; i < ap.size(); i++)
    if ((ap[i] & 0xFFFFFF) != (bp[i] & 0xFFFFFF)) n++;
  return n;
}

// The registers window's row that holds the text, or "-".
std::string regrow(const std::string &snap, const std::string &text) {
  for (int row = 0; row < 12; row++)
    if (rowtext(snap, row).find(text) != std::string::npos) return rowtext(snap, row);
  return "-";
}

// The "rect" line of a snapshot file.
std::string rectline(const std::string &snap) {
  size_t at = snap.find("\nrect ");
  return at == std::string::npos ? "-" : snap.substr(at + 1, snap.find('\n', at + 1) - at - 1);
}

class RealDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *tool : {"Xvfb", "xdotool", "xwd", "convert", "compare"})
      if (!havetool(tool)) GTEST_SKIP() << tool << " is not installed (setup.sh installs it)";
    d.cprogram(kCallProgram, true);
  }
  // Runs the path under Xvfb with an answer script that snaps into each of
  // the moments when the path asks for it.
  void Walk(const std::vector<std::string> &moments, const std::string &path) {
    std::string script;
    for (const std::string &m : moments) script += "waitfor " + m + ".go\nsnap " + m + "\n";
    Run(script, path);
  }
  // Runs the path on an X server of its own, which picks a free display
  // itself (-displayfd), with that answer script.
  void Run(const std::string &script, const std::string &path) {
    writefile(d.dir.file("s.txt"), script);
    writefile(d.dir.file("path.sh"),
              ". " + quote(srcdir() + "/tests/realdisplay_test.sh") + "\nxdisplay || exit 1\n" + path);
    RunResult r = d.in("HELPERS=" + quote(srcdir() + "/platform/winapi/tests/fixtures/display.sh") +
                       " TEV=" + quote(bindir() + "/tev") + " timeout 900 bash path.sh < /dev/null");
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ("", file("steps.txt")) << "tev's standard error:\n" << file("err.txt");
    EXPECT_EQ("0\n", file("rc.txt"));
    // What the X server said, for a display that tev could not open.
    EXPECT_EQ("", file("err.txt")) << "Xvfb's standard error:\n" << file("xvfb.txt");
  }
  std::string file(const std::string &name) { return readfile(d.dir.file(name)); }
  Debugger d;
};

TEST_F(RealDisplay, APersonSetsABreakpointRunsStepsAndWatchesTheRegisters) {
  // Where the batch mode's step from the breakpoint stops.
  RunResult batch = d.in("printf 'b start.s:4\\ngo\\nstep\\nx /x $pc\\n' > b.in && TQ_SETTINGS_DIR=settings " +
                         d.bin("tev") + " -c -v -i b.in prog.out");
  size_t at = batch.out.find("$pc = 0x");
  ASSERT_NE(std::string::npos, at) << batch.out << batch.err;
  std::string pc = batch.out.substr(at + 8, 8);

  Walk({"s0", "s1", "s2", "s3", "s4", "s5"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       // The registers window from the button bar.
       "seeing at $(button 310) click 1\n"
       "moment s1\n"
       // A double click on the number of line 4 sets a breakpoint; Go runs to it.
       "seeing at $(cell s0/TEVWIN-1.txt 0 3) click --repeat 2 --delay 80 1\n"
       "at $(button 201) click 1\n"
       "title 'start\\.s:4 *$'\n"
       "moment s2\n"
       // Debug > Step from the keyboard: Alt, then the menu's letter, then the item's:
       // into main, at its entry (main keeps s in a register it saves there).
       "xdotool key alt && xdotool key d && xdotool key s\n"
       "title 'main\\(\\):main\\.c:9 *$'\n"
       "moment s3\n"
       // The project browser: a double click on main.c in the file tree
       // browses that file.
       "seeing at $(item s0/TEVTREE-1.txt main.c) click --repeat 2 --delay 80 1\n"
       "moment s4\n"
       // File > Save Session, a name typed into its dialog.
       "xdotool key alt && xdotool key f && seeing xdotool key s\n"
       "xdotool type saved && xdotool key Return\n"
       "waitfor saved.ssn\n"
       // File > Load Session offers the name just saved, selected: the
       // name typed replaces it.
       "xdotool key alt && xdotool key f && seeing xdotool key o\n"
       "xdotool type saved.ssn && seeing xdotool key Return\n"
       "moment s5\n"
       "steady && shot last.png\n"
       "xdotool key alt+F4\n"
       "finish\n");

  EXPECT_FALSE(exists(d.dir.file("s0/REGWIN-1.txt")));
  std::string s1 = file("s1/REGWIN-1.txt"), s2 = file("s2/REGWIN-1.txt"), s3 = file("s3/REGWIN-1.txt");
  EXPECT_EQ("      lr:00000000  pc:00001000", regrow(s1, "pc:"));
  EXPECT_NE(std::string::npos, regrow(s1, " r1:").find(" r1:00000000 "));
  EXPECT_EQ("      lr:00000000  pc:00001004", regrow(s2, "pc:"));
  EXPECT_NE(std::string::npos, regrow(s2, " r1:").find(" r1:00020000 ")) << s2;
  EXPECT_EQ("      lr:00001008  pc:" + pc, regrow(s3, "pc:"));

  // Line 4 holds the breakpoint (its number white on red) and the PC (its
  // text on blue); the step shows main.c.
  std::string src2 = file("s2/TEVWIN-1.txt");
  EXPECT_EQ("ffffff/ff0000", colours(src2, 3, 0));
  EXPECT_EQ("ffffff/0000ff", colours(src2, 3, 3));
  EXPECT_EQ("12     s = f(1, 2);", rowtext(file("s3/TEVWIN-1.txt"), 11));

  // The project browser lists both files from the start.
  std::string tree = file("s0/TEVTREE-1.txt");
  EXPECT_NE(std::string::npos, tree.find(" main.c\n")) << tree;
  EXPECT_NE(std::string::npos, tree.find(" start.s\n")) << tree;
  bool browsed = false;
  for (int n = 1; n <= 4; n++)
    browsed = browsed || title(file("s4/TEVHOST-" + std::to_string(n) + ".txt")).find("main.c") != std::string::npos;
  EXPECT_TRUE(browsed) << "no source browser of main.c after the double click";
  // The session typed into Load Session was read: no box said otherwise.
  EXPECT_EQ("", d.in("grep -l -e 'does not exist' -e 'Not a Session' s5/*.txt").out);
  EXPECT_EQ("", snapof(d.dir.file("s5"), "#32770", "")) << "a box is up after Load Session";

  // The snapshot taken as the window closed shows what the desktop showed last.
  EXPECT_EQ(0, differing(d.dir.file("last.png"), d.dir.file("end/screen.png")));

  // The saved session, reopened with -s, brings back the frame and the
  // registers window where they were.
  std::string saved = file("saved.ssn");
  EXPECT_NE(std::string::npos, saved.find("[Windows]\nTev=YES,")) << saved;
  Walk({"r0"},
       "starttev -s saved.ssn\n"
       "window && title '^Tev \\(prog\\.out\\)'\n"
       "moment r0\n"
       "xdotool key alt+F4\n"
       "finish\n");
  for (const char *w : {"TEV-1.txt", "REGWIN-1.txt"})
    EXPECT_EQ(rectline(file(std::string("s4/") + w)), rectline(file(std::string("r0/") + w))) << w;
}

// Stopped in total() of the example, a person opens more windows and tiles
// them: the Source pane, smaller now, still shows the PC's line (38). Go
// then runs to the end, where the PC is on the word after the call of main:
// the disassembly marks that word alone, and the blank Source pane has no
// scroll bars.
TEST_F(RealDisplay, APersonTilesTheWindowsAndRunsToTheEnd) {
  d.cfiles({{"sensor.c", readfile(srcdir() + "/examples/sensor.c")}}, ".data=0x10000", true);
  writefile(d.dir.file("st.in"), "b total\ngo\nstep 2\n");
  Walk({"s0", "s1", "s2"},
       "starttev -i st.in prog.out\n"
       "window && title 'total\\(\\):sensor\\.c:38 *$'\n"
       "moment s0\n"
       "for b in 310 330 300 320; do seeing at $(button $b) click 1; done\n"
       // Windows > Horizontal Tile from the keyboard.
       "xdotool key alt && xdotool key w && seeing xdotool key h\n"
       "moment s1\n"
       "at $(button 201) click 1\n"
       "title '^Tev \\(prog\\.out\\) *$'\n"
       "moment s2\n"
       "xdotool key alt+F4\n"
       "finish\n");
  std::string src1 = file("s1/TEVWIN-1.txt");
  int row = -1;
  for (int r = 0; rowtext(src1, r) != "-"; r++)
    if (rowtext(src1, r).compare(0, 3, "38 ") == 0) row = r;
  ASSERT_GE(row, 0) << src1;
  EXPECT_EQ("ffffff/0000ff", colours(src1, row, 8)) << src1;

  std::string asm2 = file("s2/ASMWIN-1.txt");
  int pcrow = -1;
  for (int r = 0; rowtext(asm2, r) != "-"; r++) {
    if (rowtext(asm2, r).compare(0, 8, "00001008") == 0) pcrow = r;
    EXPECT_EQ(std::string::npos, colours(asm2, r, 9).find("/ffff00")) << asm2;
  }
  ASSERT_GE(pcrow, 0) << asm2;
  EXPECT_EQ("ffffff/0000ff", colours(asm2, pcrow, 9));
  // The blank pane: no text, and white where its vertical bar stood.
  EXPECT_EQ("-", rowtext(file("s2/TEVWIN-1.txt"), 0));
  std::vector<int> pane = rectof(file("s2/TEVWIN-1.txt"));
  ASSERT_EQ(4u, pane.size());
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(d.dir.file("s2/screen.png"), &w, &h, &px));
  int x = pane[2] - 8, y = (pane[1] + pane[3]) / 2;
  EXPECT_EQ(0xFFFFFFu, px[(size_t)y * w + x] & 0xFFFFFF) << "at " << x << "," << y;
}

// Stopped in tick(), a person opens Locals, Globals and the disassembly,
// tiles the windows side by side, presses Go and, while the target runs,
// double-clicks the number of line 14 (in main's loop). The breakpoint that
// sets stops the run there, and every view shows that stop, not the one
// before: the title, the Source pane's PC line, main's n in Locals, the
// globals' values and the disassembly's PC row.
TEST_F(RealDisplay, ABreakpointSetDuringARunStopsItAndEveryViewShowsTheStop) {
  d.cprogram("int ticks, hours;\n"   // 1
             "void tick(void)\n"     // 2
             "{\n"                   // 3
             "\tif (++ticks == 3600) {\n"
             "\t\tticks = 0;\n"
             "\t\thours++;\n"
             "\t}\n"
             "}\n"
             "int main(void)\n"      // 9
             "{\n"
             "\tint n = 0;\n"
             "\tfor (;;) {\n"
             "\t\ttick();\n"
             "\t\tn++;\n"            // 14
             "\t}\n"
             "}\n");
  writefile(d.dir.file("st.in"), "b tick\ngo\ndel *\n");
  Walk({"s0", "s1", "s2"},
       "starttev -i st.in prog.out\n"
       "window && title 'tick\\(\\):main\\.c:2 *$'\n"
       "moment s0\n"
       "for b in 335 336 320; do seeing at $(button $b) click 1; done\n"
       // Windows > Vertical Tile from the keyboard.
       "xdotool key alt && xdotool key w && seeing xdotool key v\n"
       "moment s1\n"
       "at $(button 201) click 1\n"
       "row=$(awk '/^row [0-9]+ 14 / {print $2 / 15; exit}' s1/TEVWIN-1.txt)\n"
       "at $(cell s1/TEVWIN-1.txt 0 ${row:-0}) click --repeat 2 --delay 80 1\n"
       "title 'main\\(\\):main\\.c:14 *$'\n"
       "moment s2\n"
       "xdotool key alt+F4\n"
       "finish\n");
  std::string src = file("s2/TEVWIN-1.txt");
  int row = -1;
  for (int r = 0; rowtext(src, r) != "-"; r++)
    if (rowtext(src, r).compare(0, 3, "14 ") == 0) row = r;
  ASSERT_GE(row, 0) << src;
  EXPECT_EQ("ffffff/ff0000", colours(src, row, 0)) << src;   // the breakpoint
  EXPECT_EQ("ffffff/0000ff", colours(src, row, 11)) << src;   // the PC
  std::string locals = file("s2/LOCSTREE-1.txt"), globals = file("s2/GLOBSTREE-1.txt"), disasm = file("s2/ASMWIN-1.txt");
  EXPECT_NE(std::string::npos, locals.find(" n = ")) << locals;
  EXPECT_EQ(std::string::npos, globals.find(" hours = 0 ")) << globals;
  // The disassembly marks the PC where the batch mode stops at that line.
  RunResult batch = d.in("printf 'b main.c:14\\ngo\\nx /x $pc\\n' > b.in && TQ_SETTINGS_DIR=settings " + d.bin("tev") +
                         " -c -v -i b.in prog.out");
  size_t at = batch.out.find("$pc = 0x");
  ASSERT_NE(std::string::npos, at) << batch.out << batch.err;
  std::string pc = batch.out.substr(at + 8, 8);
  int pcrow = -1;
  for (int r = 0; rowtext(disasm, r) != "-"; r++)
    if (colours(disasm, r, 9) == "ffffff/0000ff") pcrow = r;
  ASSERT_GE(pcrow, 0) << disasm;
  EXPECT_EQ(pc, rowtext(disasm, pcrow).substr(0, 8)) << disasm;
}

// The frame closed while the program runs stops the run and closes, both
// for a person's Alt+F4 during a Go of the button bar and for a script's
// quit during a go of "start"; neither leaves tev running (finish says
// "hung" then).
TEST_F(RealDisplay, AFrameClosedDuringARunStopsItAndCloses) {
  d.cprogram("int n;\nint main(void)\n{\n\tfor (;;)\n\t\tn++;\n}\n");
  Walk({"s0"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)'\n"
       "moment s0\n"
       "seeing at $(button 201) click 1\n"
       "xdotool key alt+F4\n"
       "finish\n");
  writefile(d.dir.file("st.in"), "internals\nstart\n");
  Run("quit\n", "starttev -i st.in prog.out\nfinish\n");
}

// Show > Memory... shows its group boxes and the radio buttons inside them,
// centred on the frame; a click on Code (Data is chosen at first) makes the
// window that opens a code window. The panel's bar then takes a click on Activate, which opens no
// popup: the panel is switched on and its item says Suspend.
TEST_F(RealDisplay, APersonChoosesInTheMemoryDialogAndActivatesAPanel) {
  Run("menu 360\ndialog TEVMEM_CONF\n  set 704 0x1000\n  snap m1\n"
      "waitfor p.go\nmenu 1350\ndialog EXTENSIONS\n  select 200 Interactive Panel creation\n  press 101\n"
      "snap p0\nwaitfor p1.go\nsnap p1\nwaitfor p2.go\nsnap p2\n",
      "starttev prog.out\n"
      "window && title '^Tev \\(prog\\.out\\)'\n"
      "waitfor m1/screen.png && shot m1.png m1/screen.png\n"
      // The Code radio button, from its snapshot file.
      "code=$(grep -l '^title Code$' m1/BUTTON-*.txt | head -1)\n"
      "seeing at $(awk '/^rect / {print $2 + 6, int(($3 + $5) / 2); exit}' $code) click 1\n"
      "seeing xdotool key Return && touch p.go\n"
      // Panel > New Panel from the keyboard, once the extension has put its
      // menu on the bar (p0 is snapped after it was loaded) before Help: Alt
      // chooses File, Left twice goes round to Panel, Down opens it.
      "waitfor p0/screen.png && xdotool key alt && xdotool key Left && xdotool key Left\n"
      "seeing xdotool key Down && seeing xdotool key n\n"
      "moment p1\n"
      // Activate: the panel bar's first item, under the border and the caption.
      "seeing at $(awk '/^rect / {print $2 + 20, $3 + 32; exit}' p1/PANEL-1.txt) click 1\n"
      "moment p2\n"
      "window && xdotool windowfocus $WINDOW\n"
      "at $(awk '/^rect / {print $2 + 200, $3 + 10; exit}' p2/TEV-1.txt) click 1 && xdotool key alt+F4\n"
      "finish\n");
  // The dialog is centred on the frame, its radio buttons drawn inside their
  // groups: the chosen Data with its dot, Code white inside its ring.
  std::string dlg = snapof(d.dir.file("m1"), "#32770", "Dialog");
  std::vector<int> dr = rectof(dlg), fr = rectof(file("m1/TEV-1.txt"));
  ASSERT_EQ(4u, dr.size()) << dlg;
  ASSERT_EQ(4u, fr.size());
  EXPECT_NEAR((fr[0] + fr[2]) / 2, (dr[0] + dr[2]) / 2, 1);
  EXPECT_NEAR((fr[1] + fr[3]) / 2, (dr[1] + dr[3]) / 2, 1);
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(d.dir.file("m1.png"), &w, &h, &px));
  auto pixel = [&](const std::string &title, int dx) {
    std::vector<int> r = rectof(snapof(d.dir.file("m1"), "BUTTON", title));
    if (r.size() != 4) return (DWORD)0xBAD;
    int x = r[0] + dx, y = (r[1] + r[3]) / 2;
    return x >= 0 && y >= 0 && x < w && y < h ? px[(size_t)y * w + x] & 0xFFFFFF : (DWORD)0xBAD;
  };
  EXPECT_EQ(0x000000u, pixel("Data", 6));
  EXPECT_EQ(0xFFFFFFu, pixel("Code", 3));
  EXPECT_EQ(0xFFFFFFu, pixel("Byte", 3));
  // What the click chose.
  EXPECT_EQ("code:0x1000 ", title(snapof(d.dir.file("p1"), "MEMHOST", "code:")));
  EXPECT_NE(std::string::npos, file("p1/PANEL-1.txt").find(" &Activate\n")) << file("p1/PANEL-1.txt");
  EXPECT_NE(std::string::npos, file("p2/PANEL-1.txt").find(" &Suspend\n")) << file("p2/PANEL-1.txt");
}

TEST_F(RealDisplay, APersonOpensTheHelpScrollsGoesBackAndClosesIt) {
  // F2 bound to the library help, whose contents is long enough to scroll.
  writefile(d.dir.file("settings/DUZUZAD.INI"), "[KeyBindings]\n<F2>=13003,0,0,0\n");
  Walk({"h0", "h1", "h2", "h3", "h4"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)'\n"
       "seeing xdotool key F1\n"
       "moment h0\n"
       // A topic from the list at the left, then Back.
       "seeing at $(item h0/LISTBOX-1.txt Commands) click 1\n"
       "moment h1\n"
       "seeing at $(middle h0 '&Back') click 1\n"
       "moment h2\n"
       // The library help in the same window (F2 with the frame active);
       // with the focus in the topic list, the wheel over the text scrolls
       // the text.
       "at $(middle h0 '' msctls_statusbar32) click 1 && seeing xdotool key F2\n"
       "seeing at $(item h0/LISTBOX-1.txt Contents) click 1\n"
       "at $(middle h0 '' TQHelpText) && steady && seeing xdotool click 5 click 5 click 5\n"
       "moment h3\n"
       "seeing at $(middle h0 'C&lose') click 1\n"
       "moment h4\n"
       "xdotool key alt+F4\n"
       "finish\n");
  EXPECT_EQ("Tev Help", title(file("h0/TQHelp-1.txt")));
  // The first row of the topic's text is its title.
  auto first = [&](const char *snap) {
    std::vector<std::string> r = rows(file(snap), true);
    return r.empty() ? std::string("-") : r[0].substr(std::min(r[0].find_first_not_of(' '), r[0].size()));
  };
  // F1 in the source window: its topic.
  EXPECT_EQ("The source windows", first("h0/TQHelpText-1.txt"));
  EXPECT_EQ("Commands", first("h1/TQHelpText-1.txt"));
  EXPECT_EQ("The source windows", first("h2/TQHelpText-1.txt"));
  EXPECT_EQ("C Library Help", title(file("h3/TQHelp-1.txt")));
  std::string scrolled = first("h3/TQHelpText-1.txt");
  EXPECT_NE("Contents", scrolled);
  EXPECT_NE(std::string::npos, scrolled.find("("));   // a declaration of the list
  EXPECT_EQ("Contents", first("h3/LISTBOX-1.txt"));  // the list did not turn
  EXPECT_FALSE(exists(d.dir.file("h4/TQHelp-1.txt")));
}

}  // namespace

namespace {

// A person types a wrong command into the command window and, with its
// error box up, clicks C Step on the button bar: the box holds the frame
// (nothing steps) and stays above it; closed with Return, the next line
// runs after one prompt.
TEST_F(RealDisplay, AnErrorBoxHoldsTheFrameAndThePromptStaysRight) {
  Walk({"s0", "s1", "s2", "s3", "s4"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       "seeing at $(button 300) click 1\n"
       "moment s1\n"
       "xdotool type foo && seeing xdotool key Return\n"
       "moment s2\n"
       // The click on C Step changes nothing that shows; what follows it
       // (the box closed) does.
       "at $(button 203) click 1\n"
       "moment s3\n"
       "seeing xdotool key Return && xdotool type 'x x' && seeing xdotool key Return\n"
       "moment s4\n"
       "window && xdotool windowfocus $WINDOW\n"
       "xdotool key alt+F4\n"
       "finish\n");
  EXPECT_NE("", snapof(d.dir.file("s2"), "#32770", "Error"));
  EXPECT_NE("", snapof(d.dir.file("s3"), "#32770", "Error"));
  EXPECT_EQ(title(file("s1/TEV-1.txt")), title(file("s4/TEV-1.txt")));
  // The box lies above the frame: the screen shows the box's caption.
  std::vector<int> box = rectof(snapof(d.dir.file("s3"), "#32770", "Error"));
  ASSERT_EQ(4u, box.size());
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(d.dir.file("s3/screen.png"), &w, &h, &px));
  EXPECT_EQ(0x000080u, px[(size_t)(box[1] + 10) * w + box[0] + 40] & 0xFFFFFF);
  std::string cmd = file("s4/WINCMD-1.txt");
  EXPECT_EQ("Tev>foo", rowtext(cmd, 0)) << cmd;
  EXPECT_EQ("Tev>x x", rowtext(cmd, 1)) << cmd;
  EXPECT_EQ("Tev>", rowtext(cmd, 3)) << cmd;
}

}  // namespace

namespace {

// The child windows of a tiled client lie inside it, and together reach
// its right and bottom edges (the client's border is one pixel).
void expecttiled(const std::string &dir, const char *when) {
  std::vector<int> client = rectof(readfile(dir + "/MDICLIENT-1.txt"));
  ASSERT_EQ(4u, client.size()) << when;
  int right = 0, bottom = 0, n = 0;
  for (const char *host : {"TEVCHOST", "REGHOST", "ASMHOST"}) {
    std::vector<int> r = rectof(readfile(dir + "/" + host + "-1.txt"));
    if (r.size() != 4) continue;
    n++;
    EXPECT_GE(r[0], client[0]) << when << " " << host;
    EXPECT_GE(r[1], client[1]) << when << " " << host;
    EXPECT_LE(r[2], client[2]) << when << " " << host;
    EXPECT_LE(r[3], client[3]) << when << " " << host;
    right = std::max(right, r[2]);
    bottom = std::max(bottom, r[3]);
  }
  EXPECT_GE(n, 2) << when;
  EXPECT_EQ(client[2] - 1, right) << when;
  EXPECT_EQ(client[3] - 1, bottom) << when;
}

// A person opens the registers with Alt+H (Show) and R, tiles the windows
// with Alt+W and H, maximises the frame and restores it by double clicks on
// its caption: the tiles follow the frame each time. Alt+L opens Help, whose
// C opens the C language help.
TEST_F(RealDisplay, MenuLettersAndATiledFrameThatIsMaximisedAndRestored) {
  writefile(d.dir.file("settings/DUZUZAD.INI"), "[TevWindow]\nLeft=30\nTop=40\nRight=830\nBottom=640\n");
  Walk({"s0", "s1", "s2", "s3", "s4"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)'\n"
       "moment s0\n"
       "xdotool key alt+h && seeing xdotool key r\n"
       "xdotool key alt+w && seeing xdotool key h\n"
       "moment s1\n"
       "caption=$(awk '/^rect / {print $2 + 300, $3 + 10; exit}' s0/TEV-1.txt)\n"
       "seeing at $caption click --repeat 2 --delay 80 1\n"
       "moment s2\n"
       "seeing at $(awk '/^rect / {print $2 + 300, $3 + 10; exit}' s2/TEV-1.txt) click --repeat 2 --delay 80 1\n"
       "moment s3\n"
       "xdotool key alt+l && seeing xdotool key c\n"
       "moment s4\n"
       "window && xdotool windowfocus $WINDOW\n"
       "at $caption click 1 && xdotool key alt+F4\n"
       "finish\n");
  EXPECT_FALSE(exists(d.dir.file("s0/REGHOST-1.txt")));
  EXPECT_TRUE(exists(d.dir.file("s1/REGHOST-1.txt")));
  expecttiled(d.dir.file("s1"), "tiled");
  std::vector<int> small = rectof(file("s1/TEV-1.txt")), big = rectof(file("s2/TEV-1.txt"));
  ASSERT_EQ(4u, small.size());
  ASSERT_EQ(4u, big.size());
  EXPECT_GT(big[2] - big[0], small[2] - small[0]) << "maximised";
  expecttiled(d.dir.file("s2"), "maximised");
  EXPECT_EQ(rectline(file("s1/TEV-1.txt")), rectline(file("s3/TEV-1.txt")));
  expecttiled(d.dir.file("s3"), "restored");
  EXPECT_EQ("C Language Help", title(file("s4/TQHelp-1.txt")));
}

}  // namespace

namespace {

// Whether the screen of a moment shows a caption (active or not) at the
// point: a window's caption is seen there, not what lies in front of it.
bool captionat(const std::string &png, int x, int y) {
  int w = 0, h = 0;
  std::vector<DWORD> px;
  if (!harness::ReadPng(png, &w, &h, &px) || x < 0 || y < 0 || x >= w || y >= h) return false;
  DWORD c = px[(size_t)y * w + x] & 0xFFFFFF;
  return c == 0x000080 || c == 0x808080;
}

// The middle of a window's caption in a snapshot, or (-1, -1).
std::pair<int, int> captionof(const std::string &snap) {
  std::vector<int> r = rectof(snap);
  if (r.size() != 4) return {-1, -1};
  return {(r[0] + r[2]) / 2, r[1] + 10};
}

// At the entry the disassembly window opens by itself behind the source
// window, out of sight. A person types commands into the command window:
// `disa` then shows the disassembly in front, and a second `disa` closes it.
// The registers and stack windows the commands open stay in front of the
// command window, which keeps the keyboard; put behind it, `wregs` and
// `wstack` bring them forward again, and typed once more close them.
TEST_F(RealDisplay, TheWindowCommandsShowTheirWindowsInFront) {
  Walk({"s0", "s1", "s2", "s3", "s4", "s5", "s6"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       "seeing at $(button 300) click 1\n"
       // command TEXT: typed into the command window, once what it did shows.
       "command() { xdotool type \"$1\" && seeing xdotool key Return; }\n"
       "for c in 'step 3' wregs wstack; do command \"$c\"; done\n"
       "moment s1\n"
       "command disa\n"
       "moment s2\n"
       "command disa\n"
       "moment s3\n"
       // The command window's caption: it comes in front of both.
       "seeing at $(awk '/^rect / {print $2 + 100, $3 + 10; exit}' s3/CMDHOST-1.txt) click 1\n"
       "moment s4\n"
       "command wregs && command wstack\n"
       "moment s5\n"
       "command wregs && command wstack\n"
       "moment s6\n"
       "window && xdotool windowfocus $WINDOW\n"
       "xdotool key alt+F4\n"
       "finish\n");
  std::string asm0 = file("s0/ASMHOST-1.txt");
  ASSERT_NE("", asm0) << "the disassembly window did not open by itself";
  auto [ax, ay] = captionof(asm0);
  EXPECT_FALSE(captionat(d.dir.file("s1.png"), ax, ay)) << "the disassembly window was in sight at " << ax << "," << ay;
  EXPECT_EQ(rectof(asm0), rectof(file("s1/ASMHOST-1.txt")));
  EXPECT_TRUE(captionat(d.dir.file("s2.png"), ax, ay)) << "no disassembly in front at " << ax << "," << ay;
  EXPECT_FALSE(exists(d.dir.file("s3/ASMHOST-1.txt")));
  // The typed commands all reached the command window.
  std::string cmd = file("s6/WINCMD-1.txt");
  for (const char *typed : {"Tev>step 3", "Tev>disa", "Tev>wregs", "Tev>wstack"})
    EXPECT_NE(std::string::npos, cmd.find(typed)) << cmd;

  for (const char *host : {"REGHOST-1.txt", "STACKHOST-1.txt"}) {
    std::string s3 = file(std::string("s3/") + host);
    ASSERT_NE("", s3) << host;
    auto [x, y] = captionof(s3);
    EXPECT_TRUE(captionat(d.dir.file("s3.png"), x, y)) << host << " behind the command window";
    EXPECT_FALSE(captionat(d.dir.file("s4.png"), x, y)) << host << " in sight at " << x << "," << y;
    EXPECT_TRUE(captionat(d.dir.file("s5.png"), x, y)) << host << " not brought forward";
    EXPECT_FALSE(exists(d.dir.file(std::string("s6/") + host))) << host << " not closed";
  }
}

// The disassembly button too shows the window hidden at the entry first,
// then closes it.
TEST_F(RealDisplay, TheDisassemblyButtonShowsTheHiddenWindowFirst) {
  Walk({"s0", "s1", "s2"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       "seeing at $(button 320) click 1\n"
       "moment s1\n"
       "seeing at $(button 320) click 1\n"
       "moment s2\n"
       "xdotool key alt+F4\n"
       "finish\n");
  auto [bx, by] = captionof(file("s0/ASMHOST-1.txt"));
  EXPECT_FALSE(captionat(d.dir.file("s0.png"), bx, by));
  EXPECT_TRUE(captionat(d.dir.file("s1.png"), bx, by)) << "the button did not show the disassembly";
  EXPECT_FALSE(exists(d.dir.file("s2/ASMHOST-1.txt")));
}

}  // namespace

namespace {

// A right click on an assembler directive shows its help box; one on the
// name of a C library function its declaration and description in colour,
// whose More opens the library help at the function.
TEST_F(RealDisplay, HelpBoxesOfDirectivesAndLibraryFunctionsShow) {
  d.cfiles({{"main.c", "/* as memcpy does */\nint x;\nint main(void)\n{\n\tx = 1;\n\treturn x;\n}\n"}}, ".bss=0x10000",
           true);
  Walk({"s0", "s1", "s2", "s3", "s4"},
       "starttev prog.out\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       "seeing at $(cell s0/TEVWIN-1.txt $(awk '/^row 15 / {sub(/^row 15 /, \"\"); print index($0, \"xdef\"); exit}' "
       "s0/TEVWIN-1.txt) 1) click 3\n"
       "moment s1\n"
       "seeing xdotool key Return\n"
       "xdotool key alt && xdotool key d && xdotool key s\n"
       "xdotool key alt && xdotool key d && xdotool key s\n"
       "title 'main\\(\\):main\\.c:'\n"
       "moment s2\n"
       "seeing at $(cell s2/TEVWIN-1.txt $(awk '/^row 0 / {sub(/^row 0 /, \"\"); print index($0, \"memcpy\"); exit}' "
       "s2/TEVWIN-1.txt) 0) click 3\n"
       "moment s3\n"
       "seeing at $(middle s3 '&More') click 1\n"
       "moment s4\n"
       "xdotool key Escape\n"
       "window && xdotool windowfocus $WINDOW\n"
       "xdotool key alt+F4\n"
       "finish\n");
  // Each box is on the screen: its caption shows where the snapshot puts it.
  auto shown = [&](const std::string &moment, const std::string &box) {
    std::vector<int> r = rectof(box);
    return r.size() == 4 && captionat(d.dir.file(moment + ".png"), r[2] - 40, r[1] + 10);
  };
  std::string dir = snapof(d.dir.file("s1"), "#32770", "Assembler Directive");
  ASSERT_NE("", dir) << "no directive help";
  EXPECT_TRUE(shown("s1", dir));
  EXPECT_NE(std::string::npos, dir.find("xdef Make symbols public")) << dir;

  std::string lib = snapof(d.dir.file("s3"), "#32770", "Library Function");
  ASSERT_NE("", lib) << "no library help";
  EXPECT_TRUE(shown("s3", lib));
  EXPECT_NE(std::string::npos, lib.find("void *memcpy(void *d, const void *s, size_t n)")) << lib;
  EXPECT_NE(std::string::npos, lib.find("Copy memory")) << lib;
  // The name in the library colour, the type words in the keyword colour.
  bool named = false, typed = false;
  for (const tevrun::Run &r : runsof(lib)) {
    named = named || (r.text == "memcpy" && r.fg == "ff0000");
    typed = typed || (r.text.compare(0, 4, "void") == 0 && r.fg == "0000ff");
  }
  EXPECT_TRUE(named && typed) << lib;
  EXPECT_NE("", snapof(d.dir.file("s3"), "BUTTON", "&More"));

  EXPECT_EQ("C Library Help", title(file("s4/TQHelp-1.txt")));
  std::vector<std::string> text = rows(file("s4/TQHelpText-1.txt"), true);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(std::string::npos, text[0].find("memcpy")) << text[0];
}

}  // namespace

namespace {

// Keys typed while tev starts wait for the start to end: Show > Memory
// typed as soon as the frame shows opens its dialog only after the program
// is loaded and the start-up file, which takes a while, has run to its end.
TEST_F(RealDisplay, KeysTypedWhileTevStartsWaitForTheStartToEnd) {
  writefile(d.dir.file("slow.in"), "cmdwin /s\nu $r3 = 0\nwhile ($r3 < 20000) u $r3 = $r3 + 1\nmess \"started\\n\"\n");
  Run("dialog TEVMEM_CONF\n  snap m0\n  press 702\nwaitfor m0/screen.png\nquit\n",
      "starttev -i slow.in prog.out\n"
      // Its title names no program yet.
      "NAME='Tev.*'\n"
      "window && xdotool key alt+h && xdotool key m\n"
      "await $((2 * PATIENCE)) 'memory dialog' test -e m0/screen.png\n"
      "finish\n");
  EXPECT_NE("", snapof(d.dir.file("m0"), "#32770", "")) << "no memory dialog";
  EXPECT_NE(std::string::npos, title(file("m0/TEV-1.txt")).find("Tev (prog.out)")) << file("m0/TEV-1.txt");
  EXPECT_NE(std::string::npos, file("m0/WINCMD-1.txt").find("started")) << file("m0/WINCMD-1.txt");
}

}  // namespace

namespace {

// The status bar's first part in a moment's snapshot.
std::string status(const std::string &snap) {
  size_t at = snap.find("\npart 0 ");
  if (at == std::string::npos) return "-";
  at = snap.find(' ', at + 8) + 1;
  return snap.substr(at, snap.find('\n', at) - at);
}

// The row of a window's snapshot that begins with the text, or -1.
int rowstarting(const std::string &snap, const std::string &text) {
  for (int r = 0; rowtext(snap, r) != "-"; r++)
    if (rowtext(snap, r).compare(0, text.size(), text) == 0) return r;
  return -1;
}

// Whether a global of the Globals window shows that value.
bool shows(const std::string &globals, const std::string &item) {
  return globals.find("\nnode 1 " + item + " ") != std::string::npos;
}

// start WORD: File > Start From, the word, Return, and Return in Load and
// Start, which offers the program loaded; the moment s0 comes first, with
// the Globals window opened. Loaded from the dialog, the title names the
// program by its path.
const char kStartFrom[] =
    "starttev prog.out\n"
    "NAME='Tev \\(.*prog\\.out\\).*'\n"
    "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
    "moment s0\n"
    "seeing at $(button 336) click 1\n"
    "start() {\n"
    "  xdotool key alt && xdotool key f && seeing xdotool key f\n"
    "  xdotool type \"$1\" && seeing xdotool key Return && seeing xdotool key Return\n"
    "}\n";

// File > Start From with the map's name of main, then the Load and Start
// dialog's OK: the program is loaded and runs from main, whose return to
// address 0 ends the run, and Debug > Restart goes back to main.
TEST_F(RealDisplay, StartFromTakesTheMapsNameOfMainAndRunsFromThere) {
  Walk({"s0", "s1"}, std::string(kStartFrom) +
                         "start _main\n"
                         "moment s1\n"
                         "xdotool key alt && xdotool key d && xdotool key r\n"
                         "title 'main\\(\\):main\\.c:9 *$'\n"
                         "xdotool key alt+F4\n"
                         "finish\n");
  // From main, its return ends at address 0 and not after the call of
  // _start; main has set x.
  EXPECT_EQ("***** illegal instruction at 0x00000000", status(file("s1/msctls_statusbar32-1.txt")));
  EXPECT_TRUE(shows(file("s1/GLOBSTREE-1.txt"), "x = 3")) << file("s1/GLOBSTREE-1.txt");
  EXPECT_EQ("", snapof(d.dir.file("s1"), "#32770", "")) << "a box is up after Start From _main";
}

// A word that names nothing is said in a box; the load keeps the program's
// own entry, where the run starts and Restart goes.
TEST_F(RealDisplay, StartFromAWordThatNamesNothingKeepsTheProgramsEntry) {
  Walk({"s0", "s1", "s2"}, std::string(kStartFrom) +
                               "start nosuch\n"
                               "moment s1\n"
                               "seeing xdotool key Return\n"
                               "moment s2\n"
                               "xdotool key alt && xdotool key d && xdotool key r\n"
                               "title '_start\\(\\):start\\.s:3 *$'\n"
                               "xdotool key alt+F4\n"
                               "finish\n");
  EXPECT_NE("", snapof(d.dir.file("s1"), "#32770", "Error"));
  EXPECT_NE("", d.in("grep -l '^row .*invalid entry point: nosuch$' s1/*.txt").out);
  EXPECT_EQ("***** illegal instruction at 0x00001008", status(file("s2/msctls_statusbar32-1.txt")));
  EXPECT_TRUE(shows(file("s2/GLOBSTREE-1.txt"), "x = 3")) << file("s2/GLOBSTREE-1.txt");
  EXPECT_EQ("", snapof(d.dir.file("s2"), "#32770", "")) << "the box came again";
}

// File > Load and Start loads the program chosen in its dialog and runs
// it. At the entry again (Debug > Restart), Show > Source Information >
// Address gives the source window its address column; then a person opens
// a data window at 0x1000 from Show > Memory, whose Dump opens centred on
// the frame and writes the dump file named in it, ".mem" added.
TEST_F(RealDisplay, LoadAndStartRunsAndTheMemoryDumpAndAddressColumnWork) {
  Walk({"s0", "s1", "s2", "s3"},
       "starttev prog.out\n"
       "NAME='Tev \\(.*prog\\.out\\).*'\n"
       "window && title '^Tev \\(prog\\.out\\)  _start\\(\\):start\\.s:3'\n"
       "moment s0\n"
       "seeing at $(button 336) click 1\n"
       "xdotool key alt && xdotool key f && seeing xdotool key t\n"
       "seeing xdotool key Return\n"
       "moment s1\n"
       "xdotool key alt && xdotool key d && xdotool key r\n"
       "title '_start\\(\\):start\\.s:3 *$'\n"
       "xdotool key alt+h && xdotool key i && seeing xdotool key a\n"
       "xdotool key alt+h && seeing xdotool key m\n"
       "xdotool type 0x1000 && seeing xdotool key Return\n"
       "moment s2\n"
       "seeing at $(baritem s2 Dump S-Records) click 1\n"
       "moment s3\n"
       "xdotool type d1 && xdotool key Return\n"
       "await $PATIENCE 'the dump file' test -e d1.mem -o -e d1\n"
       "xdotool key alt+F4\n"
       "finish\n");
  EXPECT_EQ("***** illegal instruction at 0x00001008", status(file("s1/msctls_statusbar32-1.txt")));
  EXPECT_TRUE(shows(file("s1/GLOBSTREE-1.txt"), "x = 3")) << file("s1/GLOBSTREE-1.txt");

  // The address of the entry's line; the menu marks Address and no coverage.
  std::string src = file("s2/TEVWIN-1.txt"), frame = file("s2/TEV-1.txt");
  EXPECT_EQ("3 00001000 _start: lis r1,2", rowtext(src, 2)) << src;
  EXPECT_NE(std::string::npos, frame.find(" 10014 checked &Address\n")) << frame;
  EXPECT_NE(std::string::npos, frame.find(" 10013 checked,radio &None\n")) << frame;
  EXPECT_NE(std::string::npos, frame.find(" 10010 - &Iconic\n")) << frame;

  std::string dlg = snapof(d.dir.file("s3"), "#32770", "Memory Data Dump");
  std::vector<int> dr = rectof(dlg), fr = rectof(file("s3/TEV-1.txt"));
  ASSERT_EQ(4u, dr.size()) << "no dump dialog";
  ASSERT_EQ(4u, fr.size());
  EXPECT_NEAR((fr[0] + fr[2]) / 2, (dr[0] + dr[2]) / 2, 1);
  EXPECT_NEAR((fr[1] + fr[3]) / 2, (dr[1] + dr[3]) / 2, 1);
  // The file holds the window's lines; the first word is the program's
  // lis r1,2 and the second its bl to main.
  std::string mem = snapof(d.dir.file("s2"), "MEMWIN", "");
  std::vector<std::string> lines = rows(mem, true), dumped;
  ASSERT_FALSE(lines.empty()) << mem;
  EXPECT_EQ(0u, lines[0].find("00001000 3c20 0002 4800 ")) << lines[0];
  std::string text = file("d1.mem");
  for (size_t at = 0; at < text.size();) {
    size_t e = text.find('\n', at);
    std::string line = text.substr(at, e - at);
    dumped.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    at = e == std::string::npos ? text.size() : e + 1;
  }
  EXPECT_EQ(lines, dumped);
  EXPECT_FALSE(exists(d.dir.file("d1"))) << "the dump went to a file without its .mem";
}


// Stopped in h(), which has changed its parameter since g called it, a
// person opens the stack window and tiles the windows: the stack shows
// the lines of the batch mode's stack (the values at the calls), and the
// disassembly, whose PC row lay low in its larger pane, still shows the PC
// row. The stack window's minimise box makes it an icon, whose restore box
// brings it back; the frame's minimise box leaves its caption at the bottom
// left of the screen, where a double click brings the frame back.
TEST_F(RealDisplay, TiledStackAndDisassemblyAndMinimisedWindowsComeBack) {
  d.cprogram("int x, y;\n"
             "int h(int a)\n"
             "{\n"
             "\ta = a + 10;\n"
             "\tx = a;\n"
             "\ty = x + 1;\n"
             "\tx = y + 2;\n"
             "\ty = x + 3;\n"   // 8
             "\tx = y + 4;\n"
             "\ty = x + 5;\n"
             "\tx = y + 6;\n"
             "\treturn a + x;\n"
             "}\n"
             "int g(int n)\n"
             "{\n"
             "\tn = n * 2;\n"
             "\treturn h(n) + 1;\n"
             "}\n"
             "int main(void)\n"
             "{\n"
             "\treturn g(3);\n"
             "}\n",
             true);
  const std::string stop = "b h\ngo\ndel *\nstep 5\n";
  RunResult batch = d.in("printf '" + stop + "stack\\nx /x $pc\\n' > b.in && TQ_SETTINGS_DIR=settings " + d.bin("tev") +
                         " -c -i b.in prog.out");
  size_t at = batch.out.find("stack\n"), pcat = batch.out.find("$pc = 0x");
  ASSERT_NE(std::string::npos, at) << batch.out << batch.err;
  ASSERT_NE(std::string::npos, pcat) << batch.out << batch.err;
  std::vector<std::string> stack;
  for (size_t p = at + 6; p < pcat && batch.out.compare(p, 1, "x") != 0; p = batch.out.find('\n', p) + 1)
    stack.push_back(batch.out.substr(p, batch.out.find('\n', p) - p));
  std::string pc = batch.out.substr(pcat + 8, 8);
  // A frame that does not fill the screen, so that its place after a
  // restore is the one it had.
  writefile(d.dir.file("settings/DUZUZAD.INI"), "[TevWindow]\nLeft=2\nTop=2\nRight=1022\nBottom=766\n");
  // The disassembly window is open from the entry: at the stop only its
  // highlight has moved down.
  writefile(d.dir.file("st.in"), "disa\n" + stop);
  Walk({"s0", "s1", "s2", "s3", "s4", "s5"},
       "starttev -i st.in prog.out\n"
       "window && title 'h\\(\\):main\\.c:8 *$'\n"
       "moment s0\n"
       "seeing at $(button 330) click 1\n"
       "xdotool key alt && xdotool key w && seeing xdotool key h\n"
       "moment s1\n"
       "seeing at $(minbox s1/STACKHOST-1.txt) click 1\n"
       "moment s2\n"
       "seeing at $(minbox s2/STACKHOST-1.txt) click 1\n"
       "moment s3\n"
       "seeing at $(minbox s3/TEV-1.txt) click 1\n"
       "moment s4\n"
       "seeing at $(awk '/^rect / {print $2 + 40, $3 + 12; exit}' s4/TEV-1.txt) click --repeat 2 --delay 80 1\n"
       "moment s5\n"
       "xdotool key alt+F4\n"
       "finish\n");
  EXPECT_EQ((std::vector<std::string>{"h(a=6)", "g(n=3)"}), stack) << batch.out;
  std::vector<std::string> shown = rows(file("s1/STACKWIN-1.txt"), true);
  shown.erase(std::remove(shown.begin(), shown.end(), ""), shown.end());
  EXPECT_EQ(stack, shown) << file("s1/STACKWIN-1.txt");

  // Before the tile the PC's row lay below what the tiled pane holds.
  std::string asm0 = file("s0/ASMWIN-1.txt"), asm1 = file("s1/ASMWIN-1.txt");
  int before = rowstarting(asm0, pc), after = rowstarting(asm1, pc);
  ASSERT_GE(before, 0) << asm0;
  EXPECT_GE(before, (int)rows(asm1).size()) << "the pane was not made smaller than the PC's row";
  ASSERT_GE(after, 0) << asm1;
  EXPECT_EQ("ffffff/0000ff", colours(asm1, after, 9)) << asm1;
  std::string src = file("s1/TEVWIN-1.txt");
  int line = rowstarting(src, " 8 ");
  ASSERT_GE(line, 0) << src;
  EXPECT_EQ("ffffff/0000ff", colours(src, line, 8)) << src;

  // The icon lies at the bottom of the client; restored, the window has its
  // tile and its lines again.
  std::vector<int> client = rectof(file("s2/MDICLIENT-1.txt")), icon = rectof(file("s2/STACKHOST-1.txt"));
  ASSERT_EQ(4u, icon.size());
  ASSERT_EQ(4u, client.size());
  EXPECT_LT(icon[2] - icon[0], 200);
  EXPECT_GE(icon[1], client[3] - 40);
  EXPECT_EQ(rectline(file("s1/STACKHOST-1.txt")), rectline(file("s3/STACKHOST-1.txt")));
  EXPECT_EQ(rows(file("s1/STACKWIN-1.txt")), rows(file("s3/STACKWIN-1.txt")));

  // The frame's caption at the bottom left of the screen, in view; then
  // the frame in its place.
  std::vector<int> mini = rectof(file("s4/TEV-1.txt"));
  ASSERT_EQ(4u, mini.size());
  EXPECT_EQ(0, mini[0]);
  EXPECT_EQ(768, mini[3]);
  int caption = 0;   // along the caption above its title's letters
  for (int x = mini[0] + 20; x < mini[0] + 100; x++) caption += captionat(d.dir.file("s4.png"), x, mini[1] + 5);
  EXPECT_GT(caption, 70) << "no caption at the bottom left";
  EXPECT_EQ(rectline(file("s3/TEV-1.txt")), rectline(file("s5/TEV-1.txt")));
}

}  // namespace
