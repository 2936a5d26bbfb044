// The extension dialogs in-process over the layer's harness, on records made
// here: what each shows for the selected extension, the view tabs, the
// calls in their order, and closing an extension.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/exthost.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "harness.h"

namespace {

// calloc leaves next, call and the other unset fields null or zero, so a record stands alone until
// a test links it. wordlen is the length of the command word without its terminator: "trace" gives
// 5, no word gives 0.
ExtensionInfo *info(const char *desc, const char *help, const char *version, const char *word, const char *options) {
  auto *i = (ExtensionInfo *)calloc(1, sizeof(ExtensionInfo));
  i->description = strdup(desc);
  i->help = strdup(help);
  i->version = version ? strdup(version) : nullptr;
  i->command = word ? strdup(word) : nullptr;
  i->wordlen = word ? (uint32_t)strlen(word) : 0;
  i->options = options ? strdup(options) : nullptr;
  i->path = strdup(desc);
  return i;
}

int closed;
// Counts closes in closed, whichever extension it is called for, and answers the new count.
int closeone(void) { return ++closed; }
int takeline(const char *) { return 1; }

// closed and guiwnds outlive a single test, so SetUp resets them; otherwise a count or window
// handle from the previous test would carry over.
struct ExtDialogs : ::testing::Test {
  void SetUp() override {
    harness::Reset();
    setenv("TQ_DISPLAY", "none", 1);
    guiwnds = GuiWindows{};
    RegisterExtensionResources(FrameInstance());
    closed = 0;
  }
  void TearDown() override {
    ResetExtensions();
    harness::Reset();
  }
};

std::string text(HWND dlg, int id) { return harness::Text(GetDlgItem(dlg, id)); }

// LVM_SETITEMSTATE changes just the bits named in stateMask, so the selected bit has to be set in
// both fields. The tests then read the controls that follow the selection.
void select(HWND dlg, int item) {
  LVITEM it{};
  it.state = it.stateMask = LVIS_SELECTED;
  SendDlgItemMessage(dlg, 200, LVM_SETITEMSTATE, (WPARAM)item, (LPARAM)&it);
}

// Reads the first column row by row, in the order the list shows. A text longer than 127
// characters would be cut to fit buf.
std::vector<std::string> items(HWND dlg) {
  std::vector<std::string> out;
  int n = (int)SendDlgItemMessage(dlg, 200, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < n; i++) {
    char buf[128] = "";
    LVITEM it{};
    it.iSubItem = 0;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendDlgItemMessage(dlg, 200, LVM_GETITEMTEXT, (WPARAM)i, (LPARAM)&it);
    out.push_back(buf);
  }
  return out;
}

// IsWindowVisible also needs every parent window to be visible, so a true answer means the dialog
// itself is shown too.
bool visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)); }

