/* Last calls, which a debug build keeps as calls (parameters stay in their
   slots); without debug information the optimizer makes them jumps. */
int trace;
int leaf(int x)
{
    int y;
    y = x + 1;
    trace = y;
    return y;
}
int mid(int a)
{
    return leaf(a * 2);
}
int down(int n, int acc)
{
    if (n == 0)
        return acc;
    return down(n - 1, acc + n);
}
int main(void)
{
    int k;
    int r;
    k = 7;
    r = mid(k);
    r = r + down(3, 100) + k;
    trace = r;
    return r;
}
