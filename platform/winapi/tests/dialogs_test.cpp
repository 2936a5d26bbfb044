// Dialogs from templates, their modal loops, message boxes and controls.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks dialogs, message boxes and standard controls by feeding them input and reading back state
// and notifications. The dialog tests share one template and FindProc, which leaves its outcome in
// the global result. A modal call blocks the test, so callbacks are queued with the harness
// beforehand and run while the dialog or box waits. The control tests make children of a window
// whose procedure records WM_COMMAND in notes. Each fixture's SetUp resets the harness and the
// records its tests compare, then registers its window class anew.
enum { IDC_NAME = 10, IDC_COUNT, IDC_HEX, IDC_DEC, IDC_KEEP, IDC_LIST };

// The order matters: it is the tab order and the order in which groups are read. WS_GROUP on Hex
// opens the radio group and WS_GROUP on Keep ends it, so checking Hex clears Decimal and nothing
// else. The name field is the first tab stop and so gets the first focus.
const DLGITEMTEMPLATE kItems[] = {
    {"STATIC", "&Name:", -1, 5, 5, 40, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", IDC_NAME, 50, 5, 100, 12, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER, 0},
    {"EDIT", "", IDC_COUNT, 50, 20, 40, 12, WS_VISIBLE | WS_TABSTOP | ES_NUMBER, 0},
    {"BUTTON", "&Hex", IDC_HEX, 5, 40, 40, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "&Decimal", IDC_DEC, 50, 40, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "&Keep", IDC_KEEP, 5, 55, 40, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0},
    {"LISTBOX", "", IDC_LIST, 100, 40, 60, 40, WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, 0},
    {"BUTTON", "OK", IDOK, 60, 90, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 110, 90, 40, 14, WS_VISIBLE | WS_TABSTOP, 0},
};
// The 9 before kItems is the number of controls and has to change with the array; the 8 is the
// font's point size.
const DLGTEMPLATE kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 20, 20, 170, 110,
                             "Find Symbol", nullptr, nullptr, "MS Sans Serif", 8, 9, kItems};

// The starting values show that OK was not handled: a count of -1 and false flags stay if the
// dialog is cancelled.
struct Result {
  std::string name;
  int count = -1;
  bool countok = false;
  bool hex = false, keep = false;
  std::vector<std::string> notes;
};
Result result;

// TRUE says that a message was handled. For WM_INITDIALOG it also lets the dialog manager put the
// focus on the first tab stop, which the modal test relies on. There lp is the last argument of
// the call that made the dialog, here the text for the name field.
INT_PTR CALLBACK FindProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    SetDlgItemText(dlg, IDC_NAME, (const char *)lp);
    // Clears the whole id range from IDC_HEX to IDC_DEC before checking the last, so the two ids
    // must stay next to each other in the enum.
    CheckRadioButton(dlg, IDC_HEX, IDC_DEC, IDC_DEC);
    for (const char *s : {"main", "Init", "loop"}) SendDlgItemMessage(dlg, IDC_LIST, LB_ADDSTRING, 0, (LPARAM)s);
    return TRUE;
  case WM_COMMAND:
    // Noted as "id:code", so a cancel that comes with code 0 reads "2:0".
    if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)
      result.notes.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
    if (LOWORD(wp) == IDOK) {
      char buf[64];
      GetDlgItemText(dlg, IDC_NAME, buf, sizeof buf);
      result.name = buf;
      BOOL ok;
      // ok tells a real 0 from a field that holds no number; FALSE asks for an unsigned reading.
      result.count = (int)GetDlgItemInt(dlg, IDC_COUNT, &ok, FALSE);
      result.countok = ok;
      result.hex = IsDlgButtonChecked(dlg, IDC_HEX) == BST_CHECKED;
      result.keep = IsDlgButtonChecked(dlg, IDC_KEEP) == BST_CHECKED;
      // Ends the modal loop, with IDOK as the value DialogBoxParam returns. The fields are read
      // first, while the dialog is sure to exist.
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) {
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}

std::vector<int> filtercodes;
// Returning 0 lets the message go on to the dialog; any other value would swallow it, and the
// typed keys would not arrive.
LRESULT CALLBACK Filter(int code, WPARAM, LPARAM) {
  filtercodes.push_back(code);
  return 0;
}

