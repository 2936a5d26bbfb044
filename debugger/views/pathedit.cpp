// The path editor PATHEDIT.
#include "views/srcfile.h"

// The editor is not built yet: it answers as cancelled, so that a search
// that asked about the path gives up.
int ShowPathDialog(void) { return 0; }
