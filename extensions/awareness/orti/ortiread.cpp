// The ORTI reader: lines with their comments removed, three readers over
// them (character, word, quoted text), and a recursive descent over the
// subset of the grammar the awareness uses. The first error writes its line
// into ORTI.LOG and abandons the whole parse.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "orti.h"
#include "winapi.h"

OrtiModel ortimodel;

namespace {

// The reader's state for one parse.
struct OrtiReader {
  FILE *in;
  FILE *log;
  char line[1024];      // at most 1023 characters a line, as read
  size_t pos, len;      // cursor and length of the current line
  int lineno;
  int incomment;        // a block comment carries over to the next line
  std::string token;
};
OrtiReader rd;

// Abandons the parse: caught by ReadOrtiFile only.
struct OrtiError {
  int number;
};

const char *const typewords[] = {"",      "UINT8",   "INT8",  "UINT16", "INT16",  "UINT32", "INT32",
                                 "UINT64", "INT64", "FLOAT", "ADDRESS", "STRING", "ENUM",   "CTYPE"};

int typecode(const std::string &w) {
  for (int i = 1; i <= ORTI_CTYPE; i++)
    if (w == typewords[i]) return i;
  return 0;
}

[[noreturn]] void fail(int number, const char *first, const std::string &second) {
  if (rd.log) {
    if (number == 2 || number == 10) fprintf(rd.log, "!!!!!#ERROR %d: %s%s\n", number, first, second.c_str());
    else fprintf(rd.log, "!!!!!#ERROR %d at line %d: %s%s\n", number, rd.lineno, first, second.c_str());
  }
  throw OrtiError{number};
}

std::string currentline() { return std::string(rd.line, rd.len); }

bool blank(char c) { return isspace((unsigned char)c) != 0; }

// Blanks out comments, the block-comment flag carrying over lines; quotes
// are not looked at.
void uncomment() {
  for (size_t i = 0; i < rd.len; i++) {
    char *c = rd.line;
    if (rd.incomment) {
      if (c[i] == '*' && i + 1 < rd.len && c[i + 1] == '/') {
        c[i] = c[i + 1] = ' ';
        i++;
        rd.incomment = 0;
      } else {
        c[i] = ' ';
      }
    } else if (c[i] == '/' && i + 1 < rd.len && c[i + 1] == '/') {
      rd.len = i;
      c[i] = 0;
      return;
    } else if (c[i] == '/' && i + 1 < rd.len && c[i + 1] == '*') {
      c[i] = c[i + 1] = ' ';
      i++;
      rd.incomment = 1;
    }
  }
}

// The next physical line (or the next piece of a longer one); false at the
// end of the file.
bool nextline() {
  if (!rd.in || !fgets(rd.line, sizeof rd.line, rd.in)) {
    rd.len = rd.pos = 0;
    rd.line[0] = 0;
    return false;
  }
  rd.lineno++;
  rd.len = strlen(rd.line);
  if (rd.len && (rd.line[rd.len - 1] == '\n' || rd.line[rd.len - 1] == '\r')) rd.line[--rd.len] = 0;
  rd.pos = 0;
  uncomment();
  return true;
}

// Skips blanks over lines; false at the end of the file.
bool skipblanks() {
  for (;;) {
    while (rd.pos < rd.len && blank(rd.line[rd.pos])) rd.pos++;
    if (rd.pos < rd.len) return true;
    if (!nextline()) return false;
  }
}

// The next character other than a blank, taken when asked; 0 at the end.
char nextchar(bool take) {
  if (!skipblanks()) return 0;
  char c = rd.line[rd.pos];
  if (take) rd.pos++;
  return c;
}

bool delimiter(char c) { return blank(c) || strchr(",;=[]{}", c) != nullptr; }

// The next word into rd.token; false at the end of the file.
bool word() {
  rd.token.clear();
  if (!skipblanks()) return false;
  size_t start = rd.pos++;
  while (rd.pos < rd.len && !delimiter(rd.line[rd.pos])) rd.pos++;
  rd.token.assign(rd.line + start, rd.pos - start);
  return true;
}

// A quoted text on the current line (after reading the next one if this one
// is used up), as written with its quotes; empty when none starts here.
std::string quoted() {
  if (rd.pos >= rd.len) nextline();
  while (rd.pos < rd.len && blank(rd.line[rd.pos])) rd.pos++;
  if (rd.pos >= rd.len || rd.line[rd.pos] != '"') return "";
  size_t start = rd.pos++;
  while (rd.pos < rd.len && rd.line[rd.pos] != '"') rd.pos++;
  if (rd.pos < rd.len) rd.pos++;
  return std::string(rd.line + start, rd.pos - start);
}

// A quoted text as stored: without its first and last character.
std::string unquote(const std::string &raw) { return raw.size() < 2 ? std::string() : raw.substr(1, raw.size() - 2); }

bool expect(const char *w) { return word() && rd.token == w; }

// The last link of each list appended to in this parse, so that a list of
// many objects grows in constant time per object; a link that is no longer
// the end (or a list not seen yet) is found by walking.
std::unordered_map<void *, void *> lastlinks;

template <typename T>
void append(T **head, T *node) {
  T **slot = head;
  auto it = lastlinks.find(head);
  if (it != lastlinks.end() && !*(T **)it->second) slot = (T **)it->second;
  while (*slot) slot = &(*slot)->next;
  *slot = node;
  lastlinks[head] = &node->next;
}

void version() {
  OrtiVersion &v = ortimodel.version;
  if (!expect("{")) fail(400, "Wrong Version specification needs { not: ", rd.token);
  if (!expect("KOIL")) fail(401, "Wrong Version specification needs KOIL not: ", rd.token);
  if (!expect("=")) fail(401, "Wrong Version specification needs = not: ", rd.token);
  if (!word()) fail(402, "Wrong Version KOIL specification", "");
  v.koil = rd.token;
  if (!expect(";")) fail(403, "Wrong KOIL specification needs ; not: ", rd.token);
  if (!expect("OSSEMANTICS")) fail(404, "Wrong VERSION specification needs OSSEMANNTICS not: ", rd.token);
  if (!expect("=")) fail(405, "Wrong OSSEMANTICS specification needs = not: ", rd.token);
  if (!word()) fail(406, "EMPTY OSSEMANTICS specification", "");
  v.semantics1 = rd.token;
  if (!expect(",")) fail(407, "Wrong OSSEMANTICS specification needs , not: ", rd.token);
  if (!word()) fail(408, "WRONG OSSEMANTICS specification", "");
  v.semantics2 = rd.token;
  if (!expect(";") || !expect("}") || !expect(";")) fail(409, "INCORRECT VERSION Specification", "");
  printf("\nVERSION {\n");
  printf("\tKOIL=%s;\n", v.koil.c_str());
  printf("\tSEMANTICS=%s,%s\n\t};\n\n", v.semantics1.c_str(), v.semantics2.c_str());
  fflush(stdout);
}

// An attribute's name and its optional ", description"; the word after them
// is left in rd.token.
void namedescription(OrtiAttribute *a) {
  word();
  a->name = rd.token;
  word();
  if (rd.token == ",") {
    std::string d = quoted();
    a->hasdescription = !d.empty();
    a->description = unquote(d);
    word();
  }
}

// "[" items "]" name [, description] ";" after ENUM and its base.
void enumeration(OrtiAttribute *a) {
  OrtiEnum *e = new OrtiEnum{};
  append(&ortimodel.enums, e);
  a->enumeration = e;
  std::string base = quoted();
  if (!base.empty()) {
    e->base = ORTI_BASE_CTYPE;
    e->ctype = unquote(base);
    if (!expect("[")) fail(300, "Missing '[' for ENUM: ", rd.token);
  } else {
    word();
    if (int code = typecode(rd.token)) {
      e->base = code;
      if (!expect("[")) fail(300, "Missing '[' for ENUM: ", rd.token);
    } else if (rd.token != "[") {
      fail(300, "Missing '[' for ENUM: ", rd.token);
    }
  }
  for (;;) {
    std::string name = quoted();
    if (name.empty()) fail(304, "Missing field Name for ENUM ", "");
    if (!expect("=")) fail(303, "Missing '=' for ENUM: ", rd.token);
    OrtiEnumItem *item = new OrtiEnumItem{};
    append(&e->items, item);
    item->name = unquote(name);
    item->line = rd.lineno;
    std::string value = quoted();
    if (!value.empty()) {
      item->valuetext = unquote(value);
    } else {
      word();
      item->valuetext = rd.token;
    }
    word();
    if (rd.token == ",") continue;
    if (rd.token == "]") break;
    fail(301, "Missing ']' for ENUM: ", rd.token);
  }
  namedescription(a);
  if (rd.token != ";") fail(302, "Missing ';' for ENUM: ", rd.token);
}

// One declaration of a type section, its first word in rd.token.
void declaration(OrtiObjectType *t) {
  OrtiAttribute *a = new OrtiAttribute{};
  append(&t->attributes, a);
  a->line = rd.lineno;
  if (rd.token == "TOTRACE") {
    a->totrace = 1;
    if (!word()) fail(201, "Incomplete Field ", "");
  }
  int code = typecode(rd.token);
  if (!code) fail(200, "Wrong type: ", rd.token);
  if (code == ORTI_UINT64 || code == ORTI_INT64) return;   // kind 0, no name
  a->kind = code;
  if (code == ORTI_ENUM) return enumeration(a);
  namedescription(a);
  if (rd.token != ";") fail(1000, "Wrong type specification", currentline());
}

OrtiObjectType *findtype(const std::string &name) {
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next)
    if (t->name == name) return t;
  return nullptr;
}

