/* Keeps k needed across two external calls, asum(8, 5) and twice. */
int asum(int a, int b);
int twice(int a);
int main(void)
{
    int k;
    int r;
    k = 7;
    r = asum(k + 1, 5);
    r = twice(r) + k;
    return r;
}
