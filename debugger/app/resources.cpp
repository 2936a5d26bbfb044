// tev's resources: the main menu, the popup menus of the views, the command
// window's menu, the key binding dialog, the icons and the button bitmaps.
// Menus are written as indented outlines (two blanks a level): "ID text" is
// an item, "-" a separator, any other text a popup; "|c", "|g" and "|r" at
// the end check, grey or right-justify the entry.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/exthost.h"
#include "app/mainframe.h"
#include "views/loaddlg.h"
#include "views/projwin.h"

// Holds the program's menus, dialogs and small images as data and code, and registers each under
// the name by which windows load it. RegisterTevResources at the end is the way in: it sends the
// menu outlines through registeroutline, which turns text into menu records, passes the dialog
// templates on as they stand, and has the images drawn pixel by pixel in memory. Menu entries and
// dialog controls are tied to their handlers by number alone. The names here pair by index with
// the outlines array in RegisterTevResources, so both lists must change together.
const char *const popupnames[12] = {"DATAPOPUP", "GDATAPOPUP", "MONPOPUP",    "RBKPTPOPUP", "BKPTPOPUP", "CLINEPOPUP",
                                    "FUNCPOPUP", "FMTPOPUP",   "MINFMTPOPUP", "VARPOPUP",   "ASMPOPUP",  "LBLPOPUP"};

