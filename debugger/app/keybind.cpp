// Menu help in the status bar, the function-key bindings with their texts in
// the menu labels, and the KEYBIND dialog that edits them.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/messages.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"

// Turns function key presses into menu commands and menu selections into status bar texts. The
// bindings sit in one table of key by modifier state: the settings file fills it, the dialog edits
// it in place, and a key press looks up its cell and sends the id found there to the main window
// as a WM_COMMAND. A second table is the baseline that tells which menu labels need new key texts,
// and also the dialog's undo copy. Menu help for popups works only once their handles have been
// recorded; an item or popup then gives an id, and the id a text.
int KeyBindingTable[NKEYS][NKEYSTATES] = {{13001}};
// WriteMenuKeyTexts relabels only the cells that differ between this table and KeyBindingTable, so
// the two must be made equal only when the labels already match or are about to be compared
// afresh.
int KeyBindingCopy[NKEYS][NKEYSTATES] = {{13001}};

// NBINDABLE must equal the number of rows. A shorter list would be filled up with rows of id 0 and
// no name, and id 0 would match an empty cell in ShowKeySelection. The row numbers also serve as
// the positions in the dialog's list.
const BindableCommand BindableCommands[NBINDABLE] = {
    {130, "Application Map"},
    {621, "Browse Breakpoints"},
    {640, "Browse Files in Program"},
    {650, "Browse Functions in Program"},
    {360, "Browse Memory (Code or Data)"},
    {625, "Browse Sources"},
    {414, "Change Color for Active Breakpoints"},
    {415, "Change Color for Suspended Breakpoints"},
    {412, "Change Color for Assembler Highlight"},
    {413, "Change Color for Current Machine Instruction"},
    {416, "Change Color for Memory Highlight"},
    {411, "Change Color for Current C Instruction"},
    {421, "Change Color for C Comments"},
    {417, "Change Color for C Keywords"},
    {420, "Change Color for C Library Functions"},
    {422, "Change Color for Mnemonics (disassembly)"},
    {423, "Change Color for Preprocessor Directives"},
    {407, "Change all Fonts"},
    {409, "Change Font for Browser Windows"},
    {406, "Change Font for Command Window"},
    {402, "Change Font for disassembly Window"},
    {408, "Change Font for memory Windows"},
    {404, "Change Font for Monitor Window"},
    {403, "Change Font for Register Window"},
    {401, "Change Font for Source Windows"},
    {405, "Change Font for Stack Window"},
    {804, "Create a Complex Breakpoint"},
    {360, "Create Memory Window"},
    {620, "Display Source for Selected File"},
    {622, "Display Source for Selected Function"},
    {117, "Exit Tev"},
    {201, "Go. Resume Execution"},
    {212, "Go To Function Entry"},
    {202, "Go Until a Condition is Met"},
    {208, "Go from Reset"},
    {13001, "Help on TEV Usage"},
    {13002, "Help on C Language"},
    {13003, "Help on C Library"},
    {101, "Load File"},
    {103, "Load Program and Start Execution"},
    {133, "Load Layout"},
    {131, "Load Session"},
    {440, "Modify Path for Source Files"},
    {146, "Reload Segment"},
    {209, "Reset Target"},
    {107, "Restart"},
    {134, "Save Layout"},
    {132, "Save Session"},
    {1010, "Select File Performance Analysis"},
    {1014, "Show Chronology Function Wise"},
    {1001, "Show Performance Analysis"},
    {630, "Show Variables in Current Function"},
    {631, "Show Variables in Current File"},
    {632, "Show all Variables"},
    {382, "Show Variables in Brief Format"},
    {384, "Show Variables in Expanded Format"},
    {633, "Show Variables with Storage Class and Type"},
    {634, "Show Variables with Storage Class, Type and Value"},
    {635, "Show Variables with Storage Class, Type, Address and Value"},
    {203, "Step one C Instruction"},
    {204, "Step one Machine Instruction"},
    {205, "Step Over a C Function Call"},
    {206, "Step Until a Condition is Met"},
    {1002, "Zero Performance Analysis Data"},
};

