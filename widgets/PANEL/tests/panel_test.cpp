// The panel extension on the extension bench, with the fixture items of
// build/tools/panelfix/PANELS/ITEMS (see fixture/fixitem.cpp), and in tev.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "benchlines.h"
#include "benchrun.h"
#include "harness.h"
#include "tevrun.h"

using namespace testkit;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A bench run with the panel loaded and started over the fixture items;
// files of the test live in its folder, named by $D in commands and script.
struct PanelBench {
  TempDir dir;
  std::string itemdir = tooldir() + "/panelfix";
  std::string expand(std::string text) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir.path());
    return text;
  }
  RunResult run(const std::string &commands, const std::string &script = "") {
    std::string env;
    if (!script.empty()) {
      writefile(dir.file("script"), expand(script));
      env = "TQ_SCRIPT=" + quote(dir.file("script"));
    }
    return RunBench("-d " + quote(itemdir),
                    "load " + bindir() + "/PANELS/panel.so\ninit\n" + expand(commands), env);
  }
  void put(const std::string &name, const std::string &text) { writefile(dir.file(name), text); }
  std::string get(const std::string &name) { return readfile(dir.file(name)); }
};

// A panel loaded from in.pnl, then the commands.
const char kLoadIn[] = "menu 30001\n";
const char kLoadScript[] = "file $D/in.pnl\n";

}  // namespace

TEST(PanelExtension, ProbeStartMenuHelpAndGreying) {
  PanelBench b;
  RunResult r = b.run("menubar\nmenuhelp 30000\nmenuhelp 30001\nmenuhelp 30002\nmenuhelp 30003\necho -\n"
                      "menuhelp 30004\nmenuhelp 30005\necho -\ncall panel\nwindows\n"
                      "status 1\nmenubar\nstatus 0\nmenubar\nloadprog x fail\nmenubar\nloadprog y\nmenubar\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"description", "help", "loadtype", "command", "version", "accepted", "init", "LeftStatus",
                          "call", "-"}),
            "description Interactive Panel creation\nhelp Interactive Panel for TEV\\r\\n\nloadtype 0\n"
            "command panel\nversion V1.00a (01 AUG 2002)\naccepted\n"
            "LeftStatus Loading PANEL Please Wait....\nLeftStatus \ninit 1\n"
            "LeftStatus Create New Panel\nLeftStatus Load Panel\nLeftStatus \nLeftStatus \n-\n-\ncall 1\n");
  // "&Panel" follows the bench's nine popups; only "&New Panel" is greyed,
  // while running and from a load's start to the next good load.
  std::string panelmenu = "menu 0 popup enabled &Panel\nmenu 1 30000 %s &New Panel\nmenu 1 separator\n"
                          "menu 1 30001 enabled &Load Panel\nmenu 1 separator\n";
  auto with = [&](const char *state) {
    std::string m = panelmenu;
    m.replace(m.find("%s"), 2, state);
    return m;
  };
  EXPECT_EQ(lines(r.out, {"menu 0 popup enabled &Panel", "menu 1"}),
            with("enabled") + with("grayed") + with("enabled") + with("grayed") + with("enabled"));
  EXPECT_TRUE(has(r.out, "menu 0 popup enabled &8\nmenu 0 popup enabled &Panel\n")) << r.out;
  // "call panel" opens nothing.
  EXPECT_FALSE(has(r.out, "window PANEL")) << r.out;
}

