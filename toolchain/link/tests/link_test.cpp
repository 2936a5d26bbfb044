// tlppc run on real objects: assembled by tappc where it can write them,
// built by hand for VLE code, debug records and malformed files.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "linktest.h"

using namespace linktest;
using testkit::TempDir;
using testkit::readfile;
using testkit::writefile;

namespace {

// Assembles each (name, source) pair in dir; false with the errors in msg.
bool assemble(const TempDir &dir, const std::vector<std::pair<std::string, std::string>> &sources,
              std::string *msg = nullptr, const std::string &opts = "") {
  for (const auto &[name, src] : sources) {
    writefile(dir.file(name + ".s"), src);
    testkit::RunResult r = run_in(dir, tappc() + " " + opts + " " + name + ".s");
    if (r.status != 0) {
      if (msg) *msg = r.err;
      return false;
    }
  }
  return true;
}

testkit::RunResult link(const TempDir &dir, const std::string &args) { return run_in(dir, tlppc() + " " + args); }

// Externals defined in a second object: absolute values and code and data labels.
const char *const defs =
    " xdef far, small, near, target, datum\n"
    "far equ $12348678\n"
    "small equ $1234\n"
    "near equ $100\n"
    " nop\n"
    "target: blr\n"
    " switch .data\n"
    "datum: dc.l 0\n";

}  // namespace

// Every kind the assembler writes outside VLE code, against externals and
// sections of both objects.
TEST(LinkRelocations, BookEKindsAndData) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"k1",
                            " xref far, small, near, target, datum\n"
                            "loc: lis r3,far@ha\n"            // 1235: the low half is negative
                            " lis r3,far@h\n"
                            " addi r3,r3,far@l\n"
                            " lwz r4,datum+16@l(r3)\n"         // datum lies after k1's 20 data bytes
                            " ba near\n"
                            " bl target\n"                     // k2's .text follows k1's 24 bytes
                            " switch .data\n"
                            " dc.l far+4\n"
                            " dc.w small\n"
                            " dc.b high(far), page(far)\n"
                            " dc.w page(far), plow(far)\n"
                            " dc.l datum, loc+8\n"},
                           {"k2", defs}}));
  ASSERT_EQ(link(d, "-o k.out -b .text=0x2000 -b .data=0x40000000 k1.o k2.o").status, 0);
  std::string dump = odump(d, "k.out");
  EXPECT_EQ(section_dump(dump, ".text"),
            "  00000000: 3C 60 12 35 3C 60 12 34 38 63 86 78 80 83 00 24\n"
            "  00000010: 48 00 01 02 48 00 00 09 60 00 00 00 4E 80 00 20\n");
  EXPECT_EQ(section_dump(dump, ".data"),
            "  00000000: 12 34 86 7C 12 34 86 34 12 34 86 78 40 00 00 14\n"
            "  00000010: 00 00 20 08 00 00 00 00\n");
  EXPECT_NE(dump.find("section 1 .text= attr=82 [hilo code] addr=00002000 00002000 data=148+32 reloc=180+0\n"),
            std::string::npos)
      << dump;
  EXPECT_EQ(lines_with(dump, "symbol "),
            "symbol datum value=40000014 flags=05 [defined public] section=2\n"
            "symbol target value=0000201C flags=85 [defined public code] section=1\n"
            "symbol near value=00000100 flags=15 [defined public absolute] section=0\n"
            "symbol small value=00001234 flags=15 [defined public absolute] section=0\n"
            "symbol far value=12348678 flags=15 [defined public absolute] section=0\n");
}

