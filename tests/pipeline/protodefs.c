/* A definition after its prototype: the definition's own parameter names
   are what its body sees, also for an old-style definition. */
int g(int, int);
int g(int x, int y) { return x - y; }
int h(int a);
int h(int b) { return b; }
void k(short *, short *);
void k(x, y) short *x; short *y; { *x = *y; }
int main(void) { short s = 1, t = 0; k(&s, &t); return g(5, 5) + h(0) + s; }
