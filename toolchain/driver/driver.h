// The compiler driver: options, configuration file, compiler macros and the
// chain of steps (parser, generator, optimizer, assembler) run per file.
#pragma once
#include <string>
#include <vector>

#include "support.h"

// Everything the command line, the configuration file and the compiler
// macros set. Lists hold the command line's entries first.
struct DriverOptions {
  argword parseropts[ARGLIST_CAP + 1];   // -p
  argword genopts[ARGLIST_CAP + 1];      // -g
  argword optopts[ARGLIST_CAP + 1];      // -o
  argword asmopts[ARGLIST_CAP + 1];      // -a
  argword defines[ARGLIST_CAP + 1];      // -d
  argword includes[ARGLIST_CAP + 1];     // -i
  argword selects[ARGLIST_CAP + 1];      // +name
  argword macrodefs[ARGLIST_CAP + 1];    // -m, configuration file only
  const char *errdir;    // -ce
  const char *lstdir;    // -cl
  const char *objdir;    // -co
  const char *cfgfile;   // -f
  const char *tmpdir;    // -t
  int allc;              // -ec
  int eclipse;           // -eg
  int alls;              // -es
  int prefixexe;         // -ex
  int errfiles;          // -e
  int listing;           // -l
  int noopt;             // -no
  int onlyana;           // -sa
  int onlydeps;          // -sm
  int onlypre;           // -sp
  int onlyasm;           // -s
  int verbose;           // -v
  int noexec;            // -x
  int parent;            // -wa
  int message;           // -wb
};
extern DriverOptions driveropts;

// One "-m name:fields" definition of the configuration file.
struct CompilerMacro {
  CompilerMacro *next;
  const char *name;
  int applied;
  int nfields;
  char **fields;   // parser, generator, optimizer, assembler option, then exclusive macros
};
extern CompilerMacro *compilermacros;   // newest first

struct DriverState {
  std::string dir;    // the driver's directory with its last "/"
  std::string base;   // the driver's file name up to its first "."
  std::string tmp1;   // the temporary files, empty until made
  std::string tmp2;
  int exitcode;
};
extern DriverState driverstate;

void init_options(void);
void parse_command_line(int *argc, char ***argv);
void read_configuration(void);
// Frees what read_configuration made (the options point into it), for a
// program that reads several settings files in one process.
void release_configuration(void);
void apply_macros(void);
// Ends the driver with a word of help when an optimizer option given with
// -o is a file name (a gcc user's "-o prog.out"): the optimizer would refuse it.
void check_optimizer_options(void);

// Runs the steps of one operand; returns nonzero when the file failed.
int run_file(const char *name);
// Removes the temporary files and ends the driver.
[[noreturn]] void finish(int code);

// The step's runtime splits its command text into arguments: blanks separate
// words, double quotes group and are removed, backslashes are literal except
// before a double quote (2n give n; 2n+1 give n and a literal quote). The
// first word, the program, takes no backslash rule.
void splitcommand(const std::string &cmd, std::string &program, std::vector<std::string> &args);