// The VLE items the assembler writes, against absolute externals.
TEST(LinkRelocations, VleKindsFromTheAssembler) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"v1",
                            " xref ext, sml, tgt\n"
                            " vle on\n"
                            " e_b tgt\n"
                            " e_lis r3,ext@ha\n"      // 1236 split 5 + 11 bits at 16 and 0
                            " e_add2is r3,ext@ha\n"   // split at 21 and 0
                            " e_or2i r3,ext@l\n"
                            " e_li r3,sml\n"          // 20 bits split 4 + 5 + 11
                            " e_lis r4,ext@h\n"
                            " e_bl tgt\n"
                            " addi r3,r3,ext@l\n"},   // e_add16i: the low halfword
                           {"v2", " xdef ext, sml, tgt\next equ $1235F800\nsml equ $1F800\ntgt equ $10100\n"}}));
  testkit::RunResult r = link(d, "-o v.out -b .text=0x10000 v1.o v2.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(section_dump(odump(d, "v.out"), ".text"),
            "  00000000: 78 00 01 00 70 62 E2 36 70 43 92 36 70 7F C0 00\n"
            "  00000010: 70 7F 08 00 70 82 E2 35 78 00 00 E9 1C 63 F8 00\n");
}

// VLE forms, whose immediates are split over several fields, and
// conditional branches that carry the Book E branch sub-kind.
TEST(LinkRelocations, VleFormsAndConditionalBranches) {
  TempDir d;
  std::string text = be32(0x78000000) + be32(0x7060E000) + be32(0x70039000) + be32(0x7060C000) +
                     be32(0x70600000) + be32(0x7080E000) + be32(0x7A120000) + be32(0x41820000);
  std::string rel = std::string("\x9F\x02\x14") + be32(0) +       // e_b tgt
                    "\x8F\x03\x16" + be32(0x12340000) +            // e_lis r3,ext+0x12340000@ha
                    "\x8F\x03\x1B" + be32(0x12340000) +            // e_add2is r3,...@ha
                    "\x8F\x03\x17" + be32(0) +                     // e_or2i r3,ext@l
                    "\x8F\x03\x18" + be32(0) +                     // e_li r3,ext
                    "\x8F\x03\x1A" + be32(0x12340000) +            // e_lis r4,...@h
                    "\x9F\x02\x13" + be32((uint32_t)-24) +         // e_bc 1,2,tgt
                    "\x9F\x02\x13" + be32((uint32_t)-28);          // beq tgt
  writefile(d.file("v.o"), build_object({{0x82, ".text", text, rel}}, {{0, 0x06, 0, "tgt"}, {0, 0x06, 0, "ext"}}, {}));
  writefile(d.file("e.o"), build_object({}, {{0x10100, 0x15, 0, "tgt"}, {0x1F800, 0x15, 0, "ext"}}, {}));
  testkit::RunResult r = link(d, "-o v.out -b .text=0x10000 v.o e.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(section_dump(odump(d, "v.out"), ".text"),
            "  00000000: 78 00 01 00 70 62 E2 36 70 43 92 36 70 7F C0 00\n"
            "  00000010: 70 7F 08 00 70 82 E2 35 7A 12 00 E8 41 82 00 E4\n");
}

