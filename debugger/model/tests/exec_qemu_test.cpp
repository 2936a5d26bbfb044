// Execution against qemu-ppc (-cpu e500v2): random sequences of non-branch
// Book E and single-precision SPE instructions, assembled with GNU as, run
// once inside a freestanding wrapper under qemu and once as a raw image under
// isaprobe run; every register must agree. The seed is printed; the
// environment variable EXEC_SEED repeats a run; with EXEC_KEEP naming a
// folder, a failing chunk's files are copied there to be looked at.
//
// Registers the sequences keep: r31 holds the data buffer's address (0x80000
// in both runs), r30 a small index into it, r29 is set right before each
// update form, and r24 to r27 hold ordinary floats that the float arithmetic
// reads, so results stay clear of what the core leaves undefined.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

// Each chunk draws instruction lines from the generator and then a start state from the same
// random stream, so the order of draws decides what a seed gives. The lines are assembled once
// into raw bytes that serve both runs: a wrapper program includes them for qemu-ppc, and a flat
// image carries them for isaprobe. Since they hold no branches, it does not matter that the two
// load addresses differ. The qemu run returns 36 registers as binary words, the probe returns them
// as name=value lines, and the test compares them by name until a chunk fails.
const uint32_t BUF = 0x80000, BUFSIZE = 4096;
const int CHUNKS = 10, PERCHUNK = 5000;   // 50,000 instructions per run

struct Gen {
  std::mt19937 &rng;
  std::vector<std::string> out;

  // Gives 0 to n - 1; n must not be 0.
  uint32_t u(uint32_t n) { return (uint32_t)(rng() % n); }
  bool coin() { return rng() & 1; }
  // Draws 0 to 24 and turns 24 into 28, so no result lands in r24 to r27 or r29 to r31. A load
  // with update through r29 therefore never has its base as its target, a form the architecture
  // calls invalid.
  int dst() {   // r0 to r23 and r28
    int r = (int)u(25);
    return r == 24 ? 28 : r;
  }
  int src() { return (int)u(32); }
  int fsrc() { return 24 + (int)u(4); }
  std::string rc(bool allowed = true) { return allowed && coin() ? "." : ""; }
  int simm() { return (int)u(65536) - 32768; }
  void emit(const std::string &s) { out.push_back(s); }
  // The arguments reach snprintf as they are, so their types must fit the format. Text beyond 127
  // characters would be cut.
  template <typename... A>
  void f(const char *fmt, A... a) {
    char b[128];
    snprintf(b, sizeof b, fmt, a...);
    emit(b);
  }

