/* A small program to step through in the debugger: it fills a table of
   samples, sums them and classifies the result. */

struct reading {
    int id;
    int value;
    int level;
};

int samples[8];
struct reading last;
int runs = 1;

static int scale(int v, int k)
{
    return v * k + 1;
}

int classify(int sum)
{
    switch (sum / 32) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

int total(int *buf, int len)
{
    int i;
    int s = 0;

    for (i = 0; i < len; i++)
        s += buf[i];
    return s;
}

int main(void)
{
    int i;

    for (i = 0; i < 8; i++)
        samples[i] = scale(i, 3);
    last.id = runs;
    last.value = total(samples, 8);
    last.level = classify(last.value);
    return last.value;
}
