// The layer's help files: plain text, one topic per context number.
//
//   .help TITLE              the file's title (the help window's caption)
//   .topic NUMBER TITLE      a topic; the lines up to the next .topic are its text
//   ..text                   a text line that begins with '.', written with one more
//
// The first topic is the contents. In a topic's text an empty line parts
// paragraphs and a line that begins with a blank or a tab is shown as it is,
// in a fixed-pitch font; other lines are wrapped to the window.
#pragma once

#include <string>
#include <vector>

namespace wa {

struct HelpTopic {
  long context = 0;
  std::string title;
  std::vector<std::string> lines;
};

struct HelpFile {
  std::string title;
  std::vector<HelpTopic> topics;
  // The topic with that context number, or null.
  const HelpTopic *find(long context) const;
};

// Reads a help file's text; on a fault answers false with "line N: REASON".
bool parsehelp(const std::string &text, HelpFile &out, std::string &error);
std::string writehelp(const HelpFile &file);

}  // namespace wa