  // Appends one to three lines. The case labels act as weights: the three-operand arithmetic holds
  // three of the 30 numbers and so comes up about one time in ten.
  void one() {
    static const char *xo[] = {"add", "addc", "adde", "subf", "subfc", "subfe", "mullw", "divw", "divwu"};
    static const char *xo2[] = {"addme", "addze", "subfme", "subfze", "neg"};
    static const char *logic[] = {"and", "andc", "or", "orc", "xor", "nand", "nor", "eqv", "slw", "srw", "sraw"};
    static const char *cr[] = {"crand", "crandc", "creqv", "crnand", "crnor", "cror", "crorc", "crxor"};
    static const char *efs3[] = {"efsadd", "efssub", "efsmul", "efsdiv"};
    // qemu-ppc scales the signed fractions of efscfsf and efsctsf by 2^32
    // where the architecture has 2^31: those two are left out.
    static const char *efsbits[] = {"efsabs", "efsnabs", "efsneg", "efscfsi", "efscfui", "efscfuf"};
    static const char *efsconv[] = {"efsctsi", "efsctsiz", "efsctui", "efsctuiz", "efsctuf"};
    static const char *efscmp[] = {"efscmpgt", "efscmplt", "efscmpeq", "efststgt", "efststlt", "efststeq"};
    switch (u(30)) {
      case 0: case 1: case 2:
        f("%s%s%s %d,%d,%d", xo[u(9)], coin() ? "o" : "", rc().c_str(), dst(), src(), src());
        break;
      case 3: f("%s%s%s %d,%d", xo2[u(5)], coin() ? "o" : "", rc().c_str(), dst(), src()); break;
      case 4: f("mulhw%s %d,%d,%d", rc().c_str(), dst(), src(), src()); break;
      case 5: f("mulhwu%s %d,%d,%d", rc().c_str(), dst(), src(), src()); break;
      case 6: {
        static const char *d[] = {"addi", "addis", "addic", "addic.", "subfic", "mulli"};
        f("%s %d,%d,%d", d[u(6)], dst(), src(), simm());
        break;
      }
      case 7: {
        static const char *d[] = {"andi.", "andis.", "ori", "oris", "xori", "xoris"};
        f("%s %d,%d,%u", d[u(6)], dst(), src(), u(65536));
        break;
      }
      case 8: case 9: f("%s%s %d,%d,%d", logic[u(11)], rc().c_str(), dst(), src(), src()); break;
      case 10: {
        static const char *d[] = {"extsb", "extsh", "cntlzw"};
        f("%s%s %d,%d", d[u(3)], rc().c_str(), dst(), src());
        break;
      }
      case 11: f("srawi%s %d,%d,%u", rc().c_str(), dst(), src(), u(32)); break;
      case 12: {
        static const char *d[] = {"rlwinm", "rlwimi"};
        // Mask begin and end are drawn independently, so begin may exceed end and the mask wraps:
        // 30 and 2 select bits 30, 31, 0, 1 and 2.
        f("%s%s %d,%d,%u,%u,%u", d[u(2)], rc().c_str(), dst(), src(), u(32), u(32), u(32));
        break;
      }
      case 13: f("rlwnm%s %d,%d,%d,%u,%u", rc().c_str(), dst(), src(), src(), u(32), u(32)); break;
      case 14: {
        if (coin())
          f("%s %u,%d,%d", coin() ? "cmpw" : "cmplw", u(8), src(), src());
        else if (coin())
          f("cmpwi %u,%d,%d", u(8), src(), simm());
        else
          f("cmplwi %u,%d,%u", u(8), src(), u(65536));
        break;
      }
      case 15: f("%s %u,%u,%u", cr[u(8)], u(32), u(32), u(32)); break;
      case 16: {
        switch (u(6)) {
          case 0: f("mcrf %u,%u", u(8), u(8)); break;
          case 1: f("mtcrf %u,%d", u(256), src()); break;
          case 2: f("mfcr %d", dst()); break;
          case 3: f("isel %d,%d,%d,%u", dst(), src(), src(), u(32)); break;
          case 4: f("%s %d", coin() ? "mflr" : coin() ? "mfctr" : "mfxer", dst()); break;
          default: f("%s %d", coin() ? "mtlr" : "mtctr", src()); break;
        }
        break;
      }
      case 17: case 18: {   // D-form loads and stores through r31
        static const char *d[] = {"lbz", "lhz", "lha", "lwz", "stb", "sth", "stw"};
        static const int size[] = {1, 2, 2, 4, 1, 2, 4};
        int k = (int)u(7);
        bool store = k >= 4;
        // The offset is rounded down to the access size: 0x123 becomes 0x120 for lwz and 0x122 for
        // lhz. The highest word access starts at 0xEFC, inside the 4096-byte buffer.
        f("%s %d,%u(31)", d[k], store ? src() : dst(), u(0xF00) & ~(uint32_t)(size[k] - 1));
        break;
      }
      case 19: {   // indexed through r31 and r30
        static const char *d[] = {"lbzx", "lhzx", "lhax", "lwzx", "stbx", "sthx", "stwx",
                                  "lwbrx", "lhbrx", "stwbrx", "sthbrx"};
        int k = (int)u(11);
        // The byte-reversed names follow the plain stores in the table, so entries 7 and 8 are
        // loads again and 9 and 10 are stores. A load must take dst() or it could overwrite a kept
        // register.
        bool store = (k >= 4 && k <= 6) || k >= 9;
        f("%s %d,31,30", d[k], store ? src() : dst());
        break;
      }
      case 20: {   // update forms through r29
        static const char *d[] = {"lbzu", "lhzu", "lhau", "lwzu", "stbu", "sthu", "stwu"};
        static const char *x[] = {"lbzux", "lhzux", "lhaux", "lwzux", "stbux", "sthux", "stwux"};
        int k = (int)u(7);
        bool store = k >= 4;
        int r = store ? src() : dst();
        // r29 is set anew each time because the update form leaves the effective address in it.
        // The base offset is at most 0x4F8 and r30 at most 0x6F8, so the indexed form reaches no
        // further than 0xBF0 plus the access.
        f("addi 29,31,%u", 0x100 + (u(0x400) & ~7u));
        if (coin())
          f("%s %d,%u(29)", d[k], r, u(0x100) & ~7u);
        else
          f("%s %d,29,30", x[k], r);
        break;
      }
      case 21: {
        // lwarx and stwcx. need a word-aligned address. Both use the same one with nothing in
        // between, so the pair exercises a reservation that is still held.
        uint32_t off = u(0x400) & ~3u;
        f("addi 29,31,%u", off);
        f("lwarx %d,0,29", dst());
        f("stwcx. %d,0,29", src());
        break;
      }
      // Stores from r20 to r31 up to r31. The longest case writes 48 bytes from at most 0xDFC,
      // ending before 0xE2C.
      case 22: f("stmw %d,%u(31)", 20 + (int)u(12), u(0xE00) & ~3u); break;
      case 23: case 24: f("%s %d,%d,%d", efs3[u(4)], dst(), fsrc(), fsrc()); break;
      case 25: {
        // Sign operations and conversions from integers take any bits.
        f("%s %d,%d", efsbits[u(6)], dst(), src());
        break;
      }
      case 26: f("%s %d,%d", efsconv[u(5)], dst(), fsrc()); break;
      case 27: f("%s %u,%d,%d", efscmp[u(6)], u(8), fsrc(), fsrc()); break;
      case 28: f("mfspr %d,%d", dst(), coin() ? 1 : coin() ? 8 : 9); break;
      // Only LR and CTR are written directly; XER changes just through the carry and overflow
      // results of the arithmetic.
      default: f("mtspr %d,%d", coin() ? 8 : 9, src()); break;
    }
  }
};

