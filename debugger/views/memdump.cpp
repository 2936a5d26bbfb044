// Memory dumps and S-record files of the memory windows and the disassembly:
// the save dialog with its From and To fields and their hook, and the three
// writers. Counters run in 64 bits so that no writer wraps past the top of
// the address space.
#include "views/memdump.h"

#include <algorithm>
#include <cstring>

#include "command/inspect.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "sim/decode.h"
#include "frame/links.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/memwin.h"
#include "views/viewsvc.h"

// Saves a range of target memory as a disassembly listing, a value listing or S-records. A dump
// starts in dumppane, which offers the pane's bounds to AskDumpFile; the hook stores the confirmed
// fields in this variable, and dumppane copies it before WriteDumpFile hands the open file to the
// chosen writer. The hook finds the range through lCustData and hookrange, and AskDumpFile keeps
// its OPENFILENAME and name buffer static, so one dialog at a time is the rule.
// RegisterDumpDialogs has to run before the first dialog, since the templates are found by name.
DumpRange dumprange;

namespace {

// The hook reads and fills the fields by these ids, so the edit controls in the template must
// carry the same ones.
enum { ID_FROM = 721, ID_TO = 723 };

// The classic save dialog with the two address fields below it.
const DWORD kVis = WS_CHILD | WS_VISIBLE;
// The edt, lst, cmb and stc ids are the ones the old style common dialog looks up itself, so its
// controls must keep them. A label with a mnemonic stands before its field, because the dialog
// manager passes the focus from a label on to the next control that can take it.
const DLGITEMTEMPLATE kDumpItems[] = {
    {"STATIC", "File &Name:", stc3, 6, 6, 76, 9, kVis | SS_LEFT, 0},
    {"EDIT", "", edt1, 6, 16, 90, 12, kVis | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"LISTBOX", "", lst1, 6, 32, 90, 68, kVis | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0},
    {"STATIC", "&Directories:", -1, 110, 6, 92, 9, kVis | SS_LEFT, 0},
    {"STATIC", "", stc1, 110, 18, 92, 9, kVis | SS_LEFTNOWORDWRAP, 0},
    {"LISTBOX", "", lst2, 110, 32, 92, 68, kVis | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 0},
    {"STATIC", "List Files of &Type:", stc2, 6, 104, 90, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", cmb1, 6, 114, 90, 36, kVis | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"STATIC", "Dri&ves:", stc4, 110, 104, 92, 9, kVis | SS_LEFT, 0},
    {"COMBOBOX", "", cmb2, 110, 114, 92, 68, kVis | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"STATIC", "&From", 720, 6, 136, 30, 9, kVis | SS_LEFT, 0},
    {"EDIT", "", ID_FROM, 38, 134, 58, 12, kVis | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"STATIC", "&To", 722, 110, 136, 20, 9, kVis | SS_LEFT, 0},
    {"EDIT", "", ID_TO, 132, 134, 70, 12, kVis | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "OK", IDOK, 208, 6, 50, 14, kVis | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 208, 24, 50, 14, kVis | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
// Centred on the frame like every other dialog, not at its top left corner.
const DLGTEMPLATE kDump = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                           0, 0, 0, 266, 154, "Dump Data Memory", nullptr, nullptr, "Helv", 8,
                           (int)(sizeof kDumpItems / sizeof *kDumpItems), kDumpItems};

// The range of the dialog that is open.
DumpRange *hookrange;

// A field that holds a whole number (automatic base) gives its value.
bool fieldvalue(HWND dialog, int id, uint32_t *value) {
  char text[64] = "";
  int len = GetDlgItemText(dialog, id, text, sizeof text);
  // GetDlgItemText cuts a longer text to 63 characters without an error, so a length of 63 may be
  // a cut number and is refused, as is an empty field.
  if (len <= 0 || len >= (int)sizeof text - 1) return false;
  int32_t v = 0;
  // The parser has to consume the whole text; a number followed by anything it can't use stops
  // short of len and is refused.
  if (parselong(text, len, &v, 1) != len) return false;
  *value = (uint32_t)v;
  return true;
}

void hookframe(HWND dialog) {
  RECT r;
  GetClientRect(dialog, &r);
  RECT outer{r.left + 3, r.top + 3, r.right - 4, r.bottom - 4};
  RECT inner{outer.left + 4, outer.top + 4, outer.right - 5, outer.bottom - 5};
  HDC dc = GetDC(dialog);
  DrawFrame3D(dc, &outer, 1);
  DrawFrame3D(dc, &inner, 0);
  ReleaseDC(dialog, dc);
}

bool put(FILE *f, const char *text, size_t n) { return fwrite(text, 1, n, f) == n; }

// The status bar and the cursor around a dump of a memory window.
struct DumpStatus {
  // Built before the save dialog opens, so the destructor restores the status text and the cursor
  // on every way out, a cancelled dialog included.
  DumpStatus() {
    CursorWait();
    mainlink.status("Dumping Memory");
  }
  ~DumpStatus() {
    mainlink.status("Command");
    CursorStd();
  }
};

}  // namespace

extern "C" INT_PTR MemHookProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
  case WM_INITDIALOG: {
    OPENFILENAME *o = (OPENFILENAME *)lparam;
    // For the old style dialog lparam is the caller's OPENFILENAME, whose lCustData leads back to
    // the range set by AskDumpFile.
    hookrange = o ? (DumpRange *)o->lCustData : nullptr;
    if (hookrange) {
      SetDlgItemText(dialog, ID_FROM, hexstr3(hookrange->from));
      SetDlgItemText(dialog, ID_TO, hexstr3(hookrange->to));
    }
    return 1;
  }
  case WM_PAINT:
    hookframe(dialog);
    return 0;
  case WM_COMMAND:
    if (LOWORD(wparam) == IDOK) {
      uint32_t from, to;
      // Both fields are parsed before the range is stored, so a bad To can't leave a new From
      // behind. Returning 1 keeps OK from the common dialog, which stays open for a correction;
      // the 0 below lets it go on with the file name.
      if (!fieldvalue(dialog, ID_FROM, &from) || !fieldvalue(dialog, ID_TO, &to)) {
        MessageBeep(0);
        return 1;
      }
      if (hookrange) *hookrange = DumpRange{from, to};
    }
    return 0;
  }
  return 0;
}

