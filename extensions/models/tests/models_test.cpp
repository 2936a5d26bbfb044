// The peripheral and board models on the extension bench.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "benchrun.h"

namespace {

// The models are loaded as shared objects from the EXTENSIONS directory beside the bench's
// binaries.
std::string model(const char *name) { return testkit::bindir() + "/EXTENSIONS/" + name + ".so"; }

// Picks the output lines that start with the prefix. Adding several calls together groups the
// lines by kind and loses their order across kinds, so where that order matters the tests search
// r.out itself.
std::string lines(const std::string &out, const std::string &prefix) { return BenchLines(out, prefix); }

// Loads each model three times: with no options, with its own processor under execution type 2,
// and with its own processor alone. Only the last may be accepted, which is the rule of
// ModelAccepts.
TEST(Models, AcceptOnlyTheirProcessorInSimulation) {
  struct Case {
    const char *name, *processor, *description;
  } cases[] = {
      {"timer", "68HC08", "MODULO TIMER ON HC08"},
      {"brasset", "68HC08", "PC COMM PORT ON HC08 SCI port"},
      {"tellix", "68HC08", "TERMINAL ON HC08 SCI port"},
      {"typlo", "68HC08", "SIMPLE TERMINAL ON HC08 SCI port"},
      {"plakett", "68HC08", "Ferrow Eval Board Demo"},
      {"pimlet", "ST7", "S77 LITE Plakett Demo"},
  };
  for (const Case &c : cases) {
    std::string load = "load " + model(c.name) + "\n";
    testkit::RunResult r = RunBench("", load);
    // Both answers are joined, so an unexpected acceptance shows as an extra line.
    EXPECT_EQ(lines(r.out, "accepted") + lines(r.out, "refused"), "refused\n") << c.name;
    r = RunBench(std::string("-e 2 -p ") + c.processor, load);
    EXPECT_EQ(lines(r.out, "refused"), "refused\n") << c.name;
    // Without -e the bench counts as simulating.
    r = RunBench(std::string("-p ") + c.processor, load);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out, "description ") + lines(r.out, "accepted"),
              std::string("description ") + c.description + "\naccepted\n")
        << c.name;
  }
}

// The start of every timer script. This model has its status at 0x4b, the counter at 0x4c and
// 0x4d, the modulo at 0x4e and 0x4f, and the interrupt vector 0xfff6.
const std::string timerload = "load " + model("timer") + "\ninit\n";
const std::string hc08 = "-p 68HC08";

