/* Code under if (0) that a goto enters is kept, and what was known before
   the label is not used after it. */
int main(void) { int i = 1; goto inside; if (0) { inside: i = 0; } return i; }
