// The progress dialogs of a load: FILELOAD while the loader reads the file,
// DEBUGLOAD ("Building Debug Data") while the debug information is built.
// They are modeless; each advance lets Cancel and Escape act, which sets
// loadstate.cancel for the load sequence to stop at its next check.
#include <cstring>
#include <string>

#include "command/runplan.h"
#include "frame/gui.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/valfmt.h"
#include "views/loaddlg.h"
#include "views/seldlg.h"

namespace {

struct LoadProgress {
  HWND dlg;          // the open dialog, or null
  HWND bar;          // its bar control
  int barw;          // and the bar's width
  uint64_t total, done;
  int drawn;         // pixels of the done part as last painted (-1: repaint)
  uint32_t calls;    // advances since the queue was last looked at
  HBRUSH red, orange;
};
LoadProgress loadprogress;

// Advances between two looks at the queue when the bar does not move: the
// loader advances once per record, and a look costs more than a record.
const uint32_t kPumpEvery = 1024;

void settext(int id, const char *text) {
  if (loadprogress.dlg) SetDlgItemText(loadprogress.dlg, id, text ? text : "");
}

void takebar(void) {
  RECT r{};
  if (loadprogress.bar) GetClientRect(loadprogress.bar, &r);
  loadprogress.barw = r.right - r.left;
}

void repaintbar(void) {
  loadprogress.drawn = -1;
  if (!loadprogress.bar) return;
  InvalidateRect(loadprogress.bar, nullptr, TRUE);
  UpdateWindow(loadprogress.bar);
}

void paintbar(const DRAWITEMSTRUCT *di) {
  const LoadProgress &p = loadprogress;
  RECT r = di->rcItem;
  int w = ProgressWidth(r.right - r.left, p.done, p.total);
  if (p.total == 0) return;
  RECT done{r.left, r.top, r.left + w, r.bottom}, rest{r.left + w, r.top, r.right, r.bottom};
  if (w > 0) FillRect(di->hDC, &done, p.red);
  if (rest.right > rest.left) FillRect(di->hDC, &rest, p.orange);
  loadprogress.drawn = w;
}

INT_PTR CALLBACK LoadProgressProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      if (lp) SetDlgItemText(dlg, PROG_FILE, (const char *)lp);
      return TRUE;
    case WM_PAINT: PaintDialogFrames(dlg); return TRUE;
    case WM_DRAWITEM:
      if (wp == PROG_BAR && dlg == loadprogress.dlg) paintbar((const DRAWITEMSTRUCT *)lp);
      return TRUE;
    case WM_COMMAND:
      // The load sequence closes the dialog; Cancel only asks it to stop.
      if (LOWORD(wp) == IDCANCEL) CancelLoad();
      return TRUE;
    case WM_CLOSE: CancelLoad(); return TRUE;
  }
  return FALSE;
}

// The loader's progress seam while a dialog is open.
void seamopen(const char *title, uint32_t total) {
  settext(PROG_SEGMENT, title);
  settext(PROG_ADDRESS, "");
  settext(PROG_SIZE, decstr2(total));
  loadprogress.total = total;
  loadprogress.done = 0;
  repaintbar();
}

void seamfield(int which, const char *text) {
  if (which == LP_FILE) SetProgressFileText(text);
  if (which == LP_FUNCTION) SetProgressFunctionText(text);
  if (which == LP_SECTION) {
    // The section being loaded: its record holds the address and size.
    for (SectionRecord *s = dbgmodel.sectionlist; s; s = s->next)
      if (text && !strcmp(s->name, text)) {
        StartSegmentProgress(text, s->runaddr, s->size);
        return;
      }
    StartSegmentProgress(text, 0, 0);
  }
}

