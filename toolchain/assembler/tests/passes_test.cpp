// Later passes take each line of a file from what the first pass learnt of
// it: the result must be what reading the line afresh gives.
#include <gtest/gtest.h>

#include <sstream>

#include "asmtest.h"

using testkit::TempDir;
using testkit::writefile;

namespace {

std::string text_of(const std::string &dump) {
  size_t at = dump.find("\n  ");
  return at == std::string::npos ? "" : dump.substr(at + 1);
}

// A short forward branch makes three passes: the code after it moves, a
// condition on the distance turns false, and a number read under `base 16`
// means another value than under base 10. Lines of an expansion are read
// afresh in every pass: the same body from a file and from a repeat must
// give the same bytes.
TEST(Passes, LinesOfAFileAssembleAsReadAfresh) {
  const std::string body =
      " vle on\n"
      "s:\n"
      " bne f\n"
      " li r3,10\n"
      " add r3,r3,r4\n"
      " if f-s>15\n"
      " li r4,1\n"
      " else\n"
      " li r4,2\n"
      " endif\n"
      " base 16\n"
      " li r5,10\n"
      " base 0ah\n"
      " mr r6,r7\n"
      "f:\n"
      " b s\n"
      " vle off\n"
      " li r3,200\n"
      " addi r4,r4,-5\n";
  TempDir d;
  std::string fromfile = text_of(asmtest::assemble_dump(d, body));
  std::string fromrepeat = text_of(asmtest::assemble_dump(d, " repeat 1\n" + body + " endr\n"));
  EXPECT_EQ(fromfile,
            "  00000000: E2 07 48 A3 7C 63 22 14 48 24 49 05 01 76 E8 F9\n"
            "  00000010: 38 60 00 C8 38 84 FF FB\n");
  EXPECT_EQ(fromfile, fromrepeat);
}

// Passes that run again while sizes change serve a line's operands from
// the tokens kept the first time: a forward name, "@l" and "@ha", "*",
// strings, data of addresses and numbers under another radix read as the
// characters do. A numeric local label is the scope's, so the same line of
// a file included twice branches to its own label each time; a line that
// used a lit text is read afresh. Short VLE branches make sizing passes.
TEST(Passes, KeptTokensReadAsTheCharacters) {
  TempDir d;
  writefile(d.file("l.s"), "1$: nop\n bne 1$\n bne 2$\n2$: nop\n");
  writefile(d.file("n.s"), " dc.b 10,z\n");
  const struct {
    const char *source, *text;
  } cases[] = {
      {" bne f\n lwz r3,x@l(r9)\n addis r3,r3,x@ha\n b *+8\n"
       " include \"l.s\"\n include \"l.s\"\n"
       " dc.l f,x+4\n dc.b \"ab\",10,0\n"
       "t lit \"3+4\"\nz equ 2\n dc.b t*2\n"
       " base 16\n include \"n.s\"\n base 0ah\n include \"n.s\"\n"
       " dc.b 0,0,0\nf: nop\nx: dc.l 0\n",
       "  00000000: 40 82 00 44 80 69 00 48 3C 63 00 00 48 00 00 08\n"
       "  00000010: 60 00 00 00 40 82 FF FC 40 82 00 04 60 00 00 00\n"
       "  00000020: 60 00 00 00 40 82 FF FC 40 82 00 04 60 00 00 00\n"
       "  00000030: 00 00 00 44 00 00 00 4C 61 62 0A 00 0B 10 02 0A\n"
       "  00000040: 02 00 00 00 60 00 00 00 00 00 00 00\n"
       "  reloc 00000006 kind=0B ref=1 high=0000\n"
       "  reloc 00000008 kind=0F ref=1 sub=15 addend=00000048\n"
       "  reloc 00000030 kind=0C ref=1\n"
       "  reloc 00000034 kind=0C ref=1\n"},
      {" vle on\ns:\n bne f\n lwz r3,x@l(r9)\n e_add16i r3,r3,x@l\n dc.l f,x+4\n dc.b \"ab\",f-s,0\n"
       " base 16\n dc.b 10,z\n base 0ah\n dc.b 10,z\nz equ 2\n bne 1$\n mr r6,r7\n1$: mr r6,r7\n"
       "f: b s\nx: dc.l 0\n",
       "  00000000: E2 10 50 69 00 22 1C 63 00 22 00 00 00 20 00 00\n"
       "  00000010: 00 26 61 62 20 00 10 02 0A 02 E2 02 01 76 01 76\n"
       "  00000020: E8 F0 00 00 00 00\n"
       "  reloc 00000004 kind=0B ref=1 high=0000\n"
       "  reloc 00000008 kind=0B ref=1 high=0000\n"
       "  reloc 0000000A kind=0C ref=1\n"
       "  reloc 0000000E kind=0C ref=1\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(text_of(asmtest::assemble_dump(d, c.source)), c.text) << c.source;
}

// One file included under another radix and another instruction mode; the
// Book E word after the VLE halfword starts on a word.
TEST(Passes, IncludedLineFollowsRadixAndMode) {
  TempDir d;
  writefile(d.file("w.s"), " li r3,10\n");
  std::string dump = asmtest::assemble_dump(d,
                                            " base 16\n include \"w.s\"\n base 0ah\n include \"w.s\"\n"
                                            " vle on\n include \"w.s\"\n vle off\n include \"w.s\"\n");
  EXPECT_EQ(text_of(dump), "  00000000: 38 60 00 10 38 60 00 0A 48 A3 00 00 38 60 00 0A\n");
}

// A line that gave an error is read afresh and reports it in its pass.
TEST(Passes, ErrorsOfRepeatedLinesStay) {
  TempDir d;
  writefile(d.file("w.s"), " li r3,1 junk\n li r4,70000\n");
  std::string err;
  EXPECT_EQ(asmtest::assemble_dump(d, " include \"w.s\"\n include \"w.s\"\n", "-si", &err), "");
  EXPECT_EQ(err,
            "#error tappc w.s:1\tbad comment delimiter\n"
            "#error tappc w.s:2\tbad addressing mode: 70000 does not fit a signed 16-bit immediate (-32768..32767)\n"
            "#error tappc w.s:1\tbad comment delimiter\n"
            "#error tappc w.s:2\tbad addressing mode: 70000 does not fit a signed 16-bit immediate (-32768..32767)\n");
}

// A chain of forward branches, each one's target just beyond the next one:
// the last one is long, and each pass lets one more see its size settle.
// Later passes that follow the first pass's notes must end where full
// passes ended, after the same number of passes (the bound included).
std::string chain(int links) {
  std::string s = " vle on\n";
  for (int k = 1; k <= links; k++) {
    s += "b" + std::to_string(k) + ": b t" + std::to_string(k) + "\n";
    if (k > 1) s += "t" + std::to_string(k - 1) + ":\n";
    s += " ds.b 246\n";
  }
  return s + " ds.b 1000\nt" + std::to_string(links) + ": blr\n";
}

TEST(Passes, ManyPassesEndAsBefore) {
  TempDir d;
  writefile(d.file("chain.s"), chain(48));   // once 49 passes, one link a pass: same listing now
  asmtest::Result r = asmtest::run_in(d, "-l chain.s", "SOURCE_DATE_EPOCH=0 TZ=UTC");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testkit::readfile(d.file("chain.ls")),
            testkit::readfile(testkit::srcdir() + "/toolchain/assembler/tests/golden/chain.ls"));
}

// Branches of VLE code take the short form wherever the distance it gives
// allows, and only there: the sizes of the least layout, which growing
// branches from short until each one's distance fits gives. A random file of
// labels, short and long distances (many at a form's bound) and branches
// forward and back ends with the labels' addresses as data; they must be
// those of that layout.
struct Layout {
  std::string source;
  std::vector<uint32_t> addresses;   // of the labels L0...
};

Layout least_layout(unsigned seed) {
  uint32_t state = seed * 2246822519u + 7;
  auto rnd = [&](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (unsigned)((state >> 8) % n);
  };
  // Items: a label (size 0), a branch to a label, or bytes.
  struct Item {
    int label = -1, target = -1;
    uint32_t bytes = 0;
    bool fixed = false;
  };
  unsigned nlabels = 20 + rnd(120);
  uint32_t total = 0;   // within the reach of a long conditional branch
  std::vector<Item> items;
  std::vector<unsigned> order(nlabels);
  for (unsigned i = 0; i < nlabels; i++) order[i] = i;
  for (unsigned i = nlabels - 1; i > 0; i--) std::swap(order[i], order[rnd(i + 1)]);
  static const char *const ops[] = {"b", "bne", "bl", "beq cr1,"};
  Layout out;
  out.source = " vle on\n";
  while (!order.empty()) {
    unsigned r = rnd(10);
    Item it;
    if (r < 3) {
      it.label = (int)order.back();
      order.pop_back();
      out.source += "L" + std::to_string(it.label) + ":\n";
    } else if (r < 7) {
      it.target = (int)rnd(nlabels);
      std::string m = ops[rnd(4)];
      it.fixed = m.back() == ',';   // a branch on another CR field has only its long form
      out.source += " " + m + (m.back() == ',' ? "" : " ") + "L" + std::to_string(it.target) + "\n";
    } else {
      static const uint32_t sizes[] = {2, 10, 100, 200, 240, 246, 248, 250, 252, 254};
      it.bytes = total < 24000 ? sizes[rnd(10)] : 2;
      total += it.bytes;
      out.source += " ds.b " + std::to_string(it.bytes) + "\n";
    }
    items.push_back(it);
  }
  // Growing from short until every distance fits.
  std::vector<uint32_t> size(items.size());
  for (size_t i = 0; i < items.size(); i++)
    size[i] = items[i].target < 0 ? items[i].bytes : items[i].fixed ? 4 : 2;
  std::vector<uint32_t> at(items.size()), label(nlabels);
  for (bool grew = true; grew;) {
    grew = false;
    uint32_t loc = 0;
    for (size_t i = 0; i < items.size(); i++) {
      at[i] = loc;
      if (items[i].label >= 0) label[items[i].label] = loc;
      loc += size[i];
    }
    for (size_t i = 0; i < items.size(); i++) {
      if (items[i].target < 0 || size[i] == 4) continue;
      int64_t d = (int64_t)label[items[i].target] - at[i];
      if (d < -256 || d > 255) size[i] = 4, grew = true;
    }
  }
  out.source += " switch .data\n";
  for (unsigned l = 0; l < nlabels; l++) out.source += " dc.l L" + std::to_string(l) + "\n";
  out.addresses = label;
  return out;
}

// The bytes of the first section in a dump.
std::string bytes_of(const std::string &dump);

TEST(Passes, BranchesTakeTheLeastLayout) {
  TempDir d;
  for (unsigned seed = 1; seed <= 40; seed++) {
    Layout l = least_layout(seed);
    writefile(d.file("l.s"), l.source);
    for (const char *mode : {"", "TQ_ASM_PASSES=lines"}) {
      asmtest::Result r = asmtest::run_in(d, "-si -o l.o l.s", mode);
      ASSERT_EQ(r.status, 0) << seed << mode << r.err;
      std::string dump = asmtest::odump(d.file("l.o"));
      // The data section's words follow the code's bytes in the dump.
      size_t data = dump.find(".data");
      ASSERT_NE(data, std::string::npos) << dump;
      std::string words = bytes_of(dump.substr(data));
      ASSERT_EQ(words.size(), l.addresses.size() * 4) << seed << mode;
      for (size_t i = 0; i < l.addresses.size(); i++) {
        uint32_t w = (uint32_t)(unsigned char)words[4 * i] << 24 | (uint32_t)(unsigned char)words[4 * i + 1] << 16 |
                     (uint32_t)(unsigned char)words[4 * i + 2] << 8 | (unsigned char)words[4 * i + 3];
        ASSERT_EQ(w, l.addresses[i]) << "seed " << seed << " " << mode << " label L" << i;
      }
    }
  }
}

// Functions of compiled VLE code, each calling the one before at about the
// reach of a short branch: the passes are as many for a small file as for
// one fifteen times its size.
std::string functions(int count) {
  std::string s = " vle on\n";
  for (int f = 0; f < count; f++) {
    std::string n = std::to_string(f);
    s += "_f" + n + ":\n se_mflr r0\n";
    for (int b = 0; b < 4; b++) {
      std::string l = "L" + n + "_" + std::to_string(b);
      s += " se_cmpi r3," + std::to_string((f * 7 + b) % 32) + "\n ble " + l + "e\n" + l +
           ":\n se_lwz r5,4(r31)\n e_add16i r11,r11,4\n add r12,r12,r5\n e_rlwinm r6,r11,2,0,29\n"
           " bne cr1," + l + "\n bl _f" + std::to_string(f ? f - 1 : 0) + "\n" + l + "e:\n";
      if ((f + b) % 3 == 0) s += " ds.b " + std::to_string(2 * ((f * 13 + b) % 40) + 2) + "\n";
    }
    s += " se_blr\n";
  }
  return s;
}

int passes_of(const TempDir &d, const std::string &source) {
  writefile(d.file("f.s"), source);
  asmtest::Result r = asmtest::run_in(d, "-si f.s", "TQ_ASM_PASSES=count");
  size_t at = r.err.find(": ");
  return r.status == 0 && at != std::string::npos ? atoi(r.err.c_str() + at + 2) : -1;
}

TEST(Passes, PassesDoNotGrowWithTheFile) {
  TempDir d;
  int small = passes_of(d, functions(200)), large = passes_of(d, functions(3000));
  EXPECT_GT(small, 1);
  EXPECT_LE(small, 4);
  EXPECT_EQ(large, small);
}

// The bytes of the first section in a dump.
std::string bytes_of(const std::string &dump) {
  std::string out;
  std::istringstream in(text_of(dump));
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    std::istringstream hex(line.substr(colon + 1));
    std::string b;
    while (hex >> b) out += (char)std::stoi(b, nullptr, 16);
  }
  return out;
}

// .text of a VLE source as GNU as assembles it, "" when it fails.
std::string gnu_vle_text(const TempDir &d, const std::string &source) {
  writefile(d.file("gnu.s"), source);
  testkit::RunResult r = testkit::run("cd " + testkit::quote(d.path()) +
                                      " && powerpc-linux-gnu-as -mvle -mregnames -o gnu.o gnu.s"
                                      " && powerpc-linux-gnu-objcopy -O binary -j .text gnu.o gnu.bin");
  return r.status == 0 ? testkit::readfile(d.file("gnu.bin")) : "";
}

// A chain long enough that each pass settling one more link once ran into
// the bound of passes: it assembles, every link short but the last, as GNU
// as encodes the same forms. A file whose values never settle still ends
// with the error, after a bound that does not grow with the file.
TEST(Passes, LongChainsSettle) {
  const int links = 120;
  TempDir d;
  writefile(d.file("long.s"), chain(links));
  asmtest::Result r = asmtest::run_in(d, "-si long.s");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = bytes_of(asmtest::odump(d.file("long.o")));
  EXPECT_EQ(text.size(), (size_t)(links - 1) * 2 + 4 + links * 246 + 1000 + 2);

  writefile(d.file("never.s"),
            " vle on\ns: b t\n if t-s<256\n ds.b 300\n endif\nt: blr\n");
  r = asmtest::run_in(d, "never.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc never.s:0 values still change after 50 passes\n");
  EXPECT_FALSE(testkit::exists(d.file("never.o")));

  if (!testkit::havetool("powerpc-linux-gnu-as") || !testkit::havetool("powerpc-linux-gnu-objcopy"))
    GTEST_SKIP() << "GNU binutils for PowerPC are not installed: the chain is not compared with GNU as";
  std::string gnu = "\t.text\n";
  for (int k = 1; k <= links; k++) {
    gnu += "b" + std::to_string(k) + ": " + (k < links ? "se_b" : "e_b") + " t" + std::to_string(k) + "\n";
    if (k > 1) gnu += "t" + std::to_string(k - 1) + ":\n";
    gnu += " .space 246\n";
  }
  gnu += " .space 1000\nt" + std::to_string(links) + ": se_blr\n";
  EXPECT_EQ(text, gnu_vle_text(d, gnu));
}

// Padding that takes up a branch's change of length before its target:
// measured from its last place the branch seemed to fit short, so its form
// flipped for ever (the bne before the padding moving with it), or stayed
// short with a displacement beyond its reach. Both files assemble, in the
// same few passes over the lines as in memory, as GNU as encodes the forms
// whose displacements fit.
TEST(Passes, PaddingThatTakesUpABranchSettles) {
  struct Case {
    const char *name, *source, *gnu;
  } cases[] = {
      {"pool", " vle on\n b T\n bne N\nN: ds.b 240\n b T\n align 4\n dc.w 2\n dc.l 1\n dc.w 3\nT: se_blr\n",
       " e_b T\n se_bne N\nN: .space 240\n se_b T\n .p2align 2,0\n .short 2\n .long 1\n .short 3\nT: se_blr\n"},
      {"reach", " vle on\n b T\n ds.b 251\n align 4\nT: se_blr\n",
       " e_b T\n .space 251\n .p2align 2,0\nT: se_blr\n"},
  };
  TempDir d;
  bool gnu = testkit::havetool("powerpc-linux-gnu-as") && testkit::havetool("powerpc-linux-gnu-objcopy");
  for (const Case &c : cases) {
    writefile(d.file("p.s"), c.source);
    std::string text;
    for (const char *mode : {"TQ_ASM_PASSES=count", "TQ_ASM_PASSES=lines,count"}) {
      asmtest::Result r = asmtest::run_in(d, "-si p.s", mode);
      ASSERT_EQ(r.status, 0) << c.name << " " << mode << r.err;
      size_t at = r.err.find(": ");
      ASSERT_NE(at, std::string::npos) << r.err;
      EXPECT_LE(atoi(r.err.c_str() + at + 2), 6) << c.name << " " << r.err;
      std::string t = bytes_of(asmtest::odump(d.file("p.o")));
      if (!text.empty()) EXPECT_EQ(t, text) << c.name;
      text = t;
    }
    if (gnu) EXPECT_EQ(text, gnu_vle_text(d, std::string("\t.text\n") + c.gnu)) << c.name;
  }
  if (!gnu) GTEST_SKIP() << "GNU binutils for PowerPC are not installed: the forms are not compared with GNU as";
}

// A random file of labels and branches of every kind (forward and backward,
// conditional, to an external, out of reach, to an odd address), fixed
// instructions, space, alignment and switches of the instruction mode; in
// half the files also what compiled code holds: data of labels in other
// sections, equates of the frame size read by instructions whose form
// their value chooses, instructions of relocatable operands, debug
// directives and branches to labels of another section.
std::string random_code(unsigned seed) {
  uint32_t state = seed * 2654435761u + 1;
  auto rnd = [&](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (unsigned)((state >> 8) % n);
  };
  static const unsigned sizes[] = {20, 60, 200, 600};
  unsigned n = sizes[rnd(4)], nlabels = n / (3 + rnd(6)) + 3;
  std::vector<unsigned> order(nlabels);
  for (unsigned i = 0; i < nlabels; i++) order[i] = i;
  for (unsigned i = nlabels - 1; i > 0; i--) std::swap(order[i], order[rnd(i + 1)]);
  auto label = [](unsigned i) { return "L" + std::to_string(i); };
  bool vle = rnd(5) != 0;
  bool compiled = rnd(2) == 0, differences = compiled && rnd(4) == 0;
  std::string s = rnd(3) == 0 ? " xref ext1,ext2\n" : "";
  // Compiled code is in a section of its own after the first.
  std::string code = compiled && rnd(2) ? ".vtext" : ".text";
  if (compiled) s += ".sconst: section .text,-long\n" + (code == ".text" ? " switch .text\n" : code + ": section .text\n");
  if (vle) s += " vle on\n";
  unsigned data = 0;   // data labels D0... defined so far
  auto any_label = [&]() { return data && rnd(3) == 0 ? "D" + std::to_string(rnd(data)) : label(rnd(nlabels)); };
  static const char *const branches[] = {"b", "beq", "bne", "bl", "bgt", "ble", "bdnz", "bne cr1,", "b", "b"};
  for (unsigned i = 0; i < n; i++) {
    unsigned r = rnd(compiled ? 125 : 100);
    if (r < 18 && !order.empty()) {
      std::string l = label(order.back());
      order.pop_back();
      unsigned how = rnd(10);
      s += l + (how < 3 ? ": add r3,r4,r5\n" : how < 5 ? ": b " + label(rnd(nlabels)) + "\n" : ":\n");
    } else if (r < 55) {
      std::string m = branches[rnd(10)];
      bool far = (m == "b" || m == "bl") && rnd(20) == 0;
      std::string target = far ? (rnd(2) ? "ext1" : "ext2") : label(rnd(nlabels));
      s += " " + m + (m.back() == ',' ? "" : " ") + target + "\n";
    } else if (r < 70) {
      static const char *const vleops[] = {" se_add r3,r4", " e_add16i r3,r3,5", " li r3,5", " nop", " add r3,r4,r5"};
      s += std::string(vle ? vleops[rnd(5)] : vleops[2 + rnd(3)]) + "\n";
    } else if (r < 80) {
      static const unsigned space[] = {2, 4, 10, 40, 100, 200, 240, 250, 1000, 8};
      unsigned k = rnd(25) == 0 ? 30000 : space[rnd(10)];
      s += " ds.b " + std::to_string(vle ? k : (k + 3) / 4 * 4) + "\n";
    } else if (r < 85) {
      s += " align " + std::to_string(2 << rnd(4)) + "\n";
    } else if (r < 87) {
      s += rnd(20) ? " dc.b 1\n dc.b 2\n" : " dc.b 1\n";
    } else if (r < 89) {
      s += vle ? " vle off\n" : " vle on\n";
      vle = !vle;
    } else if (r < 100) {
      s += (vle ? " e_li r3," : " li r3,") + std::to_string(rnd(100)) + "\n";
    } else if (r < 106) {
      s += std::string(" switch ") + (rnd(2) ? ".data" : ".sconst") + "\nD" + std::to_string(data++) +
           ": dc.l " + any_label() + "," + any_label() + "\n dc.w " + any_label() + "\n dc.b \"ab\",0\n";
      s += rnd(2) ? " ds.l 3\n" : " align 4\n";
      s += " switch " + code + "\n";
    } else if (r < 112) {
      // The frame size: se_li or e_li, addi or a pair, as its value says.
      s += "OFST: set " + std::to_string(rnd(3) ? rnd(200) : 20000) + "\n";
      s += vle ? (rnd(2) ? " li r3,OFST\n" : " addi r3,r1,OFST+4\n") : " addi r3,r1,OFST\n";
    } else if (r < 115) {
      // A difference of labels is a number that a pass can change: the
      // form of li depends on it, and the passes are left to the lines.
      if (differences && rnd(4) == 0) s += " li r3," + label(rnd(nlabels)) + "-" + label(rnd(nlabels)) + "\n";
      else s += " la r3," + any_label() + "\n";
    } else if (r < 118) {
      s += " dc.l " + any_label() + "\n";
    } else if (r < 121) {
      s += " .dline \"r.c:" + std::to_string(i) + "\"\n";
    } else if (data) {
      s += " b D" + std::to_string(rnd(data)) + "\n";
    }
  }
  while (!order.empty()) {
    s += label(order.back()) + ":\n";
    order.pop_back();
  }
  return s;
}

// Later passes made in memory from the notes of the first pass end where
// passes over the lines end: the same bytes, values and errors.
TEST(Passes, PassesInMemoryEndAsPassesOverTheLines) {
  TempDir d;
  int clean = 0;
  for (unsigned seed = 1; seed <= 30; seed++) {
    writefile(d.file("r.s"), random_code(seed));
    for (const char *mode : {"", "-n vle ", seed % 2 ? "-x " : "-n vle -xx "}) {
      std::string opts = std::string("-si ") + mode;
      asmtest::Result mem = asmtest::run_in(d, opts + "-o mem.o r.s");
      asmtest::Result lines = asmtest::run_in(d, opts + "-o lines.o r.s", "TQ_ASM_PASSES=lines");
      EXPECT_EQ(mem.status, lines.status) << seed << mode;
      EXPECT_EQ(mem.err, lines.err) << seed << mode;
      if (mem.status || lines.status) continue;
      clean++;
      EXPECT_EQ(asmtest::odump(d.file("mem.o")), asmtest::odump(d.file("lines.o"))) << seed << mode;
    }
  }
  EXPECT_GT(clean, 10);
}

}  // namespace