namespace {

// Positions matter: the run-state greying, the recent files, the views and
// the extensions find entries by them.
const char kMainMenu[] =
    "&File\n"
    "  101 &Load  (Code and Symbols)\n"
    "  103 Load and S&tart...\n"
    "  104 Start &From...\n"
    "  189 R&eload\n"
    "  146 &Reload Segment\n"
    "  -\n"
    "  130 Application &Map\n"
    "  -\n"
    "  133 Load La&yout\n"
    "  134 Sa&ve Layout\n"
    "  131 L&oad Session\n"
    "  132 Save &Session\n"
    "  -\n"
    "  113 &About\n"
    "  117 E&xit\n"
    "&Events\n"
    "  621 &Browse\n"
    "  -\n"
    "  805 &Code Event...\n"
    "  806 &Data Event...\n"
    "&Browse\n"
    "  621 &Events\n"
    "  -\n"
    "  640 File &List\n"
    "  620 &File...\n"
    "  -\n"
    "  650 F&unction List\n"
    "  622 Fu&nction...\n"
    "  -\n"
    "  625 &Any Source...\n"
    "  -\n"
    "  360 &Memory...\n"
    "  -\n"
    "  &Variables\n"
    "    630 in &Current function\n"
    "    631 in current &File\n"
    "    632 in &Global list\n"
    "    F&ormat\n"
    "      633 &Brief\n"
    "      634 &Standard|c\n"
    "      635 &Full\n"
    "  -\n"
    "  S&ymbols List\n"
    "    671 By &Address\n"
    "    672 By &Name\n"
    "  670 &Symbols...\n"
    "  -\n"
    "  130 Ma&p\n"
    "&Debug\n"
    "  107 &Restart\n"
    "  209 R&eset\n"
    "  -\n"
    "  203 &Step\n"
    "  204 Step &Instruction\n"
    "  205 Step &Over\n"
    "  206 Step &Until...\n"
    "  213 Step to Functio&n Entry\n"
    "  -\n"
    "  201 &Go\n"
    "  202 Go &Till...\n"
    "  212 Go to &Function Entry\n"
    "  208 Go fro&m Reset\n"
    "  -\n"
    "  210 &Animate\n"
    "Setu&p\n"
    "  Load &Options  (Code and Symbols)\n"
    "    110 &Symbols Only\n"
    "    109 &Code and Symbols|c\n"
    "  -\n"
    "  &Colors\n"
    "    &Events\n"
    "      414 &Active\n"
    "      415 &Suspended\n"
    "    412 &Disassembly\n"
    "    413 &Instruction\n"
    "    416 &Memory\n"
    "    411 S&ource\n"
    "    426 Sea&rch\n"
    "    S&yntax Coloring\n"
    "      421 C &Comments\n"
    "      417 C &Keyword\n"
    "      420 C &Library function\n"
    "      422 &Mnemonics\n"
    "      423 &Preprocessor\n"
    "  &Fonts\n"
    "    407 &All\n"
    "    409 &Browser\n"
    "    406 &Command\n"
    "    402 &Disassembly\n"
    "    408 &Memory\n"
    "    404 M&onitors\n"
    "    403 &Registers\n"
    "    401 &Source\n"
    "    405 S&tack\n"
    "  -\n"
    "  1310 &Key Binding...\n"
    "  -\n"
    "  440 &Path...\n"
    "  Default &Int Format\n"
    "    463 &Binary\n"
    "    460 &Decimal|c\n"
    "    461 &Octal\n"
    "    462 &Hexadecimal\n"
    "  -\n"
    "  111 Sa&ve Configuration\n"
    "  112 Save Configuration on &Exit|c\n"
    "&Target\n"
    "  209 &Reset\n"
    "S&how\n"
    "  300 &Command\n"
    "  301 &Project Tree|c\n"
    "  -\n"
    "  320 &Disassembly\n"
    "  360 &Memory...\n"
    "  340 M&onitors\n"
    "  310 &Registers\n"
    "  330 &Stack\n"
    "  335 &Locals\n"
    "  336 &Globals\n"
    "  -\n"
    "  10000 S&yntax Coloring|c\n"
    "  Source &Information\n"
    "    10014 &Address\n"
    "    Code &Coverage\n"
    "      10013 &None\n"
    "      10010 &Iconic|c\n"
    "      10012 &Executions\n"
    "      10011 &Timing\n"
    "&Windows\n"
    "  193 &Free\n"
    "  190 &Cascade|c\n"
    "  191 &Horizontal Tile\n"
    "  192 &Vertical Tile\n"
    "E&xtensions\n"
    "  1352 Extensions Path\n"
    "  1350 Show Available &Extensions\n"
    "  1351 Show C&urrent Extensions\n"
    "  -\n"
    "  1360 &IO Registers|g\n"
    "He&lp|r\n"
    "  13001 &Help on TEV Usage \b<F1>\n"
    "  13002 Help on &C Language\n"
    "  13003 Help on C &Library\n"
    "  -\n"
    "  113 &About Tev...\n"
    "  -\n"
    "  Ferrow &Web Site\n"
    "    14000 &Goto Ferrow Web Site\n";

// The unindented title is the bar entry and the lines below it are the popup's items. 903 is used
// again in kFuncPopup, so a handler of that number has to know which kind of name was clicked.
const char kVarPopup[] =
    "Variable\n"
    "  903 &Info\n"
    "  901 &Evaluate\n"
    "  902 &Monitor\n"
    "  906 &Update\n"
    "  -\n"
    "  913 A&ccess Break\n"
    "  914 &Read Break\n"
    "  915 &Write Break\n";

const char kFuncPopup[] =
    "Function\n"
    "  903 &Info\n";

// A menu command carries nothing but its number, so each pair of action and size needs its own:
// 921 to 923 evaluate, 924 to 926 update, 927 to 929 monitor, each in the order byte, word, long.
const char kAsmPopup[] =
    "Assembler Variable\n"
    "  920 Address &of\n"
    "  &Evaluate as...\n"
    "    921 &Byte\n"
    "    922 &Word\n"
    "    923 &Long\n"
    "  &Monitor as...\n"
    "    927 &Byte\n"
    "    928 &Word\n"
    "    929 &Long\n"
    "  &Update as...\n"
    "    924 &Byte\n"
    "    925 &Word\n"
    "    926 &Long\n"
    "  932 Set &Breakpoint\n"
    "  933 Set &Watchpoint\n"
    "  930 Show &Code\n"
    "  931 Show &Data\n";

// Numbered as kAsmPopup plus 40 where the two share an entry: 921 becomes 961 and 930 becomes 970.
// There is no Update group, so 964 to 966 do not occur. The data events run 974 to 976, 977 to 979
// and then 981 to 983; 980 is left out, so the third group cannot be reached by adding 3 to the
// second.
const char kLblPopup[] =
    "Label Variable\n"
    "  960 Address &of\n"
    "  &Evaluate as...\n"
    "    961 &Byte\n"
    "    962 &Word\n"
    "    963 &Long\n"
    "  &Monitor as...\n"
    "    967 &Byte\n"
    "    968 &Word\n"
    "    969 &Long\n"
    "  972 Set &Breakpoint\n"
    "  973 Set &Watchpoint\n"
    "  D&ata Event...\n"
    "    &Acess\n"
    "      974 &Byte\n"
    "      975 &Word\n"
    "      976 &Long\n"
    "    &Read\n"
    "      977 &Byte\n"
    "      978 &Word\n"
    "      979 &Long\n"
    "    &Write\n"
    "      981 &Byte\n"
    "      982 &Word\n"
    "      983 &Long\n"
    "  970 Show &Code\n"
    "  971 Show &Data\n";

const char kBkptPopup[] =
    "Event\n"
    "  801 &On/Off\n"
    "  802 &Delete\n"
    "  803 &Edit\n"
    "  808 &Show\n";

// kBkptPopup without its Show entry; the numbers are the same, so one set of handlers can serve
// both.
const char kRBkptPopup[] =
    "Event\n"
    "  801 &On/Off\n"
    "  802 &Delete\n"
    "  803 &Edit\n";

// 801 to 803 are the numbers of the event popups, here offered for the event on a source line.
const char kCLinePopup[] =
    "Line\n"
    "  804 &Set Breakpoint\n"
    "  -\n"
    "  801 &On/Off\n"
    "  802 &Delete\n"
    "  803 &Edit\n"
    "  -\n"
    "  820 Address &of\n";

// The four blanks put these entries at depth 2, so the macro fits only below a popup line indented
// by two. The numbers do not follow the order shown: Binary is 352, between 344 and 345, so a
// format cannot be worked out from its position.
#define DATAFORMATS          \
  "    344 &Character\n"     \
  "    352 &Binary\n"        \
  "    345 &Octal\n"         \
  "    346 &Decimal\n"       \
  "    347 &Unsigned\n"      \
  "    348 &Hexadecimal\n"   \
  "    349 &String\n"

const char kDataPopup[] =
    "Data\n"
    "  &Format\n" DATAFORMATS
    "  350 &Update\n";

// 701 is also the Ok button in the dialogs below. They do not collide, because a dialog's controls
// report to the dialog and a menu to the window that owns it.
const char kGDataPopup[] =
    "Data\n"
    "  &Format\n" DATAFORMATS
    "  350 &Update\n"
    "  -\n"
    "  701 &Info\n";

// The four blanks before the separator place it inside Format, between its own "Address of" and
// the shared formats.
const char kMonPopup[] =
    "Monitor\n"
    "  341 Address &of\n"
    "  342 &Delete\n"
    "  &Format\n"
    "    343 &Address of\n"
    "    -\n" DATAFORMATS
    "  350 &Update\n"
    "  -\n"
    "  353 Delete &All\n";

// Two blanks here, not four as in DATAFORMATS: these formats stand directly in the popup, not in a
// submenu of it.
#define VARFORMATS       \
  "  710 &Character\n"   \
  "  717 &Binary\n"      \
  "  711 &Octal\n"       \
  "  712 &Decimal\n"     \
  "  713 &Unsigned\n"    \
  "  714 &Hexadecimal\n"

const char kFmtPopup[] =
    "&Format\n" VARFORMATS
    "  715 &String\n";

// The formats without String, for values that cannot be shown as text; otherwise the same as
// kFmtPopup.
const char kMinFmtPopup[] = "Format\n" VARFORMATS;

const char kCmdMenu[] =
    "&File\n"
    "  139 File &Input...\n"
    "  140 File &Output...\n";

// The bars of the registers window (Refresh, Save, Print) and of the stack
// window and the text views (Save, Print), and WINREGUPDATE, the dialog that
// takes one value for a register (and an address for a memory window).
const char kGenericMenu1[] =
    "119 Refresh\n"
    "118 Save\n"
    "121 Print\n";
// Numbered lines without indent become items on the bar itself, with no popup to open.
const char kGenericMenu2[] =
    "118 Save\n"
    "121 Print\n";

// The bars of the monitor window and of the aggregate windows.
const char kMonMenu[] = "118 Save\n";
// 147 and 148 return in kVarMenu with other texts and without a popup around them.
const char kStructMenu[] =
    "Status\n"
    "  147 Auto Remove\n"
    "  148 Manual Remove (Frozen)\n";

const DWORD kRegButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Each row gives class, text, id, then x, y, width and height in dialog units, then the styles.
// The row order is also the TAB order. The last button ends at 156 + 52 = 208, inside the dialog's
// width of 220.
const DLGITEMTEMPLATE kRegUpdateItems[] = {
    {"EDIT", "", 704, 12, 12, 140, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", 701, 12, 32, 44, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", 702, 60, 32, 44, 14, kRegButton, 0},
    {"BUTTON", "&Symbol", 707, 108, 32, 44, 14, kRegButton, 0},
    {"BUTTON", "&C Function", 708, 156, 32, 52, 14, kRegButton, 0},
};
// DS_CENTER places the dialog, so its position stays 0, 0. The control count is computed from the
// array, so a new row needs no change here.
const DLGTEMPLATE kRegUpdate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                0, 0, 0, 220, 56, "Update", nullptr, nullptr, "MS Sans Serif", 8,
                                (int)(sizeof kRegUpdateItems / sizeof *kRegUpdateItems), kRegUpdateItems};

