/* An unnamed zero-width field closes its unit: the structure's size takes
   in that unit, so that whole copies, arrays and neighbours see all of it. */
struct Tail { unsigned f0:26; signed f1:7; unsigned f2:13; signed f3:5; unsigned :0; };
struct One { unsigned a:3; unsigned :0; };
struct Mid { short s:4; short :0; char c; };
struct Outer { struct One one; char after; };
struct Tail g1 = { 2878, 2, 79, -1 };
struct Tail g2 = { 5760, 6, 68, 3 };
struct Tail arr[3] = { { 1, 1, 1, 1 }, { 2, 2, 2, 2 }, { 3, 3, 3, 3 } };
struct Outer outer = { { 5 }, 9 };

static void copy(struct Tail *to, const struct Tail *from) { *to = *from; }

int main(void) {
  struct Tail local;
  if (sizeof(struct Tail) != 8) return 1;
  if (sizeof(struct One) != 4) return 2;
  if (sizeof(struct Mid) != 4) return 3;
  if (sizeof(struct Outer) != 8 || sizeof arr != 24) return 4;
  g2 = g1;
  if (g2.f0 != 2878 || g2.f1 != 2 || g2.f2 != 79 || g2.f3 != -1) return 5;
  copy(&local, &arr[2]);
  if (local.f2 != 3 || local.f3 != 3) return 6;
  if (arr[1].f2 != 2 || arr[2].f0 != 3) return 7;
  arr[0] = arr[1];
  if (arr[0].f3 != 2 || arr[1].f0 != 2) return 8;
  if (outer.one.a != 5 || outer.after != 9) return 9;
  return 0;
}
