// The monitor list.
#include "model/monitors.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/sink.h"
#include "model/callbacks.h"

MonitorState monstate;
MonitorViews monviews;

// Indexes of the list, kept with it so that adding one of many monitors
// costs no walk of the others: the entries by number (the list's order),
// the numbers below the highest that are free, and the entries by their
// expression (two entries may come to share one when the window lengthens
// an expression; a lookup takes the lower number, as a walk of the list
// would).
namespace {
std::map<int32_t, MonitorEntry *> bynumber;
std::set<int32_t> freenumbers;
std::unordered_multimap<std::string, MonitorEntry *> byexpr;

MonitorEntry *findexpr(const char *expr) {
  MonitorEntry *found = nullptr;
  auto range = byexpr.equal_range(expr);
  for (auto i = range.first; i != range.second; ++i)
    if (!found || i->second->number < found->number) found = i->second;
  return found;
}

void unindexexpr(MonitorEntry *m) {
  auto range = byexpr.equal_range(m->expr);
  for (auto i = range.first; i != range.second; ++i)
    if (i->second == m) {
      byexpr.erase(i);
      return;
    }
}

// The entry leaves the list (its predecessor's link given) and the indexes.
void unlinkentry(MonitorEntry **link) {
  MonitorEntry *m = *link;
  *link = m->next;
  unindexexpr(m);
  bynumber.erase(m->number);
  if (bynumber.empty() || m->number > bynumber.rbegin()->first) {
    // The highest went: free numbers above the new highest are no gaps.
    int32_t top = bynumber.empty() ? 0 : bynumber.rbegin()->first;
    freenumbers.erase(freenumbers.upper_bound(top), freenumbers.end());
  } else {
    freenumbers.insert(m->number);
  }
}
}  // namespace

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
  // Only entries of the list are indexed; an expansion copy is not.
  bool listed = m->number > 0 && bynumber.count(m->number) && bynumber[m->number] == m;
  if (listed) unindexexpr(m);
  free(m->expr);
  m->expr = copy;
  if (listed) byexpr.emplace(m->expr, m);
}

static MonitorEntry *newentry(const char *expr, int format) {
  // The lowest number not in use, and its place in the list: after the
  // entry with the next lower number.
  int32_t n = 1;
  if (!freenumbers.empty()) {
    n = *freenumbers.begin();
    freenumbers.erase(freenumbers.begin());
  } else if (!bynumber.empty()) {
    n = bynumber.rbegin()->first + 1;
  }
  auto below = bynumber.lower_bound(n);
  MonitorEntry **link = below == bynumber.begin() ? &monstate.list : &std::prev(below)->second->next;
  MonitorEntry *m = (MonitorEntry *)AllocNode(sizeof(MonitorEntry), *link);
  m->expr = strdup(expr);
  m->number = n;
  m->on = 1;
  m->format = storedformat(format);
  *link = m;
  bynumber.emplace(n, m);
  byexpr.emplace(m->expr, m);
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
  if (MonitorEntry *m = findexpr(expr)) {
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
  MonitorEntry *m = findexpr(expr);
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

// The window's items go with their entries: an item left behind would name
// freed memory at the next refresh or when the window closes. They go last
// first, which the tree does without moving the items before them.
void freemonitors(void) {
  if (monviews.removeitem)
    for (auto i = bynumber.rbegin(); i != bynumber.rend(); ++i) monviews.removeitem(i->second);
  bynumber.clear();
  freenumbers.clear();
  byexpr.clear();
  while (MonitorEntry *m = monstate.list) {
    monstate.list = m->next;
    freeentry(m);
  }
}

int delmonitor(int n) {
  if (n == -1) {
    freemonitors();
    return 1;
  }
  auto found = bynumber.find(n);
  if (found == bynumber.end()) {
    ReportError(MSG_MONITOR_NOT_FOUND);
    return 0;
  }
  // The list is in the order of the numbers: the predecessor is the entry
  // with the next lower number.
  MonitorEntry **link = found == bynumber.begin() ? &monstate.list : &std::prev(found)->second->next;
  MonitorEntry *m = *link;
  if (monviews.removeitem) monviews.removeitem(m);
  unlinkentry(link);
  freeentry(m);
  return 1;
}

int delmonexpr(const char *expr) {
  MonitorEntry *m = findexpr(expr);
  return m ? delmonitor(m->number) : 0;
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
