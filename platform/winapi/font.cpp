// Fonts: the fixed face table over the Liberation and DejaVu files, text
// metrics from the files' own tables, glyphs from FreeType cached per font
// and size, and the font calls that do not draw.
#include "gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include FT_ADVANCES_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace wa {

// Every metric here is in font design units, upem of them to the em, and makefont scales them to
// pixels. The initial values matter on their own: with no usable file, makefont takes its metrics
// from a default-constructed FaceFile.
struct FaceFile {
  std::string path;
  FT_Face face = nullptr;
  bool bold = false;       // the file's own style
  // Styles the file lacks, which render adds to the outline. They are part of the cache key, so
  // one path can have several entries.
  bool synbold = false, synitalic = false;
  int upem = 2048, winasc = 1854, windesc = 434, avg = 1176, maxadv = 4096;
  // hdesc is negative below the baseline, while windesc is a positive distance, so sums of the two
  // sets need opposite signs.
  int hasc = 1854, hdesc = -434, hgap = 67;
  int ulpos = -217, ulthick = 150, stpos = 530, stthick = 102;
};
// One slot for each character byte, filled by glyphof when the character is first asked for.
struct GlyphSet {
  Glyph g[256];
};

static FT_Library ftlib;
// Owns the open faces. Entries are not erased here, not even by resetfonts, because chosen and the
// FontRec file pointers borrow them.
static std::map<std::string, std::unique_ptr<FaceFile>> facefiles;   // by path and synthesis
// A null value is kept too, so a failed search is not repeated until resetfonts clears the map.
static std::map<std::string, FaceFile *> chosen;                     // by class and style
// FontRec::glyphs points at these sets. The unique_ptr keeps each address fixed while the map
// grows.
static std::map<std::string, std::unique_ptr<GlyphSet>> glyphsets;
static bool warned, anyfound;

