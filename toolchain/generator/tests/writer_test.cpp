// The assembly text writer: format expansion, sections, run-time routines.
#include <gtest/gtest.h>

#include "capture.h"

namespace {

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    freshrun();
    setprogname("tgppc");
  }
  void TearDown() override { freshrun(); }
};

struct Case {
  const char *format;
  std::vector<EmitArg> args;
  std::string want;
};

std::string expand(const Case &c) {
  return output([&] { emitv(c.format, c.args.data(), c.args.size()); });
}

}  // namespace

TEST_F(Writer, CharactersCodesAndControlBytes) {
  const Case cases[] = {
      // labels: octal digits, least significant first, of the whole number
      // (a big file numbers its generated labels past 16 bits)
      {"%n", {0}, "L"},
      {"%n", {8}, "L01"},
      {"%n", {64}, "L001"},
      {"%n", {0x10008}, "L010002"},
      {">17", {}, "L17"},
      // names and the other translated characters
      {"<@f", {}, "_f"},
      {"<^f <!g <wh", {}, "_f\t_g\t_wh"},
      {"<'@f <''x", {}, "_f\t_x"},
      {"c~fadd", {}, "c_fadd"},
      {"{}$@^!'", {}, "$/*@^!'"},
      {" mr r3,r4;", {}, "\tmr\tr3,r4\n"},
      {"/ a b; c", {}, "; a b\n\tc"},
      // numbers
      {"%l %l", {-5, 0x80000000u}, "-5\t-2147483648"},
      {"%i %u %o", {0xFFFF, 0x1FFFF, 0x10008}, "-1\t65535\t10"},
      {"%%%~", {}, "%~"},
      {"%z%<@f", {}, "%z%_f"},
      // %p expands its text by the same rules and shares the arguments
      {"%p", {"<@x y"}, "_x\ty"},
      {"%p,%l", {"%l", 3, 4}, "3,4"},
      {"%l%p|", {}, "0|"},   // missing arguments give 0 and nothing
      // quoted debug directives: the line end closes the quote
      {"%Ea;%Fb;%Gc;%Id;%Je;%Qf;%Tg;", {},
       "\t.dentry\t\"a\"\n\t.dendfn\t\"b\"\n\t.dfile\t\"c\"\n\t.dline\t\"d\"\n"
       "\t.dstart\t\"e\"\n\t.dquit\t\"f\"\n\t.dtable\t\"g\"\n"},
      {"%S;", {"a~b"}, "\t.dstring\t\"~a_b\"\n"},
      {"%O:x\",L1;", {}, "\t.dopt\t\":x\",L1\n"},
      // control bytes
      {"a\1b", {}, "ab"},
      {"\5\22,\5\1", {}, "r31,r14"},
      {"\6 ;<~%\6 ", {}, " ;<~%\t"},
      {"\7f", {}, "\tbl\tf"},
      {"\x0a\x0b\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x1a\x1b\x1c\x1d\x1e\x1f", {},
       "\text\tmr\tclr\tcmp\tadd\tsub\tadc\tsbc\tsraw\tsrw\tslw\tmull\tdivw\tand\tor\txor\tinc\tdec\tneg\tnot"},
      {"\x08|\x09|\x0c|\x19|", {}, "\t|\t|\t|\t|"},
      {"/\x0b x", {}, "; mr x"},
  };
  for (const Case &c : cases) {
    resetwriter();
    EXPECT_EQ(expand(c), c.want) << c.format;
  }
}

TEST_F(Writer, StateCarriesAcrossCalls) {
  // A lone "%" at the end takes the next format's first character as its code.
  EXPECT_EQ(output([] {
              emit("x%");
              emit("l y", -7);
            }),
            "x-7\ty");
  // A backquote stops the expansion and says so.
  int r1 = 1, r2 = 0;
  EXPECT_EQ(output([&] {
              r1 = emit("ab`cd");
              r2 = emit("e");
            }),
            "abe");
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 1);
  // The frame code renames a register code.
  genrun().fmtstate.regnum[18] = 5;
  EXPECT_EQ(output([] { emit("\5\22"); }), "r5");
  // A message text stays on one line.
  genrun().fmtstate.oneline = true;
  EXPECT_EQ(output([] { emit("a b;c/d e"); }), "a b;c;d e");
}

TEST_F(Writer, EmitTakesTypedArguments) {
  std::string name = "<@g";
  uint16_t label = 8;
  int8_t small = -1;
  EXPECT_EQ(output([&] { emit("%p %n %l %u", name, label, small, small); }), "_g\tL01\t-1\t65535");
}

TEST_F(Writer, SectionSelection) {
  initsects();
  // text is current at the start
  EXPECT_EQ(output([] { selsect(SC_TEXT); }), "");
  EXPECT_EQ(output([] {
              selsect(SC_DATA);
              selsect(SC_DATA);
            }),
            "\tswitch\t.data\n");
  // a default section not yet declared is declared at its first use
  EXPECT_EQ(output([] {
              selsect(SC_SDATA);
              selsect(SC_TEXT);
              selsect(SC_SDATA);
            }),
            ".sdata:\tsection\t.data,-long\n\tswitch\t.text\n\tswitch\t.sdata\n");
  EXPECT_EQ(output([] {
              selsect(SC_CONST);
              selsect(SC_SBSS);
              selsect(SC_VTEXT);
              selsect(SC_SCONST);
              selsect(SC_BSS);
            }),
            ".const:\tsection\t.text\n.sbss:\tsection\t.bss,-long\n.vtext:\tsection\t.text\n"
            ".sconst:\tsection\t.text,-long\n\tswitch\t.bss\n");
  EXPECT_EQ(genrun().sectstate.used, SC_DATA | SC_CONST | SC_BSS);
}