// Everything both runs must begin with: the registers and the first contents of the buffer.
struct Start {
  uint32_t regs[32], lr, ctr, cr, xer;
  std::vector<uint8_t> data;
};

std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%08x", v);
  return b;
}

// A float with an ordinary exponent, either sign.
uint32_t ordinaryfloat(std::mt19937 &rng) {
  // The biased exponent is 100 to 159, giving magnitudes from 2^-27 to just below 2^33. Zeros,
  // denormals, infinities and NaNs cannot occur.
  return (rng() & 0x80000000u) | (uint32_t)(100 + rng() % 60) << 23 | (rng() & 0x7FFFFF);
}

Start startstate(std::mt19937 &rng) {
  Start s;
  for (int i = 0; i < 32; i++) {
    uint32_t v = rng();
    switch (rng() % 4) {
      case 0: v &= 0xFF; break;            // small numbers meet edge cases often
      // Sign-extends the low byte, giving -128 to 127: 0x80 becomes 0xFFFFFF80.
      case 1: v = (uint32_t)(int32_t)(int8_t)v; break;
      default: break;
    }
    s.regs[i] = v;
  }
  // These assignments must follow the loop above, which fills all 32 registers with values unfit
  // for float operands or addresses.
  for (int i = 24; i < 28; i++) s.regs[i] = ordinaryfloat(rng);
  s.regs[29] = BUF;
  // A multiple of 8 from 0x100 to 0x6F8, so it is aligned for each access size used with it.
  s.regs[30] = 0x100 + (rng() % 0x600 & ~7u);
  s.regs[31] = BUF;
  s.lr = rng(), s.ctr = rng(), s.cr = rng();
  // Keeps only the summary overflow, overflow and carry bits.
  s.xer = rng() & 0xE0000000u;
  s.data.resize(BUFSIZE);
  for (auto &b : s.data) b = (uint8_t)rng();
  return s;
}

