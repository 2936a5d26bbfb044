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
  // Added by its kind's place in the registry (gage, label, led, ostrel).
  RunResult r = b.run(kPanel, "command PANEL 1006\ncommand PANEL 1000\nwrite 0x10 2\npixel LED 9 9\nwindows\n",
                      "dialog PROPERTIES\n  set 1001\n  press 1002\n  set 1001 0x10\n  set 1019 0x3\n  press 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 30 by 30 at (0, 0), raised: a client of 22 by 22 and a lamp of (3, 3) to (15, 15).
  EXPECT_EQ(lines(r.out, {"window LED", "pixel"}), "pixel 9 9 FF4040\nwindow LED-1 104 162 134 192 22 22 \n");
}

namespace {

std::string label(int left, int fixed, int box, int align, const char *text, int width = 80) {
  return "[Label (Text)\nSIZE=" + std::to_string(left) + ",162," + std::to_string(width) + ",30\nFIXED=0x" +
         std::to_string(fixed) + "\nSTYLE=0x" + (box == 2 ? "44040000" : "44000000") + "\nBOXSTYLE=0x" +
         std::to_string(box) + "\nEXSTYLE=0x0\nLSTYLE=0x" + std::to_string(align) +
         "\nBACKCOLOR=0xff0000\nTEXTCOLOR=0xff\nFONT.NAME=\"Courier\",-12,0,0,0,400,0,0,0,0,0,0,0,49\nLABEL=" + text +
         "\n]\n";
}

}  // namespace

