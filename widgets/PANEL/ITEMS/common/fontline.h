// The font line of a panel file, shared by the label and the gage:
// FONT.NAME="<face>", then the 13 numbers of the font description.
#pragma once
#include <cstdio>
#include <string>

#include "kit.h"

// Appends the font line describing font to f.
void FontLineWrite(FILE *f, HFONT font);
// Reads a font line into lf; false (lf unchanged) when the line does not
// begin with the key or its numbers are incomplete.
bool FontLineRead(const std::string &line, LOGFONT &lf);