TEST(PanelExtension, RefusedWithoutItemLibraries) {
  PanelBench b;
  b.itemdir = b.dir.path();
  run("mkdir -p " + quote(b.dir.file("PANELS/ITEMS")));
  RunResult r = b.run("menubar\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "PANEL: NO defined ITEMS\n")) << r.err;
  EXPECT_TRUE(has(r.out, "LeftStatus Loading PANEL Please Wait....\nLeftStatus \ninit 0\n")) << r.out;
  EXPECT_FALSE(has(r.out, "&Panel")) << r.out;
}

TEST(PanelWindow, MenusListTheQualifiedKindsAndBindLazily) {
  PanelBench b;
  // FixB refuses its first ItemInit: the first add adds nothing, the second does.
  RunResult r = b.run("menu 30000\nmenubar PANEL\ncommand PANEL 1005\nwindows\necho -\ncommand PANEL 1005\n"
                      "command PANEL 1004\nwindows\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Only FixA and FixB qualify (not FixC, the hidden copy or the folder),
  // listed in reverse registry order.
  EXPECT_EQ(lines(r.out, {"menu"}),
            "menu 0 1000 enabled &Activate\nmenu 0 1001 enabled &Rename\nmenu 0 1002 enabled &Save\n"
            "menu 0 popup enabled Add &Item\nmenu 1 1005 enabled FixB\nmenu 1 1004 enabled FixA\n"
            "menu 0 popup enabled I&tems\nmenu 1 1003 enabled &Show\n");
  EXPECT_EQ(lines(r.out, {"window FIX", "-"}), "-\nwindow FIXB-1 48 86 58 96 10 10 \nwindow FIXA-1 48 86 68 106 20 20 \n");
}

TEST(PanelFile, SavesTitleSizeAndBlocksAndLoadsThemBack) {
  PanelBench b;
  b.put("in.pnl", "Motor\nSIZE=100,400,120,320\n");
  // FixB has no ItemSave: only the FixA made with "Add &Item" is written.
  RunResult r = b.run(std::string(kLoadIn) + "command PANEL 1004\ncommand PANEL 1005\ncommand PANEL 1005\n"
                                             "command PANEL 1002\nwindows\n",
                      std::string(kLoadScript) + "file $D/out.pnl\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string saved = "Motor\nSIZE=100,400,120,320\n[FixA\nX=1\n]\n";
  EXPECT_EQ(b.get("out.pnl"), saved);
  EXPECT_TRUE(has(r.out, "window PANEL-1 100 120 400 320 ")) << r.out;
  EXPECT_TRUE(has(r.out, "window FIXB-1 ")) << r.out;
  // Loaded and saved again: the same bytes.
  r = b.run("menu 30001\ncommand PANEL 1002\n", "file $D/out.pnl\nfile $D/again.pnl\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(b.get("again.pnl"), saved);
}

TEST(PanelFile, BlocksOfEveryKindLongLinesAndTitles) {
  const std::string title510(510, 'T'), value(1000, 'v');
  struct Case {
    const char *what;
    std::string in, saved;
  } cases[] = {
      {"an unknown kind is skipped line by line; a \"]\" line ends a block early; NULL and a kind that cannot bind "
       "leave no trace",
       "T\nSIZE=10,310,20,220\n[Nope\nX=9\n[FixA\n]\n[FixA\nA=1\nB=2\n]\n[FixA\nNULL\n]\n[FixB\nQ\n]\n"
       "[FixA\nL1\n]x\nL3\n]\n[FixA\nlast\n]\n",
       "T\nSIZE=10,310,20,220\n[FixA\n]\n[FixA\nA=1\nB=2\n]\n[FixA\nL1\n]\n[FixA\nlast\n]\n"},
      {"long lines and a title of 510 characters come back whole",
       title510 + "\nSIZE=10,310,20,220\n[FixA\nV=" + value + "\n]\n",
       title510 + "\nSIZE=10,310,20,220\n[FixA\nV=" + value + "\n]\n"},
      {"a longer title is cut to 510 characters when saved", title510 + "XYZ\nSIZE=10,310,20,220\n",
       title510 + "\nSIZE=10,310,20,220\n"},
      {"line ends of the other platform", "T\r\nSIZE=10,310,20,220\r\n[FixA\r\nA\r\n]\r\n",
       "T\nSIZE=10,310,20,220\n[FixA\nA\n]\n"},
  };
  for (const Case &c : cases) {
    PanelBench b;
    b.put("in.pnl", c.in);
    RunResult r = b.run(std::string(kLoadIn) + "command PANEL 1002\n", std::string(kLoadScript) + "file $D/out.pnl\n");
    EXPECT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(b.get("out.pnl"), c.saved) << c.what;
  }
}

TEST(PanelFile, BadFilesAndPlaces) {
  PanelBench b;
  // Without a SIZE line the panel takes the default placement.
  b.put("in.pnl", "Untitled\nnot a size\n[FixA\nA\n]\n");
  run("mkdir " + quote(b.dir.file("folder.pnl")));
  RunResult r = b.run(std::string(kLoadIn) + "windows\ncommand PANEL 1002\nmenu 30001\nwindows\n",
                      std::string(kLoadScript) + "file $D/no/such/dir/out.pnl\nfile $D/folder.pnl\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "window PANEL-1 44 44 812 620 760 530 Untitled\n")) << r.out;
  EXPECT_TRUE(has(r.out, "window FIXA-1 ")) << r.out;
  // The file that cannot be created: the box, nothing written.
  EXPECT_TRUE(has(r.err, "Can't Open : " + b.dir.file("no/such/dir/out.pnl") + "\n")) << r.err;
  // A folder loads nothing: still one panel.
  EXPECT_FALSE(has(r.out, "PANEL-2")) << r.out;
}

TEST(PanelWindow, ActivateAndCloseCallTheItemsInListOrder) {
  PanelBench b;
  b.put("in.pnl", "P\nSIZE=10,310,20,220\n[FixA\nA\n]\n[FixA\nB\n]\n");
  RunResult r = b.run(std::string(kLoadIn) + "command PANEL 1000\nmenubar PANEL\necho -\nwclose PANEL\nwindows\n",
                      kLoadScript);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"LeftStatus FixA", "menu 0 1000", "-", "window FIXA"}),
            "LeftStatus FixA activate A\nLeftStatus FixA activate B\nmenu 0 1000 enabled &Suspend\n-\n"
            "LeftStatus FixA suspend A\nLeftStatus FixA delete A\nLeftStatus FixA suspend B\nLeftStatus FixA delete B\n");
  // Suspended again from the shared popup: "&Activate" once more.
  r = b.run(std::string(kLoadIn) + "command PANEL 1000\nclick PANEL 200 100 right\nmenubar PANEL\n",
            std::string(kLoadScript) + "popup 1000\n");
  EXPECT_EQ(lines(r.out, {"LeftStatus FixA suspend", "menu 0 1000"}),
            "LeftStatus FixA suspend A\nLeftStatus FixA suspend B\nmenu 0 1000 enabled &Activate\n");
}

TEST(PanelWindow, SelectDragAndArrowKeysWithTheFocusRectangle) {
  PanelBench b;
  // The item lies at (0,0), 20 by 20: the focus rectangle's right edge is
  // x = 20, dotted where x + y is even, XOR white over the light grey.
  b.put("in.pnl", "P\nSIZE=100,400,120,320\n[FixA\nA\n]\n");
  RunResult r = b.run(std::string(kLoadIn) +
                          "pixel PANEL 20 0\nclick FIXA 5 5\npixel PANEL 20 0\npixel PANEL 20 1\n"
                          "drag FIXA 5 5 15 5\nwindows\npixel PANEL 30 0\n"
                          "key PANEL 0x27\nkey PANEL 0x28\nwindows\npixel PANEL 31 1\n"
                          "click PANEL 200 100\npixel PANEL 31 1\n"
                          // The item's own popup drops the selection.
                          "click FIXA 5 5\npixel PANEL 31 1\nclick FIXA 5 5 right\npixel PANEL 31 1\n"
                          "key PANEL 0x27\nwindows\n",
                      std::string(kLoadScript) + "popup 0\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"pixel"}),
            "pixel 20 0 C0C0C0\npixel 20 0 3F3F3F\npixel 20 1 C0C0C0\npixel 30 0 3F3F3F\npixel 31 1 3F3F3F\n"
            "pixel 31 1 C0C0C0\npixel 31 1 3F3F3F\npixel 31 1 C0C0C0\n");
  // The panel's client origin is at (104, 162): moved by 10, then 1 right and 1 down.
  EXPECT_EQ(lines(r.out, {"window FIXA"}),
            "window FIXA-1 114 162 134 182 20 20 \nwindow FIXA-1 115 163 135 183 20 20 \n"
            "window FIXA-1 115 163 135 183 20 20 \n");

  // An item that is not moveable is never selected: no rectangle, no move.
  b.put("in.pnl", "P\nSIZE=100,400,120,320\n[FixA\nPINNED\n]\n");
  r = b.run(std::string(kLoadIn) + "click FIXA 5 5\npixel PANEL 20 0\ndrag FIXA 5 5 15 5\nkey PANEL 0x27\nwindows\n",
            kLoadScript);
  EXPECT_EQ(lines(r.out, {"pixel", "window FIXA"}), "pixel 20 0 C0C0C0\nwindow FIXA-1 104 162 124 182 20 20 \n");
}

TEST(PanelWindow, CutCopyAndPaste) {
  PanelBench b;
  b.put("in.pnl", "P\nSIZE=100,400,120,320\n");
  RunResult r = b.run(std::string(kLoadIn) +
                          // Copy by key, the paste point on another panel, two pastes by key.
                          "command PANEL 1004\nclick FIXA 5 5\nchar PANEL 3\nmenu 30000\n"
                          "click PANEL#2 30 40 right\nchar PANEL 22\nchar PANEL 22\nwindows\necho -\n"
                          // Active: the popup's Cut, Copy and Paste are greyed, the keys act.
                          "command PANEL 1000\nclick PANEL 200 100 right\nclick PANEL 200 100 right\n"
                          "click FIXA 5 5\nclick PANEL 200 100 right\nwindows\necho -\nchar PANEL 22\nwindows\necho -\n"
                          // Suspended: the popup cuts the selected item.
                          "command PANEL 1000\nclick FIXA 5 5\nclick PANEL 200 100 right\nwindows\n",
                      std::string(kLoadScript) + "popup 0\npopup 2002\npopup 2001\npopup 2000\npopup 2000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string w = lines(r.out, {"window FIXA", "-", "LeftStatus FixA delete"});
  // Pasted at the panel's client (30, 40): its client origin is (104, 162).
  EXPECT_EQ(w,
            "window FIXA-1 104 162 124 182 20 20 \nwindow FIXA-2 134 202 154 222 20 20 \n"
            "window FIXA-3 134 202 154 222 20 20 \n-\n"
            "window FIXA-1 104 162 124 182 20 20 \nwindow FIXA-2 134 202 154 222 20 20 \n"
            "window FIXA-3 134 202 154 222 20 20 \n-\n"
            "window FIXA-1 104 162 124 182 20 20 \nwindow FIXA-2 134 202 154 222 20 20 \n"
            "window FIXA-3 134 202 154 222 20 20 \nwindow FIXA-4 304 262 324 282 20 20 \n-\n"
            "LeftStatus FixA delete X=1\n"
            "window FIXA-1 134 202 154 222 20 20 \nwindow FIXA-2 134 202 154 222 20 20 \n"
            "window FIXA-3 304 262 324 282 20 20 \n"
            // the bench closes the panel at its end
            "LeftStatus FixA delete X=1\nLeftStatus FixA delete X=1\nLeftStatus FixA delete X=1\n");
}

TEST(PanelWindow, ItemsAndRenameDialogs) {
  PanelBench b;
  b.put("in.pnl", "P\nSIZE=100,400,120,320\n");
  RunResult r = b.run(std::string(kLoadIn) + "command PANEL 1003\nwindows\ncommand PANEL 1001\ncommand PANEL 1001\n"
                                             "windows\n",
                      std::string(kLoadScript) +
                          // "&Add" without a choice keeps the dialog open.
                          "dialog ITEMS\n  press 1103\n  select 1208 List\n  select 1200 FixA\n  press 1103\n"
                          // An empty name keeps the dialog open and the caption.
                          "dialog PANRENAME\n  set 1000\n  press 1002\n  set 1000 Motor\n  press 1002\n"
                          "dialog PANRENAME\n  set 1000 Other\n  press 1001\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(r.out, {"window PANEL", "window FIXA"}),
            "window PANEL-1 100 120 400 320 292 154 P\nwindow FIXA-1 104 162 124 182 20 20 \n"
            "window PANEL-1 100 120 400 320 292 154 Motor\nwindow FIXA-1 104 162 124 182 20 20 \n");
}

TEST(PanelWindow, ClosingEndsAnItemItsLibraryLeftStanding) {
  PanelBench b;
  b.put("in.pnl", "P\nSIZE=100,400,120,320\n[FixA\nKEEP\n]\n[FixA\nB\n]\n");
  RunResult r = b.run(std::string(kLoadIn) + "wclose PANEL\nwindows\nmenu 30000\nwindows\n", kLoadScript);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines(r.out, {"LeftStatus FixA", "window FIXA", "window PANEL"}),
            "LeftStatus FixA delete KEEP\nLeftStatus FixA delete B\nwindow PANEL-1 44 44 812 620 760 530 Panel\n");
}

// In tev: loaded from the EXTENSIONS dialog, the items found under the
// program's folder, a new panel with an item, and "panel" in a command file
// taken without a word.
TEST(PanelInTev, LoadedFromTheExtensionsDialog) {
  TempDir dir;
  for (const char *d : {"bin/PANELS/ITEMS", "settings", "snap"}) run("mkdir -p " + quote(dir.file(d)));
  std::string items = tooldir() + "/panelfix/PANELS/ITEMS/";
  RunResult r = run("cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin")) + " && cp " +
                    quote(bindir() + "/PANELS/panel.so") + " " + quote(dir.file("bin/PANELS")) + " && cp " +
                    quote(items + "fixa.so") + " " + quote(items + "fixb.so") + " " +
                    quote(dir.file("bin/PANELS/ITEMS")));
  ASSERT_EQ(r.status, 0) << r.err;
  writefile(dir.file("c.in"), "cmdwin /s\n");
  writefile(dir.file("p.in"), "panel\nmess \"after panel\\n\"\n");
  writefile(dir.file("script"), "menu 1350\ndialog EXTENSIONS\n  select 200 Interactive Panel creation\n  press 101\n"
                                "menu 30000\nmenu 1004 PANEL\nmenu 139 MAINCMD\nfile " + dir.file("p.in") +
                                "\nsnap " + dir.file("snap") + "\nquit\n");
  r = run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SCRIPT=script timeout 60 "
          "bin/tev -b -v -i c.in");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string panel = readfile(dir.file("snap/PANEL-1.txt"));
  EXPECT_TRUE(has(panel, "title Panel\n")) << panel;
  EXPECT_TRUE(has(panel, "menu 3.0 1005 - FixB\nmenu 3.1 1004 - FixA\n")) << panel;
  EXPECT_TRUE(exists(dir.file("snap/FIXA-1.txt")));
  // The command file's output goes above the prompt that waits.
  EXPECT_TRUE(has(readfile(dir.file("snap/WINCMD-1.txt")), "title after panel\\r\\nTev>\n"));
}

