// The tables whose order the object file shows, and texts that need a
// pinned clock or a set of options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asm.h"
#include "testkit.h"

namespace {

std::string names_in_list_order() {
  std::string s;
  for (Symbol *sym = asmrun().symhead; sym; sym = sym->next) {
    s.append(sym->name, sym->namelen);
    s += ' ';
  }
  return s;
}

TEST(Internals, SymbolListFollowsTheBuckets) {
  reset_symbols();
  // "a" and "AY" share bucket 97 ((65 * 8 + 89) mod 256); the others open
  // buckets of their own and so go to the head of the list.
  ASSERT_EQ(namehash("AY", 2, false), 97u);
  for (const char *n : {"b", "a", "AY", "c", "AY", "a"}) find_symbol(n, strlen(n));
  EXPECT_EQ(names_in_list_order(), "c a AY b ");
  // A third symbol of the bucket follows the last one of it.
  ASSERT_EQ(namehash("BQ", 2, false), 97u);
  find_symbol("BQ", 2);
  EXPECT_EQ(names_in_list_order(), "c a AY BQ b ");
  reset_symbols();
}

TEST(Internals, RegisterNamesAndCommandLineSymbolsSurviveFiles) {
  reset_symbols();
  enter_registers();
  std::string before = names_in_list_order();
  EXPECT_EQ(lookup_symbol("sp", 2)->value, 2);
  EXPECT_EQ(lookup_symbol("PC", 2)->value, 73);
  EXPECT_EQ(lookup_symbol("cr7", 3)->value, 40);
  EXPECT_EQ(lookup_symbol("FR31", 4)->value, 72);
  EXPECT_EQ(lookup_symbol("R0", 2)->value, 1);
  find_symbol("mine", 4);
  drop_file_symbols();
  EXPECT_EQ(lookup_symbol("mine", 4), nullptr);
  EXPECT_EQ(names_in_list_order(), before);
  reset_symbols();
}

TEST(Internals, KeywordsAreFoundWithoutRegardToCase) {
  enter_keywords();
  const Keyword *k = keyword_find("IfNdEf", 6);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->flags, 0x4109);
  ASSERT_NE(keyword_find("DC.W", 4), nullptr);
  EXPECT_EQ(keyword_find("dc.w", 4)->flags, 0x0102);
  EXPECT_EQ(keyword_find("vle", 3)->flags, 0x0100);
  EXPECT_EQ(keyword_find("xoris", 5)->flags, KW_INSN);
  EXPECT_EQ(keyword_find("e_add16i", 8)->flags, KW_INSN);
  EXPECT_EQ(keyword_find("ifnd", 4), nullptr);
  EXPECT_EQ(directive_count, 102u);
  EXPECT_EQ(mnemonic_count, 952u);
}

TEST(Internals, DateTextAndOwnInfoLine) {
  setenv("SOURCE_DATE_EPOCH", "1780000000", 1);   // 2026-05-28 20:26:40 UTC
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_STREQ(datetext(), "28 May 2026 20:26");
  setprogname("/x/TAPPC.EXE");
  AsmOptions saved = asmrun().opts;
  asmrun().opts = AsmOptions{};
  asmrun().opts.d[0] = ARGLIST_CAP;
  asmrun().opts.d[asmrun().opts.d[0]--] = (argword) "A=1";
  asmrun().opts.d[asmrun().opts.d[0]--] = (argword) "B";
  asmrun().opts.a = asmrun().opts.b = asmrun().opts.pl = asmrun().opts.xp = asmrun().opts.x = asmrun().opts.xx = 1;
  asmrun().opts.header = "h.s";
  asmrun().opts.proc = "vle";
  EXPECT_EQ(info_own_line(), "tappc V4.6.22: -a -b -h h.s -d A=1 -d B -n vle -pl -xp -xx");
  asmrun().opts.xx = 0;
  asmrun().opts.a = asmrun().opts.b = asmrun().opts.pl = asmrun().opts.xp = 0;
  asmrun().opts.header = asmrun().opts.proc = nullptr;
  asmrun().opts.d[0] = ARGLIST_CAP;
  EXPECT_EQ(info_own_line(), "tappc V4.6.22: -x");
  asmrun().opts = saved;
}

