// The template interpreter: turns a template text and the evaluated
// operands of a node into instruction lines in the code buffer.
#include <cstring>
#include <string>

#include "gen.h"

bool regfailed(const RegSet &s) { return s.b[0] == 0; }

static RegSet failure(void) {
  RegSet s;
  regclear(s);
  return s;
}

static void put(const char *s) { bufput(s, strlen(s)); }
static void put(const std::string &s) { bufput(s.data(), s.size()); }
static void putbyte(int c) {
  char b = (char)c;
  bufput(&b, 1);
}

namespace {

// The register names by code: r0 to r13 as such, r14 to r31 through the
// writer's renaming table (byte 5 and the number), fr0 to fr31.
struct RegNames {
  char t[65][8];
};
constexpr RegNames makeregnames() {
  RegNames n{};
  for (int c = 1; c <= 64; c++) {
    char *b = n.t[c];
    int k = 0, v = c <= 14 ? c - 1 : c - 33;
    if (c > 14 && c <= 32) {
      b[0] = 5;
      b[1] = (char)(c - 14);
      continue;
    }
    if (c > 32) b[k++] = 'f';
    b[k++] = 'r';
    if (v >= 10) b[k++] = (char)('0' + v / 10);
    b[k++] = (char)('0' + v % 10);
  }
  return n;
}
constexpr RegNames regnames = makeregnames();

}  // namespace

// Each code has its own text, so that several names may be used in one
// expression.
const char *regname(int code) {
  if (code >= 1 && code <= 64) return regnames.t[code];
  if (code == REG_PUSHED || code == REG_FRAME || code == REG_STACK) return "r1";
  return "?";
}

static bool ispair(int r) { return r >= REG_PAIR && r <= REG_PAIRLAST; }

void putoperand(const ExprNode *f, int adj, int size) {
  const Loc &l = f->loc;
  int base = l.base & 0x7F;
  int r = base;
  if (ispair(r)) r = adj ? r - 60 : r - 61;
  bool mem = l.indir >= 1;
  bool named = l.name && *l.name;
  bool stackrel = l.flags & 0x800;
  int64_t n = l.value;
  // A frame slot is as far above r1 as the pushes since the frame was
  // entered; a stack-relative one counts those recorded with it instead.
  if (stackrel) n += l.push;
  else if (base == REG_FRAME) n += genrun().fn.pushdepth;
  if (mem) {
    n += adj & 7;
  } else if (!named) {
    uint32_t v = (uint32_t)n;
    if (adj) {
      v >>= 16;
      if (size == -3) {
        v = (uint32_t)(int32_t)(int16_t)v;
        size = 3;
      }
    }
    switch (size) {
      case 1: n = v & 0xFFFF; break;
      case 2: n = (int16_t)v; break;
      case 0: n = (l.type & TW_CODE) == IRT_CHAR ? (int8_t)v : (int64_t)(v & 0xFF); break;
      default: n = (int32_t)v;
    }
  }
  std::string num;
  if (mem && !named && !r && size >= 0) num = numtext((int32_t)n, 10);
  else num = numtext((int32_t)n, -10);
  std::string s;
  if (named) {
    if (mem && (l.flags & 4)) s += '.';
    s += l.name;
    if (n != 0 && num[0] != '-') s += '+';
  } else if (base == REG_FRAME || stackrel) {
    s += "OFST";
    if (num[0] != '-') s += '+';
  }
  if (n != 0 || (!named && !r) || (mem && r && !l.index && !named) || stackrel) s += num;
  if (r) {
    if (!mem) {
      s += regname(r);
    } else if (l.index) {
      s += regname(r);
      s += ',';
      s += regname(l.index);
    } else {
      s += '(';
      s += regname(r);
      s += ')';
    }
  }
  put(s);
}

namespace {

struct Run {
  ExprNode *node;
  ExprNode *L, *R;
  RegSet free;
  int size = 3, adj = 0;
  unsigned tlabel = 0, dlabel = 0;
  bool tdefined = false, vol = false;