namespace {

// The colour ("RRGGBB") at point (x, y) of a borderless window of a tev
// snapshot folder, from the folder's screen.png.
std::string pixelof(const std::string &folder, const std::string &file, int x, int y) {
  std::vector<int> rect = tevrun::rectof(readfile(folder + "/" + file));
  if (rect.size() != 4) return "no window";
  int left = rect[0], top = rect[1], w = 0, h = 0;
  std::vector<DWORD> px;
  if (!harness::ReadPng(folder + "/screen.png", &w, &h, &px)) return "no picture";
  if (left + x < 0 || top + y < 0 || left + x >= w || top + y >= h) return "off the screen";
  char b[8];
  snprintf(b, sizeof b, "%06X", (unsigned)(px[(size_t)(top + y) * w + left + x] & 0xffffff));
  return b;
}

}  // namespace

// In tev, the real items on the program's bytes: eight lamps and a gage on
// 0x202b and a lamp on bit 0 of 0x2029, which the program changes with word
// and halfword stores only. Each store shows at once, stepped or run.
TEST(PanelInTev, ItemsFollowWordAndHalfwordStoresOverTheirBytes) {
  TempDir dir;
  for (const char *d : {"bin/PANELS/ITEMS", "settings"}) run("mkdir -p " + quote(dir.file(d)));
  std::string copy = "cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin")) + " && cp " +
                     quote(bindir() + "/PANELS/panel.so") + " " + quote(dir.file("bin/PANELS"));
  for (const char *item : {"ostrel", "led", "gage"})
    copy += " && cp " + quote(bindir() + "/PANELS/ITEMS/" + item + ".so") + " " + quote(dir.file("bin/PANELS/ITEMS"));
  ASSERT_EQ(run(copy).status, 0);
  writefile(dir.file("p.s"),
            " xdef _start,done\n_start: li r4,0x2000\n lis r3,0x1234\n ori r3,r3,0x5672\n stw r3,0x28(r4)\n"
            " li r3,0x01d8\n sth r3,0x2a(r4)\n li r3,0x0101\n sth r3,0x28(r4)\ndone: b done\n"
            " switch .data\n dc.l 0,0,0,0,0,0,0,0,0,0,0,0\n");
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " -xx p.s && " +
                    quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 -b .data=0x2000 p.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string block = "BOXSTYLE=0x0\nSTYLE=0x54000000\nEXSTYLE=0x0\n";
  writefile(dir.file("in.pnl"),
            "P\nSIZE=100,400,120,320\n[8-Bit Leds Display\nSIZE=104,162,140,30\nTYPE=0x1\n" + block +
                "ONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\nADDRESS=0x202b\n]\n"
                "[Led Display\nSIZE=104,202,30,30\nDATASIZE=0x1\n" + block +
                "ADDRESS=0x2029\nMASK=0x1\nONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\n]\n"
                "[Gage\nSIZE=104,204,242,272\n" + block +
                "FILLSTYLE=0x0\nTYPE=0x0\nSHOWVAL=0\nUNDERFLOW=0\nOVERFLOW=0\nBACKCOLOR=0xffffff\nGAGECOLOR=0x4040ff\n"
                "OVERCOLOR=0xfa\nTEXTCOLOR=0x0\nUNDERCOLOR=0xfa0000\nMINVAL=0x0\nMAXVAL=0xff\n"
                "FONT.NAME=\"Courier\",-12,0,0,0,400,0,0,0,0,0,0,0,49\nADDRESS=0x202b\n]\n");
  // Activated, the panel is snapped after each store, stepped (Step
  // Instruction, 204: four to the stw, two to each sth); in a second run
  // after Go (201) to the breakpoint at done.
  std::string activate = "menu 1350\ndialog EXTENSIONS\n  select 200 Interactive Panel creation\n  press 101\n"
                         "file " + dir.file("in.pnl") + "\nmenu 30001\nmenu 1000 PANEL\n";
  std::string istep2 = "menu 204\nmenu 204\n";
  writefile(dir.file("step"), activate + istep2 + istep2 + "snap " + dir.file("s1") + "\n" + istep2 + "snap " +
                                  dir.file("s2") + "\n" + istep2 + "snap " + dir.file("s3") + "\nquit\n");
  writefile(dir.file("go"), activate + "menu 201\nsnap " + dir.file("s4") + "\nquit\n");
  writefile(dir.file("c.in"), "b done\n");
  for (const char *script : {"step", "go"}) {
    r = run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SCRIPT=" + script +
            " timeout 60 bin/tev -b -v -i c.in p.out");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // The eight lamps (bit 7 left, lamp i at 10 + 15 i), the lamp of 0x2029's
  // bit 0, and whether the gage's bar reaches past its first third.
  auto shown = [&](const std::string &at) {
    std::string s;
    for (int i = 0; i < 8; i++) s += pixelof(dir.file(at), "OSTREL-1.txt", 10 + 15 * i, 10) == "FF4040" ? '1' : '0';
    s += pixelof(dir.file(at), "LED-1.txt", 15, 15) == "FF4040" ? " on" : " off";
    s += pixelof(dir.file(at), "GAGE-1.txt", 60, 15) == "FF4040" ? " high" : " low";
    return s;
  };
  // stw 0x12345672, sth 0x01d8 over 0x202a, sth 0x0101 over 0x2028.
  EXPECT_EQ(shown("s1"), "01110010 off low");
  EXPECT_EQ(shown("s2"), "11011000 off high");
  EXPECT_EQ(shown("s3"), "11011000 on high");
  EXPECT_EQ(shown("s4"), "11011000 on high");
}