class Dialogs : public ::testing::Test {
 protected:
  HINSTANCE inst = GetModuleHandle(nullptr);
  HWND owner = nullptr;
  void SetUp() override {
    harness::Reset();
    result = Result();
    filtercodes.clear();
    ASSERT_TRUE(RegisterDialogResource(inst, "FINDSYMBOL", &kDialog));
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Main";
    ASSERT_TRUE(RegisterClass(&wc));
    owner = CreateWindow("Main", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, inst,
                         nullptr);
  }
};

TEST_F(Dialogs, ModalDialogFilledAndEndedThroughTheHarness) {
  // Tied to this thread, whose modal loop offers its messages to the filter. It is removed at the
  // end so that later tests run without it.
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, Filter, nullptr, GetCurrentThreadId());
  bool ownerenabled = true;
  // Queued, not run: it is called once DialogBoxParam below is waiting. It leaves the dialog open,
  // so its captures by reference are used while this test's locals are alive.
  harness::OnDialog([&](HWND dlg) {
    ownerenabled = IsWindowEnabled(owner);
    EXPECT_EQ(harness::Text(dlg), "Find Symbol");
    EXPECT_EQ(harness::Text(GetDlgItem(dlg, IDC_NAME)), "ma");
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));   // the first tab stop
    // Its text selected whole: what a person types replaces it.
    DWORD from = 9, to = 9;
    SendDlgItemMessage(dlg, IDC_NAME, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 2u);
    EXPECT_TRUE(IsDlgButtonChecked(dlg, IDC_DEC));
    // Typed keys travel through the dialog's loop and its filter.
    SendDlgItemMessage(dlg, IDC_NAME, EM_SETSEL, 2, 2);
    harness::Type("in");
    harness::Key(VK_TAB);
  });
  // The next script serves the same dialog once it waits again.
  harness::OnDialog([&](HWND dlg) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_COUNT));
    harness::Type("12x");   // the number field refuses the letter
    harness::Press(dlg, IDC_HEX);
    harness::Press(dlg, IDC_KEEP);
    harness::Key(VK_RETURN);   // the default button
  });
  // The template was registered as FINDSYMBOL: names are matched without regard to case.
  INT_PTR r = DialogBoxParam(inst, "findsymbol", owner, FindProc, (LPARAM) "ma");
  EXPECT_EQ(r, IDOK);
  EXPECT_FALSE(ownerenabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(result.name, "main");
  EXPECT_EQ(result.count, 12);
  EXPECT_TRUE(result.countok);
  EXPECT_TRUE(result.hex);
  EXPECT_TRUE(result.keep);
  // The one beep belongs to the refused x of "12x", which is also why the count reads 12.
  EXPECT_EQ(harness::Beeps().size(), 1u);
  ASSERT_FALSE(filtercodes.empty());
  for (int c : filtercodes) EXPECT_EQ(c, MSGF_DIALOGBOX);
  EXPECT_TRUE(harness::FindWindows("#32770").empty());   // destroyed after the loop
  UnhookWindowsHookEx(hook);
}

