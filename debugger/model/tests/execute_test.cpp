// Execution: the edge cases of the handler groups, the VLE forms against their
// Book E counterparts, the callback registries with the hooked data access,
// and isaprobe run.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "enginetest.h"
#include "model/callbacks.h"
#include "sim/decode.h"

namespace {

const uint32_t BOOKE = 0xFFFFFFFF, VLE = 0;
const int LR = REG_LR, CTR = REG_CTR, CR = REG_CR, XER = REG_XER, PC = REG_PC;
inline int r(int n) { return n + 1; }

struct Execute : EngineTest {
  // Places the instructions (4 or 8 hex digits each) at addr and sets the PC.
  uint32_t place(uint32_t addr, const std::string &code) {
    std::istringstream in(code);
    uint32_t a = addr;
    for (std::string h; in >> h;) {
      uint32_t v = (uint32_t)strtoul(h.c_str(), nullptr, 16);
      if (h.size() == 4) {
        putword(a, (uint16_t)v);
        a += 2;
      } else {
        putlong(a, v);
        a += 4;
      }
    }
    setpc(addr);
    return a;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; i++) decode(getpc(), DEC_EXEC, nullptr);
  }
};

struct RegValue {
  int reg;
  uint32_t value;
};

TEST_F(Execute, EdgeCases) {
  struct Case {
    const char *what;
    uint32_t bound;
    const char *code;
    std::vector<RegValue> before, after;
    uint32_t time;
    int steps = 1;
  } cases[] = {
      {"divwo overflow", BOOKE, "7c642fd6", {{r(4), 0x80000000}, {r(5), 0xFFFFFFFF}},
       {{r(3), 0x80000000}, {XER, 0xC0000000}}, 12},
      {"divwo by zero", BOOKE, "7c642fd6", {{r(4), 7}, {r(5), 0}}, {{r(3), 7}, {XER, 0xC0000000}}, 12},
      {"divwo ok clears OV, keeps SO", BOOKE, "7c642fd6", {{r(4), 100}, {r(5), 0xFFFFFFF9}, {XER, 0xC0000000}},
       {{r(3), 0xFFFFFFF2}, {XER, 0x80000000}}, 12},
      {"lmw counts per register", BOOKE, "bba10000", {{r(1), 0x100}}, {{r(29), 0x11}, {r(30), 0x22}, {r(31), 0x33}}, 4},
      {"beq taken", BOOKE, "41820008", {{CR, 0x20000000}}, {{PC, 0x1008}}, 2},
      {"beq not taken", BOOKE, "41820008", {{CR, 0}}, {{PC, 0x1004}}, 1},
      {"bdnz with ctr 1", BOOKE, "42000008", {{CTR, 1}}, {{CTR, 0}, {PC, 0x1004}}, 1},
      {"bdnz with ctr 2", BOOKE, "42000008", {{CTR, 2}}, {{CTR, 1}, {PC, 0x1008}}, 2},
      {"bl", BOOKE, "48000009", {}, {{LR, 0x1004}, {PC, 0x1008}}, 2},
      {"beql not taken still links", BOOKE, "41820009", {{LR, 5}}, {{LR, 0x1004}, {PC, 0x1004}}, 1},
      {"blr", BOOKE, "4e800020", {{LR, 0x2003}}, {{PC, 0x2000}}, 2},
      {"blrl takes the old lr", BOOKE, "4e800021", {{LR, 0x2000}}, {{PC, 0x2000}, {LR, 0x1004}}, 2},
      {"bctr", BOOKE, "4e800420", {{CTR, 0x3000}}, {{PC, 0x3000}}, 2},
      {"se_bl", VLE, "e904", {}, {{LR, 0x1002}, {PC, 0x1008}}, 2},
      {"se_blrl", VLE, "0005", {{LR, 0x2001}}, {{LR, 0x1002}, {PC, 0x2000}}, 2},
      {"se_beq not taken", VLE, "e604", {}, {{PC, 0x1002}}, 1},
      {"e_beq taken", VLE, "7a120010", {{CR, 0x20000000}}, {{PC, 0x1010}}, 2},
      {"e_bdnz", VLE, "7a200010", {{CTR, 3}}, {{CTR, 2}, {PC, 0x1010}}, 2},
      {"cmpwi names cr7", BOOKE, "2f830000", {{r(3), 0}, {CR, 0x80000000}, {XER, 0x80000000}},
       {{CR, 0x80000003}}, 1},
      {"addic. wraps to zero", BOOKE, "34630001", {{r(3), 0xFFFFFFFF}}, {{r(3), 0}, {XER, 0x20000000}, {CR, 0x20000000}}, 1},
      {"subfme", BOOKE, "7c6401d0", {{r(4), 5}, {XER, 0x20000000}}, {{r(3), 0xFFFFFFFA}, {XER, 0x20000000}}, 1},
      {"lhax sign-extends", BOOKE, "7c642aae", {{r(4), 0x1F00}, {r(5), 0x100}}, {{r(3), 0xFFFF8000}}, 1},
      {"lhzx", BOOKE, "7c642a2e", {{r(4), 0x1F00}, {r(5), 0x100}}, {{r(3), 0x8000}}, 1},
      {"lhbrx", BOOKE, "7c642e2c", {{r(4), 0x1F00}, {r(5), 0x100}}, {{r(3), 0x0080}}, 1},
      {"lwbrx", BOOKE, "7c642c2c", {{r(4), 0x1F00}, {r(5), 0x100}}, {{r(3), 0x34120080}}, 1},
      {"lwarx", BOOKE, "7c642828", {{r(4), 0x1F00}, {r(5), 0x100}}, {{r(3), 0x80001234}}, 1},
      {"rlwinm keeps the low byte", BOOKE, "5483063e", {{r(4), 0x12345678}}, {{r(3), 0x78}}, 1},
      {"rlwinm mask wraps", BOOKE, "548307c0", {{r(4), 0xFFFFFFFF}}, {{r(3), 0x80000001}}, 1},
      {"sraw sets CA", BOOKE, "7c832e30", {{r(4), 0x80000001}, {r(5), 4}}, {{r(3), 0xF8000000}, {XER, 0x20000000}}, 1},
      {"sraw by 40", BOOKE, "7c832e30", {{r(4), 0x80000000}, {r(5), 40}}, {{r(3), 0xFFFFFFFF}, {XER, 0x20000000}}, 1},
      {"srawi exact clears CA", BOOKE, "7c832670", {{r(4), 0xFFFFFF00}, {XER, 0x20000000}}, {{r(3), 0xFFFFFFF0}, {XER, 0}}, 1},
      {"slw by 32", BOOKE, "7c832830", {{r(4), 1}, {r(5), 32}}, {{r(3), 0}}, 1},
      {"mullwo overflows past 31 bits", BOOKE, "7c642dd6", {{r(4), 0x10000}, {r(5), 0x8000}},
       {{r(3), 0x80000000}, {XER, 0xC0000000}}, 1},
      {"nego leaves CA", BOOKE, "7c6404d0", {{r(4), 0x80000000}, {XER, 0x20000000}},
       {{r(3), 0x80000000}, {XER, 0xE0000000}}, 1},
      {"cntlzw of 0", BOOKE, "7c830034", {{r(4), 0}}, {{r(3), 32}}, 1},
      {"mfspr lr", BOOKE, "7c6802a6", {{LR, 0x4444}}, {{r(3), 0x4444}}, 1},
      {"mtspr ctr", BOOKE, "7c6903a6", {{r(3), 0x77}}, {{CTR, 0x77}}, 1},
      {"mfspr xer", BOOKE, "7ca102a6", {{XER, 0x20000000}}, {{r(5), 0x20000000}}, 1},
      {"other spr reads back", BOOKE, "7c7043a6 7c9042a6", {{r(3), 0xABCD}}, {{r(4), 0xABCD}}, 2, 2},
      {"crand", BOOKE, "4c454a02", {{CR, 0x04400000}}, {{CR, 0x24400000}}, 1},
      {"crorc", BOOKE, "4fe00b42", {{CR, 0x00000000}}, {{CR, 0x00000001}}, 1},
      {"mcrf", BOOKE, "4f800000", {{CR, 0xA0000000}}, {{CR, 0xA000000A}}, 1},
      {"mtcrf", BOOKE, "7c681120", {{r(3), 0x12345678}, {CR, 0xFFFFFFFF}}, {{CR, 0x1FFFFFF8}}, 1},
      {"mcrxr", BOOKE, "7d000400", {{XER, 0xE0000000}}, {{CR, 0x00E00000}, {XER, 0}}, 1},
      {"isel", BOOKE, "7c60289e", {{r(0), 9}, {r(5), 6}, {CR, 0x20000000}}, {{r(3), 0}}, 1},
      {"efsctsi rounds", BOOKE, "106022d5", {{r(4), 0x3FC00000}}, {{r(3), 2}}, 1},
      {"efsctsiz truncates", BOOKE, "106022da", {{r(4), 0x3FC00000}}, {{r(3), 1}}, 1},
      {"efscmpgt names cr5", BOOKE, "128322cc", {{r(3), 0x40000000}, {r(4), 0x3F800000}, {CR, 0xFFFFFFFF}},
       {{CR, 0xFFFFF4FF}}, 1},
      {"efscmplt into cr0 reads rA and rB", BOOKE, "100322cd", {{r(3), 0x3F800000}, {r(4), 0x40000000}, {CR, 0}},
       {{CR, 0x40000000}}, 1},
      {"addi with r0 reads 0", BOOKE, "38600005", {{r(0), 100}}, {{r(3), 5}}, 1},
      {"extsb. sets cr0 with so", BOOKE, "7c830775", {{r(4), 0x80}, {XER, 0x80000000}},
       {{r(3), 0xFFFFFF80}, {CR, 0x90000000}}, 1},
  };
  for (const Case &c : cases) {
    memset(&tgtstate.regs, 0, sizeof tgtstate.regs);
    *tgtstate.time = 0;
    tgtstate.vlebound = c.bound;
    place(0x1000, c.code);
    putlong(0x100, 0x11), putlong(0x104, 0x22), putlong(0x108, 0x33);
    putlong(0x2000, 0x80001234), putlong(0x2004, 0);
    for (const RegValue &v : c.before) setreg(v.reg, v.value);
    step(c.steps);
    for (const RegValue &v : c.after)
      EXPECT_EQ(getreg(v.reg), v.value) << c.what << ": " << regname(v.reg) << " " << std::hex << getreg(v.reg);
    EXPECT_EQ(*tgtstate.time, c.time) << c.what;
  }
}