TEST(LabelItem, PlacesItsTextByAlignmentAndSavesItsBlock) {
  ItemBench b;
  // "Right" is centred at the top; a text wider than the item starts at the left edge.
  std::string file = kPanel + label(104, 0, 0, 2, "Hi there") + label(104, 0, 0, 0, "Hi there") +
                     label(104, 1, 0, 1, "Hi there") + label(104, 0, 0, 0, "a text far too wide", 40);
  RunResult r = b.run(file, "show LABEL\nshow LABEL#2\nshow LABEL#3\nshow LABEL#4\npixel LABEL 1 1\n"
                            "command PANEL 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // 7 pixels a character, 12 rows: "Hi there" is 56 by 12.
  EXPECT_EQ(lines(r.out, {"run "}),
            "run 12 0 ff0000 0000ff Hi there\nrun 12 8 ff0000 0000ff Hi there\nrun 0 0 ff0000 0000ff Hi there\n"
            "run 0 8 ff0000 0000ff a text\n");  // clipped on the right
  EXPECT_EQ(lines(r.out, {"pixel"}), "pixel 1 1 0000FF\n");
  EXPECT_EQ(b.saved(), file);
}

TEST(LabelItem, FixedLabelStaysUntilItsDialogFreesIt) {
  ItemBench b;
  // A raised label at (0, 0) on the panel: its frame's bottom edge is y = 29.
  std::string file = kPanel + label(104, 1, 2, 0, "Pinned", 30);
  RunResult r = b.run(file, "click LABEL 5 5\ndrag LABEL 5 5 15 5\nkey PANEL 0x27\ndrag PANEL 15 29 15 39\nwindows\n"
                            "click LABEL 5 5 right\ndrag LABEL 5 5 15 5\nwindows\n",
                      // The dialog wants a text; "Moveable" frees the label.
                      "popup 40003\ndialog PROPERTIES\n  set 1001\n  press 1002\n  set 1001 Free\n  press 1027\n"
                      "  press 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"window LABEL"}),
            "window LABEL-1 104 162 134 192 22 22 \nwindow LABEL-1 114 162 144 192 22 22 \n");
}

TEST(LabelItem, PasteKeepsTextColoursAndFontAndIsMoveable) {
  ItemBench b;
  std::string file = kPanel + label(104, 0, 0, 2, "Hi there");
  RunResult r = b.run(file, "click LABEL 5 5\nchar PANEL 3\nclick PANEL 100 60 right\nchar PANEL 22\n"
                            "show LABEL#2\ncommand PANEL 1002\n", "popup 0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"run "}), "run 12 0 ff0000 0000ff Hi there\n");
  std::string pasted = label(204, 0, 0, 2, "Hi there");
  pasted.replace(pasted.find("162"), 3, "222");
  EXPECT_EQ(b.saved(), file + pasted);
}

namespace {

std::string ostrel(int top, int type, const std::string &source) {
  return "[8-Bit Leds Display\nSIZE=104," + std::to_string(top) + ",140,30\nTYPE=0x" + std::to_string(type) +
         "\nBOXSTYLE=0x0\nSTYLE=0x54000000\nEXSTYLE=0x0\nONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\n" + source + "\n]\n";
}

}  // namespace

TEST(OstrelItem, LampsFollowMemoryRegisterAndExpressionAndSaveTheirBlocks) {
  ItemBench b;
  // m = min(30 / 4, 140 / 25) = 5: lamp i is centred at (10 + 15 i, 10), bit 7 on the left.
  std::string file = kPanel + ostrel(162, 1, "ADDRESS=0x2000") + ostrel(192, 2, "REGSEL=r3") +
                     ostrel(222, 0, "EXPRSEL=r3 + 1") + ostrel(252, 0, "EXPRSEL=no such");
  RunResult r = b.run(file, "reg r3 0x40\ncommand PANEL 1000\nwrite 0x2000 0x81\n"
                            "pixel OSTREL 10 10\npixel OSTREL 25 10\npixel OSTREL 115 10\n"
                            "reg r3 0x80\nstep\npixel OSTREL#2 10 10\npixel OSTREL#2 25 10\n"
                            "pixel OSTREL#3 10 10\npixel OSTREL#3 115 10\npixel OSTREL#4 55 10\ncallbacks\n"
                            "command PANEL 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"pixel"}),
            "pixel 10 10 FF4040\npixel 25 10 800A0A\npixel 115 10 FF4040\n"
            "pixel 10 10 FF4040\npixel 25 10 800A0A\npixel 10 10 FF4040\npixel 115 10 FF4040\n"
            // A text that does not evaluate lights every lamp.
            "pixel 55 10 FF4040\n");
  EXPECT_EQ(lines(r.out, {"callbacks"}), "callbacks step 3 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 1\n");
  EXPECT_EQ(b.saved(), file);
}

TEST(OstrelItem, DeletingAnActiveStepItemDropsItsCallback) {
  ItemBench b;
  std::string file = kPanel + ostrel(162, 2, "REGSEL=r3");
  RunResult r = b.run(file, "reg r3 1\ncommand PANEL 1000\ncallbacks\nclick OSTREL 5 5 right\ncallbacks\n",
                      "popup 40002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"callbacks"}),
            "callbacks step 1 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n"
            "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n");
}

TEST(OstrelItem, DialogOffersVariableSourcesOnlyWithEightBitVariables) {
  ItemBench b;
  // No 8-bit variable: neither "8-bit Variable" nor "Expression" is offered.
  RunResult r = b.run(kPanel, "command PANEL 1007\n",
                      "dialog PROPERTIES\n  select 1014 8-bit Variable\n  select 1014 Expression\n  press 1002\n");
  EXPECT_NE(r.err.find("no entry '8-bit Variable' in control 1014"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no entry 'Expression' in control 1014"), std::string::npos) << r.err;
  r = b.run(kPanel, "sym flag 0x3000 1\npoke 0x3000 0x01\ncommand PANEL 1007\ncommand PANEL 1000\nwrite 0x3000 0x03\n"
                    "pixel OSTREL 115 10\npixel OSTREL 100 10\npixel OSTREL 85 10\ncommand PANEL 1002\n",
            "dialog PROPERTIES\n  set 1001\n  press 1002\n  select 1014 8-bit Variable\n  set 1005 0\n"
            "  set 1007 0\n  press 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // 140 by 30 raised: a client of 132 by 22, m = 5.
  EXPECT_EQ(lines(r.out, {"pixel"}), "pixel 115 10 FF4040\npixel 100 10 FF4040\npixel 85 10 800A0A\n");
  EXPECT_NE(b.saved().find("TYPE=0x3\nBOXSTYLE=0x2\nSTYLE=0x54040000\nEXSTYLE=0x0\nONCOLOR=0x4040ff\n"
                           "OFFCOLOR=0xa0a80\nVARSEL=flag\n]\n"),
            std::string::npos)
      << b.saved();
}

namespace {

// A gage block: SIZE holds left, right, top and bottom.
std::string gage(int top, int width, int height, int fill, int type, int flags, const char *range,
                 const std::string &rest) {
  int left = 104;
  return "[Gage\nSIZE=" + std::to_string(left) + "," + std::to_string(left + width) + "," + std::to_string(top) +
         "," + std::to_string(top + height) + "\nBOXSTYLE=0x0\nSTYLE=0x44000000\nEXSTYLE=0x0\nFILLSTYLE=0x" +
         std::to_string(fill) + "\nTYPE=0x" + std::to_string(type) + "\nSHOWVAL=" + std::to_string(flags & 1) +
         "\nUNDERFLOW=" + std::to_string((flags >> 1) & 1) + "\nOVERFLOW=" + std::to_string((flags >> 2) & 1) +
         "\nBACKCOLOR=0xffffff\nGAGECOLOR=0x4040ff\nOVERCOLOR=0xfa\nTEXTCOLOR=0x0\nUNDERCOLOR=0xfa0000\n" + range +
         "FONT.NAME=\"Courier\",-12,0," + (fill >= 2 ? "900,900" : "0,0") + ",400,0,0,0,0,0,0,0,49\n" + rest + "]\n";
}

const char kByteRange[] = "MINVAL=0x0\nMAXVAL=0xff\n";

}  // namespace

TEST(GageItem, FillsByValueRangeAndDirectionAndSavesItsBlock) {
  ItemBench b;
  std::string file =
      kPanel + gage(162, 100, 30, 0, 0, 0, kByteRange, "ADDRESS=0x2000\n") +
      // Underflow lamp flag: below 0x10 the bar is empty and gives up the top third to the lamp.
      gage(192, 100, 30, 0, 0, 2, "MINVAL=0x10\nMAXVAL=0x20\n", "ADDRESS=0x2001\n") +
      // Upwards, with the number in the turned font.
      gage(222, 30, 100, 2, 0, 1, kByteRange, "ADDRESS=0x2002\n") +
      // An expression that does not evaluate reads 0xffffffff: a full bar.
      gage(322, 100, 30, 1, 3, 0, kByteRange, "ADDRESS=0x0\nEXPRSEL=no such thing\n");
  RunResult r = b.run(file, "poke 0x2000 128\npoke 0x2002 255\ncommand PANEL 1000\n"
                            "pixel GAGE 49 15\npixel GAGE 50 15\npixel GAGE#2 50 15\npixel GAGE#2 4 5\n"
                            "pixel GAGE#3 2 1\npixel GAGE#3 2 98\npixel GAGE#4 1 15\nwrite 0x2000 0\npixel GAGE 1 15\n"
                            "write 0x2001 0x30\npixel GAGE#2 50 15\ncommand PANEL 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"pixel"}),
            "pixel 49 15 FF4040\npixel 50 15 FFFFFF\npixel 50 15 FFFFFF\npixel 4 5 0000FA\n"
            "pixel 2 1 FF4040\npixel 2 98 FF4040\npixel 1 15 FF4040\npixel 1 15 FFFFFF\npixel 50 15 FF4040\n");
  EXPECT_EQ(b.saved(), file);
}

TEST(GageItem, DialogWantsARangeAndAnAddress) {
  ItemBench b;
  RunResult r = b.run(kPanel, "command PANEL 1004\ncommand PANEL 1002\n",
                      "dialog PROPERTIES\n  set 1033 5\n  set 1037 5\n  press 1002\n  set 1037 4\n  press 1002\n"
                      "  set 1037 6\n  set 1001\n  press 1002\n  set 1001 0x10\n  press 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(b.saved().find("MINVAL=0x5\nMAXVAL=0x6\n"), std::string::npos) << b.saved();
  EXPECT_NE(b.saved().find("ADDRESS=0x10\n]\n"), std::string::npos) << b.saved();
}

TEST(GageItem, SelectionsComeOnlyFromTheirOwnBlock) {
  ItemBench b;
  std::string file = kPanel + gage(162, 100, 30, 0, 4, 0, kByteRange, "ADDRESS=0x0\nREGSEL=r3\n") +
                     gage(192, 100, 30, 0, 4, 0, kByteRange, "ADDRESS=0x0\n");
  RunResult r = b.run(file, "command PANEL 1002\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(b.saved(), file);
}