TEST_F(Dialogs, HeadlessDialogIsCancelledAndBadTemplatesFail) {
  // With no callback queued nobody could answer, so the wait ends as a cancel, and FindProc hears
  // it as an ordinary IDCANCEL command.
  EXPECT_EQ(DialogBoxParam(inst, "FINDSYMBOL", owner, FindProc, (LPARAM) ""), IDCANCEL);
  EXPECT_EQ(result.notes, (std::vector<std::string>{"2:0"}));
  EXPECT_EQ(DialogBox(inst, "MISSING", owner, FindProc), -1);
  // A failed call must not leave the owner disabled, or the program could no longer be used.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // A control that cannot be made fails the whole dialog.
  harness::FailCreateWindow("LISTBOX");
  // The list is the seventh control, so the dialog and six controls are already made when it
  // fails. They must be gone again afterwards, and the owner enabled.
  EXPECT_EQ(DialogBoxIndirectParam(inst, &kDialog, owner, FindProc, (LPARAM) ""), -1);
  EXPECT_TRUE(harness::FindWindows("#32770").empty());
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialogs, ModelessDialogWithIsDialogMessage) {
  HWND dlg = CreateDialogIndirectParam(inst, &kDialog, owner, FindProc, (LPARAM) "x");
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(IsWindowVisible(dlg));
  // The low word is the default button's id, the high word the mark that there is one.
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  HWND list = GetDlgItem(dlg, IDC_LIST);
  // WM_INITDIALOG has run by the time the create call returns, so FindProc's three strings are in
  // the list.
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  SetFocus(list);
  harness::Key(VK_ESCAPE);
  MSG m;
  // A modeless dialog has no loop of its own. IsDialogMessage turns Escape into the IDCANCEL
  // command; what it has handled must not be dispatched a second time.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  EXPECT_FALSE(IsWindowVisible(dlg));   // EndDialog hides a modeless dialog
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_EQ(result.notes, (std::vector<std::string>{"2:0"}));
  // EndDialog has only hidden the window, so whoever made a modeless dialog destroys it.
  DestroyWindow(dlg);
}

