/* Loops of every shape; a counted loop whose bound is below its start runs
   zero times, whether the bound is a constant or a variable. */
int table[10];

int main(void)
{
    int i, j, n, s, t;

    s = 0;
    for (i = 0; i < 10; i++)            /* counted, constant bounds */
        s += i;                         /* 45 */
    t = 0;
    for (i = 0; i < -3; i++)            /* negative bound: never */
        t += 1000;
    n = -5;
    for (i = 0; i < n; i++)             /* negative bound in a variable */
        t += 100;
    for (i = 10; i > 0; i -= 3)         /* downwards: 10 7 4 1 */
        s += i;                         /* 67 */
    i = 0;
    while (i < 7)
        i += 2;                         /* 8 */
    s += i;                             /* 75 */
    n = 0;
    do
        n++;
    while (n < 0);                      /* once */
    s += n;                             /* 76 */
    for (i = 0; i < 5; i++)
        for (j = 0; j < 4; j++) {
            if (j == 2)
                continue;
            if (i == 3)
                break;
            s += i * j;                 /* (0+1+2+4) * 4 = 28 -> 104 */
        }
    for (i = 0; i < 10; i++)
        table[i] = i * i;
    for (i = 9; i >= 0; i--)
        s += table[i];                  /* 285 -> 389 */
    for (n = 0, i = 1; i <= 1000; i <<= 1)
        n++;                            /* 10 */
    return s * 100 + n + t;             /* 38910 */
}
