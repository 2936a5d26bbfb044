// The one printer, "PDF file": a device context of 300 pixels per inch
// that records text, lines and shapes per page, and writes each document
// as a PDF file at EndDoc.
#include "gdi.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace wa {

namespace {

const int kDpi = 300, kOffset = 150;

enum PrintFamily { PF_COURIER, PF_TIMES, PF_HELVETICA };   // as faceclass() orders them
struct PrintFont {
  int family = PF_COURIER;
  bool bold = false, italic = false;
  int em = 42;       // em size in printer pixels
  int ascent = 35;   // tmAscent
};

struct Item {
  enum Kind { TEXT, LINE, RECT, ELLIPSE } kind = TEXT;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::string text;
  PrintFont font;
  int avgwidth = 0, width = 0;
  COLORREF pen = 0, brush = 0;
  int penwidth = 1;
  bool outline = false, fill = false;
};

struct PrinterDC {
  bool letter = false;
  ABORTPROC abort = nullptr;
  bool indoc = false, inpage = false;
  std::string name;
  std::string output;   // DOCINFO's, empty: named after the document
  std::vector<std::vector<Item>> pages;
  int record = -1;      // index into records
};

std::unordered_map<uintptr_t, PrinterDC> printers;
std::vector<PrintedRecord> records;

PrinterDC *printer(HDC dc) {
  auto it = printers.find((uintptr_t)dc);
  return it == printers.end() ? nullptr : &it->second;
}

// US Letter when PAPERSIZE says so or, without it, /etc/papersize does.
bool letterpaper() {
  std::string word;
  if (const char *p = getenv("PAPERSIZE"); p && *p) {
    word = p;
  } else if (FILE *f = fopen("/etc/papersize", "r")) {
    char buf[64] = "";
    if (fscanf(f, "%63s", buf) == 1) word = buf;
    fclose(f);
  }
  for (char &c : word) c = (char)tolower((unsigned char)c);
  return word == "letter";
}

int physw(const PrinterDC &p) { return p.letter ? 2550 : 2480; }
int physh(const PrinterDC &p) { return p.letter ? 3300 : 3508; }

// The rows of a page as the text layer builds them: runs with the same top
// in x order, blanks before each run for the gap at its average width.
std::vector<std::string> pagerows(const std::vector<Item> &items) {
  std::vector<const Item *> runs;
  for (auto &it : items)
    if (it.kind == Item::TEXT) runs.push_back(&it);
  std::stable_sort(runs.begin(), runs.end(), [](const Item *a, const Item *b) {
    return a->y1 != b->y1 ? a->y1 < b->y1 : a->x1 < b->x1;
  });
  std::vector<std::string> rows;
  for (size_t i = 0; i < runs.size();) {
    std::string row;
    int pen = 0, y = runs[i]->y1;
    for (; i < runs.size() && runs[i]->y1 == y; i++) {
      const Item &r = *runs[i];
      int w = std::max(1, r.avgwidth);
      int blanks = std::max(0, (r.x1 - pen + w / 2) / w);
      row.append(blanks, ' ');
      row += r.text;
      pen = r.x1 + r.width;
    }
    rows.push_back(row);
  }
  return rows;
}

// ------------------------------------------------------------ PDF writing
const char *kFonts[3][4] = {
    {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
    {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
};
int fontindex(const PrintFont &f) {
  int fam = f.family >= 0 && f.family < 3 ? f.family : PF_COURIER;
  return fam * 4 + (f.bold ? 1 : 0) + (f.italic ? 2 : 0);
}

void num(std::string &out, double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.2f", v);
  size_t n = strlen(buf);
  while (n > 0 && buf[n - 1] == '0') n--;
  if (n > 0 && buf[n - 1] == '.') n--;
  out.append(buf, n);
  out += ' ';
}
void rgb(std::string &out, COLORREF c, const char *op) {
  num(out, GetRValue(c) / 255.0);
  num(out, GetGValue(c) / 255.0);
  num(out, GetBValue(c) / 255.0);
  out += op;
  out += '\n';
}
// A CP1252 text as a PDF string: WinAnsiEncoding takes the bytes as they are.
void pdfstring(std::string &out, const std::string &s) {
  out += '(';
  for (unsigned char c : s) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
  out += ')';
}

// The content stream of one page; marks the fonts it uses.
std::string pagecontent(const std::vector<Item> &items, double height, bool used[12]) {
  const double k = 72.0 / kDpi;
  auto X = [&](int x) { return (x + kOffset) * k; };
  auto Y = [&](int y) { return height - (y + kOffset) * k; };
  std::string out;
  for (auto &it : items) {
    switch (it.kind) {
    case Item::TEXT: {
      int f = fontindex(it.font);
      used[f] = true;
      rgb(out, it.pen, "rg");
      out += "BT /F" + std::to_string(f) + " ";
      num(out, it.font.em * k);
      out += "Tf 1 0 0 1 ";
      num(out, X(it.x1));
      num(out, Y(it.y1 + it.font.ascent));
      out += "Tm ";
      pdfstring(out, it.text);
      out += " Tj ET\n";
      break;
    }
    case Item::LINE:
      num(out, std::max(1, it.penwidth) * k);
      out += "w ";
      rgb(out, it.pen, "RG");
      num(out, X(it.x1));
      num(out, Y(it.y1));
      out += "m ";
      num(out, X(it.x2));
      num(out, Y(it.y2));
      out += "l S\n";
      break;
    case Item::RECT:
    case Item::ELLIPSE: {
      if (!it.outline && !it.fill) break;
      num(out, std::max(1, it.penwidth) * k);
      out += "w ";
      if (it.outline) rgb(out, it.pen, "RG");
      if (it.fill) rgb(out, it.brush, "rg");
      double l = X(it.x1), r = X(it.x2), t = Y(it.y1), b = Y(it.y2);
      if (it.kind == Item::RECT) {
        num(out, l);
        num(out, b);
        num(out, r - l);
        num(out, t - b);
        out += "re ";
      } else {
        // Four Bezier quarters around the centre.
        double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (t - b) / 2, m = 0.5523;
        auto pt = [&](double x, double y) {
          num(out, x);
          num(out, y);
        };
        pt(cx + rx, cy);
        out += "m ";
        pt(cx + rx, cy + m * ry), pt(cx + m * rx, cy + ry), pt(cx, cy + ry);
        out += "c ";
        pt(cx - m * rx, cy + ry), pt(cx - rx, cy + m * ry), pt(cx - rx, cy);
        out += "c ";
        pt(cx - rx, cy - m * ry), pt(cx - m * rx, cy - ry), pt(cx, cy - ry);
        out += "c ";
        pt(cx + m * rx, cy - ry), pt(cx + rx, cy - m * ry), pt(cx + rx, cy);
        out += "c ";
      }
      out += it.fill && it.outline ? "B\n" : it.fill ? "f\n" : "S\n";
      break;
    }
    }
  }
  return out;
}

std::string pdf(const PrinterDC &p) {
  const double k = 72.0 / kDpi;
  double w = physw(p) * k, h = physh(p) * k;
  bool used[12] = {};
  std::vector<std::string> contents;
  for (auto &page : p.pages) contents.push_back(pagecontent(page, h, used));
  // Objects: 1 catalog, 2 page tree, then a page and its content per page,
  // then the fonts used.
  std::vector<std::string> objs(2);
  int first = 3, fontbase = first + 2 * (int)p.pages.size();
  std::string fonts;
  int nf = 0;
  for (int f = 0; f < 12; f++)
    if (used[f]) fonts += "/F" + std::to_string(f) + " " + std::to_string(fontbase + nf++) + " 0 R ";
  std::string kids, media;
  num(media, w);
  num(media, h);
  media.pop_back();
  for (size_t i = 0; i < p.pages.size(); i++) {
    int pg = first + 2 * (int)i;
    kids += std::to_string(pg) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + media + "] /Resources << /Font << " + fonts +
                   ">> >> /Contents " + std::to_string(pg + 1) + " 0 R >>");
    objs.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                   "endstream");
  }
  for (int f = 0; f < 12; f++)
    if (used[f])
      objs.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kFonts[f / 4][f % 4] +
                     " /Encoding /WinAnsiEncoding >>");
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(p.pages.size()) + " >>";
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objs.size(); i++) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char buf[32];
    snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
    out += buf;
  }
  out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The file name a document gets: blanks at both ends dropped, each run of
