// Structures, unions and enumerations: tags, member layout with bit
// fields and anonymous members, enumeration constants and their types.
#include <algorithm>
#include <unordered_set>

#include "decl.h"
#include "parserun.h"

// Parses what follows struct, union or enum and builds the type with its member list and size.
// aggregate settles which type a tag means, then hands a body to enumbody or structbody.
// structbody passes each declarator to bitfield or member, which advance one shared Layout; the
// type receives its members and size only when the body has ended. Parsing looks one token ahead
// and pushes back what it does not use, and after an error it reports and carries on with a usable
// type.
static void enumbody(TypeRec *e);
static void structbody(TypeRec *t, uint16_t mods);

// Sets d.declared when there is a tag or a body. The result is a known tag's type or a new one; a
// bare keyword with neither tag nor body is reported and yields int, so the caller has a type in
// each case.
TypeRec *aggregate(int keyword, uint16_t mods, DeclSpec &d) {
  int kind = keyword == K_STRUCT ? TY_STRUCT : keyword == K_UNION ? TY_UNION : TY_ENUM;
  LexToken t = nexttoken();
  Name *tagname = nullptr;
  if (t.code == T_IDENT) {
    tagname = (Name *)t.value;
    t = nexttoken();
  }
  bool body = t.code == T_LBRACE;
  if (!body) pushback();
  TypeRec *type = nullptr;
  if (tagname) {
    d.declared = true;
    Symbol *tag = nullptr;
    bool current = false;
    // Within a prototype its own tags are searched first. After that, tags up to tagscope belong
    // to the current scope and those from tagscope on to enclosing ones; current records which
    // search succeeded.
    if (parserun().syms.inproto) current = (tag = lookup(tagname, parserun().syms.prototags, nullptr)) != nullptr;
    if (!tag) current = (tag = lookup(tagname, parserun().syms.tags, parserun().syms.tagscope)) != nullptr;
    if (!tag) tag = lookup(tagname, parserun().syms.tagscope, nullptr);
    if (tag && tag->type->code == kind) {
      if (current) {
        // A body for a tag whose body is being read (struct s { struct s {
        // ...} x; }) is a redefinition too: taken as the outer type, the
        // inner body would complete it and the outer one add a member of it.
        if (body && (tag->type->members || (tag->flags & SF_DEFINING)))
          report("redefined tag name %.*s", tagname->length, tagname->chars);
        else type = tag->type;
      } else if (!body) {
        // An outer tag is taken over only without a body. With one, type stays null and a new tag
        // is made below that hides the outer one.
        type = tag->type;
      }
    } else if (tag && current) {
      report("redefined tag type %.*s", tagname->length, tagname->chars);
    }
    // Also reached after a redefinition was reported, so the faulty body is read into a fresh type
    // and the earlier one stays as it was.
    if (!type) {
      type = newtype(kind, nullptr);
      Symbol *ts = newsym(parserun().syms.inproto ? &parserun().syms.prototags : &parserun().syms.tags, tagname, 0, type);
      ts->line = t.line;
      type->tag = ts;
    }
  } else {
    if (!body) {
      report("incomplete type");
      return ty_int();
    }
    type = newtype(kind, nullptr);
  }
  if (body) {
    d.declared = true;
    if (kind == TY_ENUM) enumbody(type);
    else structbody(type, mods);
  } else if (kind == TY_ENUM && !type->members) {
    if (!parserun().opts.ne) report("undefined enum type");
    // Gives an enumeration without constants a usable base; enumbody replaces it if a body follows
    // later.
    type->base = ty_int();
  }
  return type;
}

// ---------------------------------------------------------------- enumerations

static TypeRec *enumtype(int64_t smallest, int64_t largest) {
  // Picks the narrowest type that holds the range: 0 to 255 gives unsigned char, 0 to 256 unsigned
  // short, -1 to 127 char, and -1 to 128 short. With opts.ne the range does not matter and the
  // type is int.
  if (parserun().opts.ne) return ty_int();
  if (smallest >= 0) return largest < 256 ? ty_uchar() : largest > 65535 ? ty_ulong() : ty_ushort();
  if (smallest >= -128 && largest < 128) return ty_char();
  if (smallest >= -32768 && largest <= 32767) return ty_short();
  return ty_long();
}

