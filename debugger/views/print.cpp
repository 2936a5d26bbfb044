// TevPrintFile: the print dialog, a document of the caller's lines, page by
// page, and the progress dialog with its abort procedure.
#include "views/print.h"

#include <string>

#include "command/messages.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "views/viewdlgs.h"

PrintState printstate;

namespace {

const char kPrintFailed[] = "Error while Printing, Print Cancelled";

void leavehelp() {
  if (!printstate.helpset) return;
  LeaveDialogHelp(printstate.savedhelp);
  printstate.helpset = 0;
}

void paintframes(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  RECT c;
  GetClientRect(dlg, &c);
  RECT raised{c.left + 3, c.top + 3, c.right - 3, c.bottom - 3};
  DrawFrame3D(dc, &raised, 0);
  RECT sunken{raised.left + 4, raised.top + 4, raised.right - 5, raised.bottom - 5};
  DrawFrame3D(dc, &sunken, 1);
  EndPaint(dlg, &ps);
}

INT_PTR CALLBACK AbortPrntProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    printstate.savedhelp = EnterDialogHelp(PRINT_HELPID);
    printstate.helpset = 1;
    SetDlgItemText(dlg, PRINT_TITLE, lp ? (const char *)lp : "MF.C");
    SetFocus(GetDlgItem(dlg, PRINT_CANCEL));
    return FALSE;
  case WM_PAINT: paintframes(dlg); return TRUE;
  case WM_COMMAND:
    if (LOWORD(wp) == PRINT_CANCEL || LOWORD(wp) == IDCANCEL) {
      leavehelp();
      printstate.abort = 1;
      return TRUE;
    }
    return FALSE;
  case WM_CLOSE:
    // Closing the progress window stops the printing as Cancel does.
    SendMessage(dlg, WM_COMMAND, PRINT_CANCEL, 0);
    return TRUE;
  }
  return FALSE;
}

// Pumps the thread's messages, the progress dialog's first, until there are
// none or printing was cancelled; answers whether printing may go on.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG m;
  while (!printstate.abort && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Not ours to take: the main loop sees it again once printing ends.
      PostQuitMessage((int)m.wParam);
      break;
    }
    if (printstate.dialog && IsDialogMessage(printstate.dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return !printstate.abort;
}

// The text without up to two trailing line ends: the source's text may be a
// constant, so a copy is trimmed.
void trimmed(const char *text, std::string &line) {
  line.assign(text);
  for (int i = 0; i < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); i++) line.pop_back();
}

}  // namespace

extern "C" int TevPrintFile(const char *title, PrintLineSource source, void *arg, void *user) {
  HWND main = guiwnds.mainwnd;
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = main;
  pd.Flags = PD_RETURNDC | PD_DISABLEPRINTTOFILE | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlg(&pd) || !pd.hDC) return 0;
  HDC dc = pd.hDC;
  printstate.abort = 0;
  printstate.endpage = 1;
  SetAbortProc(dc, PrintAbortProc);
  std::string docname = std::string(" Printing ") + (title ? title : "");
  DOCINFO di{};
  di.cbSize = sizeof di;
  di.lpszDocName = docname.c_str();
  if (StartDoc(dc, &di) <= 0) {
    DeleteDC(dc);
    puterr(kPrintFailed, nullptr);
    return 1;
  }
  RegisterViewDialogs(FrameInstance());
  printstate.dialog = CreateDialogParam(FrameInstance(), "ABORTPRNT", main, AbortPrntProc, (LPARAM)title);
  if (printstate.dialog) ShowWindow(printstate.dialog, SW_SHOW);
  if (main) EnableWindow(main, FALSE);

  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int lineheight = tm.tmHeight + tm.tmExternalLeading;
  if (lineheight < 1) lineheight = 1;
  int perpage = GetDeviceCaps(dc, VERTRES) / lineheight;
  if (perpage < 1) perpage = 1;
  INT tabstop = lookcfg.tabwidth * (tm.tmMaxCharWidth > 0 ? tm.tmMaxCharWidth : 1);

  std::string line;
  int row = 0;           // lines on the open page; 0: no page open
  bool failed = false;
  int first = 1;
  while (const char *text = source ? source(first, arg, user) : nullptr) {
    first = 0;
    if (row == 0) {
      if (StartPage(dc) <= 0) {
        failed = true;
        break;
      }
    }
    trimmed(text, line);
    // Line n of a page lies n - 1 line heights down, so that a full page
    // holds all its lines.
    if (!line.empty()) TabbedTextOut(dc, 0, row * lineheight, line.data(), (int)line.size(), 1, &tabstop, 0);
    if (++row == perpage) {
      row = 0;
      printstate.endpage = EndPage(dc);
      if (printstate.endpage <= 0 || printstate.abort) break;
    }
  }
  if (row > 0) printstate.endpage = EndPage(dc);
  if (failed || printstate.endpage <= 0 || printstate.abort) {
    AbortDoc(dc);
    puterr(kPrintFailed, nullptr);
  } else if (EndDoc(dc) <= 0) {
    puterr(kPrintFailed, nullptr);
  }
  if (main) EnableWindow(main, TRUE);
  if (printstate.dialog) DestroyWindow(printstate.dialog);
  printstate.dialog = nullptr;
  leavehelp();
  DeleteDC(dc);
  return 1;
}