// Every checked field at both ends of its range and one past: a value that
// does not fit names the object, section and offset, where the value comes
// from and the field; nothing is written. Each source refers to x, an
// absolute symbol of a second object.
TEST(LinkRelocations, FieldRanges) {
  struct Case {
    const char *code, *value;
    const char *expect;   // the first bytes of .text (or .data), or the message
  } cases[] = {
      // A signed 16-bit immediate (li) and displacement (lwz).
      {" li r3,x\n", "$7FFF", "38 60 7F FF"},
      {" li r3,x\n", "$FFFF8000", "38 60 80 00"},
      {" li r3,x\n", "$8000", "value 0x00008000 (x, absolute) does not fit the signed 16-bit field of addi (-0x8000..0x7FFF)"},
      {" li r3,x\n", "$FFFF7FFF", "value 0xFFFF7FFF (x, absolute) does not fit the signed 16-bit field"},
      {" lwz r3,x(r4)\n", "$8000", "does not fit the signed 16-bit field of lwz (-0x8000..0x7FFF)"},
      // An unsigned one (ori).
      {" ori r3,r3,x\n", "$FFFF", "60 63 FF FF"},
      {" ori r3,r3,x\n", "0", "60 63 00 00"},
      {" ori r3,r3,x\n", "$10000", "does not fit the unsigned 16-bit field of ori (0x0..0xFFFF)"},
      {" ori r3,r3,x\n", "$FFFFFFFF", "value 0xFFFFFFFF (x, absolute) does not fit the unsigned 16-bit field"},
      // An absolute conditional branch keeps its AA and LK bits.
      {" bcla 12,2,x\n", "$7FFC", "41 82 7F FF"},
      {" bcla 12,2,x\n", "$FFFF8000", "41 82 80 03"},
      {" bcla 12,2,x\n", "$8000", "does not fit the absolute branch target field of bcla (-0x8000..0x7FFC)"},
      {" bcla 12,2,x\n", "$102", "branch target 0x00000102 is not aligned"},
      // A relative branch, from 0.
      {" bl x\n", "$1FFFFFC", "49 FF FF FD"},
      {" bl x\n", "$FE000000", "4A 00 00 01"},
      {" bl x\n", "$2000000", "value 0x02000000 (x, absolute) does not fit the branch displacement field of bl "
                              "(from 0x00000000) (-0x2000000..0x1FFFFFC): the target is out of reach of the branch"},
      {" bl x\n", "$FDFFFFFC", "does not fit the branch displacement field of bl"},
      {" nop\n bl x\n", "$102", "branch displacement 0x000000FE is not aligned"},
      // An absolute branch.
      {" ba x\n", "$1FFFFFC", "49 FF FF FE"},
      {" ba x\n", "$FE000000", "4A 00 00 02"},
      {" ba x\n", "$2000000", "does not fit the absolute branch target field of ba (-0x2000000..0x1FFFFFC)"},
      {" nop\n ba x\n", "$102", "branch target 0x00000102 is not aligned"},
      // VLE: the 20-bit immediate of e_li and the 24-bit branch.
      {" vle on\n e_li r3,x\n", "$7FFFF", "70 7F 3F FF"},
      {" vle on\n e_li r3,x\n", "$FFF80000", "70 60 40 00"},
      {" vle on\n e_li r3,x\n", "$80000", "does not fit the signed 20-bit field of e_li (-0x80000..0x7FFFF)"},
      {" vle on\n e_b x\n", "$FFFFFE", "78 FF FF FE"},
      {" vle on\n e_b x\n", "$1000000", "does not fit the branch displacement field of e_b (from 0x00000000) "
                                        "(-0x1000000..0xFFFFFE)"},
      // Halves that take a part of any value.
      {" lis r3,x@ha\n addi r3,r3,x@l\n", "$FFFF8000", "3C 60 00 00 38 63 80 00"},
      {" lis r3,x@h\n ori r3,r3,x@l\n", "$FFFFFFFF", "3C 60 FF FF 60 63 FF FF"},
      // A data halfword takes a signed or an unsigned value.
      {" switch .data\n dc.w x\n", "$FFFF", "FF FF"},
      {" switch .data\n dc.w x\n", "$FFFF8000", "80 00"},
      {" switch .data\n dc.l 0\n dc.w x\n", "$10000",
       "k1.o: .data at offset 0x00000004: value 0x00010000 (x, absolute) does not fit the 16-bit field (-0x8000..0xFFFF)"},
      {" switch .data\n dc.w x\n", "$FFFF7FFF", "does not fit the 16-bit field"},
  };
  for (const Case &c : cases) {
    TempDir d;
    std::string msg;
    ASSERT_TRUE(assemble(d, {{"k1", std::string(" xref x\n") + c.code}, {"k2", std::string(" xdef x\nx equ ") + c.value + "\n"}},
                         &msg))
        << c.code << msg;
    testkit::RunResult r = link(d, "-o k.out k1.o k2.o");
    bool fits = isxdigit((unsigned char)c.expect[0]) && c.expect[2] == ' ';
    if (fits) {
      ASSERT_EQ(r.status, 0) << c.code << c.value << r.err;
      std::string dump = odump(d, "k.out");
      std::string sect = section_dump(dump, strstr(c.code, ".data") ? ".data" : ".text");
      EXPECT_EQ(sect.substr(0, 12 + strlen(c.expect)), std::string("  00000000: ") + c.expect) << c.code << c.value;
      continue;
    }
    EXPECT_EQ(r.status, 1) << c.code << c.value;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.code << c.value << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("tlppc: k1.o: ", 0), 0u) << r.err;
    EXPECT_FALSE(testkit::exists(d.file("k.out")));
  }
}

