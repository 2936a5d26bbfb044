/* Many values live across calls: locals of a doubly recursive function
   that survive both of its calls, and eight locals of main that survive
   calls of every kind. */
int depth;

int f(int a, int b, int c)
{
    int x = a * 3, y = b - 1, z = c + a, w = a ^ b, v;

    depth++;
    if (a <= 0)
        return b + c;
    v = f(a - 1, y, z) + f(a - 2, b, c);
    return v + x + y + z + w;
}

int g(int n)
{
    return n < 2 ? n : g(n - 1) + g(n - 2) * 2;
}

int main(void)
{
    int a = 1, b = 2, c = 3, d = 4, e = 5, h = 6, k = 7, m = 8, r;

    r = f(6, 2, 3);
    r += a * g(10) + b * g(5) + c + d * e + h * k * m;
    a += r;
    b += g(3);
    c += f(2, a, b);
    return r + a + b + c + d + e + h + k + m + depth;
}
