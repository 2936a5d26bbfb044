/* A bit-packing encoder: values of given widths are packed into a word
   stream most significant bit first, read back, and checked; bit fields
   hold the header. */
struct header {
    unsigned version : 3;
    unsigned flags : 5;
    unsigned count : 8;
    unsigned width : 6;
    unsigned spare : 10;
};

struct writer {
    unsigned words[16];
    int nwords;
    /* Holds the pending bits right-justified, with bits giving how many of them count; between
       calls bits stays within 0..31. */
    unsigned acc;
    int bits;
};

struct writer out;
struct header hdr;
unsigned values[12] = { 5, 17, 3, 250, 1023, 0, 7, 64, 31, 2, 600, 99 };
int widths[12] = { 3, 5, 2, 8, 10, 1, 3, 7, 5, 2, 10, 7 };
unsigned back[12];

void put_bits(struct writer *w, unsigned value, int width)
{
    /* A width of 32 gets its own mask because shifting a 32-bit value by 32 is undefined. */
    unsigned mask = width == 32 ? 0xffffffffu : (1u << width) - 1u;
    value &= mask;
    if (w->bits + width <= 32) {
        w->acc = (w->acc << width) | value;
        w->bits += width;
    } else {
        /* A value that straddles two words is split: with 28 bits pending and a width of 10, the
           top 4 bits finish this word and the low 6 start the next. */
        int first = 32 - w->bits;
        int rest = width - first;
        w->acc = (w->acc << first) | (value >> rest);
        w->words[w->nwords++] = w->acc;
        w->acc = value & ((1u << rest) - 1u);
        w->bits = rest;
    }
    if (w->bits == 32) {
        w->words[w->nwords++] = w->acc;
        w->acc = 0;
        w->bits = 0;
    }
}

void flush_bits(struct writer *w)
{
    if (w->bits > 0) {
        /* Left-justifies the tail, so the unused low bits are zero; main's 63 value bits leave 31
           pending, shifted up by 1. */
        w->words[w->nwords++] = w->acc << (32 - w->bits);
        w->acc = 0;
        w->bits = 0;
    }
}

unsigned get_bits(const unsigned *words, int *pos, int width)
{
    unsigned v = 0;
    int i;
    for (i = 0; i < width; i++) {
        /* Position 0 is the top bit of words[0]; going bit by bit lets a value cross words without
           a special case. */
        int word = *pos / 32;
        int bit = 31 - *pos % 32;
        v = (v << 1) | ((words[word] >> bit) & 1u);
        (*pos)++;
    }
    return v;
}

unsigned pack_header(struct header h)
{
    return (unsigned)h.version << 29 | (unsigned)h.flags << 24 | (unsigned)h.count << 16 |
           (unsigned)h.width << 10 | h.spare;
}

int main(void)
{
    int i, pos = 0, bad = 0;
    unsigned check = 0;
    hdr.version = 5;
    hdr.flags = 0x13;
    hdr.count = 12;
    hdr.width = 10;
    hdr.spare = 0x2aa;
    put_bits(&out, pack_header(hdr), 32);
    for (i = 0; i < 12; i++)
        put_bits(&out, values[i], widths[i]);
    flush_bits(&out);
    /* Skips the header, which fills the whole first word. */
    pos = 32;
    for (i = 0; i < 12; i++) {
        back[i] = get_bits(out.words, &pos, widths[i]);
        if (back[i] != (values[i] & ((1u << widths[i]) - 1u)))
            bad++;
    }
    for (i = 0; i < out.nwords; i++)
        check = check * 33u ^ out.words[i];
    return (int)(check & 0x7fff) + bad * 100000 + out.nwords * 1000000 + hdr.count;
}
