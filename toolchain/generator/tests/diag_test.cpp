// Both layouts of a message line and what the context puts in them.
#include <gtest/gtest.h>

#include "capture.h"

TEST(Diag, Layouts) {
  const struct {
    int ge;
    const char *file;
    int line;
    const char *func;
    const char *detail;
    const char *want;
  } rows[] = {
      {0, "", 0, "", "x.ir", "#error tgppc:0\tbad x.ir\n"},
      {1, "", 0, "", nullptr, ":0:1: bad \n"},
      {0, " a.c", 12, "<main", nullptr, "#error tgppc a.c:12\tmain() bad \n"},
      {1, " a.c", 12, "<main", "d", " a.c:12:1: main() bad d\n"},
      {1, " a.c", -1, "@<f", nullptr, " a.c:-1:1: f() bad \n"},
      {0, " b.c", 3, "g", nullptr, "#error tgppc b.c:3\tg() bad \n"},
  };
  // Set once before the loop: the program name survives freshrun(), which clears the error count
  // for each row.
  setprogname("tgppc");
  for (const auto &r : rows) {
    freshrun();
    genrun().genopts.ge = r.ge;
    genrun().diagstate.file = r.file;
    genrun().diagstate.line = r.line;
    genrun().diagstate.func = r.func;
    // Marks such as "<" and "@" in front of a function name are dropped, an empty name leaves out
    // the "()" part, and a null detail adds nothing after the message.
    EXPECT_EQ(errors([&] { error("bad ", r.detail); }), r.want);
    EXPECT_EQ(genrun().diagstate.errors, 1);
  }
  freshrun();
}
