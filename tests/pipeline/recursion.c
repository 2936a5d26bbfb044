/* Recursion: a function calling itself once and twice per level, mutual
   recursion, and a recursive walk over an array. */
int fib(int n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}

int ack(int m, int n)
{
    if (m == 0)
        return n + 1;
    if (n == 0)
        return ack(m - 1, 1);
    return ack(m - 1, ack(m, n - 1));
}

int odd(int n);

int even(int n)
{
    return n == 0 ? 1 : odd(n - 1);
}

int odd(int n)
{
    return n == 0 ? 0 : even(n - 1);
}

int sum(int *a, int n)
{
    if (n == 0)
        return 0;
    return a[0] + sum(a + 1, n - 1);
}

int data[6] = { 3, 1, 4, 1, 5, 9 };

int main(void)
{
    return fib(15) * 1000 + ack(2, 3) * 100 + even(10) * 10 + odd(7) + sum(data, 6) * 100000;
}