TEST_F(Execute, Stores) {
  tgtstate.vlebound = BOOKE;
  // stwu r1,-16(r1) stores r1 below itself, then moves r1 there.
  place(0x1000, "9421fff0");
  setreg(r(1), 0x3010);
  step();
  EXPECT_EQ(getlong(0x3000), 0x3010u);
  EXPECT_EQ(getreg(r(1)), 0x3000u);
  // stwcx. always stores and reports success with SO.
  place(0x1000, "7c64292d");
  setreg(r(3), 0xCAFE), setreg(r(4), 0x3000), setreg(r(5), 8), setreg(XER, 0x80000000), setreg(CR, 0);
  step();
  EXPECT_EQ(getlong(0x3008), 0xCAFEu);
  EXPECT_EQ(getreg(CR), 0x30000000u);
  // stwbrx and sthbrx reverse the bytes.
  place(0x1000, "7c642d2c 7c642f2c");
  setreg(r(3), 0x11223344), setreg(r(5), 0x10);
  step();
  EXPECT_EQ(getlong(0x3010), 0x44332211u);
  setreg(r(5), 0x20);
  step();
  EXPECT_EQ(getword(0x3020), 0x4433u);
}

TEST_F(Execute, UnknownInstructionStops) {
  tgtstate.vlebound = BOOKE;
  place(0x1000, "00000000");
  step(3);
  EXPECT_EQ(getpc(), 0x1000u);
  EXPECT_EQ(*tgtstate.time, 0u);
  EXPECT_EQ(decstate.mnemonic, 0);
}

