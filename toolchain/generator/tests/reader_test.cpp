// The reader's byte level: buffering with push-back, numbers, names, types.
#include <gtest/gtest.h>

#include "capture.h"
#include "irfix.h"

using namespace irfix;

namespace {

// Feeds hand-made bytes to the reader and checks the values it returns and how far it has read.
// input() puts the bytes in a temporary file and hands it to setinput; getch, getword, getlong,
// getname and gettype then draw on that one stream. Names and types are laid down by the Builder's
// own writers, so those tests check both directions of the format. A loop that calls input() again
// detaches and closes the file itself and clears fp, so that TearDown doesn't close it twice.
class Reader : public ::testing::Test {
 protected:
  FILE *fp = nullptr;
  void SetUp() override {
    freshrun();
    setprogname("tgppc");
  }
  void TearDown() override {
    // Detached before the close, so that the reader isn't left with a closed file.
    setinput(nullptr);
    if (fp) fclose(fp);
  }
  void input(const std::string &bytes) {
    fp = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), fp);
    // Writing left the position at the end, and a stream needs a reposition between writing and
    // reading.
    rewind(fp);
    setinput(fp);
  }
};

}  // namespace

TEST_F(Reader, NumbersAreLittleEndianAndTheEndIsSticky) {
  // Two bytes make 0x1234, the next four 0xf2345678, and 0x7f is left for getch. The long has its
  // top bit set, which shows that the value stays unsigned.
  input(std::string("\x34\x12\x78\x56\x34\xf2\x7f", 7));
  EXPECT_EQ(getword(), 0x1234u);
  uint32_t v = 0;
  EXPECT_EQ(getlong(&v), 0xf2345678u);
  EXPECT_EQ(v, 0xf2345678u);
  EXPECT_EQ(getch(), 0x7f);
  EXPECT_EQ(getch(), -1);
  // Pushing back -1 adds no character, so the end is still there; a real character pushed back at
  // the end is delivered once.
  ungetch(-1);
  EXPECT_EQ(getch(), -1);
  ungetch(0x41);
  EXPECT_EQ(getch(), 0x41);
  EXPECT_EQ(getch(), -1);
}

TEST_F(Reader, PushBackAcrossBlocks) {
  std::string bytes;
  for (int i = 0; i < 200; i++) bytes += (char)i;
  input(bytes);
  // Blocks hold 128 bytes, so 130 reads go two bytes into the second one. Of the five pushed back,
  // only two fit over bytes already read there.
  for (int i = 0; i < 130; i++) ASSERT_EQ(getch(), i);
  // the second block starts at the buffer's front: five go back anyway
  for (int i = 129; i >= 125; i--) ungetch(i);
  for (int i = 125; i < 200; i++) ASSERT_EQ(getch(), i);
  EXPECT_EQ(getch(), -1);
}

TEST_F(Reader, PushBackHoldsOneBufferful) {
  input(std::string(128, 'a'));
  for (int i = 0; i < 128; i++) getch();
  // Pushing b where a was read shows that the pushed characters come back, not the old contents of
  // the buffer.
  for (int i = 0; i < 128; i++) ungetch('b');
  for (int i = 0; i < 128; i++) ASSERT_EQ(getch(), 'b');
  EXPECT_EQ(getch(), -1);
  // The exit happens in a child process, so the panic doesn't end the test run.
  EXPECT_EXIT(
      {
        for (int i = 0; i < 129; i++) ungetch('b');
      },
      ::testing::ExitedWithCode(1), "^#error tgppc:0\tPANIC! BACKCH\n$");
}

TEST_F(Reader, EndInsideARecordIsAPanic) {
  input("\x01\x02");
  EXPECT_EXIT(getlong(nullptr), ::testing::ExitedWithCode(1), "^#error tgppc:0\tPANIC! EOF\n$");
  input(std::string("\x04\x00\x00\x81x", 5));   // two characters short
  EXPECT_EXIT(getname(nullptr), ::testing::ExitedWithCode(1), "PANIC! EOF");
}

