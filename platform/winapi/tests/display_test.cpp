// winprobe demo on a desktop: under Xvfb, with input from xdotool and
// screenshots from xwd, the native window shows the composed screen pixel
// for pixel and feeds keys, text, clicks, size and the clipboard to the
// layer. Each scenario runs from the display.sh helpers in a folder of its
// own, on an X server of its own, and waits for what it needs, never for a
// fixed time.
#include "harness.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string probe() { return testkit::tooldir() + "/winprobe"; }
std::string helpers() { return testkit::srcdir() + "/platform/winapi/tests/fixtures/display.sh"; }

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<DWORD> px;
};
Picture load(const std::string &path) {
  Picture p;
  if (!harness::ReadPng(path, &p.w, &p.h, &p.px)) p.w = p.h = 0;
  return p;
}
// Pixels of a that differ from b shown scale times larger; -1 when a
// picture is missing or the sizes do not fit.
long differing(const std::string &big, const std::string &small, int scale = 1) {
  Picture a = load(big), b = load(small);
  if (!a.w || !b.w || a.w != b.w * scale || a.h != b.h * scale) return -1;
  long n = 0;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++)
      if ((a.px[(size_t)y * a.w + x] & 0xFFFFFF) != (b.px[(size_t)(y / scale) * b.w + x / scale] & 0xFFFFFF)) n++;
  return n;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *tool : {"Xvfb", "xdotool", "xwd", "convert", "compare"})
      if (!testkit::havetool(tool)) GTEST_SKIP() << tool << " is not installed (setup.sh installs it)";
  }
  // Runs a scenario with the helpers on an X server of its own; the
  // scenario's answer script is s.txt.
  void Drive(const std::string &script, const std::string &scenario) {
    testkit::writefile(dir.file("s.txt"), script);
    testkit::writefile(dir.file("scenario.sh"),
                       ". " + testkit::quote(helpers()) + "\nxdisplay || exit 1\n" + scenario);
    testkit::RunResult r =
        testkit::run("cd " + testkit::quote(dir.path()) + " && PROBE=" + testkit::quote(probe()) +
                     " DESK=" + testkit::quote(DESKPROBE) + " XPEEK=" + testkit::quote(XPEEK) +
                     " timeout 900 bash scenario.sh < /dev/null");
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ("", file("steps.txt")) << "log:\n" << file("log.txt") << "errors:\n" << file("err.txt");
  }
  std::string file(const std::string &name) { return testkit::readfile(dir.file(name)); }
  testkit::TempDir dir;
};

// A scenario's X server keeps its state while its clients come and go (a
// server that resets as its last client leaves drops a connection still
// being set up, and a program that starts as an xdotool call ends runs
// without its window): the pointer stays where it was put. A second
// scenario in the same folder talks to a new server of its own, never to
// the one the first wrote down.
TEST_F(Display, TheServerOutlivesItsClientsAndEachScenarioHasItsOwn) {
  Drive("", "xdotool mousemove 7 9 && xdotool getmouselocation > at.txt\n");
  EXPECT_EQ(0u, file("at.txt").rfind("x:7 y:9 ", 0)) << file("at.txt");
  Drive("", "echo \"$DISPLAY\" > display.txt && xdotool getmouselocation > at.txt\n");
  EXPECT_EQ(":" + file("xdisplay.txt"), file("display.txt"));
  EXPECT_EQ(0u, file("at.txt").rfind("x:640 y:512 ", 0)) << file("at.txt");
}

// A paint, a posted message or a timer asked for by another thread wakes the
// GUI thread waiting on the desktop at once, round after round.
TEST_F(Display, RequestsFromAnotherThreadWakeTheWaitingGuiThread) {
  Drive("", "env TQ_SCREEN=400x300 \"$DESK\" wake 300 > log.txt 2> err.txt; echo $? > rc.txt\n");
  EXPECT_EQ("0\n", file("rc.txt")) << file("err.txt");
  EXPECT_NE(std::string::npos, file("log.txt").find("wake slow=0\n")) << file("log.txt") << file("err.txt");
}

