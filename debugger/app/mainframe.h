// The windowed debugger: start-up and shutdown, the main frame with its
// menus, button bar, status bar, menu help and key bindings, and the
// command window.
#pragma once
#include <cstdint>
#include <string>

#include "winapi.h"

// ------------------------------------------------------ start-up and shutdown
// The windowed debugger's main: the command line is the options and the
// program words as one text (arguments with blanks in double quotes).
// Answers the exit code.
int TevWinMain(const char *cmdline, int showcmd);
// Joins program arguments into such a command line.
std::string JoinCommandLine(int argc, char **argv);
// Removes and dispatches every pending message; the MDI client's system
// accelerators take theirs first. Answers 0.
int PumpMDIMessages(void);
// The program's folder, ending with its separator.
void SetProgramDir(void);
extern std::string tevdir;
LRESULT CALLBACK MsgFilterHook(int code, WPARAM wp, LPARAM lp);

// What start-up read from the options.
struct StartState {
  int splash;       // show the splash window
  int visible;      // 0: the main frame starts minimised
  int showcmd;      // the show command of the first showing
  std::string startfile;   // -i
};
extern StartState startstate;
// The first pass over the options: -b, -m and -v only.
void ScanEarlyOptions(const char *cmdline);
// The second pass: every option in order; answers the program words left
// over (empty when none, or when an illegal option ended the pass).
std::string ApplyOptions(const char *cmdline);

// ------------------------------------------------------------- main frame
int CreateMainWindow(void);
void CreateMainSourceView(int create, int atstart);
void LayoutMainWindow(int withbars);
// A frame rectangle from a file or the settings made usable: at least the
// frame's smallest size, at most the screen's, and on the screen.
RECT FitMainRect(RECT r);
// Moves the main window to a rectangle as FitMainRect makes it (restored).
void PlaceMainWindow(RECT r);
void SetMainTitle(const char *text);
LRESULT CALLBACK MainWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// A close that came during a go of this thread and waits for its end:
// answers true once, when the go has ended and the close is due.
bool TakeOwedClose(void);
LRESULT MainCommand(UINT msg, HWND h, WPARAM wp, LPARAM lp);
// Before a load, a restart or a reset: the disassembly window gives way when
// there is no main source view, and both are repainted.
void PrepareViewsForLoad(void);
// The variables browser's format: the checked item and its flags.
struct VarFormat {
  int item;   // 633..635
  int full, standard;
};
extern VarFormat varformat;

// -------------------------------------------------------- the resources
// MDITEVMENU, the popup menus, CMD_MENU, KEYBIND, the icons and the button
// and coverage bitmaps, under the instance.
void RegisterTevResources(HINSTANCE inst);
// The twelve popup menus that start-up loads, in their order.
extern const char *const popupnames[12];

// ------------------------------------------------ button bar and status bar
HWND CreateButtonBar(void);
// The button bar while the target runs (Stop enabled, the run buttons
// greyed) and after.
void SetRunButtons(int running);
// The left part of the status bar.
void SetStatusText(const char *text);
// Answers a tooltip request of the bar; 1 when the notification was one.
int ButtonBarTooltip(LPARAM lp);
void SetButtonState(int id, int enabled);
void CheckBarButton(int id, int checked);
HWND ShowStatusBar(int on);
void SetStatusParts(void);
const char *ButtonTooltipText(int id);

// Hands the line to a loaded extension whose command word begins it: answers
// 1 when one took it.
int CallExtensionCommand(const char *line);

// ----------------------------------------------- menu help and key bindings
void RememberMenuPopups(void);
void MenuSelectHelp(HWND h, WPARAM wp, HMENU menu);
void ShowMenuHelp(HWND h, int id);
// The status text of a help id, or null when the table has no row for it.
const char *MenuHelpText(int id);
enum { NKEYS = 12, NKEYSTATES = 4 };
extern int KeyBindingTable[NKEYS][NKEYSTATES];
extern int KeyBindingCopy[NKEYS][NKEYSTATES];
// Back to the built-in bindings (F1: help) in both tables.
void ResetKeyBindings(void);
void ReadKeyBindings(void);
void WriteKeyBindings(void);
void WriteMenuKeyTexts(void);
void EditKeyBindings(void);
int FunctionKeyF10(void);
// The usage help at the topic of the view that has the focus (a source
// window, or one of the other views), else at its contents: what the help
// key opens.
void ShowContextHelp(void);
extern "C" const char *KeyTextFor(int id);
struct BindableCommand {
  int id;
  const char *name;
};
enum { NBINDABLE = 64 };
extern const BindableCommand BindableCommands[NBINDABLE];

// --------------------------------------------------------- command window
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

void SetCommandFont(void);
HWND ShowCommandWindow(int show);
// Paints what the command window owes after commands that wrote into it.
void FlushCommandWindow(void);
ATOM RegisterCommandWindowClass(void);
void UnregisterCommandWindowClass(void);
void AddCommandHistory(const char *text);
void ChooseCommandFile(HWND pane, int input);
// The history's length; ClearCommandHistory forgets it (a new run).
int CommandHistoryCount(void);
void ClearCommandHistory(void);
