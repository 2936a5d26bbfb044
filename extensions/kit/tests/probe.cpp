// A test extension that calls the API the bench serves, one service per
// command word, and shows what it got through LeftStatus.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit.h"

namespace {

// Goes through `tev`, so it works once `InitExtension` has bound the functions.
void show(const std::string &text) { tev.LeftStatus(text.c_str()); }

// The longest result, "0xffffffff", takes 11 bytes with its NUL, so 16 are enough.
std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// The names of a list of NUL-terminated strings ended by an empty one.
void shownames(const char *what, char *list) {
  // The two strings "a" and "b" after `what` = "vars" give "vars a b"; a null list gives the bare
  // word. The list is freed here, so it must come from malloc and the caller must not use it
  // again.
  std::string line = what;
  for (const char *p = list; p && *p; p += strlen(p) + 1) line += std::string(" ") + p;
  show(line);
  free(list);
}

// The empty string is an entry like the others; the null pointer is what ends the table.
const char *lines[] = {"first\r\n", "second\tcolumn", "", nullptr};
// A nonzero `first` rewinds. The position lives in the caller's int behind `arg`, and it stays on
// the null entry once reached, so further calls keep returning null instead of running past the
// table.
const char *printsource(int first, void *arg, void *) {
  int &next = *(int *)arg;
  if (first) next = 0;
  return lines[next] ? lines[next++] : nullptr;
}

void emptycb(uint32_t) {}
void stepcb(uint32_t cycles) { show("step " + std::to_string(cycles)); }
// Compares with >= so that a count which jumps over the exact value still stops the run.
void paramcb(uint32_t cycles, uintptr_t param) {
  if (cycles >= param) tev.StopExecution();
}
void statuscb(int running) { show("status " + std::to_string(running)); }
// Set by the `step` command and handed back by `unstep`; null until `step` has run.
void *stephandle;

// A top-level window with a list box, a combo box and a tree view over a
// client filled with one colour; it reports mouse buttons and moves.
LRESULT CALLBACK ProbeWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Static because the count must last from one message to the next; a button press starts it
  // again from 0.
  static int moves;
  switch (msg) {
    case WM_LBUTTONDOWN:
      moves = 0;
      // The casts to short keep the sign: a low word of 0xfffb is shown as -5, not 65531.
      show("down " + std::to_string((short)LOWORD(lp)) + " " + std::to_string((short)HIWORD(lp)));
      // With the capture held, moves and the release still arrive here when the pointer has left
      // the window.
      SetCapture(h);
      return 0;
    case WM_MOUSEMOVE:
      if (wp & MK_LBUTTON) moves++;
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      show("up " + std::to_string((short)LOWORD(lp)) + " " + std::to_string((short)HIWORD(lp)) + " after " +
           std::to_string(moves) + " moves");
      return 0;
    case WM_KEYDOWN:
      show("probe key " + hex((uint32_t)wp));
      return 0;
    case WM_CHAR:
      show("probe char " + hex((uint32_t)wp));
      return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Returns the new item's handle, which can serve as the parent of a further item. TVI_LAST keeps
// siblings in the order they were inserted.
HTREEITEM treeitem(HWND tree, HTREEITEM parent, const char *text) {
  TVINSERTSTRUCT is = {};
  is.hParent = parent;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = (char *)text;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

void controls(HINSTANCE self) {
  static bool registered;
  // The class is registered once per process; if that fails, the flag stays false and the next
  // call tries again.
  if (!registered) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = ProbeWndProc;
    wc.hInstance = self;
    wc.hbrBackground = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    wc.lpszClassName = "PROBEWIN";
    registered = RegisterClass(&wc) != 0;
    InitCommonControls();
  }
  HWND h = CreateWindowEx(0, "PROBEWIN", "Probe window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 400, 300, nullptr,
                          nullptr, self, nullptr);
  HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 200, 0, 100, 80, h, (HMENU)1, self, nullptr);
  for (const char *t : {"one", "two\there"}) SendMessage(list, LB_ADDSTRING, 0, (LPARAM)t);
  // For a drop-down combo box the height of 80 includes the opened list, not just the closed
  // field.
  HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 200, 100, 100, 80, h,
                              (HMENU)2, self, nullptr);
  for (const char *t : {"x", "y", "z"}) SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)t);
  HWND tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE, 200, 180, 100, 80, h, (HMENU)3, self, nullptr);
  HTREEITEM a = treeitem(tree, TVI_ROOT, "A");
  // The inner call runs first and puts B under A; its handle then becomes the parent of B1. The
  // tree ends as A > B > B1, with C beside A.
  treeitem(tree, treeitem(tree, a, "B"), "B1");
  treeitem(tree, TVI_ROOT, "C");
}
// Kept from `InitExtension` for `controls`, which needs a module to own its window class.
HINSTANCE probeself;

}  // namespace