// The range starts at 0 and 0, so it includes zero even if no constant has that value. The
// constants are entered with type e before its base is known; the base is set after the last one.
static void enumbody(TypeRec *e) {
  int32_t counter = 0;
  int64_t smallest = 0, largest = 0;
  Symbol *first = nullptr, *last = nullptr;
  Symbol **list = parserun().syms.inproto ? &parserun().syms.protonames : &parserun().syms.names;
  Symbol *scope = parserun().syms.inproto ? nullptr : parserun().syms.namescope;
  for (;;) {
    LexToken t = nexttoken();
    // Accepts a comma before the closing brace in C99 mode. The test of last keeps an empty list
    // an error.
    if (parserun().opts.c99 && t.code == T_RBRACE && last) {
      pushback();
      break;
    }
    if (t.code != T_IDENT) {
      report("missing enumeration member");
      pushback();
      break;
    }
    Name *n = (Name *)t.value;
    if (lookup(n, *list, scope)) report("redeclared enum member %.*s", n->length, n->chars);
    Symbol *c = newsym(list, n, SC_ENUMCONST, e);
    c->flags = 0x6;
    c->line = t.line;
    c->column = t.column;
    t = nexttoken();
    if (t.code == T_ASSIGN) counter = (int32_t)constantexpr();
    else pushback();
    c->value = counter;
    // smallest is at most 0 and largest at least 0, so one value can't move both.
    if (counter < smallest) smallest = counter;
    else if (counter > largest) largest = counter;
    // Adding as unsigned avoids signed overflow: after 2147483647 the next constant is
    // -2147483648.
    counter = (int32_t)((uint32_t)counter + 1);
    // Constants are chained through link, because next already serves the scope's name list.
    // Structure members are chained through next.
    if (last) last->link = c;
    else first = c;
    last = c;
    t = nexttoken();
    if (t.code != T_COMMA) {
      pushback();
      break;
    }
  }
  LexToken t = nexttoken();
  if (t.code != T_RBRACE) {
    report("missing } in enum definition");
    pushback();
  }
  if (last) last->flags |= SF_LASTCONST;
  // Stays null if no constant was read, and aggregate then goes on treating the enumeration as
  // undefined.
  e->members = first;
  e->base = enumtype(smallest, largest);
}

// ---------------------------------------------------------------- structures and unions

namespace {

// The running state of one body. offset is the next free byte of a structure and stays 0 in a
// union, where size grows to the largest member instead.
struct Layout {
  TypeRec *t;
  bool isunion, packed;
  long offset, size;
  int unitbits;       // 0 none, else 8, 16 or 32
  int used;           // bits used in the unit
  long unitstart;     // the unit's byte offset
  Symbol *members, **tail;
  // The names taken, so that a structure of many members is no quadratic
  // search (names are interned: one record per spelling).
  std::unordered_set<const Name *> names;