TEST_F(Writer, NoBssPutsReservationsInData) {
  genrun().genopts.bss = 1;
  initsects();
  EXPECT_EQ(output([] {
              selsect(SC_DATA);
              selsect(SC_BSS);
            }),
            "\tswitch\t.data\n");
}

TEST_F(Writer, DebugSectionMarkers) {
  initsects();
  EXPECT_EQ(output([] {
              selsect(SC_DEBUG);
              selsect(SC_TEXT);
            }),
            "\tswitch\t.debug\nXL:\nXL:\n\tswitch\t.text\n");
  EXPECT_EQ(output([] {
              selsect(SC_DEBUG);
              putend();
            }),
            "\tswitch\t.debug\nXL:\nXL:\n\tend\n");
  genrun().genopts.no = 1;
  EXPECT_EQ(output([] {
              selsect(SC_TEXT);
              selsect(SC_DEBUG);
              selsect(SC_TEXT);
              selsect(SC_DEBUG);
              putend();
            }),
            "\tswitch\t.text\n\tswitch\t.debug\n\tswitch\t.text\n\tswitch\t.debug\n\tend\n");
}

TEST_F(Writer, FreshFunctionSection) {
  initsects();
  genrun().sectstate.current = -1;
  EXPECT_EQ(output([] { selsect(SC_TEXT); }), ".text:\tsection\t.text,new\n");
  // requested while debug was current: the debug marker still closes
  selsect(SC_DEBUG);
  genrun().sectstate.current = -2;
  EXPECT_EQ(output([] { selsect(SC_TEXT); }), "XL:\n.text:\tsection\t.text,new\n");
}

TEST_F(Writer, NamedSections) {
  struct {
    unsigned flags;
    int cm;
    int cls;
    const char *attr;
  } rows[] = {
      {0x200, 0, SC_TEXT, ".text"},   {0x600, 0, SC_VTEXT, ".text"},
      {0x100, 0, SC_SCONST, ".text,-long"}, {0x100, 2, SC_CONST, ".text"},
      {0x40, 0, SC_DATA, ".data"},    {0xC0, 0, SC_BSS, ".bss"},
      {0x80, 0, SC_SBSS, ".bss,-long"}, {0, 0, SC_SDATA, ".data,-long"},
  };
  initsects();
  int k = 0;
  for (const auto &r : rows) {
    genrun().genopts.cm = r.cm;
    std::string name = "s" + std::to_string(k++);
    namedsect(r.flags, name.c_str());
    EXPECT_EQ(output([&] { selsect(r.cls); }), "." + name + ":\tsection\t" + r.attr + "\n") << r.flags;
    selsect(SC_TEXT);
  }
}

TEST_F(Writer, NamedSectionErrorsAndDefaults) {
  initsects();
  std::string errs = errors([] {
    namedsect(0, "abcdefghijklmnop");
    namedsect(0x200, "mine");
    namedsect(0x100, "mine");
  });
  EXPECT_EQ(errs,
            "#error tgppc:0\tsection name too long: abcdefghijklmnop\n"
            "#error tgppc:0\tsection type conflict: mine\n");
  EXPECT_EQ(genrun().diagstate.errors, 1);
  EXPECT_EQ(output([] { selsect(SC_SDATA); }), ".abcdefghijklm:\tsection\t.data,-long\n");
  // the same name again finds the cut node
  EXPECT_EQ(errors([] { namedsect(0, "abcdefghijklm"); }), "");
  // a named data section, then the empty name brings back the default
  EXPECT_EQ(output([] {
              namedsect(0x40, "far");
              selsect(SC_DATA);
              namedsect(0x40, "");
              selsect(SC_DATA);
            }),
            ".far:\tsection\t.data\n\tswitch\t.data\n");
}

TEST_F(Writer, RunTimeRoutines) {
  char buf[16] = "fadd";
  rtref(buf);
  // the list keeps its own copy, so a reused buffer cannot change it
  strcpy(buf, "fsub;x");
  rtref(buf);
  rtref("fadd?y");
  rtref("fsub");
  EXPECT_EQ(output([] { rtref(nullptr); }), "\txref\tc_fsub\n\txref\tc_fadd\n");
}

TEST_F(Writer, NumberTexts) {
  EXPECT_STREQ(labtext(0), ">");
  EXPECT_STREQ(labtext(9), ">11");
  EXPECT_STREQ(labtext(0xFFFF), ">777771");
  EXPECT_STREQ(numtext(-255, -16), "-ff");
  EXPECT_STREQ(numtext(-1, 0), "4294967295");
  EXPECT_STREQ(shorttext(0x18000, -10), "-32768");
}

TEST_F(Writer, FullBufferGoesOutAndAFailedWriteIsAPanic) {
  std::string line(300, 'x');
  EXPECT_EQ(output([&] { emit("%p", line); }), line);
  EXPECT_EXIT(
      {
        setoutput(fopen("/dev/full", "w"));
        emit("%p", line);
      },
      ::testing::ExitedWithCode(1), "PANIC! can't write!");
}
