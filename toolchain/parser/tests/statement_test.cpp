// Statements: the finished trees of function bodies, the messages of the
// statement and block parsers, and what a body writes at once.
#include <string>

#include "function.h"
#include "stmt.h"
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"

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
    functionfinished = record;
    finished.clear();
  }
  void restart() {
    resetparser();
    diagstate.out = capture;
    functionfinished = record;
    finished.clear();
  }
  void TearDown() override {
    functionfinished = nullptr;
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
  };
  for (const Case &c : cases) {
    restart();
    declare(c.text);
    EXPECT_EQ(said(), "") << c.text;
    EXPECT_EQ(finished, c.tree) << c.text;
  }
}

}  // namespace