// The variable trees: the browsers' bar (Save, then the refresh choice),
// the locals and globals panes' bar (Save), and WINVARUPDATE, the dialog
// that takes a new value for a tree item.
const char kVarMenu[] =
    "118 &Save\n"
    "147 &Auto Refresh\n"
    "148 &Frozen\n";
const char kLocsMenu[] = "118 &Save\n";
// The edit field and the two buttons keep the ids they have in kRegUpdateItems. Both rows end at
// the same edge: 12 + 132 and 94 + 50 are 144.
const DLGITEMTEMPLATE kVarUpdateItems[] = {
    {"EDIT", "", 704, 12, 12, 132, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", 701, 12, 32, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", 702, 94, 32, 50, 14, kRegButton, 0},
};
// Without DS_CENTER the template's position 0, 0 counts, unless the dialog's own code moves the
// window.
const DLGTEMPLATE kVarUpdate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                0, 0, 0, 156, 56, "Update", nullptr, nullptr, "MS Sans Serif", 8,
                                (int)(sizeof kVarUpdateItems / sizeof *kVarUpdateItems), kVarUpdateItems};

// One parsed line. The text is owned here and def.text stays null while the list grows, because
// moving a short string to a new place would leave such a pointer dangling.
struct Outline {
  int depth;
  MENUITEMDEF def;
  std::string text;
};

