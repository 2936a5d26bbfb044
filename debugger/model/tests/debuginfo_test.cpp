// The debug-information reader on hand-built ".debug" images: what the
// assembler never writes (parameters and locals of every class, register
// variables, bit fields, arrays, pointers, enumerations, defines, duplicate
// files) and malformed tables.
#include "dbgimage.h"
#include "model/hooks.h"
#include "modeltest.h"
#include "winapi.h"

using namespace dbgimage;
using objbuild::Object;

namespace {

const uint32_t INTPTR = 0x40000018;                 // int *
const uint32_t FUNCINT = 0x80000018;                // function returning int
const uint32_t FUNCPTRINT = 0x90000018;             // function returning int *
const uint32_t INTARRAY = 0xC0000018;               // int [n]
const uint32_t STRUCTPTR = 0x40000048;              // struct *

struct DebugTest : ModelTest {
  int loadprogram(Program &p) {
    if (!load(p.bytes())) return 0;
    return loaddebuginfo();
  }
  static FunctionRecord *func(const char *name) { return findfunc(name, nullptr); }
  static VarRecord *var(FunctionRecord *f, const char *name) {
    for (VarRecord *v = f->vars; v && v->name; v++)
      if (strcmp(v->name, name) == 0) return v;
    return nullptr;
  }
  static FunctionRecord *filescope(FileRecord *file) {
    FunctionRecord *f = file->functions;
    while (f && f->next) f = f->next;
    return f;
  }
};

// One C file: a function with parameters in every order and class, locals,
// a register variable and a function static; a file scope with globals of
// shared and untagged structures, a bit field, an array, a pointer, an
// enumeration and _Bools.
Program cfile() {
  Program p;
  Image &im = p.im;
  uint32_t point = typedesc(im, "point", {{"x", 0, 0, 24}, {"y", 0, 4, 24}}, 8);
  uint32_t anon = typedesc(im, "", {{"a", 0, 0, 9}}, 1);
  uint32_t color = typedesc(im, "color", {{"red", 12, 0, 24}, {"blue", 12, 5, 24}}, 4);
  uint32_t fvars = varlist(im, {{"c", 2, 12, 24},
                               {"loc", 3, 4, 24},
                               {"a", 2, 8, 24},
                               {"s", 18, 0x2000, 24},
                               {"b", 2, 4, INTPTR, im.deriv({0})},
                               {"r", 4, 26, 24},
                               {"pt", 3, 16, 72, im.deriv({point})}});
  uint32_t gvars = varlist(im, {{"p1", 6, 0x3000, 72, im.deriv({point})},
                               {"p2", 1, 0x3008, 72, im.deriv({point})},
                               {"u1", 1, 0x3010, 72, im.deriv({anon})},
                               {"u2", 1, 0x3011, 72, im.deriv({anon})},
                               {"bits", 6, 0x3014, 25, im.deriv({dt_bitfield(3, 5)})},
                               {"arr", 6, 0x3020, INTARRAY, im.deriv({10})},
                               {"pp", 6, 0x3050, STRUCTPTR, im.deriv({0, point})},
                               {"col", 6, 0x3054, 77, im.deriv({color})},
                               {"flag", 6, 0x3058 * 8 + 3, 1, im.deriv({0})},
                               {"flag2", 6, 0x3059, 1, im.deriv({6 << 8})}});
  uint32_t table = file(im, "f.c", DT_KIND_C,
                        {{"f", 6, 3, 9, FUNCPTRINT, im.deriv({0}), fvars},
                         {"gone", 6, 11, 12, FUNCINT, 0, 0},
                         {"", 0, 1, 20, 0, 0, gvars}});
  p.addfile("f.c", table);
  p.recs = {{0x1000, 0x20, 1, "f.c~f:3-9"},
            {0x1000, 0x01, 1, "f.c~f:-32.0.0.0"},
            {0x1010, 0x08, 1, "f.c:4"},
            {0x1020, 0x10, 1, "f.c~f:9"}};
  return p;
}

TEST_F(DebugTest, FunctionsAndTheirVariables) {
  Program p = cfile();
  ASSERT_EQ(loadprogram(p), 1) << boxes;
  FileRecord *file = findfile("f.c");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, DT_KIND_C);
  EXPECT_EQ(file->firstline, 1u);
  EXPECT_EQ(file->lastline, 20u);
  // "gone" has no start record and is left out; the file scope is last.
  FunctionRecord *f = file->functions;
  ASSERT_TRUE(f && f->next && !f->next->next);
  EXPECT_STREQ(f->name, "f");
  EXPECT_EQ(func("gone"), nullptr);
  EXPECT_EQ(func(""), nullptr);
  EXPECT_EQ(f->firstline, 3u);
  EXPECT_EQ(f->lastline, 9u);
  ASSERT_TRUE(f->start && f->entry && f->end);
  EXPECT_EQ(f->end->addr, 0x1020u);
  EXPECT_STREQ(f->rettype, "extern int *");
  EXPECT_STREQ(f->params, "b, a, c");   // by offset, as the variables
  EXPECT_EQ(f->nparams, 3);
  EXPECT_EQ(f->regflag, 1);
  EXPECT_EQ(f->on, 1);
  // Parameters by offset (4, 8, 12) before the locals; statics last.
  std::string order;
  for (VarRecord *v = f->vars; v->name; v++) order += std::string(v->name) + " ";
  EXPECT_EQ(order, "b a c loc r pt s ");
  EXPECT_STREQ(f->firstlocal->name, "loc");
  EXPECT_EQ(f->varsend - f->vars, 6);
  ASSERT_TRUE(f->statics);
  EXPECT_STREQ(f->statics->name, "s");
  EXPECT_EQ(f->nstatics, 1);
  EXPECT_EQ(f->nvars, 7);
  EXPECT_EQ(f->statics->owner, f);
  EXPECT_EQ(var(f, "a")->owner, f);
  EXPECT_EQ(var(f, "b")->size, 4u);
  // A structure's members belong to the function of the variable read last.
  TypeDesc *pt = typedescof(var(f, "pt"));
  ASSERT_TRUE(pt);
  EXPECT_EQ(pt->members[0].owner, filescope(file));
  // The nameless list holds the file scope.
  EXPECT_EQ(dbgmodel.nameless, filescope(file));
  EXPECT_EQ(filescope(file)->params, nullptr);
}

