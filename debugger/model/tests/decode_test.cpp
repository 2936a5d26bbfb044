// The decoder: texts and lengths, symbols in operands, the VLE boundary, the
// execution seam, and the opcode index against a plain walk of the lists.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "enginetest.h"
#include "sim/decode.h"

namespace {

struct Decode : EngineTest {
  // The text and length of the instruction hex placed at addr.
  std::string dis(uint32_t addr, const char *hex, int *length = nullptr) {
    uint32_t v = (uint32_t)strtoul(hex, nullptr, 16);
    if (strlen(hex) == 4) putword(addr, (uint16_t)v);
    else putlong(addr, v);
    char text[DECTEXTSIZE];
    int n = decode(addr, DEC_TEXT, text);
    if (length) *length = n;
    return text;
  }
};

// Every BO and BI combination of the conditional branches decodes.
TEST_F(Decode, EveryBranchConditionDecodes) {
  char text[DECTEXTSIZE];
  tgtstate.vlebound = 0x10000;
  for (uint32_t bo = 0; bo < 32; bo++)
    for (uint32_t bi = 0; bi < 32; bi++)
      for (uint32_t base : {0x40000010u, 0x4C000020u, 0x4C000420u})
        for (uint32_t aalk = 0; aalk < 4; aalk++) {
          if (base != 0x40000010u && aalk > 1) continue;
          putlong(0x1000, base | bo << 21 | bi << 16 | aalk);
          decode(0x1000, DEC_TEXT, text);
          EXPECT_NE(std::string(text).substr(0, 4), "????") << std::hex << getlong(0x1000);
        }
  for (uint32_t bobi = 0; bobi < 64; bobi++)
    for (uint32_t lk = 0; lk < 2; lk++) {
      putlong(0x10000, 0x7A000010 | bobi << 16 | lk);
      decode(0x10000, DEC_TEXT, text);
      EXPECT_NE(std::string(text).substr(0, 4), "????") << std::hex << getlong(0x10000);
    }
  for (uint32_t bobi = 0; bobi < 8; bobi++) {
    putword(0x10000, (uint16_t)(0xE010 | bobi << 8));
    EXPECT_EQ(decode(0x10000, DEC_TEXT, text), 2);
    EXPECT_NE(std::string(text).substr(0, 4), "????") << std::hex << getword(0x10000);
  }
}

// The flags and groups the execution handlers go by.
TEST_F(Decode, ExecutionFlags) {
  const uint32_t BOOKE = 0xFFFFFFFF, VLE = 0;
  struct Case {
    uint32_t bound;
    const char *hex;
    int group;
    unsigned flags;   // without the operand group
  } cases[] = {
      {BOOKE, "AC640008", GRP_LOAD, OPF_HALF | OPF_SIGN | OPF_UPDATE},   // lhau
      {BOOKE, "7C6422AE", GRP_LOAD, OPF_HALF | OPF_SIGN},                // lhax
      {BOOKE, "7C64242C", GRP_LOAD, 0},                                  // lwbrx
      {BOOKE, "9C640008", GRP_STORE, OPF_BYTE | OPF_UPDATE},             // stbu
      {BOOKE, "7C64212D", GRP_STORE, OPF_RC},                            // stwcx.
      {BOOKE, "7C830774", GRP_EXTEND, OPF_BYTE | OPF_SIGN},              // extsb
      {BOOKE, "38640008", GRP_ADD, OPF_UPDATE},                          // addi: r0 reads 0
      {BOOKE, "7C641614", GRP_ADD, OPF_OE},                              // addo
      {BOOKE, "48000011", GRP_BRANCH, OPF_UPDATE},                       // bl
      {BOOKE, "41820010", GRP_BRANCH, 0},                                // beq
      {BOOKE, "7C6A0B96", GRP_MULDIV, 0},                                // divwu
      {BOOKE, "100222C8", GRP_SPE, 0},                                   // efsmul
      {VLE, "1C640008", GRP_ADD, 0},                                     // e_add16i: rA is rA
      {VLE, "7A120010", GRP_BRANCH, OPF_HALF},                           // e_beq
      {VLE, "7A000011", GRP_BRANCH, OPF_HALF | OPF_UPDATE},              // e_bgel
      {VLE, "79000010", GRP_BRANCH, 0},                                  // e_b
      {VLE, "E608", GRP_BRANCH, OPF_BYTE},                               // se_beq
      {VLE, "E908", GRP_BRANCH, OPF_UPDATE},                             // se_bl
      {VLE, "8231", GRP_LOAD, OPF_BYTE},                                 // se_lbz
      {VLE, "00F3", GRP_EXTEND, OPF_HALF | OPF_SIGN},                    // se_extsh
      {VLE, "18640308", GRP_LOAD, OPF_HALF | OPF_SIGN | OPF_UPDATE},     // e_lhau
      {VLE, "18001008", GRP_VLEMULTIPLE, 0},                             // e_lmvgprw
      {VLE, "2C31", GRP_VLEBIT, 0},                                      // se_bmaski
  };
  for (const Case &c : cases) {
    tgtstate.vlebound = c.bound;
    dis(0x1000, c.hex);
    EXPECT_EQ(decstate.group, c.group) << c.hex;
    EXPECT_EQ(decstate.flags & ~OPF_GROUP, c.flags) << c.hex;
  }
}

TEST_F(Decode, LengthWithoutText) {
  tgtstate.vlebound = 0;
  putword(0x100, 0x4400);
  putlong(0x102, 0x7C0802A6);
  EXPECT_EQ(decode(0x100, 0, nullptr), 2);
  EXPECT_EQ(decode(0x102, 0, nullptr), 4);
  EXPECT_EQ(decode(0x106, DEC_EXEC, nullptr), 2);   // halfword 0: unknown, 16-bit
}

TEST_F(Decode, SymbolsInOperands) {
  tgtstate.vlebound = 0xFFFFFFFF;
  EXPECT_EQ(dis(0x1000, "48000010"), "b         0x00001010");
  defsym(".hidden", 0x1010);   // "." names never show
  EXPECT_EQ(dis(0x1000, "48000010"), "b         0x00001010");
  defsym("loop", 0x1010);
  defsym("again", 0x1010);
  EXPECT_EQ(dis(0x1000, "48000010"), "b         loop");   // the earliest defined
  EXPECT_EQ(dis(0x1000, "48001012"), "ba        loop");
  EXPECT_EQ(dis(0x1000, "80601010"), "lwz       r3,loop");
  defsym("thousand", 1000);
  EXPECT_EQ(dis(0x1000, "386003E8"), "addi      r3,r0,thousand");
  EXPECT_EQ(dis(0x1000, "386303E9"), "addi      r3,r3,0x3e9");

  // Through r2, a displacement from "__sdata" that names a symbol.
  EXPECT_EQ(dis(0x1000, "80620008"), "lwz       r3,8(r2)");
  defsym("v", 0x2008);
  EXPECT_EQ(dis(0x1000, "80620008"), "lwz       r3,8(r2)");
  defsym("__sdata", 0x2000);
  EXPECT_EQ(dis(0x1000, "80620008"), "lwz       r3,v(r2)");
  EXPECT_EQ(dis(0x1000, "8062000C"), "lwz       r3,12(r2)");
  EXPECT_EQ(dis(0x1000, "80630008"), "lwz       r3,8(r3)");
}

TEST_F(Decode, VleBoundary) {
  putlong(0x3FFC, 0x44000002);   // Book E sc
  putword(0x4000, 0x4400);       // VLE nop
  char text[DECTEXTSIZE];
  defsym("__vle__", 0x4000);
  vlesetup(0);
  EXPECT_EQ(tgtstate.vlebound, 0u);
  vlesetup(1);
  EXPECT_EQ(tgtstate.vlebound, 0x4000u);
  EXPECT_EQ(decode(0x3FFC, DEC_TEXT, text), 4);
  EXPECT_STREQ(text, "sc        ");
  EXPECT_EQ(decode(0x4000, DEC_TEXT, text), 2);
  EXPECT_STREQ(text, "nop       ");
  remsym("__vle__");
  vlesetup(1);
  EXPECT_EQ(tgtstate.vlebound, 0u);   // no VLE information: all code VLE
  EXPECT_EQ(decode(0x3FFC, DEC_TEXT, text), 2);
}

DecodeState seen;
int calls;
void capture(void) {
  seen = decstate;
  calls++;
  setreg(REG_PC, getpc());   // a handler sees the PC already advanced
}
int illegalcode;
uint32_t illegalvalue;
void illegal(int code, uint32_t value, uint32_t) {
  illegalcode = code;
  illegalvalue = value;
}

TEST_F(Decode, ExecutionSeam) {
  tgtstate.vlebound = 0xFFFFFFFF;
  calls = 0;
  void (*load)(void) = exechandlers[GRP_LOAD], (*system)(void) = exechandlers[GRP_SYSTEM];
  exechandlers[GRP_LOAD] = capture;
  exechandlers[GRP_SYSTEM] = nullptr;
  illegalhook = illegal;
  putlong(0x1000, 0x84610008);   // lwzu r3,8(r1)
  setreg(2, 0x2000);             // r1
  setpc(0x1000);
  engstate.hitnum = 3;
  EXPECT_EQ(decode(0x1000, DEC_EXEC, nullptr), 4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(engstate.hitnum, 0);
  EXPECT_EQ(getpc(), 0x1004u);
  EXPECT_EQ(*tgtstate.time, 1u);
  EXPECT_EQ(seen.group, GRP_LOAD);
  EXPECT_EQ(seen.flags & OPF_UPDATE, OPF_UPDATE);
  // rD, the effective address, then the base register for the update.
  EXPECT_EQ(seen.opclass[0], OPC_REG);
  EXPECT_EQ(seen.opvalue[0], 4u);
  EXPECT_EQ(seen.opclass[1], OPC_ADDR);
  EXPECT_EQ(seen.opvalue[1], 0x2008u);
  EXPECT_EQ(seen.opclass[2], OPC_REG);
  EXPECT_EQ(seen.opvalue[2], 2u);
  EXPECT_EQ(seen.opclass[3], 0);
  EXPECT_EQ(decstate.addr, 0x1000u);
  EXPECT_EQ(decstate.next, 0x1004u);

  // Text only: the displacement, not the address.
  char text[DECTEXTSIZE];
  decode(0x1000, DEC_TEXT, text);
  EXPECT_EQ(decstate.opvalue[1], 8u);
  EXPECT_EQ(calls, 1);

  // An unknown instruction calls the illegal-instruction hook and nothing else.
  putlong(0x1004, 0);
  setpc(0x1004);
  EXPECT_EQ(decode(0x1004, DEC_EXEC, nullptr), 4);
  EXPECT_EQ(illegalcode, 16);
  EXPECT_EQ(illegalvalue, 0u);
  EXPECT_EQ(getpc(), 0x1004u);
  EXPECT_EQ(*tgtstate.time, 1u);

  // A group without a handler still counts and advances.
  putlong(0x1004, 0x60000000);   // nop
  EXPECT_EQ(decode(0x1004, DEC_EXEC, nullptr), 4);
  EXPECT_EQ(getpc(), 0x1008u);
  EXPECT_EQ(*tgtstate.time, 2u);
  exechandlers[GRP_LOAD] = load;
  exechandlers[GRP_SYSTEM] = system;
  illegalhook = nullptr;
}

// The index must find what a first-fit walk of the list from its head finds.
template <typename Rec>
const Rec *walk(const Rec *head, uint32_t word) {
  for (const Rec *r = head; r->mnemonic; r++)
    if ((word & r->mask) == r->match) return r;
  return nullptr;
}

TEST(OpcodeIndex, AgreesWithListWalk) {
  const OpcodeTables &t = opcodetables();
  std::mt19937 rng(12345);
  auto check = [&](uint32_t w) {
    ASSERT_EQ(findbooke(w), walk(t.booke[w >> 28], w)) << std::hex << w;
    ASSERT_EQ(findvle32(w), walk(t.vle32[w >> 28], w)) << std::hex << w;
    uint16_t h = (uint16_t)w;
    ASSERT_EQ(findvle16(h), walk(t.vle16[h >> 12], h)) << std::hex << h;
  };
  for (int i = 0; i < 200000; i++) check(rng());
  // Words near every record: its match with random bits outside the mask.
  for (unsigned k = 0; k < 16; k++) {
    for (const OpcodeRecord *r = t.booke[k]; r->mnemonic; r++)
      for (int i = 0; i < 20; i++) check(r->match | (rng() & ~r->mask));
    for (const OpcodeRecord *r = t.vle32[k]; r->mnemonic; r++)
      for (int i = 0; i < 20; i++) check(r->match | (rng() & ~r->mask));
    for (const OpcodeRecord16 *r = t.vle16[k]; r->mnemonic; r++)
      for (int i = 0; i < 20; i++) check(r->match | (rng() & (uint16_t)~r->mask));
  }
}

TEST(Mnemonics, SortedAndFound) {
  for (int i = 2; i < NMNEMONICS; i++) ASSERT_LT(strcmp(mnemonics[i - 1], mnemonics[i]), 0) << mnemonics[i];
  EXPECT_EQ(findmnemonic("add"), 1);
  EXPECT_EQ(findmnemonic("xoris"), 900);
  EXPECT_STREQ(mnemonics[findmnemonic("se_mtar")], "se_mtar");
  EXPECT_EQ(findmnemonic("addi."), 0);
  EXPECT_EQ(findmnemonic("????"), 0);
}

}  // namespace
