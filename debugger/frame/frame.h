// Services of the debugger's frame: the message boxes. The command window's
// text and the run's messages in the status bar lie with the main window
// (app/mainframe.h); the output sink lies with
// the command language (command/output.h); list nodes, the numbered message
// texts, the error box and the fatal end lie below (model/sink.h).
#pragma once
#include <cstddef>

#include "command/output.h"
#include "model/sink.h"

// The message boxes. Texts are joined whole. Without a display a box prints
// its caption and text on the error output and takes its default button.
// ErrorBox (model/sink.h) shows the "Error" box through the frame's.
// Caption "Info"; answers 0.
int InfoBox(const char *text, ...);
// Caption "Error" with Yes and No: 1 for Yes, else 0.
int ErrorYesNoBox(const char *text, ...);
void WarningBox(const char *text);
// Replaces the presentation of these boxes (engine tests read them); the
// default button answers.
typedef void (*MessageBoxHook)(const char *caption, const char *text);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