namespace {

// One status text for one menu id. For example, 360 has two rows below, and MenuHelpText answers "
// Browse Memory (Code or Data) ", never the later " Create Memory Window ".
struct HelpRow {
  int id;
  const char *text;
};
// The first row of an id wins.
const HelpRow MenuHelpTable[] = {
    {101, " Load Program "},
    {146, " Reload Segment "},
    {130, " Browse Application Map "},
    {133, " Load Layout from file "},
    {134, " Save Layout in file "},
    {131, " Load Session "},
    {132, " Save Session "},
    {107, " Restart Program without Reloading "},
    {108, " Setup load Options (Code, Symbols, ...)"},
    {109, " Load Code And Symbols "},
    {110, " Load Symbols Only "},
    {113, " About Tev "},
    {112, " Save Configuration on Exit "},
    {111, " Save Configuration Now "},
    {117, " Exit Tev "},
    {621, " Browse Events "},
    {805, " Edit a Code Event "},
    {806, " Edit a Data Event "},
    {807, " Edit a Time Event "},
    {640, " Browse Files in Program "},
    {650, " Browse Functions in Program "},
    {360, " Browse Memory (Code or Data) "},
    {620, " Display Source for Selected File "},
    {622, " Display Source for Selected Function "},
    {626, " Browse Application "},
    {625, " Browse Sources "},
    {630, " Show Variables in Current Function "},
    {631, " Show Variables in Current File "},
    {632, " Show all Variables "},
    {633, " Show Variables with Storage Class and Type "},
    {634, " Show Variables with Storage Class, Type and Value "},
    {635, " Show Variables with Storage Class, Type, Address and Value "},
    {671, " Show Symbols by Value "},
    {672, " Show Symbols by Value "},
    {670, " Show Symbols for Selection "},
    {203, " Step one High Level Instruction "},
    {210, " Step Program Forever"},
    {211, " Step one Machine Instruction Interrupts Masked"},
    {204, " Step one Machine Instruction "},
    {213, " Step To Function Entry "},
    {212, " Go To Function Entry "},
    {205, " Step Over a C Function Call "},
    {206, " Step Until a Condition is Met "},
    {201, " Go. Resume Execution "},
    {202, " Go Until a Condition is Met "},
    {207, " Go from "},
    {208, " Go from Reset "},
    {463, "Set Binary Format "},
    {461, "Set Octal Format "},
    {460, "Set Decimal Format "},
    {462, "Set Hexaecimal Format "},
    {209, " Reset Target "},
    {414, " Change Color for Active Event "},
    {415, " Change Color for Suspended Event "},
    {412, " Change Color for Assembler Highlight "},
    {413, " Change Color for Current Machine Instruction "},
    {416, " Change Color for Memory Highlight "},
    {411, " Change Color for Current C Instruction "},
    {421, " Change Color for C Comments "},
    {417, " Change Color for C Keywords "},
    {420, " Change Color for C Library Functions "},
    {422, " Change Color for Mnemonics (disassembly) "},
    {423, " Change Color for Preprocessor Directives "},
    {407, " Change all Fonts "},
    {409, " Change Font for Browser Windows"},
    {406, " Change Font for Command Window"},
    {402, " Change Font for disassembly Window "},
    {408, " Change Font for memory Windows "},
    {404, " Change Font for Monitor Window "},
    {403, " Change Font for Register Window "},
    {401, " Change Font for Source Windows "},
    {405, " Change Font for Stack Window "},
    {1310, " Update Key Bindings "},
    {440, " Modify Path for Source Files "},
    {1, " Stop Program Execution "},
    {1010, " Select File Performance Analysis "},
    {1001, " Show Performance Analysis "},
    {1002, " Zero Performance Analysis Data "},
    {300, " Toggle Command Window "},
    {1200, " Toggle Terminal Window "},
    {320, " Toggle Disassembly Window "},
    {360, " Create Memory Window "},
    {310, " Toggle Register Window "},
    {340, " Toggle Monitor Window "},
    {330, " Toggle Stack Window "},
    {390, " Toggle Status Window "},
    {392, " Toggle Button Ribbon "},
    {382, " Show Variables in Brief Format "},
    {384, " Show Variables in Expanded Format "},
    {10000, " Toggle Chroma Coding "},
    {10014, " Add Address Information to Source Display "},
    {10013, " Remove Code Coverage Display "},
    {10010, " Add Code Coverage Display as Icon "},
    {10012, " Add Code Coverage Display (Execs) "},
    {10011, " Add Code Coverage Display (Timing)"},
    {13001, " Get Help on TEV Usage "},
    {193, " Position Windows Freely "},
    {190, " Cascade Windows "},
    {191, " Horizontal Windows Tiling"},
    {192, " Vertical Windows Tiling"},
    {13002, " Get Help on C Language "},
    {13003, " Get Help on C Library "},
    {19901, " File Menu "},
    {19902, " Handle Events "},
    {19903, " Browse Various Objects "},
    {19904, " Browse Sources in Program "},
    {19905, " Browse Variables in Various Formats "},
    {19906, " Define Format for Variable Browser "},
    {19911, " Debug Program "},
    {19916, " Set Up Various Options "},
    {19950, " Set Default Int Format for Display "},
    {19917, " Set Colors "},
    {19921, " Set Load Option (Code/Symbols) "},
    {19918, " Set Colors for Breakpoint Highlight "},
    {19919, " Set Colors for Chroma Coding "},
    {19920, " Set Fonts "},
    {19922, " Set Main Window Layout "},
    {19928, " View Windows "},
    {19930, " Show Variables "},
    {19951, " Select Information Added to Source Display "},
    {19952, " Select Coverage Info Format in Source Display "},
    {19935, " Browse Symbol List "},
    {19933, " Tools Interface"},
    {19931, " Help functions "},
    {214, " Start Data Refresh "},
    {215, " Set Frequency for Data Refresh "},
    {19953, " Target Specific Options"},
    {19954, " Ferrow Web Site "},
    {14000, " Goto Ferrow Web Site "},
};

// These serve both as the key names in the settings file and as the text shown in labels, so
// changing a spelling would orphan the bindings already saved.
const char *const keynames[NKEYS] = {"<F1>", "<F2>", "<F3>", "<F4>",  "<F5>",  "<F6>",
                                     "<F7>", "<F8>", "<F9>", "<F10>", "<F11>", "<F12>"};

// The bits add up to the column of KeyBindingTable: 0 plain, 1 Shift, 2 Ctrl, 3 both. The settings
// file stores its four numbers in the same order.
enum { STATE_SHIFT = 1, STATE_CTRL = 2 };

// The popups with their help ids, as the menu holds them.
struct PopupHelp {
  HMENU menu;
  int id;
};
// All handles are null until RememberMenuPopups has run.
PopupHelp popuphelp[15];

HMENU mainbar(void) { return guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr; }

std::string label(HMENU bar, int id) {
  // The first call only measures the text; the second one needs room for the terminating zero as
  // well, which the resize then drops.
  int n = GetMenuString(bar, id, nullptr, 0, MF_BYCOMMAND);
  if (n <= 0) return {};
  std::string s((size_t)n + 1, '\0');
  GetMenuString(bar, id, s.data(), n + 1, MF_BYCOMMAND);
  s.resize(strlen(s.c_str()));
  return s;
}

// The label without its key text: cut at the backspace, with the blank
// that stood before it, so that binding again gives the same label.
std::string plainlabel(const std::string &s) {
  size_t bs = s.find('\b');
  if (bs == std::string::npos) return s;
  // Only one blank goes, the one WriteMenuKeyTexts puts in: "Go \b<F5>" has its backspace at 3,
  // the blank moves the cut to 2, and "Go" is left.
  if (bs > 0 && s[bs - 1] == ' ') bs--;
  return s.substr(0, bs);
}

void relabel(HMENU bar, int id, const std::string &text) {
  if (!bar || !id) return;
  // A bindable command need not be in the menu; the state is then -1 and there is nothing to
  // relabel. ModifyMenu replaces the item's flags along with its text, so greying and check mark
  // are read first and passed back in, or a new key text would enable or uncheck the item.
  UINT state = GetMenuState(bar, id, MF_BYCOMMAND);
  if (state == (UINT)-1) return;
  ModifyMenu(bar, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id, text.c_str());
}

// The key counts from 0 here, unlike the dialog's selection: key 4 with state 3 gives
// "<Shift><Ctrl><F5>".
std::string keytext(int key, int state) {
  std::string t;
  if (state & STATE_SHIFT) t += "<Shift>";
  if (state & STATE_CTRL) t += "<Ctrl>";
  return t + keynames[key];
}

int currentstate(void) {
  int s = 0;
  // A negative value means the key is down; the low bit is only the toggle state and must not
  // count.
  if (GetKeyState(VK_SHIFT) < 0) s |= STATE_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) s |= STATE_CTRL;
  return s;
}