TEST_F(Dialogs, MessageBoxesAreRecordedAnsweredAndPrintedHeadless) {
  harness::AnswerMessageBox(IDNO);
  EXPECT_EQ(MessageBox(owner, "Save changes?", "tev", MB_YESNO | MB_ICONQUESTION), IDNO);
  // The answer depends on what the box says, so IDRETRY also proves that caption and text arrived
  // in the right order.
  harness::OnMessageBox([](HWND, const std::string &caption, const std::string &text, UINT) {
    return caption == "Error" && text == "bad" ? IDRETRY : IDCANCEL;
  });
  EXPECT_EQ(MessageBox(nullptr, "bad", "Error", MB_RETRYCANCEL), IDRETRY);
  testing::internal::CaptureStderr();
  // No answer is queued any more: the box is printed and its default button taken, the second of
  // Yes, No and Cancel.
  EXPECT_EQ(MessageBox(nullptr, "Load failed", "Warning", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  // A box with a single button has no third one, so the default falls back to OK.
  EXPECT_EQ(MessageBox(nullptr, "x", "Info", MB_OK | MB_DEFBUTTON3), IDOK);
  // Even when no window can be made for it, the box is seen and answered.
  harness::FailCreateWindow("#32770");
  EXPECT_EQ(MessageBox(nullptr, "no room", "Low", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Warning: Load failed\nInfo: x\nLow: no room\n");
  auto boxes = harness::MessageBoxes();
  // All five are recorded, the one without a window included; boxes[2] is "Load failed", the first
  // that was answered by default.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].caption, "tev");
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[2].answer, IDNO);
}

// What a message box holds, looked at while it waits.
struct BoxSeen {
  std::string cls, caption, text;
  std::vector<std::pair<int, std::string>> buttons;
  bool icon = false, ownerdisabled = false;
  int defid = 0, focusid = 0;
};
// Reads the active window, so it has to be called while the box waits, as from a WhenIdle
// callback.
BoxSeen SeeBox(HWND owner) {
  BoxSeen s;
  HWND box = GetActiveWindow();
  s.cls = harness::ClassName(box);
  s.caption = harness::Text(box);
  // 0xFFFF is the id -1 seen as a 16-bit word, the usual id of static text.
  s.text = harness::Text(GetDlgItem(box, 0xFFFF));
  s.icon = GetDlgItem(box, 20) != nullptr;
  // Goes through the children in z-order, so buttons lists them in the order the box made them and
  // the test can compare that too.
  for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
    if (harness::ClassName(k) == "BUTTON") s.buttons.push_back({GetDlgCtrlID(k), harness::Text(k)});
  s.defid = LOWORD(SendMessage(box, DM_GETDEFID, 0, 0));
  s.focusid = GetDlgCtrlID(GetFocus());
  s.ownerdisabled = owner && !IsWindowEnabled(owner);
  return s;
}

TEST_F(Dialogs, MessageBoxIsADialogWithItsIconTextAndButtonsAndAClickAnswersIt) {
  HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, owner, nullptr, inst, nullptr);
  SetFocus(edit);
  BoxSeen seen;
  // Runs inside the box's own loop. A click made before the MessageBox call would find no box.
  harness::WhenIdle([&] {
    seen = SeeBox(owner);
    // The user clicks "No" on the screen.
    HWND no = GetDlgItem(GetActiveWindow(), IDNO);
    RECT r;
    GetWindowRect(no, &r);
    // The middle of the button in screen coordinates, as GetWindowRect gives them.
    harness::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
  // The third button, Cancel, is the default, so IDNO can only have come from the click.
  EXPECT_EQ(MessageBox(owner, "Continue?", "Message box", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3), IDNO);
  EXPECT_EQ(seen.cls, "#32770");
  EXPECT_EQ(seen.caption, "Message box");
  EXPECT_EQ(seen.text, "Continue?");
  EXPECT_TRUE(seen.icon);
  EXPECT_EQ(seen.buttons, (std::vector<std::pair<int, std::string>>{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}));
  EXPECT_EQ(seen.defid, IDCANCEL);
  EXPECT_EQ(seen.focusid, IDCANCEL);
  EXPECT_TRUE(seen.ownerdisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetFocus(), edit) << "the keyboard goes back where it was";
  EXPECT_TRUE(harness::FindWindows("#32770").empty());
  ASSERT_EQ(harness::MessageBoxes().size(), 1u);
  EXPECT_EQ(harness::MessageBoxes()[0].answer, IDNO);
}

TEST_F(Dialogs, MessageBoxKeysReturnEscapeAndMnemonics) {
  struct {
    UINT type;
    int vk;
    int answer;
  } cases[] = {
      {MB_OKCANCEL, VK_RETURN, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON2, VK_ESCAPE, IDCANCEL},
      {MB_OK, VK_ESCAPE, IDOK},                     // a lone OK is also the way out
      {MB_YESNO | MB_DEFBUTTON2, VK_ESCAPE, IDNO},  // no way out: the box stays, headless its default
      {MB_ABORTRETRYIGNORE, 'I', IDIGNORE},
      {MB_YESNO, 'N', IDNO},
      {MB_RETRYCANCEL, VK_TAB, IDCANCEL},           // Tab, then Return on the button reached
  };
  for (const auto &c : cases) {
    // The key is copied into the callback, which runs later, from within MessageBox.
    harness::WhenIdle([vk = c.vk] {
      if (vk == VK_TAB) {
        harness::Key(VK_TAB);
        // Return waits for the next idle moment, when Tab has been handled and the focus has moved
        // from Retry to Cancel. Sent together with Tab it would depend on the order of handling.
        harness::WhenIdle([] { harness::Key(VK_RETURN); });
        return;
      }
      harness::Key(vk);
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(owner, "text", "Keys", c.type), c.answer) << c.type << " " << c.vk;
    std::string err = testing::internal::GetCapturedStderr();
    // Only the box that Escape could not close falls to its headless default and is printed; a box
    // answered by a key leaves standard error empty.
    EXPECT_EQ(err, c.type == (MB_YESNO | MB_DEFBUTTON2) ? "Keys: text\n" : "") << c.type << " " << c.vk;
  }
}

// A subclassed edit control that refuses some characters with a beep.
WNDPROC editproc;
// Stands in front of the edit's own procedure, kept in editproc, and hands on whatever it does not
// refuse. Characters below the space pass, or Backspace would be refused as well.
LRESULT CALLBACK HexOnly(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp >= ' ' && !isxdigit((int)wp)) {
    MessageBeep(MB_OK);
    return 0;
  }
  return CallWindowProc(editproc, h, msg, wp, lp);
}

std::vector<std::string> notes;
// Notes each WM_COMMAND as "id:code", so one list shows which control reported what, and in which
// order.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) notes.push_back(std::to_string(LOWORD(wp)) + ":" + std::to_string(HIWORD(wp)));
  return DefWindowProc(h, msg, wp, lp);
}

class Controls : public ::testing::Test {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    harness::Reset();
    notes.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "Parent";
    ASSERT_TRUE(RegisterClass(&wc));
    parent = CreateWindow("Parent", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                          nullptr);
  }
  // A child window has no menu, so that argument carries its control id. A test with several
  // controls gives them different ids to tell their notes apart.
  HWND Make(const char *cls, DWORD style, int id = 1) {
    return CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, parent, (HMENU)(INT_PTR)id, nullptr,
                        nullptr);
  }
};

TEST_F(Controls, SubclassedEditRefusesCharactersWithBeeps) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL);
  // The call that installs HexOnly also returns the old procedure, which HexOnly needs for the
  // next message it passes on.
  editproc = (WNDPROC)SetWindowLongPtr(e, GWLP_WNDPROC, (LONG_PTR)HexOnly);
  SetFocus(e);
  harness::Type("1fz0g");
  harness::Char(8);   // Backspace takes the last accepted character
  harness::Pump();
  // 1, f and 0 are accepted, z and g refused with a beep each; Backspace then takes the 0.
  EXPECT_EQ(harness::Text(e), "1f");
  EXPECT_EQ(harness::Beeps().size(), 2u);
  int changes = 0;
  // Focus and update notes are in the list as well, so only EN_CHANGE is counted: three characters
  // and one Backspace make four.
  for (auto &n : notes) changes += n == "1:" + std::to_string(EN_CHANGE);
  EXPECT_EQ(changes, 4);
}

