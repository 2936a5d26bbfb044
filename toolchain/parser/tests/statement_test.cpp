// Statements: the finished trees of function bodies, the messages of the
// statement and block parsers, and what a body writes at once.
#include <string>

#include "function.h"
#include "stmt.h"
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

namespace {

using treetext::tree;

std::string name(const Symbol *s) { return std::string(namechars(s), (size_t)namelen(s)); }

// A statement as text: "~" marks an unreachable one, "L:" one that carries
// a label, case or default.
std::string text(const Stmt *s) {
  if (!s) return "null";
  std::string t = (s->flags & SF_DEAD) ? "~" : "";
  if (s->label) t += "L:";
  auto e = [](const ExprNode *x) { return x ? tree(x) : std::string(); };
  switch (s->kind) {
    case SK_EXPR: return t + e(s->expr) + ";";
    case SK_PLAIN: return t + "plain(" + e(s->expr) + ") " + text(s->body);
    case SK_BLOCK: {
      t += "{";
      for (const Stmt *x = s->body; x; x = x->next) t += (x == s->body ? "" : " ") + text(x);
      return t + "}";
    }
    case SK_IF: return t + "if(" + e(s->expr) + ") " + text(s->body) + (s->alt ? " else " + text(s->alt) : "");
    case SK_WHILE: return t + "while(" + e(s->expr) + ") " + text(s->body);
    case SK_DO: return t + "do " + text(s->body) + " while(" + e(s->expr) + ")";
    case SK_FOR:
      return t + "for(" + e(s->init) + "; " + e(s->expr) + ((s->expr && (s->expr->flags & NF_ENTRYTRUE)) ? "!" : "") +
             "; " + e(s->incr) + ") " + text(s->body);
    case SK_SWITCH: {
      t += "switch(" + e(s->expr) + ")[";
      for (const CaseEntry *c = s->cases; c; c = c->next)
        t += (c == s->cases ? "" : " ") + (c->cls == SC_DEFAULT ? std::string("default") : std::to_string(c->value));
      return t + "] " + text(s->body);
    }
    case SK_RETURN: return t + "return" + (s->expr ? " " + e(s->expr) : "") + ";";
    case SK_BREAK: return t + "break;";
    case SK_CONTINUE: return t + "continue;";
    case SK_GOTO: {
      const Symbol *to = s->target;
      if (!to) return t + "goto;";
      if (to->cls == SC_CASE) return t + "goto case " + std::to_string(to->value) + ";";
      if (to->cls == SC_DEFAULT) return t + "goto default;";
      return t + "goto " + name(to) + ";";
    }
    case SK_ASM: {
      int n = 0;
      for (const Stmt *c = s->body; c; c = c->next) n++;
      return t + "asm(" + std::to_string(n) + ")";
    }
    default: return t + "kind" + std::to_string(s->kind);
  }
}

std::string finished;   // the last function's tree

void record(const FunctionState &f) { finished = text(f.body); }

class Statements : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    parserun().functionfinished = record;
    finished.clear();
    pinstorage();
  }
  void restart() {
    freshrun();
    parserun().functionfinished = record;
    finished.clear();
    pinstorage();
  }
  // Register assignment and flow analysis held off, so that the trees stay as parsed.
  static void pinstorage() {
    parserun().opts.a = 6;
    parserun().opts.ns = 1;
  }
  void TearDown() override {
    parserun().functionfinished = nullptr;
    UnitTest::TearDown();
  }
};