TEST_F(Reader, Names) {
  IrName none, empty;
  empty.length = 1;   // no characters, flags 0
  // The number before the name is octal with its lowest digit first: 8 gives >01 and 9 gives >11.
  // A name that is present starts with <, even when it has no characters.
  const struct {
    IrName name;
    const char *text;
    const char *bare;
  } rows[] = {
      {label(8), ">01", ""},
      {none, "", ""},
      {empty, "<", ""},
      {sym("x"), "<x", "x"},
      {sym("f", IRN_FUNC), "<@f", "f"},
      {sym("d", IRN_FUNCDBL), "<^d", "d"},
      {sym("s", IRN_FUNCSTRUCT), "<ws", "s"},
      {sym("b", IRN_DATA, 0, IRN_BANG), "<!b", "b"},
      {sym("p", IRN_DATA, 2, IRN_ALIAS), ">2<'p", "p"},
      {sym("q", IRN_FUNC, 0, IRN_ALIAS), "<'@q", "q"},
      {sym("far", IRN_DATA, 9, IRN_FAR), ">11<far", "far"},
      {plain("a.c", IRN_FUNC), "<a.c", "a.c"},   // no symbol bit: no prefix
  };
  for (const auto &r : rows) {
    Builder b;
    irputname(b.out, r.name);
    input(b.bytes());
    std::string buf;
    EXPECT_STREQ(getname(&buf), r.text);
    EXPECT_EQ(buf, r.text);
    EXPECT_EQ(genrun().barename, r.bare) << r.text;
    EXPECT_EQ(getch(), -1) << r.text;
    setinput(nullptr);
    fclose(fp);
    fp = nullptr;
  }
  // A file name keeps its directory after the NUL.
  Builder b;
  b.file("a.c", "/src/");
  // getname starts at the name field, so the record's leading byte is cut off.
  input(b.bytes().substr(1));
  std::string buf;
  EXPECT_STREQ(getname(&buf), "<a.c");
  // Four characters, the NUL and the five of /src/ make 10; the C string above stops at the NUL.
  EXPECT_EQ(buf, std::string("<a.c\0/src/", 10));
}

TEST_F(Reader, Types) {
  const struct {
    IrType type;
    uint32_t word, space, ptrspace, size;
  } rows[] = {
      {ty(IRT_INT), IRT_INT, 0, 0, 0},
      {ty(IRT_CHAR, 0x8000), IRT_CHAR, 0x8000, 0, 0},
      {ptr(0x8000, 0x4000), IRT_PTR, 0x4000, 0x8000, 0},
      {ptr(0x3000), IRT_PTR, 0, 0x3000, 0},
      {bitfield(IRT_BF32, 31, 1), IRT_BF32 | 31 << 4 | 1 << 10, 0, 0, 0},
      {bitfield(IRT_BF16, 4, 12, 0x2000), IRT_BF16 | 4 << 4 | 12 << 10, 0x2000, 0, 0},
      {bitfield(IRT_BF8, 0, 8), IRT_BF8 | 8 << 10, 0, 0, 0},
      {strct(0x12345), IRT_STRUCT, 0, 0, 0x12345},
  };
  for (const auto &r : rows) {
    Builder b;
    irputtype(b.out, r.type);
    // The extra byte shows whether gettype stopped exactly at the end of its field.
    b.raw({0x55});
    input(b.bytes());
    // Starting at 1 catches an output that gettype fails to set, since most expected values are 0.
    uint32_t space = 1, ptrspace = 1, size = 1;
    EXPECT_EQ(gettype(&space, &ptrspace, &size), r.word) << (int)r.type.code;
    EXPECT_EQ(space, r.space);
    EXPECT_EQ(ptrspace, r.ptrspace);
    EXPECT_EQ(size, r.size);
    EXPECT_EQ(getch(), 0x55) << "the field was not read whole";
    setinput(nullptr);
    fclose(fp);
    fp = nullptr;
  }
  // Bits 4 to 6 of the code byte are ignored; null outputs are allowed.
  input("\x76");
  // 0x76 has bits 4 to 6 set; without them 6 remains, the code of int.
  EXPECT_EQ(gettype(nullptr, nullptr, nullptr), (uint32_t)IRT_INT);
}
