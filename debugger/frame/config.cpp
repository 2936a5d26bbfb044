// DUZUZAD.INI: reading the settings at start, writing them back, the window
// layout, and the Setup menu's colour and font dialogs.
#include "frame/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/gui.h"
#include "frame/links.h"
#include "model/util.h"

// Loads the debugger's settings from the ini file into lookcfg and ColorTable, writes them back,
// and lets the user change colours and fonts during a run. ReadConfiguration has to come before
// ReadViewRectangles, whose defaults are computed from the main rectangle and system metrics it
// fills in. Tables tie the colour and rectangle keys to the variables they fill, so loading and
// saving walk the same rows. Writes pass through WriteSetting, which reports a failure, and a
// batch is closed by EndSettingsBatch. The dialogs change the same shared state and then have the
// views redraw.
static const LOGFONT deffontinit = {-13, 0, 0, 0, 400, 0, 0, 0, 0, 1, 2, 1, 49, "Courier"};

// The empty braces zero whatever is not set here, so the font handles start null and the first
// deletefont on each has nothing to delete.
DebuggerConfig lookcfg = [] {
  DebuggerConfig c{};
  c.tilestyle = TILE_CASCADE;
  c.saveonexit = 1;
  c.loadcode = 1;
  c.statusbar = 1;
  c.syntaxcolor = 1;
  c.coverage = 10010;
  c.tabwidth = 4;
  // Marks the source rectangle as never set; SaveConfiguration then leaves its section in the file
  // alone.
  c.srcrect.left = RECT_UNSET;
  // A COLORREF holds blue, green, red from high byte to low, so 0xff is red, 0xff00 green,
  // 0xff0000 blue and 0xffff yellow.
  c.asmcolor = 0xffff;
  c.bkptoncolor = 0xff;
  c.bkptoffcolor = 0xff00;
  c.srccolor = 0xff0000;
  c.instrcolor = 0xff0000;
  for (COLORREF &k : c.custom) k = 0xffffff;
  c.deffont = deffontinit;
  return c;
}();

COLORREF ColorTable[NCOLORS] = {TEV_DEFAULT_COLORS};

namespace {

// The profile reads' scratch buffer: a longer value is cut.
enum { SCRATCH = 510, LAYOUTSIZE = 13 };

// The size includes the terminating null, so at most size - 1 characters come back, 509 by
// default. The call returns the length without the null, and the resize trims the string to it.
std::string readkey(const char *section, const char *key, const char *def, int size = SCRATCH) {
  std::string buf(size, '\0');
  DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, INIFILE);
  buf.resize(n);
  return buf;
}

void writekey(const char *section, const char *key, const char *value) { WriteSetting(section, key, value); }

// Compares the first letter without regard to case: 'Y' is 0x59, and setting bit 0x20 gives 0x79,
// 'y'. The letter passed in must be lower case. An empty value matches nothing.
bool firstis(const std::string &v, char lower) { return !v.empty() && (v[0] | 0x20) == lower; }

// ------------------------------------------------------------ rectangles
struct RectKeys {
  // The section locates the rectangle in the file; the window name appears only in the remark
  // written after each number.
  const char *section, *window;
  RECT *rect;
};

const char *const sidekeys[4] = {"Left", "Top", "Right", "Bottom"};
const char *const sidenames[4] = {"Left side", "Top", "Right side", "Bottom"};

// Gives access to a side by index, in the order of sidekeys and sidenames. The index must be 0 to
// 3, and the pointer is good only as long as the rectangle passed in.
LONG *sides(RECT &r, int i) {
  LONG *s[4] = {&r.left, &r.top, &r.right, &r.bottom};
  return s[i];
}

