// tqppc: compiles C, preprocessed and assembler sources by running the
// parser, code generator, optimizer and assembler on each.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver.h"
#include "winconsole.h"

// Finds the driver's own directory and base name: the steps lie beside it
// and are named after it.
static void locate_driver(const char *argv0) {
  std::string path;
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      path = argv0;
      break;
    }
    if ((size_t)n < buf.size()) {
      path.assign(buf.data(), (size_t)n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  const char *p = path.c_str();
  const char *sep = lastdirsep(p);
  size_t start = sep ? (size_t)(sep - p) + 1 : 0;
  driverstate.dir = path.substr(0, start);
  size_t dot = path.find('.', start);
  driverstate.base = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

int main(int argc, char **argv) {
  OpenStdFiles();
  CatchInterrupt();
  toolversion = "V4.3.4";
  tooldate = "16 Nov 2011";
  const char *argv0 = argc > 0 ? argv[0] : "tqppc";
  init_options();
  parse_command_line(&argc, &argv);
  check_optimizer_options();
  locate_driver(argv0);
  read_configuration();
  apply_macros();

  const DriverOptions &o = driveropts;
  driverstate.exitcode = 0;
  for (int i = 0; i < argc; i++) {
    if (Interrupted()) finish(2);
    if (!o.onlydeps) {
      std::string line = argv[i];
      line += ":\n";
      if (o.noexec) errout(line.c_str(), line.size());
      else fputs(line.c_str(), stdout);
    }
    int failed = run_file(argv[i]);
    if (failed) driverstate.exitcode = 1;
    if (o.parent && !o.noexec) {
      // The IDE learns of each compiled file; a failure ends the run.
      if (failed) finish(2);
      PostForeignMessage((uintptr_t)(unsigned)o.parent, (unsigned)o.message, 0, 0);
    }
  }
  if (Interrupted()) finish(2);
  finish(driverstate.exitcode);
}
