// The debugger's settings: DUZUZAD.INI, the appearance the views read (fonts,
// colours, tab width, window rectangles) and the colour and font choices of
// the Setup menu.
#pragma once
#include <cstdint>

#include "winapi.h"

#define INIFILE "DUZUZAD.INI"

// The eight view fonts, in the order of the table below.
enum {
  FONT_ASM, FONT_BROWSER, FONT_CMD, FONT_MEM, FONT_MON, FONT_REG, FONT_SRC, FONT_STACK, NVIEWFONTS
};
struct ViewFont {
  LOGFONT lf;
  HFONT font;
  COLORREF color;   // text colour
  int created;      // made here (deleted at the end), not the stock font
};

// The window arrangements, as menu ids.
enum { TILE_CASCADE = 190, TILE_HORIZONTAL = 191, TILE_VERTICAL = 192, TILE_FREE = 193 };
// A left side of this value marks a rectangle that was never set.
#define RECT_UNSET ((LONG)0x80000000)
// Coordinates read from settings and session files are held to what a
// screen may have, so that the sizes made from them stay in range.
enum { COORD_MAX = 32767 };
inline LONG ClampCoordinate(LONG v) { return v < -COORD_MAX ? -COORD_MAX : v > COORD_MAX ? COORD_MAX : v; }

struct DebuggerConfig {
  int tilestyle;       // TILE_*
  int saveonexit;      // menu item 112
  int loadcode;        // 0 = symbols only
  int statusbar;
  int syntaxcolor;     // menu item 10000
  int coverage;        // menu id, 10010 by default
  int addrcol;         // the address column (menu item 10014)
  int tabwidth;
  RECT mainrect;       // the main frame
  RECT srcrect;        // the main source view (MDI client coordinates)
  RECT monrect, stackrect, regrect, cmdrect, asmrect, locrect, globrect;
  RECT memrect;        // default of new memory windows
  ViewFont fonts[NVIEWFONTS];
  COLORREF asmcolor, bkptoncolor, bkptoffcolor, srccolor, instrcolor;
  COLORREF custom[16];   // the colour dialog's custom colours
  LOGFONT deffont;
  // System metrics taken at start.
  int screenw, screenh, menuh, captionh, framew, frameh, dlgframew, dlgframeh, vscrollw, hscrollh, arrowh;
  HCURSOR arrow, wait;
};
extern DebuggerConfig lookcfg;

// Colours by the colour bytes of display buffers; an index above 18 means 1.
enum { NCOLORS = 19 };
extern COLORREF ColorTable[NCOLORS];
// The table before the settings change it (the extension bench serves these too).
#define TEV_DEFAULT_COLORS                                                                                       \
  0, 0, 0xff, 0xff0000, 0x8000, 0xff0000, 0xff, 0x8000, 0x4080, 0x80ff, 0xff, 0xff, 0xff, 0xff00, 0x828282, \
      0x828282, 0x4080, 0x4080ff, 0xff00

void ReadConfiguration(void);
void ReadViewRectangles(void);
void ApplyWindowLayout(void);
void SaveWindowLayout(void);
void SaveConfiguration(void);
void ReleaseConfiguration(void);
// Settings written between these two go to the file at once, at the end,
// which says when they could not be written.
void BeginSettingsBatch(void);
void EndSettingsBatch(void);
// One setting of DUZUZAD.INI written during a run (the last load, the
// recent files, the chosen files' folders): a failure is said when it
// happens, once until a write succeeds again.
BOOL WriteSetting(const char *section, const char *key, const char *value);
// The font of a [Fonts] key, its LOGFONT filled; null when NEWFONTS is not
// set or the value does not parse.
HFONT ReadFontSetting(const char *key, LOGFONT *lf);
void WriteFontSetting(const char *key, const LOGFONT *lf);
// Setup > Colors (411-426) and Setup > Fonts (401-409).
void ChooseViewColour(int id);
void ChooseViewFont(int id);
