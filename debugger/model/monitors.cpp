// The monitor list.
#include "model/monitors.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "model/sink.h"
#include "model/callbacks.h"

MonitorState monstate;
MonitorViews monviews;

static char storedformat(int f) {
  if (f == 's' || f == 'c') return (char)toupper(f);
  return (char)f;
}

static void freeentry(MonitorEntry *m) {
  freemoncopies(m);
  free(m->text);
  free(m->expr);
  FreeNode(m, nullptr);
}

void freemoncopies(MonitorEntry *parent) {
  while (MonitorEntry *c = parent->expand) {
    parent->expand = c->sibling;
    freeentry(c);
  }
}

MonitorEntry *copymonitor(MonitorEntry *parent, const char *expr) {
  MonitorEntry *c = (MonitorEntry *)AllocNode(sizeof(MonitorEntry), nullptr);
  *c = *parent;
  c->next = nullptr;
  c->text = nullptr;
  c->number = 0;
  c->item = nullptr;
  c->expand = c->sibling = nullptr;
  c->expr = strdup(expr);
  MonitorEntry **link = &parent->expand;
  while (*link) link = &(*link)->sibling;
  *link = c;
  return c;
}

void setmonexpr(MonitorEntry *m, const char *expr) {
  char *copy = strdup(expr);
  free(m->expr);
  m->expr = copy;
}

static MonitorEntry *newentry(const char *expr, int format) {
  // The lowest number not in use, and its place in the list.
  int32_t n = 1;
  MonitorEntry **link = &monstate.list;
  while (*link && (*link)->number == n) {
    link = &(*link)->next;
    n++;
  }
  MonitorEntry *m = (MonitorEntry *)AllocNode(sizeof(MonitorEntry), *link);
  m->expr = strdup(expr);
  m->number = n;
  m->on = 1;
  m->format = storedformat(format);
  *link = m;
  return m;
}

static void showentry(MonitorEntry *m) {
  if (monviews.windowopen && monviews.windowopen()) {
    if (monviews.insertitems) monviews.insertitems(m);
  } else if (monviews.createwindow) {
    monviews.createwindow();
  }
}

MonitorEntry *addmonitor(const char *expr, int format) {
  for (MonitorEntry *m = monstate.list; m; m = m->next)
    if (strcmp(m->expr, expr) == 0) {
      m->format = storedformat(format);
      return m;
    }
  MonitorEntry *m = newentry(expr, format);
  showentry(m);
  return m;
}

MonitorEntry *addmemmonitor(const char *addrtext, uint32_t value, int unitid) {
  char unit = unitid == 927 ? 'b' : unitid == 928 ? 'w' : 'l';
  char suffix[3] = {'.', unit, 0};
  std::string_view t(addrtext);
  char *expr = (char *)malloc(t.size() + 5);
  snprintf(expr, t.size() + 5, "[%s]%s", addrtext, suffix);
  MonitorEntry *m = nullptr;
  for (MonitorEntry *e = monstate.list; e && !m; e = e->next)
    if (strcmp(e->expr, expr) == 0) m = e;
  if (!m) {
    m = newentry(expr, 'x');
    showentry(m);
  }
  free(expr);
  m->format = 'x';
  m->unit = unit;
  m->addr = value;
  monupdate();
  return m;
}

int delmonitor(int n) {
  for (MonitorEntry **link = &monstate.list; *link;) {
    MonitorEntry *m = *link;
    if (n != -1 && m->number != n) {
      link = &m->next;
      continue;
    }
    if (monviews.removeitem) monviews.removeitem(m);
    *link = m->next;
    freeentry(m);
    if (n != -1) return 1;
  }
  if (n == -1) return 1;
  ReportError(MSG_MONITOR_NOT_FOUND);
  return 0;
}

int delmonexpr(const char *expr) {
  for (MonitorEntry *m = monstate.list; m; m = m->next)
    if (strcmp(m->expr, expr) == 0) return delmonitor(m->number);
  return 0;
}

// The window's items go with their entries: an item left behind would name
// freed memory at the next refresh or when the window closes.
void freemonitors(void) {
  while (MonitorEntry *m = monstate.list) {
    if (monviews.removeitem) monviews.removeitem(m);
    monstate.list = m->next;
    freeentry(m);
  }
}

std::string monitorcommand(const MonitorEntry *m) {
  std::string s = "monit ";
  if (m->format && m->format != ' ') {
    s += '/';
    s += (char)tolower((unsigned char)m->format);
    s += ' ';
  }
  return s + (m->expr ? m->expr : "");
}

void savemonitors(FILE *file) {
  for (MonitorEntry *m = monstate.list; m; m = m->next) fprintf(file, "%s\n", monitorcommand(m).c_str());
}

void monupdate(void) {
  if (monviews.datamemupdate) monviews.datamemupdate(0);
  if (monviews.variablesupdate) monviews.variablesupdate();
  bool open = monviews.windowopen && monviews.windowopen();
  if ((monstate.list || open) && monviews.updateitems) monviews.updateitems();
  if (monviews.registersupdate) monviews.registersupdate();
  CallUpdateFunctions(4);
  monstate.pending = 0;
}

void monflush(void) {
  if (monviews.flushitems) monviews.flushitems();
}

void monrefresh(int direction) {
  if (direction == 0)
    monstate.suppress++;
  else if (monstate.suppress > 0)
    monstate.suppress--;
  monstate.pending = 1;
  if (monstate.suppress == 0) monupdate();
}

static MonitorEntry *finditem(MonitorEntry *m, void *item) {
  for (; m; m = m->next ? m->next : nullptr) {
    if (m->item == item) return m;
    for (MonitorEntry *c = m->expand; c; c = c->sibling)
      if (MonitorEntry *f = finditem(c, item)) return f;
  }
  return nullptr;
}

MonitorEntry *findmonitem(void *item) {
  if (!item) return nullptr;
  return finditem(monstate.list, item);
}

const char *monformat(void *item) {
  static char pair[3];
  MonitorEntry *m = findmonitem(item);
  pair[0] = m && m->format ? m->format : ' ';
  pair[1] = m && m->unit ? m->unit : ' ';
  pair[2] = 0;
  return pair;
}
