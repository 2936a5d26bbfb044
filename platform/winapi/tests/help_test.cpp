// WinHelp's help window and popup over the text help files, PlaySound and
// MessageBeep through the audio backend, and the registry's browser command.
#include "harness.h"
#include "helpfile.h"
#include "testkit.h"
#include "tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using testkit::TempDir;
using testkit::writefile;

// The text rows, less the blanks of the margin.
std::string rowsof(HWND h) {
  std::string out;
  // A row of blanks makes find_first_not_of return npos, which substr would reject with an
  // exception. Taking the smaller of it and the size gives an empty line instead. The indent of a
  // fixed line is stripped as well.
  for (auto &r : harness::Rows(h)) out += r.text.substr(std::min(r.text.find_first_not_of(' '), r.text.size())) + "\n";
  return out;
}

// Without any rows the result is an empty string, as substr accepts npos for the length.
std::string firstrow(HWND h) {
  std::string rows = rowsof(h);
  return rows.substr(0, rows.find('\n'));
}

// A help file of three topics; the third is long enough to scroll.
std::string sample() {
  std::string text = ".help Sample Help\n.topic 0 Contents\nWelcome.\n  fixed line\n"
                     ".topic 7 Seven\nThe seventh topic.\n..dotted line\n.topic 9 Long\n";
  // Eighty paragraphs make the topic taller than the help window, which the scrolling checks rely
  // on.
  for (int i = 1; i <= 80; i++) text += "Paragraph " + std::to_string(i) + "\n";
  return text;
}

TEST(HelpFiles, ReadWrittenAndRefused) {
  wa::HelpFile f;
  std::string error;
  ASSERT_TRUE(wa::parsehelp(sample(), f, error)) << error;
  EXPECT_EQ(f.title, "Sample Help");
  ASSERT_EQ(f.topics.size(), 3u);
  ASSERT_TRUE(f.find(7));
  EXPECT_EQ(f.find(7)->title, "Seven");
  // A line of text that starts with a dot is written with two, to tell it from a command; reading
  // takes one off.
  EXPECT_EQ(f.find(7)->lines, (std::vector<std::string>{"The seventh topic.", ".dotted line"}));
  EXPECT_EQ(f.find(8), nullptr);
  wa::HelpFile again;
  ASSERT_TRUE(wa::parsehelp(wa::writehelp(f), again, error));
  // The round trip is compared in written form, which covers title, topics and lines at once.
  EXPECT_EQ(wa::writehelp(again), wa::writehelp(f));

  const std::pair<const char *, const char *> bad[] = {
      {".help X\ntext first\n", "line 2: text before the first topic"},
      {".topic 1 A\n.topic 1 B\n", "line 2: topic 1 is there twice"},
      {".topic x A\n", "line 1: a topic needs a context number"},
      {".topic 3\n", "line 1: topic 3 has no title"},
      {".topic 1 A\n.link 2\n", "line 2: unknown command .link"},
      {".help Empty\n", "line 1: no topic"},
  };
  for (auto &[text, why] : bad) {
    EXPECT_FALSE(wa::parsehelp(text, f, error)) << text;
    EXPECT_EQ(error, why) << text;
  }
}

// The reset in TearDown runs before the members are destroyed, so help windows are gone while
// their file still exists.
struct Help : ::testing::Test {
  TempDir dir;
  std::string file;
  void SetUp() override {
    harness::Reset();
    file = dir.file("SAMPLE.HLP");
    writefile(file, sample());
  }
  void TearDown() override { harness::Reset(); }
};

