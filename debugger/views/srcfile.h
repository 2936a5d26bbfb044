// Source files of the views: finding them along the source path, reading
// them whole and colouring them for the source views.
#pragma once
#include <cstdio>
#include <string>

#include "winapi.h"

struct FileRecord;

// Opens name for binary reading along the source path: each entry up to an
// empty one, then the name as given when it is rooted ('/', '\' or a drive
// letter), else "./" and the name. found receives the path that opened.
FILE *OpenSourcePath(const char *name, std::string *found);
// The search with its report: when nothing opens and ask is set, inside a
// command file puterr with cantopen and the name; outside one the PATH
// question, whose Yes runs the path editor and searches again as long as
// the editor changed the path.
FILE *SearchSourceFile(const char *name, const char *cantopen, int ask, std::string *found);
// Reads an open file whole (and closes it); false when it cannot be held.
bool ReadSourceWhole(FILE *f, const char *name, std::string &text);

// The coloured view text of a raw source by kind (SRC_C, SRC_ASM, else
// plain); file gives the #define and typedef names of a C file. Heap text.
char *TokeniseSource(const char *name, const char *raw, size_t size, int kind, FileRecord *file);
// LoadSourceFile for a file record; found receives the path it came from.
char *LoadFileRecordSource(FileRecord *file, int ask, std::string *found);
// The value text of the file's #define of word, or null; show puts it in a
// message box.
const char *ShowDefinePopup(FileRecord *file, const char *word, HWND owner, int show);
// 1 when word names a typedef among the file-scope symbols of the file or,
// failing that, of any file.
int IsTypedefName(FileRecord *file, const char *word, HWND owner, int show);
// Runs the path editor: 1 after OK, 0 after Cancel.
int ShowPathDialog(void);
