/* Structures passed and returned by value: a callee's changes stay in its
   copy, results of several sizes, a structure before a scalar argument,
   two structure arguments, and a structure result used as an argument. */
struct pair { int x, y; };
struct trio { short a; char b; int c; };
struct wide { int v[5]; };

struct pair make(int x, int y)
{
    struct pair p;
    p.x = x;
    p.y = y;
    return p;
}

struct pair swap(struct pair p)
{
    int t = p.x;
    p.x = p.y;
    p.y = t;
    return p;
}

int dot(struct pair a, struct pair b)
{
    return a.x * b.x + a.y * b.y;
}

int weigh(struct trio t, int k)
{
    t.c *= k;
    return t.a + t.b + t.c;
}

struct wide scale(struct wide w, int k)
{
    int i;
    for (i = 0; i < 5; i++)
        w.v[i] *= k;
    return w;
}

int total(struct wide w)
{
    return w.v[0] + w.v[1] + w.v[2] + w.v[3] + w.v[4];
}

int main(void)
{
    struct pair p, q;
    struct trio t;
    struct wide w, v;
    int i, r;

    p = make(3, 40);
    q = swap(p);
    t.a = -5;
    t.b = 6;
    t.c = 7;
    for (i = 0; i < 5; i++)
        w.v[i] = i + 1;
    v = scale(w, 10);
    r = p.x * 1000 + p.y + q.x * 100 + q.y;        /* 3040 + 4003 */
    r += weigh(t, 3) + t.c;                         /* 22 + 7 */
    r += total(w) + total(v) + total(scale(v, 2));  /* 15 + 150 + 300 */
    r += swap(make(1, 2)).x;
    r += dot(p, q) * 10000;                         /* 240 */
    return r;
}
