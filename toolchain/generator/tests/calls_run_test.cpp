// Calls run on the simulator: the caller's argument layout must be the one
// the parser gives the callee, so each program is compiled from C by
// tpppc and tgppc, assembled, linked after a small start-up code, and run
// by isaprobe. Each program checks itself and returns 100, or the number
// of the first check that failed. Each runs twice: addresses loaded from
// each function's literal pool, and formed without it (-nt).
#include <gtest/gtest.h>

#include "runprogram.h"
#include "testkit.h"

namespace {

using runprog::runprogram;

// A test case made of a whole C program. Each is built alone, so it must define every function it
// calls, and names may be used again with another meaning: late() returns an int in one program
// and a structure in another.
struct Program {
  const char *name;
  // Written as a raw string, so backslashes and quotes reach the C compiler unchanged. The source
  // must not contain a closing parenthesis directly followed by a double quote, since that would
  // end the literal. Inside main the checks are numbered from 1 in the order they run; a new one
  // needs a number of its own, and never 100, which stands for success.
  const char *source;
};

// Found by googletest through the namespace of Program, so it has to stay beside the struct.
// Without it a failing case would be described by the raw bytes of its two pointers.
void PrintTo(const Program &p, std::ostream *os) { *os << p.name; }

// The weights in the sums make a misplaced argument visible: late(1, ..., 7, 8.0, 9) gives 1 + 70
// + 900 = 971 only if g and i are found on either side of the double. In low(), 1.0000000000000004
// has 2 in its low word, so 2 + 1 + 2 = 5 shows that both halves arrive. The structures have 3, 6,
// 12, 16 and 40 bytes, and mk(3) is called with its result dropped. sum() steps a pointer on from
// &n, so its unnamed arguments must lie in memory directly after n.
const Program programs[] = {
    {"registers", R"(
int add3(int a, int b, int c) { return a * 100 + b * 10 + c; }
int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
  return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8 + i * 9 + j * 10;
}
int mid(int a, double d, int b) { return a * 10 + b; }
int late(int a, int b, int c, int d, int e, int f, int g, double h, int i) { return a + g * 10 + i * 100; }
int id(int x) { return x; }
int swap(int a, int b) { return add3(b, a, 0); }
double two(int x) { return 2.0; }
int words(int a, double d, int b) { int *p = (int *)&d; return a * 10 + b + (p[0] == 0x40000000) * 100 + (p[1] == 0) * 1000; }
int low(int a, double d, int b) { return ((int *)&d)[1] + a + b; }
int main(void) {
  if (add3(1, 2, 3) != 123) return 1;
  if (fact(6) != 720) return 2;
  if (ten(1, 2, 3, 4, 5, 6, 7, 8, 9, 10) != 385) return 3;
  if (mid(1, 2.0, 3) != 13) return 4;
  if (late(1, 2, 3, 4, 5, 6, 7, 8.0, 9) != 971) return 5;
  if (add3(id(1), id(2), id(3)) != 123) return 6;
  if (ten(id(1), 2, 3, 4, 5, 6, 7, 8, id(9), id(10)) != 385) return 7;
  if (id(id(3) + id(4)) != 7) return 8;
  if (swap(1, 2) != 210) return 9;
  if (words(1, 2.0, 3) != 1113) return 10;
  if (words(1, two(0), 3) != 1113) return 11;
  if (low(1, 1.0000000000000004, 2) != 5) return 12;
  return 100;
}
)"},
    {"structures", R"(
struct S { int a, b, c, d; };
struct T { int a, b, c; };
struct C { char x, y, z; };
struct Q { char a, b, c, d, e, f; };
struct R { int w[10]; };
int s16(struct S s, int b) { return s.a + s.b * 2 + s.c * 3 + s.d * 4 + b * 100; }
int s12(struct T t) { return t.a * 7 + t.b * 11 + t.c * 13; }
int s3(int a, struct C c, int b) { return a + c.x + c.y * 2 + c.z * 3 + b * 100; }
int s6(int a, struct Q q, int b) { return a + q.a + q.f * 2 + b * 100; }
int s40(struct R r) { int i, t = 0; for (i = 0; i < 10; i++) t += r.w[i] * (i + 1); return t; }
struct S mk(int x) { struct S s; s.a = x; s.b = x + 1; s.c = x + 2; s.d = x + 3; return s; }
struct R mr(int x) { struct R r; int i; for (i = 0; i < 10; i++) r.w[i] = x + i; return r; }
struct S sadd(struct S x, int k, struct S y) {
  struct S r; r.a = x.a + y.a * k; r.b = x.b + y.b; r.c = x.c + y.c; r.d = x.d + y.d; return r;
}
struct T late(int a, int b, int c, int d, int e, int f, int g, int h, int i) {
  struct T t; t.a = a + i; t.b = h; t.c = g; return t;
}
struct T turn(struct T t) { struct T r; r.a = t.c; r.b = t.a; r.c = t.b; return r; }
int mix(struct C c0, struct T t, struct C c1) { return c0.x + t.b * 10 + c1.z * 100; }
struct S *ps;
int main(void) {
  struct S s; struct T t, u; struct C c; struct Q q; struct R r; int i;
  s.a = 1; s.b = 2; s.c = 3; s.d = 4;
  t.a = 1; t.b = 2; t.c = 3;
  c.x = 1; c.y = 2; c.z = 3;
  q.a = 1; q.b = 2; q.c = 3; q.d = 4; q.e = 5; q.f = 6;
  for (i = 0; i < 10; i++) r.w[i] = i;
  if (s16(s, 6) != 630) return 1;
  if (s12(t) != 68) return 2;
  if (s3(5, c, 7) != 719) return 3;
  if (s6(5, q, 7) != 718) return 4;
  if (s40(r) != 330) return 5;
  s = mk(10);
  if (s.a != 10 || s.d != 13) return 6;
  if (mk(20).c != 22) return 7;
  if (s16(mk(1), 2) != 230) return 8;
  ps = &s;
  if (s16(*ps, 1) != 10 + 22 + 36 + 52 + 100) return 9;
  if (s40(mr(1)) != 385) return 10;
  mk(3);
  s = sadd(mk(1), 10, mk(2));
  if (s.a != 21 || s.b != 5 || s.d != 9) return 11;
  t = late(1, 2, 3, 4, 5, 6, 7, 8, 9);
  if (t.a != 10 || t.b != 8 || t.c != 7) return 12;
  if (sadd(s, 1, s).d != 18) return 13;
  *ps = mk(7);
  if (s.d != 10) return 14;
  u = turn(t);
  if (u.a != 7 || u.b != 10 || u.c != 8) return 15;
  if (mix(c, t, c) != 381) return 16;
  return 100;
}
)"},
    {"pointers", R"(
int add(int a, int b) { return a + b; }
int sub(int a, int b) { return a - b; }
int apply(int (*f)(int, int), int x, int y) { return f(x, y) * 10 + f(y, x); }
int (*pick(int k))(int, int) { return k ? sub : add; }
int (*op)(int, int) = sub;
int sum(int n, ...) { int *p = &n; int i, t = 0; for (i = 1; i <= n; i++) t += p[i] * i; return t; }
int main(void) {
  if (apply(add, 2, 3) != 55) return 1;
  if (apply(sub, 5, 2) != 27) return 2;
  if (pick(0)(4, 3) != 7 || pick(1)(4, 3) != 1) return 3;
  if (op(9, 4) != 5) return 4;
  if (sum(3, 10, 20, 30) != 140) return 5;
  if (add(pick(1)(9, 4), sum(2, 1, 1)) != 8) return 6;
  return 100;
}
)"},
    {"values", R"(
signed char sc(int x) { return x; }
unsigned char uc(int x) { return x; }
short ss(int x) { return x; }
int sq(int x) { return x * x; }
int narrow(char a, short b, unsigned char c, int d) { return a + b + c + d; }
int homes(char a, short b) { char *p = &a; short *q = &b; return *p * 1000 + *q; }
// Read in their registers before a call sends them to their slots: still
// extended at entry.
int narrowcall(unsigned short a, signed char b) { int l = a + b; sq(1); return l; }
int wide = 0x12345678;
// A parameter in a register variable returned with the other signedness.
short toshort(unsigned short p) { return p; }
signed char tochar(unsigned char p) { return p; }
int g = 5;
int two(int a, int b) { return a * 10 + b; }
int arr[5];
int *pp;
int sel(int c) { switch (c) { case 1: return 11; case 2: return 22; case 3: return 33; case 4: return 44; } return 0; }
int main(void) {
  int i, x = 0;
  if (sc(200) != -56) return 1;
  if (uc(300) != 44) return 2;
  if (ss(40000) != 40000 - 65536) return 3;
  if (g + sq(3) != 14) return 4;
  if (sq(2) + sq(3) * sq(4) != 148) return 5;
  for (i = 0; i < 5; i++) x += sq(i);
  if (x != 30) return 6;
  if (sel(sq(1) + 2) != 33) return 7;
  switch (sq(1) + 1) { case 2: break; default: return 8; }
  if (!sq(1) || sq(0)) return 9;
  x = g ? sq(2) : sq(3);
  if (x != 4) return 10;
  if (two(g ? sq(3) : 2, 3) != 93) return 11;
  for (i = 0; i < 5; i++) arr[i] = i;
  for (i = 0; i < 5; i++) arr[i] += sq(i);
  if (arr[4] != 20 || arr[2] != 6) return 12;
  pp = arr;
  *pp++ = two(1, 2);
  if (arr[0] != 12 || pp != arr + 1) return 13;
  arr[sq(2) - 2] = two(sq(1), sq(2));
  if (arr[2] != 14) return 14;
  g = sq(g);
  if (g != 25) return 15;
  if (narrow(253, 65000, 300, 0) != -3 - 536 + 44) return 16;
  if (homes(2, 7) != 2007) return 17;
  if (narrowcall(wide, wide) != 0x5678 + 0x78) return 18;
  if (toshort(65535) != -1 || tochar(200) != -56) return 19;
  // The cast is folded into the call: its result is widened as unsigned.
  if ((unsigned short)ss(-1) != 65535 || (unsigned char)sc(-1) != 255) return 20;
  return 100;
}
)"},
    // Boolean and conditional values that call, evaluated while another
    // value holds a scratch register: another order, or a push.
    {"conditions", R"(
int sq(int x) { return x * x; }
int two(int a, int b) { return a * 10 + b; }
int g = 3;
int main(void) {
  int x, y;
  x = sq(2) + (sq(3) == 9);
  if (x != 5) return 1;
  x = sq(2) * (sq(1) ? sq(3) : 4) + !sq(0);
  if (x != 37) return 2;
  y = g + (g > 2 && sq(g) == 9) + (sq(1) || g);
  if (y != 5) return 3;
  x = two(sq(2) > 3, g ? sq(2) : 0) + sq(g) * (sq(2) != 4 ? 100 : 1000);
  if (x != 14 + 9000) return 4;
  x = sq(2) - (g < 5 ? sq(g) + sq(1) : sq(4));
  if (x != -6) return 5;
  y = 0;
  y += sq(g) + (sq(2) == 4) * sq(5);
  if (y != 34) return 6;
  return 100;
}
)"},
    // Eight register parameters leave r11 and r12 as scratch registers: a
    // load through an address in both goes into one of them.
    {"pressure", R"(
int r[8]; short sh[8]; char c[8];
struct P { int x, y; } ps[8];
int fill(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
  int k;
  for (k = 0; k < 8; k++) {
    r[k] = a0 + k * 4 + a7;
    sh[k] = a1 * k - a2;
    c[k] = a3 - k * a6;
    ps[k].x = a4 * k;
    ps[k].y = a5 + r[k];
  }
  return r[7];
}
int mix(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
  int i, j, t = 0;
  for (i = 0; i < 8; i++)
    for (j = 0; j < 8; j++) t += r[i] * sh[j] + c[(i + j) & 7] * ps[j].y - ps[i].x * a6 + (a7 > i ? a0 : a1);
  return t;
}
int bytes(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7) {
  int i, t = 0;
  for (i = 0; i < 8; i++) t += c[i & 7] * a0 + sh[(i + a1) & 7] - c[(a7 - i) & 7];
  return t;
}
// p[1] is computed once and held in r11, which leaves r12 alone for the
// rest: the statement is evaluated again with p[1] loaded at each use.
unsigned short us;
int shared(short a0, int a1, int a2, int a3, int a4, unsigned a5, int *p, int a7, signed char a8, unsigned char a9) {
  us = r[((r[6] >> (p[1] & 31)) - p[1]) & 7] < r[2];
  return us + a9;
}
int main(void) {
  if (fill(1, 2, 3, 4, 5, 6, 7, 8) != 37) return 1;
  if (c[7] != -45 || sh[5] != 7 || ps[3].y != 27) return 2;
  if (mix(1, 2, 3, 4, 5, 6, 7, 8) / 64 != -624) return 3;
  if (bytes(3, 1, 2, 3, 4, 5, 6, 7) != -296) return 4;
  if (shared(1, 2, 3, 4, 5, 6, r, 8, 9, 10) != 10 || us != 0) return 5;
  return 100;
}
)"},
};

