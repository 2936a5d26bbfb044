/* Conditional branches over more than 64 KB of code, forward and back,
   in Book E and in VLE code. */
volatile int sink;
#define S(i) sink = sink * 3 + (i);
#define S10(i) S(i) S(i + 1) S(i + 2) S(i + 3) S(i + 4) S(i + 5) S(i + 6) S(i + 7) S(i + 8) S(i + 9)
#define S100(i) S10(i) S10(i + 10) S10(i + 20) S10(i + 30) S10(i + 40) S10(i + 50) S10(i + 60) S10(i + 70) S10(i + 80) S10(i + 90)
#define S1000(i) S100(i) S100(i + 100) S100(i + 200) S100(i + 300) S100(i + 400) S100(i + 500) S100(i + 600) S100(i + 700) S100(i + 800) S100(i + 900)
int far(int k) {
  int r = 0;
  if (k > 0) {
    S1000(0) S1000(1000) S1000(2000) S1000(3000) S1000(4000)
    r = 1;
  }
  do {
    S1000(5000) S1000(6000) S1000(7000) S1000(8000) S1000(9000)
    k++;
  } while (k < 3);
  return r * 10 + k;
}
int main(void) { return (far(1) != 13) | (far(-5) != 3) << 1; }