// The KEYBIND dialog's selection.
struct KeySelection {
  int key;   // 0 none, else 1..12
  // Toggled by the dialog's own controls, not read from the keyboard's Shift and Ctrl.
  int shift, ctrl;
  // What EnterDialogHelp answered, handed back to LeaveDialogHelp on either way out of the dialog.
  WORD savedhelp;
};
KeySelection keysel;

// Needs a selected key, since key 0 would index row -1; callers test keysel.key first. The
// reference leads into the live table, so an assignment through it changes the binding at once.
// Key 5 with Ctrl is the cell [4][2].
int &selectedcell(void) { return KeyBindingTable[keysel.key - 1][(keysel.shift ? 1 : 0) + (keysel.ctrl ? 2 : 0)]; }

void ShowKeySelection(HWND dlg) {
  std::string t;
  if (keysel.key) {
    if (keysel.shift) t += "<Shift>";
    if (keysel.ctrl) t += "<Ctrl>";
    t += keynames[keysel.key - 1];
  }
  SetDlgItemText(dlg, 401, t.c_str());
  // Row -1 clears the list's selection. That is the result with no key chosen, with an empty cell,
  // and with an id that BindableCommands lacks.
  int row = -1;
  if (keysel.key)
    for (int i = 0; i < NBINDABLE; i++)
      if (BindableCommands[i].id == selectedcell()) {
        // The first row of an id is shown: a key bound through "Create Memory Window" comes up as
        // "Browse Memory (Code or Data)", as both are 360.
        row = i;
        break;
      }
  SendDlgItemMessage(dlg, 402, CB_SETCURSEL, (WPARAM)row, 0);
}