  void closeunit() {
    // The whole unit is counted however few bits are used: 3 bits in a 32-bit unit take 4 bytes.
    if (!unitbits) return;
    long n = unitbits / 8;
    // A structure's size follows every closed unit, also one that an unnamed
    // zero-width field closes: else a trailing unit would lie past the end.
    if (isunion) size = size > n ? size : n;
    else size = offset += n;
    unitbits = used = 0;
  }
  bool find(const Name *n) const { return names.count(n) != 0; }
  // The local head keeps the member out of every scope list; tail appends it in source order.
  // Duplicates are not refused here, so a caller that wants them reported must ask find first.
  Symbol *add(Name *n, TypeRec *type, uint16_t mods, long at) {
    Symbol *head = nullptr;
    Symbol *m = newsym(&head, n, SC_MEMBER, type);
    m->mods = mods;
    m->value = (int32_t)at;
    names.insert(n);
    *tail = m;
    tail = &m->next;
    return m;
  }
};

// A result of 0 means that the type can't hold a bit field.
int unitof(const TypeRec *bt) {
  switch (underlying(bt)->code) {
    case TY_CHAR: case TY_UCHAR: return 8;
    case TY_SHORT: case TY_USHORT: return 16;
    case TY_INT: case TY_UINT: case TY_LONG: case TY_ULONG: return 32;
    default: return 0;
  }
}

// Reads the width after the colon. A bad type or width is reported and replaced, by a 32-bit unit
// or by the nearest allowed width, so the layout goes on with valid numbers.
void bitfield(Layout &l, const DeclSpec &d) {
  long width = constantexpr();
  int bits = unitof(d.type);
  if (!bits) {
    report("invalid bitfield type");
    bits = 32;
  }
  if (width < 0 || width > bits) {
    report("invalid bitfield size");
    width = width < 0 ? 0 : bits;
  }
  // A field does not cross units: with 30 of 32 bits used, a width of 3 closes the unit. A change
  // of unit size closes it as well.
  if (l.unitbits && (l.unitbits != bits || width > l.unitbits - l.used)) l.closeunit();
  if (!l.unitbits) {
    l.unitbits = bits;
    l.used = 0;
    if (!l.packed && bits > 8) l.offset = alignup(l.offset, bits == 16 ? ty_short() : ty_int());
    l.unitstart = l.isunion ? 0 : l.offset;
  }
  if (width > 0) {
    if (d.name) {
      TypeRec *bt = newtype(bits == 8 ? TY_BF8 : bits == 16 ? TY_BF16 : TY_BF32, nullptr);
      // With opts.rb positions count from the other end: after 3 used bits, a 5-bit field in a
      // 32-bit unit gets 32 - 3 - 5 = 24 instead of 3.
      bt->bitoffset = (uint8_t)(parserun().opts.rb ? bits - l.used - width : l.used);
      bt->bitwidth = (uint8_t)width;
      bt->bitsigned = d.hadsigned;   // a plain int field stays unsigned
      l.add(d.name, bt, d.mods, l.unitstart);
    }
    l.used += (int)width;
  } else if (d.name) {
    report("invalid bitfield size");
  } else if (l.used) {
    l.closeunit();
  } else {
    // A zero width with nothing used drops the unit just opened, so it takes no space. Any
    // alignment of offset done above remains.
    l.unitbits = 0;
  }
}

// Looks through arrays, so an array of an undefined structure counts as incomplete too.
bool incompleteaggregate(const TypeRec *t) {
  while (t->code == TY_ARRAY && t->base) t = t->base;
  return isaggregate(t->code) && !t->members;
}

void member(Layout &l, const DeclSpec &d, bool anonymous) {
  if (d.type->code == TY_FUNC) report("invalid function member");
  // An ordinary member starts after the whole unit of preceding bit fields, not in its unused
  // bits.
  if (l.used) l.closeunit();
  l.unitbits = 0;
  if (!l.packed) l.offset = alignup(l.offset, d.type);
  long at = l.isunion ? 0 : l.offset;
  long size = l.isunion && isaggregate(d.type->code) && !d.type->members ? 0 : (long)sizeoftype(d.type);
  if (anonymous) {
    bool first = true;
    for (Symbol *m = d.type->members; m; m = m->next) {
      if (l.find(m->name)) report("redefined anonymous member %.*s", namelen(m), namechars(m));
      // Members of the anonymous aggregate are copied into the enclosing one with shifted offsets:
      // one at 4 inside an aggregate placed at 8 gets 12. Bit positions come along in the shared
      // type.
      Symbol *c = l.add(m->name, m->type, d.mods, at + m->value);
      if (d.type->code == TY_UNION && !first) c->flags |= SF_ANONUNION;
      first = false;
    }
  } else if (!incompleteaggregate(d.type)) {
    // A member of a structure not yet complete is left out (its size is
    // reported unknown): completed later it could come to hold the structure
    // that holds it, and every walk of the type would never end.
    l.add(d.name, d.type, d.mods, at);
  }
  if (l.isunion) {
    if (size > l.size) l.size = size;
  } else {
    l.offset += size;
    l.size = l.offset;
  }
}

}  // namespace

