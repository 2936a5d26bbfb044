/* Last calls: an optimized build without debug information makes mid's
   call of leaf and down's call of itself jumps (tail calls); a debug build
   keeps every parameter in its slot, so they stay calls either way. */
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
