// Small text-building helpers shared by the code generator and the
// assembly optimizer: number texts and the concatenation of line pieces into
// a growable string.
#pragma once
#include <cstdint>
#include <string>

// Text of a 32-bit value in a base; a negative base means signed (a "-" for
// negative values), base 0 means 10; digits above 9 are lower-case letters.
// The text lies in a static buffer that the next call overwrites.
const char *numtext(int32_t value, int base);
// The same on the low 16 bits of the value.
const char *shorttext(int32_t value, int base);

// Appends the texts, up to a null one, to the destination; returns the new
// length (the end of the destination).
size_t catstr(std::string &dst, const char *text, ...);
// Appends text, the signed decimal of the low 16 bits of number, and tail.
size_t catshort(std::string &dst, const char *text, int32_t number, const char *tail);
// The same with all 32 bits of the number.
size_t catlong(std::string &dst, const char *text, int32_t number, const char *tail);
