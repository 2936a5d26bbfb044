/* A loop whose index is a global or a static: when the loop no longer
   needs the index (a counted loop, or addresses stepped in its place), the
   final value is still stored, as others read it after the function. */
int g3, g8, gc, gs;
int arr[2][9];
static int ss;
void nested(void)
{
  int l[2][9];
  int i, j;
  for (i = 0; i < 2; i++)
    for (j = 0; j < 9; j++) l[i][j] = 5;
  for (g3 = 1; g3 >= 0; g3 -= 1)
    for (g8 = 0; g8 <= 1; g8 += 1)
      l[g8][g8 + 1] = l[g3][g3 + 5];
  arr[0][0] = l[0][2];
}
void counted(void)
{
  for (gc = 0; gc < 10; gc++) arr[1][0]++;
}
void stepped(void)
{
  for (gs = 0; gs < 9; gs++) arr[1][gs] += 2;
  for (ss = 8; ss >= 0; ss--) arr[0][ss] += 3;
}
int main(void)
{
  nested();
  counted();
  stepped();
  return g3 != -1 || g8 != 2 || gc != 10 || gs != 9 || ss != -1 || arr[0][0] != 8 || arr[1][0] != 12;
}
