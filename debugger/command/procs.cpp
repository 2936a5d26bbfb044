// The list of user procedures: defining with the line editor, listing,
// printing, saving and removing.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/script.h"

// Keeps the user procedures in one linked list, in the order they were defined, which is also the
// order of listing and saving. defproc adds or edits a record, and unlinkproc frees it together
// with its body lines. A procedure whose running field is set is neither edited nor removed.
Procedure *procs;

Procedure *findproc(const char *name) {
  for (Procedure *p = procs; p; p = p->next)
    if (strcmp(p->name, name) == 0) return p;
  return nullptr;
}

// Walks the links instead of the records, so the head needs no case of its own. Callers check
// running first, because the body is freed here.
static void unlinkproc(Procedure *proc) {
  for (Procedure **link = &procs; *link; link = &(*link)->next)
    if (*link == proc) {
      *link = proc->next;
      break;
    }
  freelines(proc->body);
  free(proc);
}

void defproc(const char *name) {
  std::string n(skipblanks(name));
  while (!n.empty() && isblankch(n.back())) n.pop_back();
  // The first character must be a letter or an underscore: "2x" is refused, while " my_proc " has
  // already lost its blanks and passes.
  bool valid = !n.empty() && (isalpha((unsigned char)n[0]) || n[0] == '_');
  for (char c : n) valid = valid && isnamech(c);
  if (!valid) {
    puterr(GetErrorText(MSG_INCORRECT_FUNCTION_NAME), "\n", nullptr);
    return;
  }
  Procedure *proc = findproc(n.c_str());
  if (proc && proc->running) {
    // Its body lines are being read: editing would pull them away.
    puterr(proc->name, GetErrorText(MSG_CANNOT_REMOVE_ON_LINE), "\n", nullptr);
    return;
  }
  if (!proc) {
    // The name lies in the record's own block, with room for its NUL, so one free releases both.
    proc = (Procedure *)calloc(1, sizeof(Procedure) + n.size() + 1);
    if (!proc) return;
    memcpy(proc->name, n.c_str(), n.size() + 1);
    Procedure **link = &procs;
    while (*link) link = &(*link)->next;
    *link = proc;
  }
  lineedit(&proc->body);
  // Leaving the editor with no lines removes the procedure, whether it is new or was there before.
  if (!proc->body) unlinkproc(proc);
}

void listprocs(void) {
  for (Procedure *p = procs; p; p = p->next) putmsg("    ", p->name, "\n", nullptr);
}

// Answers the position after the name, where the caller can read on, or null when no procedure has
// that name.
const char *printproc(const char *text) {
  const char *end = text;
  while (isnamech(*end)) end++;
  Procedure *proc = findproc(std::string(text, (size_t)(end - text)).c_str());
  if (!proc) return nullptr;
  putmsg(proc->name, ":\n", nullptr);
  int n = 0;
  for (TextLine *l = proc->body; l; l = l->next) putmsg(std::to_string(++n).c_str(), ": ", l->text, "\n", nullptr);
  return end;
}

void saveprocs(FILE *f) {
  for (Procedure *p = procs; p; p = p->next) {
    fprintf(f, "c %s\n", p->name);
    for (TextLine *l = p->body; l; l = l->next) fprintf(f, "%s\n", l->text);
  }
}

void delprocs(const char *name) {
  bool all = !name || !*name;
  for (Procedure *p = procs, *next; p; p = next) {
    // Read now, because unlinkproc frees p.
    next = p->next;
    if (!all && strcmp(p->name, name) != 0) continue;
    if (p->running)
      puterr(p->name, GetErrorText(MSG_CANNOT_REMOVE_ON_LINE), "\n", nullptr);
    else
      unlinkproc(p);
  }
}