TEST_F(ExtDialogs, AvailableShowsHelpAndVersion) {
  ExtensionInfo *a = info("Alpha", "Help A", nullptr, nullptr, nullptr);
  ExtensionInfo *b = info("Beta", "Help B", "V2", "beta", nullptr);
  // Beta becomes the head of the list, so it is row 0 and Alpha row 1: the dialog keeps list order
  // and does not sort by name.
  b->next = a;
  extlists.extavail = b;
  bool ran = false;
  // The handler must be in place before the dialog opens, because its checks run while
  // ShowAvailableExtensions is still busy. ran proves afterwards that they ran at all.
  harness::OnDialog([&](HWND dlg) {
    ran = true;
    EXPECT_EQ(harness::Text(dlg), "Extensions");
    EXPECT_EQ(items(dlg), (std::vector<std::string>{"Beta", "Alpha"}));
    select(dlg, 1);
    EXPECT_EQ(text(dlg, 201), "Help A");
    EXPECT_EQ(text(dlg, 202), "Unknown");
    select(dlg, 0);
    EXPECT_EQ(text(dlg, 201), "Help B");
    EXPECT_EQ(text(dlg, 202), "V2");
    // The tabs switch between large icons and a list.
    HWND list = GetDlgItem(dlg, 200);
    EXPECT_EQ(GetWindowLongPtr(list, GWL_STYLE) & LVS_TYPEMASK, LVS_ICON);
    SendDlgItemMessage(dlg, 208, TCM_SETCURSEL, 1, 0);
    // TCM_SETCURSEL moves the tab without sending TCN_SELCHANGE, so the notification a click would
    // cause is sent by hand.
    NMHDR hdr{GetDlgItem(dlg, 208), 208, (UINT)TCN_SELCHANGE};
    SendMessage(dlg, WM_NOTIFY, 208, (LPARAM)&hdr);
    EXPECT_EQ(GetWindowLongPtr(list, GWL_STYLE) & LVS_TYPEMASK, LVS_LIST);
    harness::Press(dlg, 102);
  });
  ShowAvailableExtensions();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST_F(ExtDialogs, LoadedShowsCallsAndCloses) {
  ExtensionInfo *t = info("Tracer", "Help T", "V1", "trace", "-x");
  t->call = takeline;
  ExtensionInfo *p = info("Plain", "Help P", nullptr, nullptr, nullptr);
  extlists.extavail = p;
  auto *lt = (LoadedExtension *)calloc(1, sizeof(LoadedExtension));
  lt->info = t;
  lt->atstart = 1;
  lt->close = closeone;
  auto *lp = (LoadedExtension *)calloc(1, sizeof(LoadedExtension));
  lp->info = p;
  lp->close = closeone;
  // Plain is row 0 and Tracer row 1. Both share closeone, so a closed count of 1 later shows that
  // a single close function ran.
  lp->next = lt;
  extlists.extloaded = lp;
  // Both lines begin with the five characters of "trace", so both go into Tracer's history before
  // the dialog opens.
  CallExtensionCommand("trace on");
  CallExtensionCommand("traces");
  std::vector<std::string> calls;
  harness::OnDialog([&](HWND dlg) {
    EXPECT_EQ(items(dlg), (std::vector<std::string>{"Plain", "Tracer"}));
    select(dlg, 1);
    EXPECT_EQ(text(dlg, 201), "Help T");
    EXPECT_EQ(text(dlg, 202), "V1");
    EXPECT_EQ(text(dlg, 203), "trace");
    EXPECT_EQ(text(dlg, 207), "-x");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), (UINT)BST_CHECKED);
    EXPECT_TRUE(visible(dlg, 205));
    EXPECT_FALSE(visible(dlg, 206));   // loaded at start: stays
    // Set before button 205 is pressed, since that press opens the Calls dialog and this inner
    // handler must read and end it.
    harness::OnDialog([&](HWND c) {
      EXPECT_EQ(harness::Text(c), "Calls");
      int n = (int)SendDlgItemMessage(c, 200, LB_GETCOUNT, 0, 0);
      for (int i = 0; i < n; i++) {
        char buf[64] = "";
        SendDlgItemMessage(c, 200, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
        calls.push_back(buf);
      }
      harness::Press(c, 102);
    });
    harness::Press(dlg, 205);
    // Moving from Tracer to Plain checks that the word, the mark and the buttons of the earlier
    // selection do not linger.
    select(dlg, 0);
    EXPECT_EQ(text(dlg, 202), "Unknown");
    EXPECT_EQ(text(dlg, 203), "");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 204), (UINT)BST_UNCHECKED);
    EXPECT_FALSE(visible(dlg, 205));
    EXPECT_TRUE(visible(dlg, 206));
    harness::Press(dlg, 206);
    EXPECT_EQ(closed, 1);
    // Closing takes the row out and leaves nothing selected, hence the empty help text and the
    // hidden close button.
    EXPECT_EQ(items(dlg), (std::vector<std::string>{"Tracer"}));
    EXPECT_EQ(text(dlg, 201), "");
    EXPECT_FALSE(visible(dlg, 206));
    harness::Press(dlg, 102);
  });
  ShowLoadedExtensions();
  EXPECT_EQ(calls, (std::vector<std::string>{"trace on", "traces"}));
  ASSERT_EQ(extlists.extloaded, lt);
  EXPECT_EQ(lt->next, nullptr);
  // Still available after its close.
  EXPECT_EQ(extlists.extavail, p);
}

// The command word is compared as the line's first characters, exactly.
TEST_F(ExtDialogs, CommandWords) {
  ExtensionInfo *t = info("Tracer", "", nullptr, "trace", nullptr);
  auto *lt = (LoadedExtension *)calloc(1, sizeof(LoadedExtension));
  lt->info = t;
  extlists.extloaded = lt;
  for (const char *line : {"trace on", "traces", "trace"}) EXPECT_EQ(CallExtensionCommand(line), 1) << line;
  for (const char *line : {"Trace on", "trac", " trace"}) EXPECT_EQ(CallExtensionCommand(line), 0) << line;
  EXPECT_EQ(IsExtensionCommand("traces"), 1);
  EXPECT_EQ(IsExtensionCommand("Trace"), 0);
  // Without a CallExtension the lines still join the history.
  ASSERT_NE(lt->history, nullptr);
  // Three lines were accepted, so the history runs from "trace on" to "trace". The refused lines
  // and the later IsExtensionCommand("traces") added nothing, or last would differ.
  EXPECT_STREQ(lt->history->line, "trace on");
  EXPECT_STREQ(lt->last->line, "trace");
}

}  // namespace
