/* A small program to step through in the debugger: it fills a table of
   samples, sums them, classifies the result and rates how urgent it is. */
int urgency(int value);
struct reading {
    int id;
    int value;
    int level;
};
int alarm;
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
    alarm = urgency(last.value);
    return last.value;
}

/* A dense switch: the compiler makes it a table of jumps, which the
   run-time routine c_jrtab (runtime.s) dispatches. */
int urgency(int value)
{
    switch (value / 8) {
    case 0:
    case 1:
        return 0;
    case 2:
    case 3:
    case 4:
        return 1;
    case 5:
    case 6:
        return 2;
    case 7:
    case 8:
    case 9:
        return 3;
    case 10:
    case 11:
    case 12:
        return 4;
    case 13:
    case 14:
    case 15:
        return 5;
    }
    return 6;
}