// The outline as the layer's menu records: each level's last entry ends it.
void registeroutline(HINSTANCE inst, const char *name, const char *outline) {
  std::vector<Outline> lines;
  for (const char *p = outline; *p;) {
    const char *nl = strchr(p, '\n');
    std::string line(p, nl ? nl : p + strlen(p));
    p = nl ? nl + 1 : p + strlen(p);
    // Depth is the number of leading blanks halved, so an odd blank is dropped. Each line needs
    // some text: for a line that is blank throughout, the search finds nothing and substr throws.
    size_t indent = line.find_first_not_of(' ');
    Outline o{(int)indent / 2, {0, 0, nullptr}, line.substr(indent)};
    size_t bar = o.text.rfind('|');
    // Only a bar followed by exactly one last character counts as a mark; a bar elsewhere stays in
    // the text. It is cut off before the tests below, so they see the bare entry: "634
    // &Standard|c" becomes a checked "634 &Standard". Any letter but c and g right-justifies.
    if (bar != std::string::npos && bar + 2 == o.text.size()) {
      char f = o.text[bar + 1];
      o.def.flags |= f == 'c' ? MF_CHECKED : f == 'g' ? MF_GRAYED : MF_RIGHTJUSTIFY;
      o.text.erase(bar);
    }
    if (o.text == "-") {
      o.def.flags |= MF_SEPARATOR;
      o.text.clear();
    } else if (o.text[0] >= '0' && o.text[0] <= '9') {
      // "1310 &Key Binding..." gives id 1310, and rest stops at the blank, which the + 1 skips.
      // The number must therefore be followed by a blank and a text.
      char *rest;
      o.def.id = (UINT)strtoul(o.text.c_str(), &rest, 10);
      o.text = rest + 1;
    } else {
      // A popup has no id; its entries are the deeper lines that follow. Its title must not begin
      // with a digit, or it would be taken for an item.
      o.def.flags |= MF_POPUP;
    }
    lines.push_back(std::move(o));
  }
  // A second pass, since the text pointers can be taken only once the list of lines has stopped
  // growing. They stay valid until this function returns.
  std::vector<MENUITEMDEF> defs;
  for (size_t i = 0; i < lines.size(); i++) {
    MENUITEMDEF d = lines[i].def;
    d.text = lines[i].text.c_str();
    // Last of its level: no later entry at the same depth before a shallower one.
    bool last = true;
    // Deeper lines are stepped over and a shallower one stops the search. In kAsmPopup, "929
    // &Long" is followed at once by the shallower "&Update as...", so it is last; "&Monitor as..."
    // passes its three children, meets "&Update as..." at its own depth and is not.
    for (size_t j = i + 1; j < lines.size() && lines[j].depth >= lines[i].depth; j++)
      if (lines[j].depth == lines[i].depth) {
        last = false;
        break;
      }
    // No count goes with the records, so these flags alone show where each level, and with the top
    // level the whole array, ends.
    if (last) d.flags |= MF_END;
    defs.push_back(d);
  }
  RegisterMenuResource(inst, name, defs.data());
}