// Accepts every processor name except "NONE"; `exectype` is printed but has no say. The flush puts
// the line out at once even when stdout is buffered.
KIT_EXPORT int CheckExtension(const char *processor, int exectype) {
  printf("check %s %d\n", processor, exectype);
  fflush(stdout);
  return strcmp(processor, "NONE") != 0;
}
// The three bindings come before the first use of `tev`, and the first one to fail ends the start
// with 0. An execution type other than 1 is refused too, after a message.
KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  probeself = self;
  if (!BindTevFuncs(tevmodule) || !BindTevDebugFuncs(tevmodule) || !BindTevCycleFuncs(tevmodule)) return 0;
  if (tev.GetExecutionType() != 1) {
    MessageBox(nullptr, "Extension Requires a SIMULATION TEV", "EXTENSION", MB_OK);
    return 0;
  }
  return 1;
}
KIT_EXPORT const char *GetExtensionDescription(void) { return "Kit probe"; }
KIT_EXPORT const char *GetExtensionHelp(void) { return ""; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetCommandName(void) { return "probe"; }
KIT_EXPORT const char *GetCommandOptions(void) { return "what"; }

// For the bench's dll command.
KIT_EXPORT int ProbeZero(void) { return 0; }
KIT_EXPORT int ProbeSeven(void) { return 7; }

// The first word of the line is skipped, the second picks the branch and the remainder is its
// argument. A word that matches no branch does nothing, and the result is still 1.
KIT_EXPORT int CallExtension(const char *line) {
  char what[16] = "";
  int used = 0;
  // For "probe stopat 500", `what` is "stopat" and `used` is 13, the offset of "500". With no
  // second word the scan ends before %n, `used` stays 0 and `rest` is empty. The limit of 15
  // leaves room for the NUL.
  sscanf(line, "%*s %15s %n", what, &used);
  const char *rest = used ? line + used : "";
  if (!strcmp(what, "info")) {
    show(std::string(tev.GetTargetProcessor()) + " " + std::to_string(tev.GetExecutionType()) + " " + tev.GetTevDir() +
         " " + tev.GetTevInstallDir() + " [" + tev.GetTargetFileName() + "] " +
         std::to_string(tev.GetTargetIntSize()) + " " + std::to_string(tev.GetTargetAddressSize()) + " " +
         std::to_string(tev.GetRegistersBlockSize()) + " " + std::to_string(tev.GetTevTabWidth()) + " " +
         std::to_string(tev.AllocateMenuIDs(2)) + " " + std::to_string(tev.GetMenuInsertPos()) + " " +
         std::to_string(tev.GetMenuPosition("&3")) + " " + std::to_string(tev.GetMenuPosition("&9")));
  } else if (!strcmp(what, "controls")) {
    controls(probeself);
  } else if (!strcmp(what, "expr")) {
    // FLAGS TEXT: the result, then what it wrote over 7 and 0x55.
    int flags = atoi(rest), isfloat = 7;
    int32_t value = 0x55;
    double d = 0;
    // The text starts after the first space: "3 a + 1" gives flags 3 and "a + 1". Without a space
    // the expression is empty.
    const char *text = strchr(rest, ' ');
    int r = tev.Expression(flags, text ? text + 1 : "", &isfloat, &value, &d);
    show("expr " + std::to_string(r) + " " + std::to_string(isfloat) + " " + hex((uint32_t)value));
  } else if (!strcmp(what, "vars")) {
    // An argument is read as a size, decimal or 0x hex, and selects the sized list. `shownames`
    // frees either one.
    shownames("vars", *rest ? tev.GetSizedVarList(nullptr, (uint32_t)strtoul(rest, nullptr, 0)) : tev.GetVarList(nullptr));
  } else if (!strcmp(what, "var")) {
    // Looks the name up in two ways, by record and by address. A null record shows as "-" with
    // size 0.
    VarRecord *v = tev.GetGlobalVariable(rest, nullptr);
    uint32_t addr = 0;
    int found = tev.GetVarAddress(rest, nullptr, &addr);
    show("var " + std::string(v ? tev.GetVariableDescription(v) : "-") + " " +
         std::to_string(v ? tev.GetVariableSize(v) : 0) + " " + std::to_string(found) + " " + hex(addr));
  } else if (!strcmp(what, "regs")) {
    shownames("regs", tev.GetRegisterList());
    uint32_t block[TEV_NREGS];
    // The block must be filled before `ReadSavedPC` takes the program counter out of it.
    tev.SaveRegisters(block);
    show("saved pc " + hex(tev.ReadSavedPC(block)) + " " + hex(tev.ReadNamedRegister(rest)) + " " +
         std::to_string(tev.GetNamedRegisterSize(rest)));
  } else if (!strcmp(what, "color")) {
    show("color " + hex(tev.GetTevColor(atoi(rest))));
  } else if (!strcmp(what, "print")) {
    // `printsource` keeps its position in this local, so the pointer is good only until this
    // branch ends.
    int next = 0;
    show("printed " + std::to_string(tev.TevPrintFile(rest, printsource, &next, nullptr)));
  } else if (!strcmp(what, "mess")) {
    // The escape \x02 ends at the "w", which is no hex digit; a word starting with a to f would be
    // swallowed into it.
    tev.MyMultMessShow(nullptr, 0, 0, rest, "red \x01\x02word", " and\n", "more", nullptr);
  } else if (!strcmp(what, "sound")) {
    PlaySound(rest, nullptr, SND_ASYNC | SND_FILENAME);
  } else if (!strcmp(what, "box")) {
    show("box " + std::to_string(MessageBox(nullptr, "Go on?", "Probe", MB_YESNO)));
  } else if (!strcmp(what, "write")) {
    // 0x1ff is too wide for a byte and 0x12345 for a 16-bit word, so the read at 0x200 shows what
    // was kept of both. The byte at 0x201 is not written here.
    tev.WriteByte(0x200, 0x1ff);
    tev.WriteWord(0x202, 0x12345);
    tev.WriteLong(0x204, 0xdeadbeef);
    show("read " + hex(tev.ReadLong(0x200)) + " " + hex(tev.ReadLong(0x204)));
  } else if (!strcmp(what, "step")) {
    stephandle = tev.RegisterCBFunction(stepcb);
  } else if (!strcmp(what, "empty")) {
    tev.RegisterCBFunction(emptycb);
  } else if (!strcmp(what, "unstep")) {
    tev.UnRegisterCBFunction(stephandle);
  } else if (!strcmp(what, "stopat")) {
    tev.RegisterCBParamFunction(paramcb, (uintptr_t)strtoul(rest, nullptr, 0));
  } else if (!strcmp(what, "status")) {
    tev.RegisterStatusFunction(statuscb);
  } else if (!strcmp(what, "calls")) {
    tev.RaiseInterrupt(0xfff6);
    tev.ExecTargetCode();
    tev.StartTargetCode();
    tev.AppendToPath("a dir");
    tev.PrependToPath("");
    tev.SetTevWindow(0xf020);
    tev.MiddleStatus("mid");
    tev.RightStatus("tab\there");
    tev.FunctionKey(0x70);
    tev.SetChronology(1);
    tev.LoadTargetFile("prog.h08");
    show(std::string("running ") + std::to_string(tev.IsTargetRunning()));
  }
  return 1;
}