// Maps two pages: the first takes the buffer, the second the register dump. The loop copies 1024
// words, which must stay equal to BUFSIZE / 4. This code uses r0, r3 to r12 and CTR itself, so it
// has to run before the start state is loaded.
const char *wrapper = R"(
 .text
 .globl _start
_start:
 lis 3,8          # mmap(0x80000, 0x2000, RW, FIXED|PRIVATE|ANON, -1, 0)
 li 4,0x2000
 li 5,3
 li 6,0x32
 li 7,-1
 li 8,0
 li 0,90
 sc
 lis 9,initdata@ha
 addi 9,9,initdata@l
 lis 10,8
 li 11,1024
 mtctr 11
1: lwz 12,0(9)
 stw 12,0(10)
 addi 9,9,4
 addi 10,10,4
 bdnz 1b
)";

// All general registers are saved before r3 becomes scratch for LR, CTR, CR and XER. The stores
// rely on r31 still holding the buffer's address. The 36 words make the 144 bytes written to
// standard output, in the order of the names table.
const char *dump = R"(
 stw 0,0x1000(31)
 stmw 1,0x1004(31)
 mflr 3
 stw 3,0x1080(31)
 mfctr 3
 stw 3,0x1084(31)
 mfcr 3
 stw 3,0x1088(31)
 mfxer 3
 stw 3,0x108c(31)
 li 3,1
 addi 4,31,0x1000
 li 5,144
 li 0,4
 sc
 li 3,0
 li 0,1
 sc
 .data
initdata:
 .incbin "data.bin"
)";