void typesection(const std::string &name) {
  OrtiObjectType *t = findtype(name);
  if (!t) {
    t = new OrtiObjectType{};
    t->name = name;
    append(&ortimodel.types, t);
  }
  if (!expect("{")) fail(100, "Incorrect OS Specification", "Missing '{'");
  for (;;) {
    if (!word()) fail(101, "Missing '}' ", " In OS Specification");
    if (rd.token == "}") break;
    declaration(t);
  }
  if (!expect(";")) fail(102, "Missing ; for ", " OS Specification");
}

void instancesection(const std::string &type) {
  OrtiObjectType *t = findtype(type);
  if (!t) fail(12, "Illegal Object FOR IMPLEMENATION: ", currentline());
  if (!word()) fail(1000, "Missing OS name ", "in OS definition");
  OrtiInstance *inst = new OrtiInstance{};
  inst->name = rd.token;
  append(&t->instances, inst);
  if (!expect("{")) fail(1001, "Missing '{' ", "in OS definition");
  for (;;) {
    if (!word()) fail(1002, "Missing '}' ", " In OS Definition");
    if (rd.token == "}") break;
    OrtiAttribute *a = t->attributes;
    while (a && (a->kind == 0 || a->name != rd.token)) a = a->next;
    if (!a) fail(1004, "Illegal PARAMETER for ", " OS Definition");
    if (!expect("=")) fail(1005, "Missing '=' for ", " OS Definition");
    std::string formula = quoted();
    if (formula.empty()) fail(1006, "Parameter definition error in ", " OS Definition");
    OrtiValue *v = new OrtiValue{};
    v->attribute = a;
    v->formula = unquote(formula);
    v->line = rd.lineno;
    append(&inst->values, v);
    if (!expect(";")) fail(1007, "Missing ';' in ", " OS Definition");
  }
  if (!expect(";")) fail(1003, "Missing ; for ", " OS Definition");
}

