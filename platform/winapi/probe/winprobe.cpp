// winprobe: a probe tool with stable output for the drawing part of the layer.
//   winprobe font FACE HEIGHT [bold] [italic]
//   winprobe draw WxH STEP... [-o FILE.png] [-g]
//   winprobe demo [-o FILE.png]
// Exit code 0 on success, 1 with "winprobe: <reason>" for a bad step, value or
// file (nothing written then), 2 with the usage for a wrong command line.
#include "internal.h"
#include "winapi.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "winconsole.h"

namespace {

// Measures a font, draws a list of steps into a window, or starts the demo, as the first argument
// says. For drawing, drawverb opens a window of the given size and passes each step to runstep,
// which splits it with words, checks its values and makes the matching GDI call. The steps share
// one Probe, so a brush, pen, font or bitmap set by one step serves those after it. Anything wrong
// throws Failure through fail, which main turns into a message and exit code 1. The picture is
// written after the last step, so a bad step leaves no file.
const char usage[] =
    "usage: winprobe font FACE HEIGHT [bold] [italic]\n"
    "       winprobe draw WxH STEP... [-o FILE.png] [-g]\n"
    "       winprobe demo [-o FILE.png]\n"
    "steps (one argument each; numbers decimal or 0x hex; COLOR a COLORREF 0xBBGGRR;\n"
    "TEXT and FACE with blanks in double quotes, with \\\" \\\\ and \\xHH):\n"
    "  brush COLOR|null   pen solid|dash|dot|null WIDTH COLOR\n"
    "  font FACE HEIGHT [bold] [italic] [underline] [strikeout] [mono] [esc N]\n"
    "  textcolor COLOR   bkcolor COLOR   bkmode opaque|transparent   clip L T R B\n"
    "  align left|center|right|top|baseline|bottom|updatecp...\n"
    "  rop2 copypen|xorpen|not|notxorpen|mergepen|maskpen|white|black|nop\n"
    "  moveto X Y   lineto X Y   line X1 Y1 X2 Y2   pixel X Y COLOR\n"
    "  rect|fillrect|framerect|ellipse|focusrect|invert L T R B\n"
    "  patblt L T R B patcopy|patinvert|dstinvert|blackness|whiteness\n"
    "  edge L T R B raised|sunken|etched|bump   icon X Y application|hand|question|exclamation|asterisk\n"
    "  text X Y TEXT   tabbed X Y TABWIDTH TEXT\n"
    "  drawtext L T R B [left|center|right|vcenter|bottom|singleline|wordbreak|expandtabs|noprefix...] TEXT\n"
    "  bitmap W H COLOR...   blit X Y [ROP]   stretch X Y W H [ROP]   scroll DX DY\n"
    "  (ROP: srccopy, srcand, srcpaint, srcinvert, srcerase, notsrccopy)\n";

// Thrown by fail and caught in main; why is the text printed after "winprobe: ".
struct Failure {
  std::string why;
};

// Marked noreturn so that functions such as pick can end in it without a return value.
[[noreturn]] void fail(const std::string &why) { throw Failure{why}; }

// Reads an optional sign and then decimal or 0x digits over the whole string: "-12" gives -12 and
// "0x1F" gives 31. Returns false and leaves *v alone for an empty string, a lone sign, a bare "0x"
// or any stray character.
bool number(const std::string &s, long long *v) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  long long n = 0;
  for (; i < s.size(); i++) {
    // A hex letter in a decimal number becomes -1 and is refused by the next test.
    int d = isdigit((unsigned char)s[i]) ? s[i] - '0'
            : (base == 16 && isxdigit((unsigned char)s[i])) ? tolower(s[i]) - 'a' + 10 : -1;
    if (d < 0 || d >= base) return false;
    n = n * base + d;
    // Checked after each digit, so n stays far below the limit of long long however long the
    // string is.
    if (n > 0xFFFFFFFFLL) return false;
  }
  *v = neg ? -n : n;
  return true;
}

