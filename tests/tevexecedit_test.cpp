// The step and go editors of the windowed debugger run headless: the
// command each dialog builds (read back from the record file) and the error
// boxes that keep a dialog open.
#include <gtest/gtest.h>

#include <string>

#include "tevrun.h"

using namespace tevrun;
using testkit::readfile;
using testkit::RunResult;

namespace {

// One editor run: the menu id, the dialog's lines, OK.
std::string editor(int id, const char *dialog, const std::string &lines) {
  return "menu " + std::to_string(id) + "\ndialog " + dialog + "\n" + lines + "  press 120\n";
}

TEST(ExecutionEditors, BuildTheCommandOfTheirFields) {
  Debugger d;
  d.cprogram(kCallProgram);
  // f begins on line 3 of main.c.
  std::string script = editor(202, "GOEDIT", "  set 113 0x1008\n") +
                       editor(202, "GOEDIT", "  set 611 f\n  set 109 6\n") +
                       editor(202, "GOEDIT", "  set 610 main.c\n  set 109 12\n") +
                       editor(202, "GOEDIT", "  set 109 13\n") +
                       editor(202, "GOEDIT", "  set 611 f\n  set 610 main.c\n") +
                       editor(206, "STEPEDIT", "  set 611 f\n  set 107 2\n  check 110 1\n") +
                       editor(206, "STEPEDIT", "  set 611 f\n  set 109 7\n") +
                       editor(212, "STEPTOFN", "  set 611 f\n") +
                       editor(213, "STEPTOFN", "  set 611 f\n  check 110 1\n") +
                       editor(212, "STEPTOFN", "  set 611 nosuch\n") + "quit\n";
  RunResult r = d.tev("record rec.txt\n", "prog.out", script);
  ASSERT_EQ(r.status == 0 || r.status == 1, true) << r.err;
  std::string rec = readfile(d.dir.file("rec.txt"));
  for (const char *line : {"go @0x1008\n", "go f():6\n", "go main.c:12\n", "go :13\n", "go f():\n", "istep 2\n",
                           "step f():7\n", "go f():3\n", "istep f():3\n", "go nosuch():\n"})
    EXPECT_NE(rec.find(line), std::string::npos) << line << " in\n" << rec;
  // The count wins over the function; the function over the file.
  EXPECT_EQ(rec.find("istep f()"), rec.find("istep f():3"));
  EXPECT_EQ(rec.find("go main.c:\n"), std::string::npos);
}

TEST(ExecutionEditors, BadInputKeepsTheDialogOpen) {
  Debugger d;
  d.cprogram(kCallProgram);
  std::string script = "menu 202\ndialog GOEDIT\n  set 113 0x10\n  set 610 main.c\n  press 120\n"
                       "  set 610\n  set 113 12x\n  press 120\n  set 113\n  press 120\n  press 121\n"
                       "menu 213\ndialog STEPTOFN\n  press 120\n  press 121\nquit\n";
  RunResult r = d.tev("record rec.txt\n", "prog.out", script);
  for (const char *box : {"Error: Conflicting Specification\n", "Error: Wrong Address Specification\n"})
    EXPECT_NE(r.err.find(box), std::string::npos) << box << r.err;
  size_t missing = r.err.find("Error: Missing Specification\n");
  ASSERT_NE(missing, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: Missing Specification\n", missing + 1), std::string::npos) << r.err;
  // Cancel runs nothing.
  std::string rec = readfile(d.dir.file("rec.txt"));
  EXPECT_EQ(rec.find("go"), std::string::npos) << rec;
  EXPECT_EQ(rec.find("step"), std::string::npos) << rec;
}

}  // namespace
