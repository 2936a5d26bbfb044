/* Signed and unsigned char and short: sign and zero extension, stores that
   wrap, mixed comparisons, arrays, shifts, casts, and exclusive or with
   constants that VLE's xori cannot hold. */
signed char sc[4] = { -1, -128, 127, 5 };
unsigned char uc[4] = { 255, 128, 127, 5 };
short ss[3] = { -1, -32768, 32767 };
unsigned short us[3] = { 65535, 32768, 32767 };

int main(void)
{
    int i, r;
    char c;
    unsigned char u;
    short h;
    unsigned short w;

    r = 0;
    for (i = 0; i < 4; i++)
        r += sc[i] - uc[i];              /* (3) - (515) = -512 */
    for (i = 0; i < 3; i++)
        r += ss[i] + us[i];              /* -2 + 131070 */
    c = 100;
    c += 100;                            /* -56 */
    u = 200;
    u += 100;                            /* 44 */
    h = 30000;
    h += 30000;                          /* -5536 */
    w = 60000;
    w += 10000;                          /* 4464 */
    r += c + u + h + w;                  /* 130556 + -1084 */
    if (c < u)
        r += 1;
    if ((unsigned char)c > u)
        r += 2;
    r += (signed char)0x1ff;             /* -1 */
    r += (unsigned char)-1;              /* 255 */
    r += (short)0x18000;                 /* -32768 */
    r += sc[1] >> 3;                     /* -16 */
    r += uc[1] >> 3;                     /* 16 */
    r += (ss[1] >> 4) + (us[1] >> 4);    /* -2048 + 2048 */
    h ^= -1;                             /* 5535 */
    w ^= 0xFFFF05FFu;                    /* 4464 ^ 0x05ff = 5263 */
    r += h + w;
    for (u = 250, i = 0; u != 4; u++)
        i++;                             /* wraps after 255: 10 */
    r += i * 1000;
    u = c;                               /* 200 from -56 */
    r += u * 10000;
    return r;                            /* 2117759 */
}
