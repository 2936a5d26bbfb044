// A parser with a unit of file-level declarations read in the test's own
// process, and expressions parsed against them.
#pragma once
#include "decl.h"
#include "expr.h"
#include "fixture.h"
#include "writer.h"
#include "parserun.h"

class UnitTest : public ParserTest {
 protected:
  std::string line;   // the text of the expression being parsed

  // Declares the text at file level.
  void declare(const std::string &text) {
    registermodifiers();
    startwriter(nullptr);
    ASSERT_EQ(openinput(put("u.c", text).c_str(), 0), 1);
    for (;;) {
      LexToken t = nexttoken();
      if (t.code == T_END) break;
      pushback();
      external();
    }
  }
  Symbol *sym(const char *name) {
    Symbol *s = lookup(intern(name, strlen(name)), parserun().syms.names, nullptr);
    EXPECT_NE(s, nullptr) << name;
    return s;
  }
  TypeRec *type(const char *name) { return sym(name)->type; }

  // The messages so far, with the test folder left out of file names, and
  // the repeat check cleared so that each case reports afresh.
  std::string said() {
    std::string m = messages(), prefix = dir.path() + "/";
    for (size_t at; (at = m.find(prefix)) != std::string::npos;) m.erase(at, prefix.size());
    parserun().diag.errors = 0;
    parserun().diag.lastline = parserun().diag.lastcolumn = 0;
    return m;
  }

  // Parses one expression (a statement's when unused is set) from text.
  // Each expression starts with no known values unless keepknown is set.
  bool keepknown = false;
  ExprNode *parse(const std::string &text, int unused = 0) {
    if (!keepknown) clearknown();
    line = text + "\n";
    switchinput(scanline(line.c_str()));
    ExprNode *n = expr(unused);
    switchinput(nullptr);
    return n;
  }
};