void paintframes(HWND dlg) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint must both run, since they mark the window as painted; otherwise
  // WM_PAINT would keep coming.
  HDC dc = BeginPaint(dlg, &ps);
  RECT c;
  GetClientRect(dlg, &c);
  RECT sunken{c.left + 3, c.top + 3, c.right - 4, c.bottom - 4};
  DrawFrame3D(dc, &sunken, 1);
  // Each frame is inset from the one before: a client area of 200 by 100 gives 3,3 to 196,96 and
  // then 7,7 to 191,91.
  RECT raised{sunken.left + 4, sunken.top + 4, sunken.right - 5, sunken.bottom - 5};
  DrawFrame3D(dc, &raised, 0);
  EndPaint(dlg, &ps);
}

void selectkey(HWND dlg, int key) {
  keysel.key = key;
  ShowKeySelection(dlg);
}

// Edits KeyBindingTable directly and keeps the state before the dialog in KeyBindingCopy. It ends
// with 1 for accepted changes and 0 for cancelled ones, which EditKeyBindings relies on.
INT_PTR CALLBACK KeyBindProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      keysel = KeySelection{0, 0, 0, EnterDialogHelp(12)};
      for (const BindableCommand &c : BindableCommands)
        SendDlgItemMessage(dlg, 402, CB_ADDSTRING, 0, (LPARAM)c.name);
      // Taken before any edit: cancelling copies it back, and accepting compares against it to
      // find the changed cells.
      memcpy(KeyBindingCopy, KeyBindingTable, sizeof KeyBindingTable);
      return TRUE;
    case WM_PAINT:
      paintframes(dlg);
      return TRUE;
    case WM_KEYDOWN:
    // F10 arrives as a system key, so without this case it could not be picked by pressing it.
    case WM_SYSKEYDOWN:
      if (wp >= VK_F1 && wp <= VK_F12) {
        selectkey(dlg, (int)(wp - VK_F1) + 1);
        return TRUE;
      }
      break;
    case WM_COMMAND: {
      int id = LOWORD(wp);
      // The twelve key buttons in a row: 110 selects key 1, 121 key 12.
      if (id >= 110 && id <= 121) {
        selectkey(dlg, id - 109);
        return TRUE;
      }
      switch (id) {
        case 300:
          keysel.shift = !keysel.shift;
          ShowKeySelection(dlg);
          return TRUE;
        case 200:
          keysel.ctrl = !keysel.ctrl;
          ShowKeySelection(dlg);
          return TRUE;
        case 402:
          // Choosing a command binds nothing yet; the binding is made by 405.
          if (HIWORD(wp) == CBN_SELCHANGE && !keysel.key) puterr("No Key Selected", nullptr);
          return TRUE;
        case 405: {
          if (!keysel.key) {
            puterr("No Key Selected", nullptr);
            return TRUE;
          }
          int row = (int)SendDlgItemMessage(dlg, 402, CB_GETCURSEL, 0, 0);
          if (row < 0 || row >= NBINDABLE) return TRUE;
          int &cell = selectedcell();
          // The replaced command loses its key text here, because WriteMenuKeyTexts gives a filled
          // cell's text to the new command and does not touch the old one. It must happen before
          // the cell is overwritten.
          if (cell) relabel(mainbar(), cell, plainlabel(label(mainbar(), cell)));
          cell = BindableCommands[row].id;
          return TRUE;
        }
        case 406:
          if (!keysel.key) {
            puterr("No Key Selected", nullptr);
            return TRUE;
          }
          // The label stays as it is for now; if the cell is still empty on acceptance,
          // WriteMenuKeyTexts finds the old id in KeyBindingCopy and takes the key text off.
          selectedcell() = 0;
          ShowKeySelection(dlg);
          return TRUE;
        case 100:
          LeaveDialogHelp(keysel.savedhelp);
          EndDialog(dlg, 1);
          return TRUE;
        case 101:
        // IDCANCEL is what Escape sends, so it does the same as the dialog's own 101.
        case IDCANCEL:
          memcpy(KeyBindingTable, KeyBindingCopy, sizeof KeyBindingTable);
          LeaveDialogHelp(keysel.savedhelp);
          EndDialog(dlg, 0);
          return TRUE;
      }
      break;
    }
  }
  // FALSE leaves the message to the dialog's default handling.
  return FALSE;
}

}  // namespace