// Execution keeps decodes for reuse: code written since and a moved VLE
// boundary must decode afresh.
TEST_F(Execute, DecodesAfresh) {
  tgtstate.vlebound = BOOKE;
  place(0x1000, "38600005");   // li r3,5
  step();
  EXPECT_EQ(getreg(r(3)), 5u);
  place(0x1000, "38600007");   // li r3,7
  step();
  EXPECT_EQ(getreg(r(3)), 7u);
  // The same word as VLE code is e_lha r3,7(0): a load.
  putword(7, 0x8123);
  tgtstate.vlebound = VLE;
  setpc(0x1000);
  step();
  EXPECT_EQ(getreg(r(3)), 0xFFFF8123u);
}

// Each VLE form computes what its Book E counterpart (one or two words)
// computes, from the same random registers and memory.
// The frequent instructions run from their kept compact decode the second
// time they are met: each, from the same random states, leaves registers,
// cycles and memory as its group's handler did the first time.
TEST_F(Execute, KeptDecodesRunAsTheHandlers) {
  struct Case {
    uint32_t bound;
    uint32_t word;
  } cases[] = {
      {BOOKE, 0x7c642a14}, {BOOKE, 0x3864fffb}, {BOOKE, 0x38600064}, {BOOKE, 0x3c640001}, {BOOKE, 0x7c642850},
      {BOOKE, 0x7c832838}, {BOOKE, 0x7c832b78}, {BOOKE, 0x7c832a78}, {BOOKE, 0x7c832878}, {BOOKE, 0x7c8328f8},
      {BOOKE, 0x60838001}, {BOOKE, 0x64838001}, {BOOKE, 0x68830007}, {BOOKE, 0x6c830007}, {BOOKE, 0x7c042800},
      {BOOKE, 0x2f84fffd}, {BOOKE, 0x7d842840}, {BOOKE, 0x28040009}, {BOOKE, 0x41860008}, {BOOKE, 0x40820008},
      {BOOKE, 0x4200fff8}, {BOOKE, 0x42400008}, {BOOKE, 0x4800000c}, {BOOKE, 0x4800000d}, {BOOKE, 0x4e800020},
      {BOOKE, 0x4e800021}, {BOOKE, 0x4e800420}, {BOOKE, 0x4d820020}, {BOOKE, 0x80650004}, {BOOKE, 0xa065fffe},
      {BOOKE, 0xa8650002}, {BOOKE, 0x88650003}, {BOOKE, 0x90850008}, {BOOKE, 0xb0850006}, {BOOKE, 0x98850001},
      {VLE, 0x1c64fff9},   {VLE, 0x50650004},
      // rlwinm with a mask and with a wrapped one, mullw, the link and count
      // register moves, the word update forms and bdnzl.
      {BOOKE, 0x548328f8}, {BOOKE, 0x54832f06}, {BOOKE, 0x7c6429d6}, {BOOKE, 0x7c6802a6}, {BOOKE, 0x7c8803a6},
      {BOOKE, 0x7c8903a6}, {BOOKE, 0x7c6902a6}, {BOOKE, 0x84650004}, {BOOKE, 0x9485fff8}, {BOOKE, 0x94a5fff8},
      {BOOKE, 0x42000009},
      // mulli, and lwzx and stwx (base and index r5).
      {BOOKE, 0x1c64fff9}, {BOOKE, 0x7c652c2e}, {BOOKE, 0x7c852d2e},
  };
  std::mt19937 rng(61);
  const uint32_t DATA = 0x8000;
  uint32_t addr = 0x1000;
  for (const Case &c : cases) {
    for (int k = 0; k < 8; k++, addr += 4) {
      uint32_t init[NREGS];
      for (uint32_t &v : init) v = k & 1 ? rng() : rng() % 5;
      init[r(5) - 1] = DATA;   // the base register of the loads and stores
      if (k & 2) init[CTR - 1] = 1;
      std::vector<uint8_t> bytes(64);
      for (uint8_t &b : bytes) b = (uint8_t)rng();
      auto run = [&](std::vector<uint32_t> *regsout, std::vector<uint8_t> *memout) {
        for (int i = 1; i <= NREGS; i++) setreg(i, init[i - 1]);
        putbytes(DATA - 32, bytes.data(), (uint32_t)bytes.size());
        tgtstate.vlebound = c.bound;
        putlong(addr, c.word);
        setpc(addr);
        *tgtstate.time = 0;
        decode(addr, DEC_EXEC, nullptr);
        regsout->clear();
        for (int i = 1; i <= NREGS; i++) regsout->push_back(getreg(i));
        regsout->push_back(*tgtstate.time);
        memout->assign(bytes.size(), 0);
        getbytes(memout->data(), DATA - 32, (uint32_t)bytes.size());
      };
      std::vector<uint32_t> first, second;
      std::vector<uint8_t> mem1, mem2;
      run(&first, &mem1);
      run(&second, &mem2);
      ASSERT_EQ(first, second) << std::hex << c.word << " state " << k;
      ASSERT_EQ(mem1, mem2) << std::hex << c.word << " state " << k;
    }
  }
}