  // An argument register is only borrowed for the call: it must be free,
  // and stays free afterwards (the result goes back into L's register).
  bool take(int reg) {
    if (!reghas(free, reg)) return false;
    regdel(genrun().regstate.untouched, reg);
    return true;
  }
  void endline() {
    genrun().fn.sizecount++;
    put(";");
    if (vol && !genrun().genopts.no) {
      put("VL:;");
      vol = false;
    }
  }
  void mr(const char *to, const std::string &from) {
    put(std::string(" mr ") + to + "," + from + ";");
    genrun().fn.sizecount++;
  }
  std::string text(const ExprNode *f, int a) {
    uint32_t before = genrun().fn.bufpos;
    putoperand(f, a, 3);
    // Read back what putoperand wrote, as a piece of a larger line.
    std::string s;
    for (uint32_t p = before; p < genrun().fn.bufpos; p++) {
      if (p % CHUNK == CHUNK - 1) continue;
      s += genrun().codebuf.chunks[p / CHUNK][p % CHUNK];
    }
    genrun().fn.bufpos = before;
    genrun().codebuf.commit = before;
    return s;
  }
  bool isdouble(const ExprNode *f) { return (f->loc.type & TW_CODE) == IRT_DOUBLE; }
  bool holds(int c) {
    switch (c) {
      case '1': return L->loc.base == R->loc.base + 61;
      case '2': return R->loc.base == L->loc.base + 61;
      case '3': return vlecode();
      case '4': return !vlecode() && (R->loc.value < 0 || R->loc.value > 32767);
      case '5': return R->loc.base < L->loc.base;
      case '6': return L->type == IRT_UCHAR || L->type == IRT_USHORT;
      case '7': return node->type == IRT_UCHAR || node->type == IRT_USHORT;
    }
    return false;
  }
  bool firstarg(ExprNode *f);
  bool botharg(void);
  void call(const char *&p);
  void dollar(const char *&p);
  void operand(char c, const char *&p);
  void access(char c, ExprNode *f, const char *&p);
  void shifted(ExprNode *f, const char *&p);
  void bitcount(char c, ExprNode *f);
  void addindex(ExprNode *f, const char *&p);
  void textlabel(const char *&p);
  bool choose(const char *&p, int &choice);
  void finish(void);
};

// "&": a copy of the operand into r3 (a double into r3:r4); the operand
// keeps its place.
bool Run::firstarg(ExprNode *f) {
  if (isdouble(f)) {
    if (f->loc.base == 65) return true;
    if (f->loc.base == 66 && take(4)) {
      put(" mr r3,r4; mr r4,r5;");
      genrun().fn.sizecount += 2;
    } else {
      if (!take(65)) return false;
      std::string first = text(f, 0), second = text(f, 4);
      mr("r3", first);
      mr("r4", second);
    }
    return true;
  }
  if (f->loc.base == 4 && !f->loc.indir) return true;
  if (!take(4)) return false;
  mr("r3", text(f, 0));
  return true;
}

// "O": L into r3 and R into r4 (doubles: r3:r4 and r5:r6).
bool Run::botharg(void) {
  int op = node->op;
  bool comm = op == 226 || op == 222 || op == 145 || op == 142;
  bool dbl = isdouble(L);
  int a = dbl ? 65 : 4, b = dbl ? 67 : 5;   // wanted places
  int l = L->loc.indir ? 0 : L->loc.base, r = R->loc.indir ? 0 : R->loc.base;
  auto move = [&](int to, const ExprNode *f) {
    if (dbl) {
      std::string w1 = text(f, 0), w2 = text(f, 4);
      mr(to == 65 ? "r3" : "r5", w1);
      mr(to == 65 ? "r4" : "r6", w2);
    } else {
      mr(to == 4 ? "r3" : "r4", text(f, 0));
    }
  };
  auto copy = [&](int to) {   // the other wanted place into this one
    if (dbl) {
      if (to == 67) put(" mr r5,r3; mr r6,r4;");
      else put(" mr r3,r5; mr r4,r6;");
      genrun().fn.sizecount += 2;
    } else {
      mr(to == 5 ? "r4" : "r3", to == 5 ? "r3" : "r4");
    }
  };
  if (l == a && r == b) {
  } else if (l == b && r == a) {
    if (!comm) {
      if (dbl) put(" mr r0,r3; mr r3,r5; mr r5,r0; mr r0,r4; mr r4,r6; mr r6,r0;");
      else put(" mr r0,r3; mr r3,r4; mr r4,r0;");
      genrun().fn.sizecount += dbl ? 6 : 3;
    }
  } else if (l == a) {
    if (!take(b)) return false;
    move(b, R);
  } else if (r == b) {
    if (!take(a)) return false;
    move(a, L);
  } else if (r == a) {
    if (!take(b)) return false;
    if (comm) {
      move(b, L);
    } else {
      copy(b);
      move(a, L);
    }
  } else if (l == b) {
    if (!take(a)) return false;
    if (comm) {
      move(a, R);
    } else {
      copy(a);
      move(b, R);
    }
  } else {
    if (!take(a) || !take(b)) return false;
    move(a, L);
    move(b, R);
  }
  // The operands keep their places: "K" brings the result back to L.
  return true;
}

// "K": the call of a run-time routine and its result back in L.
void Run::call(const char *&p) {
  const char *name = p + 1;
  size_t n = strcspn(name, ";?");
  std::string routine(name, n);
  putbyte(7);
  put("c~" + routine);
  rtref(routine.c_str());
  genrun().fn.sizecount += 3;
  genrun().fn.frameuse |= FU_LINK | FU_NORENAME;
  int base = L->loc.indir ? 0 : L->loc.base;
  if (isdouble(L)) {
    if (base != 65 && ispair(base)) {
      put(std::string("; mr ") + regname(base - 60) + ",r4");
      put(std::string("; mr ") + regname(base - 61) + ",r3");
      genrun().fn.sizecount += 2;
    }
  } else if (base != 4 && base) {
    put(std::string("; mr ") + regname(base) + ",r3");
    genrun().fn.sizecount += 1;
  }
  p = name + n - 1;
}

// "$$": the data label; "$" alone a literal dollar.
void Run::dollar(const char *&p) {
  genrun().fn.sizecount++;
  if (p[1] == '$') {
    if (!dlabel) dlabel = newlabel();
    put(labtext(dlabel));
    p++;
    return;
  }
  put("$");
  if (vol && !genrun().genopts.no) {
    put("VL:;");
    vol = false;
  }
}

// "L", "R": an operand; "LR": L and a comma unless both share a register.
void Run::operand(char c, const char *&p) {
  ExprNode *o = c == 'L' ? L : R;
  if (c == 'L' && p[1] == 'R') {
    if (L->loc.base != R->loc.base) {
      putoperand(L, adj, size);
      put(",");
    }
    adj = 0;
    return;
  }
  putoperand(o, adj, size);
  adj = 0;
  if (o->loc.indir && (o->loc.flags & 0x80)) vol = true;
}

// "M", "C" before an operand: the load or store mnemonic for its type.
void Run::access(char c, ExprNode *f, const char *&p) {
  if (!f) {
    putbyte(c == 'M' ? 11 : c);
    return;
  }
  uint32_t code = f->loc.type & TW_CODE;
  std::string m = c == 'M' ? " l" : " st";
  if (c == 'M') m += code == 1 || code == 2 || code == 13 ? "bz" : code == 3 ? "ha" : code == 4 || code == 5 ? "hz" : "wz";
  else m += code == 1 || code == 2 || code == 13 ? "b" : code >= 3 && code <= 5 ? "h" : "w";
  if (f->loc.base && f->loc.index && f->loc.indir) m += "x";
  m += " ";
  put(m);
  p++;
  // A store leaves the stored value in R's register.
  if (c == 'C' && (node->loc.type & TW_CODE) != IRT_DOUBLE) regcache(&free, L, R->loc.base);
}

// "J": the operand one level less indirect, or its value's distance from 16.
void Run::shifted(ExprNode *f, const char *&p) {
  if (!f) return;
  Loc saved = f->loc;
  if (f->loc.indir) {
    f->loc.indir--;
  } else {
    int32_t v = f->loc.value;
    f->loc.value = v >= 16 ? v - 16 : 16 - v;
  }
  putoperand(f, adj, 2);
  adj = 0;
  f->loc = saved;
  p++;
}

// "{", "}": the operand's value becomes its count of leading zeros (of its
// complement for "}").
void Run::bitcount(char c, ExprNode *f) {
  if (!f) return;
  uint32_t v = (uint32_t)f->loc.value;
  if (c == '}') v = size == 0 ? ~v & 0xFF : size == 2 ? ~v & 0xFFFF : ~v;
  f->loc.value = (int32_t)v < 0 ? 0 : v == 0 ? 32 : __builtin_clz(v);
  size = 0;
}

// "A": an indexed operand whose registers it owns is added into one.
void Run::addindex(ExprNode *f, const char *&p) {
  if (f && f->loc.base && f->loc.index && (f->state & NS_OWNREGS)) {
    Loc &l = f->loc;
    if (f->state & NS_OWNBASE) {
      put(std::string(" add ") + regname(l.base) + ",");
      put(std::string(regname(l.index)) + ";");
      if (f->state & NS_OWNINDEX) regadd(free, l.index);
    } else {
      put(std::string(" add ") + regname(l.index) + ",");
      put(std::string(regname(l.base)) + ";");
      l.base = l.index;
    }
    genrun().fn.sizecount++;
    l.index = 0;
  }
  if (f) p++;
}

// "T": the text's own label; "T:" defines it, "T::" then starts a new one.
void Run::textlabel(const char *&p) {
  if (!tlabel) tlabel = newlabel();
  put(labtext(tlabel));
  if (p[1] != ':') {
    genrun().fn.sizecount++;
    return;
  }
  put(":;");
  tdefined = true;
  p++;
  if (p[1] == ':') {
    p++;
    tlabel = 0;
    tdefined = false;
  }
}

// "?": conditional texts. Returns false when the template ends inside the
// choice, so that nothing more is written.
bool Run::choose(const char *&p, int &choice) {
  if (++choice >= 3) {
    choice = 0;
    return true;
  }
  if (choice == 1) {
    // Try conditions until one holds or the else text begins.
    for (;;) {
      if (!p[1]) return false;
      p++;
      if (holds(*p)) break;
      while (p[1] && p[1] != '?') p++;
      if (!p[1]) return false;
      p++;
      if (p[1] == '!') {
        p++;
        continue;
      }
      choice = 2;
      break;
    }
    return true;
  }
  // A chosen text ended: pass over the other alternatives and the
  // else text up to the closing mark.
  while (p[1] == '!') {
    p++;
    while (p[1] && p[1] != '?') p++;
    if (p[1]) p++;
  }
  while (p[1] && p[1] != '?') p++;
  if (p[1]) p++;
  choice = 0;
  return true;
}

// The last line's end and the labels the text used but did not place.
void Run::finish(void) {
  endline();
  if (tlabel && !tdefined) {
    put(labtext(tlabel));
    put(":;");
  }
  if (dlabel) {
    put(labtext(dlabel));
    put(":;");
  }
}

}  // namespace

