// The path editor PATHEDIT: a reusable editor of a '|'-separated list of
// directories (the source path through ShowPathDialog in views/srcfile.h,
// the extension path through its own caller).
#pragma once
#include <string>

#include "winapi.h"

// The controls of PATHEDIT.
enum {
  PATH_LIST = 101, PATH_APPEND = 102, PATH_BEFORE = 103, PATH_AFTER = 104, PATH_REMOVE = 105, PATH_EDIT = 107,
  PATH_SELECT = 108, PATH_OK = 109, PATH_CANCEL = 110
};

// Runs PATHEDIT, owned by owner, on the entries of path. After OK (1) out
// holds the list's entries joined with '|' (empty for an empty list); after
// Cancel, Escape or the close button (0) out is left as it was. The caller
// applies the result: the editor changes no setting itself.
int EditPathList(HWND owner, const std::string &path, std::string &out);

// Widens the horizontal extent of the dialog's list box to the pixel width
// of text when the text is wider than both its client width and its extent.
void UpdateListBoxExtent(HWND dialog, int listid, const char *text);