// UTF-8 to CP1252; what CP1252 cannot hold becomes '?'.
std::string tocp1252(const std::string &u) {
  std::string out;
  for (size_t i = 0; i < u.size();) {
    // The lead byte tells the length and holds the first bits. For C3 A9 it gives 3, and the next
    // byte makes 3 * 64 + 0x29 = 0xE9.
    unsigned char c = u[i];
    unsigned cp;
    int len;
    if (c < 0x80) cp = c, len = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
    else fail("text is not UTF-8");
    // Checked before the loop below reads on, so a sequence cut off at the end of the text is
    // refused.
    if (i + len > u.size()) fail("text is not UTF-8");
    for (int k = 1; k < len; k++) {
      if ((u[i + k] & 0xC0) != 0x80) fail("text is not UTF-8");
      cp = (cp << 6) | (u[i + k] & 0x3F);
    }
    i += len;
    // CP1252 agrees with Unicode here, so the code point is the byte itself.
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      out += (char)cp;
      continue;
    }
    char b = '?';
    // The bytes 0x80 to 0x9F stand for code points scattered elsewhere, so each is tried in turn;
    // U+20AC, the euro sign, is found at 0x80.
    for (int k = 0x80; k < 0xA0; k++)
      if (wa::cp1252uni((unsigned char)k) == cp) b = (char)k;
    out += b;
  }
  return out;
}

// The words of a step; a quoted word keeps its blanks, with \" \\ and \xHH
// (a byte, taken as it is). Quoted words come back converted to CP1252.
std::vector<std::string> words(const std::string &step) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < step.size()) {
    if (step[i] == ' ' || step[i] == '\t') {
      i++;
      continue;
    }
    // An unquoted word runs to the next blank and is taken as it stands, without escapes or
    // conversion; a quote inside it is an ordinary character.
    if (step[i] != '"') {
      size_t j = step.find_first_of(" \t", i);
      if (j == std::string::npos) j = step.size();
      out.push_back(step.substr(i, j - i));
      i = j;
      continue;
    }
    std::string utf, raw;   // raw bytes from \xHH join after conversion
    std::string w;
    i++;
    // Set at the closing quote, which also ends the word. It tells a finished word from a step
    // that ran out inside the quotes.
    bool closed = false;
    while (i < step.size()) {
      char c = step[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && i < step.size()) {
        char e = step[i++];
        if (e == '"' || e == '\\') {
          utf += e;
        } else if (e == 'x' && i + 1 < step.size() && isxdigit((unsigned char)step[i]) &&
                   isxdigit((unsigned char)step[i + 1])) {
          // The text so far is converted before the raw byte goes in, which keeps the order and
          // keeps that byte out of the UTF-8 conversion.
          w += tocp1252(utf);
          utf.clear();
          // Takes exactly two digits, so "\x41B" is the byte 0x41 followed by the letter B.
          w += (char)strtol(step.substr(i, 2).c_str(), nullptr, 16);
          i += 2;
        } else {
          fail("bad escape in \"" + step + "\"");
        }
        continue;
      }
      utf += c;
    }
    if (!closed) fail("unclosed quote in \"" + step + "\"");
    // An empty pair of quotes still adds a word, so a step can pass an empty text.
    out.push_back(w + tocp1252(utf));
  }
  return out;
}

// What the steps carry from one to the next. brush, pen and font hold the current selection in dc
// and are null until a step sets them. bmp is selected into memdc, with bw and bh as its size for
// blit and stretch.
struct Probe {
  HWND wnd = nullptr;
  HDC dc = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  HDC memdc = nullptr;
  HBITMAP bmp = nullptr;
  int bw = 0, bh = 0;
};

// Index 0 is the name of the step, so its values start at 1. step is passed along for the error
// message.
long long num(const std::vector<std::string> &w, size_t i, const std::string &step) {
  long long v;
  if (i >= w.size()) fail("missing value in \"" + step + "\"");
  if (!number(w[i], &v)) fail("bad value \"" + w[i] + "\" in \"" + step + "\"");
  return v;
}
// n includes the step's name: "brush COLOR" needs 2.
void need(const std::vector<std::string> &w, size_t n, const std::string &step) {
  if (w.size() != n) fail("wrong number of values in \"" + step + "\"");
}

// Looks a word up in a small table and returns its constant; an unknown word ends the run through
// fail.
int pick(const std::string &word, std::initializer_list<std::pair<const char *, int>> table, const std::string &step) {
  for (auto &e : table)
    if (word == e.first) return e.second;
  fail("bad word \"" + word + "\" in \"" + step + "\"");
}

