// Script statements and user procedures, file channels and pause.
#pragma once
#include <cstdio>

struct TextLine;

// A user procedure: a named list of command lines, in definition order.
struct Procedure {
  Procedure *next;
  int running;      // calls of it under way: it is neither removed nor edited then
  TextLine *body;
  char name[];
};
extern Procedure *procs;
// Procedure bodies running now (nested calls counted).
extern int procdepth;

Procedure *findproc(const char *name);
// Defines or edits the procedure with the line editor (engine input); an
// empty body removes it.
void defproc(const char *name);
void listprocs(void);
// Prints the procedure named by the leading name of text; answers the text
// after the name, or null when no procedure has that name.
const char *printproc(const char *text);
// Each procedure as "c name" and its body lines.
void saveprocs(FILE *f);
// Removes the named procedure, or every one for a null or empty name; a
// running procedure stays and is reported.
void delprocs(const char *name);

// Characters of procedure names and statement words.
bool isnamech(char c);
// The end of the command at p: its ';' or the '}' of the enclosing block
// (quoted texts and the command's own braces, such as an event's action,
// passed over).
const char *commandend(const char *p);
// Walks text as doblock would run it, running nothing, and asks allowed
// about every command, also those of the blocks inside a command (an
// event's action). False at the first command refused or a syntax error;
// reports nothing.
bool checkstatements(const char *text, bool (*allowed)(const char *command));
// The end of a command that failed at rest: no view refresh, and the
// statement after it (its ';', or the rest of the enclosing block) still runs.
const char *commandfailed(const char *rest);

// File channels: numbered open files of the command language.
const char *cmd_fopen(const char *args, int verbose);
const char *cmd_fclose(const char *args, int verbose);
const char *cmd_rewind(const char *args, int verbose);
const char *cmd_remove(const char *args, int verbose);
const char *cmd_fwrite(const char *args, int verbose);
const char *cmd_fread(const char *args, int verbose);
const char *cmd_pause(const char *args, int verbose);
// Closes every channel (the end of a run, tests).
void closechannels(void);
