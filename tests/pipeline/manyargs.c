/* Nine and more arguments: the ninth word and later ones go on the stack;
   narrow arguments, arguments used after a loop, and a call whose
   arguments are themselves calls. */
int nine(int a, int b, int c, int d, int e, int f, int g, int h, int i)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i;
}

int twelve(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l)
{
    int s, n;

    s = 0;
    for (n = 0; n < 3; n++)
        s += a - l;
    return s + b * c + d - e + f * g - h + i * j + k;
}

int narrow(char a, unsigned char b, short c, unsigned short d, char e, short f, int g, char h, short i, char j)
{
    return a + b + c + d + e + f + g + h + i + j;
}

int main(void)
{
    int r;

    r = nine(1, 2, 3, 4, 5, 6, 7, 8, 9);                       /* 285 */
    r += twelve(10, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);       /* -6 + 6 + 4 - 5 + 42 - 8 + 90 + 11 */
    r += narrow(-1, 200, -300, 60000, -2, 7, 8, -3, -4, 5);
    r += nine(nine(1, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 0, twelve(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    return r;
}