// In the -vle section a 16-bit field is named by the VLE instruction that
// holds it, never by what the same bits mean in Book E code (e_add16i reads
// as mulli there).
TEST(LinkRelocations, VleFieldsNamedByTheirVleInstruction) {
  struct Case {
    const char *code, *name;
  } cases[] = {
      {" e_add16i r3,r3,x\n", "e_add16i"},
      {" e_lwz r3,x(r4)\n", "e_lwz"},
      {" e_stw r3,x(r4)\n", "e_stw"},
      {" e_lbz r3,x(r4)\n", "e_lbz"},
  };
  for (const Case &c : cases) {
    TempDir d;
    std::string msg;
    ASSERT_TRUE(assemble(d, {{"k1", std::string(" xref x\n vle on\n") + c.code}, {"k2", " xdef x\nx equ $8000\n"}}, &msg))
        << c.code << msg;
    testkit::RunResult r = link(d, "-o k.out -vle .text k1.o k2.o");
    EXPECT_EQ(r.status, 1) << c.code;
    EXPECT_EQ(r.err, std::string("tlppc: k1.o: .text at offset 0x00000002: value 0x00008000 (x, absolute) does not fit the "
                                 "signed 16-bit field of ") +
                         c.name + " (-0x8000..0x7FFF)\n")
        << c.code;
  }
}

// The compiler reaches its constant pool through a signed 16-bit li: a pool
// placed from 0x8000 on is refused (the processor would sign-extend the
// address), naming the section to move; below 0x8000 it links.
TEST(LinkRelocations, SectionOutOfReachSaysWhereToPlaceIt) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"c", " xdef f\nf: li r2,tbl\n lwz r3,0(r2)\n blr\n"
                                 "pool: section .text,-long\ntbl: dc.l 1,2\n"}}));
  testkit::RunResult r = link(d, "-o c.out -b .text=0x8000 c.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tlppc: c.o: .text at offset 0x00000002: value 0x0000800C (section pool) does not fit the signed "
            "16-bit field of addi (-0x8000..0x7FFF): place section pool (8 bytes) below 0x8000 with -b "
            "pool=ADDRESS\n");
  EXPECT_FALSE(testkit::exists(d.file("c.out")));
  r = link(d, "-o c.out -b .text=0x8000 -b pool=0x7FF8 c.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(section_dump(odump(d, "c.out"), ".text").substr(0, 23), "  00000000: 38 40 7F F8");

  // A symbol of another object: its name and the section it lies in.
  ASSERT_TRUE(assemble(d, {{"u", " xref tab\n li r3,tab+4\n"}, {"t", " xdef tab\n switch .data\ntab: dc.l 0,0\n"}}));
  r = link(d, "-o u.out -b .data=0x9000 u.o t.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("value 0x00009004 (tab+0x4, in section .data) does not fit the signed 16-bit field of addi "
                       "(-0x8000..0x7FFF): place section .data (8 bytes) below 0x8000"),
            std::string::npos)
      << r.err;
}

