/* Switch dispatch: a dense table (through the jump-table routine), sparse
   case lists, negative and large case values, fall-through and default. */
int main(void)
{
    int i, s, t;
    char c;

    s = 0;
    for (i = -2; i < 14; i++) {          /* dense: below, inside and above */
        switch (i) {
        case 0: s += 5; break;
        case 1: s += 7;
        case 2: s += 9; break;
        case 3: s += 11; break;
        case 4: s += 13; break;
        case 5: s += 1; break;
        case 6: s += 100; break;
        case 7: s += 200; break;
        case 8: s *= 3; break;
        case 9: s -= 4; break;
        default: s += 1000;
        }
    }
    t = 0;
    for (i = -70000; i <= 140000; i += 10000) {  /* sparse, far apart */
        switch (i) {
        case -70000: t += 1; break;
        case -10000: t += 2; break;
        case 0: t += 4; break;
        case 30000: t += 8; break;
        case 100000: t += 16; break;
        case 140000: t += 32; break;
        }
    }
    for (i = 99998; i < 100006; i++) {   /* dense, starting far from 0 */
        switch (i) {
        case 100000: t += 100; break;
        case 100001: t += 200; break;
        case 100002: t += 300; break;
        case 100003: t += 400; break;
        case 100004: t += 500; break;
        case 100005: t += 600; break;
        default: t += 7;
        }
    }
    for (c = 'a'; c <= 'f'; c++) {
        switch (c) {
        case 'a': case 'e': t += 1000; break;
        case 'c': t += 3000; break;
        }
    }
    return s + t * 16;                   /* 11061 + 7177 * 16 */
}
