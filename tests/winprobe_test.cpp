// winprobe end to end: font metrics from the face table, drawing steps into
// PNG files and text rows, and its answers to bad input.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testkit::quote;
using testkit::run;

// The path comes back unquoted, so each shell command built from it has to pass it through quote()
// first.
std::string probe() { return testkit::tooldir() + "/winprobe"; }

// Builds a shell command. Each argument is quoted as one word, so a step with blanks in it, such
// as "ellipse 5 5 25 25", reaches winprobe as a single argument. env goes in raw, ahead of the
// command, and must already be valid shell assignments with their values quoted.
std::string draw(const std::vector<std::string> &args, const std::string &env = "") {
  std::string cmd = env + " " + quote(probe()) + " draw";
  for (const std::string &a : args) cmd += " " + quote(a);
  return cmd;
}

// Pixels lie row by row from the top left, as 0xRRGGBB. at() does no range check, so x and y must
// be inside w and h.
struct Picture {
  int w = 0, h = 0;
  std::vector<DWORD> px;
  DWORD at(int x, int y) const { return px[(size_t)y * w + x]; }
};
// Uses EXPECT because gtest's ASSERT macros work only in functions returning void. A failed read
// therefore still returns a Picture, possibly an empty one, which is why several tests assert the
// size before they call at().
Picture readpng(const std::string &path) {
  Picture p;
  EXPECT_TRUE(harness::ReadPng(path, &p.w, &p.h, &p.px)) << path;
  return p;
}

TEST(Winprobe, FontPrintsTheFileAndMetrics) {
  // A negative height asks for the character height without the internal leading: the 15 of
  // tmHeight less the 2 of tmInternalLeading gives 13.
  testkit::RunResult r = run(quote(probe()) + " font Courier -13");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "file /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf\n"
            "tmHeight 15\ntmAscent 11\ntmDescent 4\ntmInternalLeading 2\ntmExternalLeading 0\n"
            "tmAveCharWidth 8\ntmMaxCharWidth 8\ntmWeight 400\ntmItalic 0\n");
  r = run(quote(probe()) + " font Arial -11 bold italic");
  EXPECT_NE(r.out.find("LiberationSans-BoldItalic.ttf\n"), std::string::npos);
  EXPECT_NE(r.out.find("tmWeight 700\n"), std::string::npos);
  EXPECT_NE(r.out.find("tmItalic 1\n"), std::string::npos);
}

TEST(Winprobe, DejaVuStandsInAndMissingStylesAreMadeFromTheRegularFile) {
  testkit::TempDir dir;
  // The folder gets just two regular faces, one monospaced and one serif, with no bold or italic
  // file beside them, so a styled request has to fall back on these.
  for (const char *f : {"DejaVuSansMono.ttf", "DejaVuSerif.ttf"})
    ASSERT_EQ(symlink(("/usr/share/fonts/truetype/dejavu/" + std::string(f)).c_str(), dir.file(f).c_str()), 0);
  std::string env = "TQ_FONT_DIR=" + quote(dir.path()) + " ";
  testkit::RunResult r = run(env + quote(probe()) + " font Courier -13");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "file " + dir.file("DejaVuSansMono.ttf"));
  // The bold request still names the regular file, yet the metrics must report weight 700: the
  // style is made from the face, not found on disk.
  r = run(env + quote(probe()) + " font 'Times New Roman' -20 bold");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "file " + dir.file("DejaVuSerif.ttf"));
  EXPECT_NE(r.out.find("tmWeight 700\n"), std::string::npos);
}