// Compiled-like VLE code: functions on words, compares and branches
// forward and back, calls to the function before and after, and pools of
// constants jumped over. Its branches grow in chains across the padding
// before each function, each link once a pass later than the one past it;
// now every grown branch settles in the pass that grows it: few passes
// whatever the length, the same object over the lines as in memory.
static std::string compiled_vle(int functions, uint32_t seed) {
  auto rnd = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (uint32_t)n);
  };
  std::string s = " vle on\n";
  char buf[1024];
  int f = 0;
  for (; f < functions; f++) {
    snprintf(buf, sizeof buf,
             " align 4\n_f%d:\n e_stwu r1,-32(r1)\n se_mflr r0\n se_stw r0,36(r1)\n se_stw r31,28(r1)\n"
             " se_mr r31,r3\n e_li r11,0\n",
             f);
    s += buf;
    for (int b = 0; b < 4; b++) {
      int cmp = rnd(100), off = 4 * rnd(21), add = 1 + rnd(9), slot = 8 + 4 * rnd(5);
      int callee = rnd(2) ? f + 1 : f > 0 ? f - 1 : 0;
      snprintf(buf, sizeof buf,
               " %s r3,%d\n ble L%d_%d_e\nL%d_%d:\n %s r5,%d(r31)\n e_add16i r11,r11,%d\n add r12,r12,r5\n"
               " e_rlwinm r6,r11,2,0,29\n lwzx r7,r6,r5\n mullw r7,r7,r10\n se_stw r7,%d(r1)\n"
               " cmpw cr1,r7,r12\n bne cr1,L%d_%d\n bl _f%d\nL%d_%d_e:\n extsb r5,r5\n subf r3,r4,r3\n",
               cmp < 32 ? "se_cmpi" : "e_cmp16i", cmp, f, b, f, b, off < 64 ? "se_lwz" : "e_lwz", off, add, slot, f, b,
               callee, f, b);
      s += buf;
      if (rnd(2) == 0) {
        snprintf(buf, sizeof buf, " b P%d_%d\n", f, b);
        s += buf;
        for (int k = 1 + rnd(12); k > 0; k--) {
          snprintf(buf, sizeof buf, rnd(2) ? " dc.l %d\n" : " dc.w %d\n", rnd(30000));
          s += buf;
        }
        snprintf(buf, sizeof buf, "P%d_%d:\n", f, b);
        s += buf;
      }
    }
    s += " se_lwz r31,28(r1)\n se_lwz r0,36(r1)\n se_mtlr r0\n se_addi r1,32\n se_blr\n";
  }
  return s + "_f" + std::to_string(f) + ":\n se_blr\n";
}

TEST(Passes, GrownBranchesSettleInThePassThatGrowsThem) {
  using testkit::TempDir;
  TempDir d;
  writefile(d.file("c.s"), compiled_vle(6000, 12345));
  std::string text;
  for (const char *mode : {"TQ_ASM_PASSES=count", "TQ_ASM_PASSES=lines,count"}) {
    asmtest::Result r = asmtest::run_in(d, "-si c.s", mode);
    ASSERT_EQ(r.status, 0) << mode << r.err;
    size_t at = r.err.find(": ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_LE(atoi(r.err.c_str() + at + 2), 6) << mode << " " << r.err;
    std::string t = testkit::readfile(d.file("c.o"));
    if (!text.empty()) {
      EXPECT_EQ(t, text) << mode;
    }
    text = t;
  }
}