TEST_F(Controls, EditSelectionLinesAndLimits) {
  HWND e = Make("EDIT", ES_MULTILINE);
  // Each line break counts as two characters: "first" ends at 5, so "second" starts at 7, the
  // empty line at 7 + 6 + 2 = 15 and "last" at 17.
  SetWindowText(e, "first\r\nsecond\r\n\r\nlast");
  EXPECT_TRUE(notes.empty());   // a multi-line edit does not report text set by the program
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  struct {
    int line, index, len;
  } lines[] = {{0, 0, 5}, {1, 7, 6}, {2, 15, 0}, {3, 17, 4}};
  for (auto &l : lines) {
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, l.line, 0), l.index) << l.line;
    // EM_LINELENGTH takes a character's index, not a line number, hence l.index.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, l.index, 0), l.len) << l.line;
  }
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
  char buf[16] = {};
  *(WORD *)buf = 3;   // room for three characters: the line is cut, not terminated
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, (LPARAM)buf), 3);
  EXPECT_EQ(std::string(buf, 3), "sec");

  // 7 to 13 is exactly "second". Three characters take its place, so the caret ends at 7 + 3 = 10
  // with nothing selected.
  SendMessage(e, EM_SETSEL, 7, 13);
  SendMessage(e, EM_REPLACESEL, TRUE, (LPARAM) "2nd");
  DWORD a, b;
  SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  EXPECT_EQ(a, 10u);
  EXPECT_EQ(b, 10u);
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  EXPECT_EQ(b, (DWORD)GetWindowTextLength(e));
  SendMessage(e, EM_SETSEL, (WPARAM)-1, 0);   // drops the selection
  SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  EXPECT_EQ(a, b);
  // Return adds a line at the caret and Backspace takes it away again, so the text must end as it
  // was before, wherever the caret stood.
  SendMessage(e, WM_CHAR, '\r', 0);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 5);
  SendMessage(e, WM_CHAR, 8, 0);   // Backspace removes the whole line break
  EXPECT_EQ(harness::Text(e), "first\r\n2nd\r\n\r\nlast");

  // The text buffer handle: a fresh buffer replaces the text.
  HLOCAL fresh = LocalAlloc(LMEM_MOVEABLE, 512);
  SendMessage(e, EM_SETHANDLE, (WPARAM)fresh, 0);
  EXPECT_EQ(harness::Text(e), "");
  SendMessage(e, WM_CHAR, 'z', 0);
  HLOCAL buf2 = (HLOCAL)SendMessage(e, EM_GETHANDLE, 0, 0);
  // The edit goes on using the buffer it was given, at its full 512 bytes, and does not swap in
  // one of its own.
  EXPECT_EQ(buf2, fresh);
  EXPECT_EQ(LocalSize(buf2), 512u);
  EXPECT_STREQ((const char *)LocalLock(buf2), "z");

  HWND s = Make("EDIT", 0, 2);
  SendMessage(s, EM_LIMITTEXT, 4, 0);
  notes.clear();
  // Two of the six characters are over the limit of 4. The text is cut, not refused, and
  // EN_MAXTEXT comes before the other notes.
  SendMessage(s, EM_REPLACESEL, 0, (LPARAM) "abcdef");
  EXPECT_EQ(harness::Text(s), "abcd");
  EXPECT_EQ(notes.front(), "2:" + std::to_string(EN_MAXTEXT));
  SendMessage(s, WM_CHAR, 'x', 0);
  EXPECT_EQ(harness::Text(s), "abcd");
  EXPECT_EQ(SendMessage(s, EM_GETLINECOUNT, 0, 0), 1);
  SendMessage(s, EM_SETREADONLY, TRUE, 0);
  // Backspace must leave the text alone because the control is now read-only; the limit would not
  // stop it.
  SendMessage(s, WM_CHAR, 8, 0);
  EXPECT_EQ(harness::Text(s), "abcd");
}