// The default is turned into text and handed to the profile read, so a missing key takes the same
// parse and clamp as a stored one.
void readrect(const char *section, RECT &r, RECT def) {
  for (int i = 0; i < 4; i++) {
    char d[16];
    snprintf(d, sizeof d, "%d", (int)*sides(def, i));
    std::string v = readkey(section, sidekeys[i], d);
    int32_t n = 0;
    parseint(v.c_str(), (int)v.size(), &n, 10);
    *sides(r, i) = ClampCoordinate(n);
  }
}

void writerect(const char *section, const char *window, RECT r) {
  for (int i = 0; i < 4; i++) {
    char v[96];
    snprintf(v, sizeof v, "%u    /* %s of %s Window */", (unsigned)(uint32_t)*sides(r, i), sidenames[i], window);
    writekey(section, sidekeys[i], v);
  }
}

// The view rectangles, in the order they are read and written.
const RectKeys viewrects[] = {
    {"MonWindow", "Monitor", &lookcfg.monrect},     {"StackWindow", "Stack", &lookcfg.stackrect},
    {"RegWindow", "Register", &lookcfg.regrect},    {"CmdWindow", "Command", &lookcfg.cmdrect},
    {"DisaWindow", "Disa", &lookcfg.asmrect},       {"LocalsWindow", "Locals", &lookcfg.locrect},
    {"GlobalsWindow", "Globals", &lookcfg.globrect},
};

// ---------------------------------------------------------------- colours
struct ColourKey {
  // For a table colour, the pointer and the index must name the same ColorTable element: saving
  // reads through the pointer, loading stores by the index.
  const char *key, *comment;
  COLORREF *colour;   // BkptOn and BkptOff fill the named colours only
  int entry;          // the ColorTable index, -1 for a named colour
};

const ColourKey colourkeys[] = {
    {"Assembler", "Assembler Highlihgt", &lookcfg.asmcolor, -1},
    {"BkptOn", "Active Breakpoints", &lookcfg.bkptoncolor, -1},
    {"BkptOff", "Suspended Breakpoints", &lookcfg.bkptoffcolor, -1},
    {"Source", "Source Highlight", &lookcfg.srccolor, -1},
    {"Instruction", "Instruction Highlight", &lookcfg.instrcolor, -1},
    {"C_Keyword", "C Keywords", &ColorTable[5], 5},
    {"C_Library", "C Library functions", &ColorTable[6], 6},
    {"Comments", "C Comments", &ColorTable[7], 7},
    {"Memory", "Memory Data Window Highlight", &ColorTable[10], 10},
    {"Assembler_Mnemonics", "Instruction Mnemonics Highlight", &ColorTable[11], 11},
    {"Preprocessor", "Preprocessor Directives", &ColorTable[14], 14},
    {"Defines", "Defines", &ColorTable[16], 16},
    {"Typedefs", "Typedefs", &ColorTable[17], 17},
    {"Search", "Search", &ColorTable[18], 18},
};

// ------------------------------------------------------------------ fonts
const char *const fontkeys[NVIEWFONTS] = {"Assembler_Font", "Browser_Font", "Command_Font", "Memory_Font",
                                          "Monitor_Font",   "Register_Font", "Source_Font",  "Stack_Font"};
// Start-up reads them in this order.
const int fontreadorder[NVIEWFONTS] = {FONT_ASM, FONT_CMD, FONT_MEM, FONT_MON, FONT_REG, FONT_SRC, FONT_STACK,
                                       FONT_BROWSER};

bool newfontsset() { return firstis(readkey("OPTIONS", "NEWFONTS", ""), 'y'); }

// One number of a font value followed by exactly one ','.
bool fontfield(const char *&p, int32_t &v) {
  // With "-13,0" three characters are consumed, the comma is found at p[3], and p moves on by four
  // to the "0". On failure p stays where it was.
  int n = parseint(p, (int)strlen(p), &v, 10);
  // Blanks and a sign alone are no number.
  bool digits = false;
  for (int i = 0; i < n; i++) digits |= p[i] >= '0' && p[i] <= '9';
  if (!digits || p[n] != ',') return false;
  p += n + 1;
  return true;
}

