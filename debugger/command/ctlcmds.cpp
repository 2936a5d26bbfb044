// Control, file and register commands: internals, status, stop, path,
// record, input, output, comments, session, layout, quit and r.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/program.h"
#include "model/target.h"
#include "support.h"

RunState runstate;

const char *badoption(const char *rest) {
  puterr("Unknown Option ", rest, "\n", nullptr);
  cmdstate.norefresh = 1;
  return nullstr;
}

const char *cmd_internals(const char *args, int) {
  cmdstate.internalsmode = strncmp(args, "off", 3) != 0;
  return nullstr;
}

const char *cmd_status(const char *, int) {
  putmsg(runstate.running ? "RUNNING\n" : "STOPPED\n", nullptr);
  return nullstr;
}

const char *cmd_stop(const char *, int) {
  AskStop(STOPBY_OTHER);
  return nullstr;
}

void SetSourcePath(const char *text, int length) {
  if (!text || length <= 0) {
    const char *cur = pathcfg.srcpath ? pathcfg.srcpath : "";
    putmsg("\"", cur, "\"\n", nullptr);
    return;
  }
  std::string add(text, length);
  std::string cur = pathcfg.srcpath ? pathcfg.srcpath : "";
  std::string path;
  // A leading '|' appends to the current path, a trailing one puts the text
  // in front of it. Joined to an empty path the entry stands alone: an empty
  // entry at either end would end every search before it.
  if (add.front() == '|')
    path = cur.empty() ? add.substr(1) : cur + add;
  else if (add.back() == '|')
    path = cur.empty() ? add.substr(0, add.size() - 1) : add + cur;
  else
    path = add;
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(path.c_str());
  uinotify.refresh(REFRESH_SOURCEPATH, 0);
}

char *CopySourcePath(void) { return pathcfg.srcpath ? strdup(pathcfg.srcpath) : nullptr; }

const char *cmd_path(const char *args, int) {
  if (!*args || *args == ';' || *args == '}') {
    free(pathcfg.srcpath);
    pathcfg.srcpath = nullptr;
    return args;
  }
  if (*args != '"') {
    puterr(GetErrorText(MSG_SYNTAX_ERROR), "\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  const char *end = strchr(args + 1, '"');
  if (!end) {
    puterr(GetErrorText(MSG_SYNTAX_ERROR), "\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  SetSourcePath(args + 1, (int)(end - args - 1));
  return end + 1;
}

// A file name argument: the text with trailing blanks dropped.
static std::string namearg(const char *text, size_t len) {
  while (len && isblankch(text[len - 1])) len--;
  return std::string(text, len);
}

const char *cmd_record(const char *args, int) {
  setrecordfile(namearg(args, strlen(args)).c_str());
  return nullstr;
}

const char *cmd_input(const char *args, int) {
  size_t len = strcspn(args, "\t;}");
  std::string name = namearg(args, len);
  // As session and write say it: an open error after an empty name would
  // not tell what is missing.
  if (name.empty()) puterr(GetErrorText(MSG_MISSING_INPUT_FILE_NAME), "\n", nullptr);
  if (name.empty() || !docmdfile(name.c_str())) cmdstate.norefresh = 1;
  return args + len;
}

const char *cmd_output(const char *args, int) {
  int append = 0;
  const char *p = args;
  while (*p == '/' && !filenameword(p)) {
    for (p++; *p && !isblankch(*p) && *p != '/'; p++) {
      if (*p != 'a' && *p != 'A') return badoption(p);
      append = 1;
    }
    p = skipblanks(p);
  }
  if (!setoutfile(namearg(p, strlen(p)).c_str(), append)) cmdstate.norefresh = 1;
  return nullstr;
}

const char *cmd_rem(const char *, int) { return nullstr; }

// session and layout: [/S or /L] file. The name runs to the end of the
// command; one without a folder separator is taken in the current folder.
static const char *sessioncommand(const char *args, int session) {
  int load = 0;
  const char *p = args;
  while (*p == '/' && !filenameword(p)) {
    for (p++; *p && !isblankch(*p) && *p != '/'; p++) {
      char c = (char)(*p | 0x20);
      if (c != 's' && c != 'l') return badoption(p);
      load = c == 'l';
    }
    p = skipblanks(p);
  }
  std::string name = namearg(p, strlen(p));
  if (name.empty()) {
    puterr(GetErrorText(MSG_MISSING_INPUT_FILE_NAME), "\n", nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  name = uinotify.sessionname(name);
  if (load) {
    // Checked before it is opened: a FIFO or a device would block. The
    // reader says itself when the file is too large.
    FILE *f = openregular(name.c_str(), "r", LLONG_MAX);
    if (f) {
      fclose(f);
      uinotify.loadsession(name.c_str(), session);
      return nullstr;
    }
    bool why = errno == ENODEV || errno == EFBIG || errno == EISDIR;
    puterr(session ? "Can't Open Session File: " : "Can't Open Layout File: ", name.c_str(), why ? ": " : "",
           why ? inputerror(errno) : "", "\n", nullptr);
  } else if (uinotify.savesession(name.c_str(), session)) {
    return nullstr;
  } else {
    puterr(session ? "Can't Write Session File: " : "Can't Write Layout File: ", name.c_str(), "\n", nullptr);
  }
  cmdstate.norefresh = 1;
  return nullstr;
}

const char *cmd_session(const char *args, int) { return sessioncommand(args, 1); }
const char *cmd_layout(const char *args, int) { return sessioncommand(args, 0); }

const char *cmd_quit(const char *args, int) {
  AskStop(STOPBY_OTHER);
  cmdstate.quitting = 1;
  uinotify.quit();
  return args;
}

const char *cmd_regs(const char *args, int) {
  char buf[512];
  regdump(buf);
  putmsg(buf, "\n", nullptr);
  return args;
}

void refreshregs(void) {
  char buf[2000];
  FormatRegisterText(buf);
  // A second registers pane shows core 1's text after the first one's NUL.
  if (tgtstate.corefeat & 0x10) FormatCoreRegisterText(buf + strlen(buf) + 1, 1);
  uinotify.registers(buf);
}
