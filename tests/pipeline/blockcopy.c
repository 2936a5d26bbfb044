/* Structure assignments of several sizes inside loops: word pairs for
   small ones, a counted copy loop for large ones, through pointers, from
   and into arrays, and structures of odd size. */
struct two { int a, b; };
struct three { int a, b, c; };
struct four { int a, b, c, d; };
struct big { int v[10]; };
struct odd { char c[7]; };

struct four f4[5];
struct big bigs[3];

int main(void)
{
    struct two t2, u2;
    struct three t3, u3;
    struct four t4, *p;
    struct big b, c;
    struct odd o1, o2;
    int i, j, s;

    t2.a = 1; t2.b = 2;
    t3.a = 3; t3.b = 4; t3.c = 5;
    t4.a = 6; t4.b = 7; t4.c = 8; t4.d = 9;
    for (i = 0; i < 10; i++)
        b.v[i] = i + 1;
    for (i = 0; i < 7; i++)
        o1.c[i] = (char)(i * 3);
    s = 0;
    for (i = 0; i < 5; i++) {
        u2 = t2;
        u3 = t3;
        f4[i] = t4;
        t4.a += 10;
        u2.a += i;
        u3.c += u2.a;
        s += u2.a + u2.b + u3.a + u3.b + u3.c;
    }
    for (p = f4, i = 0; i < 5; i++, p++)
        s += p->a + p->d;
    for (j = 0; j < 3; j++) {
        bigs[j] = b;
        b.v[j] = 100;
    }
    c = bigs[2];
    for (i = 0; i < 10; i++)
        s += c.v[i] + bigs[0].v[i];
    for (i = 0; i < 3; i++) {
        o2 = o1;
        o1.c[i] = 50;
    }
    for (i = 0; i < 7; i++)
        s += o2.c[i];
    return s;
}