// Expects thirteen numbers and then the face name, as WriteFontSetting writes them:
// "-13,0,0,0,400,0,0,0,0,1,2,1,49,Courier" gives height -13, weight 400 and pitch and family 49.
// lf is written only when all thirteen parse.
bool parsefont(const char *p, LOGFONT &lf) {
  int32_t f[13];
  for (int32_t &v : f)
    if (!fontfield(p, v)) return false;
  LOGFONT r{};
  r.lfHeight = f[0];
  r.lfWidth = f[1];
  r.lfEscapement = f[2];
  r.lfOrientation = f[3];
  r.lfWeight = f[4];
  BYTE *bytes[8] = {&r.lfItalic,     &r.lfUnderline,     &r.lfStrikeOut, &r.lfCharSet,
                    &r.lfOutPrecision, &r.lfClipPrecision, &r.lfQuality,   &r.lfPitchAndFamily};
  for (int i = 0; i < 8; i++) *bytes[i] = (BYTE)f[5 + i];
  // After the last comma everything left is the face name, so it may contain blanks or commas; it
  // is cut to fit the field.
  snprintf(r.lfFaceName, sizeof r.lfFaceName, "%s", p);
  lf = r;
  return true;
}

// Stock fonts are only forgotten, not deleted. Clearing the handle makes a second call harmless,
// while lf and the colour stay for later use.
void deletefont(ViewFont &vf) {
  if (vf.font && vf.created) DeleteObject(vf.font);
  vf.font = nullptr;
  vf.created = 0;
}

// The default view font, or the stock fixed font when even that fails.
void defaultfont(ViewFont &vf) {
  vf.lf = lookcfg.deffont;
  vf.font = CreateFontIndirect(&vf.lf);
  vf.created = vf.font != nullptr;
  if (!vf.font) {
    vf.font = (HFONT)GetStockObject(ANSI_FIXED_FONT);
    // Makes lf describe the stock font really in use, so that the font dialog and a later save
    // start from that and not from the font that failed.
    GetObject(vf.font, sizeof vf.lf, &vf.lf);
  }
}

void repaint(HWND h) {
  // The null test matters: InvalidateRect with a null window would repaint every window on the
  // screen.
  if (h) InvalidateRect(h, nullptr, TRUE);
}

// Climbs from a view to its ancestor directly under the MDI client, since that is the window to be
// minimised or tested for it. Without such an ancestor it ends at the topmost window.
HWND mdichildof(HWND h) {
  while (h && GetParent(h) && GetParent(h) != guiwnds.mdiclient) h = GetParent(h);
  return h;
}

void command(int id) {
  // SendMessage returns only after the command was handled, which lets ApplyWindowLayout look at
  // the window handle right afterwards.
  if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_COMMAND, id, 0);
}

}  // namespace

// The caller owns the returned font. lf may be null, and it is left untouched when the result is
// null.
HFONT ReadFontSetting(const char *key, LOGFONT *lf) {
  if (!newfontsset()) return nullptr;
  writekey("OPTIONS", "NEWFONTS", "YES");
  std::string v = readkey("Fonts", key, "");
  LOGFONT parsed;
  if (!parsefont(v.c_str(), parsed)) return nullptr;
  HFONT f = CreateFontIndirect(&parsed);
  if (f && lf) *lf = parsed;
  return f;
}

void WriteFontSetting(const char *key, const LOGFONT *lf) {
  char v[128];
  snprintf(v, sizeof v, "%d,%d,%d,%d,%u,%u,%u,%u,%u,%u,%u,%u,%u,%s", (int)lf->lfHeight, (int)lf->lfWidth,
           (int)lf->lfEscapement, (int)lf->lfOrientation, (unsigned)lf->lfWeight, lf->lfItalic, lf->lfUnderline,
           lf->lfStrikeOut, lf->lfCharSet, lf->lfOutPrecision, lf->lfClipPrecision, lf->lfQuality,
           lf->lfPitchAndFamily, lf->lfFaceName);
  writekey("Fonts", key, v);
}

