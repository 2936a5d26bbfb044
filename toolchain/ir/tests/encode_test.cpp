// The encoder against the byte layout of the format: header, names, types,
// trees, the string rule and assembler chunks.
#include <gtest/gtest.h>

#include <string>

#include "ir.h"

namespace {

// Feeds small hand-built headers, names, types, trees and strings to the encoder and compares the
// result with bytes spelled out by hand. Output gathers in an IrOut, either in its buffer or,
// after iropen, in a file; refusals and write failures are read back from its err text. The chunk
// tests walk the buffer as a reader would, by code byte and count byte, instead of comparing whole
// strings.
std::string bytes(const IrOut &out) { return std::string(out.buf.begin(), out.buf.end()); }

TEST(Encode, HeaderFixedBytesTextsAndTerminator) {
  IrOut out;
  IrHeader h;
  h.flags = IRF_DEBUG;
  h.texts = {"tpppc", "V4.10.2", "02 Nov 2011", irheadertext("d S=\"hi\""), ""};
  irputheader(out, h);
  // Literals are split after \x0B and \x06 because the next character is a hex digit and would
  // join the escape. The explicit length, 39 in all, keeps the closing zero, where a plain C
  // string would stop. The quotes of S="hi" are gone, so that text counts 6, and the empty last
  // text adds no second zero.
  EXPECT_EQ(bytes(out), std::string("\xCB\x0C\x04\xFF\x12"
                                    "\x05tpppc\x07V4.10.2\x0B"
                                    "02 Nov 2011\x06"
                                    "d S=hi\x00",
                                    5 + 6 + 8 + 12 + 7 + 1));
  EXPECT_EQ(out.err, "");
  // A text is cut to what a counted text holds.
  EXPECT_EQ(irheadertext(std::string(300, 'a')).size(), 255u);
}

TEST(Encode, HeaderFromOptions) {
  using V = std::vector<std::string>;
  IrOptions none;
  IrHeader h = irmakeheader("tpppc", "V4.10.2", "02 Nov 2011", none);
  EXPECT_EQ(h.texts, (V{"tpppc", "V4.10.2", "02 Nov 2011"}));
  EXPECT_EQ(h.flags, 0);

  // Every option at once: the texts come in the format's fixed order.
  IrOptions all;
  all.ad = all.c99 = all.cc = all.cp = all.cu = all.f = all.nc = all.ne = all.np = all.ns = true;
  all.p = all.rb = all.sa = all.s = all.u = all.xx = all.debug = all.xd = all.fr = true;
  all.a = 2;
  all.m = 0x120;
  all.defines = {"A=1", "__VERS__=3", "B=\"x y\""};
  all.headers = {"one.h", "two.h"};
  h = irmakeheader("tpppc", "V4.10.2", "02 Nov 2011", all);
  // Defines and headers come out last given first, __VERS__ is left out, and B="x y" loses its
  // quotes. The number 0x120 is padded to four digits.
  EXPECT_EQ(h.texts, (V{"tpppc", "V4.10.2", "02 Nov 2011", "ad", "a2", "c99", "cc", "cp", "cu", "d B=x y", "d A=1", "f",
                        "h two.h", "h one.h", "m 0x0120", "nc", "ne", "np", "ns", "p", "rb", "sa", "s", "u", "xx"}));
  EXPECT_EQ(h.flags, IRF_SINGLE | IRF_DEBUG | IRF_DEBUGDATA | IRF_FLOATREGS);

  IrOptions dbg;
  dbg.debug = true;
  h = irmakeheader("tpppc", "V4.10.2", "02 Nov 2011", dbg);
  // Debug alone ends the list with "x"; with all options set, "xx" stands last and there is no
  // "x".
  EXPECT_EQ(h.texts.back(), "x");
  EXPECT_EQ(h.flags, IRF_DEBUG);
}

TEST(Encode, NumbersAreLittleEndian) {
  IrOut out;
  irputword(out, 0x1234);
  irputlong(out, 0x89ABCDEF);
  irputdouble(out, 1.0);
  // 2 + 4 + 8 bytes. The double 1.0 is 0x3FF0000000000000, so its F0 3F comes last.
  EXPECT_EQ(bytes(out), std::string("\x34\x12\xEF\xCD\xAB\x89\0\0\0\0\0\0\xF0\x3F", 14));
}

TEST(Encode, Names) {
  IrOut out;
  irputname(out, nullptr, 0, 8, 0x81);           // a label: no flags, no characters
  irputname(out, "main", 4, 0, IRN_SYMBOL | IRN_FUNC);
  irputname(out, "", 0, 0x0102, 0);              // characters present but none
  // The length byte counts the flags byte plus the characters: 5 for "main", 1 for an empty name,
  // 0 for a null one, which also drops its flags 0x81. The number follows low byte first, so
  // 0x0102 gives 02 01.
  EXPECT_EQ(bytes(out), std::string("\x00\x08\x00"
                                    "\x05\x00\x00\x84main"
                                    "\x01\x02\x01\x00",
                                    3 + 8 + 4));
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(irsymflags(IRN_DATA, 0, false), 0x81);
  EXPECT_EQ(irsymflags(IRN_FUNCSTRUCT, IRS_FAR | IRS_CONST, false), 0x8E);
  EXPECT_EQ(irsymflags(IRN_DATA, IRS_NEAR, true), 0x91);
  // A name that a length byte cannot count is refused, not silently cut.
  std::string longname(255, 'n');
  irputname(out, longname.data(), longname.size(), 0, 0x81);
  EXPECT_NE(out.err.find("name too long"), std::string::npos);
}

TEST(Encode, Types) {
  // A qualified type has bit 7 set in its code and a word after it: int 0x06 becomes 0x86, then 00
  // 80 for 0x8000. A pointer writes its own word even when unqualified, and last when both are
  // there. Bit-fields add two single bytes, a struct a four-byte number.
  struct Case {
    IrType t;
    std::string want;
  } cases[] = {
      {{IRT_INT}, std::string("\x06", 1)},
      {{IRT_INT, true, 0x8000}, std::string("\x86\x00\x80", 3)},
      {{IRT_PTR, false, 0, 0x4000}, std::string("\x0B\x00\x40", 3)},
      {{IRT_PTR, true, 0x3000, 0x8000}, std::string("\x8B\x00\x30\x00\x80", 5)},
      {{IRT_BF16, false, 0, 0, 3, 5}, std::string("\x04\x03\x05", 3)},
      {{IRT_BF32, false, 0, 0, 31, 1}, std::string("\x07\x1F\x01", 3)},
      {{IRT_BF8, false, 0, 0, 1, 2}, std::string("\x0D\x01\x02", 3)},
      {{IRT_STRUCT, false, 0, 0, 0, 0, 0x10203}, std::string("\x0E\x03\x02\x01\x00", 5)},
  };
  for (const Case &c : cases) {
    IrOut out;
    irputtype(out, c.t);
    EXPECT_EQ(bytes(out), c.want) << (int)c.t.code;
  }
}

TEST(Encode, TreeOperandsByOperator) {
  // (asmargs int f "x" (call0 int f)): the text with its zero after the first
  // operand, then the second operand because bit 7 is set.
  IrTree callee;
  // One node serves as an operand of both parents, so its 13 bytes must appear twice in the
  // output.
  callee.type.code = IRT_INT;
  callee.name = {2, 0, 0x84, "f"};
  IrTree call0;
  call0.op = IROP_CALL0;
  call0.type.code = IRT_INT;
  call0.first = &callee;
  IrTree t;
  t.op = IROP_ASMARGS;
  t.type.code = IRT_INT;
  t.first = &callee;
  t.text = "x";
  // The count includes the closing zero, which is written as part of the text.
  t.textlen = 2;
  t.second = &call0;
  IrOut out;
  irputtree(out, t);
  std::string leaf("\x00\x06\x02\x00\x00\x84" "f" "\0\0\0\0\0\0", 13);
  // The root's 0xB4 has bit 7 set and so takes a second operand; call0's 0x69 has it clear and
  // ends after its one leaf.
  EXPECT_EQ(bytes(out), std::string("\xB4\x06", 2) + leaf + std::string("\x02x\x00\x69\x06", 5) + leaf);
}

TEST(Encode, StringRuleChunks) {
  // Chunk lengths of IR_BYTES records for a string of n bytes.
  struct Case {
    size_t n;
    std::vector<int> chunks;
  } cases[] = {
      {0, {0}}, {1, {1}}, {254, {254}}, {255, {255, 0}}, {256, {255, 1}}, {510, {255, 255, 0}},
  };
  for (const Case &c : cases) {
    IrOut out;
    std::string s(c.n, 'q');
    irputstring(out, s.data(), s.size());
    std::vector<int> got;
    size_t i = 0;
    while (i < out.buf.size()) {
      ASSERT_EQ(out.buf[i], IR_BYTES);
      got.push_back(out.buf[i + 1]);
      i += 2 + out.buf[i + 1];
    }
    // Landing exactly on the end shows that the last count does not reach past the buffer.
    EXPECT_EQ(i, out.buf.size());
    EXPECT_EQ(got, c.chunks) << c.n;
  }
}

TEST(Encode, AsmChunksNeverEmpty) {
  struct Case {
    size_t n;
    // Unlike strings, assembler text gets no closing chunk: 255 bytes are one record and no text
    // is none.
    std::vector<int> chunks;
  } cases[] = {{0, {}}, {3, {3}}, {255, {255}}, {300, {255, 45}}};
  for (const Case &c : cases) {
    IrOut out;
    std::string s(c.n, 'a');
    irputasm(out, s.data(), s.size());
    std::vector<int> got;
    for (size_t i = 0; i < out.buf.size(); i += 2 + out.buf[i + 1]) {
      ASSERT_EQ(out.buf[i], IR_ASM);
      got.push_back(out.buf[i + 1]);
    }
    EXPECT_EQ(got, c.chunks) << c.n;
  }
}

TEST(Encode, FileOutputAndWriteFailure) {
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  IrOut out;
  iropen(out, fp);
  std::string big(200000, 'z');
  irputstring(out, big.data(), big.size());
  EXPECT_TRUE(irflush(out));
  // Two bytes of code and count go with each chunk: 200000 / 255 + 1 = 785 chunks, the last of 80
  // bytes, so 201570 bytes in the file.
  EXPECT_EQ(ftell(fp), (long)(big.size() + 2 * (big.size() / 255 + 1)));
  fclose(fp);

  // This device opens normally but fails writes for lack of space, so the error has to surface by
  // the time irflush returns.
  FILE *full = fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  iropen(out, full);
  irputstring(out, "abc", 3);
  EXPECT_FALSE(irflush(out));
  EXPECT_EQ(out.err, "can't write intermediate file");
  fclose(full);
}

}  // namespace