// The key binding dialog: the twelve keys, Shift and Ctrl, the key text and
// the command list.
const DLGITEMTEMPLATE kKeyBindItems[] = {
    {"BUTTON", "F1", 110, 16, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F2", 111, 44, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F3", 112, 72, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F4", 113, 100, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F5", 114, 128, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F6", 115, 156, 20, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F7", 116, 16, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F8", 117, 44, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F9", 118, 72, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F10", 119, 100, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F11", 120, 128, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "F12", 121, 156, 38, 26, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Shift", 300, 190, 20, 46, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "C&trl", 200, 190, 38, 46, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"STATIC", "", 401, 16, 60, 220, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", "", 402, 16, 72, 220, 120, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    {"BUTTON", "S&et", 405, 8, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "C&lear", 406, 70, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Close", 100, 132, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", 101, 194, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    // Last, so that it lies under the controls it frames.
    {"GROUP3D", "Key Selection", 400, 8, 6, 236, 84, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
};
// The ids of the key buttons follow the keys: Fn is 109 + n, so F7 is 116. Close carries the
// default style, not Set, so Enter closes the dialog unless another button has the focus.
const DLGTEMPLATE kKeyBind = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                              0,
                              0,
                              0,
                              252,
                              118,
                              "Key Bindings",
                              nullptr,
                              nullptr,
                              "MS Sans Serif",
                              8,
                              (int)(sizeof kKeyBindItems / sizeof *kKeyBindItems),
                              kKeyBindItems};

// The update dialogs of the word popups: WINAVARUPDATE for assembler
// symbols, WINCVARUPDATE (with "&Format") for C variables.
const DWORD kUpdButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The same ids as in the other update dialogs: 704 for the text, 701 for Ok, 702 for Cancel.
const DLGITEMTEMPLATE kAVarUpdateItems[] = {
    {"EDIT", "", 704, 8, 8, 140, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", 701, 8, 28, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", 702, 98, 28, 50, 14, kUpdButton, 0},
};
const DLGTEMPLATE kAVarUpdate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                                 0, 0, 0, 156, 50, "Update", nullptr, nullptr, "MS Sans Serif", 8,
                                 (int)(sizeof kAVarUpdateItems / sizeof *kAVarUpdateItems), kAVarUpdateItems};
// The three buttons stand 60 units apart, and the last ends at 128 + 50 = 178, where the edit
// field ends too.
const DLGITEMTEMPLATE kCVarUpdateItems[] = {
    {"EDIT", "", 704, 8, 8, 170, 12, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", 701, 8, 28, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Format", 705, 68, 28, 50, 14, kUpdButton, 0},
    {"BUTTON", "&Cancel", 702, 128, 28, 50, 14, kUpdButton, 0},
};
const DLGTEMPLATE kCVarUpdate = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                 0, 0, 0, 186, 50, "Update", nullptr, nullptr, "MS Sans Serif", 8,
                                 (int)(sizeof kCVarUpdateItems / sizeof *kCVarUpdateItems), kCVarUpdateItems};

