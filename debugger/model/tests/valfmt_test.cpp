// Number texts, value formats in every radix, variables with arrays,
// structures and enumerations, declarations, lists and monitors.
#include <cstdio>

#include "model/callbacks.h"
#include "model/monitors.h"
#include "model/valfmt.h"
#include "modeltest.h"

namespace {

// Builds type descriptors, variables and target memory by hand and compares the text that the
// value printers, declaration writers, lists and monitors make of them. Printed text gathers in
// one buffer, which each check takes and empties, so a check that skips this would leave its text
// to the next one. Descriptors stay owned by the fixture until the end of the test, because
// variables refer to them by address. The radix and the monitors outlive a single test, so they
// are reset before the base class tears down the rest.
struct FmtTest : ModelTest {
  void TearDown() override {
    setintradix(RADIX_DEC);
    freemonitors();
    monviews = {};
    for (TypeDesc *t : descs) free(t);
    descs.clear();
    ModelTest::TearDown();
  }
  std::vector<TypeDesc *> descs;
  TypeDesc *desc(const char *tag, std::vector<VarRecord> members, uint32_t size) {
    // One zeroed member more than needed follows the real ones. The tag is only pointed to, so it
    // must outlive the descriptor.
    TypeDesc *t = (TypeDesc *)calloc(1, sizeof(TypeDesc) + (members.size() + 1) * sizeof(VarRecord));
    t->tag = (char *)tag;
    t->size = size;
    t->nmembers = (uint16_t)members.size();
    for (size_t i = 0; i < members.size(); i++) t->members[i] = members[i];
    descs.push_back(t);
    return t;
  }
  // Name and derivation words are borrowed, not copied. A test keeps its word arrays as locals for
  // as long as it uses the record.
  static VarRecord var(const char *name, uint8_t cls, int32_t value, uint32_t type, DerivWord *deriv = nullptr) {
    VarRecord v{};
    v.name = (char *)name;
    v.cls = cls;
    v.value = value;
    v.type = type;
    v.deriv = deriv;
    return v;
  }
  std::string take() {
    std::string s = out;
    out.clear();
    return s;
  }
};

TEST_F(FmtTest, NumberTexts) {
  EXPECT_STREQ(sdecstr(-5), "-5");
  EXPECT_STREQ(decstr(4000000000u), "4000000000");
  // Hexadecimal texts are filled with blanks to ten columns, the width of "0x" and eight digits,
  // so that columns line up.
  EXPECT_STREQ(hexstr(0xff), "0xff      ");
  EXPECT_STREQ(hexstr(0x12345678), "0x12345678");
  EXPECT_STREQ(hexstr3(0x1000), "0x1000");
  EXPECT_STREQ(hexbitstr(0x3058, 3), "0x3058.3    ");
  // A number too wide for its field becomes asterisks rather than a shortened and misleading
  // number.
  EXPECT_STREQ(padnum(123456, 4, " "), "****");
  EXPECT_STREQ(padnum(42, 5, "0"), "00042");
  EXPECT_STREQ(padnum(7, 40, " "), "              7");   // at most 15 columns
  EXPECT_STREQ(padsnum(-42, 5, " "), "  -42");
  EXPECT_STREQ(padhex(0xbeef, 6, "0"), "00beef");
}

TEST_F(FmtTest, ScalarsInEveryRadix) {
  // The rows read the same twelve big-endian bytes in different ways: 0xC8 is 200 as an unsigned
  // character and -56 as a signed one, and 0xFFFE is -2 or 65534. Only decimal shows the sign.
  putbytes(0x100, "\xc8\xff\xff\xfe\x12\x34\x56\x78\xff\xff\xff\xff", 12);
  struct Row {
    uint32_t addr, code;
    const char *dec, *oct, *hex, *bin;
  } rows[] = {
      {0x100, 10, "200", "0310", "0xc8", "0b11001000"},
      {0x100, 8, "-56", "0310", "0xc8", "0b11001000"},
      {0x102, 16, "-2", "0177776", "0xfffe", "0b1111111111111110"},
      {0x102, 17, "65534", "0177776", "0xfffe", "0b1111111111111110"},
      {0x104, 24, "305419896", "02215053170", "0x12345678", "0b10010001101000101011001111000"},
      {0x108, 33, "4294967295", "037777777777", "0xffffffff", "0b11111111111111111111111111111111"},
  };
  for (auto &r : rows) {
    int index = typeindex(r.code);
    // The order must follow the radix constants, since the loop finds the expected text by its
    // distance from RADIX_DEC.
    const char *want[] = {r.dec, r.oct, r.hex, r.bin};
    for (int radix = RADIX_DEC; radix <= RADIX_BIN; radix++) {
      setintradix(radix);
      valfmt(r.addr, nullptr, typefmt(index, nullptr), nullptr, DT_SC_EXTERN, index);
      EXPECT_EQ(take(), want[radix - RADIX_DEC]) << r.code << " radix " << radix;
    }
  }
  // The loop ends in binary, so decimal is set again before the default formats below are checked.
  setintradix(RADIX_DEC);
  // Floats, doubles and fractions through their default formats.
  putlong(0x200, 0x3FC00000);               // 1.5f
  putbytes(0x208, "\x3f\xd0\0\0\0\0\0\0", 8);   // 0.25
  // A short fraction counts in units of 1/32768: 0x4000 is 16384, so the value is 0.5.
  putword(0x210, 0x4000);                   // short _Fract 0.5
  // A long fraction counts in units of 2^-31: 0xC0000000 is -2^30 as a signed number, which gives
  // -0.5.
  putlong(0x214, 0xC0000000);               // long _Fract -0.5
  struct FRow {
    uint32_t addr, code;
    const char *text;
  } frows[] = {{0x200, 40, "1e+00"},
               {0x208, 41, "2e-01"},
               {0x210, 44, "0.50000"},
               {0x214, 45, "-0.500000000"}};
  for (auto &r : frows) {
    int index = typeindex(r.code);
    valfmt(r.addr, nullptr, typefmt(index, nullptr), nullptr, DT_SC_EXTERN, index);
    EXPECT_EQ(take(), r.text) << r.code;
  }
  valfmt(0x200, nullptr, "%1.3f", nullptr, DT_SC_EXTERN, typeindex(40));
  EXPECT_EQ(take(), "1.500");
  valfmt(0x200, nullptr, "", nullptr, DT_SC_EXTERN, typeindex(40));
  EXPECT_EQ(take(), "(no format)");
  // With no valid type index the address itself is printed after the message.
  valfmt(0x200, nullptr, "%l", nullptr, DT_SC_EXTERN, -1);
  EXPECT_EQ(take(), "(no format) 0x200");
}

TEST_F(FmtTest, Pointers) {
  putlong(0x300, 0);
  putlong(0x304, 0x310);
  // The six bytes include the terminator that ends the text when the pointer is followed.
  putbytes(0x310, "hello", 6);
  valfmt(0x300, nullptr, typefmt(13, nullptr), nullptr, DT_SC_EXTERN, 13);
  EXPECT_EQ(take(), " NULL");
  valfmt(0x304, nullptr, typefmt(13, nullptr), nullptr, DT_SC_EXTERN, 13);
  EXPECT_EQ(take(), "0x310");
  // The p conversion follows the pointer stored at 0x304 and prints the text at 0x310, while the
  // default format prints the pointer itself.
  valfmt(0x304, nullptr, "\"%p\"", nullptr, DT_SC_EXTERN, 13);
  EXPECT_EQ(take(), "\"hello\"");
  // The p conversion must be recognised behind a sign, a fill character and a precision as well.
  EXPECT_TRUE(hasfmtp("%-.20p"));
  EXPECT_FALSE(hasfmtp("0x%hl"));
  // The pointer attribute picks the width.
  DerivWord a1[] = {0x1000}, a2[] = {0x2000}, a3[] = {0x3000};
  VarRecord p1 = var("p", 6, 0, 0x40000009, a1), p2 = var("p", 6, 0, 0x40000009, a2), p3 = var("p", 6, 0, 0x40000009, a3);
  EXPECT_STREQ(typefmt(13, &p1), "0x%hc");
  EXPECT_STREQ(typefmt(13, &p2), "0x%hs");
  EXPECT_STREQ(typefmt(13, &p3), "0x%hl");
}

TEST_F(FmtTest, VariablesArraysStructuresEnums) {
  TypeDesc *point = desc("point", {var("x", 0, 0, 24), var("y", 0, 4, 16)}, 8);
  // For an enumeration the members' values are the constants, not offsets: red is 0 and blue is 5.
  TypeDesc *color = desc("color", {var("red", 12, 0, 24), var("blue", 12, 5, 24)}, 4);
  // The words follow the order of the derivations, with the descriptor last: for an array of
  // structures first the dimension 2, then the address of the structure's descriptor.
  DerivWord pd[] = {(DerivWord)point}, cd[] = {(DerivWord)color}, ad[] = {3}, apd[] = {2, (DerivWord)point};
  putlong(0x400, 1), putlong(0x404, 2), putlong(0x408, 3);
  putlong(0x410, 7), putword(0x414, 0xFFFF);
  putlong(0x420, 5);
  putlong(0x424, 9);
  VarRecord arr = var("arr", 6, 0x400, 0xC0000018, ad);
  VarRecord pt = var("pt", 6, 0x410, 72, pd);
  VarRecord col = var("col", 6, 0x420, 77, cd), col2 = var("col2", 6, 0x424, 77, cd);
  VarRecord pts = var("pts", 6, 0x410, 0xC0000048, apd);
  // The result is the size of the printed variable: three elements of 4 bytes give 12.
  EXPECT_EQ(printvar(&arr), 12u);
  EXPECT_EQ(take(), "arr=1 2 3");
  EXPECT_EQ(printvar(&pt), 8u);
  EXPECT_EQ(take(), "pt={7,-1}");
  printvar(&col);
  EXPECT_EQ(take(), "col=blue");
  // No enumerator has the value 9, so the number is printed instead of a name.
  printvar(&col2);
  EXPECT_EQ(take(), "col2=9");
  // Two elements of the 8-byte structure. The size comes from the descriptor, not from the
  // members, which end at byte 6.
  EXPECT_EQ(typesize(&pts), 16u);
  printvarat(&pt, 0x410, nullptr);
  EXPECT_EQ(take(),
            " {\n"
            "        at 0x410 (offset 0) int x = 7\n"
            "        at 0x414 (offset 4) short y = -1\n"
            "        }\n");
  // The dimension stays 3 wherever printing starts, so this reads 0x404, 0x408 and 0x40C, one
  // element past the stored numbers. The given format is not applied to an array's elements, but
  // it is to the scalar below.
  printvarat(&arr, 0x404, "0x%hl");
  EXPECT_EQ(take(), "2 3 0");
  VarRecord one = var("one", 6, 0x404, 24);
  printvarat(&one, 0x404, "0x%hl");
  EXPECT_EQ(take(), "0x2");
}

TEST_F(FmtTest, Declarations) {
  TypeDesc *point = desc("point", {var("x", 0, 0, 24), var("y", 0, 4, 16)}, 8);
  // Each derivation has one word, of which an array uses its own for the dimension. In the
  // four-word list only the leading 3 matters, for the array in front of pointer, function and
  // pointer.
  DerivWord pd[] = {(DerivWord)point}, ad[] = {10}, fp[] = {0, 0}, x3[] = {3, 0, 0, 0},
            bits[] = {dt_bitfield(3, 5)};
  // The top bits of a type code are read in pairs from the highest down: 01 is a pointer, 10 a
  // function and 11 an array. So 0xD9 is array, pointer, function, pointer, which with a base of
  // char gives "char *(*x[3])()".
  struct Row {
    VarRecord v;
    const char *decl, *win;
  } rows[] = {
      {var("x", 6, 0, 24), "extern int x", "int x"},
      {var("p", 1, 0, 0x40000009, fp), "static char *p", "static char *p"},
      {var("n", 2, 8, 26), "argument unsigned int n", "argument unsigned int n"},
      {var("a", 3, 4, 0xC0000018, ad), "auto int a[10]", "auto int a[10]"},
      {var("f", 6, 0, 0x60000018, fp), "extern int (*f)()", "int (*f)()"},
      {var("x", 6, 0, 0xD9000009, x3), "extern char *(*x[3])()", "char *(*x[3])()"},
      {var("pt", 18, 0, 72, pd), "local struct point pt", "local struct point pt"},
      {var("b", 6, 0, 25, bits), "extern bit-field b", "bit-field b:3"},
      {var("s", 6, 0, 18, bits), "extern short bit-field s", "short bit-field s:3"},
      {var("r3", 13, 0, 24), "machine register r3", "machine register r3"},
      {var("$time", 25, 1, 33), "timing register $time", "timing register $time"},
      {var("$x", 25, 2, 33), "?????", "?????"},
  };
  for (auto &r : rows) {
    EXPECT_STREQ(vardecl(&r.v), r.decl);
    // The window form leaves out "extern" and adds the width of a bit-field. Other storage words
    // stay.
    EXPECT_STREQ(vardeclwin(&r.v), r.win);
  }
  VarRecord td = var("POINT", 17, 0, 72, pd);
  // The text is allocated for the caller, who has to free it.
  char *t = typedecl(&td, 0);
  EXPECT_STREQ(t, "typedef struct point {\n    int x;\n    short y;\n} POINT");
  free(t);
  VarRecord ip = var("ip", 17, 0, 24);
  // Puts two pointer derivations on top of int: the pairs 01 01 make the leading 5, and the base
  // type 0x18 stays below.
  EXPECT_EQ(mkderived(&ip, 2), 0x50000018u);
}

TEST_F(FmtTest, FileAndFunctionLists) {
  // A small model by hand: one file with two functions and its file scope.
  FileRecord file{}, dup{};
  file.name = (char *)"a.c";
  dup.name = (char *)"a.c";
  // The second record has the same name but is marked as a duplicate, so the file list shows the
  // name once.
  dup.flags = FF_DUPLICATE;
  file.next = &dup;
  // The line records only supply the functions' start addresses. They are allocated here and freed
  // at the end of the test.
  LineRecord *s1 = (LineRecord *)calloc(1, sizeof(LineRecord) + 4), *s2 = (LineRecord *)calloc(1, sizeof(LineRecord) + 4);
  s1->addr = 0x1000, s2->addr = 0x1040;
  FunctionRecord f1{}, f2{}, scope{};
  f1.name = (char *)"main", f1.on = 1, f1.start = s1, f1.rettype = (char *)"extern int ", f1.params = (char *)"";
  f2.name = (char *)"add", f2.on = 0, f2.start = s2, f2.rettype = (char *)"static long ", f2.params = (char *)"a, b";
  // The nameless record stands for the file scope. It ends the chain, has no start line and must
  // not appear in the list.
  scope.name = (char *)"";
  f1.next = &f2, f2.next = &scope;
  file.functions = &f1;
  dbgmodel.filechain = &file;
  listfiles();
  EXPECT_EQ(take(), "          a.c\n");
  // With 0 only the names are listed. With 1 the return type and the parameters are added, as
  // below.
  listfuncs(&file, 0);
  EXPECT_EQ(take(), "Functions in file: a.c\n (on)   main() at 0x1000\n (off)  add() at 0x1040\n");
  // Activation takes precedence in the list: the function is still off, but it shows as (act).
  f2.activated = 1;
  listfuncs(&file, 1);
  EXPECT_EQ(take(), "Functions in file: a.c\n (on)   extern int main() at 0x1000\n (act)  static long add(a, b) at 0x1040\n");
  // The records live on the stack, so they are taken out of the model before TearDown calls
  // freedebug.
  dbgmodel.filechain = nullptr;
  free(s1), free(s2);
  spinner();
  spinner();
  EXPECT_EQ(take(), "|/");
}

TEST_F(FmtTest, Monitors) {
  // Static, so that the lambda can change it without a capture. It is set to 0 separately because
  // a static keeps its value if the test is repeated in one process.
  static int updates;
  updates = 0;
  // Adds up the kinds rather than counting calls, so one refresh with kind 4 raises the sum by 4.
  void *h = RegisterUpdateFunction([](int kind) { updates += kind; });
  EXPECT_EQ(addmonitor("a", 'x')->number, 1);
  EXPECT_EQ(addmonitor("b", 0)->number, 2);
  EXPECT_EQ(addmonitor("c", 's')->number, 3);
  EXPECT_EQ(addmonitor("a", 'd')->number, 1);   // the same expression: a new format only
  EXPECT_EQ(monstate.list->format, 'd');
  EXPECT_EQ(delmonitor(2), 1);
  EXPECT_EQ(addmonitor("e", 0)->number, 2);       // the gap is filled
  boxes.clear();
  EXPECT_EQ(delmonitor(9), 0);
  EXPECT_EQ(boxes, "Error: monitor not found|");
  std::string path = temp.file("m.mon");
  FILE *f = fopen(path.c_str(), "w");
  savemonitors(f);
  fclose(f);
  // Monitors are saved in the order of their numbers, so "e", added last, stands second in the
  // place of the deleted "b". Without a format the switch is left out.
  EXPECT_EQ(testkit::readfile(path), "monit /d a\nmonit e\nmonit /s c\n");
  EXPECT_EQ(delmonexpr("e"), 1);
  EXPECT_EQ(delmonexpr("e"), 0);
  MonitorEntry *m = addmemmonitor("0x100", 0x100, 928);
  EXPECT_STREQ(m->expr, "[0x100].w");
  EXPECT_EQ(m->unit, 'w');
  EXPECT_EQ(m->format, 'x');
  EXPECT_EQ(updates, 4);   // addmemmonitor refreshes: update callbacks with kind 4
  monrefresh(0);
  EXPECT_EQ(updates, 4);   // suppressed
  // The argument 1 lets updates through again and refreshes at once, which also clears the pending
  // mark.
  monrefresh(1);
  EXPECT_EQ(updates, 8);
  EXPECT_EQ(monstate.pending, 0);
  // The item is only compared as a pointer, so a made-up address is enough to find the monitor
  // again.
  m->item = (void *)0x1234;
  EXPECT_EQ(findmonitem((void *)0x1234), m);
  EXPECT_STREQ(monformat((void *)0x1234), "xw");
  // The number -1 deletes all monitors, here the three that are left.
  EXPECT_EQ(delmonitor(-1), 1);
  EXPECT_EQ(monstate.list, nullptr);
  // The callback is removed so that monitor changes in later tests do not reach it.
  UnRegisterUpdateFunction(h);
}

}  // namespace