TEST_F(Execute, VleMatchesBookE) {
  struct Pair {
    const char *vle, *booke;
  } pairs[] = {
      {"0443", "7c632214"}, {"2063", "38630007"}, {"0643", "7c641850"}, {"0743", "7c632050"},
      {"2643", "3863fffb 2c030000"}, {"0543", "7c6321d6"}, {"0033", "7c6300d0"}, {"0023", "7c6318f8"},
      {"4743", "7c632039"}, {"4543", "7c632078"}, {"4443", "7c632378"}, {"4243", "7c632030"}, {"4043", "7c632430"}, {"4143", "7c632630"}, {"6c53", "54632834"},
      {"6853", "5463d97e"}, {"6a53", "7c632e70"}, {"00d3", "7c630774"}, {"00e3", "5463043e"},
      {"0c43", "7c032000"}, {"0d43", "7c032040"}, {"2a73", "2c030007"}, {"0143", "7c832378"},
      {"0083", "7c6802a6"}, {"00b3", "7c6903a6"}, {"4e43", "38600064"}, {"c134", "80640004"},
      {"d134", "90640004"}, {"8334", "88640003"}, {"1c64fed4", "3864fed4"}, {"18648103", "38640300"},
      {"18649cff", "3464ffff"}, {"73e38ed4", "3863fed4 2c030000"}, {"70439234", "3c631234"},
      {"1864b055", "20640055"}, {"1864a011", "1c640011"}, {"73e3a7f9", "1c63fff9"},
      {"707fcf0f", "7063ff0f"}, {"7070d000", "64638000"}, {"1883d133", "60833300"},
      {"1883e8ff", "688300ff 2c030000"}, {"707d7690", "3c60fffe 6063ee90"}, {"7070e001", "3c608001"},
      {"74832d0f", "54832d0e"}, {"748338fc", "508338fc"}, {"7c832a30", "5c83283e"},
      {"7c834a70", "5483483e"}, {"7c834870", "5483482c"}, {"7c834c70", "5483ba7e"},
      {"1844a903", "2d040300"}, {"73e49ffd", "2c04fffd"}, {"7204a800", "28048000"},
      {"5064fff8", "8064fff8"}, {"18640208", "84640008"}, {"186406f8", "9464fff8"},
      {"18640306", "ac640006"}, {"30640100", "88640100"}, {"1883c0ff", "5483063e"}, {"1883c8ff", "708300ff"},
  };
  std::mt19937 rng(7);
  for (const Pair &p : pairs) {
    for (int trial = 0; trial < 8; trial++) {
      uint32_t regs[NREGS];
      for (uint32_t &v : regs) v = rng();
      regs[r(4) - 1] = 0x2000 + (rng() & 0xF0);
      regs[r(5) - 1] &= 63;
      regs[XER - 1] &= 0xE0000000;
      uint8_t mem[0x400];
      for (uint8_t &b : mem) b = (uint8_t)rng();
      uint32_t after[2][NREGS];
      uint8_t memafter[2][0x400];
      for (int side = 0; side < 2; side++) {
        tgtstate.vlebound = side ? BOOKE : VLE;
        memcpy(tgtstate.regs[0], regs, sizeof regs);
        putbytes(0x1F00, mem, sizeof mem);
        uint32_t end = place(0x1000, side ? p.booke : p.vle);
        while (getpc() != end) step();
        setpc(0);
        memcpy(after[side], tgtstate.regs[0], sizeof regs);
        getbytes(memafter[side], 0x1F00, sizeof mem);
      }
      for (int i = 0; i < NREGS; i++)
        EXPECT_EQ(after[0][i], after[1][i]) << p.vle << " against " << p.booke << ": " << regname(i + 1);
      EXPECT_EQ(memcmp(memafter[0], memafter[1], sizeof mem), 0) << p.vle << " against " << p.booke;
    }
  }
}