TEST_F(DebugTest, TypesSizesAndSharedDescriptors) {
  Program p = cfile();
  ASSERT_EQ(loadprogram(p), 1) << boxes;
  FunctionRecord *g = filescope(findfile("f.c"));
  VarRecord *p1 = var(g, "p1"), *p2 = var(g, "p2"), *u1 = var(g, "u1"), *u2 = var(g, "u2");
  ASSERT_TRUE(p1 && p2 && u1 && u2);
  // Tagged structures share one TypeDesc, untagged ones are read anew.
  EXPECT_EQ(typedescof(p1), typedescof(p2));
  EXPECT_NE(typedescof(u1), typedescof(u2));
  TypeDesc *t = typedescof(p1);
  EXPECT_STREQ(t->tag, "point");
  EXPECT_EQ(t->nmembers, 2);
  EXPECT_EQ(t->size, 8u);
  EXPECT_STREQ(t->members[1].name, "y");
  EXPECT_EQ(t->members[1].value, 4);
  EXPECT_EQ(t->members[2].name, nullptr);
  EXPECT_EQ(typedescof(u1)->tag, nullptr);
  EXPECT_EQ(p1->size, 8u);
  EXPECT_EQ(var(g, "arr")->size, 40u);
  EXPECT_EQ(derivword(var(g, "arr"), 0), 10u);
  EXPECT_EQ(var(g, "pp")->size, 4u);
  EXPECT_EQ(typedescof(var(g, "pp")), t);
  VarRecord *bits = var(g, "bits");
  EXPECT_EQ(bitfieldword(bits), dt_bitfield(3, 5));
  EXPECT_EQ(bits->size, 4u);
  TypeDesc *col = typedescof(var(g, "col"));
  ASSERT_TRUE(col);
  EXPECT_EQ(col->members[1].value, 5);
  EXPECT_EQ(col->members[1].cls, 12);
  // A _Bool without a bit word holds its bit address.
  VarRecord *flag = var(g, "flag"), *flag2 = var(g, "flag2");
  EXPECT_EQ(flag->value, 0x3058);
  EXPECT_EQ(derivword(flag, 0), 3u << 8);
  EXPECT_EQ(flag2->value, 0x3059);
  EXPECT_EQ(derivword(flag2, 0), 6u << 8);
  EXPECT_EQ(flag->size, 1u);
}

