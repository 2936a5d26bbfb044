/* Values live across calls: a local added to a call's result, g + h(0),
   a call inside a loop whose counter and sum survive it, calls through
   pointers, a callee that changes a global the caller reads before and
   after. */
int g = 5;
int counter;

int h(int x)
{
    counter++;
    g += x;
    return x * 10;
}

int twice(int (*f)(int), int x)
{
    return f(f(x));
}

int add1(int x)
{
    return x + 1;
}

int (*ops[2])(int) = { h, add1 };

int main(void)
{
    int r, i, a, b;

    a = g;                       /* 5 */
    r = a + h(1);                /* a lives across the call: 15, g 6 */
    r = r * 10 + (g + h(0));     /* h(0) leaves g alone: 156 */
    a = g * 2;                   /* 12 */
    b = h(2);                    /* 20, g 8 */
    r = r * 1000 + a * b + g;    /* 156248 */
    for (i = 0; i < 4; i++)
        r += h(i) + i;           /* 0 + 11 + 22 + 33, g 14 */
    r += twice(add1, 5);         /* 7 */
    r += ops[0](3) + ops[1](3);  /* 30 + 4, g 17 */
    return r * 10 + counter;     /* 156355 * 10 + 8 */
}
