// The decoder: header checks, every record kind from the shared fixture,
// names in the reader's text form, and damaged files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ir.h"
#include "irtext.h"
#include "testkit.h"

namespace {

// The fixture text covering every record kind and operator, as bytes.
std::string fixturebytes() {
  std::string text = testkit::readfile(testkit::srcdir() + "/toolchain/ir/tests/allrecords.txt");
  EXPECT_FALSE(text.empty());
  IrOut out;
  std::string errs;
  EXPECT_TRUE(irparsetext(text, out, errs)) << errs;
  return std::string(out.buf.begin(), out.buf.end());
}

// n nested indirections of int, without their leaf.
std::string deref(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "\x6B\x06";
  return s;
}

// An int constant leaf: operator, type, empty name, value, kind, memory.
const std::string leaf("\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00\x00", 11);

const std::string hdr("\xCB\x0C\x00\xFF\x12\x00", 6);

TEST(Decode, HeaderChecks) {
  struct Case {
    std::string bytes;
    int want;
    const char *err;
  } cases[] = {
      {hdr, 0, ""},
      {"", -1, "bad intermediate file"},
      {std::string("\xCA\x0C\x00\xFF\x12\x00", 6), -1, "bad intermediate file"},
      {std::string("\xCB\x2C\x00\xFF\x12\x00", 6), -1, "bad flags for PPC target"},
      {std::string("\xCB\x0D\x00\xFF\x12\x00", 6), -1, "bad flags for PPC target"},
      // Only byte 1 is checked against the foreign bits; option flags pass.
      {std::string("\xCB\x0C\xFF\xFF\x12\x00", 6), 0, ""},
      {std::string("\xCB\x0C\x00\xFE\x12\x00", 6), 1, "incompatible parser version"},
      {std::string("\xCB\x0C\x00\xFF\x12", 5), -1, "file ends inside the header"},
      {std::string("\xCB\x0C\x00\xFF\x12\x03" "ab", 8), -1, "file ends inside the header"},
  };
  for (const Case &c : cases) {
    IrDecoder dec;
    IrHeader h;
    irdecinit(dec, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(irgetheader(dec, h), c.want) << testkit::quote(c.bytes);
    EXPECT_EQ(dec.err, c.err);
  }
}

TEST(Decode, FixtureHoldsEveryRecordKindAndOperator) {
  std::string b = fixturebytes();
  IrDecoder dec;
  irdecinit(dec, b.data(), b.size());
  IrHeader h;
  ASSERT_EQ(irgetheader(dec, h), 0);
  EXPECT_EQ(h.texts.size(), 6u);
  EXPECT_EQ(h.texts[3], "d X=\x01\\");
  std::set<int> codes, ops;
  std::vector<const IrTree *> todo;
  IrRecord r;
  int got;
  while ((got = irgetrecord(dec, r)) > 0) {
    codes.insert(r.code);
    for (IrTree *t : r.tree) {
      if (t) todo.push_back(t);
    }
    while (!todo.empty()) {
      const IrTree *t = todo.back();
      todo.pop_back();
      ops.insert(t->op);
      for (const IrTree *k : {t->first, t->second, t->third}) {
        if (k) todo.push_back(k);
      }
    }
  }
  EXPECT_EQ(got, 0) << dec.err;
  for (const IrRecordDef *d = irrecorddefs; d->name; d++) EXPECT_TRUE(codes.count(d->code)) << (int)d->code;
  for (int op = 0; op < 256; op++) {
    if (iropname((uint8_t)op)) {
      EXPECT_TRUE(ops.count(op)) << iropname((uint8_t)op);
    }
  }
}

TEST(Decode, RecordFields) {
  // IR_LABEL carries its flag only with a line; IR_LOOP its tree only with mark 1.
  std::string b = hdr + std::string("\x8C\x03\x00\x00\x00\x00\x00"       // label 3, line 0
                                    "\x8C\x05\x00\x07\x00\x00\x00\x01"   // label 5, line 7, flag 1
                                    "\xC2\x09\x00\x00"                   // loop end
                                    "\x85\x08\x00\x00\x00\x00\x00\x00\xF8\x3F",  // IR_FLOAT 8 1.5
                                    7 + 8 + 4 + 10);
  IrDecoder dec;
  IrHeader h;
  irdecinit(dec, b.data(), b.size());
  ASSERT_EQ(irgetheader(dec, h), 0);
  IrRecord r;
  ASSERT_EQ(irgetrecord(dec, r), 1);
  EXPECT_EQ(irrecordline(r), "IR_LABEL label=3 line=0");
  ASSERT_EQ(irgetrecord(dec, r), 1);
  EXPECT_EQ(irrecordline(r), "IR_LABEL label=5 line=7 flag=1");
  EXPECT_EQ(r.offset, 13u);
  ASSERT_EQ(irgetrecord(dec, r), 1);
  EXPECT_EQ(irrecordline(r), "IR_LOOP label=9 mark=0");
  ASSERT_EQ(irgetrecord(dec, r), 1);
  EXPECT_EQ(irrecordline(r), "IR_FLOAT size=8 value=1.5/0x3ff8000000000000");
  EXPECT_EQ(irgetrecord(dec, r), 0);
}

TEST(Decode, DamagedRecords) {
  struct Case {
    std::string rec;
    const char *err;
  } cases[] = {
      {std::string("\x01", 1), "unknown record code 1 at offset 0x6"},
      {std::string("\xD0", 1), "unknown record code 208 at offset 0x6"},
      {std::string("\x14\x01\x00", 3), "file ends inside IR_LINE record at offset 0x6"},
      {std::string("\x86\x05\x00\x00\x84ma", 7), "file ends inside IR_FUNC record at offset 0x6"},
      {std::string("\x96\x07", 2), "unknown operator 0x07 in tree at offset 0x7"},
      {std::string("\x96\x00\x16", 3), "bad type byte 0x16 at offset 0x8"},
      {std::string("\x96\x00\x00", 3), "bad type byte 0x00 at offset 0x8"},
      {std::string("\x96\x00\x0F", 3), "bad type byte 0x0f at offset 0x8"},
      {std::string("\x96\x6B\x06\xEE", 4), "unknown operator 0xee in tree at offset 0x9"},
      {std::string("\xC2\x03\x00\x02", 4), "bad loop mark 2 at offset 0x9"},
      {"\x96\x71\x06" + leaf + std::string("\x02" "ab", 3), "bad _asm text at offset 0x14"},
      {"\x96\x71\x06" + leaf + std::string("\x00", 1), "bad _asm text at offset 0x14"},
      {std::string("\xCD\x02\x00\x01\x00\x00\x00\x07\x00", 9), "file ends inside IR_JUMPTABLE record at offset 0x6"},
      {std::string("\xCE\x01\x00\x01\x00\x00\x00", 7), "file ends inside IR_CASELIST record at offset 0x6"},
      {std::string("\x96") + deref(IR_MAXDEPTH + 2), "tree nested too deeply"},
  };
  for (const Case &c : cases) {
    std::string b = hdr + c.rec;
    IrDecoder dec;
    IrHeader h;
    irdecinit(dec, b.data(), b.size());
    ASSERT_EQ(irgetheader(dec, h), 0);
    IrRecord r;
    EXPECT_EQ(irgetrecord(dec, r), -1) << c.err;
    EXPECT_EQ(dec.err.substr(0, strlen(c.err)), c.err);
  }
}

TEST(Decode, EveryTruncationIsReportedCleanly) {
  // Cutting the fixture anywhere gives either a clean end at a record
  // boundary or one "file ends inside" error: never a read past the end.
  std::string b = fixturebytes();
  std::set<size_t> bounds;
  {
    IrDecoder dec;
    IrHeader h;
    irdecinit(dec, b.data(), b.size());
    ASSERT_EQ(irgetheader(dec, h), 0);
    bounds.insert(dec.pos);
    IrRecord r;
    while (irgetrecord(dec, r) > 0) bounds.insert(dec.pos);
  }
  for (size_t n = 0; n < b.size(); n++) {
    std::vector<uint8_t> cut(b.begin(), b.begin() + n);   // exact size, so overruns show
    IrDecoder dec;
    IrHeader h;
    irdecinit(dec, cut.data(), cut.size());
    if (irgetheader(dec, h) < 0) {
      EXPECT_LT(n, *bounds.begin());
      continue;
    }
    IrRecord r;
    int got;
    while ((got = irgetrecord(dec, r)) > 0) {
    }
    if (bounds.count(n)) {
      EXPECT_EQ(got, 0) << n;
    } else {
      EXPECT_NE(dec.err.find("file ends inside"), std::string::npos) << n << ": " << dec.err;
    }
  }
}

// A file name longer than a length byte counts (the longest name a file
// system takes, with "~function" after it; a folder's path) is kept whole:
// length 255, IRN_LONG and a word with the count. Up to 254 characters the
// bytes are those of older files, which read as before; a symbol keeps to
// 254 characters.
TEST(Decode, LongFileNamesKeepEveryCharacter) {
  for (size_t n : {254u, 255u, 257u, 4095u + 256u, 65535u}) {
    std::string name(n, 'f');
    name[n - 1] = 'c';
    IrOut out;
    irputbyte(out, IR_FILE);
    irputname(out, name.data(), name.size(), 0, 0);
    EXPECT_EQ(out.err, "") << n;
    std::string rec(out.buf.begin(), out.buf.end());
    std::string want = n <= 254 ? std::string("\x13") + (char)(n + 1) + std::string("\0\0\0", 3)
                                : std::string("\x13\xFF\0\0\x40", 5) + (char)(n & 0xFF) + (char)(n >> 8);
    EXPECT_EQ(rec.substr(0, want.size()), want) << n;
    EXPECT_EQ(rec.size(), want.size() + n) << n;
    std::string file = hdr + rec + "\x14" + std::string("\x07\0\0\0", 4);   // and IR_LINE 7 after it
    IrDecoder dec;
    IrHeader h;
    irdecinit(dec, file.data(), file.size());
    ASSERT_EQ(irgetheader(dec, h), 0);
    IrRecord r;
    ASSERT_EQ(irgetrecord(dec, r), 1) << dec.err;
    EXPECT_EQ(irnametext(r.name), "<" + name) << n;
    // The text form builds the same bytes again.
    IrOut again;
    std::string errs;
    EXPECT_TRUE(irparseline(irrecordline(r), again, errs)) << errs;
    EXPECT_EQ(std::string(again.buf.begin(), again.buf.end()), rec) << n;
    ASSERT_EQ(irgetrecord(dec, r), 1) << dec.err;
    EXPECT_EQ(irrecordline(r), "IR_LINE line=7");
  }
  struct Case {
    size_t n;
    uint8_t flags;
  } refused[] = {{255, IRN_SYMBOL | IRN_DATA}, {65536, 0}};
  for (const Case &c : refused) {
    std::string name(c.n, 'x');
    IrOut out;
    irputname(out, name.data(), name.size(), 0, c.flags);
    EXPECT_NE(out.err.find("name too long"), std::string::npos) << c.n;
  }
}

TEST(Decode, NameText) {
  struct Case {
    IrName n;
    const char *want;
  } cases[] = {
      {{0, 8, 0, nullptr}, ">01"},
      {{1, 0, 0, ""}, "<"},
      {{0, 0, 0, nullptr}, ""},
      {{0, 0x1FF, 0, nullptr}, ">777"},
      {{5, 0, 0x84, "main"}, "<@main"},
      {{2, 0, 0x85, "d"}, "<^d"},
      {{2, 0, 0x86, "s"}, "<ws"},
      {{2, 0, 0x81, "x"}, "<x"},
      {{2, 0, 0x89, "x"}, "<x"},
      {{2, 2, 0x91, "p"}, ">2<'p"},
      {{2, 0, 0x94, "p"}, "<'@p"},
      {{2, 0, 0xA1, "b"}, "<!b"},
      {{2, 0, 0xA4, "b"}, "<@b"},
      {{4, 3, 0x81, "x"}, ">3<x"},   // a static: its private number first
      {{4, 0, 0x14, "a.c"}, "<a.c"}, // no prefix without the symbol bit
  };
  for (const Case &c : cases) {
    IrName n = c.n;
    if (n.length > 1 && c.want[strlen(c.want) - 1] == 'x') n.length = 2;
    EXPECT_EQ(irnametext(n), c.want);
  }
}

}  // namespace