// Carries one Program into the test body. The body knows nothing about the program it runs, so
// covering another kind of call takes only a new entry in the array.
class CallsRun : public ::testing::TestWithParam<Program> {};

// A wrong number names the check to trace by hand. In "pressure", fill() sets r[k] to 9 + 4k, so
// shared() sees r[6] = 33 and p[1] = 13: 33 >> 13 is 0, -13 & 7 is 3, and r[3] = 21 is not below
// r[2] = 17. That leaves us at 0 and returns a9, which is 10. In "values", narrow() receives 253,
// 65000 and 300 cut to -3, -536 and 44, which holds only while plain char is signed.
TEST_P(CallsRun, ReturnsFromMain) {
  testkit::TempDir d;
  runprog::writeprogram(d, GetParam().source);
  // An expectation and not an assertion, so that the second run takes place even when this one
  // fails. If just one of the two fails, the fault lies in how addresses are formed, since the
  // source and the other option are the same.
  EXPECT_EQ(runprogram(d, "-no -nt"), 100);
  EXPECT_EQ(runprogram(d, "-no"), 100) << "through the literal pools";
}

// The name becomes the last part of the test's name, as in
// Programs/CallsRun.ReturnsFromMain/registers, and can be used to filter for one program.
// Googletest accepts only letters, digits and underscores there, and each name must be unique.
// ValuesIn copies the structs but not the text they point to, which is fine for string literals
// because they last as long as the process.
INSTANTIATE_TEST_SUITE_P(Programs, CallsRun, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program> &p) { return std::string(p.param.name); });

}  // namespace