// The eight status LEDs stand 15 pixels apart from bit 7 at x 10, so x 40 samples bit 5 and x 115
// samples bit 0.
TEST(ModuloTimer, WindowShowsRegistersAndStatusLeds) {
  testkit::RunResult r = RunBench(hc08, timerload + "windows\nshow MODULO_TIMER\npixel MODULO_TIMER 10 10\n"
                                                    "pixel MODULO_TIMER 40 10\npixel MODULO_TIMER 115 10\n"
                                                    "write 0x4b 0x81\nstep\npixel MODULO_TIMER 10 10\n"
                                                    "pixel MODULO_TIMER 40 10\npixel MODULO_TIMER 115 10\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A window line holds the class and its number, the left, top, right and bottom edges, the
  // client width and height, and the title. Here 135 by 80 outside leaves 127 by 53 inside.
  EXPECT_EQ(lines(r.out, "init") + lines(r.out, "window MODULO_TIMER"),
            "init 1\nwindow MODULO_TIMER-1 120 120 255 200 " + std::string("127 53 Timer\n"))
      << r.out;
  // These are the values reset() gives the copy; nothing has been written to the registers yet.
  EXPECT_NE(r.out.find("run 5 20 000000 c0c0c0 Counter: 0x0000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run 5 35 000000 c0c0c0 Modulo:  0xffff\n"), std::string::npos) << r.out;
  // Bit 7 first: stopped (bit 5) lights the third; then 0x81 lights the first and last.
  EXPECT_EQ(lines(r.out, "pixel"), "pixel 10 10 800A0A\npixel 40 10 FF4040\npixel 115 10 800A0A\n"
                                   "pixel 10 10 FF4040\npixel 40 10 800A0A\npixel 115 10 FF4040\n");
}

// The modulo is 0x0100. One step of 254 cycles reaches 0xfe, and 3 more pass the modulo, so the
// counter restarts at 0 and the status becomes 0x80. With interrupts on there are three more
// overflows, but the second finds bit 7 still set and stays silent, so two interrupts are
// expected.
TEST(ModuloTimer, CountsToTheModuloAndRaisesTheOverflowOnce) {
  testkit::RunResult r = RunBench(hc08, timerload +
                                            "write 0x4b 0\nwrite 0x4e 1\nwrite 0x4f 0\nstep 1 254\npeek 0x4c 2\n"
                                            "step 1 3\npeek 0x4c 2\npeek 0x4b\n"
                                            // interrupts on: one per overflow until bit 7 is cleared
                                            "write 0x4b 0x40\necho on\nstep 1 256\npeek 0x4b\nstep 1 256\n"
                                            "write 0x4b 0x40\nstep 1 256\necho done\nshow MODULO_TIMER\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, "peek") + lines(r.out, "RaiseInterrupt"),
            "peek 0x4c 0xfe\npeek 0x4c 0x0\npeek 0x4b 0x80\npeek 0x4b 0xc0\n"
            "RaiseInterrupt 0xfff6\nRaiseInterrupt 0xfff6\n");
  // Checks the order: two overflows follow the peek and only one interrupt, the one after 0x40 is
  // written again to clear bit 7.
  EXPECT_NE(r.out.find("on\nRaiseInterrupt 0xfff6\npeek 0x4b 0xc0\nRaiseInterrupt 0xfff6\ndone\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("run 5 35 000000 c0c0c0 Modulo:  0x0100\n"), std::string::npos) << r.out;
}

// The counter reaches 0x10, is held for five cycles while the modulo is half written, then takes
// five more to 0x15. It is not 0x1a, because step() moves lastCycles on even when it does not
// count.
TEST(ModuloTimer, ModuloLoadCounterResetLatchAndTargetReset) {
  testkit::RunResult r = RunBench(hc08, timerload +
                                            // the high byte holds the counter until the low byte comes
                                            "write 0x4b 0\nstep 1 0x10\nwrite 0x4e 0x20\nstep 1 5\npeek 0x4d\n"
                                            "write 0x4f 0\nstep 1 5\npeek 0x4d\n"
                                            // reading the high byte latches the low byte
                                            "read 0x4c\nstep 1 1\nread 0x4d\npeek 0x4d\nread 0x4d\n"   // the latched 0x15, not 0x16
                                            // bit 4 clears the counter and reads back as written
                                            "write 0x4b 0x10\npeek 0x4c 2\npeek 0x4b\n"
                                            // a reset stops the copy and leaves memory alone
                                            "reset\nstep 1 7\npeek 0x4b\npeek 0x4e\nshow MODULO_TIMER\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The second read of 0x4d finds no latch but still gives 0x15, since the first put that byte
  // into memory and no step has replaced it.
  EXPECT_EQ(lines(r.out, "peek") + lines(r.out, "read"),
            "peek 0x4d 0x10\npeek 0x4d 0x15\npeek 0x4d 0x15\npeek 0x4c 0x0\npeek 0x4b 0x10\npeek 0x4b 0x10\n"
            "peek 0x4e 0x20\nread 0x4c 0x0\nread 0x4d 0x15\nread 0x4d 0x15\n");
  // The window shows the copy, which the reset put back to 0xffff, while the peek of 0x4e still
  // finds the 0x20 the program wrote.
  EXPECT_NE(r.out.find("run 5 20 000000 c0c0c0 Counter: 0x0000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run 5 35 000000 c0c0c0 Modulo:  0xffff\n"), std::string::npos) << r.out;
}

// Compares the registration counts after each start and close. A second init while the window is
// open still answers 1 but must not double the hooks.
TEST(ModuloTimer, SecondInitAddsNothingAndClosingEndsTheModel) {
  testkit::RunResult r = RunBench(hc08, timerload + "callbacks\ninit\ncallbacks\nwclose MODULO_TIMER\ncallbacks\n"
                                                    "init\ncallbacks\nwindows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // One step and one reset callback and five hooks, as ModuloTimerStart registers them.
  std::string on = "callbacks step 1 event 0 load 0 reset 1 status 0 update 0 session 0 hooks 5\n";
  // The window listed is the one from the third init, which opens 20 pixels further right and down
  // than the first.
  EXPECT_EQ(lines(r.out, "callbacks") + lines(r.out, "init") + lines(r.out, "window MODULO"),
            on + on + "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n" + on +
                "init 1\ninit 1\ninit 1\nwindow MODULO_TIMER-1 140 140 275 220 127 53 Timer\n");
}

// The program's side of the serial interface: enable it and its transmitter.
const std::string scion = "write 0x13 0x40\nwrite 0x14 0x08\n";

// The same script runs for both terminals, since they differ only in what a typed character does.
// The first 0x41 is written before the interface is on and the last after control 2 is cleared, so
// neither may appear in the text.
TEST(Terminal, ShowsWhatTheProgramSendsAtTheCaret) {
  for (const char *name : {"tellix", "typlo"}) {
    // Message 0xb0 is EM_GETSEL. Its answer 262148 is 0x40004, start and end both at 4, so the
    // caret stands behind O, K and the two characters of the new line. The peek of 0x16 gives 0
    // because SciStart sets only the copy of status 1 and leaves target memory alone.
    testkit::RunResult r = RunBench(hc08, "load " + model(name) + "\ninit\nwindows\nwrite 0x18 0x41\n" + scion +
                                              "write 0x18 0x4f\nwrite 0x18 0x4b\nwrite 0x18 0x0a\ntext MYEDIT\n"
                                              "send MYEDIT 0xb0 0 0\npeek 0x16\nwrite 0x14 0\nwrite 0x18 0x41\n"
                                              "text MYEDIT\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The edit fills the client area of the 300 x 500 window.
    EXPECT_EQ(lines(r.out, "window EDITHOST") + lines(r.out, "window MYEDIT"),
              "window EDITHOST-1 0 0 300 500 292 473 Terminal\nwindow MYEDIT-1 4 23 296 496 276 457 \n")
        << name;
    // Nothing before the transmitter is on, or after it is off; the caret
    // follows the text; status 1 stays as it was.
    EXPECT_EQ(lines(r.out, "text") + lines(r.out, "send") + lines(r.out, "peek"),
              "text OK\\r\\n\ntext OK\\r\\n\nsend 262148\npeek 0x16 0x0\n")
        << name;
  }
}

// Enter arrives as 0x0a and sets the receiver full, 0xc0 to 0xe0; reading the data takes it back
// to 0xc0. Then a and b come without a read between them, so 0x62 is what remains in the data
// register.
TEST(Terminal, TypedCharactersReachTheInterface) {
  struct Case {
    // Two interrupts for three characters: Enter is typed while control 2 is 0x08, and only the
    // later 0x28 has the receive interrupt bit.
    const char *name, *interrupts;
  } cases[] = {{"tellix", "RaiseInterrupt 0xffd6\nRaiseInterrupt 0xffd6\n"}, {"typlo", ""}};
  for (const Case &c : cases) {
    testkit::RunResult r = RunBench(hc08, "load " + model(c.name) + "\ninit\n" + scion +
                                              "key MYEDIT 0x0d\npeek 0x18\npeek 0x16\nread 0x18\npeek 0x16\n"
                                              "write 0x14 0x28\nchar MYEDIT 0x61\nchar MYEDIT 0x62\npeek 0x18\n"
                                              "peek 0x16\ntext MYEDIT\nreset\nread 0x16\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Enter gives 0x0a and a new line; the second character replaces the
    // first; a read after a reset sees status 1 without bit 7.
    EXPECT_EQ(lines(r.out, "peek") + lines(r.out, "read") + lines(r.out, "text") + lines(r.out, "Raise"),
              "peek 0x18 0xa\npeek 0x16 0xe0\npeek 0x16 0xc0\npeek 0x18 0x62\npeek 0x16 0xe0\n"
              "read 0x18 0xa\nread 0x16 0x40\ntext \\r\\nab\n" +
                  std::string(c.interrupts))
        << c.name;
  }
}

// Limits the edit to three characters, so the fourth does not fit and the window procedure answers
// EN_ERRSPACE by clearing the text. The rest checks that starts and closes leave the right number
// of registrations.
TEST(Terminal, FullEditStartsAgainAndAStartWhileOpenAddsNothing) {
  testkit::RunResult r = RunBench(hc08, "load " + model("tellix") + "\ninit\n" + scion +
                                            "send MYEDIT 0xc5 3 0\nwrite 0x18 0x41\nwrite 0x18 0x42\nwrite 0x18 0x43\n"
                                            "text MYEDIT\nwrite 0x18 0x44\ntext MYEDIT\nwrite 0x18 0x45\ntext MYEDIT\n"
                                            "callbacks\ninit\ncallbacks\nwclose EDITHOST\ncallbacks\ninit\n"
                                            "callbacks\nwindows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // D is lost with the text it did not fit into; E is the first character of the new text.
  EXPECT_EQ(lines(r.out, "text"), "text ABC\ntext \ntext E\n");
  // Seven hooks, one for each register from 0x13 to 0x19, and no step callback, since the
  // interface does nothing per step.
  std::string on = "callbacks step 0 event 0 load 0 reset 1 status 0 update 0 session 0 hooks 7\n";
  EXPECT_EQ(lines(r.out, "callbacks") + lines(r.out, "init") + lines(r.out, "window EDITHOST"),
            on + on + "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n" + on +
                "init 1\ninit 1\ninit 1\nwindow EDITHOST-1 0 0 300 500 292 473 Terminal\n");
}

// Walks through the whole board in one run: the start sequence, the LEDs, the potentiometer, the
// timer at its own addresses and the close.
TEST(HC08Board, StartsTheDemoAndModelsLedsConverterAndTimer) {
  // The pixels are the LED centres: left 308 and size 30 give x 323, and the tops 365, 328 and 291
  // give y 380, 343 and 306. Writing 0x38 sets bits 3 to 5 and so darkens all three.
  testkit::RunResult r = RunBench(hc08, "load " + model("plakett") +
                         "\ninit\ninit\npeek 0xf618\npeek 0xf61b\nwindows\n"
                         // the LEDs light on 0 bits: green, yellow, red
                         "write 0x01 0\npixel Plakett 323 380\npixel Plakett 323 343\npixel Plakett 323 306\n"
                         "write 0x01 0x38\npixel Plakett 323 380\npixel Plakett 323 343\npixel Plakett 323 306\n"
                         // the converter reads the trackbar
                         "send msctls_trackbar32 0x405 1 26\nwrite 0x3c 0\npeek 0x3d\npeek 0x3c\n"
                         // the potentiometer's area shows and hides the trackbar
                         "click Plakett 450 150\nwindows\nclick Plakett 451 150\nclick Plakett 450 150\nwindows\n"
                         // the modulo timer at 0x20 with its vector
                         "write 0x20 0x40\nwrite 0x23 0\nwrite 0x24 0x10\nstep 1 0x10\npeek 0x20\n"
                         "callbacks\nwclose Plakett\ncallbacks\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Both inits answer 1, yet the load and the run appear once, so the second one did nothing. The
  // peeks find the two bytes InitExtension writes after loading the program.
  EXPECT_NE(r.out.find("accepted\nAppendToPath examples\\\\68HC08\\\\plakett\n"
                       "LoadTargetFile examples\\\\68HC08\\\\plakett\\\\ferrow.h08\nSetTevWindow 0xf020\n"
                       "ExecTargetCode\ninit 1\ninit 1\npeek 0xf618 0x2\npeek 0xf61b 0xff\n"),
            std::string::npos)
      << r.out;
  // Three listings but one trackbar line: it is hidden at first, shown by the click at 450,
  // ignored by the one at 451, which is outside the area, and hidden again by the last. The right
  // and bottom edges at 450 and 150 therefore belong to the area.
  EXPECT_EQ(lines(r.out, "window Plakett") + lines(r.out, "window msctls"),
            "window Plakett-1 150 100 789 604 631 477 Ferrow Evaluation Board\n"
            "window Plakett-1 150 100 789 604 631 477 Ferrow Evaluation Board\n"
            "window Plakett-1 150 100 789 604 631 477 Ferrow Evaluation Board\n"
            "window msctls_trackbar32-1 604 223 774 253 168 28 Trackbar Control\n");
  EXPECT_EQ(lines(r.out, "pixel"), "pixel 323 380 40FF40\npixel 323 343 FFFF00\npixel 323 306 FF4040\n"
                                   "pixel 323 380 0A800A\npixel 323 343 C0C00A\npixel 323 306 800A0A\n");
  // Position 26 converts to 25 * 255 / 50 = 127, or 0x7f, and bit 7 of 0x3c reports it done. The
  // timer reaches its modulo of 0x10 in one step, which turns status 0x40 into 0xc0 and raises the
  // board's vector.
  EXPECT_EQ(lines(r.out, "peek 0x3") + lines(r.out, "peek 0x20") + lines(r.out, "Raise"),
            "peek 0x3d 0x7f\npeek 0x3c 0x80\npeek 0x20 0xc0\nRaiseInterrupt 0xfff2\n");
  // Five timer hooks and two board hooks share the set, and closing the window returns them all.
  EXPECT_EQ(lines(r.out, "callbacks"),
            "callbacks step 1 event 0 load 0 reset 1 status 0 update 0 session 0 hooks 7\n"
            "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n");
  // Closing stops the program first, then restores the debugger's window that the start minimised.
  EXPECT_NE(r.out.find("StopExecution\nSetTevWindow 0xf120\n"), std::string::npos) << r.out;
}

// The timer counts from 0xf00, so 0x100 cycles wrap it at 12 bits; it signals the overflow and
// reloads. The next 0x80 cycles bring it to 0xf80, equal to the compare value and not yet past it,
// and one more raises the compare interrupt. That re-arms the overflow, which comes 0x7f cycles
// later.
TEST(ST7Board, LedsTimerAndConverter) {
  testkit::RunResult r = RunBench(
      "-p ST7", "load " + model("pimlet") +
                    "\ninit\ninit\nwindows\n"
                    "write 0x00 1\nwrite 0x03 1\npixel Plakett 27 53\npixel Plakett 27 74\npixel Plakett 27 158\n"
                    // reload 0xF00, compare 0xF80, both interrupts
                    "write 0x10 0x0f\nwrite 0x11 0\nwrite 0x17 0x0f\nwrite 0x18 0x80\nwrite 0x0d 3\n"
                    "echo overflow\nstep 1 0x100\necho compare\nstep 1 0x80\nstep 1 1\necho overflow\nstep 1 0x7f\n"
                    "send msctls_trackbar32 0x405 1 50\nwrite 0x34 0x20\npeek 0x35\npeek 0x34\n"
                    "write 0x34 0\npeek 0x34\nwclose Plakett\ncallbacks\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("accepted\nLoadTargetFile examples\\\\ST7\\\\VUMETER.ST7\nExecTargetCode\ninit 1\ninit 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(lines(r.out, "window Plakett"), "window Plakett-1 150 100 490 380 332 253 Ferrow Evaluation Board\n");
  // LEDs 0 and 5 lit, 1 dark.
  EXPECT_EQ(lines(r.out, "pixel"), "pixel 27 53 FF4040\npixel 27 74 800A0A\npixel 27 158 FF4040\n");
  EXPECT_NE(r.out.find("overflow\nRaiseInterrupt 0xffe8\ncompare\nRaiseInterrupt 0xffea\n"
                       "overflow\nRaiseInterrupt 0xffe8\n"),
            std::string::npos)
      << r.out;
  // Position 50 gives (50 * 255 - 255) / 50 = 249, or 0xf9. Writing 0x20 starts the conversion and
  // reads back as 0xa0; writing 0 leaves bit 5 clear, so nothing converts and the 0 stays.
  EXPECT_EQ(lines(r.out, "peek"), "peek 0x35 0xf9\npeek 0x34 0xa0\npeek 0x34 0x0\n");
  EXPECT_NE(r.out.find("StopExecution\nSetTevWindow 0xf120\n"
                       "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n"),
            std::string::npos)
      << r.out;
}

// A pseudo-terminal pair: the bench opens the device end as COM2, the test
// plays the PC's peer on the other.
struct PtyPair {
  int master = -1;
  // Stays empty when a step of the setup fails, which is what the tests assert on before they use
  // the pair.
  std::string device;
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) device = ptsname(master);
    // Raw on the peer's side too, so that bytes pass as they are.
    termios t;
    // Without raw mode the terminal layer could echo bytes or turn a CR into a LF, and the
    // comparisons below are byte for byte.
    if (master >= 0 && tcgetattr(master, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(master, TCSANOW, &t);
    }
  }
  ~PtyPair() {
    if (master >= 0) close(master);
  }
  // What arrives within ms milliseconds, until want bytes came.
  std::string take(size_t want, int ms) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
      // Waits 20 ms at a time so that the deadline is checked even when nothing arrives.
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
        char b[64];
        ssize_t n = read(master, b, sizeof b);
        if (n > 0) got.append(b, (size_t)n);
      }
    }
    return got;
  }
};

// The peer needs its own thread because RunBench returns only when the bench has finished, while
// the bytes have to be exchanged during the run.
TEST(SerialBridge, SendsAndReceivesThroughThePort) {
  PtyPair pty;
  ASSERT_FALSE(pty.device.empty());
  std::string sent, echoed;
  bool nineysix = false;
  // The peer: waits for what the program sends, checks the line settings,
  // then sends a CR and takes its echo.
  std::thread peer([&] {
    sent = pty.take(3, 20000);
    termios t;
    // Expects 9600 baud, eight data bits, no parity and one stop bit. It is read after the first
    // bytes came, when the model has surely opened the port.
    nineysix = tcgetattr(pty.master, &t) == 0 && cfgetospeed(&t) == B9600 && (t.c_cflag & CSIZE) == CS8 &&
               !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB);
    // If this write fails, echoed stays empty and the check on it below reports the failure.
    if (write(pty.master, "\r", 1) != 1) return;
    echoed = pty.take(2, 20000);
  });
  // TQ_COM2 names the device that the bench opens as COM2. The pump leaves time for the peer's CR
  // to arrive before the registers are examined.
  testkit::RunResult r =
      RunBench(hc08, "load " + model("brasset") + "\ninit\nwindows\ntrace on\nwrite 0x13 0x40\nwrite 0x14 0x28\n"
                         "write 0x18 0x41\nwrite 0x18 0x0a\nshow COMMPORT\npump 1500\ntrace off\npeek 0x18\n"
                         "peek 0x16\nshow COMMPORT\nreset\nread 0x16\nread 0x18\n",
               "TQ_COM2=" + pty.device);
  // The thread fills sent, nineysix and echoed without a lock, so they may be read only after the
  // join. No ASSERT may stand before it, since returning with the thread unjoined would end the
  // process.
  peer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  // The program's 0x0a goes out as LF and CR, so two written bytes make three on the line.
  EXPECT_EQ(sent, "A\n\r");
  EXPECT_TRUE(nineysix);
  EXPECT_EQ(echoed, "\r\n");
  EXPECT_EQ(lines(r.out, "init") + lines(r.out, "window COMMPORT"), "init 1\nwindow COMMPORT-1 50 50 185 110 127 33 COMM2\n");
  // The window counts the bytes the program wrote, hence 2 and not 3.
  EXPECT_NE(r.out.find("run 5 20 000000 c0c0c0 Transmit:000002\n"), std::string::npos) << r.out;
  // The CR arrives as LF, flags the receiver full and raises the interrupt;
  // after a reset status 1 reads 0x40.
  EXPECT_EQ(lines(r.out, "WriteByte") + lines(r.out, "Raise") + lines(r.out, "peek"),
            "WriteByte 0x18 0xa\nWriteByte 0x16 0xe0\nRaiseInterrupt 0xffd6\npeek 0x18 0xa\npeek 0x16 0xe0\n");
  // The check above groups lines by kind; this one holds the order, data and status before the
  // interrupt.
  EXPECT_NE(r.out.find("WriteByte 0x18 0xa\nWriteByte 0x16 0xe0\nRaiseInterrupt 0xffd6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run 5 5 000000 c0c0c0 Receive: 000001\n"), std::string::npos) << r.out;
  // The reset leaves target memory alone, so the received byte can still be read.
  EXPECT_EQ(lines(r.out, "read"), "read 0x16 0x40\nread 0x18 0xa\n");
}

// The third init can only succeed if closing gave the port back, and the byte sent after it shows
// that the reopened port works.
TEST(SerialBridge, ClosingStopsTheReaderAndFreesThePort) {
  PtyPair pty;
  ASSERT_FALSE(pty.device.empty());
  testkit::RunResult r =
      RunBench(hc08, "load " + model("brasset") + "\ninit\ninit\ncallbacks\nwclose COMMPORT\ncallbacks\ninit\n"
                         "callbacks\nwrite 0x13 0x40\nwrite 0x14 0x08\nwrite 0x18 0x42\n",
               "TQ_COM2=" + pty.device);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string on = "callbacks step 0 event 0 load 0 reset 1 status 0 update 0 session 0 hooks 7\n";
  EXPECT_EQ(lines(r.out, "init") + lines(r.out, "callbacks"),
            "init 1\ninit 1\ninit 1\n" + on + "callbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n" +
                on);
  // The bench has already ended, so the byte is waiting in the pseudo-terminal and the two seconds
  // are only a limit.
  EXPECT_EQ(pty.take(1, 2000), "B");
}

// Tries a port that is locked and one that does not exist. Both must give the same message and an
// init of 0, with no window, hook or callback left behind.
TEST(SerialBridge, APortThatCannotBeOpenedRefuses) {
  PtyPair pty;
  ASSERT_FALSE(pty.device.empty());
  // Another user holds the port.
  int other = open(pty.device.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  // The lock is advisory and does not stop the device from being opened, so the refusal depends on
  // the bench's side asking for the lock as well.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  for (const std::string &device : {pty.device, std::string("/nonexistent/tty")}) {
    testkit::RunResult r = RunBench(hc08, "load " + model("brasset") + "\ninit\ncallbacks\nwindows\n", "TQ_COM2=" + device);
    // A refused start is an ordinary answer to the script, so the bench itself still ends with 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out, "init") + lines(r.out, "callbacks") + lines(r.out, "window COMM"),
              "init 0\ncallbacks step 0 event 0 load 0 reset 0 status 0 update 0 session 0 hooks 0\n")
        << device;
    EXPECT_EQ(r.err, "COMM PORT ERROR: Can't access COM2. Make sure no other program is using it \n") << device;
  }
  // Closing drops the lock, so it has to wait until the runs are over.
  close(other);
}

}  // namespace