// Indexed by code minus 0x80. A zero marks a code that the code page leaves undefined.
static const unsigned short cp1252hi[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
// Code 0x80 reads entry 0 and gives 0x20AC, the euro sign. Codes outside 0x80 to 0x9F equal their
// Unicode values, so 0xE9 stays 0xE9.
unsigned cp1252uni(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? cp1252hi[c - 0x80] : c; }

// The environment variable replaces both built-in directories; it is not added to them.
static std::vector<std::string> searchdirs() {
  const char *env = getenv(WINAPI_FONT_DIR_ENV);
  if (env) return {env};
  return {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/dejavu"};
}
std::string fontsearchdirs() {
  std::string s;
  for (const std::string &d : searchdirs()) s += (s.empty() ? "" : ", ") + d;
  return s;
}

// Directories are tried in order, and the first one whose file opens with the needed tables wins.
// The maps are touched without locking, so callers hold mx. The bold argument describes the file
// itself, the two syn arguments what must be added to it.
static FaceFile *openfile(const std::string &name, bool bold, bool synbold, bool synitalic) {
  for (const std::string &dir : searchdirs()) {
    std::string path = dir + "/" + name;
    std::string key = path + (synbold ? "+b" : "") + (synitalic ? "+i" : "");
    auto it = facefiles.find(key);
    if (it != facefiles.end()) return it->second.get();
    if (access(path.c_str(), R_OK) != 0) continue;
    // FreeType returns nonzero on failure. Without the library no other directory can help, so the
    // search ends instead of continuing.
    if (!ftlib && FT_Init_FreeType(&ftlib)) return nullptr;
    FT_Face face;
    if (FT_New_Face(ftlib, path.c_str(), 0, &face)) continue;
    auto *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    auto *hhea = (TT_HoriHeader *)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
    auto *post = (TT_Postscript *)FT_Get_Sfnt_Table(face, FT_SFNT_POST);
    // The metrics need both tables, and units_per_EM is a divisor in makefont. A face lacking any
    // of them is closed and the next directory tried.
    if (!os2 || !hhea || !face->units_per_EM) {
      FT_Done_Face(face);
      continue;
    }
    auto f = std::make_unique<FaceFile>();
    f->path = path;
    f->face = face;
    f->bold = bold;
    f->synbold = synbold;
    f->synitalic = synitalic;
    f->upem = face->units_per_EM;
    f->winasc = os2->usWinAscent;
    f->windesc = os2->usWinDescent;
    f->avg = os2->xAvgCharWidth;
    f->maxadv = hhea->advance_Width_Max;
    f->hasc = hhea->Ascender;
    f->hdesc = hhea->Descender;
    f->hgap = hhea->Line_Gap;
    // This table is optional; without it the default underline values stay.
    if (post) {
      f->ulpos = post->underlinePosition;
      f->ulthick = post->underlineThickness;
    }
    f->stpos = os2->yStrikeoutPosition;
    f->stthick = os2->yStrikeoutSize;
    anyfound = true;
    // The map takes ownership and the caller gets a borrowed pointer.
    return (facefiles[key] = std::move(f)).get();
  }
  return nullptr;
}

// 0 mono, 1 serif, 2 sans.
int faceclass(const LOGFONT &lf) {
  // The length is bounded because a name may fill the whole array without a terminator.
  std::string n = lower(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  if (n == "courier" || n == "courier new" || n == "liberation mono") return 0;
  if (n == "times new roman" || n == "liberation serif") return 1;
  if (n == "arial" || n == "ms sans serif" || n == "ms shell dlg" || n == "system" || n == "liberation sans") return 2;
  // Pitch sits in the low two bits and family in the high four. An unlisted name with FIXED_PITCH
  // | FF_ROMAN gives 0, since fixed pitch is tested before the family.
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return 0;
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return 1;
  return 2;
}

// Looks for a file with the real style first, Liberation before DejaVu, and only then for a
// regular file to alter. The key joins class and style, so bold italic sans is "2bi".
static FaceFile *choose(int cls, bool bold, bool italic) {
  std::string key = std::to_string(cls) + (bold ? "b" : "") + (italic ? "i" : "");
  auto it = chosen.find(key);
  if (it != chosen.end()) return it->second;
  static const char *const lib[3] = {"LiberationMono", "LiberationSerif", "LiberationSans"};
  static const char *const dv[3] = {"DejaVuSansMono", "DejaVuSerif", "DejaVuSans"};
  static const char *const libstyle[4] = {"-Regular", "-Bold", "-Italic", "-BoldItalic"};
  // Bold counts 1 and italic 2, which makes bold italic 3, the index of "-BoldItalic".
  int st = (bold ? 1 : 0) + (italic ? 2 : 0);
  std::vector<std::string> dvnames;
  // DejaVu calls its slanted files Oblique in some families and Italic in others, so both names
  // are offered.
  auto dvstyle = [&](int c, int s) {
    std::vector<std::string> v;
    std::string base = dv[c];
    if (s == 0) v.push_back(base);
    if (s == 1) v.push_back(base + "-Bold");
    if (s == 2) v = {base + "-Oblique", base + "-Italic"};
    if (s == 3) v = {base + "-BoldOblique", base + "-BoldItalic"};
    return v;
  };
  FaceFile *f = openfile(std::string(lib[cls]) + libstyle[st] + ".ttf", bold, false, false);
  for (const std::string &n : dvstyle(cls, st))
    if (!f) f = openfile(n + ".ttf", bold, false, false);
  // A missing bold or italic file: the regular one drawn emboldened or slanted,
  // of this class first, then of any other.
  for (int c : {cls, 2, 0, 1}) {
    if (f) break;
    // The file's own style is passed as not bold, and the wanted style goes in as synthesis. If a
    // bold serif file is missing, the regular serif is opened with synbold set.
    f = openfile(std::string(lib[c]) + "-Regular.ttf", false, bold, italic);
    if (!f) f = openfile(std::string(dv[c]) + ".ttf", false, bold, italic);
  }
  if (!f && !warned) {
    warned = true;
    fprintf(stderr, "tqwinapi: no usable font file in %s: text is not drawn\n", fontsearchdirs().c_str());
  }
  chosen[key] = f;
  return f;
}
// Asking for the plain sans face forces a search if none was made. The flag stays true once a file
// has opened.
bool fontsfound() {
  std::lock_guard<wa::LayerMutex> g(mx);
  choose(2, false, false);
  return anyfound;
}

// The denominator must be positive. For 5/2 this computes (10 + 2) / 4 = 3.
static int roundq(long long num, long long den) { return (int)((2 * num + den) / (2 * den)); }   // halves up
static int ceilq(long long num, long long den) { return (int)((num + den - 1) / den); }

// Resolves the file and computes all metrics and advances up front, so later queries only read the
// record. It returns a record even without a file. With the default metrics and lfHeight -16, the
// ascent is 1854 * 16 / 2048 rounded up to 15, the descent 4, the height 19 and the internal
// leading 3.
std::shared_ptr<FontRec> makefont(const LOGFONT &lf0) {
  auto f = std::make_shared<FontRec>();
  f->lf = lf0;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  const LOGFONT &lf = f->lf;
  int cls = faceclass(lf);
  bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
  f->file = choose(cls, bold, italic);
  FaceFile none;
  if (cls == 0) none.avg = none.maxadv = 1229;
  const FaceFile &ff = f->file ? *f->file : none;
  long long upem = ff.upem;
  // A negative height is the em size, a positive one the cell height, and zero picks 13. A cell
  // height of 16 with the default metrics gives 16 * 2048 / 2288, so an em of 14. The bound is
  // tested before negating, because the smallest LONG has no positive counterpart.
  int s = lf.lfHeight < 0 ? (lf.lfHeight < -1000 ? 1000 : -lf.lfHeight)
          : lf.lfHeight > 0 ? roundq((long long)std::min<LONG>(lf.lfHeight, 100000) * upem, ff.winasc + ff.windesc)
                            : 13;
  // A small cell height can round to 0 and a large one can pass 1000.
  s = std::clamp(s, 1, 1000);
  f->s = s;
  TEXTMETRIC &tm = f->tm;
  tm.tmAscent = ceilq((long long)ff.winasc * s, upem);
  tm.tmDescent = ceilq((long long)ff.windesc * s, upem);
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = tm.tmHeight - s;
  tm.tmExternalLeading = roundq(std::max(0, ff.hasc - ff.hdesc + ff.hgap - ff.winasc - ff.windesc) * (long long)s, upem);
  // Kept at 1 or more because it becomes a divisor here and in render.
  int natavg = std::max(1, roundq((long long)ff.avg * s, upem));
  // A width given scales every horizontal value by width / natural width.
  long long wnum = lf.lfWidth > 0 ? std::min<LONG>(lf.lfWidth, 100000) : 1, wden = lf.lfWidth > 0 ? natavg : 1;
  tm.tmAveCharWidth = lf.lfWidth > 0 ? wnum : natavg;
  // With a natural average of 9 and lfWidth 18, horizontal values are multiplied by 18/9 and so
  // doubled.
  tm.tmMaxCharWidth = roundq((long long)ff.maxadv * s * wnum, upem * wden);
  tm.tmWeight = bold ? 700 : 400;
  if (f->file && bold && !f->file->bold && !f->file->synbold) tm.tmWeight = 400;
  tm.tmItalic = italic;
  tm.tmUnderlined = lf.lfUnderline != 0;
  tm.tmStruckOut = lf.lfStrikeOut != 0;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  static const BYTE families[3] = {FF_MODERN, FF_ROMAN, FF_SWISS};
  // TMPF_FIXED_PITCH has an inverted meaning in the Windows API: the bit is set for variable pitch
  // fonts.
  tm.tmPitchAndFamily = families[cls] | TMPF_TRUETYPE | (cls == 0 ? 0 : TMPF_FIXED_PITCH);
  tm.tmCharSet = ANSI_CHARSET;
  for (int c = 0; c < 256; c++) {
    long long adv = ff.avg;
    if (f->file) {
      FT_Fixed a = 0;
      FT_UInt gi = FT_Get_Char_Index(ff.face, cp1252uni((unsigned char)c));
      // FT_LOAD_NO_SCALE yields design units, the same unit as ff.avg. If the call fails, the
      // average stays as the advance.
      if (!FT_Get_Advance(ff.face, gi, FT_LOAD_NO_SCALE, &a)) adv = a;
    }
    f->adv[c] = roundq(adv * s * wnum, upem * wden);
  }
  // The file gives a negative position below the baseline; it is turned into a downward distance
  // of at least one pixel.
  f->ulpos = std::max(1, roundq((long long)-ff.ulpos * s, upem));
  f->ulthick = std::max(1, roundq((long long)ff.ulthick * s, upem));
  f->stpos = roundq((long long)ff.stpos * s, upem);
  f->stthick = std::max(1, roundq((long long)ff.stthick * s, upem));
  if (f->file) {
    // The key holds what changes the bitmaps: file, synthesis, em size, width and mono rendering.
    // Fonts differing only in underline or strikeout share a set.
    std::string key = ff.path + (ff.synbold ? "+b" : "") + (ff.synitalic ? "+i" : "") + "/" + std::to_string(s) + "/" +
                      std::to_string(tm.tmAveCharWidth) + (lf.lfQuality == NONANTIALIASED_QUALITY ? "/m" : "");
    auto &gs = glyphsets[key];
    if (!gs) gs = std::make_unique<GlyphSet>();
    f->glyphs = gs.get();
  }
  return f;
}

std::string fontfilepath(const FontRec &f) { return f.file ? f.file->path : ""; }
std::string fontfile(HFONT h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(h, OBJ_FONT);
  return o ? fontfilepath(*o->font) : "";
}
bool fontfilesfound() { return fontsfound(); }

// Sizes, transforms and loads on the shared FT_Face, so size and transform are set on each call.
// Callers must have checked f.file.
static bool render(FontRec &f, unsigned char ch, int esc, Glyph &g) {
  FaceFile &ff = *f.file;
  int natavg = std::max(1, roundq((long long)ff.avg * f.s, ff.upem));
  // Sizes are in 1/64 pixel, as 72 dpi makes a point a pixel. For em 16, width 18 and natural
  // average 9 this gives 64 * 16 * 18 / 9 = 2048, or 32 pixels. Zero tells FreeType to use the
  // height for both.
  FT_F26Dot6 w = f.lf.lfWidth > 0 ? (FT_F26Dot6)std::llround(64.0 * f.s * f.tm.tmAveCharWidth / natavg) : 0;
  if (FT_Set_Char_Size(ff.face, w, (FT_F26Dot6)f.s * 64, 72, 72)) return false;
  if (esc) {
    // The angle is in tenths of a degree: 900 becomes pi/2. Matrix entries are 16.16 fixed point,
    // where 65536 is 1.
    double a = esc * M_PI / 1800.0;
    FT_Matrix m{(FT_Fixed)std::lround(std::cos(a) * 65536), (FT_Fixed)std::lround(-std::sin(a) * 65536),
                (FT_Fixed)std::lround(std::sin(a) * 65536), (FT_Fixed)std::lround(std::cos(a) * 65536)};
    FT_Set_Transform(ff.face, &m, nullptr);
  } else {
    FT_Set_Transform(ff.face, nullptr, nullptr);
  }
  bool mono = f.lf.lfQuality == NONANTIALIASED_QUALITY;
  FT_UInt gi = FT_Get_Char_Index(ff.face, cp1252uni(ch));
  FT_Int32 flags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
  // Hinting fits stems to an upright pixel grid, which a turned glyph no longer follows.
  if (esc) flags |= FT_LOAD_NO_HINTING;
  bool ok = !FT_Load_Glyph(ff.face, gi, flags);
  if (ok) {
    FT_GlyphSlot slot = ff.face->glyph;
    // Slanting and emboldening work on the outline, so both must come before FT_Render_Glyph turns
    // it into a bitmap.
    if (ff.synitalic) FT_GlyphSlot_Oblique(slot);
    if (ff.synbold) FT_GlyphSlot_Embolden(slot);
    ok = !FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
    if (ok) {
      // The slot owns this bitmap and the next load replaces it, hence the copy into g.cov.
      const FT_Bitmap &b = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.w = (int)b.width;
      g.h = (int)b.rows;
      g.cov.assign((size_t)g.w * g.h, 0);
      for (int y = 0; y < g.h; y++) {
        // Rows are stepped by pitch, which can exceed the width and can be negative; the cast
        // keeps the product signed.
        const unsigned char *row = b.buffer + (ptrdiff_t)y * b.pitch;
        for (int x = 0; x < g.w; x++) {
          // Mono rows pack eight pixels to a byte, leftmost in the top bit. Pixel 10 is in byte 1
          // after a shift by 5, and becomes 0 or 255.
          unsigned v = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
          g.cov[(size_t)y * g.w + x] = (uint8_t)v;
        }
      }
    }
  }
  if (esc) FT_Set_Transform(ff.face, nullptr, nullptr);
  return ok;
}

const Glyph *glyphof(FontRec &f, unsigned char ch) {
  if (!f.file || !f.glyphs) return nullptr;
  Glyph &g = f.glyphs->g[ch];
  if (!g.done) {
    g.done = true;
    // A failed glyph is stored as an empty one with done set, so it is not rendered again at each
    // use.
    if (!render(f, ch, 0, g)) g = Glyph{0, 0, 0, 0, {}, true};
  }
  return &g;
}
// Turned glyphs bypass the cache: each call renders into the caller's own Glyph.
bool turnedglyph(FontRec &f, unsigned char ch, int esc, Glyph &g) { return f.file && render(f, ch, esc, g); }

// Forgets the choices so the next search reads the directories again. Faces and glyph sets stay,
// since existing FontRecs still point at them.
void resetfonts() {
  std::lock_guard<wa::LayerMutex> g(mx);
  chosen.clear();
  warned = false;
}

// Takes no lock: the caller holds mx and uses the pointer only while the font object lives.
FontRec *dcfont(HDC dc) {
  DCRec *d = dcrec(dc);
  if (!d) return nullptr;
  GdiObj *o = gdiobj(d->st.font, OBJ_FONT);
  return o ? o->font.get() : nullptr;
}

}  // namespace wa

using namespace wa;

HFONT CreateFontIndirect(const LOGFONT *lf) {
  if (!lf) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj o;
  o.type = OBJ_FONT;
  o.font = makefont(*lf);
  return (HFONT)newgdiobj(std::move(o));
}
HFONT CreateFont(int height, int width, int esc, int orient, int weight, DWORD italic, DWORD underline,
                 DWORD strikeout, DWORD charset, DWORD outprec, DWORD clipprec, DWORD quality, DWORD pitch,
                 LPCSTR face) {
  LOGFONT lf{height, width, esc, orient, weight, (BYTE)italic, (BYTE)underline, (BYTE)strikeout, (BYTE)charset,
             (BYTE)outprec, (BYTE)clipprec, (BYTE)quality, (BYTE)pitch, {}};
  // The array starts zeroed and one byte fewer than its size is copied, so a long name is cut but
  // still terminated.
  if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm) {
  std::lock_guard<wa::LayerMutex> g(mx);
  FontRec *f = dcfont(dc);
  if (!f || !tm) return FALSE;
  *tm = f->tm;
  return TRUE;
}
int GetTextFace(HDC dc, int size, LPSTR face) {
  std::lock_guard<wa::LayerMutex> g(mx);
  FontRec *f = dcfont(dc);
  if (!f) return 0;
  int n = (int)strnlen(f->lf.lfFaceName, LF_FACESIZE);
  // A null buffer asks for the size including the terminator, while a filled one returns the count
  // without it. For "Arial" that is 6, and with size 4 the caller gets "Ari" and 3.
  if (!face) return n + 1;
  if (size <= 0) return 0;
  n = std::min(n, size - 1);
  memcpy(face, f->lf.lfFaceName, n);
  face[n] = 0;
  return n;
}
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths) {
  std::lock_guard<wa::LayerMutex> g(mx);
  FontRec *f = dcfont(dc);
  if (!f || !widths || last < first) return FALSE;
  // Advances are stored for byte codes; higher codes get the average width.
  for (UINT c = first; c <= last; c++) widths[c - first] = c < 256 ? f->adv[c] : f->tm.tmAveCharWidth;
  return TRUE;
}
BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths) { return GetCharWidth32(dc, first, last, widths); }