void ResetKeyBindings(void) {
  memset(KeyBindingTable, 0, sizeof KeyBindingTable);
  KeyBindingTable[0][0] = 13001;   // F1: help on the debugger
  // With both tables equal no cell counts as changed; bindings read from the file afterwards do,
  // and get their label texts from WriteMenuKeyTexts.
  memcpy(KeyBindingCopy, KeyBindingTable, sizeof KeyBindingTable);
}

// ----------------------------------------------------------------- menu help
void RememberMenuPopups(void) {
  const MainMenus &m = mainmenus;
  const PopupHelp list[] = {{m.file, 19901},       {m.events, 19902},     {m.browse, 19903},
                            {m.variables, 19905},  {m.varformat, 19906},  {m.debug, 19911},
                            {m.setup, 19916},      {m.loadoption, 19921}, {m.colors, 19917},
                            {m.colorevents, 19918}, {m.fonts, 19920},     {m.show, 19928},
                            {m.srcinfo, 19951},    {m.coverage, 19952},   {m.target, 19953}};
  // The copy below fills the whole array, so a popup added to the list needs a larger popuphelp
  // too.
  static_assert(sizeof list / sizeof *list == sizeof popuphelp / sizeof *popuphelp, "every popup");
  memcpy(popuphelp, list, sizeof list);
}

const char *MenuHelpText(int id) {
  for (const HelpRow &r : MenuHelpTable)
    if (r.id == id) return r.text;
  return nullptr;
}

void MenuSelectHelp(HWND h, WPARAM wp, HMENU menu) {
  UINT flags = HIWORD(wp);
  int id = 0;
  // Flags of 0xFFFF mean the menu was closed. This test has to come first, because that value also
  // has the MF_POPUP bit set.
  if (flags == 0xFFFF) {
    id = 0;
  } else if (flags & MF_POPUP) {
    // For a popup the low word is its position in the menu, not an id, so the submenu's handle is
    // looked up and matched. A popup that is not recorded keeps id 0 and shows " Command ".
    HMENU sub = menu ? GetSubMenu(menu, LOWORD(wp)) : nullptr;
    for (const PopupHelp &p : popuphelp)
      if (sub && p.menu == sub) id = p.id;
  } else {
    id = LOWORD(wp);
  }
  ShowMenuHelp(h, id);
}

void ShowMenuHelp(HWND, int id) {
  // During a run the left status text is not overwritten by menu help.
  if (runstate.running) return;
  const char *text = id ? MenuHelpText(id) : nullptr;
  LeftStatus(text && *text ? text : " Command ");
}

