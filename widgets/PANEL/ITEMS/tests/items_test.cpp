// The panel's item libraries of build/bin/PANELS/ITEMS on the extension
// bench: a panel file loaded, activated, the program's stores written, the
// lamps' colours read and the panel saved again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "benchlines.h"
#include "benchrun.h"

using namespace testkit;

namespace {

// The panel over the item libraries, with in.pnl loaded first; the second
// file answer (out.pnl) is for a save.
struct ItemBench {
  TempDir dir;
  RunResult run(const std::string &panelfile, const std::string &commands, const std::string &script = "") {
    writefile(dir.file("in.pnl"), panelfile);
    writefile(dir.file("script"), "file " + dir.file("in.pnl") + "\nfile " + dir.file("out.pnl") + "\n" + script);
    return RunBench("-d " + quote(bindir()),
                    "load " + bindir() + "/PANELS/panel.so\ninit\nmenu 30001\n" + commands,
                    "TQ_SCRIPT=" + quote(dir.file("script")));
  }
  std::string saved() { return readfile(dir.file("out.pnl")); }
};

const char kPanel[] = "P\nSIZE=100,400,120,320\n";

std::string led(int left, int datasize, const char *address, const char *mask) {
  return "[Led Display\nSIZE=" + std::to_string(left) + ",162,30,30\nDATASIZE=0x" + std::to_string(datasize) +
         "\nBOXSTYLE=0x0\nSTYLE=0x44000000\nEXSTYLE=0x0\nADDRESS=" + address + "\nMASK=" + mask +
         "\nONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\n]\n";
}

}  // namespace

TEST(LedItem, FollowsMaskedStoresWhileActiveAndSavesItsBlock) {
  ItemBench b;
  // A byte lamp on bit 0, a word lamp on bit 0 of its second byte, a lamp with mask 0.
  std::string file = kPanel + led(104, 1, "0x2000", "0x1") + led(144, 2, "0x2010", "0x1") + led(184, 1, "0x2000", "0x0");
  RunResult r = b.run(file, "write 0x2000 1\npixel LED 15 15\ncommand PANEL 1000\npixel LED 15 15\n"
                            "write 0x2000 1\npixel LED 15 15\npixel LED#3 15 15\nwrite 0x2000 2\npixel LED 15 15\n"
                            "pixel LED#2 15 15\nwrite 0x2011 1\npixel LED#2 15 15\ncallbacks\n"
                            "command PANEL 1002\ncommand PANEL 1000\ncallbacks\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Read at loading (0 then), at activation and at each store while active.
  EXPECT_EQ(lines(r.out, {"pixel"}),
            "pixel 15 15 800A0A\npixel 15 15 FF4040\npixel 15 15 FF4040\npixel 15 15 800A0A\n"
            "pixel 15 15 800A0A\npixel 15 15 800A0A\npixel 15 15 FF4040\n");
  EXPECT_EQ(lines(r.out, {"callbacks"}),
            "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 3\n"
            "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n");
  EXPECT_EQ(b.saved(), file);
}

TEST(LedItem, PasteShowsTheCopiedColoursAndStaysOffUntilActivated) {
  ItemBench b;
  std::string file = std::string(kPanel) +
                     "[Led Display\nSIZE=104,162,30,30\nDATASIZE=0x1\nBOXSTYLE=0x0\nSTYLE=0x44000000\nEXSTYLE=0x0\n"
                     "ADDRESS=0x2000\nMASK=0xff\nONCOLOR=0xff00\nOFFCOLOR=0xff0000\n]\n";
  RunResult r = b.run(file, "poke 0x2000 5\nclick LED 15 15\nchar PANEL 3\nclick PANEL 100 60 right\n"
                            "char PANEL 22\nwindows\npixel LED#2 15 15\ncommand PANEL 1000\npixel LED#2 15 15\n",
                      "popup 0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"window LED", "pixel"}),
            "window LED-1 104 162 134 192 30 30 \nwindow LED-2 204 222 234 252 30 30 \n"
            "pixel 15 15 0000FF\npixel 15 15 00FF00\n");
}

TEST(LedItem, AddedThroughItsDialogWhichWantsAnAddress) {
  ItemBench b;
  RunResult r = b.run(kPanel, "command PANEL 1004\ncommand PANEL 1000\nwrite 0x10 2\npixel LED 9 9\nwindows\n",
                      "dialog PROPERTIES\n  set 1001\n  press 1002\n  set 1001 0x10\n  set 1019 0x3\n  press 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 30 by 30 at (0, 0), raised: a client of 22 by 22 and a lamp of (3, 3) to (15, 15).
  EXPECT_EQ(lines(r.out, {"window LED", "pixel"}), "pixel 9 9 FF4040\nwindow LED-1 104 162 134 192 22 22 \n");
}
