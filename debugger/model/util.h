// The debugger's own text and number routines: joining and searching texts,
// number parsing in several bases, escapes, number texts, the formatter with
// its own format dialect, and the fatal end of the engine.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Texts and buffers.
std::string jointexts(const char *first, va_list ap);   // first and the texts of ap up to a null pointer
char *catstr(char *dest, ...);   // texts ended by a null pointer; returns the end NUL
int copybuf(void *dest, const void *src, int count);
int bufeq(const void *a, const void *b, int count);
int streq(const char *a, const char *b);
int indexchr(const char *text, int c);
int indexany(const char *text, const char *set);
int fillbytes(void *buf, int count, int value);
void *freechain(void *node, void *stop);
int getl(FILE *stream, char *buf, int size);
void fatalerr(const char *s1, const char *s2);

// Numbers from text: each reads at most len characters, stores the value and
// answers the characters used. Base 1 is automatic (0x, 0b, 0 prefixes).
int parseshort(const char *text, int len, int16_t *out, int base);
int parselong(const char *text, int len, int32_t *out, int base);
int parseint(const char *text, int len, int32_t *out, int base);
int parsedouble(const char *text, int len, double *out);

// The escape after the '\' at *cursor; *cursor is left on the last character
// used. A character of set at position i answers -1 - i.
int unescape(const char **cursor, const char *set);

// Numbers to text (no NUL written; the digit count is answered). A base of 0
// is 10; a negative base prints the value as signed.
int ltostr(char *buf, int32_t value, int base);
int ultostr(char *buf, int32_t value, int base);
int stostr(char *buf, int16_t value, int base);
int dtofixed(char *buf, double x, int intdigits, int fracdigits);
int dtoexp(char *buf, double x, int intdigits, int fracdigits);

double scale10(double value, int exponent);
int binexp(double *value);
double scalebin(double value, int exponent);

// The formatter. vformat hands literal runs and converted fields to out.
typedef void (*FmtOutput)(void *user, const char *bytes, int count);
void vformat(FmtOutput out, void *user, const char *format, va_list args);
int fmtbuf(char *buf, int size, const char *format, ...);

// A prepared argument for the formatter when the arguments are only known at
// run time (the probe tool): a conversion takes the next one whatever its kind
// and converts it; a missing one reads as 0 or an empty text.
struct FmtArg {
  enum { INT, DBL, TEXT } kind;
  int32_t i;
  double d;
  const char *p;
};
void vformatargs(FmtOutput out, void *user, const char *format, const FmtArg *args, int count);
int fmtbufargs(char *buf, int size, const char *format, const FmtArg *args, int count);
