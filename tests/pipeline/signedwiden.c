/* A signed char or short in memory compared with an unsigned int is
   sign-extended first: -3 is 0xFFFFFFFD, above any smaller unsigned. */
signed char c = -3;
short s = -3243;
volatile short vs = -3243;
unsigned u = 0x4416DA84u;
int f(int a) { return a; }
int main(void)
{
    int bad = 0;
    if (u < c) ; else bad |= 1;
    if (c <= u) bad |= 2;
    if (u >= s) bad |= 4;
    if (!(s > u)) bad |= 8;
    bad |= (vs >= (f(0) ^ u)) == 1 ? 0 : 16;
    bad |= (u <= vs) + (u > c) == 1 ? 0 : 32;
    return bad;
}
