/* main calls hop, an assembler routine whose last act is a jump (a tail
   call) into the C function leaf: leaf's frame takes hop's place. */
int hop(int x);
int trace;
int leaf(int x)
{
    int y;
    y = x + 1;
    trace = y;
    return y;
}
int main(void)
{
    int k;
    int r;
    k = 7;
    r = hop(k);
    trace = r + k;
    return trace;
}