// ------------------------------------------------------- font families
namespace {
struct Family {
  std::string face;
  bool truetype;
  BYTE pitch;
};
const std::vector<Family> fixedfamilies = {
    {"Arial", true, VARIABLE_PITCH | FF_SWISS},         {"Courier", false, FIXED_PITCH | FF_MODERN},
    {"Courier New", true, FIXED_PITCH | FF_MODERN},     {"MS Sans Serif", false, VARIABLE_PITCH | FF_SWISS},
    {"System", false, VARIABLE_PITCH | FF_SWISS},       {"Times New Roman", true, VARIABLE_PITCH | FF_ROMAN}};
// The current list, guarded by mx. It must stay below fixedfamilies, which has to be constructed
// before it is copied.
std::vector<Family> families = fixedfamilies;
}  // namespace

namespace wa {
// The vectors run in parallel, so truetype and pitch need at least as many entries as faces. An
// empty faces list restores the built-in table.
void setfontfamilies(const std::vector<std::string> &faces, const std::vector<bool> &truetype,
                     const std::vector<BYTE> &pitch) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (faces.empty()) {
    families = fixedfamilies;
    return;
  }
  families.clear();
  for (size_t i = 0; i < faces.size(); i++) families.push_back(Family{faces[i], truetype[i], pitch[i]});
}
}  // namespace wa