TEST_F(Statements, Trees) {
  struct Case {
    const char *text, *tree;
  } cases[] = {
      {"void f(void) {}", "{return;}"},
      {"int x; void f(void) { if (x) x = 1; else { x = 2; } }", "{if((x != 0)) (x = 1); else {(x = 2);} return;}"},
      {"int g(void); int f(void) { if (1) return g(); return 2; }", "{plain() return g(); return 2;}"},
      // A switch whose only case breaks is its test, or nothing;
      // one case that does something is an if.
      {"void f(int x) { switch (x) { case 1: break; } }", "{; return;}"},
      {"int g(void); void f(void) { switch (g()) { case 1: break; } }", "{g(); return;}"},
      {"int g(void); void f(int x) { switch (x) { case 1: g(); } }", "{if((x == 1)) {goto case 1; L:g();} return;}"},
      // A constant test keeps only its case reachable.
      {"int f(void) { int a; switch (3) { case 1: a = 1; break; case 3: a = 3; break; default: a = 0; } return a; }",
       "{plain() {goto case 3; ~L:(a = 1); ~break; L:(a = 3); break; ~L:(a = 0);} return a;}"},
      // A case beyond the range of a signed char widens the test.
      {"void g(void); void h(void); void f(signed char c) { switch (c) { case 200: g(); break; case 1: h(); } }",
       "{switch((int)c)[1 200] {L:g(); break; L:h();} return;}"},
      {"void g(void); void h(void); void f(signed char c) { switch (c) { case 100: g(); break; case 1: h(); } }",
       "{switch(c)[1 100] {L:g(); break; L:h();} return;}"},
      // An assignment before a while makes a for in the finishing pass ...
      {"void g(int); void f(void) { int i; i = 0; while (i < 10) g(i++); }",
       "{; for((i = 0); (i < 10)!; ) g((i++)); return;}"},
      // ... and while parsing when the body ends by stepping the index: the
      // counted loop and the index's final value, which nothing reads, form
      // a block.
      {"void f(void) { int i; i = 0; while (i < 10) i++; }", "{; {kind176 ;} return;}"},
      // A loop that never ends: nothing after it runs, no return is added.
      {"void g(void); int f(void) { do g(); while (1); g(); }", "{do g(); while(1) ~g();}"},
      // No known value crosses into a loop: the store goes to a[i].
      {"int a[10]; void f(int n) { int i; for (i = 0; i < n; i++) a[i] = i; }",
       // an invariant limit: the counted loop (kind 176) runs only when n > 0
       "{plain((i = 0)) if((n > 0)) kind176 return;}"},
      {"void g(void); void f(void) { goto L; g(); L: g(); }", "{goto L; ~g(); L:g(); return;}"},
      // Initialisers are assignments, and their values are known.
      {"void f(void) { int i = 3, j; j = i; }", "{(i = 3); (j = 3); return;}"},
      // A local array is copied in whole from a hidden static copy.
      {"void f(void) { char s[] = \"ab\"; }", "{(s = s); return;}"},
      // Known values survive an if only where both paths agree, and never a label.
      {"int x, y; void f(int c) { x = 1; if (c) x = 2; y = x; }", "{(x = 1); if((c != 0)) (x = 2); (y = x); return;}"},
      {"int x, y; void f(int c) { x = 1; if (c) ; y = x; }", "{(x = 1); if((c != 0)) ; (y = 1); return;}"},
      {"int x, y; void f(void) { x = 1; L: y = x; }", "{(x = 1); L:(y = x); return;}"},
      // A float argument that is read comes from its double at entry.
      {"void f(float x) { float y; y = x; }", "{(x = (float)x); (y = x); return;}"},
  };
  for (const Case &c : cases) {
    restart();
    declare(c.text);
    EXPECT_EQ(said(), "") << c.text;
    EXPECT_EQ(finished, c.tree) << c.text;
  }
}

TEST_F(Statements, Messages) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"void f(void) { break; }", "invalid break"},
      {"void f(int x) { switch (x) { default: continue; } }", "invalid continue"},
      {"void f(int x) { switch (x) { case 1: case 1: ; } }", "duplicate case"},
      {"void f(int x) { switch (x) { default: default: ; } }", "duplicate default"},
      {"void f(void) { case 1: ; }", "invalid case"},
      {"void f(void) { L: ; L: ; }", "redefined label L"},
      {"void f(void) { goto L; }", "undefined label L"},
      {"void f(void) { goto; }", "missing goto label"},
      {"void f(void) { else ; }", "unexpected else statement"},
      {"void f(void) { if () ; }", "missing if test expression"},
      {"struct S { int a; } s; void f(void) { if (s) ; }", "invalid if test type"},
      {"void f(void) { while () ; }", "missing while test expression"},
      {"void f(void) { do ; while (); }", "missing do test expression"},
      {"void f(double d) { switch (d) { } }", "invalid switch test type"},
      {"void f(void) { int a; a = 1; int b; }", "misplaced local declaration"},
      {"void f(void) { int a;", "unexpected end of file"},
      {"void f(void) { int x; int x; }", "redeclared local x"},
      {"void f(int x) { int x; }", "redeclared local x"},
      {"void f(void) { int *; }", "missing local name"},
      {"void f(void) { return 1; }", "unexpected return expression"},
      {"int f(void) { int *p; return p; }", "incompatible return type"},
      {"struct S { int a; }; struct T { int b; }; struct S f(void) { struct T t; return t; }", "bad structure for return"},
      {"void f(void) { @far int x; }", "invalid space for local x"},
      {"void f(@far int a) { }", "invalid space for argument a"},
      {"@nostack void f(int a, ...) { }", "variable arguments not allowed in nostack mode"},
      {"void f(void) { static int g(void); g(); }", "static function g undefined"},
      {"void f(void) { int; }", "incomplete declaration"},
      {"void f(void) { int a b; }", "missing ; in local declaration"},
      {"void f(void) { extern int x; extern char x; }", "redeclared external x"},
      {"void f(void) { int g(a, b); }", "useless argument list"},
      {"void f(void) { extern int x = 1; }", "invalid external initialization"},
      {"void f(void) { typedef int T = 1; }", "invalid local initialization"},
      {"void f(void) { int x = ; }", "missing initialization expression"},
      {"void f(void) {\n#pragma section {data}\n}", "misplaced #pragma section directive"},
  };
  for (const Case &c : cases) {
    restart();
    declare(c.text);
    std::string m = said();
    EXPECT_NE(m.find(c.message), std::string::npos) << c.text << "\n" << m;
  }
  // A declaration after a statement is named at its own line and column.
  restart();
  declare("void f(void) { int a;\n  a = 1;\n  int b; }");
  EXPECT_EQ(said(), "#error tpppc u.c:3(2+3) misplaced local declaration\n");
  // A file-level static function that is called and never defined.
  restart();
  declare("static int g(void); int f(void) { return g(); }");
  endunit(1);
  EXPECT_NE(said().find("static function g undefined"), std::string::npos);
}

