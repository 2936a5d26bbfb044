/* Holds a main with a single return statement and nothing else. */
int main(void) {
  return 1 +;
}