// A loop that writes the item's byte at every lap, run by Go over many
// stretches of the run loop: the lamps show what the loop left (100,000
// laps: the low byte 0xa0), as they are told once a stretch of the changes.
TEST(PanelInTev, ItemShowsWhatALoopLeftAfterAGo) {
  TempDir dir;
  for (const char *d : {"bin/PANELS/ITEMS", "settings"}) run("mkdir -p " + quote(dir.file(d)));
  ASSERT_EQ(run("cp " + quote(bindir() + "/tev") + " " + quote(dir.file("bin")) + " && cp " +
                quote(bindir() + "/PANELS/panel.so") + " " + quote(dir.file("bin/PANELS")) + " && cp " +
                quote(bindir() + "/PANELS/ITEMS/ostrel.so") + " " + quote(dir.file("bin/PANELS/ITEMS")))
                .status,
            0);
  writefile(dir.file("p.s"),
            " xdef _start,done\n_start: li r4,0x2000\n lis r5,1\n ori r5,r5,0x86a0\n mtctr r5\n"
            "loop: lwz r3,0x28(r4)\n addi r3,r3,1\n stw r3,0x28(r4)\n bdnz loop\ndone: b done\n"
            " switch .data\n dc.l 0,0,0,0,0,0,0,0,0,0,0,0\n");
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tappc") + " p.s && " +
                    quote(bindir() + "/tlppc") + " -o p.out -booke -e _start -b .text=0x1000 -b .data=0x2000 p.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  writefile(dir.file("in.pnl"),
            "P\nSIZE=100,400,120,320\n[8-Bit Leds Display\nSIZE=104,162,140,30\nTYPE=0x1\nBOXSTYLE=0x0\n"
            "STYLE=0x54000000\nEXSTYLE=0x0\nONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\nADDRESS=0x202b\n]\n");
  writefile(dir.file("go"), "menu 1350\ndialog EXTENSIONS\n  select 200 Interactive Panel creation\n  press 101\n"
                            "file " + dir.file("in.pnl") + "\nmenu 30001\nmenu 1000 PANEL\nmenu 201\nsnap " +
                            dir.file("s") + "\nquit\n");
  writefile(dir.file("c.in"), "b done\n");
  r = run("cd " + quote(dir.path()) + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SCRIPT=go timeout 60 "
          "bin/tev -b -v -i c.in p.out");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string lamps;
  for (int i = 0; i < 8; i++) lamps += pixelof(dir.file("s"), "OSTREL-1.txt", 10 + 15 * i, 10) == "FF4040" ? '1' : '0';
  EXPECT_EQ(lamps, "10100000");
}
