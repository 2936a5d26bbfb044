/* Arithmetic and logic the generator picks templates for: signed and
   unsigned division and remainder, shifts, comparisons as values, logical
   operators with their short cuts, conditional values and compound
   assignments on array elements and through pointers. */
unsigned int ua[4] = { 4000000000u, 7, 100, 3 };
int sa[4] = { -17, 5, 100000, -3 };

int main(void)
{
    int r, i, x, y, *p;
    unsigned int u;

    r = sa[0] / sa[1] + sa[0] % sa[1];              /* -3 + -2 */
    r += (int)(ua[0] / ua[1] % 1000u);              /* 571428571 % 1000 = 571 */
    r += (int)(ua[0] >> 28) + (sa[0] >> 2);         /* 14 + -5 */
    r += (sa[2] << 3) / 1000;                       /* 800 */
    x = 0;
    y = 0;
    for (i = -3; i <= 3; i++) {
        x += (i < 0) + 2 * (i == 0) + 4 * (i > 1);
        y += (i && sa[i & 3] > 0) || i == -3;
    }
    r += x * 10 + y;                                /* 13 * 10 + 4 */
    u = 0xF0F0F0F0u;
    r += (int)((u & 0xFF00u) >> 8) + (int)(~u & 0xF) + (int)((u ^ 0xFFFFFFFFu) >> 28);
    r += sa[3] < 0 ? 1000 : 2000;
    r += ua[3] > 2u ? 10000 : 20000;
    p = sa;
    p[1] += 5;
    *(p + 2) -= 99990;
    sa[3] *= -4;
    p[0] |= 1;
    ua[2] <<= 2;
    ua[1] %= 4;
    r += sa[0] + sa[1] + sa[2] + sa[3] + (int)ua[2] + (int)ua[1];   /* -17 + 10 + 10 + 12 + 400 + 3 */
    x = sa[1];
    y = x * 1000;                                   /* a product only copied on */
    return y + x + (x * 3 + sa[2] * 1000) + r;      /* 10000 + 10 + 10030 */
}