TEST_F(Statements, Warnings) {
  struct Case {
    int level;
    const char *text, *messages;
  } cases[] = {
      // Once per run of dead statements; a label ends the run.
      {4, "void g(void); void f(void) { return; g(); g(); L: g(); return; g(); }",
       "u.c:1(37) unreachable code|u.c:1(63) unreachable code|"},
      // The first statement of a switch body that no case labels.
      {4, "void g(void); void f(int x) { switch (x) { g(); case 1: g(); } }", "u.c:1(43) unreachable code|"},
      {6, "int f(void) { }", "u.c:1(14) missing explicit return|"},
      {6, "int f(void) { return; }", "u.c:1(14+6) missing return expression|"},
      {5, "void f(void) { register x; }", "u.c:1(24) implicit int type in local declaration|"},
      // Nothing below the level asked for.
      {7, "int f(void) { return; }", ""},
  };
  for (const Case &c : cases) {
    restart();
    parserun().opts.w = c.level;
    parserun().opts.warnlevel = c.level;
    declare(c.text);
    std::string m = said(), got;
    for (size_t at = 0, nl; (nl = m.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = m.substr(at, nl - at);
      size_t cut = line.find("u.c:");
      EXPECT_NE(line.find("warning"), std::string::npos) << line;
      got += (cut == std::string::npos ? line : line.substr(cut)) + "|";
    }
    EXPECT_EQ(got, c.messages) << c.text;
  }
}

// Ordinary C89: every kind of statement, old-style definitions, nested
// blocks, gotos and switches, without a message.
const char *kOrdinary =
      "struct node { int v; struct node *next; };\n"
      "static int count(struct node *p) { int n = 0; while (p) { n++; p = p->next; } return n; }\n"
      "int sum(a, n) int *a; { int s = 0, i; for (i = 0; i < n; i++) s += a[i]; return s; }\n"
      "int classify(int c) {\n"
      "  switch (c) { case 'a': case 'e': return 1; case 0: break; default: if (c < 0) return -1; }\n"
      "  return 0;\n"
      "}\n"
      "void loops(int *p, int n) {\n"
      "  int i = 0;\n"
      "  do { if (p[i] == 0) continue; p[i]--; } while (++i < n);\n"
      "  for (;;) { if (n-- <= 0) break; { int t = n * 2; p[0] += t; } }\n"
      "  while (n < 10) n++;\n"
      "  if (n) goto out;\n"
      "  n = 3;\n"
      "out:\n"
      "  p[0] = n;\n"
      "}\n"
      "double avg(double *v, int n) { double t = 0.0; int i; for (i = 0; i < n; i++) t += v[i]; return n ? t / n : 0.0; }\n";

TEST_F(Statements, OrdinaryFunctionsParseQuietly) {
  parserun().opts.w = parserun().opts.warnlevel = 4;
  declare(kOrdinary);
  EXPECT_EQ(said(), "");
}

TEST(StatementsRun, OrdinaryFunctionsCompile) {
  UnitRun r = compileunit(kOrdinary, "-w 4");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(StatementsRun, StaticLocalIsWrittenAtOnce) {
  UnitRun r = compileunit("void f(void) { static int s = 7; }\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.records.find("IR_OBJECT align=2 name=#3:81\"s\"\nIR_INT size=4 value=7\nIR_END\n"), 0u) << r.records;
}

}  // namespace
