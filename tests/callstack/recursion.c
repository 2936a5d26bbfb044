/* Register variables of outer frames: each fact activation keeps n in a
   register that the one it calls saves; work saves the registers in which
   main keeps k and f and uses them for its own t and u. */
int last;
int fact(int n)
{
    int r;
    if (n <= 1)
        return 1;
    r = n * fact(n - 1);
    last = r;
    return r;
}
int work(int a)
{
    int t;
    int u;
    t = a + 200;
    u = fact(3);
    last = t + u;
    return t;
}
int main(void)
{
    int k;
    int f;
    k = 7;
    f = fact(5);
    f = f + work(100) + k;
    last = f;
    return f;
}