int AskDumpFile(int kind, uint32_t from, uint32_t to, std::string *file) {
  // Set before the dialog opens, because the hook fills the two fields from it.
  dumprange = DumpRange{from, to};
  static char name[512];
  name[0] = 0;
  static OPENFILENAME o;
  o = OPENFILENAME{};
  o.lStructSize = sizeof o;
  o.hwndOwner = guiwnds.mainwnd;
  o.hInstance = FrameInstance();
  o.lpstrFilter = kind == DUMP_SREC ? "S-Record Files(*.mem)\0*.S19\0" : "Dump Files(*.mem)\0*.mem\0";
  o.nFilterIndex = 1;
  // A dump named without an extension is a dump file as its filter says.
  if (kind != DUMP_SREC) o.lpstrDefExt = "mem";
  o.lpstrFile = name;
  o.nMaxFile = 510;
  o.lpstrTitle = kind == DUMP_CODE ? "Memory Code Dump" : "Memory Data Dump";
  o.lpTemplateName = kind == DUMP_CODE ? "TEVMEM_CDUMP" : "TEVMEM_DDUMP";
  // Without OFN_EXPLORER this is the old style dialog, where the template replaces the whole
  // layout. OFN_NOCHANGEDIR keeps browsing from moving the current directory of the process.
  o.Flags = OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  o.lCustData = (LPARAM)&dumprange;
  o.lpfnHook = (LPOFNHOOKPROC)MemHookProc;
  BOOL ok = GetSaveFileName(&o);
  hookrange = nullptr;
  if (!ok) return 0;
  *file = name;
  return 1;
}

void WriteDumpFile(const std::string &file, const std::function<bool(FILE *)> &writer) {
  FILE *f = fopen(file.c_str(), "w");
  if (!f) {
    puterr("Can't write ", file.c_str(), nullptr);
    return;
  }
  CursorWait();
  bool ok = writer(f);
  // Buffered output may fail only when it is flushed here, so a full disk can show at fclose
  // although the writer succeeded.
  if (fclose(f) != 0) ok = false;
  CursorStd();
  // A file cut short is no dump.
  if (!ok) {
    remove(file.c_str());
    puterr("Can't write ", file.c_str(), nullptr);
  }
}

bool WriteCodeDump(FILE *f, uint32_t from, uint32_t to) {
  static char text[DECTEXTSIZE];
  std::string line;
  for (uint64_t a = from; a <= to;) {
    char head[16];
    int n = decode((uint32_t)a, DEC_TEXT, text);
    // A negative length counts by its size and a length of 0 as 4 bytes, so the address moves on
    // at each pass. An instruction that starts at or before to is written whole, even when its
    // bytes run past to.
    n = n < 0 ? -n : n ? n : 4;
    line.assign(head, (size_t)snprintf(head, sizeof head, "%08x  ", (unsigned)a));
    // Nine cells of two characters keep the disassembly aligned: a 4 byte instruction gives 8
    // digits and 10 blanks, and the text starts at column 28, counted from 0.
    for (int i = 0; i < 9; i++) {
      char b[4];
      if (i < n)
        line.append(b, (size_t)snprintf(b, sizeof b, "%02x", (unsigned)getbyte((uint32_t)(a + i))));
      else
        line += "  ";
    }
    line += text;
    line += '\n';
    if (!put(f, line.data(), line.size())) return false;
    a += (uint32_t)n;
  }
  return true;
}