// The metrics are taken first because the screen size serves as the default for the main rectangle
// at the end.
void ReadConfiguration(void) {
  DebuggerConfig &c = lookcfg;
  c.screenw = GetSystemMetrics(SM_CXSCREEN);
  c.screenh = GetSystemMetrics(SM_CYSCREEN);
  c.menuh = GetSystemMetrics(SM_CYMENU);
  c.captionh = GetSystemMetrics(SM_CYCAPTION);
  c.framew = GetSystemMetrics(SM_CXFRAME);
  c.frameh = GetSystemMetrics(SM_CYFRAME);
  c.dlgframew = GetSystemMetrics(SM_CXDLGFRAME);
  c.dlgframeh = GetSystemMetrics(SM_CYDLGFRAME);
  c.vscrollw = GetSystemMetrics(SM_CXVSCROLL);
  c.hscrollh = GetSystemMetrics(SM_CYHSCROLL);
  c.arrowh = GetSystemMetrics(SM_CYVSCROLL);
  c.arrow = LoadCursor(nullptr, IDC_ARROW);
  c.wait = LoadCursor(nullptr, IDC_APPSTARTING);

  // Fonts kept in the old way (no NEWFONTS) are not read at all: every kind
  // starts from the default, and from now on [Fonts] holds them.
  bool newfonts = newfontsset();
  // The answer was taken before this write; asking again afterwards would find YES and have the
  // old-style values parsed.
  if (!newfonts) writekey("OPTIONS", "NEWFONTS", "YES");
  for (int k : fontreadorder) {
    ViewFont &vf = c.fonts[k];
    // Frees the font of an earlier read, so the settings can be read again without leaking
    // handles.
    deletefont(vf);
    LOGFONT lf;
    HFONT f = newfonts ? ReadFontSetting(fontkeys[k], &lf) : nullptr;
    if (f) {
      vf.lf = lf;
      vf.font = f;
      vf.created = 1;
    } else {
      defaultfont(vf);
    }
  }

  for (const ColourKey &k : colourkeys) {
    char d[16];
    // The current colour is the default, so a key missing from the file keeps the built-in value.
    snprintf(d, sizeof d, "0x%x", (unsigned)*k.colour);
    std::string v = readkey("Colors", k.key, d);
    int32_t n = 0;
    parselong(v.c_str(), (int)v.size(), &n, 1);
    if (k.entry >= 0)
      viewlinks.colorentry(k.entry, (COLORREF)n);
    else
      *k.colour = (COLORREF)n;
  }

  RECT def{0, 0, c.screenw, c.screenh};
  readrect("TevWindow", c.mainrect, def);
}

void ReadViewRectangles(void) {
  DebuggerConfig &c = lookcfg;
  const RECT &m = c.mainrect;
  LONG lower = (m.bottom >> 2) + c.captionh + c.hscrollh;
  // These are matched to viewrects by index, so both lists must keep the same order. With a main
  // rectangle 1920 wide, the monitor gets 1920 / 8 * 3 = 720 and the stack runs from 960 to 1920.
  const RECT defaults[] = {
      {0, 0, (m.right >> 3) * 3, lower}, {m.right >> 1, 0, m.right, lower}, {0, 0, 50, 100},
      {20, 20, 350, 100},                {20, 20, 350, 100},                 {20, 20, 350, 100},
      {20, 20, 350, 100},
  };
  for (size_t i = 0; i < sizeof viewrects / sizeof *viewrects; i++)
    readrect(viewrects[i].section, *viewrects[i].rect, defaults[i]);
  // The memory rectangle has no section of its own and is computed on each call, half as wide as
  // the main rectangle's right side.
  c.memrect.left = m.left >> 2;
  c.memrect.top = 0;
  c.memrect.right = c.memrect.left + (m.right >> 1);
  c.memrect.bottom = lower;
}

