// The settings file as start-up reads it and Save Configuration writes it,
// through tevprobe and in-process, and the Setup menu's colour and font
// dialogs answered by scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "frametest.h"
#include "harness.h"
#include "testkit.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

// Checks the settings file from two sides. The TevProbe tests run the separate tevprobe program as
// a shell command and judge its status, its output and the file it leaves. The ConfigFile tests
// call the reading, saving, layout and dialog functions in this process, each in a settings folder
// of its own. Both sides look up written values with keyline. The in-process tests share the
// globals lookcfg, ColorTable, guiwnds and viewprobe, so several of them put changed values back
// by hand before they end.
std::string probe(const std::string &args) { return quote(tooldir() + "/tevprobe") + " " + args; }

// The line of key in [section] of text, or "" (sections case-insensitive).
std::string keyline(const std::string &text, const std::string &section, const std::string &key) {
  std::string cur;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a newline ends at the text's size; pos then lies past the end and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line[0] == '[') {
      // For "[Fonts]" the bracket is found at 6, so five characters from position 1 are taken.
      cur = line.substr(1, line.find(']') - 1);
      continue;
    }
    // The key is compared with its "=", case and all, so "Right" cannot match a longer key that
    // begins the same way. The first match wins, and the value comes back with its padding and
    // trailing comment.
    if (strcasecmp(cur.c_str(), section.c_str()) == 0 && line.compare(0, key.size() + 1, key + "=") == 0)
      return line.substr(key.size() + 1);
  }
  return "";
}