// Bad input: a clear message, exit code 1, and no output file, not even an
// earlier one.
TEST(LinkErrors, BadInputLeavesNoOutput) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"a", " xref b\n xdef a\na: bl b\n"},
                           {"b", " xdef b\nb: blr\n"},
                           {"b2", " xdef b\nb: nop\n"},
                           {"u", " xref nowhere\n bl nowhere\n"},
                           {"d", " switch .data\n dc.l 1\n"}}));
  std::string good = readfile(d.file("a.o"));
  writefile(d.file("magic.o"), "\x7F" "ELF" + good.substr(4));
  writefile(d.file("short.o"), good.substr(0, good.size() - 3));
  std::string badsect = good;
  // The symbol record of a: its section byte points past the three sections.
  size_t symoff = (uint8_t)badsect[8] << 24 | (uint8_t)badsect[9] << 16 | (uint8_t)badsect[10] << 8 | (uint8_t)badsect[11];
  size_t at = badsect.find("\x01" "a", symoff);
  ASSERT_NE(at, std::string::npos);
  badsect[at - 1] = 9;
  writefile(d.file("badsect.o"), badsect);

  struct Case {
    const char *args, *message;
  } cases[] = {
      {"a.o missing.o", "tlppc: can't open missing.o\n"},
      {"magic.o b.o", "tlppc: magic.o: not an object file\n"},
      {"short.o b.o", "tlppc: short.o: truncated object file\n"},
      {"badsect.o b.o", "tlppc: badsect.o: section number 9 out of range in symbol a\n"},
      {"a.o", "tlppc: symbol b not defined (used in a.o)\n"},
      {"a.o u.o b.o", "tlppc: symbol nowhere not defined (used in u.o)\n"},
      {"a.o b.o b2.o", "tlppc: symbol b defined in b.o and b2.o\n"},
      {"a.o b.o d.o -b .data=4", "tlppc: sections .text (0x00000000-0x00000007) and .data (0x00000004-0x00000007) overlap\n"},
      {"a.o b.o -b .text", "tlppc: bad placement .text (SECTION=ADDRESS)\n"},
      {"a.o b.o -b .text=0x1002", "tlppc: section .text placed at 0x00001002: its contents need an address aligned to 4\n"},
      {"a.o b.o d.o -b .data=0x9001", "tlppc: section .data placed at 0x00009001: its contents need an address aligned to 4\n"},
      {"a.o b.o d.o -b .data=0x9002", "tlppc: section .data placed at 0x00009002: its contents need an address aligned to 4\n"},
      {"a.o b.o -b .info.=0x100", "tlppc: section .info. is never loaded: it stays at address 0\n"},
      {"a.o b.o -e start", "tlppc: entry symbol start not defined\n"},
      {"a.o b.o -booke -vle .text", "tlppc: -vle and -booke exclude each other\n"},
  };
  for (const Case &c : cases) {
    writefile(d.file("p.out"), "an earlier link");
    testkit::RunResult r = link(d, std::string("-o p.out -m p.map ") + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
    EXPECT_FALSE(testkit::exists(d.file("p.out"))) << c.args;
    EXPECT_FALSE(testkit::exists(d.file("p.map"))) << c.args;
  }
  // An output named like an input would destroy it.
  testkit::RunResult r = link(d, "-o b.o a.o b.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tlppc: output file b.o is an input file\n");
  EXPECT_EQ(readfile(d.file("a.o")), good);
  EXPECT_TRUE(testkit::exists(d.file("b.o")));
}