// other characters than letters, digits, '.', '-' and '_' made one '_'.
std::string docfilename(const std::string &doc) {
  size_t b = doc.find_first_not_of(" \t"), e = doc.find_last_not_of(" \t");
  std::string name = b == std::string::npos ? "" : doc.substr(b, e - b + 1), out;
  for (char c : name) {
    bool keep = isalnum((unsigned char)c) || c == '.' || c == '-' || c == '_';
    if (keep) out += c;
    else if (out.empty() || out.back() != '_') out += '_';
  }
  return out.empty() ? "document" : out;
}

// A temporary file is private; the PDF gets the modes any new file gets.
mode_t currentumask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

bool makefolder(const std::string &dir) {
  for (size_t i = 1; i <= dir.size(); i++)
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0777);
  struct stat sb;
  return stat(dir.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// Writes the PDF beside its final name and moves it there; answers the
// path, or empty with the reason.
std::string writepdf(const PrinterDC &p, std::string &why) {
  std::string folder, target;
  if (!p.output.empty()) {
    target = p.output;
    size_t s = target.rfind('/');
    folder = s == std::string::npos ? "." : s == 0 ? "/" : target.substr(0, s);
  } else {
    const char *env = getenv(WINAPI_PRINT_DIR_ENV);
    folder = env && *env ? env : ".";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!makefolder(folder)) {
      why = folder + ": " + strerror(errno);
      return "";
    }
  }
  std::string tmp = folder + "/.tqprint-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    why = (target.empty() ? folder : target) + ": " + strerror(errno);
    return "";
  }
  std::string data = pdf(p);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += (size_t)n;
  }
  int err = done == data.size() ? 0 : errno ? errno : EIO;
  if (close(fd) != 0 && !err) err = errno;
  if (!err) chmod(tmp.c_str(), 0666 & ~currentumask());
  if (!err && !target.empty()) {
    // The program named the file: it is replaced whole, never half written.
    if (rename(tmp.c_str(), target.c_str()) != 0) err = errno;
  } else if (!err) {
    // A name made from the document never replaces a file that exists.
    std::string base = folder + "/" + docfilename(p.name);
    for (int n = 1;; n++) {
      target = base + (n > 1 ? "-" + std::to_string(n) : "") + ".pdf";
      if (link(tmp.c_str(), target.c_str()) == 0) break;
      if (errno != EEXIST || n > 9999) {
        err = errno;
        break;
      }
    }
  }
  if (err) {
    why = (target.empty() ? folder : target) + ": " + strerror(err);
    unlink(tmp.c_str());
    return "";
  }
  unlink(tmp.c_str());   // the linked name holds the file now (a no-op after rename)
  return target;
}