void parse(const char *path) {
  rd.in = fopen(path, "r");
  if (!rd.in) fail(2, "can't open file: ", path);
  word();
  if (rd.token == "VERSION") {
    version();
    word();
  }
  if (rd.token != "IMPLEMENTATION") fail(10, "Missing:", " IMPLEMENTATION SPECIFICATION");
  if (!word()) fail(11, "Missing name", " for IMPLEMENTATION");
  if (rd.log) fprintf(rd.log, "\nIMPLEMENTATION: %s\n", rd.token.c_str());
  // The word after the name stands for "{" and is not checked.
  if (!word()) fail(11, "Incomplete Specification for IMPLEMENTATION:", currentline());
  for (;;) {
    if (!word()) fail(11, "Incomplete Specification for IMPLEMENTATION:", currentline());
    if (rd.token == "}") break;
    typesection(rd.token);
  }
  if (nextchar(true) != ';') fail(14, "Missing ;", " for IMPLEMENTATION");
  if (rd.log) fprintf(rd.log, "\nIMPLEMENTATION: DONE\n\n");
  while (word()) instancesection(rd.token);
}

}  // namespace

void OrtiBox(const std::string &text) {
  MessageBox(nullptr, text.c_str(), "Error", MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
}

const char *OrtiTypeWord(int kind) { return kind >= 1 && kind <= ORTI_CTYPE ? typewords[kind] : ""; }

namespace {
// Deletes a list, giving each node to inner first.
template <typename T, typename F>
void freelist(T *n, F inner) {
  while (n) {
    T *next = n->next;
    inner(n);
    delete n;
    n = next;
  }
}
void nothing(void *) {}
}  // namespace

void FreeOrtiModel(void) {
  lastlinks.clear();
  freelist(ortimodel.types, [](OrtiObjectType *t) {
    freelist(t->attributes, nothing);
    freelist(t->instances, [](OrtiInstance *i) { freelist(i->values, nothing); });
  });
  freelist(ortimodel.enums, [](OrtiEnum *e) { freelist(e->items, nothing); });
  ortimodel = OrtiModel{};
}

int ReadOrtiFile(const char *path) {
  // A parse starts from an empty model: nothing of an earlier one survives.
  FreeOrtiModel();
  rd = OrtiReader{};
  lastlinks.clear();
  rd.log = fopen("ORTI.LOG", "w");
  if (!rd.log) OrtiBox("Can't create ORTI.LOG");
  if (rd.log) fprintf(rd.log, "FILE: %s \n", path);
  int result = 0;
  try {
    parse(path);
    DumpOrtiModel();
  } catch (const OrtiError &e) {
    result = e.number;
    FreeOrtiModel();
  }
  if (rd.in) fclose(rd.in);
  if (rd.log) fclose(rd.log);
  rd.in = rd.log = nullptr;
  return result;
}

// The dump goes on in the log that the reader keeps open.
void DumpOrtiModel(void) {
  FILE *log = rd.log;
  if (!log) return;
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next) {
    fprintf(log, "\nOBJECT: %s \n", t->name.c_str());
    for (OrtiInstance *i = t->instances; i; i = i->next) {
      fprintf(log, "\n\tINSTANCE: %s \n", i->name.c_str());
      for (OrtiValue *v = i->values; v; v = v->next) {
        const OrtiAttribute *a = v->attribute;
        const char *desc = a->hasdescription ? a->description.c_str() : "(null)";
        fprintf(log, a->totrace ? "\t\tTOTRACE %s " : "\t\t%s ", a->name.c_str());
        if (a->kind != ORTI_ENUM) {
          fprintf(log, "(%s) %s \"%s\"\n", OrtiTypeWord(a->kind), v->formula.c_str(), desc);
          continue;
        }
        const OrtiEnum *e = a->enumeration;
        if (e->base == 0) fprintf(log, "(%s", "ENUM");
        else if (e->base == ORTI_BASE_CTYPE) fprintf(log, "(%s %s", "ENUM", e->ctype.c_str());
        else fprintf(log, "(%s %s", "ENUM", OrtiTypeWord(e->base));
        fputc('[', log);
        for (const OrtiEnumItem *it = e->items; it; it = it->next)
          fprintf(log, "\n\t\t\t%s=%s%s", it->name.c_str(), it->valuetext.c_str(), it->next ? "," : "");
        fprintf(log, "\n\t\t\t]) %s \"%s\"\n", v->formula.c_str(), desc);
      }
    }
  }
}
