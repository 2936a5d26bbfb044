/* A function-like macro name made by an expansion takes the parenthesis
   that follows in the text. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define AB(x) CAT(x, y)
int main(void) { int xy = 42; return CAT(A, B)(x) != 42; }