Item shape(Item::Kind kind, int x1, int y1, int x2, int y2) {
  Item it;
  it.kind = kind;
  it.x1 = x1;
  it.y1 = y1;
  it.x2 = x2;
  it.y2 = y2;
  return it;
}

void additem(HDC dc, Item &&it) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p || !p->inpage) return;   // drawing outside a page is lost, as on paper
  p->pages.back().push_back(std::move(it));
}

// Ends a document that will not be printed; the record stays, marked.
void dropdoc(PrinterDC &p) {
  if (p.record >= 0 && p.record < (int)records.size()) records[p.record].aborted = true;
  p.indoc = p.inpage = false;
  p.pages.clear();
  p.record = -1;
}

}  // namespace

int printercaps(HDC dc, int index) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p) return 0;
  int w = physw(*p), h = physh(*p);
  switch (index) {
  case TECHNOLOGY: return DT_RASPRINTER;
  case LOGPIXELSX:
  case LOGPIXELSY: return kDpi;
  case PHYSICALWIDTH: return w;
  case PHYSICALHEIGHT: return h;
  case PHYSICALOFFSETX:
  case PHYSICALOFFSETY: return kOffset;
  case HORZRES: return w - 2 * kOffset;
  case VERTRES: return h - 2 * kOffset;
  case HORZSIZE: return (int)std::lround((w - 2 * kOffset) * 25.4 / kDpi);
  case VERTSIZE: return (int)std::lround((h - 2 * kOffset) * 25.4 / kDpi);
  case BITSPIXEL: return 24;
  case PLANES: return 1;
  case NUMCOLORS: return -1;
  }
  return 0;
}