void closeprogress(void) {
  LoadProgress &p = loadprogress;
  if (!p.dlg) return;
  loadseam = LoadSeam{};
  DestroyWindow(p.dlg);
  DeleteObject(p.red);
  DeleteObject(p.orange);
  p = LoadProgress{};
  if (guiwnds.mainwnd) {
    EnableWindow(guiwnds.mainwnd, TRUE);
    UpdateWindow(guiwnds.mainwnd);
  }
}

void openprogress(const char *name, const char *file, uint64_t total) {
  closeprogress();
  // Batch runs have no windows to show progress in.
  if (!guiwnds.mainwnd) return;
  RegisterLoadDialogs(FrameInstance());
  HWND dlg = CreateDialogParam(FrameInstance(), name, guiwnds.mainwnd, LoadProgressProc, (LPARAM)file);
  if (!dlg) return;
  LoadProgress &p = loadprogress;
  p.dlg = dlg;
  p.bar = GetDlgItem(dlg, PROG_BAR);
  takebar();
  p.total = total;
  p.drawn = -1;
  p.red = CreateSolidBrush(RGB(255, 0, 0));
  p.orange = CreateSolidBrush(RGB(255, 128, 0));
  // The frame takes no commands while the model is half built.
  EnableWindow(guiwnds.mainwnd, FALSE);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  loadseam = LoadSeam{seamopen, AdvanceLoadProgress, seamfield};
}

// Lets the dialog's Cancel and Escape act; Escape anywhere cancels too.
void pumpprogress(void) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || (msg.message == WM_CHAR && msg.wParam == 27)) {
      CancelLoad();
      continue;
    }
    HWND d = loadprogress.dlg;
    if (d && (msg.hwnd == d || IsChild(d, msg.hwnd)) && IsDialogMessage(d, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

int ProgressWidth(int width, uint64_t done, uint64_t total) {
  if (total == 0 || width <= 0) return 0;
  if (done >= total) return width;
  return (int)((uint64_t)width * done / total);
}

HWND LoadProgressDialog(void) { return loadprogress.dlg; }

void ShowFileLoadProgress(int on, const char *name) {
  if (on)
    openprogress("FILELOAD", name, 0);
  else
    closeprogress();
}

void ShowDebugLoadProgress(int on, uint32_t total) {
  if (on)
    openprogress("DEBUGLOAD", nullptr, total);
  else
    closeprogress();
}

void SetProgressFileText(const char *text) { settext(PROG_FILE, text); }
void SetProgressFunctionText(const char *text) { settext(PROG_FUNCTION, text); }

void ClearLoadProgressTexts(void) {
  settext(PROG_FILE, "");
  settext(PROG_FUNCTION, "");
  repaintbar();
}

void StartSegmentProgress(const char *name, uint32_t address, uint32_t size) {
  if (!loadprogress.dlg) return;
  settext(PROG_SEGMENT, name);
  settext(PROG_ADDRESS, hexstr(address));
  settext(PROG_SIZE, decstr2(size));
  takebar();
  loadprogress.total = size;
  loadprogress.done = 0;
  repaintbar();
}

void ClearSegmentProgressTexts(void) {
  settext(PROG_SEGMENT, "");
  settext(PROG_ADDRESS, "");
  settext(PROG_SIZE, "");
  repaintbar();
}

void AdvanceLoadProgress(uint32_t n) {
  LoadProgress &p = loadprogress;
  if (!p.dlg) return;
  p.done += n;
  int w = ProgressWidth(p.barw, p.done, p.total);
  if (w == p.drawn && ++p.calls < kPumpEvery) return;
  p.calls = 0;
  pumpprogress();
  // The queue may have closed the dialog (the frame went).
  if (p.bar && w != p.drawn) {
    InvalidateRect(p.bar, nullptr, FALSE);
    UpdateWindow(p.bar);
  }
}

void SetVerifyProgressMode(void) {
  if (!loadprogress.dlg) return;
  SetWindowText(loadprogress.dlg, "VERIFY Load");
  settext(PROG_SEGLABEL, "Verify Segment");
}
