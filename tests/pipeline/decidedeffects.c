/* A comparison whose value is known from its operand's kind (a truth
   value against 0U, a byte against a constant out of its range, a
   conditional whose arms are both the constant) still evaluates that
   operand: its assignments and calls happen. */
int calls;
int id(int x) { calls++; return x; }
int main(void) {
  int a = 0, b = -9, r = 0;
  unsigned char c = 0;
  r += ((a = id(4)) != b) >= 0U;
  if (a != 4) return 1;
  r += ((a = id(5)) == b) < 0U;
  if (a != 5) return 2;
  r += 0U <= ((a = id(6)) > b);
  if (a != 6) return 3;
  r += ((a = id(7)) != b) <= 1;
  if (a != 7) return 4;
  r += (c = (unsigned char)id(300)) < 256;
  if (c != 44) return 5;
  r += ((a = id(8)) ? 2 : 2) == 2;
  if (a != 8) return 6;
  return r != 5 || calls != 6;
}
