// Debug records, the assembler's own debug tables, the listing and the
// cross reference: golden files compared whole, and the pass behaviour of
// the record list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "asmtest.h"

using asmtest::run_in;
using testkit::readfile;
using testkit::TempDir;
using testkit::writefile;

namespace {

const char pinned[] = "SOURCE_DATE_EPOCH=0 TZ=UTC";

std::string golden(const std::string &name) { return readfile(testkit::srcdir() + "/toolchain/assembler/tests/golden/" + name); }

// Each source in golden/ assembled with its options: the object dump, the
// listing and the error output must equal the expected files next to it.
TEST(Golden, ObjectDumpsListingsAndErrors) {
  struct Case {
    const char *name, *opts;
    bool dump, listing;
  } cases[] = {
      {"xdebug", "-xx -si", true, false},   // the built-in file macro, line and range records, symbol table
      {"cgen", "-x -si", true, false},      // a source with its own directives keeps only those
      {"listing", "-c -si", false, true},   // line format, errors, expansions, .source, cross reference
      {"paging", "-l -ff -ft", false, true},
      // a forward branch that settles moves an alignment, a condition, data and space
      {"moves", "-c -si", true, true},
  };
  for (const Case &c : cases) {
    TempDir d;
    std::string src = std::string(c.name) + ".s";
    writefile(d.file(src), golden(src));
    writefile(d.file("prog.c"), golden("prog.c"));
    asmtest::Result r = run_in(d, std::string(c.opts) + " " + src, pinned);
    EXPECT_EQ(r.err, golden(std::string(c.name) + ".err")) << c.name;
    if (c.dump) {
      EXPECT_EQ(asmtest::odump(d.file(std::string(c.name) + ".o")), golden(std::string(c.name) + ".dump")) << c.name;
    }
    if (c.listing) {
      EXPECT_EQ(readfile(d.file(std::string(c.name) + ".ls")), golden(std::string(c.name) + ".ls")) << c.name;
    }
  }
}

// The debug records of a dump, one per line.
std::string records(const std::string &dump) {
  std::string out;
  for (size_t at = dump.find("\ndebug "); at != std::string::npos; at = dump.find("\ndebug ", at + 1))
    out += dump.substr(at + 1, dump.find('\n', at + 1) - at);
  return out;
}

TEST(DebugRecords, RecordsFollowThePassesAndOptions) {
  TempDir d;
  // The second pass makes a record the first did not: the list is made
  // anew in one more pass, and the object holds the last pass's records.
  std::string dump = asmtest::assemble_dump(d,
                                            " nop\n"
                                            " if fwd-*=0\n"
                                            " .dline \"x.c:1\"\n"
                                            " endif\n"
                                            "fwd: nop\n",
                                            "-si");
  EXPECT_EQ(records(dump), "debug 00000004 kind=08 section=1 \"x.c:1\"\n") << dump;

  // -xp drops directories; an include file's lines name it, the ranges name the source.
  testkit::writefile(d.file("inc.s"), " nop\n");
  ::mkdir(d.file("sub").c_str(), 0755);
  testkit::writefile(d.file("sub/t.s"), " include \"inc.s\"\n switch .data\n dc.b 1\n");
  asmtest::Result r = run_in(d, "-x -xp -si -o t.o sub/t.s");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(records(asmtest::odump(d.file("t.o"))),
            "debug 00000000 kind=40 section=3 \"t.s\"\n"
            "debug 00000000 kind=20 section=1 \"t.s~:1-1\"\n"
            "debug 00000000 kind=08 section=1 \"inc.s:1\"\n"
            "debug 00000004 kind=10 section=1 \"t.s:2-2\"\n"
            "debug 00000000 kind=20 section=2 \"t.s~:2-2\"\n"
            "debug 00000001 kind=10 section=2 \"t.s:3-3\"\n");

  // A ".tq" source switches line records off for it and every later source.
  testkit::writefile(d.file("a.tq"), " nop\n");
  testkit::writefile(d.file("b.s"), " nop\n");
  ASSERT_EQ(run_in(d, "-x -si a.tq b.s").status, 0);
  EXPECT_EQ(records(asmtest::odump(d.file("a.o"))), "");
  EXPECT_EQ(records(asmtest::odump(d.file("b.o"))), "");

  // Directive errors, and a text that does not fit a record.
  r = asmtest::assemble(" .dline\n .dopt \"x\"\n .dline \"" + std::string(256, 'a') + "\"\n");
  EXPECT_EQ(r.err,
            "#error tappc t.s:1\tmissing string\n"
            "#error tappc t.s:2\tsyntax error\n"
            "#error tappc t.s:3\tdebug record too long\n");
}

// Sources that begin with section switches, as the generator writes them:
// the empty range before the switch leaves no record, so the linked file
// loads with its file scope over the code.
TEST(DebugRecords, SourcesBeginningWithASwitchLoad) {
  struct Case {
    const char *source, *records;
  } cases[] = {
      {"switch .text\n nop\n",
       "debug 00000000 kind=40 section=2 \"t.s\"\n"
       "debug 00000000 kind=20 section=1 \"t.s~:1-1\"\n"
       "debug 00000000 kind=08 section=1 \"t.s:2\"\n"
       "debug 00000004 kind=10 section=1 \"t.s:2-2\"\n"},
      {" switch .data\n dc.l 1\n switch .text\n nop\n",
       "debug 00000000 kind=40 section=3 \"t.s\"\n"
       "debug 00000000 kind=20 section=2 \"t.s~:1-1\"\n"
       "debug 00000004 kind=10 section=2 \"t.s:3-3\"\n"
       "debug 00000000 kind=20 section=1 \"t.s~:3-3\"\n"
       "debug 00000000 kind=08 section=1 \"t.s:4\"\n"
       "debug 00000004 kind=10 section=1 \"t.s:4-4\"\n"},
  };
  for (const Case &c : cases) {
    TempDir d;
    writefile(d.file("t.s"), c.source);
    testkit::RunResult r = testkit::run("cd " + testkit::quote(d.path()) + " && " + asmtest::tappc() + " -x t.s && " +
                                        testkit::bindir() + "/tlppc -o t.out -b .text=0x1000 -b .data=0x2000 t.o && " +
                                        testkit::tooldir() + "/isaprobe model t.out");
    ASSERT_EQ(r.status, 0) << c.source << r.err;
    EXPECT_EQ(records(asmtest::odump(d.file("t.o"))), c.records) << c.source;
    EXPECT_NE(r.out.find("  function (file) file t.s lines 1-"), std::string::npos) << c.source << r.out;
    EXPECT_NE(r.out.find(" addr 00001000-00001003\n"), std::string::npos) << c.source << r.out;
  }
}

TEST(DebugRecords, SymbolTableSizes) {
  TempDir d;
  // A label with three bytes is an array with a size word; one with four a long.
  std::string dump = asmtest::assemble_dump(d,
                                            " switch .data\n"
                                            " xdef three\n"
                                            "three: dc.b 1,2,3\n"
                                            "four: dcb.w 2,0\n"
                                            " dc.l four\n",
                                            "-xx -si");
  std::string debug = dump.substr(dump.find(".debug"));
  // File entry (8 bytes), name "t.s" 0 8A (5), file table (28): the symbol
  // table at 0x29 points to its entries at 0x2D: "four" (a long), "three"
  // (an array with its size word at 0x5E), a 0, then the names and classes.
  EXPECT_NE(debug.find("  00000020: 05 00 00 00 00 00 00 00 00 00 00 00 2D 00 00 00\n"
                       "  00000030: 51 00 00 00 03 21 00 00 00 00 00 00 00 00 00 00\n"
                       "  00000040: 57 00 00 00 00 0A 00 00 C0 00 00 00 5E 00 00 00\n"
                       "  00000050: 00 66 6F 75 72 00 01 74 68 72 65 65 00 06 00 00\n"
                       "  00000060: 00 03\n"),
            std::string::npos)
      << debug;
}

TEST(Listing, SwitchesAndDirectives) {
  TempDir d;
  writefile(d.file("t.s"),
            " nolist\n nop\n list\n"              // 1-3
            " clist off\n if 0\n nop\n endif\n"   // 4-7 not listed
            " mlist on\nm macro\n nop\n endm\n m\n"  // 8-12
            " dlist on\n .dline \"x:1\"\n"        // 13-14
            " spc 2\n"                            // 15
            "x: section 1\n nop\nx: section 1\n"  // 16-18 re-entered with bytes
            " clist maybe\n");                    // 19
  asmtest::Result r = run_in(d, "-m -l -t t.s", pinned);
  EXPECT_EQ(r.err, "#error tappc t.s:19\tsyntax error\n");
  EXPECT_EQ(readfile(d.file("t.ls")),
            "   4                      clist off\n"
            "   9                     m macro\n"
            "  10                      nop\n"
            "  11                      endm\n"
            "  12                      m\n"
            "  12  0004 60000000       nop\n"
            "  13                      dlist on\n"
            "  14                      .dline \"x:1\"\n"
            "\n\n"
            "  16                     x: section 1\n"
            "  17  0000 60000000       nop\n"
            "  18                     \tswitch\tx\n"
            "  19                      clist maybe\n"
            "******** ERROR:  syntax error  ********\n");
}

TEST(Listing, PagesWithTitlesAndFormFeeds) {
  TempDir d;
  writefile(d.file("t.s"), " title \"T\"\n subttl \"S\"\n plen 12\n nop\n page\n nop\n");
  ASSERT_EQ(run_in(d, "-l -ff t.s", pinned).status, 0);
  std::string head = " 1 Jan 1970 00:00 T                                               t.s page ";
  EXPECT_EQ(readfile(d.file("t.ls")), head + "1\nS\n\n\n   4  0000 60000000   nop\n\f" + head +
                                          "2\nS\n\n\n   6  0004 60000000   nop\n\f");
  // A page length below 10 leaves the pages unbroken.
  writefile(d.file("t.s"), " title \"T\"\n plen 5\n nop\n page\n nop\n");
  ASSERT_EQ(run_in(d, "-l -ff t.s", pinned).status, 0);
  EXPECT_EQ(readfile(d.file("t.ls")), "   3  0000 60000000   nop\n   5  0004 60000000   nop\n\f");
}

}  // namespace
