// Sections, data and space directives as they reach the object file, and
// their errors.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::assemble;
using asmtest::assemble_dump;
using testkit::TempDir;

namespace {

// The contents bytes of the named section in an odump text, "XX XX ...".
std::string section_bytes(const std::string &dump, const std::string &name) {
  size_t at = dump.find(" " + name + " attr=");
  if (at == std::string::npos) return "<none>";
  std::string out;
  for (size_t line = dump.find('\n', at) + 1; line < dump.size() && dump.compare(line, 2, "  ") == 0;
       line = dump.find('\n', line) + 1) {
    if (dump.compare(line, 8, "  reloc ") == 0) continue;
    size_t colon = dump.find(": ", line);
    size_t end = dump.find('\n', line);
    if (!out.empty()) out += ' ';
    out += dump.substr(colon + 2, end - colon - 2);
  }
  return out;
}

TEST(Sections, DataAndSpaceDirectives) {
  struct Case {
    const char *src, *bytes;
  } cases[] = {
      {" dc.l \"ABCDE\"", "00 00 00 41 42 43 44 45"},   // the string ends on a word boundary
      {" dc.w \"A\"", "41"},                             // shorter than one element: no alignment
      {" dc.b 1\n dc.w \"ABC\"", "01 00 00 41 42 43"},
      {" dc 'a',-1,255\n fcb 2\n fdb $1234", "61 FF FF 02 12 34"},
      {" dcb.w 2,$55AA\n dcb 3,7", "55 AA 55 AA 07 07 07"},
      {" dc.b 1\n even\n dc.b 2\n align 4,$EE", "01 00 02 EE"},
      {" ds.l 3", "00 00 00 00 00 00 00 00 00 00 00 00"},
      {" ds.w 1\n rmb 1\n ds.b 1", "00 00 00 00"},
      {" dc.b 9\n org 3\n dc.b 8", "09 00 00 08"},
      {" dc.b <$1234,high($1234)", "34 12"},
      {" offset 8\na: ds.l 1\nb: dc.b a,b", "08 0C"},   // back in .data after the offset block
  };
  TempDir d;
  for (const Case &c : cases) {
    std::string dump = assemble_dump(d, std::string(" switch .data\n") + c.src + "\n", "-si -f 0");
    EXPECT_EQ(section_bytes(dump, ".data"), c.bytes) << c.src;
  }
  // -f gives the fill byte of space and padding.
  std::string dump = assemble_dump(d, " switch .data\n ds.b 2\n dc.b 1\n even\n", "-si -f 0xA5");
  EXPECT_EQ(section_bytes(dump, ".data"), "A5 A5 01 A5");
}

TEST(Sections, DirectiveErrors) {
  asmtest::Result r = assemble(
      " ds 0\n"                    // 1
      " dc.b 1\n org 0\n"          // 2 3
      " restore\n"                 // 4
      " align 0\n"                 // 5
      " align 4,300\n"             // 6
      " align x\n"                 // 7
      " dc.b 256,-257\n"           // 8
      " dcb.b -1,0\n"              // 9
      " dcb 2 3\n"                 // 10
      " switch nowhere\n"          // 11
      " switch\n"                  // 12
      "a23456789012345: section\n" // 13
      "b: section bogus\n"         // 14
      "x: dc.w high(x)\n"          // 15
      " xdef r3,1$\n"              // 16
      " section\n"                 // 17 found by the first pass
      " ds.l $4000001\n");         // 18 more than a section may hold
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "#error tappc t.s:1\tillegal size\n"
            "#error tappc t.s:3\tcannot move back current pc\n"
            "#error tappc t.s:4\tmissing save directive\n"
            "#error tappc t.s:5\tillegal alignment\n"
            "#error tappc t.s:6\tillegal fill value\n"
            "#error tappc t.s:7\trelocatable expression not allowed\n"
            "#error tappc t.s:8\tvalue too large\n"
            "#error tappc t.s:9\tvalue too large\n"
            "#error tappc t.s:10\tsyntax error\n"
            "#error tappc t.s:11\tsymbol nowhere not defined\n"
            "#error tappc t.s:12\tmissing label\n"
            "#error tappc t.s:13\tsection name a23456789012345 too long\n"
            "#error tappc t.s:14\tunknown attribute bogus\n"
            "#error tappc t.s:15\tbad relocatable expression\n"
            "#error tappc t.s:16\tbad symbol name: r3\n"
            "#error tappc t.s:17\tmissing label\n"
            "#error tappc t.s:18\tsection too large\n");
  // -m takes a count of 0 and bytes out of range.
  EXPECT_EQ(assemble(" ds 0\n dc.b 256\n", "-m").err, "");
}

TEST(Sections, SaveRestoreNewAndUndefined) {
  TempDir d;
  std::string dump = assemble_dump(d,
                                   "a: section new\n dc.b 1\n save\n bsct\n dc.b 5\n restore\n dc.b 2\n"
                                   "a: section new\n dc.b 3\n switch a\n dc.b 4\n .info \"x\"\n .info\n",
                                   "");
  EXPECT_NE(dump.find("section 3 a attr=06 [hilo even] addr=00000000 00000000 data="), std::string::npos) << dump;
  EXPECT_NE(dump.find("section 4 a attr=06"), std::string::npos);
  EXPECT_EQ(section_bytes(dump, ".bsct"), "05");
  size_t second = dump.find("section 4 a");
  EXPECT_EQ(section_bytes(dump.substr(0, second), "a"), "01 02");
  EXPECT_EQ(section_bytes(dump.substr(second), "a"), "03 04");
  // .info. holds its own head line, the source's text and the assembler's line.
  std::string info = section_bytes(dump, ".info.");
  EXPECT_EQ(info.substr(0, 11), "3E 20 74 2E");   // "> t.o"
  EXPECT_NE(info.find(" 00 78 00 74 61 70 70 63 20"), std::string::npos) << info;   // "x", line end, "tappc "

  // An undefined symbol: reported once, and no object file.
  std::string err;
  EXPECT_EQ(assemble_dump(d, " dc.l nowhere\n", "-si", &err), "");
  EXPECT_EQ(err, "#error tappc t.s:1\tsymbol nowhere not defined\n");
}

TEST(Sections, ManyNewSectionsAreRegrouped) {
  TempDir d;
  // 300 `new` requests: every second one makes a section.
  std::string dump = assemble_dump(d, " repeat 300\ns: section new\n dc.b 1\n endr\n", "-si");
  EXPECT_NE(dump.find("sections=150 "), std::string::npos) << dump.substr(0, 200);
  EXPECT_EQ(section_bytes(dump.substr(0, dump.find("section 2 ")), "s"), "01 01");

  // Named sections cannot be grouped.
  std::string src;
  for (int i = 0; i < 300; i++) src += "s" + std::to_string(i) + ": section\n";
  asmtest::Result r = assemble(src, "-si");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc t.s:300\ttoo many sections\n");
}

}  // namespace
