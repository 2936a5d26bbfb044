// A memory hook's mask bit beside the API's HOOK_READ and HOOK_WRITE
// (apirecords.h): an access is tested by its first address, unless
// HOOK_OVERLAP is set; then every access that reaches into the hook's range
// is seen, so that a word store over a watched byte changes what a display
// of that byte shows.
#pragma once

enum { HOOK_OVERLAP = 4 };
