// The word popups of the views and the commands behind them: which popup a
// selected word gets (variable, function, label, assembler symbol, or the
// help of a keyword), the texts its items show, and the one dispatcher of
// the popup commands that every pane routes its ids to. Also the lookups of
// a name in the current scope.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/expr.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "help/helptables.h"
#include "model/monitors.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/valfmt.h"
#include "model/values.h"
#include "views/memwin.h"
#include "views/popups.h"
#include "views/srcfile.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

// Turns a selected word into help, a popup menu or an immediate action, and later carries out the
// menu's command by its id. SourceWordPopup and ShowWordPopup send assembler symbols to
// ShowAsmPopup and other words to VariablePopup, which evaluates the selection and keeps the
// outcome in popvalue. The chosen ids come back through PopupCommand, which routes them by range.
// Commands read the selection anew, but addressof also needs the popvalue of the last
// VariablePopup, and AsmPopupCommand needs popupsymbol. Several commands are run as text through
// docmd, with captured collecting the output for a message box.
POINT popuppoint;

// Declared with the line popup's own commands (srcclick.cpp).
int LinePopupCommand(HWND pane, int id);

namespace {

// What VariablePopup learnt of the expression: copies, so that nothing of
// the program model is held across a load.
struct PopupValue {
  int ok;            // the evaluation succeeded
  uint8_t storage;
  uint8_t core;
  // For a register-held value, address and value2 are what regvarname makes the register's name
  // from. For type 1, value2 is the bit number shown after the dot.
  uint32_t address, type, value2;
};
PopupValue popvalue;

const char *const NOOP = "!MF MF CAS DATA EVT SUR SYMB ";

void relabel(HMENU m, int id, const std::string &text) {
  // ModifyMenu replaces the item's state along with its text, so a grey item becomes enabled: call
  // enable after relabel, not before.
  if (m) ModifyMenu(m, (UINT)id, MF_BYCOMMAND | MF_STRING, (UINT_PTR)id, text.c_str());
}

void enable(HMENU m, int id, bool on) {
  if (m) EnableMenuItem(m, (UINT)id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void infobox(const std::string &caption, const std::string &text, UINT extra) {
  MessageBox(guiwnds.mainwnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION | extra);
}

// The output of a command line, captured; the capture always ends.
std::string captured(const std::string &line) {
  char *buf = WinitFakeIo();
  docmd(line.c_str(), 1);
  // The text is copied while the capture is still on, so nothing depends on buf after it ends; a
  // null buffer gives an empty string.
  std::string out = buf ? buf : "";
  WinStopFakeIo();
  return out;
}

// The record of a text pane (a source view or a list window); null for the
// panes of other views, whose records are of other kinds.
TextViewState *textview(HWND pane) {
  char cls[16] = "";
  if (!pane || !GetClassName(pane, cls, sizeof cls)) return nullptr;
  // Both comparisons are non-zero only when the class is neither of the two.
  return strcmp(cls, "TEVWIN") && strcmp(cls, "LISTWIN") ? nullptr : PaneState(pane);
}

// Evaluates the selection as the popups do: an '=' in it ends the
// expression, so that opening a popup never assigns.
ValueNode *evaluate(const char *text, int *err, int fetch) {
  const char *cursor = text;
  *err = 0;
  // Restored rather than cleared, so a caller that had already set noassign keeps it. The node
  // returned is the caller's to free with xfree.
  int saved = noassign;
  noassign = 1;
  ValueNode *node = xexpr(&cursor, err, fetch);
  noassign = saved;
  return node;
}

bool isregheld(int storage) {
  switch (storage) {
  case 4: case 5: case 7: case 13: case 15: case 22: case 23: case 24: return true;
  }
  return false;
}

std::string nonull(const char *s) { return s ? s : ""; }

// Where a variable lives, as Info shows it.
std::string location(const VarRecord *v, CallFrame *frame) {
  int cls = v->cls;
  int regflag = frame ? frame->locals : 0;
  if (cls == 12) return "    ";
  // Classes 5, 7 and 15 depend on the frame: with a non-zero locals field 5 is in a register and 7
  // and 15 are in memory; with zero, or without a frame, it is the other way round.
  bool reg = cls == 4 || cls == 20 || cls == 22 || cls == 23 || cls == 24 || (cls == 5 && regflag) ||
             ((cls == 7 || cls == 15) && !regflag);
  if (reg) return regvarname(v->value, (int)v->value2, basecode(v->type), cls);
  // Classes 1 and 6 carry the address in the record itself; for the others varaddr works it out
  // with the frame.
  uint32_t addr = cls == 1 || cls == 6 ? (uint32_t)v->value : varaddr(v, frame);
  if (v->type == 1) return hexbitstr(addr, (int)v->value2);
  return hexstr(addr);
}

void info(const char *text) {
  if (FunctionRecord *f = findfunc(text, nullptr)) {
    // The entry line's address is preferred to the start line's; with neither, 0 is shown.
    LineRecord *entry = f->entry ? f->entry : f->start;
    char addr[16];
    snprintf(addr, sizeof addr, "%x", entry ? (unsigned)entry->addr : 0u);
    infobox("Info", nonull(f->rettype) + " " + nonull(f->name) + "(" + nonull(f->params) + ") at 0x" + addr +
                        " in (" + nonull(f->file ? f->file->name : nullptr) + ")",
            0);
    return;
  }
  FunctionRecord *func = nullptr;
  FileRecord *file = nullptr;
  CallFrame *frame = nullptr;
  // Looks up the leading name of the selected word, not the whole selected expression; a name
  // found nowhere shows no box.
  VarRecord *v = FindVariableInScope(LeadingName(SelectionWord()).c_str(), &func, &file, &frame);
  if (!v) return;
  infobox("Info", "at " + location(v, frame) + " " + nonull(vardecl(v)) + " (in " + nonull(file ? file->name : nullptr) + ")",
          0);
}

void addressof(const char *text, int id) {
  std::string caption = std::string("Address of: ") + text;
  // A register has no address to evaluate, so its name is shown instead. This relies on
  // VariablePopup having run for the same selection.
  if (isregheld(popvalue.storage)) {
    infobox(caption,
            std::string("&") + text + " = " +
                regvarname((int)popvalue.address, (int)popvalue.value2, basecode(popvalue.type), popvalue.storage),
            MB_TASKMODAL);
    return;
  }
  std::string out = captured((id == 910 ? "eval /x " : "eval &") + std::string(text));
  // A bit's number is put in before the final newline: output "0x20\n" with value2 3 becomes
  // "0x20.3\n".
  if (popvalue.type == 1 && !out.empty() && out.back() == '\n') {
    out.pop_back();
    out += "." + std::to_string(popvalue.value2) + "\n";
  }
  infobox(caption, out, MB_TASKMODAL);
}

// The commands of the assembler popup on a name and a value; label marks
// the label popup's own differences.
void symbolcommand(HWND pane, int id, const char *name, uint32_t value, ValueNode **label) {
  std::string n = name ? name : "";
  switch (id) {
  case 920:
    infobox("Address of: " + n, "&" + n + " = " + hexstr(value), MB_TASKMODAL);
    return;
  case 921: case 922: case 923: {
    static const char units[] = "bwl";
    // The id picks both the read and the suffix: 922 reads with getword and indexes units[1], 'w'.
    uint32_t v = id == 921 ? getbyte(value) : id == 922 ? getword(value) : getlong(value);
    infobox("Evaluate " + n, "[" + n + "]." + units[id - 921] + " = " + hexstr(v), MB_TASKMODAL);
    return;
  }
  case 924: case 925: case 926:
    ShowSymbolUpdateDialog(pane, id, n.c_str(), value);
    return;
  case 927: case 928: case 929:
    addmemmonitor(n.c_str(), value, id);
    return;
  case 930:
    CreateMemoryWindow(MEMWIN_CODE, 8, 1, 1, 4, value, n.c_str());
    return;
  case 931:
    if (label) ShowDataDialog(n.c_str());
    else ShowDataDialogForCode(n.c_str());
    return;
  case 932: case 933:
    if (label) {
      // The event takes the node over; clearing the caller's pointer keeps LabelCommand from
      // freeing it.
      setlabelevent("", *label, 1, 1, id == 933, 1);
      *label = nullptr;
    } else {
      setsymevent("", n.c_str(), 1, 1, id == 933, 1);
    }
    UpdateEventMarks(nullptr);
    return;
  case 940:
    return;
  }
  // Reached by the ids in PopupCommand's range that have no case, 934 to 939 and 941 to 943; 940
  // returns silently above.
  puterr(NOOP, nullptr);
}

}  // namespace

// ------------------------------------------------------------- name lookups
int IsFunctionLocal(FunctionRecord *f, const char *name) {
  if (!f || !name) return 0;
  // This table is bounded by varsend, so a nameless record is skipped; the statics below have no
  // such bound and end at the first nameless record.
  for (VarRecord *v = f->vars; v && v < f->varsend; v++)
    if (v->cls != 17 && v->name && !strcmp(v->name, name)) return 1;
  for (VarRecord *v = f->statics; v && v->name; v++)
    if (!strcmp(v->name, name)) return 1;
  return 0;
}

int IsFileScopeVariable(FileRecord *file, const char *name) {
  // filescope answers a function record whose vars are the file's own variables, ended by a
  // nameless record.
  FunctionRecord *s = filescope(file);
  if (!s || !name) return 0;
  for (VarRecord *v = s->vars; v && v->name; v++)
    if (v->cls != 17 && !strcmp(v->name, name)) return 1;
  return 0;
}

VarRecord *FindVariableInScope(const char *name, FunctionRecord **function, FileRecord **file, CallFrame **frame) {
  if (function) *function = nullptr;
  if (file) *file = nullptr;
  if (frame) *frame = nullptr;
  if (!name || !*name) return nullptr;
  // Every local counts, whether its frame is set up yet or not.
  int saved = scopeflag;
  scopeflag = 1;
  VarRecord *hit = nullptr;
  // Core 0's frames are searched before core 1's, and along a chain the first hit wins, so any
  // local found hides a file-scope variable of the same name.
  for (int core = 0; core < 2 && !hit; core++)
    for (CallFrame *f = dbgmodel.callstack[core]; f && !hit; f = f->next) {
      if (!f->func || !(hit = findblockvar(f->func, name))) continue;
      if (function) *function = f->func;
      if (file) *file = f->func->file;
      if (frame) *frame = f;
    }
  scopeflag = saved;
  if (hit) return hit;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    FunctionRecord *s = filescope(f);
    for (VarRecord *v = s ? s->vars : nullptr; v && v->name; v++)
      if (v->cls != 17 && !strcmp(v->name, name)) {
        // A file-scope hit sets only file; function and frame stay null, and location accepts a
        // null frame.
        if (file) *file = f;
        return v;
      }
  }
  return nullptr;
}

// ------------------------------------------------------------ word popups
void SourceWordPopup(HWND pane, int x, int y, int keys) {
  TextViewState *v = textview(pane);
  if (!v) return;
  // A pane whose text is of neither kind gets no popup.
  if (v->filekind == SRC_C) VariablePopup(pane, x, y, keys);
  else if (v->filekind == SRC_ASM) ShowWordPopup(pane, x, y, keys, 1);
}

void ShowWordPopup(HWND pane, int x, int y, int keys, int checkfile) {
  const char *text = SelectionText(), *word = SelectionWord();
  if (!text || !*text) return;
  TextViewState *v = checkfile ? textview(pane) : nullptr;
  // Help for a mnemonic or directive comes first and ends the click, even if a symbol has the same
  // name.
  if (mnemhelp(word) || asmdirhelp(word, pane, 1)) return;
  // A word that findfilevar finds for this file skips the symbol lookup and is treated as a
  // variable.
  bool externvar = v && findfilevar(word, v->name.c_str(), 6);
  EngineSymbol *sym = externvar ? nullptr : rensym(text);
  if (!sym) {
    VariablePopup(pane, x, y, keys);
    return;
  }
  bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  if (!shift && !ctrl) {
    ShowAsmPopup(pane, x, y, sym);
    return;
  }
  // AsmPopupCommand takes its symbol from popupsymbol, so it must be set first. Shift and Ctrl
  // together open the memory window (930), Shift shows the address (920) and Ctrl opens the data
  // dialog (931).
  popupsymbol = sym;
  AsmPopupCommand(pane, shift && ctrl ? 930 : shift ? 920 : 931);
}

void VariablePopup(HWND pane, int x, int y, int keys) {
  const char *text = SelectionText(), *word = SelectionWord();
  if (!text || !*text) return;
  popuppoint = POINT{x, y};
  // TrackPopupMenu wants screen coordinates, while the click comes in the pane's own.
  ClientToScreen(pane, &popuppoint);
  FunctionRecord *func = findfunc(text, nullptr);
  int err = 0;
  ValueNode *node = evaluate(text, &err, 0);
  // Cleared first, so that a selection giving no node does not leave the previous one's storage
  // and address for addressof.
  popvalue = PopupValue{};
  std::string nodetext;
  if (node) {
    popvalue = PopupValue{!err, node->storage, node->core, node->address, node->type, node->value2};
    nodetext = node->text ? node->text : text;
    xfree(node);
  }
  // An unknown name may still be a keyword, a library function, a macro or a typedef; the first
  // lookup that answers ends the search, and the error appears only when all fail. Other
  // evaluation errors go on to the menu, where Update is grey because ok is 0.
  if (err == XE_NOACCESS && !func) {
    TextViewState *v = textview(pane);
    FileRecord *file = v ? findfile(v->name.c_str()) : nullptr;
    if (cwordhelp(word, pane, 1) || clibhelp(word, pane, 1, keys)) return;
    if (file && (ShowDefinePopup(file, word, pane, 1) || IsTypedefName(file, word, pane, 1))) return;
    puterr("Can't access ", word, nullptr);
    return;
  }
  // A function name is kept out of this branch and gets the function menu, whatever storage its
  // evaluation gave.
  if (!func && (popvalue.storage == 18 || popvalue.storage == 19)) {
    ShowLabelPopup(pane, x, y, nodetext.c_str());
    return;
  }
  HMENU menu = func ? guiwnds.funcpopup : guiwnds.varpopup;
  std::string t = text;
  if (!func) {
    relabel(menu, 901, "&Evaluate...  " + t);
    relabel(menu, 902, "&Monitor...    " + t);
    relabel(menu, 913, "&Access Break... " + t);
    relabel(menu, 914, "&Read Break...    " + t);
    relabel(menu, 915, "&Write Break...    " + t);
    // Access breaks are offered for storage 1 and 6 only; a selection without a node has storage
    // 0, so they are grey for it too.
    bool breaks = popvalue.storage == 1 || popvalue.storage == 6;
    for (int id : {913, 914, 915}) enable(menu, id, breaks);
    relabel(menu, 906, "&Update...     " + t);
    uint32_t type = popvalue.type;
    // The base code counts only for a type that is not derived, so a type derived from 0x48 can
    // still be updated unless its top step is 3.
    bool aggregate = topstep(type) == 3 || (!isderived(type) && (basecode(type) == 0x48 || basecode(type) == 0x49));
    enable(menu, 906, popvalue.ok && popvalue.storage && !aggregate);
  }
  relabel(menu, 903, "&Info.....     " + t + (func ? "()" : ""));
  if (func) relabel(menu, 907, "&Display...    " + t + "()");
  // Keys held at the click act at once.
  const char *letters = "ARW";
  for (const char *l = letters; *l; l++)
    if (GetKeyState(*l) < 0) {
      docmd((std::string("dbreak /T:") + (char)(*l | 0x20) + " " + t).c_str(), 1);
      return;
    }
  bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  // Both keys are tested before either alone, or Shift would take the combination. On a function
  // the combination does nothing.
  if (shift && ctrl) {
    if (!func) VariablePopupCommand(pane, 906);
  } else if (shift) {
    VariablePopupCommand(pane, func ? 907 : 901);
  } else if (ctrl) {
    VariablePopupCommand(pane, func ? 903 : 902);
  } else if (menu) {
    // The choice is not returned here: the pane gets it as WM_COMMAND, with the item's id.
    TrackPopupMenu(menu, TPM_LEFTBUTTON, popuppoint.x, popuppoint.y, 0, pane, nullptr);
  }
}

// ---------------------------------------------------------------- commands
void VariablePopupCommand(HWND pane, int id) {
  const char *text = SelectionText();
  if (!text || !*text) return;
  std::string t = text;
  switch (id) {
  case 901: {
    std::string out = captured("eval " + t);
    if (!out.empty()) infobox("Evaluate: " + t, out, MB_TASKMODAL);
    return;
  }
  case 902: docmd(("monit " + t).c_str(), 1); return;
  case 903: info(text); return;
  case 906: ShowVariableUpdateDialog(pane, text); return;
  case 907: BrowseSourceFunction(text, nullptr, 0); return;
  case 908: case 909: case 910: addressof(text, id); return;
  case 913: case 914: case 915: {
    static const char *const kinds[] = {"/t:a ", "/t:r ", "/t:w "};
    // The id indexes the option: 914 on count gives "/t:r count". The marks are redrawn afterwards
    // to show the new event.
    cmd_dbreak((kinds[id - 913] + t).c_str(), 1);
    UpdateEventMarks(nullptr);
    return;
  }
  }
}

void AsmPopupCommand(HWND pane, int id) {
  const EngineSymbol *sym = popupsymbol;
  if (!sym) return;
  symbolcommand(pane, id, sym->name, sym->value, nullptr);
}

void LabelCommand(HWND pane, int id) {
  const char *text = SelectionText();
  if (!text || !*text) return;
  // Tested before the evaluation, so these ids cost no target access and give no message. The next
  // test refuses the ids that would map to 934 to 939 and from 941 up.
  if ((id >= 964 && id <= 966) || id == 980) return;
  if ((id >= 974 && id <= 979) || id >= 981) {
    puterr(NOOP, nullptr);
    return;
  }
  int err = 0;
  ValueNode *node = evaluate(text, &err, 1);
  if (!node) return;
  // The name is copied because the node may be gone once symbolcommand returns.
  std::string name = node->text ? node->text : text;
  uint32_t value = node->address;
  // Each label item does what the assembler item 40 below it does.
  symbolcommand(pane, id - 40, name.c_str(), value, &node);
  if (node) xfree(node);
}

void EventPopupCommand(HWND, int id) {
  EventRecord *e = PickedEvent();
  if (!e) return;
  // The number is taken first, since the commands name the event by it and a deletion may leave e
  // dangling.
  std::string n = std::to_string(e->number);
  switch (id) {
  // A toggle: an enabled event gets "/s" and a disabled one "/a".
  case 801: docmd(((e->enabled ? "break /s " : "break /a ") + n).c_str(), 1); return;
  case 802:
    // Cleared before the deletion, so that it does not keep pointing at a record that is gone.
    selectedevent = nullptr;
    docmd(("del /e " + n).c_str(), 1);
    return;
  case 803: EditEvent(guiwnds.mainwnd, id, e); return;
  case 808:
    // Only for kind 't' is object treated as a file record and first as a line in it; other kinds
    // do nothing here.
    if (e->kind == 't' && e->object) {
      FileRecord *f = (FileRecord *)e->object;
      if (f->name) BrowseSourceFile(f->name, (int)e->first);
      UpdateEventMarks(e);
    }
    return;
  }
}

int PopupCommand(HWND pane, int id) {
  // 804 also lies in the event range below, so it has to be taken out first.
  if (id == 804 || id == 820) {
    LinePopupCommand(pane, id);
    return 1;
  }
  if (id >= 801 && id <= 808) EventPopupCommand(pane, id);
  else if (id >= 901 && id <= 915) VariablePopupCommand(pane, id);
  else if (id >= 920 && id <= 943) AsmPopupCommand(pane, id);
  else if (id >= 960 && id <= 983) LabelCommand(pane, id);
  else return 0;
  // 1 means the id belongs to the popups, even if its command did nothing; 0 leaves it to the
  // pane.
  return 1;
}

void MonitorSourceSelection(void) {
  const char *text = SelectionText();
  // Runs the same command line as popup item 902, without a popup having been opened.
  if (text && *text) docmd((std::string("monit ") + text).c_str(), 1);
}