bool WriteDataDump(FILE *f, uint32_t from, uint32_t to, int unit, int format, int bpl, int ascii) {
  if (unit != 1 && unit != 2 && unit != 4) unit = 1;
  // A bpl of 0 would never move the address on, and one below the unit would leave lines without a
  // value.
  if (bpl < unit) bpl = unit;
  const char *fmt = DumpValueFormat(unit, format);
  std::string line;
  char field[48];
  for (uint64_t a = from; a < to; a += (uint32_t)bpl) {
    uint32_t at = (uint32_t)a;
    line.assign(field, (size_t)fmtbuf(field, sizeof field, "%+08hl ", at));
    // Only whole units are printed: with bpl 10 and unit 4 the values cover 8 bytes, while the
    // ASCII part shows all 10.
    for (int i = 0; i + unit <= bpl; i += unit)
      line.append(field, (size_t)fmtbuf(field, sizeof field, fmt, DumpUnitValue(at + (uint32_t)i, unit)));
    if (ascii)
      for (int i = 0; i < bpl; i++) line += DumpAsciiChar(getbyte(at + (uint32_t)i));
    line += '\n';
    if (!put(f, line.data(), line.size())) return false;
  }
  return true;
}

int HexDigits(char *buffer, int n, uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  // Filled from the right, so n = 4 and 0x1A2 give 01A2; digits that don't fit in n are dropped.
  for (int i = n - 1; i >= 0; i--, value >>= 4) buffer[i] = digits[value & 15];
  return n;
}

bool WriteSRecords(FILE *f, uint32_t from, uint32_t to) {
  // The type is picked once from both ends, so all data records share one address width: 0xFFF0 to
  // 0x1000F is S2 throughout, with 3 address bytes. A from above to gives the end record alone.
  int type = from <= 0xFFFF && to <= 0xFFFF ? 1 : (from > 0xFFFFFF || to > 0xFFFFFF) ? 3 : 2;
  int addrbytes = type + 1;
  char rec[2 + 2 + 8 + 64 + 2 + 2];
  uint8_t data[32];
  for (uint64_t a = from; a <= to;) {
    // In 64 bits the remaining length stays right for 0 to 0xFFFFFFFF, where it needs 33 bits.
    uint32_t n = (uint32_t)std::min<uint64_t>(32, (uint64_t)to - a + 1);
    getbytes(data, (uint32_t)a, n);
    // The count covers the address, the data and the checksum byte: a full S3 record has 32 + 4 +
    // 1 = 37, written as 25.
    uint32_t count = n + (uint32_t)addrbytes + 1;
    uint32_t sum = count;
    for (int i = 0; i < addrbytes; i++) sum += (uint32_t)(a >> (8 * i)) & 0xFF;
    char *p = rec;
    *p++ = 'S';
    *p++ = (char)('0' + type);
    p += HexDigits(p, 2, count);
    p += HexDigits(p, 2 * addrbytes, (uint32_t)a);
    for (uint32_t i = 0; i < n; i++) {
      p += HexDigits(p, 2, data[i]);
      sum += data[i];
    }
    // The checksum is the complement of the low byte of the sum. One zero byte at 0x1000 sums to
    // 04 + 10 + 00 + 00 = 14, which gives EB and the line S104100000EB.
    p += HexDigits(p, 2, ~sum & 0xFF);
    *p++ = '\n';
    if (!put(f, rec, (size_t)(p - rec))) return false;
    a += n;
  }
  // Indexed by type - 1: S1 data closes with S9, S2 with S8 and S3 with S7, each with an address
  // field of the same width as its data records.
  static const char *const ends[] = {"S903FFFFFE\n", "S804FFFFFFFE\n", "S705FFFFFFFFFE\n"};
  const char *end = ends[type - 1];
  return put(f, end, strlen(end));
}

// A memory window's range (its first address to its last) asked for and
// written by the writer of the kind.
static void dumppane(HWND pane, int kind) {
  MemoryViewState *s = MemoryState(pane);
  if (runstate.running || !s) return;
  std::string file;
  // The pane's end is one past its last address, while a DumpRange includes its To.
  if (!AskDumpFile(kind, s->start, s->end - 1, &file)) return;
  DumpRange r = dumprange;
  // The range and the layout are copied into the writer, so it depends neither on dumprange nor on
  // the pane's state while it runs.
  int unit = s->unit, format = s->format, bpl = s->bpl, ascii = s->ascii;
  WriteDumpFile(file, [=](FILE *f) {
    if (kind == DUMP_CODE) return WriteCodeDump(f, r.from, r.to);
    if (kind == DUMP_DATA) return WriteDataDump(f, r.from, r.to, unit, format, bpl, ascii);
    return WriteSRecords(f, r.from, r.to);
  });
}

void DumpCodeMemory(HWND pane) { dumppane(pane, DUMP_CODE); }
void DumpDataMemory(HWND pane) { dumppane(pane, DUMP_DATA); }
void WriteSRecordFile(HWND pane) { dumppane(pane, DUMP_SREC); }

void DumpMemoryWindow(HWND pane) {
  MemoryViewState *s = MemoryState(pane);
  if (!s) return;
  DumpStatus status;
  if (s->kind == MEMKIND_CODE)
    DumpCodeMemory(pane);
  else
    DumpDataMemory(pane);
}

void WriteMemoryWindowSRecords(HWND pane) {
  DumpStatus status;
  WriteSRecordFile(pane);
}

// Both names share one layout; AskDumpFile takes the second for S-records too.
void RegisterDumpDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "TEVMEM_CDUMP", &kDump);
  RegisterDialogResource(inst, "TEVMEM_DDUMP", &kDump);
}
