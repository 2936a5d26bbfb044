// Inspection, memory and value commands, source listings, the system command
// and the services they share: the memory dump lines and fill, the source
// line reader with its listings, and the printed call stack.
#pragma once
#include <cstdint>

struct LocSpec;
struct CallFrame;

// Option groups: letters after '/', several groups one after another; a group
// ends at a blank or control character, DEL, ':' or ';'. take(letter, &cursor)
// answers 1 when it knew the letter (it may move the cursor past more text),
// 0 for an unknown letter ("Unknown Option " and the rest is reported here),
// -1 after reporting an error of its own. Answers the text after the options,
// or null after an error.
typedef int (*OptionTaker)(void *user, char letter, const char **cursor);
const char *readoptions(const char *p, OptionTaker take, void *user);

// Memory.
void DumpMemoryLines(uint32_t start, uint32_t end, int unit, int format, int ascii);
// What the dump lines and the data dump files share: the formatter's text of
// one value (unit 1, 2 or 4; format 1 binary, 2 octal, 3 decimal, 4
// hexadecimal) with its blank, a unit read from target memory (bytes and
// halfwords unsigned), and the character column's character of a byte.
const char *DumpValueFormat(int unit, int format);
int32_t DumpUnitValue(uint32_t addr, int unit);
char DumpAsciiChar(uint8_t byte);
void FillTargetMemory(uint32_t from, uint32_t to, int unit, int verify, int32_t value, int random);
const char *cmd_dump(const char *args, int verbose);
const char *cmd_fill(const char *args, int verbose);
const char *cmd_mm(const char *args, int verbose);

// Values and monitors.
const char *cmd_update(const char *args, int verbose);
const char *cmd_monit(const char *args, int verbose);

// Source text and listings. getsrcline answers a static buffer that the next
// call overwrites, or null past the end of the file; a null file closes the
// open one; line 0 is the next line.
char *getsrcline(const char *file, int line);
int openpath(const char *name, int binary);
void listfuncsrc(void);
void listsource(int withcode, LocSpec *where, int counts, int reset);
// Tab width of the listings (8 without a settings file).
extern int srctabwidth;
const char *cmd_print(const char *args, int verbose);
const char *cmd_perf(const char *args, int verbose);

// Inspection and window commands.
const char *cmd_wregs(const char *args, int verbose);
const char *cmd_stack(const char *args, int verbose);
const char *cmd_wstack(const char *args, int verbose);
const char *cmd_frame(const char *args, int verbose);
const char *cmd_move(const char *args, int verbose);
const char *cmd_disa(const char *args, int verbose);
const char *cmd_cmdwin(const char *args, int verbose);
const char *cmd_maximize(const char *args, int verbose);
const char *cmd_minimize(const char *args, int verbose);
const char *cmd_files(const char *args, int verbose);
const char *cmd_funcs(const char *args, int verbose);
const char *cmd_vars(const char *args, int verbose);
// The text of a stack entry for a frame of the core: the function's name and
// its parameters as the variable printer shows them. Leaves the frame
// current on that core.
char *stackentrytext(CallFrame *frame, int core);

// The system command.
void RunSystemCommand(const char *text);
const char *cmd_sys(const char *args, int verbose);
