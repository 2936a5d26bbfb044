/* A loop whose body returns a value already at hand (its code one jump):
   stepping stops at the return's line, never at the one after the loop. */
int g;

static int add(int a, int b)
{
    return a + b;
}

static int first(void)
{
    int l = 7;
    for (g = 24; g < 25; g = add(g, 5)) {
        return g;
    }
    return l;
}

int main(void)
{
    return first() != 24;
}