TEST_F(Display, TheWindowShowsTheScreenAndTakesKeysAndText) {
  Drive("wait 300\nsnap s1\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitfor s1/screen.png && shot shot1.png s1/screen.png\n"
        "xdotool key F5 && waitlog 'keydown 0x74'\n"
        "xdotool type abc && waitlog 'char 0x63'\n"
        "xdotool key ctrl+b && waitlog 'char 0x02'\n"
        // The tool maps 'é' to a spare key for the keystroke only: the delay
        // lets a loaded machine take the key before it is mapped back.
        "xdotool type --delay 1000 é && waitlog 'char 0xe9'\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt")) << file("err.txt");
  EXPECT_EQ("", file("err.txt"));
  EXPECT_EQ(0, differing(dir.file("shot1.png"), dir.file("s1/screen.png")));
  // Typed text comes once a key, after the key, in order; Ctrl+letter from the key.
  std::vector<std::string> typed;
  for (const std::string &l : testkit::lines(file("log.txt")))
    if (l.rfind("keydown ", 0) == 0 || l.rfind("char ", 0) == 0) typed.push_back(l);
  EXPECT_EQ((std::vector<std::string>{"keydown 0x74", "keydown 0x41", "char 0x61", "keydown 0x42", "char 0x62",
                                      "keydown 0x43", "char 0x63", "keydown 0x11 ctrl", "keydown 0x42 ctrl",
                                      "char 0x02", "char 0xe9"}),
            typed);

  // Headless, the same script draws the same screen.
  testkit::writefile(dir.file("h.txt"), "wait 300\nsnap h1\nquit\n");
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && TQ_DISPLAY=none TQ_SCRIPT=h.txt timeout 20 " +
                                      testkit::quote(probe()) + " demo");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(0, differing(dir.file("h1/screen.png"), dir.file("s1/screen.png")));
}

TEST_F(Display, AClickOnTheMenuBarOpensItsPopup) {
  // s2 is snapped once the popup shows on the desktop, however long the
  // click took to arrive.
  Drive("wait 300\nsnap s1\nwaitfor clicked\nsnap s2\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        // The menu bar's first item, under the frame's 4-pixel border and
        // 19-pixel caption.
        "waitfor s1/screen.png && window\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s1/DEMOFRAME-1.txt)\"\n"
        "seeing xdotool mousemove $((X + l + 20)) $((Y + t + 32)) click 1 && touch clicked\n"
        "waitfor s2/screen.png && shot shot2.png s2/screen.png\n"
        "xdotool key x && waitlog 'command 109 0'\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt")) << file("err.txt");
  EXPECT_TRUE(testkit::exists(dir.file("s2/#32768-1.txt")));
  EXPECT_EQ(0, differing(dir.file("shot2.png"), dir.file("s2/screen.png")));
  EXPECT_GT(differing(dir.file("s2/screen.png"), dir.file("s1/screen.png")), 0);
}

