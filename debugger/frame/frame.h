// Services of the debugger's frame: the command window's text, the run's
// messages in the status bar and the message boxes. The output sink lies with
// the command language (command/output.h); list nodes, the numbered message
// texts, the error box and the fatal end lie below (model/sink.h).
#pragma once
#include <cstddef>

#include "command/output.h"
#include "model/sink.h"

// Appends text to the command window, line by line; nothing when it is not
// open. Once more than CMDWINDOWLIMIT characters went in since the text was
// last replaced, the next line replaces the whole text.
enum { CMDWINDOWLIMIT = 53248 };
void WriteCommandWindow(const char *text);
// The text that no capture and no batch sink took (command/notify.h). The
// window takes it a whole line at a time; FlushCommandText puts in what a
// line not yet ended holds (at FlushOutput, the prompt, and any message to
// the window's edit). HoldCommandText (the command window's) makes sure a
// held piece goes in within a frame even when nothing else comes.
void ShowOutput(const char *text, int length);
void FlushCommandText(void);
void HoldCommandText(void);
// The prompt just written waits for a command (1), or a command began (0):
// text written while it waits goes on lines of its own before the prompt's.
void SetPromptWaiting(int waiting);
// The messages of a run while the command window is closed (its stop
// message): StartRunMessages forgets the last; RunEndStatus answers the
// left status text at the run's end, the last message line when there was
// one, else "Command"; CommandStatus puts "Command" back for the next
// command.
void StartRunMessages(void);
const char *RunEndStatus(void);
void CommandStatus(void);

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

// Hands the line to a loaded extension whose command word begins it: answers
// 1 when one took it.
int CallExtensionCommand(const char *line);
