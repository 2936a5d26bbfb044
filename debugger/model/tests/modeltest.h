// A clean engine and an empty program model for each test, with helpers that
// write a program file and load it.
#pragma once
#include "enginetest.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "objbuild.h"

struct ModelTest : EngineTest {
  void SetUp() override {
    EngineTest::SetUp();
    cmdstate.quietmode = 0;
    tgtstate.corefeat = 0;
  }
  void TearDown() override {
    freeprog();
    freedebug(1);
    loadseam = {};
    EngineTest::TearDown();
  }
  int load(const std::string &bytes, const char *name = "prog.o") {
    std::string path = temp.file(name);
    testkit::writefile(path, bytes);
    return loadprog(path.c_str(), 0, 0);
  }
  static uint32_t sym(const char *name) {
    EngineSymbol *s = rensym(name);
    return s ? s->value : 0xDEADBEEF;
  }
  // The line list as "kind@addr text~func line1.col1-line2.col2" lines.
  static std::string lines() {
    std::string out;
    char buf[300];
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
      snprintf(buf, sizeof buf, "%02x@%x %s~%s %u.%u-%u.%u\n", r->kind, r->addr, r->text, r->fname ? r->fname : "-",
               r->line1, r->col1, r->line2, r->col2);
      out += buf;
    }
    return out;
  }
  static bool empty() {
    return !dbgmodel.linelist && !dbgmodel.sectionlist && !dbgmodel.filechain && !dbgmodel.strlist &&
           !dbgmodel.optlist && !loadstate.localsyms;
  }
};
