/* Calls inside loops: the callee's own counted loop and switch must not
   disturb the caller's loop counters, which therefore stay out of the
   count register. */
int inner(int n)
{
    int i, s = 0;
    for (i = 0; i < 7; i++)
        s += n + i;
    return s;
}

int pick(int k)
{
    switch (k) {
    case 0: return 3;
    case 1: return 5;
    case 2: return 7;
    case 3: return 9;
    case 4: return 11;
    case 5: return 13;
    default: return 1;
    }
}

int main(void)
{
    int i, j, r = 0;

    for (i = 0; i < 5; i++)
        r += inner(i);
    for (i = 0; i < 3; i++)
        for (j = 0; j < 4; j++)
            r = r * 3 + pick(i + j) + inner(j);
    return r;
}
