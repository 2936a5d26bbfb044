/* One of each kind of debug record: file and function scopes, every storage
   class the parser writes, derived types, a bit field, tags of structures,
   unions and enumerations, enumeration constants, a typedef and a goto
   label (the last two with -xx). */
typedef unsigned short word;
enum color { RED, GREEN = 5 };
struct pair { int a; char b; unsigned f : 3; } gp;
union both { int i; float f; } gu;
static unsigned char sc;
long gl[4];
double *gd;
word gw;
enum color gc;
int (*fp)(int);
struct pair *gpp = &gp;
int use(int n, char c) {
  register int r = n * 3;
  int k[3];
  short s = c;
again:
  if (r-- > 0) goto again;
  k[n & 1] = c;
  k[2] = s;
  return r + s + k[0] + k[2] + gpp->a + sc + gw + gc;
}
int addr(int v) { int *p = &v; return *p; }
int main(void) {
  gp.a = 1; gp.b = 'x'; gp.f = 5; gc = GREEN; gu.i = 7;
  return use(2, 'a') + addr(1);
}
