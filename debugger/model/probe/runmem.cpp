// The memory options of "isaprobe run", for tools that compare two runs:
//   -f ADDR,LEN,SEED  fill LEN bytes at ADDR before the run with bytes made
//                     from SEED (the same SEED gives the same bytes);
//   -m ADDR,LEN       after the run print LEN bytes at ADDR, 32 a line, as
//                     "mem AAAAAAAA HEX";
//   -c ADDR,LEN       count the data accesses of the run that reach into the
//                     LEN bytes at ADDR (a word store over one of them counts
//                     once) and print "access AAAAAAAA READS WRITES".
// Each may be given more than once; they go after the registers' lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/target.h"
#include "sim/simhost.h"

namespace {

struct Span {
  uint32_t addr, len, seed;
};
std::vector<Span> fills, dumps;

// The counted spans: while any is given, every data access goes through the
// host's access functions, which count and then do what they did before.
struct Counted {
  uint32_t addr, len;
  uint64_t reads = 0, writes = 0;
};
std::vector<Counted> counted;
SimHost plain;

void count(uint32_t addr, uint32_t size, bool write) {
  for (Counted &c : counted)
    if ((uint64_t)addr + size > c.addr && addr < (uint64_t)c.addr + c.len) (write ? c.writes : c.reads)++;
}
uint8_t countreadbyte(uint32_t a) { count(a, 1, false); return plain.readbyte(a); }
uint16_t countreadword(uint32_t a) { count(a, 2, false); return plain.readword(a); }
uint32_t countreadlong(uint32_t a) { count(a, 4, false); return plain.readlong(a); }
void countwritebyte(uint32_t a, uint8_t v) { count(a, 1, true); plain.writebyte(a, v); }
void countwriteword(uint32_t a, uint16_t v) { count(a, 2, true); plain.writeword(a, v); }
void countwritelong(uint32_t a, uint32_t v) { count(a, 4, true); plain.writelong(a, v); }

bool parse(const char *text, int want, uint32_t *v) {
  const char *p = text;
  for (int k = 0; k < want; k++) {
    char *end;
    v[k] = (uint32_t)strtoul(p, &end, 0);
    if (end == p || (k + 1 < want ? *end != ',' : *end != 0)) return false;
    p = end + 1;
  }
  return true;
}

}  // namespace

// Takes "-f", "-m" or "-c" with its value; false when the value is bad.
bool runmemoption(char opt, const char *value) {
  uint32_t v[3] = {0, 0, 0};
  if (!parse(value, opt == 'f' ? 3 : 2, v) || v[1] > (1u << 24)) return false;
  if (opt == 'c') counted.push_back({v[0], v[1]});
  else (opt == 'f' ? fills : dumps).push_back({v[0], v[1], v[2]});
  return true;
}

void runmemclear(void) {
  fills.clear();
  dumps.clear();
  counted.clear();
}

void runmemfill(void) {
  std::vector<uint8_t> b;
  for (const Span &s : fills) {
    b.resize(s.len);
    uint32_t x = s.seed * 2654435761u + 0x9E3779B9u;
    for (uint32_t k = 0; k < s.len; k++) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b[k] = (uint8_t)(x >> 24);
    }
    putbytes(s.addr, b.data(), s.len);
  }
  if (counted.empty()) return;
  plain = simhost;
  simhost.readbyte = countreadbyte, simhost.readword = countreadword, simhost.readlong = countreadlong;
  simhost.writebyte = countwritebyte, simhost.writeword = countwriteword, simhost.writelong = countwritelong;
  simmem.watch |= SIMWATCH_DATA;
}

void runmemdump(void) {
  std::vector<uint8_t> b;
  for (const Span &s : dumps) {
    b.resize(s.len);
    getbytes(b.data(), s.addr, s.len);
    for (uint32_t k = 0; k < s.len; k += 32) {
      printf("mem %08x ", s.addr + k);
      for (uint32_t j = k; j < s.len && j < k + 32; j++) printf("%02x", b[j]);
      printf("\n");
    }
  }
  if (counted.empty()) return;
  simhost = plain;
  simmem.watch &= (uint8_t)~SIMWATCH_DATA;
  for (const Counted &c : counted)
    printf("access %08x %llu %llu\n", c.addr, (unsigned long long)c.reads, (unsigned long long)c.writes);
}
