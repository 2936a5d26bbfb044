// The object file as tappc writes it: bytes, layout, relocation streams,
// symbols and debug records; sections and data as they reach the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "asm.h"
#include "asmtest.h"
#include "emit.h"

using asmtest::assemble_dump;
using asmtest::run_in;
using testkit::TempDir;
using testkit::readfile;
using testkit::writefile;

namespace {

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += (char)b;
  return s;
}

TEST(ObjectFile, SmallDataFileByteForByte) {
  TempDir d;
  writefile(d.file("t.s"), " switch .data\n dc.w $1234\n dc.b 1\n");
  ASSERT_EQ(run_in(d, "-si t.s").status, 0);
  std::string obj = readfile(d.file("t.o"));
  std::string want = bytes({0xCC, 3, 8, 1, 0, 0, 0, 0, 0, 0, 0, 71, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 71, 0, 0, 0, 0});
  want += bytes({0x02, 5, '.', 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 0, 68, 0, 0, 0, 3, 0, 0, 0, 71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  want += bytes({0x12, 0x34, 0x01});
  EXPECT_EQ(obj, want);
}

// The relocation stream of .data: where its items begin in the file.
std::string reloc_stream(const std::string &obj, int section) {
  size_t d = 28 + 40 * (size_t)(section - 1);
  auto be = [&](size_t at) {
    return (uint32_t)(uint8_t)obj[at] << 24 | (uint32_t)(uint8_t)obj[at + 1] << 16 |
           (uint32_t)(uint8_t)obj[at + 2] << 8 | (uint8_t)obj[at + 3];
  };
  return obj.substr(be(d + 24), be(d + 28));
}

TEST(ObjectFile, LongAdvancesAndWideReferences) {
  TempDir d;
  // A gap of 70000 bytes between two relocated fields.
  writefile(d.file("t.s"), " switch .data\nx: dc.l x\n ds.b 70000\n dc.l x\n");
  ASSERT_EQ(run_in(d, "-si t.s").status, 0);
  EXPECT_EQ(reloc_stream(readfile(d.file("t.o")), 1),
            bytes({0x8C, 1, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x51, 0x74, 0x8C, 1}));

  // 400 externals: the references above 255 take two bytes.
  std::string src = " switch .data\n";
  for (int i = 0; i < 400; i++) src += " xref e" + std::to_string(i) + "\n dc.l e" + std::to_string(i) + "\n";
  writefile(d.file("t.s"), src);
  ASSERT_EQ(run_in(d, "-si t.s").status, 0);
  std::string stream = reloc_stream(readfile(d.file("t.o")), 1);
  // Adjacent fields: no advances. Symbols are numbered after the one
  // section: 254 items of two bytes, 146 of three.
  EXPECT_EQ(stream.size(), 254u * 2 + 146u * 3);
  EXPECT_NE(stream.find(bytes({0xAC, 1, 0x2C})), std::string::npos);   // reference 300
  EXPECT_NE(asmtest::odump(d.file("t.o"), false).find(" kind=0C ref=300\n"), std::string::npos);
}

TEST(ObjectFile, SectionsSymbolsAndAttributes) {
  TempDir d;
  const char *src =
      " xdef start,buf,count,ext2\n"
      " xref ext\n"
      " xref.b ext2\n"
      "start: dc.b 1,2,3,4,5,6,7\n"   // .text is not even
      " switch .bss\n"
      "buf: ds.l 100\n"
      "tab: section even,long\n"
      " dc.b 1,2,3,4,5,6,7\n"          // padded to 8
      "only: section\n"                // the attributes of .text; used only by its label
      "mark:\n"
      " switch .data\n"
      " dc.l mark, ext+8, ext2\n"
      "count equ 42\n"
      "hidden: dc.b 0\n"
      "io: section abs\n"
      " org $F000\n"                   // only sets the start address
      "reg: dc.w reg\n";
  std::string err;
  EXPECT_EQ(assemble_dump(d, src, "-si", &err),
            "header magic=CC proc=3 variant=8 sections=6 symbols=5 symoff=304 symsize=55 debugs=0 debugoff=359 "
            "debugsize=0\n"
            "section 1 .text attr=82 [hilo code] addr=00000000 00000000 data=268+7 reloc=275+0\n"
            "  00000000: 01 02 03 04 05 06 07\n"
            "section 2 .data attr=02 [hilo] addr=00000000 00000000 data=275+13 reloc=288+6\n"
            "  00000000: 00 00 00 00 00 00 00 08 00 00 00 00 00\n"
            "  reloc 00000000 kind=0C ref=5\n"
            "  reloc 00000004 kind=0C ref=7\n"   // symbols after the 6 sections
            "  reloc 00000008 kind=0C ref=8\n"
            "section 3 .bss attr=03 [bss hilo] addr=00000000 00000000 data=0+400 reloc=0+0\n"
            "section 4 tab attr=46 [hilo even long] addr=00000000 00000000 data=294+8 reloc=302+0\n"
            "  00000000: 01 02 03 04 05 06 07 00\n"
            "section 5 only attr=82 [hilo code] addr=00000000 00000000 data=302+0 reloc=302+0\n"
            "section 6 io attr=16 [hilo even abs] addr=0000F000 0000F000 data=302+2 reloc=304+0\n"
            "  00000000: F0 00\n"
            "symbol ext value=00000000 flags=06 [referenced public] section=0\n"
            "symbol ext2 value=00000000 flags=0E [referenced public short] section=0\n"
            "symbol count value=0000002A flags=15 [defined public absolute] section=0\n"
            "symbol buf value=00000000 flags=05 [defined public] section=3\n"
            "symbol start value=00000000 flags=85 [defined public code] section=1\n");
  EXPECT_EQ(err, "");

  // -pl adds the local symbols after the public ones, without the public bit.
  std::string dump = assemble_dump(d, src, "-si -pl");
  EXPECT_NE(dump.find("symbol start value=00000000 flags=85 [defined public code] section=1\n"
                      "symbol reg value=0000F000 flags=13 [defined referenced absolute] section=0\n"
                      "symbol hidden value=0000000C flags=01 [defined] section=2\n"
                      "symbol mark value=00000000 flags=83 [defined referenced code] section=5\n"),
            std::string::npos)
      << dump;
}

TEST(ObjectFile, WriteFailuresLeaveNoObject) {
  TempDir d;
  writefile(d.file("t.s"), " nop\n");
  asmtest::Result full = run_in(d, "-o /dev/full t.s");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "#error tappc t.s:0 can't write /dev/full: No space left on device\n");
  asmtest::Result nodir = run_in(d, "-o nodir/t.o t.s");
  EXPECT_EQ(nodir.status, 1);
  EXPECT_EQ(nodir.err, "#error tappc t.s:0 can't create nodir/t.o: No such file or directory\n");
}

}  // namespace