// ori does not sign-extend, so the upper half needs no correction: 0x1234F678 becomes lis 4660 and
// ori 63096. Neither instruction touches CR, XER, LR or CTR.
void loadreg(std::string &s, int r, uint32_t v) {
  char b[64];
  snprintf(b, sizeof b, " lis %d,%u\n ori %d,%d,%u\n", r, v >> 16, r, r, v & 0xFFFF);
  s += b;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> readbytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writebytes(const std::string &path, const std::vector<uint8_t> &b) {
  std::ofstream f(path, std::ios::binary);
  f.write((const char *)b.data(), (std::streamsize)b.size());
}

// Entry i names the word at offset 4*i of the dump and must also match the name isaprobe prints.
const char *const names[36] = {"r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",
                               "r9",  "r10", "r11", "r12", "r13", "r14", "r15", "r16", "r17",
                               "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r25", "r26",
                               "r27", "r28", "r29", "r30", "r31", "lr",  "ctr", "cr",  "xer"};

TEST(ExecQemu, RandomSequencesAgree) {
  for (const char *tool : {"powerpc-linux-gnu-as", "powerpc-linux-gnu-ld", "powerpc-linux-gnu-objcopy", "qemu-ppc"})
    if (!testkit::havetool(tool)) GTEST_SKIP() << tool << " is not installed";
  uint32_t seed = std::random_device()();
  // Base 0 accepts decimal as well as 0x hexadecimal.
  if (const char *e = getenv("EXEC_SEED")) seed = (uint32_t)strtoul(e, nullptr, 0);
  std::cout << "seed " << seed << " (EXEC_SEED repeats it)\n";
  std::mt19937 rng(seed);
  testkit::TempDir dir;
  // Runs a command inside the temporary folder. A failure is recorded but does not stop the test,
  // since a fatal assertion cannot be used in a lambda that returns a value.
  auto sh = [&](const std::string &cmd) {
    auto r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
    return r;
  };
  for (int chunk = 0; chunk < CHUNKS; chunk++) {
    Gen g{rng, {}};
    while ((int)g.out.size() < PERCHUNK) g.one();
    Start st = startstate(rng);
    std::string seq = " .text\n";
    for (auto &l : g.out) seq += " " + l + "\n";
    testkit::writefile(dir.file("seq.s"), seq);
    writebytes(dir.file("data.bin"), st.data);
    sh("powerpc-linux-gnu-as -me500 seq.s -o seq.o && powerpc-linux-gnu-objcopy -O binary -j .text seq.o seq.bin");
    std::string w = wrapper;
    // The special registers go through r3, so they come before the general registers, whose loads
    // then give r3 its own start value.
    loadreg(w, 3, st.cr), w += " mtcr 3\n";
    loadreg(w, 3, st.xer), w += " mtxer 3\n";
    loadreg(w, 3, st.lr), w += " mtlr 3\n";
    loadreg(w, 3, st.ctr), w += " mtctr 3\n";
    for (int r = 0; r < 32; r++) loadreg(w, r, st.regs[r]);
    // Execution falls from the last register load into the sequence and from its end into the
    // dump, so nothing may be placed between them.
    w += " .incbin \"seq.bin\"\n";
    w += dump;
    testkit::writefile(dir.file("wrap.s"), w);
    sh("powerpc-linux-gnu-as -me500 wrap.s -o wrap.o && powerpc-linux-gnu-ld -Ttext=0x10000000 wrap.o -o wrap");
    auto q = sh("qemu-ppc -cpu e500v2 ./wrap > qemu.out");
    std::vector<uint8_t> qb = readbytes(dir.file("qemu.out"));
    ASSERT_EQ(qb.size(), 144u) << "qemu-ppc wrote no registers";

    // The same bytes at address 0 with the buffer at 0x80000, ended by an
    // unknown word.
    std::vector<uint8_t> image = readbytes(dir.file("seq.bin"));
    image.resize(image.size() + 4, 0);
    // Pads the code so that the data's offset in the file equals its address. 5,000 instructions
    // take 20,000 bytes, far below 0x80000.
    image.resize(BUF, 0);
    image.insert(image.end(), st.data.begin(), st.data.end());
    writebytes(dir.file("image.bin"), image);
    std::string args = "-v 0xffffffff image.bin";
    for (int r = 0; r < 32; r++) args += " r" + std::to_string(r) + "=" + hex(st.regs[r]);
    args += " lr=" + hex(st.lr) + " ctr=" + hex(st.ctr) + " cr=" + hex(st.cr) + " xer=" + hex(st.xer);
    auto p = sh(testkit::tooldir() + "/isaprobe run " + args);
    std::map<std::string, uint32_t> sim;
    std::istringstream in(p.out);
    for (std::string line; std::getline(in, line);) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) sim[line.substr(0, eq)] = (uint32_t)strtoul(line.c_str() + eq + 1, nullptr, 16);
    }
    int bad = 0;
    for (int i = 0; i < 36; i++) {
      // The dump is big-endian: bytes 12 34 56 78 give 0x12345678.
      uint32_t want = (uint32_t)qb[4 * i] << 24 | qb[4 * i + 1] << 16 | qb[4 * i + 2] << 8 | qb[4 * i + 3];
      // A register the probe did not print reads as 0 here. The count grows with each mismatch,
      // but only the first eight are reported.
      if (sim[names[i]] != want && bad++ < 8)
        ADD_FAILURE() << "chunk " << chunk << " seed " << seed << ": " << names[i] << " is " << hex(sim[names[i]])
                      << ", qemu-ppc " << hex(want);
    }
    // Execution starts at address 0, so the final pc equals the sequence's length in bytes; a
    // smaller value means the run stopped early.
    EXPECT_EQ(sim["pc"], (uint32_t)readbytes(dir.file("seq.bin")).size()) << "the run ends at the unknown word";
    if (bad) {
      if (const char *keep = getenv("EXEC_KEEP")) {
        // The folder must already exist and be given as an absolute path, because this copy runs
        // from the temporary folder while the next write does not.
        sh("cp seq.s wrap.s data.bin image.bin " + testkit::quote(keep));
        testkit::writefile(std::string(keep) + "/isaprobe.args", args + "\n");
      }
      // Later chunks would overwrite the files of the one that failed.
      return;
    }
  }
}

}  // namespace