// This module's part of the run's state.
struct AggregatesState {
  int structnest;
};
// The argument is not read; its type picks the overload. The new state starts with structnest 0
// and is released by drop_part.
AggregatesState *make_part(AggregatesState *) { return new AggregatesState(); }
void drop_part(AggregatesState *s) { delete s; }
static AggregatesState &my() { return *parserun().aggregates; }

// The outer loop reads one declaration at a time and the inner one its declarators. A member's own
// body comes back here while this one is open, hence the depth limit.
static void structbody(TypeRec *t, uint16_t mods) {
  NestLevel level(my().structnest);
  nestlimit(level, MAXSTRUCTDEPTH, "structure");
  Layout l{t, t->code == TY_UNION, (mods & M_PACKED) != 0, 0, 0, 0, 0, 0, nullptr, nullptr, {}};
  // tail points into l itself, so l must not be copied or moved from here on.
  l.tail = &l.members;
  Symbol *tag = t->tag;
  if (tag) tag->flags |= SF_DEFINING;
  for (;;) {
    DeclSpec ds;
    if (!declspec(ds, CL_MEMBER)) break;
    bool warned = false, signedtold = false;
    for (;;) {
      // Each declarator starts from a fresh copy of the specifiers, so the pointer in "int *a, b"
      // does not carry over to b.
      DeclSpec d = ds;
      int got = declarator(d);
      LexToken c = nexttoken();
      // Tested before the name, since a bit field may have none.
      if (c.code == T_COLON) {
        if (parserun().opts.csb && ds.hadsigned && !signedtold) {
          report("signed bitfield not allowed");
          signedtold = true;
        }
        bitfield(l, d);
      } else {
        pushback();
        if (d.name) {
          if (l.find(d.name)) report("redefined member %.*s", d.name->length, d.name->chars);
          if (ds.implicit && (parserun().opts.w || parserun().opts.ck) && !warned) {
            report("W5implicit int type in struct/union declaration");
            warned = true;
          }
          const TypeRec *mt = d.type;
          // A structure cannot hold itself: such a member is left out, or the
          // type would contain itself and every walk of it would never end.
          if (isaggregate(mt->code) && mt->tag && (mt->tag->flags & SF_DEFINING)) {
            report("embedded usage of tag name %.*s", namelen(mt->tag), namechars(mt->tag));
          } else {
            if (mt->code == TY_ENUM && !mt->members) report("incomplete enum type");
            // An array of the structure being read passes the check above, but member leaves it
            // out because the type has no members until its body ends.
            member(l, d, false);
          }
        } else if (got) {
          report("missing member name");
        } else if (!parserun().opts.sa) {
          if (isaggregate(d.type->code)) member(l, d, true);
          else report("missing member name");
        }
      }
      c = nexttoken();
      if (c.code != T_COMMA) {
        pushback();
        break;
      }
    }
    LexToken c = nexttoken();
    if (c.code != T_SEMI) {
      report("missing ; in member definition");
      pushback();
    }
  }
  LexToken c = nexttoken();
  if (c.code != T_RBRACE) {
    report("missing } in struct/union definition");
    pushback();
  }
  if (parserun().opts.sa && !l.members) report("missing member declaration");
  // Fields at the end of the body must be counted before the size is taken.
  if (l.used) l.closeunit();
  t->members = l.members;
  int depth = 0;
  for (const Symbol *m = l.members; m; m = m->next)
    if (m->type) depth = std::max(depth, (int)m->type->depth);
  // A type is one level deeper than its deepest member; the limit bounds how far types can nest
  // through members.
  if (++depth > MAXTYPEDEPTH) toodeep("structure");
  t->depth = (uint16_t)depth;
  // Pads the end so that array elements stay aligned: with 4-byte alignment, 5 bytes become 8.
  if (l.size > 1 && !l.packed) l.size = alignup(l.size, t);
  t->size = (uint32_t)l.size;
  if (tag) tag->flags &= ~SF_DEFINING;
}