// Callbacks record what they saw here.
std::string seen;
void *selfhandle;
void cbA(uint32_t t) { seen += "A" + std::to_string(t) + " "; }
void cbB(uint32_t t) { seen += "B" + std::to_string(t) + " "; }
void cbP(uint32_t t, uintptr_t p) { seen += "P" + std::to_string(t) + "," + std::to_string(p) + " "; }
void cbSelf(uint32_t) {
  seen += "S ";
  UnRegisterCBFunction(selfhandle);
}
void load1(const char *f, int phase) { seen += std::string("L1:") + f + std::to_string(phase) + " "; }
void load2(const char *f, int phase) { seen += std::string("L2:") + f + std::to_string(phase) + " "; }
void hook(uint32_t addr, int size, int access, uintptr_t param) {
  char b[64];
  snprintf(b, sizeof b, "H%x/%d/%d/%lu:%x ", addr, size, access, param, getbyte(addr));
  seen += b;
}
void poke(uint32_t addr, int, int, uintptr_t) { putbyte(addr, 0x55); }
void match(uint32_t addr, uint32_t, int access) { seen += "M" + std::to_string(access) + ":" + std::to_string(addr) + " "; }

struct Callbacks : Execute {
  void TearDown() override {
    // Unregister everything and let one walk of each list free it.
    for (CBFunctionNode *n = extstate.cbfuncs; n; n = n->next) n->removed = 1;
    for (MemHookNode *n = extstate.memhooks; n; n = n->next) n->removed = 1;
    for (CallbackNode *n = extstate.loadfuncs; n; n = n->next) n->removed = 1;
    CallCBFunctions();
    CallMemHooks(0, 3, 1);
    CallLoadFunctions("", 0);
    dataeventmatcher = nullptr;
    seen.clear();
    Execute::TearDown();
  }
};

TEST_F(Callbacks, NewestFirstAndUnregistering) {
  RegisterCBFunction(cbA);
  void *b = RegisterCBFunction(cbB);
  RegisterCBParamFunction(cbP, 9);
  *tgtstate.time = 5;
  CallCBFunctions();
  EXPECT_EQ(seen, "P5,9 B5 A5 ");
  // Unregistered: not called again, and freed by the next walk.
  UnRegisterCBFunction(b);
  UnRegisterCBFunction(nullptr);
  UnRegisterCBFunction(&seen);
  seen.clear();
  CallCBFunctions();
  EXPECT_EQ(seen, "P5,9 A5 ");
  int nodes = 0;
  for (CBFunctionNode *n = extstate.cbfuncs; n; n = n->next) nodes++;
  EXPECT_EQ(nodes, 2);
  // A callback that unregisters itself during the walk.
  selfhandle = RegisterCBFunction(cbSelf);
  seen.clear();
  CallCBFunctions();
  CallCBFunctions();
  EXPECT_EQ(seen, "S P5,9 A5 P5,9 A5 ");
  // Without the ".time" symbol the counter reads 0.
  remsym(".time");
  seen.clear();
  CallCBFunctions();
  EXPECT_EQ(seen, "P0,9 A0 ");

  void *l1 = RegisterLoadFunction(load1);
  RegisterLoadFunction(load2);
  UnRegisterLoadFunction(l1);
  seen.clear();
  CallLoadFunctions("prog", 1);
  EXPECT_EQ(seen, "L2:prog1 ");
}

