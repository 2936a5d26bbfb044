// tgprobe: shows the generator's template choices and runs template texts.
//
//   tgprobe find [OPTS] OP L=OPND R=OPND [N=T] [S=N]
//   tgprobe run [OPTS] OP TEXT L=OPND R=OPND [N=T] [S=N]
//   tgprobe trees FILE
//
// find prints the entry that the template search returns for a node of
// operator OP (a decimal operator code): its text in double quotes, "gen N"
// with the generator's parameter for a generator row, or "none". run runs
// TEXT on the node as given and prints the lines as tgppc writes them, then
// the xref lines of the routines it named, or "fail". In place of TEXT,
// "gen N" or "gen N:PARAM" runs a generator row (PARAM: the byte of
// generators 6 and 8, the text of 7 and 9).
//
// trees runs the generator on an intermediate file (its text goes nowhere)
// and prints every tree the function loop reads, after the rewrites and the
// narrow-load pass, one a line: a leaf is (leaf TYPE NAME VALUE rREG iINDIR
// fFLAGS) with NAME in double quotes as the reader renders it and REG the
// register number (94 a frame slot); an operator node is (OP TYPE OPERAND...)
// with OP the operator's name or its code, and a conditional's operands in
// the order test, true, false. TYPE is the type code's name (char uchar
// short bf16 ushort int bf32 uint float double ptr other bf8 struct, or a
// number), with @OFFSET,WIDTH for bit fields and :ATTR in hex when the
// attributes are not 0.
//
// OPND: rK a register, rK:rM a pair, #V a constant, D(rK) memory at a base
// register, ^D a frame slot (memory), _name the address of a named object;
// then optionally /T (type code, default 6; /T@O,W a bit field at offset O,
// width W) and ! (volatile). N=T is the node's type (default 6, 0 for no
// value), S=N its structure size. OPTS: -vle, -no, -fp N, -push N,
// -depth N. The free registers are r3 to r12 less those the operands use;
// the first label handed out is 2 ("L2").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "gen.h"
#include "winconsole.h"

static void usage(void) {
  fprintf(stderr,
          "usage: tgprobe find [-vle] [-no] [-fp N] [-push N] [-depth N] OP L=OPND R=OPND [N=T] [S=N]\n"
          "       tgprobe run [options] OP TEXT L=OPND R=OPND [N=T] [S=N]\n"
          "       tgprobe trees FILE\n");
  exit(2);
}

static std::deque<std::string> names;

static bool number(const char *&p, long &v) {
  char *end;
  v = strtol(p, &end, 0);
  if (end == p) return false;
  p = end;
  return true;
}

// Fills a leaf and its location from an operand text.
static bool operand(const char *t, ExprNode *n) {
  const char *p = t;
  long v = 0, k = 0, m = 0;
  int reg = 0, indir = 0;
  int32_t value = 0;
  const char *name = "";
  if (*p == 'r' && isdigit((unsigned char)p[1])) {
    p++;
    if (!number(p, k) || k < 0 || k > 31) return false;
    reg = (int)k + 1;
    if (*p == ':') {
      if (p[1] != 'r') return false;
      p += 2;
      if (!number(p, m) || m != k + 1) return false;
      reg += 61;
    }
  } else if (*p == '#') {
    p++;
    if (!number(p, v)) return false;
    value = (int32_t)v;
  } else if (*p == '^') {
    p++;
    if (!number(p, v)) return false;
    reg = REG_FRAME;
    indir = 1;
    value = (int32_t)v;
  } else if (*p == '_') {
    size_t n2 = strcspn(p + 1, "/!");
    names.push_back("<" + std::string(p + 1, n2));
    name = names.back().c_str();
    p += 1 + n2;
  } else {
    if (!number(p, v) || *p != '(' || p[1] != 'r') return false;
    p += 2;
    if (!number(p, k) || k < 0 || k > 31 || *p != ')') return false;
    p++;
    reg = (int)k + 1;
    indir = 1;
    value = (int32_t)v;
  }
  uint32_t type = IRT_INT;
  uint32_t flags = 0;
  if (*p == '/') {
    p++;
    if (!number(p, v) || v < 0 || v > 15) return false;
    type = (uint32_t)v;
    if (*p == '@') {
      p++;
      long o, w;
      if (!number(p, o) || *p != ',') return false;
      p++;
      if (!number(p, w)) return false;
      type |= (uint32_t)o << TW_OFFSHIFT | (uint32_t)w << TW_WIDTHSHIFT;
    }
  }
  if (*p == '!') {
    flags |= 0x80;
    p++;
  }
  if (*p) return false;
  n->type = type;
  n->reg = (uint8_t)reg;
  n->indir = (uint8_t)indir;
  n->value = value;
  n->name = name;
  n->flags = flags;
  setloc(n, type, 0, reg, indir);
  n->loc.value = value;
  n->loc.name = name;
  n->loc.flags |= flags;
  return true;
}

static std::string typetext(uint32_t type, uint32_t attr) {
  static const char *const names[16] = {"0",     "char", "uchar", "short", "bf16", "ushort", "int",  "bf32",
                                        "uint",  "float", "double", "ptr", "other", "bf8",  "struct", "15"};
  std::string s = names[type & TW_CODE];
  if (isbitfield(type & TW_CODE))
    s += "@" + std::to_string(type >> TW_OFFSHIFT & 63) + "," + std::to_string(type >> TW_WIDTHSHIFT & 63);
  if (attr) {
    char buf[16];
    snprintf(buf, sizeof buf, ":%x", attr);
    s += buf;
  }
  return s;
}

