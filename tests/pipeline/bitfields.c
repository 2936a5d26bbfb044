/* Unsigned bit fields: stores cut to the width, neighbours untouched,
   compound assignments and increments that wrap, fields in char, short
   and int units. */
struct flags {
    unsigned a : 3;
    unsigned b : 5;
    unsigned c : 7;
    unsigned d : 1;
    unsigned e : 16;
};
struct small {
    unsigned char x : 2;
    unsigned char y : 4;
    unsigned short z : 9;
};

struct flags g;

int main(void)
{
    struct flags f;
    struct small s;
    int i, r;

    f.a = 5; f.b = 17; f.c = 100; f.d = 1; f.e = 40000;
    g = f;
    g.b = 40;                            /* cut to 5 bits: 8 */
    f.a += 4;                            /* wraps to 1 */
    f.c++;
    f.d = 0;
    r = f.a + f.b + f.c + f.d + (int)f.e / 100;   /* 1 + 17 + 101 + 0 + 400 */
    r = r * 10 + g.b;                    /* 5198 */
    s.x = 3; s.y = 9; s.z = 300;
    for (i = 0; i < 5; i++) {
        s.x++;
        s.y += 3;
        s.z -= 100;
    }
    r = r * 100 + s.x * 16 + s.y;        /* x 0, y 8: 519808 */
    r += s.z;                            /* 300 - 500 wraps to 312 */
    if (g.a == 5 && g.c == 100 && g.d && g.e == 40000)
        r += 1000000;
    return r;
}