TEST_F(Help, ContextOpensTheWindowWithItsTopicListBackAndClose) {
  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 7));
  harness::Pump();
  HWND w = harness::FindOne("TQHelp");
  ASSERT_TRUE(w);
  EXPECT_EQ(harness::Text(w), "Sample Help");
  HWND text = harness::FindOne("TQHelpText");
  HWND list = harness::FindOne("LISTBOX");
  ASSERT_TRUE(text && list);
  EXPECT_EQ(rowsof(text), "Seven\nThe seventh topic.\n.dotted line\n");
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
  // Topic 7 is the second in the file, and the list counts from 0.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  HWND back = harness::FindOne("BUTTON", "&Back");
  ASSERT_TRUE(back);
  // No other topic has been shown yet, so there is nothing to go back to.
  EXPECT_FALSE(IsWindowEnabled(back));

  // Choosing a topic in the list shows it; Back returns.
  RECT rc{};
  GetClientRect(list, &rc);
  int itemh = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
  // Two item heights and a half down is the middle of the third entry, the long topic.
  harness::Click(list, 10, itemh * 2 + itemh / 2);
  harness::Pump();
  EXPECT_EQ(firstrow(text), "Long");
  EXPECT_TRUE(IsWindowEnabled(back));
  // The long topic scrolls by keys and by its scroll bar.
  harness::Click(text, 20, 20);
  harness::Pump();
  // The click gave the text pane the focus. The keys below go to the focused window and would
  // otherwise move the list's selection.
  EXPECT_EQ(GetFocus(), text);
  harness::Key(VK_NEXT);
  harness::Pump();
  // After a page down the title row has scrolled away and a paragraph stands at the top.
  EXPECT_NE(firstrow(text).find("Paragraph "), std::string::npos);
  EXPECT_GT(GetScrollPos(text, SB_VERT), 0);
  harness::Key(VK_HOME);
  harness::Pump();
  EXPECT_EQ(firstrow(text), "Long");
  SendMessage(text, WM_VSCROLL, SB_BOTTOM, 0);
  harness::Pump();
  EXPECT_NE(rowsof(text).find("Paragraph 80"), std::string::npos);
  harness::Click(back, 5, 5);
  harness::Pump();
  EXPECT_EQ(firstrow(text), "Seven");

  // The same file asked again: the one window, at the contents.
  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_INDEX, 0));
  harness::Pump();
  EXPECT_EQ(harness::FindWindows("TQHelp").size(), 1u);
  // The blanks before "fixed line" are missing because rowsof strips them, not because the window
  // drops them.
  EXPECT_EQ(rowsof(text), "Contents\nWelcome.\nfixed line\n");
  harness::Click(harness::FindOne("BUTTON", "C&lose"), 5, 5);
  harness::Pump();
  EXPECT_FALSE(IsWindow(w));
  // Closing the window must also release the GDI objects it made for itself.
  EXPECT_EQ(harness::GdiObjectCount(), 0u);
  EXPECT_TRUE(harness::MessageBoxes().empty());
}

// The wheel turns the pane under the pointer, the topic list or the text,
// wherever the focus is.
TEST_F(Help, WheelTurnsThePaneUnderThePointer) {
  std::string many = ".help Many\n";
  // Sixty topics of eighty lines, so that both the list and the text have something to scroll.
  for (int t = 0; t < 60; t++) {
    many += ".topic " + std::to_string(t) + " Topic " + std::to_string(t) + "\n";
    for (int i = 1; i <= 80; i++) many += "Line " + std::to_string(i) + "\n";
  }
  writefile(file, many);
  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_INDEX, 0));
  harness::Pump();
  HWND text = harness::FindOne("TQHelpText"), list = harness::FindOne("LISTBOX");
  ASSERT_TRUE(text && list);
  // The focus is put on another window than the one under the pointer, so the result shows which
  // of the two decides. The wheel position is in screen coordinates, and a negative delta scrolls
  // down.
  auto wheel = [](HWND over, HWND focus) {
    SetFocus(focus);
    POINT p{20, 20};
    ClientToScreen(over, &p);
    harness::WheelAt(p.x, p.y, -WHEEL_DELTA);
    harness::Pump();
  };
  wheel(text, list);
  EXPECT_GT(GetScrollPos(text, SB_VERT), 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  int textpos = GetScrollPos(text, SB_VERT);
  wheel(list, text);
  EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  // The text stays where the first turn left it while the list moves, though the text has the
  // focus.
  EXPECT_EQ(GetScrollPos(text, SB_VERT), textpos);
  // From a button with the focus, the same.
  wheel(text, harness::FindOne("BUTTON", "&Contents"));
  EXPECT_GT(GetScrollPos(text, SB_VERT), textpos);
}