void ApplyWindowLayout(void) {
  auto layout = [](const char *key) { return readkey("LayOut", key, "", LAYOUTSIZE); };
  // A missing Save key counts as no. The menu command is sent only when the file and the current
  // flag disagree.
  bool save = layout("Save").compare(0, 1, "Y") == 0;
  if (save != (lookcfg.saveonexit != 0)) command(112);
  // 'Y' opens the window, 'I' opens it minimised.
  auto open = [&](const char *key, int id, HWND *wnd, bool onlyclosed) {
    std::string v = layout(key);
    if (v.empty() || (v[0] != 'Y' && v[0] != 'I')) return;
    if (onlyclosed && *wnd) return;
    command(id);
    // The handle is tested again because the command may not have opened the window.
    if (v[0] == 'I' && *wnd) ShowWindow(mdichildof(*wnd), SW_MINIMIZE);
  };
  open("Registers", 310, &guiwnds.regwnd, false);
  open("Disassembly", 320, &guiwnds.asmwnd, false);
  open("Stack", 330, &guiwnds.stackwnd, false);
  open("Locals", 335, &guiwnds.locwnd, false);
  open("Globals", 336, &guiwnds.globwnd, false);
  // From here on a window that already exists is skipped, so the repeated Locals and Globals calls
  // act only if those are still closed.
  open("Command", 300, &guiwnds.cmdwnd, true);
  open("Locals", 335, &guiwnds.locwnd, true);
  open("Globals", 336, &guiwnds.globwnd, true);
}

void SaveWindowLayout(void) {
  auto state = [](HWND h) {
    if (!h) return "NO";
    return IsIconic(mdichildof(h)) ? "ICONIC" : "YES";
  };
  auto put = [](const char *key, const char *v) { writekey("LayOut", key, v); };
  put("Save", lookcfg.saveonexit ? "YES" : "NO");
  put("Registers", state(guiwnds.regwnd));
  put("Command", state(guiwnds.cmdwnd));
  put("Locals", state(guiwnds.locwnd));
  put("Globals", state(guiwnds.globwnd));
  // This and the next line write the same keys as above and replace those values, so the file ends
  // up with YES or NO from the open flags.
  put("Locals", guiwnds.locopen ? "YES" : "NO");
  put("Globals", guiwnds.globopen ? "YES" : "NO");
  put("Stack", state(guiwnds.stackwnd));
  put("Monitors", state(guiwnds.monwnd));
  put("Disassembly", state(guiwnds.asmwnd));
  const char *tile = "CASCADE";
  if (lookcfg.tilestyle == TILE_HORIZONTAL) tile = "HORIZONTAL";
  if (lookcfg.tilestyle == TILE_VERTICAL) tile = "VERTICAL";
  if (lookcfg.tilestyle == TILE_FREE) tile = "FREE";
  writekey("Options", "Tile", tile);
}

void SaveConfiguration(void) {
  for (const ColourKey &k : colourkeys) {
    char num[16], v[96];
    snprintf(num, sizeof num, "0x%x", (unsigned)*k.colour);
    // The number is padded to 11 characters so that the remarks line up, and it comes first for
    // the parse in ReadConfiguration.
    snprintf(v, sizeof v, "%-11s    /* Color for %s */", num, k.comment);
    writekey("Colors", k.key, v);
  }
  // k indexes both the key names and the fonts, so fontkeys must follow the order of the FONT_
  // enum.
  for (int k = 0; k < NVIEWFONTS; k++) WriteFontSetting(fontkeys[k], &lookcfg.fonts[k].lf);
  writerect("TevWindow", "Main", lookcfg.mainrect);
  if (lookcfg.srcrect.left != RECT_UNSET) writerect("SrcWindow", "Source", lookcfg.srcrect);
  // The registers window comes last in the file, as it always has.
  for (const RectKeys &r : viewrects)
    if (r.rect != &lookcfg.regrect) writerect(r.section, r.window, *r.rect);
  writerect("RegWindow", "Register", lookcfg.regrect);
  // A path never set here (no start-up read it) keeps what the file holds.
  if (pathcfg.srcpath) writekey("Options", "Path", pathcfg.srcpath);
  writekey("Options", "ExtenPath", pathcfg.extpath ? pathcfg.extpath : "");
  // The key has the opposite sense of the flag: loadcode 1 is stored as "N".
  writekey("Options", "LOAD_SYMB_ONLY", lookcfg.loadcode ? "N" : "Y");
}