// The pen and brush a printer DC draws with, as the page takes them.
static void penof(const DCRec *d, Item &it) {
  GdiObj *o = gdiobj(d->st.pen, OBJ_PEN);
  it.outline = o && o->pen.style != PS_NULL;
  if (it.outline) {
    it.pen = o->pen.color;
    it.penwidth = std::max(1, o->pen.width);
  }
}
static void brushof(const BrushRec *b, Item &it) {
  it.fill = b && b->style != BS_NULL;
  if (it.fill) it.brush = b->syscolor >= 0 ? GetSysColor(b->syscolor) : b->color;
}

bool printtext(HDC dc, FontRec &f, int x, int y, const unsigned char *s, int n, long long width) {
  if (!isprinter(dc) || n <= 0) return isprinter(dc);
  Item it = shape(Item::TEXT, x, y, (int)(x + width), y);
  it.text.assign((const char *)s, n);
  it.font.family = faceclass(f.lf);
  it.font.bold = f.lf.lfWeight >= 600;
  it.font.italic = f.lf.lfItalic != 0;
  it.font.em = f.s;
  it.font.ascent = f.tm.tmAscent;
  it.avgwidth = f.tm.tmAveCharWidth;
  it.width = (int)width;
  it.pen = dcrec(dc)->st.textcolor;
  additem(dc, std::move(it));
  return true;
}

bool printline(HDC dc, int x1, int y1, int x2, int y2) {
  DCRec *d = dcrec(dc);
  if (!d || !d->printer) return false;
  Item it = shape(Item::LINE, lx(d, x1), ly(d, y1), lx(d, x2), ly(d, y2));
  penof(d, it);
  if (it.outline) additem(dc, std::move(it));
  return true;
}

bool printshape(HDC dc, int kind, int l, int t, int r, int b) {
  DCRec *d = dcrec(dc);
  if (!d || !d->printer) return false;
  Item it = shape(kind == PR_ELLIPSE ? Item::ELLIPSE : Item::RECT, lx(d, std::min(l, r)), ly(d, std::min(t, b)),
                  lx(d, std::max(l, r)), ly(d, std::max(t, b)));
  penof(d, it);
  GdiObj *o = gdiobj(d->st.brush, OBJ_BRUSH);
  brushof(o ? &o->brush : nullptr, it);
  additem(dc, std::move(it));
  return true;
}

bool printfill(HDC dc, RECT r, const BrushRec *b, bool frame) {
  DCRec *d = dcrec(dc);
  if (!d || !d->printer) return false;
  Item it = shape(Item::RECT, lx(d, r.left), ly(d, r.top), lx(d, r.right), ly(d, r.bottom));
  brushof(b, it);
  if (frame) {
    // A frame is the brush's colour one pixel wide.
    it.outline = it.fill;
    it.pen = it.brush;
    it.fill = false;
  }
  additem(dc, std::move(it));
  return true;
}