// Placement: .text at 0 without -b, an unplaced section after the previous
// one on a word boundary, pieces of a merged section on word boundaries, an
// absolute section where it stands, bss with no contents; the map lists it.
TEST(LinkPlacement, MergeAndFollow) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"p1", " xdef s1\ns1: nop\n switch .data\n dc.b 1,2,3\n switch .bss\n ds.b 6\n"},
                           {"p2", " xdef s2, d2\ns2: blr\n switch .data\nd2: dc.b 4\n"
                                  "io: section abs\n org $F000\n dc.w 7\n"}}));
  testkit::RunResult r = link(d, "-o p.out -m p.map p1.o p2.o");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dump = odump(d, "p.out", false);
  // (The length of .info. varies with the date it holds.)
  std::string expect =
            "section 1 .text= attr=82 [hilo code] addr=00000000 00000000 data=228+8 reloc=236+0\n"
            "section 2 .data= attr=02 [hilo] addr=00000008 00000008 data=236+5 reloc=241+0\n"
            "section 3 .bss= attr=03 [bss hilo] addr=00000010 00000010 data=0+6 reloc=0+0\n"
            "section 4 .info.= attr=00 [] addr=00000000 00000000 data=241+";
  EXPECT_EQ(lines_with(dump, "section ").substr(0, expect.size()), expect);
  EXPECT_NE(dump.find("section 5 io= attr=16 [hilo even abs] addr=0000F000 0000F000 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("symbol d2 value=0000000C flags=05 [defined public] section=2\n"), std::string::npos) << dump;
  std::string map = readfile(d.file("p.map"));
  EXPECT_NE(map.find("  .data           00000008 00000005\n"
                     "    p1.o          00000008 00000003\n"
                     "    p2.o          0000000C 00000001\n"),
            std::string::npos)
      << map;
  EXPECT_NE(map.find("  00000004 s2                      .text           p2.o\n"), std::string::npos) << map;
}

// The symbols the debugger looks for, defined on request.
TEST(LinkSymbols, DebuggerSymbolsOnRequest) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"m", " xdef start\n nop\nstart: nop\n switch .data\n dc.l 0\n"
                                 "vt: section code\n dc.l $18000000\n"}}));
  struct Case {
    const char *args, *symbols;
  } cases[] = {
      {"-booke -e start -sdata .data",   // above .text and vt
       "symbol start value=00001004 flags=85 [defined public code] section=1\n"
       "symbol __stext value=00001004 flags=95 [defined public absolute code] section=0\n"
       "symbol __vle__ value=0000100C flags=95 [defined public absolute code] section=0\n"
       "symbol __sdata value=00002000 flags=15 [defined public absolute] section=0\n"},
      {"-vle vt",
       "symbol start value=00001004 flags=85 [defined public code] section=1\n"
       "symbol __vle__ value=00001008 flags=95 [defined public absolute code] section=0\n"},
  };
  for (const Case &c : cases) {
    testkit::RunResult r = link(d, std::string("-o m.out -b .text=0x1000 -b .data=0x2000 -b vt=0x1008 m.o ") + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_with(odump(d, "m.out", false), "symbol "), c.symbols) << c.args;
  }
  testkit::RunResult r = link(d, "-o m.out m.o -vle .vle");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tlppc: -vle: no section .vle\n");
}

// .debug: placed at 0 and merged, its pointers into itself and to code
// relocated by the items; debug records moved with their sections and
// renumbered, an option record resolved to its attribute map, call records
// dropped.
TEST(LinkDebug, TablesAndRecords) {
  TempDir d;
  // Each object: .text of 8 bytes; .debug of 24: the file name pointer, a
  // pointer to its code, a pad, the option word pointing at the attribute
  // map, a word of the map, and the name.
  auto object = [](const std::string &file) {
    std::string debug = be32(0x14) + be32(0x4) + be32(0) + be32(0x10) + be32(0xAAAA) + file + '\0';
    std::string rel = std::string("\x8C\x02") +   // name pointer: .debug
                      "\x8C\x01" +                // code pointer: .text
                      "\x04\x8C\x02";             // option word: .debug
    return build_object(
        {{0x82, ".text", be32(0x60000000) + be32(0x4E800020), ""}, {0x02, ".debug", debug, rel}},
        {},
        {{0x00, 0x40, 2, file},
         {0x0C, 0x80, 2, file + ":0"},
         {0x00, 0x20, 1, file + "~f:1-1"},
         {0x04, 0x00, 1, "call"},
         {0x04, 0x08, 1, file + ":2"},
         {0x08, 0x10, 1, file + ":3-3"}});
  };
  writefile(d.file("x.o"), object("x.c"));
  writefile(d.file("y.o"), object("y.c"));
  testkit::RunResult r = link(d, "-o xy.out -b .text=0x3000 x.o y.o");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dump = odump(d, "xy.out");
  EXPECT_EQ(lines_with(dump, "section "),
            "section 1 .text= attr=82 [hilo code] addr=00003000 00003000 data=108+16 reloc=124+0\n"
            "section 2 .debug= attr=02 [hilo] addr=00000000 00000000 data=124+48 reloc=172+0\n");
  EXPECT_EQ(section_dump(dump, ".debug"),
            "  00000000: 00 00 00 14 00 00 30 04 00 00 00 00 00 00 00 10\n"
            "  00000010: 00 00 AA AA 78 2E 63 00 00 00 00 2C 00 00 30 0C\n"
            "  00000020: 00 00 00 00 00 00 00 28 00 00 AA AA 79 2E 63 00\n");
  EXPECT_EQ(lines_with(dump, "debug "),
            "debug 00000000 kind=40 section=2 \"x.c\"\n"
            "debug 00000010 kind=80 section=2 \"x.c:0\"\n"
            "debug 00003000 kind=20 section=1 \"x.c~f:1-1\"\n"
            "debug 00003004 kind=08 section=1 \"x.c:2\"\n"
            "debug 00003008 kind=10 section=1 \"x.c:3-3\"\n"
            "debug 00000018 kind=40 section=2 \"y.c\"\n"
            "debug 00000028 kind=80 section=2 \"y.c:0\"\n"
            "debug 00003008 kind=20 section=1 \"y.c~f:1-1\"\n"
            "debug 0000300C kind=08 section=1 \"y.c:2\"\n"
            "debug 00003010 kind=10 section=1 \"y.c:3-3\"\n");
}

