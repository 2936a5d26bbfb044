// The interrupt table that extensions load from an interrupt description
// file and show in a dialog: one vector number and description a line.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "support.h"

namespace {

enum { MAXINTERRUPTS = 128, PIECE = 255, ID_LIST = 106, ID_CLOSE = 304 };

// The current table; null before the first load that succeeded.
InterruptEntry *interrupts;

void freelist(InterruptEntry *e) {
  while (e) {
    InterruptEntry *next = e->link;
    free(e->description);
    free(e);
    e = next;
  }
}

// Comments (';' first), lines that begin with their end and empty lines.
bool skipped(const char *line) { return line[0] == ';' || line[0] == '\n' || line[0] == '\r' || line[0] == 0; }

InterruptEntry *newentry(const char *line) {
  InterruptEntry *e = (InterruptEntry *)calloc(1, sizeof(InterruptEntry));
  if (!e || !line) return e;
  char text[PIECE];
  snprintf(text, sizeof text, "%s", line);
  text[strcspn(text, "\r\n")] = 0;
  char *p;
  e->vector = (int32_t)strtol(text, &p, 0);
  p += strspn(p, " \t");
  e->description = strdup(p);
  if (!e->description) {
    free(e);
    return nullptr;
  }
  return e;
}

// The entries of the file in order, ended by a node without description;
// null when memory runs out.
InterruptEntry *readlist(FILE *f) {
  InterruptEntry *head = nullptr, **tail = &head;
  char line[PIECE];
  while (fgets(line, sizeof line, f)) {
    if (skipped(line)) continue;
    if (!(*tail = newentry(line))) {
      freelist(head);
      return nullptr;
    }
    tail = &(*tail)->link;
  }
  if (!(*tail = newentry(nullptr))) {
    freelist(head);
    return nullptr;
  }
  return head;
}

INT_PTR CALLBACK ShowInterruptsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
  case WM_INITDIALOG:
    for (InterruptEntry *e = interrupts; e && e->description; e = e->link) {
      char head[16];
      snprintf(head, sizeof head, "0x%x ", (unsigned)e->vector);
      std::string line = std::string(head) + e->description;
      SendDlgItemMessage(dlg, ID_LIST, LB_ADDSTRING, 0, (LPARAM)line.c_str());
    }
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wp) == ID_CLOSE) EndDialog(dlg, 1);
    else if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

const DWORD kVis = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kShowItems[] = {
    {"STATIC", "Vector", -1, 8, 6, 40, 9, kVis | SS_LEFT, 0},
    {"STATIC", "Description", -1, 52, 6, 120, 9, kVis | SS_LEFT, 0},
    {"LISTBOX", "", ID_LIST, 8, 18, 200, 110, kVis | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 0},
    {"BUTTON", "&Close", ID_CLOSE, 83, 134, 50, 14, kVis | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE kShow = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                           0, 0, 0, 216, 156, "Interrupt Vectors", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kShowItems / sizeof *kShowItems), kShowItems};

}  // namespace

InterruptEntry *LoadInterrupts(const char *file) {
  // Only a regular file: a FIFO or a device would block or never end.
  FILE *f = file ? openregular(file, "rb", LLONG_MAX) : nullptr;
  if (!f) {
    MessageBox(nullptr, file ? file : "", "Can't open INTERRUPT file ", MB_OK);
    return nullptr;
  }
  int count = 0;
  char line[PIECE];
  while (fgets(line, sizeof line, f))
    if (!skipped(line)) count++;
  if (count > MAXINTERRUPTS) {
    MessageBox(nullptr, "Too Many Interrupts (Max 128)", "Interrupts", MB_OK);
    fclose(f);
    return nullptr;
  }
  rewind(f);
  // The old table stays until the new one is whole.
  InterruptEntry *list = readlist(f);
  fclose(f);
  if (!list) return nullptr;
  freelist(interrupts);
  interrupts = list;
  return interrupts;
}

void ShowInterrupts(void) {
  DialogBoxParam(FrameInstance(), "TEVSHOWIT", guiwnds.mainwnd, ShowInterruptsProc, 0);
}

void RegisterInterruptDialog(HINSTANCE inst) { RegisterDialogResource(inst, "TEVSHOWIT", &kShow); }
