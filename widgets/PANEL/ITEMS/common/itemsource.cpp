/*
 * Evaluates debugger expressions to unsigned 32-bit numbers, and fills combo boxes from name lists
 * and reads their selection back.
 */
#include "itemsource.h"

#include <cstdlib>
#include <cstring>

uint32_t ItemEvaluate(const char *text) {
  int isdouble = 0;
  int32_t v32 = 0;
  double v64 = 0;
  if (!text || tev.Expression(1, text, &isdouble, &v32, &v64) != 0) return 0xffffffffu;
  if (!isdouble) return (uint32_t)v32;
  // Written as a negated comparison so that NaN, which compares false with everything, also ends
  // here.
  if (!(v64 > 0)) return 0;
  if (v64 >= 4294967295.0) return 0xffffffffu;
  return (uint32_t)v64;
}

bool ItemFillNames(HWND dlg, int id, char *list, const std::string &chosen) {
  if (!list) return false;
  bool any = false;
  int sel = 0;
  for (const char *p = list; *p; p += strlen(p) + 1) {
    int at = (int)SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, (LPARAM)p);
    // In a sorted box the position returned can differ from the order of the list.
    if (chosen == p) sel = at;
    any = true;
  }
  free(list);
  SendDlgItemMessage(dlg, id, CB_SETCURSEL, (WPARAM)sel, 0);
  return any;
}

std::string ItemComboText(HWND dlg, int id) {
  char t[1024] = "";
  int at = (int)SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
  // The length reported excludes the NUL, hence the strict comparison.
  if (at >= 0 && SendDlgItemMessage(dlg, id, CB_GETLBTEXTLEN, (WPARAM)at, 0) < (LRESULT)sizeof t)
    SendDlgItemMessage(dlg, id, CB_GETLBTEXT, (WPARAM)at, (LPARAM)t);
  return t;
}
