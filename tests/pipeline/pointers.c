/* Pointers and arrays: walking arrays, two-dimensional arrays, pointer
   differences and comparisons, pointers to pointers, strings copied and
   measured by hand, a local array, and goto. */
char src[] = "embedded";
int grid[3][4];

int main(void)
{
    char buf[16], *s, *d;
    int *rows[3], **pp, i, j, n, r;
    short local[5];

    for (i = 0; i < 3; i++)
        for (j = 0; j < 4; j++)
            grid[i][j] = i * 10 + j;
    for (i = 0; i < 3; i++)
        rows[i] = grid[2 - i];
    pp = rows;
    r = pp[0][3] + (*(pp + 2))[1] + **pp;           /* 23 + 1 + 20 */
    for (s = src, d = buf; (*d = *s) != 0; s++, d++)
        ;
    n = (int)(d - buf);                             /* 8 */
    r += n * 100 + buf[3] + (s > src) + (d == buf + 8);   /* 800 + 'e' 101 + 1 + 1 */
    for (i = 0; i < 5; i++)
        local[i] = (short)(-i * 1000);
    r += local[4] + local[1];                       /* -5000 */
    i = 0;
again:
    i += 3;
    if (i < 10)
        goto again;
    r += i;                                         /* 12 */
    return r;
}
