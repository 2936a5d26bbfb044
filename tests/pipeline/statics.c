/* Initialised statics holding addresses: of objects, of array elements and
   members, of strings, of other pointers, at file level and in functions. */
struct point { int x, y; };

static int values[5] = { 10, 20, 30, 40, 50 };
static int *third = &values[2];
static int *last = values + 4;
static struct point pt = { 7, 9 };
static int *py = &pt.y;
static int **pp = &third;
static char *word = "pipeline";
static char text[] = "abc";
static int *table[3] = { &values[0], &values[1], &pt.x };
struct entry { char *name; int *value; };
static struct entry entries[2] = { { "one", &values[3] }, { "two", &pt.y } };

int main(void)
{
    static int counter = 3;
    static int *pc = &counter;
    int r, i;

    r = *third + *last + *py + **pp;     /* 30 + 50 + 9 + 30 */
    r += word[4] + text[2];              /* 'l' + 'c' = 108 + 99 */
    for (i = 0; i < 3; i++)
        r += *table[i];                  /* 10 + 20 + 7 */
    r += entries[0].name[1] + *entries[0].value + entries[1].name[2] + *entries[1].value;
    *pc += 4;                            /* 'n' 110 + 40 + 'o' 111 + 9 */
    third = &values[1];
    r += **pp + counter;                 /* 20 + 7 */
    return r;                            /* 660 */
}
