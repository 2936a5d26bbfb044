// The driver's configuration file, compiler macros and command texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "bench.h"
#include "driver.h"

namespace {

// Checks how the driver turns its command line and configuration file into the commands for the
// steps. The bench takes the configuration text, or null for no file, and optionally another
// driver name. Where only the text matters the tests pass -x, which prints the commands instead of
// running them, and an empty log then shows that no step ran. The splitting of a command into
// arguments is tested by calling splitcommand directly.
TEST(DriverOptions, VersionHelpAndUnknownOptions) {
  DriverBench b;
  auto r = b.run("-vers");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Ferrow Software PPC C Cross Compiler V4.3.4 - 16 Nov 2011 - Linux\n");
  r = b.run("-help");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("Ferrow Software PPC C Cross Compiler V4.3.4\nusage: tqppc [options] files\n"), 0u) << r.err;
  EXPECT_NE(r.err.find("\n    -sp   create only preprocessor file\n    -s    create only assembler file\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("\n    +*>   select compiler option\n"), std::string::npos);
  for (const char *hidden : {"-sa", "-wa", "-wb", "analyser", "parent"})
    EXPECT_EQ(r.err.find(hidden), std::string::npos) << hidden;
  r = b.run("-q a.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tqppc: unknown option -q\n");
  EXPECT_EQ(b.log(), "");
}

// The fields of a macro are the options for parser, generator, optimizer and assembler, then the
// name of a macro it excludes. So fast:-O,,-x,,slow gives nothing to the generator and assembler
// and excludes slow. The message names the macro selected first; a +fast in the file comes second
// to a +slow on the command line, because the file is applied after it.
TEST(Configuration, ErrorsEndTheDriverBeforeAnyStep) {
  struct Case {
    const char *tqf;    // null: no file
    const char *args;
    const char *err;    // DIR stands for the folder
  } cases[] = {
      {nullptr, "a.c", "can't open file DIR/tqppc.tqf\n"},
      {"# only\n   # comments\n\n", "a.c", "no command found in DIR/tqppc.tqf\n"},
      {"-m a:\n\"open\n", "a.c", "unmatched \" in: \"open\n"},
      {"-l x\n", "a.c", "invalid option x in configuration file\n"},
      {"-v\n", "a.c", "invalid option -v in configuration file\n"},
      {"-f other\n", "a.c", "invalid option -f in configuration file\n"},
      {"-m nocolon\n-m ok:-a\n", "a.c", "bad macro definition: nocolon\n"},
      {"-m twice:-a\n-m twice:-b\n", "a.c", "macro twice redefined\n"},
      {"-m one:-a\n", "+two a.c", "unknown macro two\n"},
      {"-m fast:-O,,-x,,slow\n-m slow:-S\n", "+fast +slow a.c", "macros fast and slow are exclusive\n"},
      // Exclusion holds whichever of the two is selected first.
      {"-m fast:-O,,-x,,slow\n-m slow:-S\n", "+slow +fast a.c", "macros slow and fast are exclusive\n"},
      {"-m fast:-O,,-x,,slow\n-m slow:-S\n+fast\n", "+slow a.c", "macros slow and fast are exclusive\n"},
  };
  for (const Case &c : cases) {
    DriverBench b(c.tqf);
    auto r = b.run(c.args);
    std::string err = c.err;
    // The folder differs from run to run, so it is filled in here; rows without DIR stay as they
    // are.
    if (size_t p = err.find("DIR"); p != std::string::npos) err.replace(p, 3, b.dir.path());
    EXPECT_EQ(r.status, 1) << c.args << " with " << (c.tqf ? c.tqf : "no file");
    EXPECT_EQ(r.err, err) << (c.tqf ? c.tqf : "no file");
    // Even the name of the source file, which a normal run prints first, must not appear.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(b.log(), "") << "a step ran";
  }
}

TEST(Configuration, MacroListFull) {
  DriverBench b("-m big:-O,-G,-X,-A\n");
  std::string many;
  // 128 options each fill the parser's and the assembler's list, so the one that +big adds to each
  // is the first too many.
  for (int i = 0; i < 128; i++) many += " -p P" + std::to_string(i) + " -a A" + std::to_string(i);
  auto r = b.run(many + " +big a.c");
  EXPECT_EQ(r.status, 1);
  // One macro produces both messages: the full parser list does not stop the assembler's option
  // from being tried. The generator and optimizer lists have room and stay silent.
  EXPECT_EQ(r.err, "too many parser options\ntoo many assembler options\n");
  EXPECT_EQ(b.log(), "");
}

TEST(Configuration, FileFollowsCommandLine) {
  // The four tools get different letters from fast, so an option handed to the wrong tool shows.
  // The macro plain has only empty fields and must add nothing, and the text after # is dropped.
  DriverBench b(
      "-co fileobj -i fileinc -d FILE=1\n"
      "-m fast:-O,-G,-x,-A,slow   # one of each tool\n"
      "-m slow:-S\n"
      "-m plain:,,,\n"
      "+plain\n");
  auto r = b.run("-x -co cmdobj -i cmdinc -d CMD +fast +fast a.c");
  EXPECT_EQ(r.status, 0) << r.err;
  // The file's scalar wins; its list entries come after the command line's;
  // a macro selected twice is applied once.
  EXPECT_NE(r.out.find("\"tpppc\" -o \""), std::string::npos) << r.out;
  // Includes come first, then defines, then parser options, and the version define last.
  EXPECT_NE(r.out.find(" -i \"cmdinc\" -i \"fileinc\" -dCMD -dFILE=1 -O -d\"__VERS__"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"tgppc\" -o \""), std::string::npos);
  // The input name follows -G at once, so a second -G from the repeated +fast would break the
  // match.
  EXPECT_NE(r.out.find(".tq2\" -G \""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(".tq1\" -x \""), std::string::npos) << r.out;
  // fileobj from the file has replaced cmdobj, while both include folders remain.
  EXPECT_NE(r.out.find("\"tappc\" -o \"fileobj/a.o\" -i \"cmdinc\" -i \"fileinc\" -A \""), std::string::npos) << r.out;
}

TEST(Configuration, OtherNamesAndFiles) {
  // The driver reads the configuration named after itself and runs the steps
  // named after itself.
  DriverBench b("-d FROMABC\n", "tqabc");
  testkit::writefile(b.dir.file("alt.tqf"), "-d FROMALT\n");
  auto r = b.run("x.c");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = b.log();
  // The second letter of the driver's name is exchanged to name a step: tqabc runs tpabc, tgabc,
  // toabc and taabc.
  EXPECT_EQ(log.substr(0, 6), "tpabc ");
  EXPECT_NE(log.find("[-dFROMABC]"), std::string::npos);
  EXPECT_NE(log.find("\ntgabc "), std::string::npos);
  EXPECT_NE(log.find("\ntoabc "), std::string::npos);
  EXPECT_NE(log.find("\ntaabc "), std::string::npos);

  r = b.run("-f alt.tqf -x x.c");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(" -dFROMALT "), std::string::npos) << r.out;
  // The file given with -f replaces the one named after the driver; it is not read in addition.
  EXPECT_EQ(r.out.find("FROMABC"), std::string::npos);
}

TEST(Configuration, DefaultFileChangesNothing) {
  DriverBench b(nullptr);
  // The bench starts without a configuration, so the copied file is the one in effect.
  std::filesystem::copy_file(testkit::bindir() + "/tqppc.tqf", b.dir.file("tqppc.tqf"));
  auto r = b.run("-x a.c");
  EXPECT_EQ(r.status, 0) << r.err;
  // The shipped file sets the memory model and nothing else: only the
  // temporary names differ between runs.
  auto bare = DriverBench("-p-m0x3030\n-m none:\n").run("-x a.c");
  EXPECT_EQ(untemp(r.out), untemp(bare.out));
  // An undefined macro would end the driver with status 1, so this shows that the shipped file
  // defines debug.
  r = b.run("-x +debug a.c");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CommandText, PrintedToTheCharacter) {
  DriverBench b;
  // O2 gains a dash and +x stays as it is. An entry with & goes bare to the end of its list and
  // the last one wins: of &y and &z only z is left, after -W although W was given later.
  auto r = b.run("-x -p O2 -p +x -p '&y' -p '&z' -p W -i 'c:\\inc\\' -i '&last' -d 'S=\"q\"' -g G -o O -a A a.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(untemp(r.out),
            "\"tpppc\" -o \"TMP.tq1\" -i \"c:\\inc\\\\\" last -dS=\"q\" -O2 +x -W z -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.c\"\n"
            "\"tgppc\" -o \"TMP.tq2\" -G \"TMP.tq1\"\n"
            "\"toppc\" -o \"TMP.tq1\" -O \"TMP.tq2\"\n"
            "\"tappc\" -o \"a.o\" -i \"c:\\inc\\\\\" last -A \"TMP.tq1\"\n");
  EXPECT_EQ(r.err, "a.c:\n");
  EXPECT_EQ(b.log(), "");

  // -v -x: each command also on the error output after a tab.
  r = b.run("-v -x -no -l -eg -e -ce errs -cl lst -co obj sub/b.c");
  // The output folders replace the source's folder: sub/b.c gives obj/b.o, lst/b.ls and
  // errs/b.err, without sub.
  EXPECT_EQ(untemp(r.out),
            "\"tpppc\" -o \"TMP.tq1\" -l -d\"__VERS__=\\\"V4.3.4\\\"\" -ge +e \"errs/b.err\" \"sub/b.c\"\n"
            "\"tgppc\" -o \"TMP.tq2\" -l -no -ge +e \"errs/b.err\" \"TMP.tq1\"\n"
            "\"tappc\" -o \"obj/b.o\" +l \"lst/b.ls\" -ge +e \"errs/b.err\" \"TMP.tq2\"\n");
  std::string err;
  // Builds the expected error output from the printed commands, each line with its newline and a
  // tab in front.
  for (size_t s = 0, e; (e = r.out.find('\n', s)) != std::string::npos; s = e + 1)
    err += "\t" + r.out.substr(s, e - s + 1);
  EXPECT_EQ(untemp(r.err), "sub/b.c:\n" + untemp(err));

  r = b.run("-x -l -e c.s");
  // Without -ce the error file is named after the source, and without -cl the listing option has
  // no file name.
  EXPECT_EQ(r.out, "\"tappc\" -o \"c.o\" -l +e \"c.err\" \"c.s\"\n");
}

TEST(CommandText, OnlyModes) {
  DriverBench b;
  // With -s the last step before the assembler writes a.s: toppc, or tgppc under -no. Files that
  // have nothing to do in a mode are passed over without an error, as b.p and c.s are under -sp.
  struct Case {
    const char *args;
    const char *out;
  } cases[] = {
      {"-x -s a.c",
       "\"tpppc\" -o \"TMP.tq1\" -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.c\"\n"
       "\"tgppc\" -o \"TMP.tq2\" \"TMP.tq1\"\n"
       "\"toppc\" -o \"a.s\" \"TMP.tq2\"\n"},
      {"-x -s -no a.c",
       "\"tpppc\" -o \"TMP.tq1\" -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.c\"\n"
       "\"tgppc\" -o \"a.s\" -no \"TMP.tq1\"\n"},
      {"-x -sp -co o a.c b.p c.s", "\"tpppc\" -o \"o/a.p\" -e -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.c\"\n"},
      {"-x -sa -l d/a.c", "\"tpppc\" -o \"d/a.sbr\" -an -l -d\"__VERS__=\\\"V4.3.4\\\"\" \"d/a.c\"\n"},
      {"-x -sm -co o a.c b.p c.s",
       "\"tpppc\" -o \"o/a.o\" -md -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.c\"\n"
       "\"tappc\" -o \"o/c.o\" -md \"c.s\"\n"},
      {"-x -es a.c", "\"tappc\" -o \"a.o\" \"a.c\"\n"},
      {"-x -ec -es -sp a.S", "\"tpppc\" -o \"a.p\" -e -d\"__VERS__=\\\"V4.3.4\\\"\" \"a.S\"\n"},
      {"-x x.P", "\"tpppc\" -o \"TMP.tq1\" -d\"__VERS__=\\\"V4.3.4\\\"\" \"x.P\"\n"
                 "\"tgppc\" -o \"TMP.tq2\" \"TMP.tq1\"\n"
                 "\"toppc\" -o \"TMP.tq1\" \"TMP.tq2\"\n"
                 "\"tappc\" -o \"x.o\" \"TMP.tq1\"\n"},
  };
  for (const Case &c : cases) {
    auto r = b.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(untemp(r.out), c.out) << c.args;
  }
  // -sm prints no file names.
  EXPECT_EQ(b.run("-x -sm a.c").err, "");
}

TEST(CommandText, SplitIntoArguments) {
  struct Case {
    const char *cmd;
    std::vector<std::string> args;
  } cases[] = {
      {"\"/d i r/tpppc\" -o \"out put\" \"in\"", {"/d i r/tpppc", "-o", "out put", "in"}},
      {"\"p\" -d\"__VERS__=\\\"V4.3.4\\\"\"", {"p", "-d__VERS__=\"V4.3.4\""}},
      {"\"p\" -i \"c:\\dir\\\\\" x", {"p", "-i", "c:\\dir\\", "x"}},
      {"\"p\" a\\b a\\\\b a\\\\\\\"b a\\\\\"b c\"", {"p", "a\\b", "a\\\\b", "a\\\"b", "a\\b c"}},
      {"p\\q   a\t\tb  ", {"p\\q", "a", "b"}},
      {"\"p\" \"\" x\"\"y", {"p", "", "xy"}},
  };
  for (const Case &c : cases) {
    std::string program;
    std::vector<std::string> args;
    splitcommand(c.cmd, program, args);
    EXPECT_EQ(args, c.args) << c.cmd;
    // The program's name is returned separately and also stays in the list as the first argument.
    EXPECT_EQ(program, c.args[0]);
  }
}

}  // namespace
