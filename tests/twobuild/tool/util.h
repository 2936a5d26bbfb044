/* Declares twice, whose result depends on earlier calls as well as x. */
int twice(int x);