void printerdelete(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p) return;
  if (p->indoc) dropdoc(*p);
  printers.erase((uintptr_t)dc);
}

std::vector<PrintedRecord> printedrecords() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return records;
}

void resetprinting() {
  std::lock_guard<wa::LayerMutex> g(mx);
  printers.clear();
  records.clear();
}

}  // namespace wa

using namespace wa;

// The printer's own font, Courier 10 points: kept like a stock object, as
// no program deletes what it did not make.
static HFONT printerfont() {
  static HFONT font;
  if (!font || !gdiobj(font, OBJ_FONT)) {
    LOGFONT lf{};
    lf.lfHeight = -42;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    strcpy(lf.lfFaceName, "Courier");
    GdiObj o;
    o.type = OBJ_FONT;
    o.stock = true;
    o.font = makefont(lf);
    font = (HFONT)newgdiobj(std::move(o));
  }
  return font;
}

HDC CreateDC(LPCSTR, LPCSTR device, LPCSTR, const void *) {
  if (!device || strcasecmp(device, "PDF file") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  HDC dc = newprinterdc(printerfont());
  printers[(uintptr_t)dc].letter = letterpaper();
  return dc;
}

int StartDoc(HDC dc, const DOCINFO *di) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  // cbSize says which fields the caller filled: a field beyond it may be
  // stray memory, and a name read from there would name a stray file.
  const int named = (int)(offsetof(DOCINFO, lpszDocName) + sizeof di->lpszDocName),
            outnamed = (int)(offsetof(DOCINFO, lpszOutput) + sizeof di->lpszOutput);
  if (!p || p->indoc || !di || di->cbSize < named) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  p->indoc = true;
  p->inpage = false;
  p->pages.clear();
  // Both names are copied now: the caller's buffers may be gone by EndDoc.
  p->name = di->lpszDocName ? di->lpszDocName : "";
  p->output = di->cbSize >= outnamed && di->lpszOutput ? di->lpszOutput : "";
  PrintedRecord r;
  r.name = p->name;
  records.push_back(r);
  p->record = (int)records.size() - 1;
  return p->record + 1;
}

int StartPage(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p || !p->indoc || p->inpage) return SP_ERROR;
  p->inpage = true;
  p->pages.emplace_back();
  return 1;
}

int EndPage(HDC dc) {
  ABORTPROC proc;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    PrinterDC *p = printer(dc);
    if (!p || !p->inpage) return SP_ERROR;
    p->inpage = false;
    records[p->record].pages.push_back(pagerows(p->pages.back()));
    proc = p->abort;
    if (proc) records[p->record].abortcalls++;
  }
  // The abort procedure runs without the lock: it pumps messages.
  if (proc && !proc(dc, 0)) {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (PrinterDC *p = printer(dc); p && p->indoc) dropdoc(*p);
    return SP_APPABORT;
  }
  return 1;
}

int EndDoc(HDC dc) {
  PrinterDC copy;
  int rec;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    PrinterDC *p = printer(dc);
    if (!p || !p->indoc) return SP_ERROR;
    if (p->inpage) {
      p->inpage = false;
      records[p->record].pages.push_back(pagerows(p->pages.back()));
    }
    copy = *p;
    rec = p->record;
    p->indoc = false;
    p->pages.clear();
    p->record = -1;
  }
  std::string why, path = writepdf(copy, why);
  std::lock_guard<wa::LayerMutex> g(mx);
  if (path.empty()) {
    fprintf(stderr, "print: cannot write %s\n", why.c_str());
    fflush(stderr);
    return SP_ERROR;
  }
  if (rec >= 0 && rec < (int)records.size()) records[rec].output = path;
  return 1;
}

int AbortDoc(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p || !p->indoc) return SP_ERROR;
  dropdoc(*p);
  return 1;
}

int SetAbortProc(HDC dc, ABORTPROC proc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  PrinterDC *p = printer(dc);
  if (!p) return SP_ERROR;
  p->abort = proc;
  return 1;
}
