// Printing a text that a caller hands over line by line (TevPrintFile, an
// export declared in api/contract/tevapi.h), with the modeless progress dialog
// AbortPrnt whose Cancel stops it.
#pragma once
#include "winapi.h"

// The controls of ABORTPRNT.
enum { PRINT_CANCEL = 100, PRINT_LABEL = 101, PRINT_TITLE = 102 };
// The help context while AbortPrnt is open.
enum { PRINT_HELPID = 23 };

struct PrintState {
  int abort;        // set by AbortPrnt's Cancel
  HWND dialog;      // AbortPrnt while it is open
  int endpage;      // the result of the last end of a page
  WORD savedhelp;   // the help context AbortPrnt found
  int helpset;      // AbortPrnt's own help context is in force
};
extern PrintState printstate;