// What a statement tells the passes that note their steps, by statement:
// the label it defined or was refused, the boundary it padded to, whether an
// instruction's form depends on no value, and a branch's forms.
TEST(Internals, StatementsReportWhatThePassesNote) {
  reset_symbols();
  enter_keywords();
  enter_registers();
  reset_sections();
  asmrun().pass.pass = 0;
  pass_start();
  plan_start();   // a full pass that notes its steps: branches are noted
  struct Case {
    const char *line;
    StmtClass cls;
    bool labelled, defined;
    int32_t padded;
    bool valuefree, branch;
  } cases[] = {
      {"start:", SC_IDLE, true, true, 0, false, false},
      {"start:", SC_IDLE, true, false, 0, false, false},   // a second definition
      {"r3:", SC_IDLE, true, false, 0, false, false},      // a register name
      {"\tdc.b 1", SC_FIXED, false, false, 0, false, false},
      {"\talign 8", SC_OTHER, false, false, 8, false, false},
      {"\tdc.w \"abc\"", SC_FIXED, false, false, 2, false, false},
      {"k equ 5", SC_OTHER, false, false, 0, false, false},
      {"\taddi r3,r3,1", SC_FIXED, false, false, 0, true, false},
      {"\taddi r3,r3,k", SC_FIXED, false, false, 0, true, false},   // an equate of numbers alone
      {"\taddi r3,r3,start-start", SC_FIXED, false, false, 0, false, false},
      {"back:\tb start", SC_FIXED, true, true, 0, false, true},
      {"\tbeq later", SC_FIXED, false, false, 0, false, true},
      {"\tvle on", SC_OTHER, false, false, 0, false, false},
      {"\tvle off", SC_OTHER, false, false, 4, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    StmtReport r = process_statement(c.line, strlen(c.line));
    EXPECT_EQ(r.cls, c.cls);
    EXPECT_EQ(r.labelled, c.labelled);
    EXPECT_EQ(r.label != nullptr, c.defined);
    EXPECT_EQ(r.padded, c.padded);
    EXPECT_EQ(r.insn.value_free, c.valuefree);
    EXPECT_EQ(r.insn.branch.valid, c.branch);
  }
  // The branch back fits its short form by its displacement; the one to a
  // label not yet defined fits none in the first pass, and says so.
  StmtReport r = process_statement("\tb start", 8);
  ASSERT_TRUE(r.insn.branch.valid);
  EXPECT_EQ(r.insn.branch.target, lookup_symbol("start", 5));
  EXPECT_FALSE(r.insn.branch.failed);
  r = process_statement("\tbeq later", 10);
  EXPECT_TRUE(r.insn.branch.failed);
  plan_drop();
  drop_pass_errors();
  reset_sections();
  reset_symbols();
}

}  // namespace

namespace {

// asm_main in this process, as tappc is run with args.
int run_in_process(std::vector<std::string> args) {
  args.insert(args.begin(), "tappc");
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return asm_main((int)args.size(), argv.data());
}

}  // namespace

// A run starts with nothing of an earlier one in the same process: options,
// the listing's page length, macros, sections and symbols of one run must
// not reach the next. Each file's object and listing are those of a tappc
// of its own.
TEST(Internals, RunsInOneProcessAreRunsOfTheirOwn) {
  AsmRun *tests = currentrun;
  testkit::TempDir d;
  const std::string a = d.file("a.s"), b = d.file("b.s");
  testkit::writefile(a,
                     " plen 12\n"
                     " title \"A\"\n"
                     "m macro\n"
                     " nop\n"
                     " endm\n"
                     ".extra: section\n"
                     "x: dc.l 1\n"
                     " xdef x\n"
                     " switch .text\n"
                     " m\n"
                     " b x\n");
  std::string bsrc;
  for (int i = 0; i < 20; i++) bsrc += " addi r3,r3," + std::to_string(i) + "\n";
  testkit::writefile(b, bsrc + "m: nop\n b m\n");
  setenv("SOURCE_DATE_EPOCH", "0", 1);
  struct Way {
    std::vector<std::string> args;
    std::string obj, lst;
  };
  std::vector<Way> ways = {{{"-x", "-b", "-l", a}, d.file("a.o"), d.file("a.ls")},
                           {{"-l", b}, d.file("b.o"), d.file("b.ls")}};
  for (Way &w : ways) {
    std::string cmd = "SOURCE_DATE_EPOCH=0 " + testkit::bindir() + "/tappc";
    for (const std::string &s : w.args) cmd += " " + testkit::quote(s);
    ASSERT_EQ(testkit::run(cmd).status, 0) << cmd;
    ASSERT_EQ(rename(w.obj.c_str(), (w.obj + ".want").c_str()), 0);
    ASSERT_EQ(rename(w.lst.c_str(), (w.lst + ".want").c_str()), 0);
  }
  for (int round = 0; round < 2; round++) {
    for (Way &w : ways) {
      ASSERT_EQ(run_in_process(w.args), 0) << w.obj;
      EXPECT_EQ(testkit::readfile(w.obj), testkit::readfile(w.obj + ".want")) << w.obj << " round " << round;
      EXPECT_EQ(testkit::readfile(w.lst), testkit::readfile(w.lst + ".want")) << w.lst << " round " << round;
    }
  }
  // The tests' own run is current again.
  EXPECT_EQ(currentrun, tests);
}