TEST_F(DebugTest, RegisterVariablesAndRegisterParameters) {
  Program p;
  Image &im = p.im;
  // x = (10 << 10) | (20 << 5) | 3: registers 10..12 moved to 20..22.
  uint32_t vars = varlist(im, {{"moved", 4, 26, 24},
                               {"kept", 4, 23, 24},
                               {"rp", 5, 0, 24, 0, 25},
                               {"slot", 22, 40, 24, 0, 26}});
  uint32_t table = file(im, "r.c", DT_KIND_C, {{"h", 6, 1, 5, FUNCINT, 0, vars}, {"", 0, 1, 5, 0, 0, 0}});
  p.addfile("r.c", table);
  p.recs = {{0x1000, 0x20, 1, "r.c~h:1-5"},
            {0x1000, 0x01, 1, "r.c~h:-16.0.10883.0"},
            {0x1010, 0x10, 1, "r.c~h:5"}};
  ASSERT_EQ(loadprogram(p), 1) << boxes;
  FunctionRecord *h = func("h");
  ASSERT_TRUE(h);
  EXPECT_EQ(var(h, "moved")->value, 16);
  EXPECT_EQ(var(h, "kept")->value, 23);
  // Class 5: the extra word is the register, the entry's value the second.
  VarRecord *rp = var(h, "rp");
  EXPECT_EQ(rp->value, 25);
  EXPECT_EQ(rp->value2, 0u);
  // Class 22: value and second value exchanged back, the slot made a register.
  VarRecord *slot = var(h, "slot");
  EXPECT_EQ(slot->value, 40);
  EXPECT_EQ(slot->value2, 33u - 26u / 4u);

  // Without moves: class 7 parameters of a one-line entry become registers.
  Program q;
  uint32_t qv = varlist(q.im, {{"a7", 7, 12, 24}});
  q.addfile("q.c", file(q.im, "q.c", DT_KIND_C, {{"k", 6, 1, 2, FUNCINT, 0, qv}, {"", 0, 1, 2, 0, 0, 0}}));
  q.recs = {{0x1000, 0x20, 1, "q.c~k:1-2"}, {0x1000, 0x01, 1, "q.c~k:-8.8.0"}, {0x1010, 0x10, 1, "q.c~k:2"}};
  ASSERT_EQ(loadprogram(q), 1) << boxes;
  VarRecord *a7 = var(func("k"), "a7");
  EXPECT_EQ(a7->cls, 4);
  EXPECT_EQ(a7->value, 30);   // 33 - 12 / 4
}

TEST_F(DebugTest, AttributeWordsOnlyWithAnOptionRecord) {
  // Two files: o.c with a .dopt record and its map, n.c without.
  Program p;
  Image &im = p.im;
  uint32_t map = im.here();
  for (int i = 0; i < 16; i++) im.word(i == 0 ? 0x4 : i == 3 ? 0x1000 : 0);
  uint32_t ov = varlist(im, {{"op", 6, 0x100, INTPTR, im.deriv({0x4, 0x1000})}});
  uint32_t nv = varlist(im, {{"np", 6, 0x104, INTPTR, im.deriv({0x1000})}});
  p.addfile("o.c", file(im, "o.c", DT_KIND_C, {{"", 0, 1, 3, 0, 0, ov}}));
  p.addfile("n.c", file(im, "n.c", DT_KIND_C, {{"", 0, 1, 3, 0, 0, nv}}));
  p.recs = {{map, 0x80, 2, "o.c:0"}};
  ASSERT_EQ(loadprogram(p), 1) << boxes;
  VarRecord *op = filescope(findfile("o.c"))->vars, *np = filescope(findfile("n.c"))->vars;
  EXPECT_EQ(op->attr, 0x8000);
  EXPECT_EQ(derivword(op, 0), 0x1000u);   // bit 0x1000 >> 3
  EXPECT_EQ(np->attr, 0);
  EXPECT_EQ(derivword(np, 0), 0x1000u);
  EXPECT_EQ(findfile("o.c")->optrec, dbgmodel.optlist);
  EXPECT_EQ(findfile("n.c")->optrec, nullptr);
  EXPECT_EQ(attrtotarget(0x8000), 0x4u);
}

