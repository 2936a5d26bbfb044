/* A pointer to const may be assigned and stepped; only a const object
   itself refuses assignment. */
struct T { const char *name; int n; };
int len(const char *p) { const char *q = p; while (*q) q++; return q - p; }
int main(void) {
  const char *s;
  struct T t, *tp = &t;
  s = "abc";
  tp->name = s;
  tp->name++;
  return len(s) != 3 || len(t.name) != 2;
}
