// Mask bits of a memory hook beside the API's HOOK_READ and HOOK_WRITE
// (apirecords.h): an access is tested by its first address, unless
// HOOK_OVERLAP is set; then every access that reaches into the hook's range
// is seen, so that a word store over a watched byte changes what a display
// of that byte shows. HOOK_SHOWN marks a write hook that only shows what
// its bytes (64 at most) hold: while a go runs in stretches it is not told
// of each store, but once at a stretch's end when its bytes changed (a
// panel's item on a byte that a loop writes at every lap would otherwise
// cost many times the loop).
#pragma once

enum { HOOK_OVERLAP = 4, HOOK_SHOWN = 8 };
