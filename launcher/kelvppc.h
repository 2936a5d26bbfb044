// The entry of the IDE library that kelvppc starts (KELVDLL, beside it).
#pragma once
#include "winapi.h"

extern "C" {
typedef int (*KelvWinMainProc)(HMODULE ide, HINSTANCE instance, HINSTANCE previous, HMODULE exe, char *commandline,
                               int show, int n7, const char *s8, const char *s9, const char *ini, const char *s11,
                               const char *s12, const char *s13, const char *s14, int n15, const char *s16,
                               const char *s17, const char *s18, int n19, int n20, int n21);
}