// -------------------------------------------------------------- key bindings
void ReadKeyBindings(void) {
  for (int k = 0; k < NKEYS; k++) {
    char v[126] = "";
    GetPrivateProfileString("KeyBindings", keynames[k], "", v, sizeof v, INIFILE);
    // A missing entry leaves the key's bindings as they were. Fields are stored as they are read,
    // so "201,202" sets the plain and Shift cells and keeps the two Ctrl cells.
    if (v[0]) sscanf(v, "%d,%d,%d,%d", &KeyBindingTable[k][0], &KeyBindingTable[k][1], &KeyBindingTable[k][2],
                     &KeyBindingTable[k][3]);
  }
}

void WriteKeyBindings(void) {
  for (int k = 0; k < NKEYS; k++) {
    // Four ints of at most 11 characters, three commas and the zero take 48 bytes.
    char v[64];
    snprintf(v, sizeof v, "%d,%d,%d,%d", KeyBindingTable[k][0], KeyBindingTable[k][1], KeyBindingTable[k][2],
             KeyBindingTable[k][3]);
    // Empty cells are written as 0, so a key cleared by the user, F1 included, stays cleared when
    // read back.
    WriteSetting("KeyBindings", keynames[k], v);
  }
}

void WriteMenuKeyTexts(void) {
  HMENU bar = mainbar();
  if (!bar) return;
  for (int k = 0; k < NKEYS; k++)
    for (int s = 0; s < NKEYSTATES; s++) {
      int cell = KeyBindingTable[k][s], old = KeyBindingCopy[k][s];
      if (cell == old) continue;
      // An emptied cell names no command, so the label to clean is that of the id it held before.
      int id = cell ? cell : old;
      std::string text = plainlabel(label(bar, id));
      // The old key text was cut first, so texts never pile up. If one command gets several
      // changed cells, the last in the scan stays in its label: F5 and then Shift with F7 leave
      // "<Shift><F7>".
      if (cell) text += " \b" + keytext(k, s);
      relabel(bar, id, text);
    }
  // From here on the labels count as written for the current bindings, and a second call changes
  // nothing.
  memcpy(KeyBindingCopy, KeyBindingTable, sizeof KeyBindingTable);
  DrawMenuBar(guiwnds.mainwnd);
}

void EditKeyBindings(void) {
  // Any other result, a cancelled dialog or one that could not open, leaves the menu texts alone.
  // The settings file is not touched here; that takes WriteKeyBindings.
  if (DialogBox(FrameInstance(), "KEYBIND", guiwnds.mainwnd, KeyBindProc) == 1) WriteMenuKeyTexts();
}

namespace {
// A key's command; the help from a key tells of the view the key was typed in.
void runbinding(int id) {
  // SendMessage returns only after the main window has handled the command.
  if (id == 13001) ShowContextHelp();
  else SendMessage(guiwnds.mainwnd, WM_COMMAND, id, 0);
}
}  // namespace

extern "C" void FunctionKey(int vkey) {
  if (vkey < VK_F1 || vkey > VK_F12 || !guiwnds.mainwnd) return;
  // The range test above keeps the row within 0 to 11; an id of 0 means the key has no binding in
  // this state.
  int id = KeyBindingTable[vkey - VK_F1][currentstate()];
  if (id) runbinding(id);
}

int FunctionKeyF10(void) {
  // Row 9 is F10, as F1 is row 0. The answer is 1 only when a command was run, so the caller can
  // tell a bound F10 from an unbound one.
  int id = KeyBindingTable[9][currentstate()];
  if (!id || !guiwnds.mainwnd) return 0;
  runbinding(id);
  return 1;
}

// The text is held in one static string, so the pointer is good only until the next call that
// finds a key. The id must not be 0, which would match the first empty cell.
extern "C" const char *KeyTextFor(int id) {
  static std::string text;
  // Among one key's states the plain one is preferred, then Ctrl, Shift and both. The key comes
  // first, though: Shift with F2 is found before a plain F3.
  static const int order[NKEYSTATES] = {0, STATE_CTRL, STATE_SHIFT, STATE_SHIFT | STATE_CTRL};
  for (int k = 0; k < NKEYS; k++)
    for (int s : order)
      if (KeyBindingTable[k][s] == id) {
        text = keytext(k, s);
        return text.c_str();
      }
  return nullptr;
}