// Builds the whole result under the lock, then calls back from that private copy, so a callback
// can call the layer or change the families without disturbing the loop.
static int enumfamilies(LPCSTR family, FONTENUMPROC proc, LPARAM lp) {
  if (!proc) return 0;
  std::vector<std::pair<ENUMLOGFONT, NEWTEXTMETRIC>> list;
  std::vector<DWORD> types;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    for (const Family &f : families) {
      // A null or empty name lists all families.
      if (family && *family && !ieq(family, f.face.c_str())) continue;
      ENUMLOGFONT elf{};
      LOGFONT &lf = elf.elfLogFont;
      lf.lfHeight = f.truetype ? -16 : -13;
      lf.lfWeight = FW_NORMAL;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfPitchAndFamily = f.pitch;
      lf.lfOutPrecision = f.truetype ? OUT_TT_PRECIS : OUT_STRING_PRECIS;
      lf.lfClipPrecision = CLIP_STROKE_PRECIS;
      lf.lfQuality = DRAFT_QUALITY;
      strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
      strncpy((char *)elf.elfFullName, f.face.c_str(), sizeof elf.elfFullName - 1);
      strncpy((char *)elf.elfStyle, "Regular", sizeof elf.elfStyle - 1);
      std::shared_ptr<FontRec> fr = makefont(lf);
      NEWTEXTMETRIC ntm{};
      // NEWTEXTMETRIC begins with the TEXTMETRIC fields, so this fills the common part. It must
      // precede the assignments below, which replace some of it.
      memcpy(&ntm, &fr->tm, sizeof(TEXTMETRIC));
      // Pitch and type come from the family table rather than from the face makefont chose.
      ntm.tmPitchAndFamily = (f.pitch & 0xF0) | ((f.pitch & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH) |
                             (f.truetype ? TMPF_TRUETYPE : 0);
      ntm.ntmSizeEM = fr->s;
      ntm.ntmCellHeight = fr->tm.tmHeight;
      ntm.ntmAvgWidth = fr->tm.tmAveCharWidth;
      list.push_back({elf, ntm});
      types.push_back(f.truetype ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE);
    }
  }
  // Returned when no family matches. Otherwise the result is the last callback's value, and zero
  // stops the enumeration.
  int r = 1;
  // The callback runs outside the layer's lock.
  for (size_t i = 0; i < list.size(); i++) {
    r = proc(&list[i].first.elfLogFont, (const TEXTMETRIC *)&list[i].second, types[i], lp);
    if (!r) break;
  }
  return r;
}
int EnumFontFamilies(HDC, LPCSTR family, FONTENUMPROC proc, LPARAM lp) { return enumfamilies(family, proc, lp); }
// Only the face name of the LOGFONT filters the list.
int EnumFontFamiliesEx(HDC, LPLOGFONT lf, FONTENUMPROC proc, LPARAM lp, DWORD) {
  return enumfamilies(lf ? lf->lfFaceName : nullptr, proc, lp);
}