// The first word names the step, and the helpers n, colour and rect read the others by position.
// Most branches check the word count before they draw.
void runstep(Probe &p, const std::string &step) {
  std::vector<std::string> w = words(step);
  if (w.empty()) fail("empty step");
  const std::string &v = w[0];
  auto n = [&](size_t i) { return (int)num(w, i, step); };
  // Keeps the 24 bits of 0xBBGGRR, so the top byte of a COLORREF cannot be set by accident.
  auto colour = [&](size_t i) { return (COLORREF)(num(w, i, step) & 0xFFFFFF); };
  auto rect = [&]() { return RECT{n(1), n(2), n(3), n(4)}; };
  if (v == "brush") {
    need(w, 2, step);
    HBRUSH b = w[1] == "null" ? (HBRUSH)GetStockObject(NULL_BRUSH) : CreateSolidBrush(colour(1));
    // The new brush is selected before the old one is deleted, since an object must not be deleted
    // while a DC holds it. The pen, font and bitmap steps follow the same order.
    SelectObject(p.dc, b);
    if (p.brush) DeleteObject(p.brush);
    p.brush = b;
  } else if (v == "pen") {
    need(w, 4, step);
    int style = pick(w[1], {{"solid", PS_SOLID}, {"dash", PS_DASH}, {"dot", PS_DOT}, {"null", PS_NULL}}, step);
    HPEN pen = CreatePen(style, n(2), colour(3));
    SelectObject(p.dc, pen);
    if (p.pen) DeleteObject(p.pen);
    p.pen = pen;
  } else if (v == "font") {
    if (w.size() < 3) fail("wrong number of values in \"" + step + "\"");
    LOGFONT lf{};
    lf.lfHeight = n(2);
    lf.lfWeight = FW_NORMAL;
    // Cuts a face name that is too long for the field and still ends it with a null.
    snprintf(lf.lfFaceName, LF_FACESIZE, "%s", w[1].c_str());
    // The style words may come in any order. esc takes the word after it as well, in tenths of a
    // degree: "esc 900" turns the text by 90 degrees.
    for (size_t i = 3; i < w.size(); i++) {
      if (w[i] == "bold") lf.lfWeight = FW_BOLD;
      else if (w[i] == "italic") lf.lfItalic = 1;
      else if (w[i] == "underline") lf.lfUnderline = 1;
      else if (w[i] == "strikeout") lf.lfStrikeOut = 1;
      else if (w[i] == "mono") lf.lfQuality = NONANTIALIASED_QUALITY;
      else if (w[i] == "esc") lf.lfEscapement = lf.lfOrientation = n(++i);
      else fail("bad word \"" + w[i] + "\" in \"" + step + "\"");
    }
    HFONT f = CreateFontIndirect(&lf);
    SelectObject(p.dc, f);
    if (p.font) DeleteObject(p.font);
    p.font = f;
  } else if (v == "textcolor") {
    need(w, 2, step);
    SetTextColor(p.dc, colour(1));
  } else if (v == "bkcolor") {
    need(w, 2, step);
    SetBkColor(p.dc, colour(1));
  } else if (v == "bkmode") {
    need(w, 2, step);
    SetBkMode(p.dc, pick(w[1], {{"opaque", OPAQUE}, {"transparent", TRANSPARENT}}, step));
  } else if (v == "align") {
    // Without any word this stays 0, which means left, top and no use of the current position.
    UINT a = 0;
    for (size_t i = 1; i < w.size(); i++)
      a |= pick(w[i],
                {{"left", TA_LEFT}, {"center", TA_CENTER}, {"right", TA_RIGHT}, {"top", TA_TOP},
                 {"baseline", TA_BASELINE}, {"bottom", TA_BOTTOM}, {"updatecp", TA_UPDATECP}},
                step);
    SetTextAlign(p.dc, a);
  } else if (v == "rop2") {
    need(w, 2, step);
    SetROP2(p.dc, pick(w[1],
                       {{"copypen", R2_COPYPEN}, {"xorpen", R2_XORPEN}, {"not", R2_NOT}, {"notxorpen", R2_NOTXORPEN},
                        {"mergepen", R2_MERGEPEN}, {"maskpen", R2_MASKPEN}, {"white", R2_WHITE}, {"black", R2_BLACK},
                        {"nop", R2_NOP}},
                       step));
  } else if (v == "clip") {
    need(w, 5, step);
    // Intersects with the clip region already set, so a later clip step can narrow the area but
    // not widen it.
    IntersectClipRect(p.dc, n(1), n(2), n(3), n(4));
  } else if (v == "moveto") {
    need(w, 3, step);
    MoveToEx(p.dc, n(1), n(2), nullptr);
  } else if (v == "lineto") {
    need(w, 3, step);
    LineTo(p.dc, n(1), n(2));
  } else if (v == "line") {
    need(w, 5, step);
    MoveToEx(p.dc, n(1), n(2), nullptr);
    LineTo(p.dc, n(3), n(4));
  } else if (v == "rect" || v == "fillrect" || v == "framerect" || v == "ellipse" || v == "focusrect" ||
             v == "invert") {
    need(w, 5, step);
    RECT r = rect();
    // The brush selected in the DC, so fillrect and framerect follow the last brush step, as rect
    // and ellipse do through the DC itself.
    HBRUSH b = (HBRUSH)GetCurrentObject(p.dc, OBJ_BRUSH);
    if (v == "rect") Rectangle(p.dc, r.left, r.top, r.right, r.bottom);
    if (v == "fillrect") FillRect(p.dc, &r, b);
    if (v == "framerect") FrameRect(p.dc, &r, b);
    if (v == "ellipse") Ellipse(p.dc, r.left, r.top, r.right, r.bottom);
    if (v == "focusrect") DrawFocusRect(p.dc, &r);
    if (v == "invert") InvertRect(p.dc, &r);
  } else if (v == "patblt") {
    need(w, 6, step);
    RECT r = rect();
    DWORD rop = (DWORD)pick(w[5],
                            {{"patcopy", PATCOPY}, {"patinvert", PATINVERT}, {"dstinvert", DSTINVERT},
                             {"blackness", BLACKNESS}, {"whiteness", WHITENESS}},
                            step);
    // The step gives edges but PatBlt wants a size: 10 10 30 50 becomes 20 wide and 40 high.
    PatBlt(p.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
  } else if (v == "pixel") {
    need(w, 4, step);
    SetPixel(p.dc, n(1), n(2), colour(3));
  } else if (v == "edge") {
    need(w, 6, step);
    RECT r = rect();
    UINT e = (UINT)pick(w[5], {{"raised", EDGE_RAISED}, {"sunken", EDGE_SUNKEN}, {"etched", EDGE_ETCHED}, {"bump", EDGE_BUMP}},
                        step);
    DrawEdge(p.dc, &r, e, BF_RECT);
  } else if (v == "icon") {
    need(w, 4, step);
    int id = pick(w[3], {{"application", 32512}, {"hand", 32513}, {"question", 32514}, {"exclamation", 32515},
                         {"asterisk", 32516}},
                  step);
    DrawIcon(p.dc, n(1), n(2), LoadIcon(nullptr, MAKEINTRESOURCE(id)));
  } else if (v == "text") {
    need(w, 4, step);
    TextOut(p.dc, n(1), n(2), w[3].data(), (int)w[3].size());
  } else if (v == "tabbed") {
    need(w, 5, step);
    INT tab = n(3);
    // A positive width is one stop that repeats at its multiples; 0 or less passes no stops, and
    // the default ones apply. Stops are counted from the text's own X.
    TabbedTextOut(p.dc, n(1), n(2), w[4].data(), (int)w[4].size(), tab > 0 ? 1 : 0, tab > 0 ? &tab : nullptr, n(1));
  } else if (v == "drawtext") {
    // The name, four edges and the text make 6 words at least.
    if (w.size() < 6) fail("wrong number of values in \"" + step + "\"");
    RECT r = rect();
    UINT f = 0;
    // Stops before the last word, which is the text, so a text that reads "center" is drawn and
    // not taken as a flag.
    for (size_t i = 5; i + 1 < w.size(); i++)
      f |= (UINT)pick(w[i],
                      {{"left", DT_LEFT}, {"center", DT_CENTER}, {"right", DT_RIGHT}, {"vcenter", DT_VCENTER},
                       {"bottom", DT_BOTTOM}, {"singleline", DT_SINGLELINE}, {"wordbreak", DT_WORDBREAK},
                       {"expandtabs", DT_EXPANDTABS}, {"noprefix", DT_NOPREFIX}},
                      step);
    DrawText(p.dc, w.back().data(), (int)w.back().size(), &r, f);
  } else if (v == "bitmap") {
    if (w.size() < 3) fail("wrong number of values in \"" + step + "\"");
    int bw = n(1), bh = n(2);
    // The limit also keeps bw * bh, at most 2 to the power of 28, within an int.
    if (bw <= 0 || bh <= 0 || bw > 16384 || bh > 16384) fail("bad bitmap size in \"" + step + "\"");
    // After the name, width and height there must be one colour for each pixel: 2 by 1 takes 5
    // words in all.
    if ((long long)bw * bh != (long long)w.size() - 3) fail("wrong number of pixels in \"" + step + "\"");
    std::vector<DWORD> px((size_t)bw * bh);
    for (size_t i = 0; i < px.size(); i++) {
      COLORREF c = colour(3 + i);
      // A COLORREF has red in the low byte, a 32-bit bitmap has blue there, so the two change
      // places: 0x0000FF, red, is stored as 0xFF0000.
      px[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    // Made by the first bitmap step and kept; later ones just swap the bitmap in it.
    if (!p.memdc) p.memdc = CreateCompatibleDC(p.dc);
    HBITMAP b = CreateBitmap(bw, bh, 1, 32, px.data());
    if (!b) fail("cannot make the bitmap of \"" + step + "\"");
    SelectObject(p.memdc, b);
    if (p.bmp) DeleteObject(p.bmp);
    p.bmp = b;
    p.bw = bw;
    p.bh = bh;
  } else if (v == "blit" || v == "stretch") {
    // The count of words without the raster operation, which makes it also the index of that
    // optional last word.
    size_t base = v == "blit" ? 3 : 5;
    if (w.size() != base && w.size() != base + 1) fail("wrong number of values in \"" + step + "\"");
    // Without a bitmap step there is neither a source DC nor a size to copy.
    if (!p.memdc) fail("no bitmap before \"" + step + "\"");
    DWORD rop = SRCCOPY;
    if (w.size() == base + 1)
      rop = (DWORD)pick(w[base],
                        {{"srccopy", SRCCOPY}, {"srcand", SRCAND}, {"srcpaint", SRCPAINT}, {"srcinvert", SRCINVERT},
                         {"srcerase", SRCERASE}, {"notsrccopy", NOTSRCCOPY}},
                        step);
    if (v == "blit") BitBlt(p.dc, n(1), n(2), p.bw, p.bh, p.memdc, 0, 0, rop);
    else StretchBlt(p.dc, n(1), n(2), n(3), n(4), p.memdc, 0, 0, p.bw, p.bh, rop);
  } else if (v == "scroll") {
    need(w, 3, step);
    ScrollWindow(p.wnd, n(1), n(2), nullptr, nullptr);
  } else {
    fail("unknown step \"" + step + "\"");
  }
}

// An unset variable is fine, but a folder that is named and cannot be opened stops the run here,
// before any font is looked for.
void checkfontdir() {
  const char *dir = getenv(WINAPI_FONT_DIR_ENV);
  if (!dir) return;
  DIR *d = opendir(dir);
  if (!d) fail(std::string("cannot read the font folder ") + dir);
  closedir(d);
}

int fontverb(int argc, char **argv) {
  // FACE and HEIGHT are required, at argv[2] and argv[3]; room is left for the two style words.
  if (argc < 4 || argc > 6) {
    fputs(usage, stderr);
    return 2;
  }
  long long h;
  if (!number(argv[3], &h) || h < -100000 || h > 100000) fail(std::string("bad height ") + argv[3]);
  LOGFONT lf{};
  lf.lfHeight = (LONG)h;
  lf.lfWeight = FW_NORMAL;
  for (int i = 4; i < argc; i++) {
    if (!strcmp(argv[i], "bold")) lf.lfWeight = FW_BOLD;
    else if (!strcmp(argv[i], "italic")) lf.lfItalic = 1;
    else {
      fputs(usage, stderr);
      return 2;
    }
  }
  // The argument is UTF-8, while the LOGFONT takes CP1252.
  snprintf(lf.lfFaceName, LF_FACESIZE, "%s", tocp1252(argv[2]).c_str());
  checkfontdir();
  HFONT f = CreateFontIndirect(&lf);
  // Asked before anything is printed, so a font without a file leaves standard output empty.
  std::string file = wa::fontfile(f);
  if (file.empty()) fail("no font file for " + std::string(argv[2]));
  HDC dc = GetDC(nullptr);
  SelectObject(dc, f);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  printf("file %s\ntmHeight %d\ntmAscent %d\ntmDescent %d\ntmInternalLeading %d\ntmExternalLeading %d\n"
         "tmAveCharWidth %d\ntmMaxCharWidth %d\ntmWeight %d\ntmItalic %d\n",
         file.c_str(), (int)tm.tmHeight, (int)tm.tmAscent, (int)tm.tmDescent, (int)tm.tmInternalLeading,
         (int)tm.tmExternalLeading, (int)tm.tmAveCharWidth, (int)tm.tmMaxCharWidth, (int)tm.tmWeight, (int)tm.tmItalic);
  // The DC still holds the font, so it is given back before the font is deleted.
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  return 0;
}

// Options may stand anywhere among the arguments; the first one that is not an option is the size,
// and the others are steps in their given order.
int drawverb(int argc, char **argv) {
  std::vector<std::string> steps;
  std::string out;
  bool rows = false;
  int cx = 0, cy = 0;
  bool sized = false;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-o") {
      if (++i >= argc) {
        fputs(usage, stderr);
        return 2;
      }
      out = argv[i];
    } else if (a == "-g") {
      rows = true;
    } else if (!sized) {
      sized = true;
      long long w, h;
      // Splits at the first x, so "320x200" gives 320 and 200.
      size_t x = a.find('x');
      if (x == std::string::npos || !number(a.substr(0, x), &w) || !number(a.substr(x + 1), &h))
        fail("bad size " + a);
      if (w <= 0 || h <= 0 || w > 16384 || h > 16384) fail("bad size " + a + " (1 to 16384 pixels a side)");
      cx = (int)w;
      cy = (int)h;
    } else {
      steps.push_back(a);
    }
  }
  if (!sized) {
    fputs(usage, stderr);
    return 2;
  }
  checkfontdir();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "WinProbe";
  RegisterClass(&wc);
  Probe p;
  p.wnd = CreateWindow("WinProbe", "winprobe", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr, nullptr, nullptr);
  if (!p.wnd) fail("cannot make the window");
  // Handles what creating the window queued, so that a late erase or paint does not wipe out what
  // the steps draw.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  p.dc = GetDC(p.wnd);
  if (!p.dc) fail("cannot draw on the window");
  // One DC serves all steps, so colours, modes and the current position last from one to the next.
  for (const std::string &s : steps) runstep(p, s);
  // Reached when no step has failed, as a failure leaves through the exception.
  if (!out.empty() && !wa::writewindowpng(p.wnd, out)) fail("cannot write " + out);
  if (rows) fputs(wa::textlines(p.wnd).c_str(), stdout);
  return 0;
}

}  // namespace

int rundemo(int argc, char **argv);   // demo.cpp

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc < 2) {
    fputs(usage, stderr);
    return 2;
  }
  // Covers the verbs, so that fail can be called at any depth below them. Usage errors come back
  // as the value 2 instead.
  try {
    if (!strcmp(argv[1], "font")) return fontverb(argc, argv);
    if (!strcmp(argv[1], "draw")) return drawverb(argc, argv);
    if (!strcmp(argv[1], "demo")) {
      int rc = rundemo(argc, argv);
      // rundemo does not print the usage itself, unlike fontverb and drawverb, so it is done here.
      if (rc == 2) fputs(usage, stderr);
      return rc;
    }
  } catch (const Failure &f) {
    fprintf(stderr, "winprobe: %s\n", f.why.c_str());
    return 1;
  }
  fputs(usage, stderr);
  return 2;
}
