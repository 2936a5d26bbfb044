/* Register pressure: more live values than registers, deep expression
   trees, nested counted loops (only one can own the count register) and a
   switch inside nested loops. */
int m[4][4];

int main(void)
{
    int a, b, c, d, e, f, g, h, i, j, k, l, n, o, p, q, s, t, x, y;

    a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8; i = 9; j = 10;
    k = 11; l = 12; n = 13; o = 14; p = 15; q = 16; s = 17; t = 18;
    for (x = 0; x < 3; x++) {
        a += b; b += c; c += d; d += e; e += f; f += g; g += h; h += i; i += j;
        j += k; k += l; l += n; n += o; o += p; p += q; q += s; s += t; t += a;
    }
    x = ((a * b - c * d) * (e - f * g) + (h * i - j) * (k + l * n)) - ((o - p) * (q + s * t) - (a + b) * (c + d));
    for (y = 0; y < 4; y++)
        for (i = 0; i < 4; i++)
            for (j = 0; j < 4; j++) {
                switch ((y + i + j) % 5) {
                case 0: m[i][j] += 1; break;
                case 1: m[i][j] += y; break;
                case 2: m[i][j] -= i; break;
                case 3: m[i][j] *= 2; break;
                default: m[i][j] ^= 5;
                }
            }
    y = 0;
    for (i = 0; i < 4; i++)
        for (j = 0; j < 4; j++)
            y = y * 3 + m[i][j];
    return x + y + a + b + c + d + e + f + g + h + k + l + n + o + p + q + s + t;
}