TEST_F(Display, ResizingTheNativeWindowResizesTheScreen) {
  // A double click on the caption maximises the frame first.
  Drive("wait 300\nsnap s1\nwaitfor resized\nsnap s2\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitfor s1/screen.png && window\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s1/DEMOFRAME-1.txt)\"\n"
        "xdotool mousemove $((X + (l + r) / 2)) $((Y + t + 12)) click --repeat 2 --delay 80 1\n"
        "waitlog 'size 1024 730'\n"
        "xdotool windowsize $WINDOW 800 600 && waitlog 'displaychange 800 600' && touch resized\n"
        "waitfor s2/screen.png && shot shot2.png s2/screen.png\n"
        "xdotool windowsize $WINDOW 100 100\n"
        "window && echo $WIDTH $HEIGHT > small.txt\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  std::string log = file("log.txt");
  // The maximised frame takes the new size before it hears of the change.
  EXPECT_NE(std::string::npos, log.find("size 1024 730\nsize 800 562\ndisplaychange 800 600\n")) << log;
  Picture s2 = load(dir.file("s2/screen.png"));
  EXPECT_EQ(800, s2.w);
  EXPECT_EQ(600, s2.h);
  EXPECT_EQ(0, differing(dir.file("shot2.png"), dir.file("s2/screen.png")));
  EXPECT_NE(std::string::npos, file("s2/DEMOFRAME-1.txt").find("\nrect -4 -4 804 604\n"));
  EXPECT_EQ("320 240\n", file("small.txt")) << "the screen is never smaller than 320 x 240";
}

// The Log window's bar shows once its lines overflow and is hidden before:
// the desktop shows each frame as the layer draws it, with no bar left
// behind where the window's first paint hid it.
TEST_F(Display, AScrollBarShownByItsRangeReachesTheDesktop) {
  Drive("wait 300\nsnap s1\nwaitfor typed\nsnap s2\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitfor s1/screen.png && shot shot1.png s1/screen.png\n"
        "xdotool type abcdefghijkl && waitlog 'char 0x6c' && touch typed\n"
        "waitfor s2/screen.png && shot shot2.png s2/screen.png\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ(0, differing(dir.file("shot1.png"), dir.file("s1/screen.png")));
  EXPECT_EQ(0, differing(dir.file("shot2.png"), dir.file("s2/screen.png")));
  // Where the bar lies: inside the right border, halfway down.
  int l = 0, t = 0, r = 0, b = 0;
  std::string snap = file("s1/DEMOLOG-1.txt");
  size_t at = snap.find("\nrect ");
  ASSERT_NE(std::string::npos, at) << snap;
  sscanf(snap.c_str() + at + 6, "%d %d %d %d", &l, &t, &r, &b);
  int x = r - GetSystemMetrics(SM_CXFRAME) - 8, y = (t + b) / 2;
  Picture one = load(dir.file("shot1.png")), two = load(dir.file("shot2.png"));
  ASSERT_TRUE(one.w > x && two.w > x && one.h > y && two.h > y);
  EXPECT_EQ(0xFFFFFFu, one.px[(size_t)y * one.w + x] & 0xFFFFFF);   // hidden: the white client area
  EXPECT_NE(0xFFFFFFu, two.px[(size_t)y * two.w + x] & 0xFFFFFF);   // shown
  EXPECT_NE(std::string::npos, file("s2/DEMOLOG-1.txt").find("\nrect " + std::to_string(l) + " "));
}

TEST_F(Display, ScaleShowsEachPixelAsABlockAndDividesThePointer) {
  // Two clicks 21 and 11 native pixels apart land 10 and 5 screen pixels apart.
  Drive("wait 300\nsnap s1\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt TQ_SCREEN=400x300 TQ_SCALE=2\n"
        "waitfor s1/screen.png && convert s1/screen.png -scale 200% big.png && shot shot1.png big.png\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s1/DEMOLOG-1.txt)\"\n"
        "cx=$((X + l + r)) cy=$((Y + t + b))\n"
        // Too far apart to make a double click.
        "xdotool mousemove $cx $cy click 1 && logged 1 '^mouse up 0'\n"
        "xdotool mousemove $((cx + 21)) $((cy + 11)) click 1 && logged 2 '^mouse up 0'\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ(0, differing(dir.file("shot1.png"), dir.file("s1/screen.png"), 2));
  std::vector<int> xs, ys;
  for (const std::string &l : testkit::lines(file("log.txt"))) {
    int x, y;
    if (sscanf(l.c_str(), "mouse down 0 %d %d", &x, &y) == 2) {
      xs.push_back(x);
      ys.push_back(y);
    }
  }
  ASSERT_EQ(2u, xs.size()) << file("log.txt");
  EXPECT_EQ(10, xs[1] - xs[0]);
  EXPECT_EQ(5, ys[1] - ys[0]);
}

TEST_F(Display, ThePointerCursorsWheelAndCloseBoxReachTheProgram) {
  if (!*XPEEK) GTEST_SKIP() << "the X11 and XFixes headers were missing at build time";
  // The left half of the probe's window shows its own cursor, the right half
  // the I-beam; the pointer then leaves the native window, and the close box
  // (what a window manager sends for it) ends the program.
  Drive("wait 600000\nquit\n",
        "xdotool mousemove 1000 1000\n"
        "startdesk s.txt\n"
        // own FILE, other FILE: the cursor shown is the probe's own, or another.
        "own() { \"$XPEEK\" cursor 7 11 > $1 && grep -q '^32 32 16 16 ' $1; }\n"
        "other() { \"$XPEEK\" cursor 7 11 > $1 && ! grep -q '^32 32 16 16 ' $1; }\n"
        "window && xdotool mousemove $((X + 50)) $((Y + 150)) && waitmatch '^move '\n"
        "await 10 \"the probe's own cursor\" own own.txt\n"
        "xdotool mousemove $((X + 300)) $((Y + 150)) && waitmatch '^move 2'\n"
        "await 10 'the I-beam' other ibeam.txt\n"
        "xdotool click 4 && waitmatch '^wheel 120 '\n"
        "xdotool click 5 && waitmatch '^wheel -120 '\n"
        "xdotool mousemove 1000 1000 && waitlog leave\n"
        "\"$XPEEK\" close $WINDOW && waitlog close\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt")) << file("err.txt");
  // The picture as the program drew it, its point in the middle.
  EXPECT_EQ("32 32 16 16 0xff0000ff\n", file("own.txt"));
  EXPECT_EQ(std::string::npos, file("ibeam.txt").find("32 32 16 16 ")) << file("ibeam.txt");
  std::string log = file("log.txt");
  // The wheel comes where the pointer is, in screen pixels, 120 a notch.
  EXPECT_NE(std::string::npos, log.find("wheel 120 300 150\nwheel -120 300 150\n")) << log;
  EXPECT_EQ(1u, count(log, "leave\n")) << log;
  EXPECT_EQ(1u, count(log, "close\n")) << log;
}

TEST_F(Display, UnusableScaleAndScreenAreReportedOnceAndTheDefaultsUsed) {
  Drive("wait 300\nsnap s1\nwait 600000\nquit\n",
        "start s.txt TQ_SCREEN=10x10 TQ_SCALE=7\n"
        "waitfor s1/screen.png && window && echo $WIDTH $HEIGHT > size.txt\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ("1024 768\n", file("size.txt"));
  std::string err = file("err.txt");
  EXPECT_EQ(1u, count(err, "TQ_SCALE=7: not a whole number from 1 to 4; using 1\n")) << err;
  EXPECT_EQ(1u, count(err, "TQ_SCREEN=10x10: ")) << err;
}

TEST_F(Display, TheClipboardGoesThroughTheDesktop) {
  // One demo copies its text; another, started after, pastes it from the desktop.
  testkit::writefile(dir.file("b.txt"), "wait 300\nmenu 202\nquit\n");
  Drive("wait 300\nmenu 201\nwait 600000\nquit\n",
        "start s.txt\n"
        "waitlog 'command 201 0'\n"
        "timeout $(scaled 20) env TQ_SCRIPT=b.txt \"$PROBE\" demo > b.log 2>&1\n"
        // The keyboard went with the second window: back to the first.
        "window && xdotool windowfocus $WINDOW && xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_NE(std::string::npos, file("b.log").find("\npaste winprobe demo\n")) << file("b.log");
}

TEST_F(Display, IdleCostsNoTimeToSpeakOf) {
  // CPU time over 5 seconds of waiting, in clock ticks (100 a second): the
  // program's own script marks where the wait begins and ends in its log.
  Drive("wait 300\nsnap s1\nwait 500\nmenu 1\nwait 5000\nmenu 2\nwait 600000\nquit\n",
        "start s.txt\n"
        "ticks() { awk '{print $14 + $15}' /proc/$demo/stat; }\n"
        "waitlog 'command 1 0' && t0=$(ticks)\n"
        "await $PATIENCE 'the end of the wait' grep -qx 'command 2 0' log.txt && echo $(( $(ticks) - t0 )) > ticks.txt\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  int ticks = atoi(file("ticks.txt").c_str());
  EXPECT_LT(ticks, 10) << "at most 2 % of one core";
}

TEST_F(Display, ADisplayThatGoesAwayEndsTheProgram) {
  Drive("wait 600000\nquit\n",
        "start s.txt\n"
        "window\n"
        "kill $xvfb\n"
        "finish\n");
  EXPECT_NE("hung\n", file("rc.txt"));
  EXPECT_NE("0\n", file("rc.txt"));
}

// The first snapshot file in dir of that class whose title is title, or "".
std::string snapof(const std::string &dir, const std::string &cls, const std::string &title) {
  for (int n = 1; n <= 80; n++) {
    std::string text = testkit::readfile(dir + "/" + cls + "-" + std::to_string(n) + ".txt");
    if (text.find("\ntitle " + title + "\n") != std::string::npos) return text;
  }
  return "";
}
// The rectangle of a snapshot file: left, top, right, bottom.
std::vector<int> rectof(const std::string &snap) {
  int l = 0, t = 0, r = 0, b = 0;
  size_t at = snap.find("\nrect ");
  if (at == std::string::npos || sscanf(snap.c_str() + at + 6, "%d %d %d %d", &l, &t, &r, &b) != 4) return {};
  return {l, t, r, b};
}
// The first text row of a snapshot file.
std::string firstrow(const std::string &snap) {
  size_t at = snap.find("\nrow ");
  if (at == std::string::npos) return "-";
  at = snap.find(' ', at + 5);
  return snap.substr(at + 1, snap.find('\n', at) - at - 1);
}

// A message box on the desktop shows and waits for the person: the script's
// `box` answer settles the first one at once, the second stays on the screen
// (the run goes on with its script meanwhile) until Return takes its default
// button. A box a person sees is not also written to standard error.
TEST_F(Display, AMessageBoxWaitsForThePerson) {
  Drive("box no\nwait 300\nmenu 304\nwait 300\nmenu 304\nwaitfor boxed\nsnap s1\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitlog 'box 7'\n"
        "logged 2 '^command 304 '\n"
        // s1 is snapped while the second box waits: by then it was answered
        // had it not waited for the person.
        "touch boxed && waitfor s1/screen.png && grep -c '^box ' log.txt > boxes.txt\n"
        "shot shot1.png s1/screen.png\n"
        "xdotool key Return && waitlog 'box 6'\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ("1\n", file("boxes.txt")) << "the second box was answered without the person";
  EXPECT_EQ("", file("err.txt"));
  EXPECT_NE("", snapof(dir.file("s1"), "#32770", "Message box"));
  EXPECT_NE(std::string::npos, snapof(dir.file("s1"), "STATIC", "Continue?").find("\nrow ")) << "the box's text";
  // The desktop shows the box as the snapshot has it.
  EXPECT_EQ(0, differing(dir.file("shot1.png"), dir.file("s1/screen.png")));
}

// Without a script the demo stays on the desktop until its window is closed.
TEST_F(Display, TheDemoStaysUntilItsWindowIsClosed) {
  Drive("",
        "start ''\n"
        // A key it takes from its loop: it is there, past its start.
        "window && xdotool key F5 && waitlog 'keydown 0x74' && kill -0 $demo && touch alive\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_TRUE(testkit::exists(dir.file("alive")));
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ("", file("err.txt"));
}

// A drop-down list scrolls with a click on its arrow and with the wheel,
// and stays open meanwhile; a press outside it closes it.
TEST_F(Display, ADropDownListScrollsWithItsArrowAndTheWheel) {
  Drive("wait 300\nsnap s1\nwaitfor open\nsnap s2\nwaitfor scrolled\nsnap s3\nwaitfor closed\nsnap s4\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitfor s1/screen.png && window\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s1/COMBOBOX-1.txt)\"\n"
        // The list drops down (CBN_DROPDOWN) and closes up (CBN_CLOSEUP).
        "xdotool mousemove $((X + (l + r) / 2)) $((Y + (t + b) / 2)) click 1 && waitmatch '^command [0-9]+ 7$'\n"
        "touch open && waitfor s2/screen.png\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s2/ComboLBox-1.txt)\"\n"
        // The down arrow at the bottom of the list's bar, then a notch of the
        // wheel over the list (once what the pointer over it changed is shown).
        "xdotool mousemove $((X + r - 8)) $((Y + b - 8)) && seeing xdotool click 1\n"
        "xdotool mousemove $((X + l + 20)) $((Y + t + 20)) && steady && seeing xdotool click 5 && touch scrolled\n"
        "waitfor s3/screen.png && shot shot3.png s3/screen.png\n"
        "xdotool mousemove $((X + 20)) $((Y + 300)) click 1 && waitmatch '^command [0-9]+ 8$' && touch closed\n"
        "waitfor s4/screen.png\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ("one", firstrow(file("s2/ComboLBox-1.txt")));
  // One line for the arrow, three for the notch.
  EXPECT_EQ("five", firstrow(file("s3/ComboLBox-1.txt"))) << file("s3/ComboLBox-1.txt");
  EXPECT_EQ(0, differing(dir.file("shot3.png"), dir.file("s3/screen.png")));
  EXPECT_FALSE(testkit::exists(dir.file("s4/ComboLBox-1.txt")));
}

// The frame's bar shows a maximised child's boxes as soon as it is
// maximised, and loses them as soon as it is restored, no menu opened.
TEST_F(Display, TheBarFollowsAChildsMaximiseAndRestore) {
  Drive("wait 300\nsnap s1\nwaitfor max\nsnap s2\nwaitfor restored\nsnap s3\nwait 600000\nquit\n",
        "xdotool mousemove 0 0\n"
        "start s.txt\n"
        "waitfor s1/screen.png && shot shot1.png s1/screen.png\n"
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s1/DEMOLOG-1.txt)\"\n"
        "seeing xdotool mousemove $((X + (l + r) / 2)) $((Y + t + 10)) click --repeat 2 --delay 80 1 && touch max\n"
        "waitfor s2/screen.png && shot shot2.png s2/screen.png\n"
        // The bar's restore box: the middle one of the three 16-pixel boxes
        // at the right end of the frame's bar, under its border and caption.
        "read l t r b <<< \"$(awk '/^rect/ {print $2, $3, $4, $5; exit}' s2/DEMOFRAME-1.txt)\"\n"
        "seeing xdotool mousemove $((X + r - 32)) $((Y + t + 32)) click 1 && touch restored\n"
        "waitfor s3/screen.png && shot shot3.png s3/screen.png\n"
        "xdotool key alt+F4\n"
        "finish\n");
  EXPECT_EQ("0\n", file("rc.txt"));
  EXPECT_EQ(0, differing(dir.file("shot2.png"), dir.file("s2/screen.png")));
  EXPECT_EQ(0, differing(dir.file("shot3.png"), dir.file("s3/screen.png")));
  ASSERT_EQ(4u, rectof(file("s2/DEMOLOG-1.txt")).size());
  // The bar's row under the frame's caption: its right end holds the boxes'
  // black strokes while the child is maximised, its left end the child's icon.
  auto dark = [&](const std::string &png, int x0, int x1) {
    Picture p = load(dir.file(png));
    int n = 0;
    for (int y = 24; y < 42 && y < p.h; y++)
      for (int x = x0; x < x1 && x < p.w; x++)
        if ((p.px[(size_t)y * p.w + x] & 0xFFFFFF) == 0) n++;
    return n;
  };
  EXPECT_EQ(0, dark("shot1.png", 740, 796));
  EXPECT_GT(dark("shot2.png", 740, 796), 10);
  EXPECT_EQ(0, dark("shot3.png", 740, 796));
  Picture one = load(dir.file("shot1.png")), two = load(dir.file("shot2.png"));
  ASSERT_TRUE(one.w > 20 && two.w > 20);
  int changed = 0;
  for (int y = 25; y < 41; y++)
    for (int x = 6; x < 22; x++) changed += one.px[(size_t)y * one.w + x] != two.px[(size_t)y * two.w + x];
  EXPECT_GT(changed, 20) << "no icon at the bar's left end";
}

// Without a desktop to reach, or told not to, a program runs headless; one
// that shows no window never tries.
TEST(DisplayMode, UnreachableOrRefusedDisplaysLeaveTheRunHeadless) {
  testkit::TempDir dir;
  testkit::writefile(dir.file("s.txt"), "wait 100\nsnap s1\nquit\n");
  testkit::writefile(dir.file("c.cmd"), "quit\n");
  std::string demo = "env TQ_SCRIPT=s.txt " + testkit::quote(probe()) + " demo";
  std::string tev = testkit::quote(testkit::bindir() + "/tev") + " -c -i c.cmd";
  struct Case {
    std::string env, command;
    bool says;
  } cases[] = {
      {"DISPLAY=:4999", demo, true},
      {"DISPLAY=:4999 TQ_DISPLAY=none", demo, false},
      {"DISPLAY=:4999", tev, false},
  };
  for (const Case &c : cases) {
    testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && rm -rf s1 && env -u TQ_DISPLAY -u WAYLAND_DISPLAY " +
                                        c.env + " timeout 20 " + c.command);
    EXPECT_EQ(0, r.status) << c.env << " " << c.command << "\n" << r.err;
    size_t says = count(r.err, "display: cannot open the display: ");
    EXPECT_EQ(c.says ? 1u : 0u, says) << c.env << " " << c.command << "\n" << r.err;
    if (c.says) {
      EXPECT_NE(std::string::npos, r.err.find("; running without one\n")) << r.err;
    }
    if (c.command == demo) {
      EXPECT_TRUE(testkit::exists(dir.file("s1/screen.png"))) << c.env;
    }
  }
}

}  // namespace