static std::string treetext(const ExprNode *n) {
  if (!n) return "()";
  if (n->op == 0) {
    char buf[96];
    snprintf(buf, sizeof buf, " %d r%d i%d f%x)", n->value, n->reg, n->indir, n->flags);
    return "(leaf " + typetext(n->type, n->attr) + " \"" + (n->name ? n->name : "") + "\"" + buf;
  }
  const char *name = n->op < 256 ? iropname((uint8_t)n->op) : nullptr;
  std::string s = "(" + (name ? std::string(name) : std::to_string(n->op)) + " " + typetext(n->type, n->attr);
  if (n->left) s += " " + treetext(n->left);
  if (n->op == 159 && n->third) s += " " + treetext(n->third);
  if (n->right && n->right != &genrun().emptynode) s += " " + treetext(n->right);
  else if (n->op != 159 && n->third) s += " " + treetext(n->third);
  return s + ")";
}

static void showtree(const ExprNode *t) {
  std::string s = treetext(t) + "\n";
  fwrite(s.data(), 1, s.size(), stdout);
}

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc < 2) usage();
  std::string mode = argv[1];
  if (mode == "trees") {
    if (argc != 3) usage();
    char prog[] = "tgppc", o[] = "-o", null[] = "/dev/null";
    char *args[] = {prog, o, null, argv[2], nullptr};
    return generatormain(4, args, showtree);
  }
  if (mode != "find" && mode != "run") usage();
  GenRun run;
  GenRunUse use(run);
  resetdata();
  initsects();
  int i = 2;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
    std::string o = argv[i];
    auto next = [&]() -> long {
      if (i + 1 >= argc) usage();
      return strtol(argv[++i], nullptr, 0);
    };
    if (o == "-vle") genrun().fn.flags |= SF_VLE;
    else if (o == "-no") genrun().genopts.no = 1;
    else if (o == "-fp") genrun().genopts.fp = (int)next();
    else if (o == "-push") genrun().fn.pushdepth = (int32_t)next();
    else if (o == "-depth") genrun().fn.loopdepth = (int)next();
    else usage();
  }
  if (i >= argc) usage();
  int op = atoi(argv[i++]);
  const char *text = nullptr;
  if (mode == "run") {
    if (i >= argc) usage();
    text = argv[i++];
  }
  int32_t pushdepth = genrun().fn.pushdepth;
  initregs();
  funcregs();
  genrun().fn.pushdepth = pushdepth;
  ExprNode left, right, node;
  bool haveleft = false, haveright = false;
  node.type = IRT_INT;
  for (; i < argc; i++) {
    const char *a = argv[i];
    if (!strncmp(a, "L=", 2)) {
      if (!operand(a + 2, &left)) usage();
      haveleft = true;
    } else if (!strncmp(a, "R=", 2)) {
      if (!operand(a + 2, &right)) usage();
      haveright = true;
    } else if (!strncmp(a, "N=", 2)) {
      node.type = (uint32_t)atoi(a + 2);
    } else if (!strncmp(a, "S=", 2)) {
      node.size = (uint32_t)atoi(a + 2);
    } else {
      usage();
    }
  }
  if (!haveleft) usage();
  initnode(&node, op, node.type, 0, &left, haveright ? &right : &genrun().emptynode);
  setloc(&node, node.type, 0, left.loc.base, left.loc.indir);

  if (mode == "find") {
    const TemplateEntry *e = findtemplate(&node, 0);
    if (!e) {
      puts("none");
    } else if ((e->flags & TE_EXTRA) && !(e->b3 & TE_SKIP)) {
      if (e->b3 == 6 || e->b3 == 8) printf("gen %d %d\n", e->b3, (unsigned char)e->text[0]);
      else if (*e->text) printf("gen %d \"%s\"\n", e->b3, e->text);
      else printf("gen %d\n", e->b3);
    } else {
      printf("\"%s\"\n", e->text);
    }
    return 0;
  }

  RegSet free = genrun().regstate.marked;
  for (const ExprNode *o : {&left, &right}) {
    if (o->loc.base) regdel(free, o->loc.base);
    if (o->loc.index) regdel(free, o->loc.index);
  }
  genrun().fn.bufpos = genrun().fn.bufmark = genrun().codebuf.commit = 1;
  RegSet after = free;
  if (!strncmp(text, "gen ", 4)) {
    // A generator row: "gen N" or "gen N:PARAM" (a number for 6 and 8).
    std::string param;
    int gen = atoi(text + 4);
    if (const char *colon = strchr(text, ':')) param = colon + 1;
    if (gen == 6 || gen == 8) param = std::string(1, (char)atoi(param.c_str()));
    TemplateEntry row = {(uint8_t)(0x40 | unsignedtwin[left.loc.type & TW_CODE]), 0, TE_EXTRA, (uint8_t)gen,
                         param.c_str()};
    const TemplateEntry *e = generate(&node, after, &row);
    if (!e) {
      puts("fail");
      return 0;
    }
    after = runtemplate(&node, e, after);
  } else {
    after = runtext(&node, text, free);
  }
  if (regfailed(after)) {
    puts("fail");
    return 0;
  }
  bufput("`", 1);
  setoutput(stdout);
  genrun().codebuf.commit = 1;
  while (emit(bufread())) {
  }
  rtref(nullptr);
  putch(-1);
  return 0;
}
