// Whether two names, or a name and an open file, are one file: for the
// programs that refuse to write an output over one of their inputs.
#pragma once

// True when name designates the file open on descriptor fd (a command
// file being read, whatever name found it).
bool isopenfile(const char *name, int fd);
// As samefile (support.h), and also two names of one file yet to be made
// (one folder, one name): two outputs of a run that would end as one file.
bool samedestination(const char *a, const char *b);
