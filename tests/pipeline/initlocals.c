/* Local structures and arrays with initialisers (copied from constant data
   on every call), structures of odd sizes, a nested structure, and a union
   read in another shape. Two functions each with their own literal pool. */
struct s2 { char a, b; };
struct s3 { short a, b, c; };
struct s5 { char c[5]; };
struct s8 { short a; int b; };
struct in { int x; struct s3 t; char c; };
union u { int i; unsigned char b[4]; short h[2]; };

struct s2 g2[3];
struct s3 g3[3];
struct s5 g5[3];
struct s8 g8[3];
struct in gi[2];

int fill(int k)
{
    struct s2 a2 = { 1, -2 };
    struct s3 a3 = { 3, -4, 5 };
    struct s5 a5 = { { 10, 11, 12, 13, 14 } };
    struct s8 a8 = { -7, 70000 };
    int i;

    for (i = 0; i < 3; i++) {
        a2.a = (char)(a2.a + k);
        a3.b--;
        a5.c[4]++;
        a8.b += k;
        g2[i] = a2;
        g3[i] = a3;
        g5[i] = a5;
        g8[i] = a8;
    }
    return a2.a + a3.b + a5.c[4] + a8.b;
}

int main(void)
{
    struct in in1 = { 9, { 3, -4, 5 }, 'z' }, *pi;
    int table[6] = { 1, 2, 3 };
    union u un;
    int i, s;

    s = fill(2);
    for (i = 0; i < 2; i++) {
        gi[i] = in1;
        in1.t.c += 100;
    }
    pi = &gi[1];
    for (i = 0; i < 3; i++)
        s += g2[i].a + g2[i].b + g3[i].a + g3[i].b + g3[i].c + g5[i].c[4] + g8[i].a + g8[i].b;
    s += pi->x + pi->t.c + pi->c + gi[0].t.c + table[2] + table[5];
    un.i = 0x01020304;
    s += un.b[0] * 1000 + un.b[3] + un.h[1];
    return s;
}