// The settings of an exit (or of Save Configuration Now) reach the file in
// one write at the end; a failed write is said, or they would be lost
// without a word.
static bool settingsbatch;

// Batches do not nest: a second begin is ignored, and the first end closes the batch.
void BeginSettingsBatch(void) {
  if (settingsbatch) return;
  settingsbatch = true;
  BeginProfileBatch();
}

// The reason when the write said one (errno), else a hint.
static void settingsnotsaved(int err) {
  char dir[1024] = "";
  GetWindowsDirectory(dir, sizeof dir);
  std::string text = std::string("Settings not saved: can't write " INIFILE) + (*dir ? std::string(" in ") + dir : "") +
                     (err ? std::string(": ") + strerror(err) : " (is the disk full or the folder not writable?)");
  MessageBox(nullptr, text.c_str(), "Tev", MB_OK | MB_ICONEXCLAMATION);
}

void EndSettingsBatch(void) {
  if (!settingsbatch) return;
  settingsbatch = false;
  // Cleared so that a reason left by some earlier call is not reported for this write.
  errno = 0;
  if (EndProfileBatch()) return;
  settingsnotsaved(errno);
}

// After a failure, further failures stay silent until a write succeeds. For fail, fail, success,
// fail, the message appears at the first and the fourth call.
BOOL WriteSetting(const char *section, const char *key, const char *value) {
  static bool said;
  errno = 0;
  BOOL ok = WritePrivateProfileString(section, key, value, INIFILE);
  if (ok || said) {
    said = !ok;
    return ok;
  }
  // Set before the message box opens: the box runs its own message loop, and a write failing
  // meanwhile must not open another one.
  said = true;
  settingsnotsaved(errno);
  return ok;
}

// Deletes the fonts made here, so no view may draw with them afterwards.
void ReleaseConfiguration(void) {
  if (lookcfg.saveonexit) SaveConfiguration();
  viewlinks.freememorydefaults();
  for (ViewFont &vf : lookcfg.fonts) deletefont(vf);
}

// ------------------------------------------------------ Setup menu dialogs
void ChooseViewColour(int id) {
  COLORREF *target = &lookcfg.srccolor, *second = nullptr;
  switch (id) {
    case 412: target = &lookcfg.asmcolor; break;
    case 413: target = &lookcfg.instrcolor; break;
    // Breakpoint colours are held twice, as a named colour and as a ColorTable entry, and the
    // choice goes to both.
    case 414: target = &lookcfg.bkptoncolor, second = &ColorTable[12]; break;
    case 415: target = &lookcfg.bkptoffcolor, second = &ColorTable[13]; break;
    case 416: target = &ColorTable[10]; break;
    case 417: target = &ColorTable[5]; break;
    case 420: target = &ColorTable[6]; break;
    case 421: target = &ColorTable[7]; break;
    case 422: target = &ColorTable[11]; break;
    case 423: target = &ColorTable[14]; break;
    case 424: target = &ColorTable[16]; break;
    case 425: target = &ColorTable[17]; break;
    case 426: target = &ColorTable[18]; break;
    // Any other id is treated as 411, the source highlight that target already points to, so the
    // second switch repaints accordingly.
    default: id = 411; break;
  }
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = guiwnds.mainwnd;
  cc.rgbResult = *target;
  // The dialog edits this array in place, so custom colours carry over to its next use;
  // SaveConfiguration does not write them.
  cc.lpCustColors = lookcfg.custom;
  cc.Flags = CC_RGBINIT;
  if (!ChooseColor(&cc)) return;
  *target = cc.rgbResult;
  if (second) *second = cc.rgbResult;
  switch (id) {
    case 412:
    case 413: repaint(guiwnds.asmwnd); break;
    case 414:
    // Breakpoint colours affect both views, so after the disassembly this goes on to refresh the
    // source as well.
    case 415: repaint(guiwnds.asmwnd); [[fallthrough]];
    case 411:
      repaint(guiwnds.srcwnd);
      viewlinks.recolorsource();
      break;
    case 416: viewlinks.memory(0); break;
    case 422:
      repaint(guiwnds.asmwnd);
      viewlinks.codememory(0);
      break;
    default: viewlinks.repaintsource(); break;
  }
}