TEST_F(DebugTest, DuplicateFilesAndCoreOneKinds) {
  setenv(WINAPI_SETTINGS_ENV, temp.path().c_str(), 1);
  auto twice = [] {
    Program p;
    p.addfile("d.c", file(p.im, "d.c", DT_KIND_C, {{"", 0, 1, 4, 0, 0, 0}}));
    p.addfile("d.c", file(p.im, "d.c", DT_KIND_C1, {{"", 0, 1, 7, 0, 0, 0}}));
    return p;
  };
  Program p = twice();
  ASSERT_EQ(loadprogram(p), 1);
  FileRecord *a = dbgmodel.filechain;
  ASSERT_TRUE(a && a->next);
  EXPECT_EQ(a->flags & FF_DUPLICATE, 0u);
  EXPECT_EQ(a->next->flags & FF_DUPLICATE, FF_DUPLICATE);
  EXPECT_EQ(a->next->lastline, 7u);
  EXPECT_EQ(a->next->core, 1);
  EXPECT_EQ(tgtstate.corefeat, 0xFFFFFFEFu);

  WritePrivateProfileString("Options", "NODUPFILES", "yes", "DUZUZAD.INI");
  Program q = twice();
  ASSERT_EQ(loadprogram(q), 1);
  ASSERT_TRUE(dbgmodel.filechain);
  EXPECT_EQ(dbgmodel.filechain->next, nullptr);
  unsetenv(WINAPI_SETTINGS_ENV);
}

TEST_F(DebugTest, DefinesFromStringRecords) {
  Program p;
  Image &im = p.im;
  uint32_t t1 = file(im, "a.c", DT_KIND_C, {{"", 0, 1, 4, 0, 0, 0}});
  uint32_t v1 = im.name("42", 0);
  uint32_t t2 = file(im, "b.c", DT_KIND_C, {{"", 0, 1, 4, 0, 0, 0}});
  uint32_t v2 = im.name("(1+2)", 0);
  p.addfile("a.c", t1);
  p.addfile("b.c", t2);
  // A define belongs to the file of the .dfile record before it.
  p.recs = {{v1, 0x41, 2, "N#ANSWER"}, {v2, 0x41, 2, "N#THREE"}, {v2, 0x41, 2, "plain"}};
  ASSERT_EQ(loadprogram(p), 1) << boxes;
  FileRecord *a = findfile("a.c"), *b = findfile("b.c");
  ASSERT_EQ(a->ndefines, 1u);
  EXPECT_STREQ(a->defrecs[0]->text, "N#ANSWER");
  EXPECT_STREQ(a->deftexts[0], "42");
  ASSERT_EQ(b->ndefines, 1u);
  EXPECT_STREQ(b->deftexts[0], "(1+2)");
  showdefines();
  EXPECT_EQ(out.substr(out.find(" DEFINES")),
            " DEFINES for a.c\n Define Name: N#ANSWER is: 42\n DEFINES for b.c\n Define Name: N#THREE is: (1+2)\n");
}

// A function's type word has the function level on top and its derivation
// data describes the return type; tables that hold the return type's word
// alone read the same. Each return type reads its own descriptor.
TEST_F(DebugTest, ReturnTypesWithAndWithoutTheFunctionLevel) {
  const uint32_t FUNC = 0x80000000, STRUCTPTRPTR = 0x50000048, FNPTR = 0x64000048;   // struct **, (*)() of struct *
  struct Case {
    uint32_t type;
    std::vector<uint32_t> deriv;   // the descriptor is added for codes 72-78
    const char *rettype;
  } cases[] = {
      {STRUCTPTR, {0}, "extern struct point *"},
      {FUNC | 0x10000048, {0}, "extern struct point *"},
      {STRUCTPTRPTR, {0, 0}, "extern struct point **"},
      {0x40000049, {0}, "extern union point *"},
      {0x4000004D, {0}, "extern enum point *"},
      {72, {}, "extern struct point "},
      {FNPTR, {0, 0, 0}, "extern struct point *(*)() "},
      {INTPTR, {0}, "extern int *"},
  };
  for (const Case &c : cases) {
    Program p;
    Image &im = p.im;
    uint32_t desc = typedesc(im, "point", {{"x", 0, 0, 24}}, 4);
    std::vector<uint32_t> words = c.deriv;
    if (dt_hasdesc(c.type & 0xFF)) words.push_back(desc);
    uint32_t d = words.empty() ? 0 : im.deriv(words);
    p.addfile("r.c", file(im, "r.c", DT_KIND_C, {{"g", 6, 1, 2, c.type, d, 0}, {"", 0, 1, 2, 0, 0, 0}}));
    p.recs = {{0x1000, 0x20, 1, "r.c~g:1-2"}, {0x1010, 0x10, 1, "r.c~g:2"}};
    ASSERT_EQ(loadprogram(p), 1) << std::hex << c.type << boxes;
    FunctionRecord *g = func("g");
    ASSERT_TRUE(g);
    EXPECT_STREQ(g->rettype, c.rettype) << std::hex << c.type;
    EXPECT_EQ(dt_step(g->type, 0), (unsigned)DT_DERIV_FUNC) << std::hex << c.type;
  }
}

