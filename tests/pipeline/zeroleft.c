/* 0 % a++ and 0 / a++ keep the increment. */
int foo(int a) { int x = 0 % a++; return a + x; }
int bar(int a) { int x = 0 / a++; return a + x; }
int main(void) { return foo(9) != 10 || bar(4) != 5; }