namespace {

// Ids without a case, 401 and 407 among them, mean the source font; ChooseViewFont then extends
// 407 to the other kinds.
int fontkind(int id) {
  switch (id) {
    case 402: return FONT_ASM;
    case 403: return FONT_REG;
    case 404: return FONT_MON;
    case 405: return FONT_STACK;
    case 406: return FONT_CMD;
    case 408: return FONT_MEM;
    case 409: return FONT_BROWSER;
  }
  return FONT_SRC;
}

// The kind takes the font and the views show it; the font it had goes once
// no view holds it any more.
void applyfont(int kind, const LOGFONT &lf, COLORREF colour) {
  // The new font is made before anything changes, so a failure leaves the old one in use.
  HFONT f = CreateFontIndirect(&lf);
  if (!f) return;
  // A copy, not a reference: the entry is overwritten next, and the old handle and its created
  // flag are needed for the deletion at the end.
  ViewFont old = lookcfg.fonts[kind];
  ViewFont &vf = lookcfg.fonts[kind];
  vf.lf = lf;
  vf.font = f;
  vf.created = 1;
  vf.color = colour;
  switch (kind) {
    case FONT_SRC: viewlinks.sourcefont(); break;
    case FONT_ASM: viewlinks.asmfont(); break;
    case FONT_REG:
      if (guiwnds.regwnd) {
        viewlinks.registers(0);
        viewlinks.registers(1);
      }
      break;
    case FONT_MON:
      if (guiwnds.monwnd) viewlinks.monitorfont();
      break;
    case FONT_MEM: viewlinks.memory(1); break;
    case FONT_STACK: repaint(guiwnds.stackwnd); break;
    case FONT_CMD:
      mainlink.commandfont();
      repaint(guiwnds.cmdwnd);
      break;
    case FONT_BROWSER: viewlinks.browserfont(); break;
  }
  deletefont(old);
}

}  // namespace

void ChooseViewFont(int id) {
  int kind = fontkind(id);
  // The dialog works on a copy, so cancelling leaves the stored font as it was.
  LOGFONT lf = lookcfg.fonts[kind].lf;
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = guiwnds.mainwnd;
  cf.lpLogFont = &lf;
  // CF_INITTOLOGFONTSTRUCT preselects the current font from lf, and CF_EFFECTS offers the text
  // colour that comes back in rgbColors.
  cf.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = lookcfg.fonts[kind].color;
  if (!ChooseFont(&cf)) return;
  applyfont(kind, lf, cf.rgbColors);
  if (id != 407) return;
  // The source font was set just above, so the other seven follow. Each call creates its own
  // handle, which lets each kind delete its font independently.
  for (int k : {FONT_ASM, FONT_REG, FONT_MON, FONT_MEM, FONT_STACK, FONT_CMD, FONT_BROWSER})
    applyfont(k, lf, cf.rgbColors);
}
