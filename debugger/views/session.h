// Session and layout files: the arrangement of the windows (*.lyt), and with
// it the loaded program, the source path, the memory windows, the events and
// the monitors (*.ssn), written and read as INI text.
#pragma once
#include <string>

#include "winapi.h"

// While a session file is read: a memory window created then goes to
// memrect (MDI client coordinates) when the arrangement is free.
struct SessionState {
  int loading;
  int placemem;
  RECT memrect;
};
extern SessionState sessionstate;

// Writes a session (session 1) or layout (0) file; answers 0 when the file
// could not be written (an older file of that name is then left whole).
int SaveSessionFile(const char *file, int session);
// Reads one; a file without [Windows] Tev is refused and changes nothing.
void LoadSessionFile(const char *file, int session);
// File > Load Session (131), Save Session (132), Load Layout (133), Save
// Layout (134): the file dialog, then the file.
void SessionFileCommand(int id, int session);

// The name as the session commands use it: "./" before a name without a
// folder separator.
std::string SessionFileName(const std::string &name);
// A name split at its last '/' or '\' (':' may be part of a name here):
// the folder (empty without a separator) and the rest.
void SplitFileName(const std::string &name, std::string *dir, std::string *base);