// The assembler's option and call records: an option record takes the
// address of the attribute map its word points at, in each object's piece of
// the merged .debug; call records are left out.
TEST(LinkDebug, OptionRecordsFromTheAssembler) {
  TempDir d;
  ASSERT_TRUE(assemble(d, {{"o1",
                            " switch .debug\n"
                            " dc.l 0,0\n"
                            " .dopt \"o1.c:0\",map\n"
                            " .dcall \"o1.c\"\n"
                            "map: dc.l 1,2\n"
                            " switch .text\n"
                            " nop\n"}}));
  testkit::RunResult r = link(d, "-o o.out o1.o o1.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_with(odump(d, "o.out"), "debug "),
            "debug 0000000C kind=80 section=2 \"o1.c:0\"\n"
            "debug 00000020 kind=80 section=2 \"o1.c:0\"\n");   // the second piece starts at 0x14
}

// Ctrl-C, SIGTERM and SIGHUP while the outputs are written: exit code 2,
// and neither the program nor the map is left, nor a temporary beside them;
// a program of an earlier link goes too, as after a failed link. The signal
// comes once the program's temporary exists; the map of many symbols that
// follows keeps the linker busy until it arrives.
TEST(LinkSignals, InterruptWhileWritingLeavesNothing) {
  TempDir d;
  std::vector<Symbol> syms;
  for (uint32_t i = 0; i < 100000; i++) syms.push_back({i * 4, 0x05, 1, "s" + std::to_string(i)});
  writefile(d.file("big.o"), build_object({{0x80, ".text", std::string(4 << 20, '\0'), ""}}, syms, {}));
  auto leftover = [&] {
    std::string names;
    for (const auto &e : std::filesystem::directory_iterator(d.path()))
      if (e.path().filename().string().rfind("p.", 0) == 0) names += e.path().filename().string() + " ";
    return names;
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // On a busy machine the link may end before the signal comes: that try
    // shows nothing, and the next one is made.
    int status = 0;
    for (int tries = 0; tries < 10; tries++) {
      std::filesystem::remove(d.file("p.map"));
      writefile(d.file("p.out"), "an earlier link");
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (chdir(d.path().c_str()) != 0) _exit(100);
        execl(tlppc().c_str(), "tlppc", "-b", ".text=0x1000", "-m", "p.map", "-o", "p.out", "big.o", (char *)nullptr);
        _exit(101);
      }
      for (int n = 0; n < 30000 && leftover().find("p.out.") == std::string::npos; n++) usleep(1000);
      kill(pid, sig);
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
    }
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 2) << sig;
    EXPECT_EQ(leftover(), "") << sig;
  }
}