TEST_F(Callbacks, MemoryHooksOnExecutedAccesses) {
  tgtstate.vlebound = BOOKE;
  RegisterMemHook(0x1000 + 0x2000, 4, HOOK_WRITE, 7, hook);
  dataeventmatcher = match;
  // stb r3,3(r4) at 0x3003: the hook runs after the store and sees the byte.
  place(0x1000, "98640003");
  setreg(r(3), 0xAB), setreg(r(4), 0x3000);
  step();
  EXPECT_EQ(seen, "H3003/1/2/7:ab M2:12291 ");
  // A load of the same byte calls no write hook; the match still runs.
  seen.clear();
  place(0x1000, "88640003");
  step();
  EXPECT_EQ(seen, "M1:12291 ");
  // A word store at 0x2FFE: only the first address is tested.
  seen.clear();
  place(0x1000, "9064fffe");
  step();
  EXPECT_EQ(seen, "M2:12286 ");
  dataeventmatcher = nullptr;

  // A hook that asks for every store reaching its range (a display of the
  // byte at 0x3003) sees word and halfword stores over it, and no store
  // that ends before it or begins after it.
  RegisterMemHook(0x3003, 1, HOOK_WRITE | (int)HOOK_OVERLAP, 8, hook);
  struct {
    const char *code, *seen;
  } stores[] = {
      {"90640000", "H3000/4/2/8:0 H3000/4/2/7:0 "},   // stw r3,0(r4): its last byte
      {"b0640002", "H3002/2/2/8:0 H3002/2/2/7:0 "},   // sth r3,2(r4)
      {"98640003", "H3003/1/2/8:ab H3003/1/2/7:ab "},   // stb r3,3(r4)
      {"b0640001", "H3001/2/2/7:0 "},                   // sth r3,1(r4): ends at 0x3002
      {"90640004", ""},                                 // stw r3,4(r4): begins after it
  };
  for (const auto &s : stores) {
    seen.clear();
    place(0x1000, s.code);
    setreg(r(3), 0xAB);
    step();
    EXPECT_EQ(seen, s.seen) << s.code;
  }

  // A read hook of length 0 sees every read, before the value is read: what
  // it writes is what the load gets. Instruction fetches call no hook.
  RegisterMemHook(0, 0, HOOK_READ, 0, poke);
  RegisterMemHook(0, 0, HOOK_READ, 1, hook);
  seen.clear();
  place(0x1000, "80640010");   // lwz r3,16(r4)
  putlong(0x3010, 0x01020304);
  step();
  EXPECT_EQ(seen, "H3010/4/1/1:1 ");
  EXPECT_EQ(getreg(r(3)), 0x55020304u);
}

// The inline accesses learn of what watches them only through simmem.watch:
// a break while the check is on, a memory hook, the data-event match. A hook
// that a run's stretch adds between two loads is seen by the second; once
// the last one is gone the loads stay inline again.
TEST_F(Callbacks, WatchFollowsWhatWatchesAccesses) {
  tgtstate.vlebound = BOOKE;
  dataeventmatcher = nullptr;
  engstate.checkon = 1;
  watchchanged();
  EXPECT_EQ(simmem.watch, 0);
  addbreak(BRK_WRITE, 0x10, 0x10, nullptr);
  EXPECT_EQ(simmem.watch, SIMWATCH_BREAKS);
  freebreaks();
  EXPECT_EQ(simmem.watch, 0);
  engstate.checkon = 0;

  // lwz r3,16(r4) twice: the first finds the block, the second hits it.
  place(0x1000, "80640010 80640010");
  putlong(0x3010, 0x01020304);
  setreg(r(4), 0x3000);
  step();
  void *h = RegisterMemHook(0, 0, HOOK_READ, 2, hook);
  EXPECT_EQ(simmem.watch, SIMWATCH_DATA);
  step();
  EXPECT_EQ(seen, "H3010/4/1/2:1 ");
  UnRegisterMemHook(h);
  CallMemHooks(0, HOOK_WRITE, 1);   // the walk frees it
  EXPECT_EQ(simmem.watch, 0);
}

std::string isaprobe(const std::string &args) {
  auto res = testkit::run(testkit::tooldir() + "/isaprobe " + args);
  return std::to_string(res.status) + ":" + res.out + res.err;
}