TEST_F(Help, PopupClosesOnAKeyAndOnAClick) {
  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXTPOPUP, 7));
  harness::Pump();
  HWND p = harness::FindOne("TQHelpPopup");
  ASSERT_TRUE(p);
  EXPECT_EQ(harness::Text(p), "Seven");
  EXPECT_EQ(rowsof(p), "Seven\nThe seventh topic.\n.dotted line\n");
  // The popup stands alone and does not open the main help window.
  EXPECT_EQ(harness::FindOne("TQHelp"), nullptr);
  harness::Key('A');
  harness::Pump();
  EXPECT_FALSE(IsWindow(p));

  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXTPOPUP, 0));
  harness::Pump();
  p = harness::FindOne("TQHelpPopup");
  ASSERT_TRUE(p);
  harness::Click(p, 3, 3);
  harness::Pump();
  EXPECT_FALSE(IsWindow(p));
  EXPECT_EQ(harness::GdiObjectCount(), 0u);
}

TEST_F(Help, MissingFileOrTopicIsSaidInABox) {
  // data holds the topic number, or for HELP_KEY the address of the title to look for.
  const struct {
    std::string name;
    UINT cmd;
    ULONG_PTR data;
    std::string says;
  } cases[] = {
      {dir.file("NONE.HLP"), HELP_CONTEXT, 1, "Cannot find the help file " + dir.file("NONE.HLP") + "."},
      {file, HELP_CONTEXT, 42, "The help file " + file + " has no topic 42."},
      {file, HELP_CONTEXTPOPUP, 5, "The help file " + file + " has no topic 5."},
      {file, HELP_KEY, (ULONG_PTR) "nothing", "The help file " + file + " has no topic \"nothing\"."},
  };
  for (auto &c : cases) {
    // Message boxes and help calls are counted per case, so the records of the case before must
    // go.
    harness::ClearRecords();
    EXPECT_FALSE(WinHelp(nullptr, c.name.c_str(), c.cmd, c.data)) << c.says;
    auto boxes = harness::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.says;
    EXPECT_EQ(boxes[0].caption, "Help");
    EXPECT_EQ(boxes[0].text, c.says);
    // A call that fails is still recorded as a help call.
    EXPECT_EQ(harness::HelpCalls().size(), 1u);
  }
  EXPECT_EQ(harness::FindOne("TQHelp"), nullptr);
  EXPECT_EQ(harness::FindOne("TQHelpPopup"), nullptr);
  // A topic found by its title; HELP_QUIT closes the window.
  ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_PARTIALKEY, (ULONG_PTR) "sev"));
  harness::Pump();
  EXPECT_EQ(firstrow(harness::FindOne("TQHelpText")), "Seven");
  // The window is gone as soon as the call returns; no pump is needed.
  EXPECT_TRUE(WinHelp(nullptr, file.c_str(), HELP_QUIT, 0));
  EXPECT_EQ(harness::FindOne("TQHelp"), nullptr);
}

