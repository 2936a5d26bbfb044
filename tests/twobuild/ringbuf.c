/* A ring buffer of bytes: put and get with wrap-around, a peek, a
   drop of the oldest entries and a checksum of what comes out. */
#define SIZE 8

/* Entries run from tail, the oldest, round to head, the next free slot. head equals tail both when
   the ring is empty and when it is full, so count tells the two apart. */
struct ring {
    unsigned char data[SIZE];
    int head;
    int tail;
    int count;
    int lost;
};

struct ring rx;
unsigned sum;
int taken[32];
int ntaken;

void ring_init(struct ring *r)
{
    int i;
    for (i = 0; i < SIZE; i++)
        r->data[i] = 0;
    r->head = 0;
    r->tail = 0;
    r->count = 0;
    r->lost = 0;
}

int ring_put(struct ring *r, int value)
{
    /* A full ring refuses the new byte and keeps the old ones. With 3 bytes held, seven puts store
       5 and add 2 to lost. */
    if (r->count == SIZE) {
        r->lost++;
        return 0;
    }
    r->data[r->head] = (unsigned char)value;
    r->head = (r->head + 1) % SIZE;
    r->count++;
    return 1;
}

int ring_get(struct ring *r)
{
    int value;
    /* Stored bytes read back as 0 to 255, so -1 can only mean an empty ring. */
    if (r->count == 0)
        return -1;
    value = r->data[r->tail];
    r->tail = (r->tail + 1) % SIZE;
    r->count--;
    return value;
}

int ring_peek(const struct ring *r, int back)
{
    int at;
    if (back >= r->count)
        return -1;
    at = r->tail + back;
    /* tail and back are both below SIZE here, so one subtraction is enough: tail 2 and back 7 give
       9, which is slot 1. */
    if (at >= SIZE)
        at -= SIZE;
    return r->data[at];
}

int ring_drop(struct ring *r, int n)
{
    int dropped = 0;
    while (n > 0 && r->count > 0) {
        r->tail = (r->tail + 1) % SIZE;
        r->count--;
        dropped++;
        n--;
    }
    return dropped;
}

void drain(struct ring *r, int most)
{
    int v;
    while (most-- > 0) {
        v = ring_get(r);
        if (v < 0)
            break;
        /* Multiplying first makes the order of the bytes matter: 10 then 13 gives 10 * 31 + 13 =
           323. */
        sum = sum * 31u + (unsigned)v;
        if (ntaken < 32)
            taken[ntaken++] = v;
    }
}

int fill(struct ring *r, int first, int n, int step)
{
    int i, put = 0;
    for (i = 0; i < n; i++)
        put += ring_put(r, first + i * step);
    return put;
}

int main(void)
{
    int put, dropped, peeked;
    ring_init(&rx);
    put = fill(&rx, 10, 5, 3);
    drain(&rx, 2);
    put += fill(&rx, 100, 7, 1);
    peeked = ring_peek(&rx, 2) + ring_peek(&rx, 7) + ring_peek(&rx, 9);
    dropped = ring_drop(&rx, 3);
    drain(&rx, 4);
    put += fill(&rx, 200, 4, 5);
    drain(&rx, 20);
    return (int)(sum & 0xffff) + put * 1000 + dropped * 100000 + rx.lost * 1000000 + peeked + ntaken;
}