TEST(IsaprobeRun, RunsAndReports) {
  testkit::TempDir dir;
  // li r3,5; add r3,r3,r4; mtctr r3; then an unknown word.
  const unsigned char prog[] = {0x38, 0x60, 0x00, 0x05, 0x7c, 0x63, 0x22, 0x14,
                                0x7c, 0x69, 0x03, 0xa6, 0x00, 0x00, 0x00, 0x00};
  testkit::writefile(dir.file("p.bin"), std::string((const char *)prog, sizeof prog));
  std::string out = isaprobe("run -v 0xffffffff " + dir.file("p.bin") + " r4=0x10 cr=-1");
  EXPECT_EQ(out.substr(0, 2), "0:");
  EXPECT_NE(out.find("\nr3=00000015\nr4=00000010\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nctr=00000015\ncr=ffffffff\nxer=00000000\npc=0000000c\ntime=3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("isaprobe: stopped at 0x0000000c: unknown instruction 0x00000000\n"), std::string::npos);
  // A count ends the run early, without a report.
  out = isaprobe("run -v 0xffffffff -n 1 " + dir.file("p.bin"));
  EXPECT_NE(out.find("\npc=00000004\ntime=1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("stopped"), std::string::npos);
  EXPECT_EQ(isaprobe("run " + dir.file("p.bin") + " r32=1"), "1:isaprobe: bad register setting r32=1\n");
  EXPECT_EQ(isaprobe("run " + dir.file("p.bin") + " r3"), "1:isaprobe: bad register setting r3\n");
  EXPECT_EQ(isaprobe("run -n x " + dir.file("p.bin")), "1:isaprobe: bad count x\n");
  EXPECT_EQ(isaprobe("run " + dir.file("none.bin")), "1:isaprobe: can't open " + dir.file("none.bin") + "\n");
}

// Target memory holds 2048 blocks of 512 bytes: a run that writes one word
// into each of N blocks (and the image's own block) fits up to 2047 of
// them; past that the writes are refused, said so, and the run fails.
TEST(IsaprobeRun, FullTargetMemoryFailsTheRun) {
  testkit::TempDir dir;
  // mtctr r3; lis r4,0x10; loop: stw r3,0(r4); addi r4,r4,512; bdnz loop;
  // then an unknown word. r3 is the number of blocks.
  const unsigned char prog[] = {0x7c, 0x69, 0x03, 0xa6, 0x3c, 0x80, 0x00, 0x10, 0x90, 0x64, 0x00, 0x00,
                                0x38, 0x84, 0x02, 0x00, 0x42, 0x00, 0xff, 0xf8, 0x00, 0x00, 0x00, 0x00};
  testkit::writefile(dir.file("p.bin"), std::string((const char *)prog, sizeof prog));
  std::string fits = isaprobe("run -v 0xffffffff " + dir.file("p.bin") + " r3=2047");
  EXPECT_EQ(fits.substr(0, 2), "0:") << fits;
  EXPECT_EQ(fits.find("overflow"), std::string::npos) << fits;
  std::string full = isaprobe("run -v 0xffffffff -m 0x100000,4 " + dir.file("p.bin") + " r3=2048");
  EXPECT_EQ(full.substr(0, 2), "1:") << full;
  EXPECT_NE(full.find("memory file overflow"), std::string::npos) << full;
  EXPECT_NE(full.find("\npc=00000014\n"), std::string::npos) << full;   // the run went on to its end
}

// Where no memory may be made executable the simulator runs its blocks
// without host code, to the same end.
TEST(IsaprobeRun, RunsTheSameWhereNoCodeMayBeMadeExecutable) {
  testkit::TempDir dir;
  // li r6,0; li r4,1000; mtctr r4; loop: addi r3,r3,3; lwz r5,0x200(r6);
  // add r5,r5,r3; stw r5,0x200(r6); bdnz loop; then an unknown word.
  const unsigned char prog[] = {0x38, 0xc0, 0x00, 0x00, 0x38, 0x80, 0x03, 0xe8, 0x7c, 0x89, 0x03, 0xa6,
                                0x38, 0x63, 0x00, 0x03, 0x80, 0xa6, 0x02, 0x00, 0x7c, 0xa5, 0x1a, 0x14,
                                0x90, 0xa6, 0x02, 0x00, 0x42, 0x00, 0xff, 0xf0, 0x00, 0x00, 0x00, 0x00};
  testkit::writefile(dir.file("p.bin"), std::string((const char *)prog, sizeof prog));
  const std::string run = testkit::tooldir() + "/isaprobe run -v 0xffffffff -m 0x200,4 " + dir.file("p.bin");
  auto plain = testkit::run(run);
  // (A sanitizer's run-time would otherwise insist on coming first.)
  auto hardened = testkit::run("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" NOEXECMEM " " + run);
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.out.find("\nr3=00000bb8\n"), std::string::npos) << plain.out;
  EXPECT_EQ(hardened.status, plain.status);
  EXPECT_EQ(hardened.out, plain.out);
  EXPECT_EQ(hardened.err, plain.err);
}

// The three ways the simulator runs (isaprobe run -w, or TQ_SIMWAY) end a
// loop that stores beside its own code alike; a way of another name is
// refused, and TQ_SIMWAY of another name is said and host code runs.
TEST(IsaprobeRun, EveryWayRunsTheSame) {
  testkit::TempDir dir;
  // li r6,0; li r4,1000; mtctr r4; loop: addi r3,r3,3; lwz r5,0x40(r6);
  // add r5,r5,r3; stw r5,0x40(r6); bdnz loop; then an unknown word.
  const unsigned char prog[] = {0x38, 0xc0, 0x00, 0x00, 0x38, 0x80, 0x03, 0xe8, 0x7c, 0x89, 0x03, 0xa6,
                                0x38, 0x63, 0x00, 0x03, 0x80, 0xa6, 0x00, 0x40, 0x7c, 0xa5, 0x1a, 0x14,
                                0x90, 0xa6, 0x00, 0x40, 0x42, 0x00, 0xff, 0xf0, 0x00, 0x00, 0x00, 0x00};
  testkit::writefile(dir.file("p.bin"), std::string((const char *)prog, sizeof prog));
  const std::string args = " -v 0xffffffff -m 0x40,4 " + dir.file("p.bin");
  const std::string host = isaprobe("run -w host" + args);
  EXPECT_NE(host.find("\nr3=00000bb8\n"), std::string::npos) << host;
  for (const char *way : {"threaded", "single"}) EXPECT_EQ(isaprobe(std::string("run -w ") + way + args), host) << way;
  EXPECT_EQ(isaprobe("run -w fast" + args), "1:isaprobe: bad -w fast (host, threaded or single)\n");
  // In a batch, a way given to one run is that run's alone: the run after
  // it takes host code again (its dump of host code is not empty).
  const std::string line = "-v\t0xffffffff\t" + dir.file("p.bin") + "\n";
  auto batch = testkit::run("printf -- '-w\\tsingle\\t" + line + line + "' | TQ_SIMJITDUMP=" + dir.file("dump") + " " +
                            testkit::tooldir() + "/isaprobe batch");
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(testkit::readfile(dir.file("dump")).find("block 0000000c"), std::string::npos) << batch.out;
  auto r = testkit::run("TQ_SIMWAY=fast " + testkit::tooldir() + "/isaprobe run" + args);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "TQ_SIMWAY=fast: not host, threaded or single; the simulator runs host code\n");
  EXPECT_NE(r.out.find("\nr3=00000bb8\n"), std::string::npos) << r.out;
}

// Memory filled from a seed before the run and shown after it; a batch of
// runs prints what the separate runs print, each closed by its status.
TEST(IsaprobeRun, MemoryAndBatch) {
  testkit::TempDir dir;
  // lwz r5,0(r4); stw r3,4(r4); then an unknown word.
  const unsigned char prog[] = {0x80, 0xa4, 0x00, 0x00, 0x90, 0x64, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
  std::string image = dir.file("p.bin");
  testkit::writefile(image, std::string((const char *)prog, sizeof prog));
  std::string args = "-v 0xffffffff -f 0x100,8,9 -m 0x100,8 " + image + " r3=5 r4=0x100";
  std::string out = isaprobe("run " + args);
  size_t at = out.find("\nmem 00000100 ");
  ASSERT_NE(at, std::string::npos) << out;
  std::string bytes = out.substr(at + 14, 17);
  EXPECT_EQ(bytes.substr(8), "00000005\n") << out;
  EXPECT_NE(out.find("\nr5=" + bytes.substr(0, 8) + "\n"), std::string::npos) << out;
  EXPECT_NE(bytes.substr(0, 8), "00000000");
  EXPECT_EQ(isaprobe("run " + args), out);   // the same seed, the same bytes
  EXPECT_EQ(isaprobe("run -f 0x100,8 " + image), "1:isaprobe: bad -f 0x100,8\n");

  std::string tabs;
  for (char c : args) tabs += c == ' ' ? '\t' : c;
  testkit::writefile(dir.file("runs"), tabs + "\n-n\tx\t" + image + "\n" + tabs + "\n");
  auto one = testkit::run(testkit::tooldir() + "/isaprobe run " + args);
  auto batch = testkit::run(testkit::tooldir() + "/isaprobe batch <" + dir.file("runs"));
  std::string each = one.err + one.out + "end 0\n";   // the stop message in its place
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.out, each + "end 1\n" + each);
  EXPECT_EQ(batch.err, "isaprobe: bad count x\n");
}

}  // namespace
