// The debugger's own control classes for its dialogs (and for extension
// dialogs that name them): GAUGE, a red rectangle its owner sizes, and
// subclasses of the standard LISTBOX, BUTTON, EDIT and STATIC classes that
// filter input or draw a 3D look. Each subclass keeps the standard class's
// procedure for every message it does not take.
#pragma once
#include "winapi.h"

// One registration of the start-up sequence: the function and the text
// puterr reports when it answers 0.
struct ClassRegistration {
  const char *failure;
  ATOM (*reg)(void);
};
// The custom controls in start-up order (DISABLEDBOX, GROUP3D, GENEDIT,
// HEXEDIT, READEDIT, MASKEDIT, NUMEDIT, TEXT3D); GAUGE comes later in the
// sequence, after the symbol browser.
enum { NCUSTOMCTLS = 8 };
extern const ClassRegistration customctlregs[NCUSTOMCTLS];
extern const ClassRegistration gaugereg;
// Walks registrations in order; at the first that fails reports its text
// through puterr and answers 0 (the rest are not tried). Answers 1 when all
// succeeded.
int RegisterClassTable(const ClassRegistration *table, int count);

// Each answers the atom, or 0 when the class could not be registered; the
// instance is the frame's.
ATOM RegisterDisabledBoxClass(void);
ATOM RegisterGroup3DClass(void);
ATOM RegisterGenEditClass(void);
ATOM RegisterHexEditClass(void);
ATOM RegisterReadEditClass(void);
ATOM RegisterMaskEditClass(void);
ATOM RegisterNumEditClass(void);
ATOM RegisterText3DClass(void);
ATOM RegisterGaugeClass(void);

// At exit: the eight subclasses in shutdown order (TEXT3D, GROUP3D, GENEDIT,
// HEXEDIT, READEDIT, MASKEDIT, NUMEDIT, DISABLEDBOX), each only when it was
// registered; GAUGE later, which also deletes its brush.
void UnregisterCustomControls(void);
void UnregisterGaugeClass(void);
