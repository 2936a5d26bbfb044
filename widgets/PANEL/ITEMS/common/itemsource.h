// What the items that read a value from a source of the debugger share:
// the expression's result as a number and the name lists of the dialogs.
#pragma once
#include <cstdint>
#include <string>

#include "kit.h"

// Expression(1, text): the 32-bit result, a floating one saturated
// (negative and NaN 0, past the range 0xffffffff); a text that does not
// evaluate reads 0xffffffff.
uint32_t ItemEvaluate(const char *text);
// The names of a list (NUL-separated, an empty name at the end) into a
// combo box and the list freed; chosen (or else the first) selected.
// False when the list is null or empty.
bool ItemFillNames(HWND dlg, int id, char *list, const std::string &chosen);
// The selected text of a combo box, "" when none.
std::string ItemComboText(HWND dlg, int id);