TEST_F(Controls, ListBoxSortedMultipleAndNotifications) {
  HWND l = Make("LISTBOX", LBS_SORT | LBS_NOTIFY);
  // Sorted without regard to case: by character code "Alpha" would come first as well, but the
  // searches below ignore case too.
  for (const char *s : {"delta", "Alpha", "charlie", "bravo"}) SendMessage(l, LB_ADDSTRING, 0, (LPARAM)s);
  EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 1, (LPARAM) "zulu"), 1);   // inserting does not sort
  // The list has five items, so 9 lies past its end and nothing is inserted.
  EXPECT_EQ(SendMessage(l, LB_INSERTSTRING, 9, (LPARAM) "x"), LB_ERR);
  std::vector<std::string> items;
  char buf[32];
  for (int i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); i++) {
    EXPECT_EQ(SendMessage(l, LB_GETTEXT, i, (LPARAM)buf), SendMessage(l, LB_GETTEXTLEN, i, 0));
    items.push_back(buf);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "zulu", "bravo", "charlie", "delta"}));
  // The search starts after the given index, so -1 begins at the top. It matches a prefix in any
  // case: "CH" finds charlie at 3.
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, -1, (LPARAM) "CH"), 3);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, 3, (LPARAM) "a"), 0);   // wraps round
  EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, -1, (LPARAM) "brav"), LB_ERR);
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 2, 0), 2);
  EXPECT_TRUE(notes.empty());   // the program's choices are not reported
  // Returns the number of items left. The chosen "bravo" moves up from 2 to 1, and the selection
  // with it.
  EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);   // follows its item
  EXPECT_EQ(SendMessage(l, LB_SETSEL, TRUE, 0), LB_ERR);   // single selection
  SendMessage(l, LB_SETHORIZONTALEXTENT, 500, 0);
  EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 500);

  int row = (int)SendMessage(l, LB_GETITEMHEIGHT, 0, 0);
  // One pixel into the fourth row, which is index 3; the last argument makes it a double click,
  // hence LBN_DBLCLK after the selection change.
  harness::Click(l, 5, 3 * row + 1, 0, true);
  harness::Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(notes, (std::vector<std::string>{"1:" + std::to_string(LBN_SETFOCUS), "1:" + std::to_string(LBN_SELCHANGE),
                                             "1:" + std::to_string(LBN_DBLCLK)}));

  HWND m = Make("LISTBOX", LBS_MULTIPLESEL, 2);
  for (const char *s : {"a", "b", "c", "d"}) SendMessage(m, LB_ADDSTRING, 0, (LPARAM)s);
  SendMessage(m, LB_SETSEL, TRUE, 1);
  SendMessage(m, LB_SETSEL, TRUE, 3);
  int sel[4] = {};
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(m, LB_GETSELITEMS, 1, (LPARAM)sel), 1);   // no more than asked
  EXPECT_EQ(SendMessage(m, LB_GETSELITEMS, 4, (LPARAM)sel), 2);
  EXPECT_EQ(sel[1], 3);
  // The index -1 stands for every item, so one call clears the selection.
  SendMessage(m, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(m, LB_GETSELCOUNT, 0, 0), 0);
}