TEST_F(DebugTest, MalformedTablesFailTheLoad) {
  struct Case {
    const char *what;
    Program p;
    const char *box;
  };
  std::vector<Case> cases;
  {
    Program p;   // the function chain points outside the section
    uint32_t t = file(p.im, "m.c", DT_KIND_C, {{"", 0, 1, 2, 0, 0, 0}});
    p.im.patch(t + 4, 0x7FFFFF00);
    p.addfile("m.c", t);
    cases.push_back({"pointer outside", p,
                     "Error: Malformed debug information: m.c: function entry at 0x7fffff00: address 0x7fffff08 "
                     "lies outside the .debug section (0x35 bytes)|"});
  }
  {
    Program p;   // a name without its terminating zero at the end of the section
    uint32_t t = file(p.im, "m.c", DT_KIND_C, {{"", 0, 1, 2, 0, 0, 0}});
    uint32_t n = p.im.here();
    p.im.b += "unterminated";
    p.im.patch(t, n);
    p.addfile("m.c", t);
    cases.push_back({"unterminated name", p,
                     "Error: Malformed debug information: file table at 0x9: the name at 0x35 has no terminating "
                     "zero|"});
  }
  {
    Program p;   // a structure that contains itself, untagged
    Image &im = p.im;
    uint32_t d = im.here() + 4;   // where the descriptor below starts (after its member's name)
    uint32_t mname = im.name("me", 0);
    uint32_t deriv = im.deriv({d});
    d = im.word(0);
    im.word(mname), im.word(0), im.type(72), im.word(deriv), im.word(0), im.word(4), im.word(0), im.word(0);
    im.patch(deriv, d);
    uint32_t vars = varlist(im, {{"v", 6, 0, 72, im.deriv({d})}});
    p.addfile("m.c", file(im, "m.c", DT_KIND_C, {{"", 0, 1, 2, 0, 0, vars}}));
    cases.push_back({"descriptor cycle", p,
                     "Error: Malformed debug information: m.c: type descriptor at 0xc: type descriptors nest deeper "
                     "than 64 levels (a cycle)|"});
  }
  {
    Program p;   // a function type code that no table knows
    p.addfile("m.c", file(p.im, "m.c", DT_KIND_C, {{"f", 6, 1, 2, 0x80000063, 0, 0}, {"", 0, 1, 2, 0, 0, 0}}));
    p.recs = {{0x1000, 0x20, 1, "m.c~f:1-2"}, {0x1010, 0x10, 1, "m.c~f:2"}};
    cases.push_back({"type code", p, "Error: INCONSISTENT DEBUG INFO\n\nPROBABLE TARGET MISMATCH\n|"});
  }
  for (auto &c : cases) {
    boxes.clear();
    EXPECT_EQ(loadprogram(c.p), 0) << c.what;
    EXPECT_EQ(boxes, c.box) << c.what;
    EXPECT_EQ(dbgmodel.filechain, nullptr) << c.what;
    EXPECT_EQ(dbgmodel.funckeys, nullptr) << c.what;
    EXPECT_EQ(dbgmodel.typelist, nullptr) << c.what;
    EXPECT_EQ(exits, "");
  }
}

}  // namespace

namespace {

// Damaged files load or fail, but never crash or end the debugger: every
// byte of a program with debug tables is changed in turn.
TEST_F(DebugTest, DamagedFilesNeverEndTheDebugger) {
  std::string good = cfile().bytes();
  uint32_t seed = 12345;
  for (size_t i = 0; i < good.size(); i++) {
    std::string bad = good;
    seed = seed * 1103515245 + 12345;
    bad[i] = (char)(bad[i] ^ (char)(1 + (seed >> 16) % 255));
    if (load(bad)) loaddebuginfo();
    freeprog();
    freedebug(1);
  }
  EXPECT_EQ(exits, "");
}

}  // namespace
