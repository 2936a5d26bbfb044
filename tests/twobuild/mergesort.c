/* A merge sort with comparators: records sorted by key, by name and by
   key descending through a comparator pointer, each sort checked and
   folded into a checksum. */
struct rec {
    int key;
    char name[4];
    short weight;
};

typedef int (*compare)(const struct rec *a, const struct rec *b);

struct rec table[10] = {
    { 42, "dog", 3 }, { 7, "cat", 9 }, { 19, "ant", 1 }, { 42, "bee", 4 }, { -3, "eel", 2 },
    { 88, "fox", 7 }, { 7, "gnu", 5 }, { 0, "hen", 8 }, { 19, "ibx", 6 }, { 55, "jay", 0 },
};
struct rec scratch[10];
int compares;

int by_key(const struct rec *a, const struct rec *b)
{
    /* Calls through by_key_down are counted here too, once each. */
    compares++;
    return a->key - b->key;
}

int by_name(const struct rec *a, const struct rec *b)
{
    int i;
    compares++;
    for (i = 0; i < 3; i++)
        if (a->name[i] != b->name[i])
            return a->name[i] - b->name[i];
    return 0;
}

int by_key_down(const struct rec *a, const struct rec *b)
{
    return by_key(b, a);
}

/* Merges the sorted runs lo..mid-1 and mid..hi-1 through scratch at the same indexes, so hi may
   not exceed the 10 entries of scratch. */
void merge(struct rec *v, int lo, int mid, int hi, compare cmp)
{
    int i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        /* The right-hand record goes first only when strictly smaller, so ties keep their order:
           sorted by key, "cat" stays ahead of "gnu", both 7. */
        if (cmp(&v[j], &v[i]) < 0)
            scratch[k++] = v[j++];
        else
            scratch[k++] = v[i++];
    }
    while (i < mid)
        scratch[k++] = v[i++];
    while (j < hi)
        scratch[k++] = v[j++];
    for (k = lo; k < hi; k++)
        v[k] = scratch[k];
}

void sort(struct rec *v, int lo, int hi, compare cmp)
{
    int mid;
    /* Runs of none or one are already sorted, which ends the recursion; ten records split into 5
       and 5, then 2 and 3. */
    if (hi - lo < 2)
        return;
    mid = lo + (hi - lo) / 2;
    sort(v, lo, mid, cmp);
    sort(v, mid, hi, cmp);
    merge(v, lo, mid, hi, cmp);
}

int sorted(const struct rec *v, int n, compare cmp)
{
    int i;
    for (i = 1; i < n; i++)
        if (cmp(&v[i - 1], &v[i]) > 0)
            return 0;
    return 1;
}

unsigned fold(const struct rec *v, int n)
{
    unsigned h = 0;
    int i;
    /* Multiplying before each addition makes the result depend on the order of the records, not
       just their contents. */
    for (i = 0; i < n; i++)
        h = h * 131u + (unsigned)v[i].key * 7u + (unsigned)v[i].weight + (unsigned)v[i].name[0];
    return h;
}

int main(void)
{
    unsigned h;
    int ok = 0;
    compare order[3];
    int round;
    order[0] = by_key;
    order[1] = by_name;
    order[2] = by_key_down;
    h = 0;
    for (round = 0; round < 3; round++) {
        /* Each round starts from the previous order, so the descending sort leaves equal keys in
           name order. */
        sort(table, 0, 10, order[round]);
        ok += sorted(table, 10, order[round]);
        h = h * 3u + fold(table, 10);
    }
    /* The masks keep the sum within a 32-bit int, at most 634048575. */
    return (int)(h & 0xfffff) + ok * 1000000 + (compares & 0x3f) * 10000000;
}
