// The compiled C programs of simbench, each with ROUNDS where its number of
// rounds goes: a quicksort, a bytecode interpreter with a switch dispatch, a
// string hash with multiplies and byte and halfword stores, and a strided
// walk over 512 KB of data (a new 512-byte block at every step). Each main
// answers a checksum, which the runs of every build must agree on.
#pragma once

namespace simprogs {

struct Program {
  const char *name;
  const char *source;
  unsigned rounds;   // the short run's; the long one runs ten times as many
};

const char *const quicksort =
    "int a[4000];\n"
    "int rounds = ROUNDS;\n"
    "\n"
    "void quick(int *v, int lo, int hi)\n"
    "{\n"
    "    while (lo < hi) {\n"
    "        int p = v[(lo + hi) >> 1], i = lo, j = hi;\n"
    "        while (i <= j) {\n"
    "            while (v[i] < p) i++;\n"
    "            while (v[j] > p) j--;\n"
    "            if (i <= j) {\n"
    "                int t = v[i];\n"
    "                v[i] = v[j];\n"
    "                v[j] = t;\n"
    "                i++;\n"
    "                j--;\n"
    "            }\n"
    "        }\n"
    "        if (j - lo < hi - i) {\n"
    "            quick(v, lo, j);\n"
    "            lo = i;\n"
    "        } else {\n"
    "            quick(v, i, hi);\n"
    "            hi = j;\n"
    "        }\n"
    "    }\n"
    "}\n"
    "\n"
    "int main()\n"
    "{\n"
    "    int k, i, s;\n"
    "    unsigned seed;\n"
    "    s = 0;\n"
    "    seed = 12345;\n"
    "    for (k = 0; k < rounds; k++) {\n"
    "        for (i = 0; i < 4000; i++) {\n"
    "            seed = seed * 1103515245 + 12345;\n"
    "            a[i] = (int)(seed >> 8);\n"
    "        }\n"
    "        quick(a, 0, 3999);\n"
    "        for (i = 0; i < 4000; i += 97)\n"
    "            s = s + (a[i] >> 12);\n"
    "    }\n"
    "    return s;\n"
    "}\n";

// A stack machine's counted loop that sums a recurrence.
const char *const interpreter =
    "unsigned char code[] = {\n"
    "    1, 0, 1, 0,\n"          /* 0: push 0 (the sum), push 0 (i) */
    "    3, 1, 200, 9, 30,\n"    /* 4: dup, push 200, jge 30 */
    "    4, 5, 1, 1, 3, 6, 2,\n" /* 9: swap, over, push 3, mul, add */
    "    1, 7, 7, 4,\n"          /* 16: push 7, xor, swap */
    "    1, 1, 2, 8, 4,\n"       /* 20: push 1, add, jmp 4 */
    "    0, 0, 0, 0, 0,\n"
    "    10, 11\n"               /* 30: drop, halt */
    "};\n"
    "int rounds = ROUNDS;\n"
    "\n"
    "int run(unsigned char *pc0)\n"
    "{\n"
    "    int stack[64];\n"
    "    int *sp = stack;\n"
    "    unsigned char *pc = pc0;\n"
    "    int x;\n"
    "    for (;;) {\n"
    "        switch (*pc++) {\n"
    "        case 1: *sp++ = *pc++; break;\n"
    "        case 2: sp--; sp[-1] = sp[-1] + sp[0]; break;\n"
    "        case 3: *sp = sp[-1]; sp++; break;\n"
    "        case 4: x = sp[-1]; sp[-1] = sp[-2]; sp[-2] = x; break;\n"
    "        case 5: x = *pc++; *sp = sp[-1 - x]; sp++; break;\n"
    "        case 6: sp--; sp[-1] = sp[-1] * sp[0]; break;\n"
    "        case 7: sp--; sp[-1] = sp[-1] ^ sp[0]; break;\n"
    "        case 8: pc = pc0 + *pc; break;\n"
    "        case 9: sp -= 2; if (sp[0] >= sp[1]) pc = pc0 + *pc; else pc++; break;\n"
    "        case 10: sp--; break;\n"
    "        case 11: return sp[-1];\n"
    "        case 12: sp--; sp[-1] = sp[-1] - sp[0]; break;\n"
    "        default: return -1;\n"
    "        }\n"
    "    }\n"
    "}\n"
    "\n"
    "int main()\n"
    "{\n"
    "    int k, s;\n"
    "    s = 0;\n"
    "    for (k = 0; k < rounds; k++)\n"
    "        s = s + run(code);\n"
    "    return s;\n"
    "}\n";

const char *const stringhash =
    "char buf[256];\n"
    "unsigned char table[4096];\n"
    "unsigned short counts[1024];\n"
    "int rounds = ROUNDS;\n"
    "\n"
    "unsigned hash(char *p, int n)\n"
    "{\n"
    "    unsigned h = 2166136261u;\n"
    "    int i;\n"
    "    for (i = 0; i < n; i++)\n"
    "        h = (h ^ (unsigned char)p[i]) * 16777619u;\n"
    "    return h;\n"
    "}\n"
    "\n"
    "int main()\n"
    "{\n"
    "    int k, i, n, s;\n"
    "    unsigned h, seed;\n"
    "    s = 0;\n"
    "    seed = 1;\n"
    "    for (k = 0; k < rounds; k++) {\n"
    "        for (n = 0; n < 64; n++) {\n"
    "            int len = 8 + (n & 31);\n"
    "            for (i = 0; i < len; i++) {\n"
    "                seed = seed * 69069 + 1;\n"
    "                buf[i] = (char)('a' + (seed >> 24) % 26);\n"
    "            }\n"
    "            h = hash(buf, len);\n"
    "            table[h & 4095] = (unsigned char)(h >> 24);\n"
    "            counts[h & 1023] = (unsigned short)(counts[h & 1023] + 1);\n"
    "            s = s + (h & 255);\n"
    "        }\n"
    "    }\n"
    "    for (i = 0; i < 4096; i += 16)\n"
    "        s = s + table[i];\n"
    "    for (i = 0; i < 1024; i += 8)\n"
    "        s = s + counts[i];\n"
    "    return s;\n"
    "}\n";

const char *const stridedwalk =
    "int data[131072];\n"
    "int mask = 131071;\n"
    "int rounds = ROUNDS;\n"
    "\n"
    "int main()\n"
    "{\n"
    "    int k, i, n, s;\n"
    "    s = 0;\n"
    "    i = 0;\n"
    "    for (k = 0; k < rounds; k++) {\n"
    "        for (n = 0; n < 8192; n++) {\n"
    "            s = s + data[i] + n;\n"
    "            data[i] = s;\n"
    "            i = (i + 131) & mask;\n"
    "        }\n"
    "    }\n"
    "    return s;\n"
    "}\n";

const Program programs[] = {
    {"quicksort", quicksort, 20},
    {"interpreter", interpreter, 300},
    // (qemu-ppc runs these two at a fifth of a nanosecond an instruction: their
    // long runs must outlast the noise of its start by far.)
    {"string hash", stringhash, 5600},
    {"strided walk", stridedwalk, 2000},
};

// The start of the cross gcc's builds. Under qemu-ppc: main's result to
// standard output as four bytes, then exit status 0. In the simulator: a
// stack, then a word no table knows, which ends the run.
const char *const qemustart =
    "int main(void);\n"
    "__asm__(\"\t.globl\t_start\\n_start:\\n\tbl\tmain\\n\tstwu\t3,-16(1)\\n\tli\t0,4\\n\tli\t3,1\\n\tmr\t4,1\\n"
    "\tli\t5,4\\n\tsc\\n\tli\t3,0\\n\tli\t0,1\\n\tsc\\n\");\n";
const char *const simstart =
    "int main(void);\n"
    "__asm__(\"\t.globl\t_start\\n_start:\\n\tlis\t1,0x1100\\n\tbl\tmain\\n\t.long\t0\\n\");\n";

}  // namespace simprogs
