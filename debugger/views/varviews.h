// The windows that show variables as trees of variable items: the locals
// and globals windows (TEVOHOST/TEVLOCS/LOCSTREE, TEVGHOST/TEVGLOBS/GLOBSTREE)
// and the variables browsers (TEVVHOST/TEVVARS/VARTREE). Their refresh after
// commands and stops and the rebuild around a load are in viewsvc.h.
#pragma once

struct VarPaneState;

// Locals and globals windows (menu items and bar buttons 335 and 336).
int RegisterLocalsGlobalsClasses(void);
void UnregisterLocalsGlobalsClasses(void);
void ToggleLocalsWindow(void);
void ToggleGlobalsWindow(void);
// The function of the pane's core's selected frame: its parameters, and its
// locals once the frame is set up.
void FillLocalsPane(VarPaneState *state);
// The program model is freed: the panes let go of every record (the globals
// fill again at the next refresh).
void ForgetScopeVariables(void);

// Variables browsers: 630 current function, 631 current file, 632 the
// application, with the options of the Format choice (values, locations).
int RegisterVariablesWindowClass(void);
void UnregisterVariablesWindowClass(void);
void OpenVariablesBrowser(int scope, int showvalues, int showlocations);
// 382 Brief, 383 Standard, 384 Full: the current-function browser with
// those options, the item checked.
void BrowseFunctionVariables(int id);
// Every browser (and its host) goes.
void CloseVariablesWindows(void);