// ----------------------------------------------------------------- sound
struct Sound : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    harness::Reset();
    // Without this, a driver set in the environment of the test run would decide whether sounds
    // count as heard.
    unsetenv("SDL_AUDIODRIVER");
  }
  void TearDown() override {
    // Stops a sound that is still playing asynchronously, so that it does not run into the next
    // test.
    PlaySound(nullptr, nullptr, 0);
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(Sound, WavFilesPlayThroughTheAudioDriverAndBadOnesFail) {
  writefile(dir.file("tone.wav"), wa::tonewav({{440, 60}}));
  writefile(dir.file("bad.wav"), "RIFF....WAVEjunk");
  // Headless: read and recorded, not heard.
  EXPECT_TRUE(PlaySound(dir.file("TONE.WAV").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  // A driver that is not there: no failure, not heard.
  setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
  EXPECT_TRUE(PlaySound(dir.file("tone.wav").c_str(), nullptr, SND_FILENAME));
  // SDL's dummy driver takes them: heard, synchronously too.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(PlaySound(dir.file("tone.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_TRUE(PlaySound(dir.file("tone.wav").c_str(), nullptr, SND_FILENAME | SND_SYNC));
  std::string image = wa::alarmwav();
  EXPECT_TRUE(PlaySound(image.data(), nullptr, SND_MEMORY | SND_ASYNC));
  EXPECT_FALSE(PlaySound(dir.file("missing.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  // Missing and malformed files are told apart by the error code, as both simply return FALSE.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(PlaySound(dir.file("bad.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
  EXPECT_TRUE(MessageBeep(MB_OK));
  auto s = harness::Sounds();
  // Seven PlaySound calls, the two failed ones included; the MessageBeep is kept in a list of its
  // own.
  ASSERT_EQ(s.size(), 7u);
  const bool heard[] = {false, false, true, true, true, false, false};
  for (size_t i = 0; i < s.size(); i++) EXPECT_EQ(s[i].heard, heard[i]) << i;
  // The file on disk is "tone.wav", so it was found regardless of case, and the record keeps the
  // name as it was asked for.
  EXPECT_EQ(s[0].name, dir.file("TONE.WAV"));
  EXPECT_EQ(s[4].name, "<memory>");
  EXPECT_EQ(harness::Beeps(), std::vector<UINT>{MB_OK});
}

// -------------------------------------------------------------- registry
TEST(Registry, BrowserCommandComesFromTheDesktopsOpener) {
  harness::Reset();
  TempDir dir;
  // The environment belongs to the whole process, so the old PATH is put back at the end.
  std::string saved = getenv("PATH") ? getenv("PATH") : "";
  // Walks down one key at a time. The parent is closed before the result is looked at, so a
  // failure halfway leaves no key open; the predefined root is not closed. On failure *out stays
  // untouched.
  auto browserkey = [](HKEY *out) {
    HKEY key = HKEY_CLASSES_ROOT;
    for (const char *k : {"http", "shell", "open", "command"}) {
      HKEY sub;
      LONG r = RegOpenKeyEx(key, k, 0, KEY_ALL_ACCESS, &sub);
      if (key != HKEY_CLASSES_ROOT) RegCloseKey(key);
      if (r != ERROR_SUCCESS) return r;
      key = sub;
    }
    *out = key;
    return (LONG)ERROR_SUCCESS;
  };
  // PATH now names an empty directory, so no opener can be found and the key does not exist.
  setenv("PATH", dir.path().c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(browserkey(&key), ERROR_FILE_NOT_FOUND);

  writefile(dir.file("xdg-open"), "#!/bin/sh\n");
  // The opener is a program to be run, so the file gets its execute permission.
  chmod(dir.file("xdg-open").c_str(), 0755);
  ASSERT_EQ(browserkey(&key), ERROR_SUCCESS);
  char cmd[1024];
  // Four bytes are too few for the command, which must be reported as ERROR_MORE_DATA.
  DWORD size = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, (LPBYTE)cmd, &size), ERROR_MORE_DATA);
  // The size is both input and output, so it has to be set again before the second try.
  size = sizeof cmd;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, (LPBYTE)cmd, &size), ERROR_SUCCESS);
  std::string want = "'" + dir.file("xdg-open") + "' -";
  EXPECT_EQ(std::string(cmd), want);
  // The size returned counts the terminating zero.
  EXPECT_EQ(size, want.size() + 1);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(RegQueryValueEx(key, "other", nullptr, nullptr, (LPBYTE)cmd, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // key still held the closed handle before this call, so the failed open must have set it to
  // null.
  EXPECT_EQ(key, nullptr);
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
