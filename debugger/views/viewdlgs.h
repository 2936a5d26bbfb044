// The dialogs of the views' printing, search and path editing: SEARCH_DLG,
// ABORTPRNT and PATHEDIT, registered as resources of the given module (tev's).
#pragma once
#include "winapi.h"

// Registering again replaces the templates: each user calls it before it
// opens its dialog, so the templates are there whoever starts first.
void RegisterViewDialogs(HINSTANCE inst);
