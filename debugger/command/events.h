// Breakpoints and watchpoints: the event list sorted by number, the creators
// of each kind, the check that the run engine calls at every line record and
// after every instruction, listing, saving as commands, and keeping events
// across a reload.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct CallFrame;
struct FileRecord;
struct FunctionRecord;
struct LineRecord;
struct LocSpec;
struct ValueNode;

struct EventRecord {
  EventRecord *next;
  uint8_t enabled;          // a disabled event never fires
  uint8_t kind;             // 'a' 's' 'l' 't' 'd' (class C), 'A' 'R' 'W' (class D)
  uint8_t cls;              // 'C' or 'D'
  uint8_t watch;            // fires without stopping the run
  int32_t number;
  uint32_t address;         // 'a' the code address; 's' the symbol's value
  uint32_t count;           // fire on every count-th match
  uint32_t left;            // matches still to go
  uint32_t hits;            // firings of a watch event
  char *action;             // the block without braces, or the shared empty text
  uint32_t user;            // 0: an internal event
  void *object;             // 'd' 'l' class D: ValueNode; 's': name copy; 't': FileRecord
  // 't': function (or null), first line (0: any line), last line.
  FunctionRecord *func;
  uint32_t first, last;
  uint8_t *copy;            // 'd': the object's bytes as last seen
  uint8_t confined;         // its action came from a document: it runs confined
  uint32_t matched = 0;     // a code place: the check that last found the PC there,
  uint32_t matchedline = 0; // and the line it found it on
};

struct EventState {
  EventRecord *eventlist;
  EventRecord *numbered;    // the last of the events numbered 1, 2, 3 ... without a gap
  int internals;            // internal events in the list (every command purges them)
  int32_t lastbkptnum;
  EventRecord *dataevhit;   // the first data event hit since the last check reported
  int eventerror;           // 75, 76, 77 or 85 after a failed code event; 0 after success
  int changed;              // the events-changed mark (255 after a change)
  int remaking;             // a reload re-creates: silent, no update of existing events
  int runtarget;            // a run's target is made: a new internal event, the user's
                            // events at its place left as they are
  uint32_t checks;          // the run's event checks so far (queries not counted)
  int stayed;               // the turn checked ran nothing: the PC is where the last
                            // check found it
  // The line record the turn ended at when it only went on with the line
  // its frame was on (a line's second record in one pass: a for's test
  // after its start, the statement after an if on the same line): no new
  // arrival for a line event. Null when the turn reached a line afresh.
  const LineRecord *heldline;
};
extern EventState evstate;
// Runs an event command (an editor's Ok): whether it made or changed an
// event. The mark says "changed" afterwards either way.
bool EventCommandChanged(const char *command);
// An extension changed the breakpoints behind the commands.
void MarkEventsChanged(void);

// The run engine's check; with frame and line null a query.
EventRecord *checkevents(CallFrame *frame, LineRecord *line);
// The value events alone, after an instruction in code without line
// records, where no turn ends to look at them (not counted as a check).
EventRecord *checkvalueevents(CallFrame *frame);
// Drops the data hits not reported (a run begins: they were of another).
void forgetdatahits(void);
extern "C" int rmevent(int number, int report);
extern "C" int GetLastBkptNum(void);

// Creators: text is the cursor after the location (an action block may
// follow); each answers the cursor after what it used.
const char *setabsevent(const char *text, uint32_t addr, int count, int user, int watch, int enabled);
const char *setcodeevent(const char *text, const LocSpec *loc, int count, int user, int watch, int enabled,
                         int wholefunc);
const char *setsymevent(const char *text, const char *name, int count, int user, int watch, int enabled);
// These take ownership of the node.
const char *setvalueevent(const char *text, ValueNode *node, int count, int user, int watch, int enabled);
const char *setlabelevent(const char *text, ValueNode *node, int count, int user, int watch, int enabled);
const char *setdataevent(const char *text, ValueNode *node, int count, int access, int watch, int enabled);

// Finders and removers by location.
EventRecord *findabsevent(uint32_t addr);
EventRecord *findsymevent(const char *name);
EventRecord *findvalueevent(const char *text);
EventRecord *findlabelevent(uint32_t value);
int delabsevents(uint32_t addr);
int delsymevents(const char *name);
int delvalueevents(const char *text);
int dellabelevents(uint32_t value);
// Answers 1 when events went, 0 when none matched, -1 for a bad location.
int delcodeevents(const LocSpec *loc);

int setenable(int letter, int number);
void listevents(int watch);
void saveevents(FILE *file);
void purgeinternal(void);
// The listing line of an event (location text, action, flags, counts).
void putevent(const EventRecord *ev);

// The location text that reads back as the event's location.
std::string eventlocation(const EventRecord *ev, bool saved);

// The command that makes the event again, as "write /e" writes it.
std::string eventcommand(const EventRecord *ev);

// Kept across a reload: the user events as location texts.
void keepevents(void);
void remakeevents(void);
void keepmonitors(void);
void remakemonitors(void);

// Writes state as commands: 'b' events, 'm' monitors, 'f' procedures.
int writestate(const char *letters, const char *file);

// The evaluator's side of the value and data events: the node's expression
// text, address and size, its storage kind, and its release.
const char *nodetext(const ValueNode *node);
uint32_t nodeaddr(const ValueNode *node);
uint32_t nodesize(const ValueNode *node);
int nodestorage(const ValueNode *node);
// What a value event compares: the object's bytes, or a bit field's value
// (nodeseensize bytes).
uint32_t nodeseensize(const ValueNode *node);
void nodeseen(const ValueNode *node, void *out);
void nodefree(ValueNode *node);
// A name without debug information that stands for a label in code: the
// linker's name for it ("_" and the C name); "" for anything else.
std::string nodecodelabel(const ValueNode *node);
// Evaluates the expression at *cursor; null with *error set when it fails.
ValueNode *nodeeval(const char **cursor, int *error, int fetch);
// What the last evaluation chose that its text left open (one of several
// static functions of a name), or null.
const char *nodenotice(void);

// Back to no events (tests, the end of the debugger).
void freeevents(void);

// Command handlers.
const char *cmd_break(const char *args, int verbose);
const char *cmd_watch(const char *args, int verbose);
const char *cmd_dbreak(const char *args, int verbose);
const char *cmd_dwatch(const char *args, int verbose);
const char *cmd_delete(const char *args, int verbose);
const char *cmd_activ(const char *args, int verbose);
const char *cmd_deact(const char *args, int verbose);
const char *cmd_write(const char *args, int verbose);