// ------------------------------------------------------------ the images
// Small images of our own, drawn into 16 by 16 pixels (32 by 32 for icons)
// over the button face, which the bar maps to its own 3D colour.
enum { FACE = 0xC0C0C0, RED = 0xD02020, GREEN = 0x20A020, BLUE = 0x2040C0, BLACK = 0x000000, WHITE = 0xFFFFFF,
       YELLOW = 0xE0C000, GREY = 0x808080 };

// A picture in memory, rows from the top down and each row from left to right, one 0xRRGGBB value
// a pixel. Shapes simply overwrite what is there, so the order of the drawing calls decides what
// lies on top.
struct Image {
  int w, h;
  std::vector<DWORD> px;
  Image(int w_, int h_, DWORD bg) : w(w_), h(h_), px((size_t)w_ * h_, bg) {}
  void set(int x, int y, DWORD c) {
    // Pixels outside the picture are dropped here, so the shapes below need no clipping of their
    // own.
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  // Both corners belong to the rectangle: 3, 3 to 12, 12 covers 10 by 10 pixels. A second corner
  // before the first draws nothing.
  void rect(int x0, int y0, int x1, int y1, DWORD c) {
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) set(x, y, c);
  }
  void frame(int x0, int y0, int x1, int y1, DWORD c) {
    for (int x = x0; x <= x1; x++) set(x, y0, c), set(x, y1, c);
    for (int y = y0; y <= y1; y++) set(x0, y, c), set(x1, y, c);
  }
  // The extra r / 2 rounds the outline. For r = 5 the limit is 27, so the point 5, 1 (26) is
  // inside; with a plain 25 each side would end in a single stray pixel.
  void disc(int cx, int cy, int r, DWORD c) {
    for (int y = -r; y <= r; y++)
      for (int x = -r; x <= r; x++)
        if (x * x + y * y <= r * r + r / 2) set(cx + x, cy + y, c);
  }
  // A triangle pointing right, its tip at x1.
  void arrow(int x0, int y0, int x1, DWORD c) {
    // The height follows from the width, as the edges run at 45 degrees, and y0 is the top of the
    // upright side. For 8, 4, 12 half is 4: column 8 covers rows 4 to 12, and the tip is the one
    // pixel at 12, 8.
    int half = x1 - x0;
    for (int x = x0; x <= x1; x++) {
      int reach = x1 - x;
      for (int y = y0 + half - reach; y <= y0 + half + reach; y++) set(x, y, c);
    }
  }
  // A letter of a 3 by 5 font, scaled by s.
  void letter(char ch, int x0, int y0, DWORD c, int s = 1) {
    // Fifteen digits a letter, five rows of three from the top; 'L' is a left column and a full
    // bottom row. A character without an entry draws nothing.
    static const struct {
      char ch;
      const char *rows;
    } font[] = {{'C', "111100100100111"}, {'D', "110101101101110"}, {'I', "111010010010111"},
                {'O', "111101101101111"}, {'G', "111100101101111"}, {'L', "100100100100111"},
                {'M', "101111111101101"}, {'R', "110101110101101"}, {'S', "111100111001111"},
                {'T', "111010010010010"}, {'P', "111101111100100"}, {'>', "100010001010100"}};
    // Digit i sits in column i % 3 and row i / 3 and becomes a block of s by s pixels. With s = 2,
    // digit 7 is column 1, row 2: x0 + 2 to x0 + 3 and y0 + 4 to y0 + 5.
    for (const auto &f : font)
      if (f.ch == ch)
        for (int i = 0; i < 15; i++)
          if (f.rows[i] == '1') rect(x0 + (i % 3) * s, y0 + (i / 3) * s, x0 + (i % 3) * s + s - 1, y0 + (i / 3) * s + s - 1, c);
  }
};

