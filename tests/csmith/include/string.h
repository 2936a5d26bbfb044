/* The string routines generated programs call, from the run-time file of
   the generated-program driver. */
#ifndef STRING_H
#define STRING_H
typedef unsigned int size_t;
void *memcpy(void *to, const void *from, size_t n);
void *memset(void *to, int c, size_t n);
int strcmp(const char *a, const char *b);
#endif