TEST(Winprobe, DrawWritesThePictureAndTheTextRows) {
  testkit::TempDir dir;
  std::string e = dir.file("e.png");
  testkit::RunResult r = run(draw({"40x30", "brush 0x4040ff", "ellipse 5 5 25 25", "-o", e}));
  ASSERT_EQ(r.status, 0) << r.err;
  Picture p = readpng(e);
  ASSERT_EQ(p.w, 40);
  ASSERT_EQ(p.h, 30);
  // Steps take colours as COLORREF, with red in the low byte, while the picture holds 0xRRGGBB.
  // The brush 0x4040ff is red ff, green 40, blue 40, so it reads back as 0xFF4040. The next point,
  // 2,2, lies outside the ellipse's box and keeps the white ground.
  EXPECT_EQ(p.at(15, 15), 0xFF4040u);
  EXPECT_EQ(p.at(2, 2), 0xFFFFFFu);

  r = run(draw({"100x20", "font Courier -13", "textcolor 0x0000ff", "text 0 0 \"00002000 11\"", "-g"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "row 0 00002000 11\nrun 0 0 ff0000 ffffff 00002000 11\n");
  // With updatecp the text starts at the current position and the step's own 0 0 is ignored. Two
  // characters of 8 pixels move the position to 16, where the second run begins; both runs join in
  // one row.
  r = run(draw({"100x20", "font Courier -13", "align updatecp", "moveto 0 0", "text 0 0 \"ab\"", "text 0 0 \"cd\"", "-g"}));
  EXPECT_EQ(r.out, "row 0 abcd\nrun 0 0 000000 ffffff ab\nrun 16 0 000000 ffffff cd\n");
  // CP1252 from UTF-8 and back, escapes for what is not printable.
  r = run(draw({"200x20", "font Courier -13", "bkmode transparent", "text 0 0 \"\xE2\x82\xAC\xC3\xA9\\\\\\x81\\x09\\\"\"", "-g"}));
  // The doubled backslash and \x81 come back escaped as they went in, \x09 comes back as \t, and
  // the quote needs no escape on output. The dash stands where the background colour would be,
  // since the mode is transparent.
  EXPECT_EQ(r.out, "row 0 \xE2\x82\xAC\xC3\xA9\\\\\\x81\\t\"\nrun 0 0 000000 - \xE2\x82\xAC\xC3\xA9\\\\\\x81\\t\"\n");
}

// A focus rectangle is drawn by XOR, so a second one at the same place undoes the first, whatever
// colours lie beneath: here the filled rectangle, its edge and the text.
TEST(Winprobe, FocusRectanglesTwiceLeaveThePictureAsItWas) {
  testkit::TempDir dir;
  std::vector<std::string> base = {"60x40", "brush 0x00c0c0", "rect 0 0 50 30", "font Arial -11", "text 3 3 \"ok\""};
  std::vector<std::string> twice = base;
  twice.push_back("focusrect 2 2 20 10");
  twice.push_back("focusrect 2 2 20 10");
  std::vector<std::string> once = base;
  once.push_back("focusrect 2 2 20 10");
  // The output options are added only after twice and once were copied from base; done earlier,
  // each copy would carry a.png's -o as well.
  base.insert(base.end(), {"-o", dir.file("a.png")});
  twice.insert(twice.end(), {"-o", dir.file("b.png")});
  once.insert(once.end(), {"-o", dir.file("c.png")});
  ASSERT_EQ(run(draw(base)).status, 0);
  ASSERT_EQ(run(draw(twice)).status, 0);
  ASSERT_EQ(run(draw(once)).status, 0);
  EXPECT_EQ(readpng(dir.file("a.png")).px, readpng(dir.file("b.png")).px);
  // Guards the check above: a focusrect step that drew nothing would pass it too.
  EXPECT_NE(readpng(dir.file("a.png")).px, readpng(dir.file("c.png")).px);
}

TEST(Winprobe, TurnedTextStretchesAndScrolls) {
  testkit::TempDir dir;
  // The escapement is in tenths of a degree, so 900 is a quarter turn and the text runs upwards
  // from 30,70.
  ASSERT_EQ(run(draw({"80x80", "font Arial -16 esc 900", "text 30 70 \"Turned\"", "-o", dir.file("t.png")})).status, 0);
  Picture p = readpng(dir.file("t.png"));
  // Starts as an empty box, turned inside out, that the first inked pixel replaces. If nothing was
  // drawn r stays -1, and the assertion after the loop stops the test before the sizes are
  // compared.
  int l = 80, t = 80, r = -1, b = -1;
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 80; x++)
      if (p.at(x, y) != 0xFFFFFFu) {
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
  ASSERT_GE(r, 0);
  // A word of six letters is wider than high when level, so a box higher than wide shows that it
  // was turned.
  EXPECT_GT(b - t, r - l);

  ASSERT_EQ(run(draw({"10x10", "bitmap 2 2 0x0000ff 0x00ff00 0xff0000 0x000000", "stretch 1 1 4 4", "-o",
                      dir.file("s.png")}))
                .status,
            0);
  p = readpng(dir.file("s.png"));
  // The 2 by 2 bitmap is stretched to 4 by 4 at 1,1, so each source pixel becomes a 2 by 2 block.
  // For x 0, y 3 the entry is want[1][0], 0x0000FF, which is the step's COLORREF 0xff0000 with its
  // bytes turned round.
  const DWORD want[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x000000}};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(p.at(1 + x, 1 + y), want[y / 2][x / 2]) << x << "," << y;

  // The scroll of 15 is one line of this font. "one" leaves the picture at the top and "two" moves
  // from y 15 to y 0, so the text rows must follow the scroll just as the pixels do.
  testkit::RunResult s = run(draw({"60x45", "font Courier -13", "text 0 0 \"one\"", "text 0 15 \"two\"",
                                   "fillrect 50 15 60 30", "scroll 0 -15", "-g", "-o", dir.file("r.png")}));
  EXPECT_EQ(s.out, "row 0 two\nrun 0 0 000000 ffffff two\n");
  EXPECT_EQ(readpng(dir.file("r.png")).at(55, 5), 0xFFFFFFu);   // the white brush moved up with the text
}

TEST(Winprobe, BadInputGetsItsMessageAndExitCodeAndNoPicture) {
  testkit::TempDir dir;
  std::string png = dir.file("x.png");
  // status is 1 for a step, size, folder or file that cannot be used, with message holding the
  // exact error text, and 2 for a faulty command line. message is not compared for status 2.
  struct Case {
    std::vector<std::string> args;
    std::string env;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"10x10", "wobble 1 2", "-o", png}, "", 1, "winprobe: unknown step \"wobble 1 2\"\n"},
      {{"10x10", "rect 1 2 3", "-o", png}, "", 1, "winprobe: wrong number of values in \"rect 1 2 3\"\n"},
      {{"10x10", "pixel 1 2 0xzz", "-o", png}, "", 1, "winprobe: bad value \"0xzz\" in \"pixel 1 2 0xzz\"\n"},
      {{"0x10", "-o", png}, "", 1, "winprobe: bad size 0x10 (1 to 16384 pixels a side)\n"},
      {{"16385x1", "-o", png}, "", 1, "winprobe: bad size 16385x1 (1 to 16384 pixels a side)\n"},
      {{"10x10", "-o", dir.file("missing/x.png")}, "", 1, "winprobe: cannot write " + dir.file("missing/x.png") + "\n"},
      {{"10x10", "-o", png}, "TQ_FONT_DIR=/nonexistent", 1, "winprobe: cannot read the font folder /nonexistent\n"},
      {{}, "", 2, ""},
      {{"10x10", "-o"}, "", 2, ""},
  };
  for (const Case &c : cases) {
    testkit::RunResult r = run(draw(c.args, c.env));
    EXPECT_EQ(r.status, c.status) << r.err;
    // For the usage text only the beginning is compared, so its details can change without
    // touching this test.
    if (c.status == 2) EXPECT_EQ(r.err.rfind("usage: winprobe", 0), 0u) << r.err;
    else EXPECT_EQ(r.err, c.message);
    // The cases share one path, so a picture left by one case would also fail those after it.
    EXPECT_FALSE(testkit::exists(png));
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_EQ(run(quote(probe()) + " font").status, 2);
  EXPECT_EQ(run(quote(probe()) + " font Courier -13 heavy").status, 2);
}

