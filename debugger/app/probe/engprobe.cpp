// modelprobe engine [PROGRAM]: runs the line-mode engine's interpreter on the
// lines of standard input, as the console without its prompts and echoes.
#include <cerrno>
#include <cstdio>
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "model/target.h"

int engineoutputerror;

static void tostdout(const char *text, int length) {
  fwrite(text, 1, length, stdout);
  if (fflush(stdout) != 0 && !engineoutputerror) engineoutputerror = errno ? errno : EIO;
}

int cmdengine(int argc, char **argv) {
  SetOutputWindow(tostdout);
  initengine();
  // Errors as a command file shows them: "#error: " lines in the output.
  cmdstate.incmdfile = 1;
  cmdstate.quietmode = 1;
  engio.quietconsole = 1;
  if (argc > 0) {
    std::string line = std::string("load ") + argv[0];
    docmd(line.c_str(), 1);
  }
  while (!engconsoleended() && !cmdstate.quitting && !engcmd.quitrequest) engrun(nullptr, 1);
  closeengio();
  exitengine();
  memfileclose();
  return cmdstate.errors ? 1 : 0;
}
