/* A bit-field test's mask stays within the field: neighbouring fields take
   no part. */
struct { unsigned f1:1, f2:1, f3:3; } r = { 1, 1, 7 };
struct { unsigned a:1, b:3, c:28; } z = { 1, 0, 0xFFFFFFF };
int main(void) {
  if ((r.f3 & ~7) != 0) return 1;
  if ((r.f3 & 8) != 0) return 2;
  if ((r.f3 & 2) == 0) return 3;
  if ((z.b & 7) != 0) return 4;
  if ((z.b & -1) != 0) return 5;
  if ((z.c & 0x8000000) == 0) return 6;
  return 0;
}
