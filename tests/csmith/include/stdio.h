/* printf of the run-time file of the generated-program driver: it takes
   %d, %u, %x, %X (with l), %s and %c, and writes into a buffer that the
   driver reads after the run. */
#ifndef STDIO_H
#define STDIO_H
int printf(const char *format, ...);
#endif