TEST(Winprobe, WithoutFontFilesTextIsRecordedButNotDrawn) {
  testkit::TempDir fonts, dir;
  // An empty folder is readable, so this is not the unreadable font folder of the bad input cases:
  // draw goes on and ends with 0, while the font command further down has no metrics to give and
  // ends with 1.
  std::string env = "TQ_FONT_DIR=" + quote(fonts.path());
  testkit::RunResult r =
      run(draw({"60x20", "font Courier -13", "text 0 0 \"abc\"", "text 0 0 \"x\"", "-g", "-o", dir.file("n.png")}, env));
  ASSERT_EQ(r.status, 0) << r.err;
  // The second text lands on the first cell of "abc" and replaces just that one, which gives
  // "xbc". The rows are thus kept even though no glyph reaches the picture.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "row 0 xbc");
  // Said once, naming the folder searched.
  EXPECT_EQ(r.err, "tqwinapi: no usable font file in " + fonts.path() + ": text is not drawn\n");
  Picture p = readpng(dir.file("n.png"));
  for (DWORD px : p.px) EXPECT_EQ(px, 0xFFFFFFu);
  r = run(env + " " + quote(probe()) + " font Courier -13");
  EXPECT_EQ(r.status, 1);
}

}  // namespace

namespace {

TEST(WinprobeDemo, HeadlessItDrawsItsWindowsWritesTheScreenAndEnds) {
  testkit::TempDir dir;
  // Output names are relative, hence the cd. If the demo hangs, timeout ends it with a status
  // other than 0, and the assertion below fails.
  testkit::RunResult r = run("cd " + quote(dir.path()) + " && timeout 20 " + quote(probe()) + " demo -o s.png");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  Picture p = readpng(dir.file("s.png"));
  ASSERT_EQ(p.w, 1024);
  ASSERT_EQ(p.h, 768);
  // The frame covers 0 0 to 800 600, so this point is on the bare desktop.
  EXPECT_EQ(p.at(900, 700), 0x008080u);
  EXPECT_EQ(p.at(400, 10), 0x000080u);   // the frame's caption
  // Log (white, its caption active) and Controls (its caption inactive) inside
  // the MDI client, below the toolbar.
  EXPECT_EQ(p.at(200, 82), 0x000080u);
  EXPECT_EQ(p.at(100, 150), 0xFFFFFFu);
  EXPECT_EQ(p.at(600, 82), 0x808080u);
  EXPECT_EQ(p.at(400, 450), 0x808080u);   // the MDI client's own colour
  EXPECT_EQ(run(quote(probe()) + " demo -x").status, 2);
}

TEST(WinprobeDemo, ScriptedInputIsLogged) {
  testkit::TempDir dir;
  // The answer "box no" has to come before the menu command, because the message box that command
  // opens takes its answer from the script.
  testkit::writefile(dir.file("s.txt"), "box no\nmenu 304\nkey 0x41\nclick DEMOLOG 10 20\nmenu 203\n");
  testkit::RunResult r =
      run("cd " + quote(dir.path()) + " && TQ_SCRIPT=s.txt timeout 20 " + quote(probe()) + " demo");
  ASSERT_EQ(r.status, 0) << r.err;
  // 7 is IDNO. The key 0x41 also yields the character 0x61, a lower case a, as Shift is not down.
  EXPECT_EQ(r.out, "command 304 0\nbox 7\nkeydown 0x41\nchar 0x61\nmouse down 0 10 20\nmouse up 0 10 20\n");
}

// The demo's controls on its screen, found through the snapshot's window
// rectangles: each draws, and the combo box no longer covers the scroll bar.
TEST(WinprobeDemo, ControlsShowOnTheScreen) {
  testkit::TempDir dir;
  // The picture and the snapshot come from the same run, so the window rectangles in the text
  // files can be used directly as pixel positions in s.png.
  testkit::RunResult r =
      run("cd " + quote(dir.path()) + " && TQ_SNAPSHOT=snap timeout 20 " + quote(probe()) + " demo -o s.png");
  ASSERT_EQ(r.status, 0) << r.err;
  Picture p = readpng(dir.file("s.png"));
  ASSERT_EQ(p.w, 1024);
  struct Window {
    RECT rect{};
    std::string text;   // its rows
  };
  // Reads one window's snapshot file. Without a rect line the rectangle stays all zero. The
  // searches start with a newline so that they match at the start of a line and not inside a row's
  // text.
  auto window = [&](const std::string &name) {
    Window w;
    std::string t = testkit::readfile(dir.file("snap/" + name + ".txt"));
    EXPECT_FALSE(t.empty()) << name;
    size_t at = t.find("\nrect ");
    if (at != std::string::npos)
      sscanf(t.c_str() + at + 6, "%d %d %d %d", &w.rect.left, &w.rect.top, &w.rect.right, &w.rect.bottom);
    for (size_t k = t.find("\nrow "); k != std::string::npos; k = t.find("\nrow ", k + 1)) {
      // k is at the newline before "row ", so k + 5 is the first digit of the row number and sp
      // the blank after it. The row's text runs from there to the end of the line.
      size_t end = t.find('\n', k + 1), sp = t.find(' ', k + 5);
      std::string row = t.substr(sp + 1, end - sp - 1);
      // Leading blanks are dropped. For a row of blanks find_first_not_of gives npos; min brings
      // that down to the row's size, so substr yields an empty string instead of throwing.
      w.text += row.substr(std::min(row.size(), row.find_first_not_of(' '))) + "|";
    }
    return w;
  };
  // The number after the class name tells windows of the same class apart, as with the two buttons
  // here.
  Window push = window("BUTTON-1"), check = window("BUTTON-2"), label = window("STATIC-1");
  Window list = window("LISTBOX-1"), combo = window("COMBOBOX-1"), bar = window("SCROLLBAR-1");
  EXPECT_EQ(push.text, "Push|");
  EXPECT_EQ(check.text, "Check|");
  EXPECT_EQ(label.text, "Label:|");
  EXPECT_EQ(list.text.rfind("alpha|beta|gamma|", 0), 0u) << list.text;
  // The push button's raised edge, the check box's white box, the list's white ground.
  EXPECT_EQ(p.at(push.rect.left, push.rect.top), 0xDFDFDFu);
  EXPECT_EQ(p.at(check.rect.left + 6, (check.rect.top + check.rect.bottom) / 2 - 3), 0xFFFFFFu);
  EXPECT_EQ(p.at(list.rect.left + 60, list.rect.bottom - 4), 0xFFFFFFu);
  // The combo box is its field high; the scroll bar below shows its track.
  EXPECT_LT(combo.rect.bottom - combo.rect.top, 30);
  // Equal is allowed: a rectangle's bottom is one past its last row, so windows that touch do not
  // overlap.
  EXPECT_LE(combo.rect.bottom, bar.rect.top);
  EXPECT_EQ(bar.rect.bottom - bar.rect.top, 80);
  EXPECT_EQ(p.at(bar.rect.left + 8, bar.rect.top + 50), 0xC8C8C8u);
}

// Runs the demo in dir under the script; env comes before the command.
testkit::RunResult demo(const testkit::TempDir &dir, const std::string &script, const std::string &env = "") {
  // The script's name turns up in the error messages, as in "script: s:1:", so renaming it changes
  // expected texts below. Each call overwrites it, which lets several runs share one folder.
  testkit::writefile(dir.file("s"), script);
  return run("cd " + quote(dir.path()) + " && TQ_SCRIPT=s " + env + " timeout 20 " + quote(probe()) + " demo");
}

TEST(WinprobeDemo, ScriptedSnapshotHoldsTheScreenFrameToolbarAndStatusBar) {
  testkit::TempDir dir;
  // The script has no quit: the demo ends by itself after the last line, and the snapshot in out
  // is written without a snap command.
  testkit::RunResult r = demo(dir, "box no\nmenu 304\n", "TQ_SNAPSHOT=out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "command 304 0\nbox 7\n");
  Picture p = readpng(dir.file("out/screen.png"));
  EXPECT_EQ(p.w, 1024);
  EXPECT_EQ(p.h, 768);
  EXPECT_EQ(p.at(400, 10), 0x000080u);
  std::string frame = testkit::readfile(dir.file("out/DEMOFRAME-1.txt"));
  // rfind with position 0 matches only at the start, so these must be the file's first three
  // lines.
  EXPECT_EQ(frame.rfind("class DEMOFRAME\ntitle winprobe demo\nrect 0 0 800 600\n", 0), 0u) << frame;
  EXPECT_NE(frame.find("\nmenu 0 -1 popup &File\n"), std::string::npos) << frame;
  EXPECT_NE(testkit::readfile(dir.file("out/ToolbarWindow32-1.txt")).find("\nbutton 1 101 4 0 Open\n"),
            std::string::npos);
  EXPECT_NE(testkit::readfile(dir.file("out/msctls_statusbar32-1.txt")).find("\npart 0 200 Ready\n"),
            std::string::npos);
}

TEST(WinprobeDemo, CommandsLogWhatTheScriptAnswered) {
  testkit::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
  testkit::writefile(dir.file("sub/p.out"), "x");
  struct Case {
    // An @ in out stands for the temporary folder's path, known only at run time. err is a part to
    // be found in the error output; an empty one is found in any text and so checks nothing.
    const char *script, *out, *err;
  } cases[] = {
      {"file sub/p.out\nmenu 101\n", "command 101 0\nopen 1 @/sub/p.out\n", ""},
      {"file x\nmenu 102\n", "command 102 0\nhook initdialog 1\nhook refused\nsave 0 0\n",
       "script: no answer for file dialog"},
      {"color 0x0000ff\nmenu 302\n", "command 302 0\ncolor 1 0x0000ff\n", ""},
      {"folder missing\nmenu 303\n", "command 303 0\nbffm initialized\nbffm validatefailed missing\nfolder 0\n", ""},
      {"menu 201\nmenu 202\n", "command 201 0\ncommand 202 0\npaste winprobe demo\n", ""},
      // A toolbar button acts as its menu item.
      {"file cancel\nclick ToolbarWindow32 20 10\n", "command 101 0\nopen 0 0\n", ""},
      // What cannot be done is reported with its line, and the run goes on.
      {"menu 203\nclick NOSUCH 1 1\nmenu 901\n", "command 901 0\nbox 1\n",
       "script: s:1: menu item 203 is greyed\nscript: s:2: no window NOSUCH#1\n"},
  };
  for (const Case &c : cases) {
    testkit::RunResult r = demo(dir, c.script);
    EXPECT_EQ(r.status, 0) << c.script << r.err;
    std::string want = c.out;
    // Replaces the first @ only, so an expected output can hold one path.
    if (size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, dir.path());
    EXPECT_EQ(r.out, want) << c.script;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.script << r.err;
  }
}

TEST(WinprobeDemo, BadScriptsAndSnapshotFoldersAreReported) {
  testkit::TempDir dir;
  // The bad line is the third, counting the comment. The valid menu command before it must leave
  // no log line, so the script is checked as a whole before it starts.
  testkit::RunResult r = demo(dir, "# fine\nmenu 201\nfrob 1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "") << "nothing ran: no window showed";
  EXPECT_NE(r.err.find("script: s:3: "), std::string::npos) << r.err;
  testkit::writefile(dir.file("afile"), "");
  // afile is a plain file, so no folder can be made below it. The snap command reports first; the
  // snapshot at the end, taken even after quit, reports second. Neither failure changes the exit
  // status.
  r = demo(dir, "snap afile/y\nquit\n", "TQ_SNAPSHOT=afile/x");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "snapshot: cannot write afile/y: Not a directory\n"
                   "snapshot: cannot write afile/x: Not a directory\n");
}

}  // namespace