// A window with a title bar, as the view toggles show.
Image windowglyph(DWORD title, char mark) {
  // The fill comes first, then the border over its rim, then the title bar just inside the border.
  // The letter covers columns 6 to 8 and rows 6 to 10, clear of both.
  Image im(16, 16, FACE);
  im.rect(1, 2, 14, 13, WHITE);
  im.frame(1, 2, 14, 13, BLACK);
  im.rect(2, 3, 13, 4, title);
  im.letter(mark, 6, 6, BLACK);
  return im;
}

// Draws every button image into a list and registers the list in one loop at the end. A new image
// needs only another entry, under the name its bar asks for.
void registerbitmaps(HINSTANCE inst) {
  struct Named {
    const char *name;
    Image im;
  };
  std::vector<Named> images;
  {
    Image im(16, 16, FACE);   // a code breakpoint: a red disc
    im.disc(8, 8, 5, RED);
    images.push_back({"HALTORmap", im});
  }
  {
    Image im(16, 16, FACE);   // a data breakpoint: a red disc over a "D"
    im.disc(8, 8, 6, RED);
    // Drawn after the disc, or the disc would cover it.
    im.letter('D', 7, 6, WHITE);
    images.push_back({"DBREAKmap", im});
  }
  {
    Image im(16, 16, FACE);   // one instruction: an "I" and a short arrow
    im.letter('I', 2, 5, BLACK);
    im.arrow(8, 4, 12, BLUE);
    images.push_back({"ISTEPmap", im});
  }
  {
    Image im(16, 16, FACE);   // one C line
    im.letter('C', 2, 5, BLACK);
    im.arrow(8, 4, 12, BLUE);
    images.push_back({"CSTEPmap", im});
  }
  {
    Image im(16, 16, FACE);   // over a call: an arc of blocks and an arrow
    im.rect(2, 3, 12, 4, BLUE);
    im.rect(11, 3, 12, 8, BLUE);
    im.arrow(9, 7, 13, BLUE);
    im.rect(2, 11, 8, 12, BLACK);
    images.push_back({"OSTEPmap", im});
  }
  {
    Image im(16, 16, FACE);   // go: a green triangle
    im.arrow(4, 2, 10, GREEN);
    images.push_back({"GOmap", im});
  }
  {
    Image im(16, 16, FACE);   // stop: a red square
    im.rect(3, 3, 12, 12, RED);
    // The border replaces the outer ring of the square, which leaves red from 3 + 1 to 12 - 1.
    im.frame(3, 3, 12, 12, BLACK);
    images.push_back({"STOPmap", im});
  }
  {
    Image im(16, 16, FACE);   // the project tree: a root and three leaves
    im.rect(2, 2, 6, 4, YELLOW);
    im.rect(4, 5, 4, 13, BLACK);
    // Each leaf is three rows high, so with a step of 3 they fill rows 6 to 8, 9 to 11 and 12 to
    // 14 without overlap, and the last still fits the 16 rows.
    for (int y : {7, 10, 13}) {
      im.rect(5, y, 7, y, BLACK);
      im.rect(8, y - 1, 13, y + 1, YELLOW);
    }
    images.push_back({"PROJECTmap", im});
  }
  {
    Image im(16, 16, FACE);   // the command window: a prompt on a dark screen
    im.rect(1, 2, 14, 13, BLACK);
    im.letter('>', 3, 5, WHITE);
    im.rect(8, 9, 12, 9, WHITE);
    images.push_back({"COMMANDmap", im});
  }
  // The title colour groups the windows: blue for the machine's state, green for the variable
  // panes, red for the monitors. The letter tells them apart within a group.
  images.push_back({"DISAmap", windowglyph(BLUE, 'D')});
  images.push_back({"REGSmap", windowglyph(BLUE, 'R')});
  images.push_back({"STACKmap", windowglyph(BLUE, 'S')});
  images.push_back({"LOCSmap", windowglyph(GREEN, 'L')});
  images.push_back({"GLOBSmap", windowglyph(GREEN, 'G')});
  images.push_back({"MONITmap", windowglyph(RED, 'M')});
  {
    Image im(16, 16, FACE);   // memory: a chip with its pins
    im.rect(4, 3, 11, 12, BLACK);
    // The comma keeps both calls in the loop body, so each pass draws a left and a right pin. Pins
    // lie on rows 4, 6, 8 and 10, with a free row between them.
    for (int y = 4; y <= 11; y += 2) im.rect(2, y, 3, y, GREY), im.rect(12, y, 13, y, GREY);
    images.push_back({"MEMORYmap", im});
  }
  {
    // The two coverage marks have a white ground instead of the button face.
    Image im(16, 16, WHITE);   // a line that ran: a green disc
    im.disc(8, 8, 4, GREEN);
    images.push_back({"COVERONMAP", im});
  }
  {
    Image im(16, 16, WHITE);   // a line that never ran: a hollow grey ring
    im.disc(8, 8, 4, GREY);
    // The smaller white disc cuts the middle out of the grey one; in the other order the grey
    // would hide it.
    im.disc(8, 8, 2, WHITE);
    images.push_back({"COVEROFFMAP", im});
  }
  // The pixel pointers belong to the local list and are good only until this function returns.
  for (const Named &n : images) RegisterBitmapResource(inst, n.name, n.im.w, n.im.h, n.im.px.data());
}