TEST(TevProbe, ErrorTexts) {
  RunResult r = run(probe("errtext 50 18 3 -7 99"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, " **** Err 50 ****\n***** breakpoint\nno debug symbol table\n **** Err -7 ****\n illegal term \n");
  // The first number is good, yet nothing is printed: the arguments are all checked before any
  // text goes out.
  r = run(probe("errtext 3 x1"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tevprobe: not a number: x1\n");
  // No command, an unknown command and a surplus argument all end in the usage text with status 2.
  for (const char *args : {"", "nosuch", "config extra"}) {
    r = run(probe(args));
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: tevprobe"), std::string::npos) << args;
  }
}

TEST(TevProbe, FirstRunWritesDefaults) {
  TempDir d;
  // The variable is set for this one command only, and the folder is still empty, so everything
  // found afterwards was written by the probe.
  RunResult r = run("TQ_SETTINGS_DIR=" + quote(d.path()) + " " + probe("config"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  std::string ini = readfile(d.file("DUZUZAD.INI"));
  EXPECT_EQ(keyline(ini, "OPTIONS", "NEWFONTS"), "YES");
  for (const char *k : {"Assembler_Font", "Browser_Font", "Command_Font", "Memory_Font", "Monitor_Font",
                        "Register_Font", "Source_Font", "Stack_Font"})
    EXPECT_EQ(keyline(ini, "Fonts", k), "-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier") << k;
  EXPECT_EQ(keyline(ini, "RegWindow", "Right"), "50    /* Right side of Register Window */");
  // Colour values are padded to fifteen columns before their comment: 0xff00 takes nine spaces,
  // while 0xff takes eleven in NumbersRoundTrip. The window coordinates have four spaces whatever
  // their length.
  EXPECT_EQ(keyline(ini, "Colors", "Search"), "0xff00         /* Color for Search */");
  EXPECT_EQ(keyline(ini, "Colors", "Assembler"), "0xffff         /* Color for Assembler Highlihgt */");
  EXPECT_EQ(keyline(ini, "TevWindow", "Right"), "1024    /* Right side of Main Window */");
  EXPECT_EQ(keyline(ini, "TevWindow", "Bottom"), "768    /* Bottom of Main Window */");
  EXPECT_EQ(keyline(ini, "Options", "LOAD_SYMB_ONLY"), "N");
  // The stack window's defaults follow the main frame: right half, a quarter high.
  EXPECT_EQ(keyline(ini, "StackWindow", "Left"), "512    /* Left side of Stack Window */");
  EXPECT_EQ(ini.find("[SrcWindow]"), std::string::npos);
}

// In-process reads of a prepared file, in a settings folder of its own.
class ConfigFile : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    // The folder must be named before a test's first read or save, as both find the file through
    // this variable.
    setenv("TQ_SETTINGS_DIR", dir.path().c_str(), 1);
    harness::Reset();
  }
  void TearDown() override {
    unsetenv("TQ_SETTINGS_DIR");
    // The probe is a global that the dialog tests point at onview; clearing it here keeps later
    // tests from adding to seen.
    viewprobe = nullptr;
  }
  std::string ini() { return readfile(dir.file("DUZUZAD.INI")); }
  // Replaces the whole file, then loads it with both readers. Keys that the text leaves out take
  // their defaults, so read("") gives a complete default set.
  void read(const std::string &text) {
    writefile(dir.file("DUZUZAD.INI"), text);
    ReadConfiguration();
    ReadViewRectangles();
  }
};

TEST_F(ConfigFile, NumbersRoundTrip) {
  read("[RegWindow]\nLeft=4294967292    /* Left side of Register Window */\nTop=-4\n"
       "[Colors]\nSearch=255\nBkptOn=0x00ff00   /* Color for Active Breakpoints */\nC_Keyword=017\n"
       "[TevWindow]\nRight=800\n");
  // 4294967292 is 2^32 - 4, the unsigned spelling of -4. Both spellings are read as -4, and saving
  // writes the unsigned one for either.
  EXPECT_EQ(lookcfg.regrect.left, -4);
  EXPECT_EQ(lookcfg.regrect.top, -4);
  // The prefix picks the base: 255 is decimal, 0x00ff00 is hexadecimal and 017 is octal, that is
  // 15.
  EXPECT_EQ(ColorTable[18], 0xffu);
  EXPECT_EQ(lookcfg.bkptoncolor, 0xff00u);
  EXPECT_EQ(ColorTable[12], 0xffu);   // the event colour of the views keeps its default
  EXPECT_EQ(ColorTable[5], 017u);
  // The monitor window's default is three eighths of the main frame's width.
  EXPECT_EQ(lookcfg.monrect.right, 300);
  EXPECT_EQ(lookcfg.memrect.right, 400);
  SaveConfiguration();
  EXPECT_EQ(keyline(ini(), "RegWindow", "Top"), "4294967292    /* Top of Register Window */");
  EXPECT_EQ(keyline(ini(), "Colors", "Search"), "0xff           /* Color for Search */");
  // The tables outlive the test, so the defaults go back for the tests that follow.
  ColorTable[18] = 0xff00;
  ColorTable[5] = 0xff0000;
  lookcfg.bkptoncolor = 0xff;
}

TEST_F(ConfigFile, Fonts) {
  read("[OPTIONS]\nNEWFONTS=yes\n[Fonts]\n"
       "Command_Font=-16,0,0,0,700,1,0,0,0,1,2,1,49,Courier New\n"
       "Memory_Font=-16,0,0,0,700,1,0,0,0,1,2,1,Courier\n"
       "Stack_Font=-16,0,0,0,700,1,0,0,0,1,2,1;49,Courier\n");
  EXPECT_EQ(lookcfg.fonts[FONT_CMD].lf.lfHeight, -16);
  EXPECT_EQ(lookcfg.fonts[FONT_CMD].lf.lfWeight, 700);
  EXPECT_EQ(lookcfg.fonts[FONT_CMD].lf.lfItalic, 1);
  EXPECT_STREQ(lookcfg.fonts[FONT_CMD].lf.lfFaceName, "Courier New");
  EXPECT_TRUE(lookcfg.fonts[FONT_CMD].created);
  // A field missing or a wrong separator: that kind alone takes the default.
  for (int k : {FONT_MEM, FONT_STACK, FONT_ASM}) {
    EXPECT_EQ(lookcfg.fonts[k].lf.lfHeight, -13) << k;
    EXPECT_STREQ(lookcfg.fonts[k].lf.lfFaceName, "Courier") << k;
    EXPECT_NE(lookcfg.fonts[k].font, nullptr) << k;
  }
  // Nothing was saved here: reading alone has already turned "yes" into "YES" in the file. Below,
  // a "NO" becomes "YES" in the same way.
  EXPECT_EQ(keyline(ini(), "OPTIONS", "NEWFONTS"), "YES");

  // Without NEWFONTS the [Fonts] values are not looked at.
  read("[OPTIONS]\nNEWFONTS=NO\n[Fonts]\nCommand_Font=-16,0,0,0,700,1,0,0,0,1,2,1,49,Courier New\n");
  EXPECT_EQ(lookcfg.fonts[FONT_CMD].lf.lfHeight, -13);
  EXPECT_EQ(keyline(ini(), "OPTIONS", "NEWFONTS"), "YES");
  ReleaseConfiguration();   // saves, as save on exit is on, and deletes the fonts
  // The -16 line that was ignored on reading is overwritten by the default font that was in use.
  EXPECT_EQ(keyline(ini(), "Fonts", "Command_Font"), "-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier");
  EXPECT_EQ(harness::GdiObjectCount(), 0u);
}

TEST_F(ConfigFile, AppearanceExports) {
  read("[Colors]\nSearch=0x123\n");
  EXPECT_EQ(GetTevColor(18), 0x123u);
  EXPECT_EQ(GetTevColor(2), 0xffu);
  // Indexes 19 and -1 answer with entry 1, but 256 answers with entry 0. That is the pattern of an
  // index cut to its low byte before the range check: 256 becomes 0 and -1 becomes 255.
  EXPECT_EQ(GetTevColor(19), GetTevColor(1));
  EXPECT_EQ(GetTevColor(256), GetTevColor(0));
  EXPECT_EQ(GetTevColor(-1), GetTevColor(1));
  EXPECT_EQ(GetTevTabWidth(), 4);
  EXPECT_EQ(GetTevFontObject(), lookcfg.fonts[FONT_BROWSER].font);
  EXPECT_NE(GetTevFontObject(), nullptr);
  ColorTable[18] = 0xff00;
}

// The main frame's commands, as the layout sends them; the views open as
// plain windows.
std::vector<int> commands;
// Stands in for the main frame: it logs each command and stores a plain window under the handle
// that the command would fill. The layout code can then find the view open and minimise it.
LRESULT CALLBACK layoutframe(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    int id = LOWORD(wp);
    commands.push_back(id);
    auto open = [](HWND &w) {
      w = CreateWindowEx(0, "STATIC", "view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                         nullptr, nullptr);
    };
    // Command 112 is a toggle, so it must arrive only when the wanted state differs from the
    // current one.
    if (id == 112) lookcfg.saveonexit = !lookcfg.saveonexit;
    if (id == 310) open(guiwnds.regwnd);
    if (id == 320) open(guiwnds.asmwnd);
    if (id == 330) open(guiwnds.stackwnd);
    if (id == 335) open(guiwnds.locwnd);
    if (id == 336) open(guiwnds.globwnd);
    if (id == 300) open(guiwnds.cmdwnd);
  }
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(ConfigFile, WindowLayout) {
  // Empty handles mean that no view is open yet, so the layout has to send a command for each one
  // it wants.
  guiwnds = GuiWindows{};
  guiwnds.mainwnd = procwindow("TEVLAYOUT", layoutframe, WS_OVERLAPPEDWINDOW, 0, 0, 600, 400);
  commands.clear();
  writefile(dir.file("DUZUZAD.INI"), "[LayOut]\nSave=NO\nRegisters=ICONIC\nDisassembly=YES\nStack=NO\n"
                                     "Command=YES\nLocals=ICONIC\n");
  lookcfg.saveonexit = 1;
  ApplyWindowLayout();
  // Locals opens in the first pass only: the second finds it open.
  EXPECT_EQ(commands, (std::vector<int>{112, 310, 320, 335, 300}));
  // Save on exit started at 1 and the file says NO, so the single 112 switched it off.
  EXPECT_EQ(lookcfg.saveonexit, 0);
  EXPECT_TRUE(IsIconic(guiwnds.regwnd));
  EXPECT_TRUE(IsIconic(guiwnds.locwnd));
  EXPECT_FALSE(IsIconic(guiwnds.asmwnd));

  lookcfg.tilestyle = TILE_VERTICAL;
  SaveWindowLayout();
  std::string text = ini();
  // Locals is written from its open mark, never "ICONIC".
  const char *want[][2] = {{"Save", "NO"},      {"Registers", "ICONIC"}, {"Command", "YES"},
                           {"Locals", "NO"},    {"Globals", "NO"},       {"Stack", "NO"},
                           {"Monitors", "NO"},  {"Disassembly", "YES"}};
  for (auto &w : want) EXPECT_EQ(keyline(text, "LayOut", w[0]), w[1]) << w[0];
  EXPECT_EQ(keyline(text, "Options", "Tile"), "VERTICAL");
  lookcfg.tilestyle = TILE_CASCADE;
  lookcfg.saveonexit = 1;
  guiwnds = GuiWindows{};
}

std::string seen;
// Joins all notices into one string, so a comparison checks their order and number as well as
// their text.
void onview(const char *what, const char *text) { seen += std::string(what) + "[" + text + "]"; }

TEST_F(ConfigFile, ColourDialog) {
  read("");
  viewprobe = onview;
  std::string error;
  // The three answers are queued here and used up in order, one by each dialog opened below.
  ASSERT_TRUE(harness::LoadScript("color 0x123456\ncolor cancel\ncolor 0x00aa00\n", &error)) << error;
  seen.clear();
  ChooseViewColour(426);
  EXPECT_EQ(ColorTable[18], 0x123456u);
  EXPECT_EQ(seen, "repaint[source]");
  seen.clear();
  ChooseViewColour(417);   // cancelled
  // The entry still holds its default, and no view was told to repaint.
  EXPECT_EQ(ColorTable[5], 0xff0000u);
  EXPECT_EQ(seen, "");
  ChooseViewColour(415);   // suspended events: the named colour and the views' entry
  EXPECT_EQ(lookcfg.bkptoffcolor, 0xaa00u);
  EXPECT_EQ(ColorTable[13], 0xaa00u);
  EXPECT_EQ(seen, "recolor[source]");
  ColorTable[18] = 0xff00;
  ColorTable[13] = lookcfg.bkptoffcolor = 0xff00;
}

TEST_F(ConfigFile, FontDialogAll) {
  read("");
  ReleaseConfiguration();
  read("");
  // The baseline is taken after a release and a fresh read, with one full set of fonts loaded.
  size_t before = harness::GdiObjectCount();
  viewprobe = onview;
  std::string error;
  ASSERT_TRUE(harness::LoadScript("font \"Courier New\" -20 bold color 0x0000ff\n", &error)) << error;
  seen.clear();
  // Command 407 applies one dialog answer to every kind of view, which the loop confirms entry by
  // entry.
  ChooseViewFont(407);
  for (const ViewFont &vf : lookcfg.fonts) {
    EXPECT_EQ(vf.lf.lfHeight, -20);
    EXPECT_EQ(vf.lf.lfWeight, 700);
    EXPECT_STREQ(vf.lf.lfFaceName, "Courier New");
    EXPECT_EQ(vf.color, 0x0000ffu);
  }
  EXPECT_EQ(seen, "font[source]font[disassembly]memory[1]font[command]font[browser]");
  // The replaced fonts are gone: one font per kind, as before.
  EXPECT_EQ(harness::GdiObjectCount(), before);
  ReleaseConfiguration();
}

}  // namespace
