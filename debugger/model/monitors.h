// Monitors: expressions (or memory cells) whose values the monitor window
// shows and refreshes after every command and stop, numbered from 1 with the
// lowest free number, and the refresh that follows a change of target state.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct MonitorEntry {
  MonitorEntry *next;
  char *text;               // the last text shown (heap), or null
  int32_t number;           // 0 for an expansion copy
  int32_t on;
  int32_t error;            // of the last evaluation
  uint32_t addr;            // memory monitors
  char unit;                // 'b', 'w', 'l' for memory monitors, else 0
  char format;              // 0 or ' ' for the default; 'S' and 'C' upper case
  uint8_t cls;              // storage class of the last result
  void *item;               // the monitor tree item
  MonitorEntry *expand, *sibling;   // expansion copies of the window
  char *expr;               // the expression (heap): the window may lengthen it
};

struct MonitorState {
  MonitorEntry *list;       // by number
  int suppress;             // monrefresh suppressions
  int pending;              // a refresh is due
};
extern MonitorState monstate;

// The monitor window and the other views monupdate refreshes; each may be
// null until its view exists.
struct MonitorViews {
  int (*windowopen)(void);
  void (*createwindow)(void);
  void (*insertitems)(MonitorEntry *entry);
  void (*removeitem)(MonitorEntry *entry);
  void (*updateitems)(void);
  void (*flushitems)(void);   // a refresh the window put off, now
  void (*datamemupdate)(int flag);
  void (*variablesupdate)(void);
  void (*registersupdate)(void);
};
extern MonitorViews monviews;

MonitorEntry *addmonitor(const char *expr, int format);
MonitorEntry *addmemmonitor(const char *addrtext, uint32_t value, int unitid);
int delmonitor(int n);
int delmonexpr(const char *expr);
void freemonitors(void);
void savemonitors(FILE *file);
// The command that makes the monitor again, without a line end.
std::string monitorcommand(const MonitorEntry *m);
void monupdate(void);
void monrefresh(int direction);
// The end of a command file: the window's refresh it put off comes now.
void monflush(void);
MonitorEntry *findmonitem(void *item);
// Expansion copies of the monitor window: a copy of the parent with its own
// expression, number 0, no text and no copies of its own, appended to the
// parent's list; freemoncopies frees a parent's copies at every depth.
MonitorEntry *copymonitor(MonitorEntry *parent, const char *expr);
void freemoncopies(MonitorEntry *parent);
// Replaces an entry's expression text.
void setmonexpr(MonitorEntry *m, const char *expr);
const char *monformat(void *item);