TEST_F(Controls, ComboBoxStylesTextAndNotifications) {
  HWND list = Make("COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT);
  for (const char *s : {"r3", "r1", "r2"}) SendMessage(list, CB_ADDSTRING, 0, (LPARAM)s);
  // Sorted, the items are r1, r2, r3, so index 1 is r2 although r1 was added second.
  EXPECT_EQ(SendMessage(list, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(harness::Text(list), "r2");
  // A drop-down list has no free text: setting its text picks the item of that name, in any case,
  // and fails if there is none.
  EXPECT_EQ(SendMessage(list, WM_SETTEXT, 0, (LPARAM) "nope"), CB_ERR);   // not an item
  EXPECT_TRUE(SendMessage(list, WM_SETTEXT, 0, (LPARAM) "R3"));
  EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 2);
  // An index out of range is an error and also clears the choice, which is why Down then starts at
  // the first item.
  EXPECT_EQ(SendMessage(list, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(harness::Text(list), "");
  SetFocus(list);
  harness::Key(VK_DOWN);
  harness::Pump();
  EXPECT_EQ(harness::Text(list), "r1");
  SendMessage(list, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(SendMessage(list, CB_GETDROPPEDSTATE, 0, 0));
  // Losing the focus closes the list, and CBN_CLOSEUP is reported before CBN_KILLFOCUS.
  SetFocus(parent);
  EXPECT_FALSE(SendMessage(list, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(notes, (std::vector<std::string>{"1:" + std::to_string(CBN_SETFOCUS), "1:" + std::to_string(CBN_SELCHANGE),
                                             "1:" + std::to_string(CBN_DROPDOWN), "1:" + std::to_string(CBN_CLOSEUP),
                                             "1:" + std::to_string(CBN_KILLFOCUS)}));

  HWND edit = Make("COMBOBOX", CBS_DROPDOWN, 2);
  SendMessage(edit, CB_LIMITTEXT, 3, 0);
  SetFocus(edit);
  // Emptied after SetFocus, so that its note is not counted: three accepted characters with two
  // notes each make 6, and the refused fourth only beeps.
  notes.clear();
  harness::Type("abcd");
  harness::Pump();
  EXPECT_EQ(harness::Text(edit), "abc");
  EXPECT_EQ(notes.size(), 6u);   // update and change per accepted character
  EXPECT_EQ(harness::Beeps().size(), 1u);
}

TEST_F(Controls, ButtonsAndScrollBars) {
  HWND push = Make("BUTTON", BS_PUSHBUTTON, 1);
  HWND check = Make("BUTTON", BS_AUTO3STATE, 2);
  harness::Click(push, 2, 2);
  harness::Pump();
  EXPECT_EQ(notes, (std::vector<std::string>{"1:0"}));
  EXPECT_EQ(SendMessage(push, BM_GETCHECK, 0, 0), 0);
  // The check starts at 0, and each click moves it on by one state: 1 checked, 2 undetermined,
  // then 0 again.
  for (int want : {1, 2, 0}) {
    SendMessage(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), want);
  }
  EnableWindow(check, FALSE);
  // A disabled button ignores even a click sent by the program, so the state stays 0 and does not
  // move on to 1.
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 0);

  HWND sb = Make("SCROLLBAR", SBS_VERT, 3);
  SetScrollRange(sb, SB_CTL, 0, 50, FALSE);
  // Returns the previous position, 0, not the new one.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 80, FALSE), 0);
  EXPECT_EQ(SendMessage(sb, SBM_GETPOS, 0, 0), 50);   // kept within the range
  // SIF_RANGE is not in the mask, so the two zeros for the range are ignored and 0 to 50 stays.
  // With a page of 11 the last position is 50 - 11 + 1 = 40, and the 45 asked for is brought back
  // to it.
  SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 11, 45, 0};
  SetScrollInfo(sb, SB_CTL, &si, FALSE);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 40);   // the page keeps the last position reachable
  // The same calls with SB_VERT reach the window's own bar, whose range and position are kept
  // apart from those of the control.
  SetScrollRange(parent, SB_VERT, 0, 9, FALSE);
  SetScrollPos(parent, SB_VERT, 4, FALSE);
  int lo, hi;
  GetScrollRange(parent, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 9);
  EXPECT_EQ(GetScrollPos(parent, SB_VERT), 4);
}

}  // namespace
