/* Supplies four global integers, half initialised and half left zero. */
int a;
int b = 2;
int c = 3;
int d;
