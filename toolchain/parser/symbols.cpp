// Symbols in their name lists, labels, the file symbol lists and the
// end-of-unit pass that writes the file-level objects and declarations.
#include "decl.h"
#include "writer.h"
#include "parserun.h"

#include <vector>

// Symbol records come from chunks, given back together at the run's end;
// a released record is reused through the free list.
enum { CHUNKSYMBOLS = 256 };
struct SymbolChunk {
  SymbolChunk *next;
  Symbol recs[CHUNKSYMBOLS];
};

// This module's part of the run's state.
struct SymbolsState {
  Symbol *freelist;
  SymbolChunk *chunks;   // the newest first; its records from used on are free
  int used;
  int labelcounter = 1;
};
SymbolsState *make_part(SymbolsState *) { return new SymbolsState(); }
void drop_part(SymbolsState *s) {
  while (s->chunks) s->chunks = (SymbolChunk *)freeblock(s->chunks, s->chunks->next);
  delete s;
}
static SymbolsState &my() { return *parserun().symbols; }

Symbol *lookup(const Name *name, Symbol *list, Symbol *stop) {
  if (!name || !nameflag((Name *)name)) return nullptr;
  for (Symbol *s = list; s && s != stop; s = s->next)
    if (s->name == name && !(s->flags & SF_HIDDEN)) return s;
  return nullptr;
}

Symbol *newsym(Symbol **list, Name *name, int cls, TypeRec *type) {
  Symbol *s = my().freelist;
  if (s) {
    my().freelist = s->next;
    *s = Symbol{};
  } else {
    SymbolsState &m = my();
    if (!m.chunks || m.used == CHUNKSYMBOLS) {
      m.chunks = (SymbolChunk *)newblock(sizeof(SymbolChunk), m.chunks);
      m.used = 0;
    }
    s = &m.chunks->recs[m.used++];   // zeroed by newblock
  }
  s->name = name;
  s->cls = (uint8_t)cls;
  s->type = type;
  s->declline = (uint32_t)current_line();
  if (name) nameflag(name) = 1;
  s->next = *list;
  *list = s;
  return s;
}

Symbol *freesyms(Symbol *first, Symbol *stop) {
  while (first && first != stop) {
    Symbol *n = first->next;
    first->next = my().freelist;
    my().freelist = first;
    first = n;
  }
  return stop;
}

int newlabel(void) {
  my().labelcounter += 2;
  // Label numbers are 16 bits in the intermediate file: past the last one the
  // file cannot be written right, and every further label would say so again.
  if (my().labelcounter > 65535) {
    report("file too large for label information (limit %d labels); split it into several files", 32767);
    fatalend();
  }
  return my().labelcounter;
}

void reportat(const char *format, const Symbol *s, uint32_t line, uint16_t column) {
  LexToken at{};
  at.code = T_IDENT;
  at.line = line;
  at.column = column;
  at.length = (uint16_t)namelen(s);
  const LexToken *was = parserun().diag.cur;
  parserun().diag.cur = &at;
  report(format, namelen(s), namechars(s));
  parserun().diag.cur = was;
}

void addfilesymbol(Symbol *s) {
  if (s->infile || (s->mods & M_INLINE)) return;
  FileRecord *f = parserun().source.current;
  if (!f) return;
  s->infile = true;
  s->filenext = f->symbols;
  f->symbols = s;
}

// The size an object is written with: 0 for void, without a message.
static uint32_t objectsize(const Symbol *s) { return s->type->code == TY_VOID ? 0 : sizeoftype(s->type); }

// A complete type of one byte, asked without messages.
static bool bytesized(const TypeRec *t) {
  while (t->code == TY_ARRAY && t->dim == 1) t = t->base;
  t = underlying(t);
  return t->code == TY_CHAR || t->code == TY_UCHAR || (isaggregate(t->code) && t->members && t->size == 1) ||
         (t->code == TY_PTR && (t->ptrmods & M_SPACE) == M_TINY);
}

static bool pending(const Symbol *s) {
  return (s->flags & SF_FILELEVEL) && !(s->flags & SF_WRITTEN) && (s->cls == SC_NONE || s->cls == SC_STATIC);
}

void endunit(int final) {
  if (final) {
    parserun().diag.cur = nullptr;
    parserun().diag.lastline = 0;
    parserun().diag.lastcolumn = 0;
  }
  uint32_t total = 0;
  for (Symbol *s = parserun().syms.names; s; s = s->next) {
    long written = -1;
    if (!(s->flags & SF_FILELEVEL)) {
      if (final) reportat("%.*s undefined", s, s->line, s->column);
      continue;
    }
    if (pending(s)) {
      if (s->type->code == TY_FUNC) {
        if (final && (s->flags & SF_READ)) {
          report("static function %.*s undefined", namelen(s), namechars(s));
          s->flags |= SF_WRITTEN;
        }
      } else if (s->type->code == TY_ARRAY && s->type->dim == 0) {
        report("array size unknown %.*s", namelen(s), namechars(s));
        s->type->dim = 1;
        s->flags |= SF_WRITTEN;
      } else if (!(final && s->cls == SC_STATIC && !(s->flags & SF_READ) && !parserun().opts.ku)) {
        uint32_t size = objectsize(s);
        writeobject(s);
        writespace(size);
        writeend();
        total += size;
        written = size;
        s->flags |= SF_WRITTEN;
        // A byte object follows an odd total, so that the next word stays aligned.
        if ((total & 1) && size) {
          for (Symbol *p = s, *q = s->next; q; p = q, q = q->next) {
            if (pending(q) && bytesized(q->type)) {
              if (p != s) {
                p->next = q->next;
                q->next = s->next;
                s->next = q;
              }
              break;
            }
          }
        }
      }
    }
    if (!final) continue;
    if (s->cls == SC_EXTERN) {
      if (s->type->code == TY_FUNC && (s->flags & SF_WRITTEN)) writedecl(s, 1);
      else if (s->flags & SF_READ) writedecl(s, 0);
    } else if (s->cls == SC_NONE) {
      if (s->type->code == TY_ARRAY && s->type->dim == 0) report("array %.*s size unknown", namelen(s), namechars(s));
      else writedecl(s, 1, written);
    }
  }
}

// The value of an enumeration constant declared so far, for "#if".
bool enumconstant(const char *name, int length, long *value) {
  Name *n = intern(name, (size_t)length);
  Symbol *s = lookup(n, parserun().syms.names, nullptr);
  if (!s || s->cls != SC_ENUMCONST) return false;
  *value = s->value;
  return true;
}