// Icons: the letters of a window's kind on a coloured tile.
void registericon(HINSTANCE inst, const char *name, DWORD colour, const char *letters) {
  // The ground is all zero, top byte included, while the tile and the letters set the top byte to
  // FF. This keeps the margin of two pixels distinct even from a black tile.
  Image im(32, 32, 0);
  for (int y = 2; y < 30; y++)
    for (int x = 2; x < 30; x++) im.set(x, y, 0xFF000000u | colour);
  int n = (int)strlen(letters);
  // Centres the text: a letter is 6 pixels wide and 2 are left between letters, so n letters take
  // n * 8 - 2. One letter takes 6 and starts at 16 - 3 = 13. Five rows doubled are 10, so row 11
  // centres it in height.
  int x = 16 - (n * 8 - 2) / 2;
  for (int i = 0; i < n; i++) im.letter(letters[i], x + i * 8, 11, 0xFFFFFFFFu, 2);
  RegisterIconResource(inst, name, 32, 32, im.px.data());
}

}  // namespace

// Has to run before any window, menu or dialog is loaded by one of these names, with the same
// instance handle that the loading code uses.
void RegisterTevResources(HINSTANCE inst) {
  registeroutline(inst, "MDITEVMENU", kMainMenu);
  // In the order of popupnames, index by index: place 3 is RBKPTPOPUP and kRBkptPopup. A swap in
  // one list alone would still compile and would open the wrong popup.
  const char *const outlines[12] = {kDataPopup, kGDataPopup, kMonPopup,   kRBkptPopup, kBkptPopup, kCLinePopup,
                                    kFuncPopup, kFmtPopup,   kMinFmtPopup, kVarPopup,   kAsmPopup,  kLblPopup};
  for (int i = 0; i < 12; i++) {
    // Each resource is a bar whose first popup is the one the views show.
    registeroutline(inst, popupnames[i], outlines[i]);
  }
  registeroutline(inst, "CMD_MENU", kCmdMenu);
  registeroutline(inst, "GENERIC_MENU1", kGenericMenu1);
  registeroutline(inst, "GENERIC_MENU2", kGenericMenu2);
  registeroutline(inst, "MON_MENU", kMonMenu);
  registeroutline(inst, "STRUCT_MENU", kStructMenu);
  RegisterDialogResource(inst, "WINREGUPDATE", &kRegUpdate);
  RegisterDialogResource(inst, "KEYBIND", &kKeyBind);
  RegisterDialogResource(inst, "WINAVARUPDATE", &kAVarUpdate);
  RegisterDialogResource(inst, "WINCVARUPDATE", &kCVarUpdate);
  registeroutline(inst, "VAR_MENU", kVarMenu);
  registeroutline(inst, "LOCS_MENU", kLocsMenu);
  RegisterDialogResource(inst, "WINVARUPDATE", &kVarUpdate);
  registericon(inst, "AAAIcon", 0x2040C0, "T");
  registericon(inst, "TEVIcon", 0x2040C0, "TEV");
  registericon(inst, "CMDIcon", 0x303030, ">");
  registerbitmaps(inst);
  // The project window, the extensions and the load dialogs keep their resources in their own
  // modules and add them under the same instance.
  RegisterProjectResources(inst);
  RegisterExtensionResources(inst);
  RegisterLoadDialogs(inst);
}
