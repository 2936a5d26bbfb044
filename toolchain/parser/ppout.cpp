// The preprocessed text of -e and the make dependencies of -md.
#include <cstring>
#include <string>

#include "preproc.h"
#include "parserun.h"

// Lines of the text are broken before a token once they pass this width.
enum { MAXCOLUMN = 2048, DEPWIDTH = 78 };

// This module's part of the run's state.
struct PpOutput {
  long column;            // characters since the last line end
  int pending;            // a "#line" may be due (-cr)
  long expected;          // the line the next token should have
  std::string lastname;   // the file of the last "#line" written
  int inasm;              // the text is inside an assembly block
  int started;            // the dependency target is written
  size_t width;           // of the current dependency line
};
PpOutput *make_part(PpOutput *) { return new PpOutput(); }
void drop_part(PpOutput *s) { delete s; }
static PpOutput &my() { return *parserun().ppout; }

static void put(const char *text, size_t n) {
  if (!n) return;
  fwrite(text, 1, n, parserun().files.out);
  const char *nl = (const char *)memrchr(text, '\n', n);
  my().column = nl ? (long)(text + n - nl - 1) : my().column + (long)n;
}

static void put(const char *text) { put(text, strlen(text)); }

// Checked at the first token of a line only: a "#line" must not land in
// the middle of a line joined from several.
static void syncline(const PpToken *t) {
  const char *file = current_file();
  my().pending = 0;
  if (my().lastname == file && (long)t->line == my().expected) return;
  std::string s = "#line " + std::to_string(t->line) + " \"";
  for (const char *c = file; *c; c++) {
    if (*c == '\\') s += '\\';
    s += *c;
  }
  s += "\"\n";
  put(s.data(), s.size());
  my().expected = (long)t->line;
  my().lastname = file;
}

static void writeline(const PpToken *list) {
  if (parserun().asmstate && !my().inasm) {
    put("#asm\n");
    my().inasm = 1;
  } else if (!parserun().asmstate && my().inasm) {
    put("#endasm\n");
    my().inasm = 0;
  }
  for (const PpToken *t = list; t; t = t->next) {
    if (parserun().opts.cr && my().pending) syncline(t);
    // The last token closes the line; inside an assembly block it carries
    // the block's code like the others.
    if (!t->next && (t->code == T_EOL || t->code == T_ASM)) {
      if (parserun().opts.cr) {
        put("\n");
        my().expected++;
        my().pending = 1;
      } else {
        put(t->space, t->spacelen);
      }
      put(t->text, t->len);
      my().column = 0;
      continue;
    }
    if (!my().inasm && my().column > MAXCOLUMN) put("\n");
    if (!parserun().opts.cr) {
      put(t->space, t->spacelen);
    } else if (t->spacelen) {
      size_t n = 0;
      while (n < t->spacelen && (t->space[n] == ' ' || t->space[n] == '\t')) n++;
      if (n) put(t->space, n);
      else put(" ");
    }
    put(t->text, t->len);
  }
}

void preprocess(void) {
  my().pending = parserun().opts.cr;
  while (char *line = readlogical(0)) {
    PpToken *list = processline(scanline(line));
    if (!list) continue;
    if (!parserun().opts.md) writeline(list);
    freetokens(list);
  }
  if (my().inasm && !parserun().opts.md) put("#endasm\n");
  my().inasm = 0;
  checkopen();
}

// The target comes first: the name of -o and a colon.
static void startdependencies(void) {
  if (my().started) return;
  my().started = 1;
  // Without -o the target is the object the source makes: its name with
  // ".o" for the extension, as the assembler and the driver name it.
  std::string target;
  if (parserun().opts.outname) {
    target = parserun().opts.outname;
  } else if (parserun().opts.srcname) {
    target = parserun().opts.srcname;
    const char *sep = lastdirsep(parserun().opts.srcname);
    size_t base = sep ? (size_t)(sep - parserun().opts.srcname) + 1 : 0;
    size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot <= base) dot = target.size();
    target.replace(dot, std::string::npos, ".o");
  }
  fprintf(parserun().files.out, "%s:", target.c_str());
  my().width = target.size() + 1;
}

void adddependency(const char *name) {
  if (!parserun().files.out) return;
  startdependencies();
  if (parserun().opts.xp) {
    const char *slash = strrchr(name, '/'), *back = strrchr(name, '\\');
    if (back > slash) slash = back;
    if (slash) name = slash + 1;
  }
  size_t n = strlen(name);
  if (my().width + n + 1 > DEPWIDTH) {
    fputs(" \\\n", parserun().files.out);
    my().width = n + 1;
  } else {
    my().width += n + 1;
  }
  if (strchr(name, ' ')) {
    fprintf(parserun().files.out, " \"%s\"", name);
    my().width += 2;
  } else {
    fprintf(parserun().files.out, " %s", name);
  }
}