RegSet runtext(ExprNode *node, const char *t, RegSet free) {
  Run run;
  run.node = node;
  run.L = node->left;
  run.R = node->right ? node->right : &genrun().emptynode;
  run.free = free;
  int choice = 0;
  bool any = false;
  for (const char *p = t; *p; p++) {
    any = true;
    char c = *p;
    ExprNode *f = p[1] == 'L' ? run.L : p[1] == 'R' ? run.R : nullptr;
    switch (c) {
      case '"': {
        const char *q = strchr(p + 1, '"');
        if (!q) q = p + strlen(p);
        bufput(p + 1, (size_t)(q - p - 1));
        p = *q ? q : q - 1;
        break;
      }
      case ';': run.endline(); break;
      case '$': run.dollar(p); break;
      case 'L':
      case 'R': run.operand(c, p); break;
      case 'M':
      case 'C': run.access(c, f, p); break;
      case 'D': case 'F': case 'N': case 'Z': {
        int k = p[1] >= '0' && p[1] <= '9' ? p[1] - '0' : 0;
        int base = c == 'D' ? 18 : c == 'F' ? 14 : c == 'N' ? 23 : 27;
        putbyte(base + k);
        if (k) p++;
        break;
      }
      case 'E': putbyte(10); break;
      case 'X': putbyte(14); break;
      case 'P': putbyte(12); break;
      case 'Q': putbyte(13); break;
      case 'B': run.size = 0; break;
      case 'V': run.size = 1; break;
      case 'W': run.size = 2; break;
      case 'S':
        if (p[1] == 'S') {
          run.size = -3;
          p++;
        } else {
          run.size = 3;
        }
        break;
      case 'H': run.adj += 1; break;
      case 'U': run.adj += 2; break;
      case 'I': genrun().fn.sizecount++; break;
      case 'G':
        if (f) f->loc.value &= 31;
        break;
      case 'J': run.shifted(f, p); break;
      case '{':
      case '}': run.bitcount(c, f); break;
      case 'A': run.addindex(f, p); break;
      case '&':
        if (f) {
          if (!run.firstarg(f)) return failure();
          p++;
        }
        break;
      case 'O':
        if (!run.botharg()) return failure();
        break;
      case 'K': run.call(p); break;
      case 'T': run.textlabel(p); break;
      case '?':
        if (!run.choose(p, choice)) return run.free;
        break;
      case '`': break;
      default: putbyte(c);
    }
  }
  if (any) run.finish();
  return run.free;
}

RegSet runtemplate(ExprNode *node, const TemplateEntry *entry, RegSet free) {
  return runtext(node, entry->text, free);
}
