/* Members of constant structures read by name, where the compiler may put
   in the value it knows: bit fields that do not fit beside the field before
   them open a new unit, and the members after them, also in nested
   structures and in constant arrays. */
struct A { unsigned a : 4; unsigned c : 30; int x; };
struct B { unsigned a : 10, b : 10, c : 20; short s; };
struct C { unsigned char a : 3; unsigned char b : 6; unsigned char d; unsigned e : 9; unsigned f : 25; int y; };
struct D { signed int s : 5; signed int t : 28; signed int u : 31; int : 0; unsigned v : 2; char z; };
struct N { int pre; struct A in; struct B b; struct D d; int post; };

const struct A h = {1, 3, 5};
const struct B hb = {1, 2, 3, 4};
const struct C hc = {5, 33, 7, 300, 1234567, -9};
const struct D hd = {-3, -100000, 77777, 3, 'q'};
const struct N hn = {11, {2, 1000000, 6}, {1023, 5, 99999, -2}, {7, 8, -9, 1, 'w'}, 12};
const struct A ha[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

int main(void)
{
  int bad = 0, i, s = 0;
  bad |= h.a != 1 || h.c != 3 || h.x != 5;
  bad |= (hb.a != 1 || hb.b != 2 || hb.c != 3 || hb.s != 4) << 1;
  bad |= (hc.a != 5 || hc.b != 33 || hc.d != 7 || hc.e != 300 || hc.f != 1234567 || hc.y != -9) << 2;
  bad |= (hd.s != -3 || hd.t != -100000 || hd.u != 77777 || hd.v != 3 || hd.z != 'q') << 3;
  bad |= (hn.pre != 11 || hn.in.a != 2 || hn.in.c != 1000000 || hn.in.x != 6) << 4;
  bad |= (hn.b.a != 1023 || hn.b.b != 5 || hn.b.c != 99999 || hn.b.s != -2) << 5;
  bad |= (hn.d.s != 7 || hn.d.t != 8 || hn.d.u != -9 || hn.d.v != 1 || hn.d.z != 'w' || hn.post != 12) << 6;
  bad |= (ha[0].c != 2 || ha[1].x != 6 || ha[2].a != 7 || ha[2].c != 8 || ha[2].x != 9) << 7;
  for (i = 0; i < 3; i++) s += ha[i].a + ha[i].c + ha[i].x;
  bad |= (s != 45) << 8;
  return bad;
}
