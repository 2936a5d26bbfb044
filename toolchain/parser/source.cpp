// Source files: the input stack, the include search, physical lines and the
// current position.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "parser.h"
#include "parserun.h"

// An open file with its read buffer; below links the includer.
struct InputFile {
  InputFile *below;
  FileRecord *record;
  int fd;
  size_t pos, end;
  bool midline;         // the last read stopped inside a physical line
  char buf[65536];
};

// The longest directory plus name (and separator) the search joins.
enum { MAXPATH = 510 };

// A name that does not open as it stands may have been written with '\\'
// between its folders; a file whose name holds a '\\' opens as named.
static void slashes(std::string &path) {
  for (char &c : path)
    if (c == '\\') c = '/';
}

// Opens a file for reading; only a regular file is a source file: a FIFO
// or device could block or never end, and a folder has no text: either is
// noted for the message.
struct SourceParts {
  int refusal;
};
SourceParts *make_part(SourceParts *) { return new SourceParts(); }
void drop_part(SourceParts *s) { delete s; }
static SourceParts &my() { return *parserun().sourceparts; }
static int openread(const std::string &path) {
  int fd = openregularfd(path.c_str(), LLONG_MAX);
  if (fd < 0 && errno != ENOENT && errno != ENOTDIR) my().refusal = errno;
  return fd;
}

int openinput(const char *name, int search) {
  // A file that includes itself would go on until no file can be opened.
  int depth = 0;
  for (InputFile *in = parserun().source.input; in; in = in->below) depth++;
  if (depth >= MAXINCLUDEDEPTH) toodeep("#include");
  std::string path = name;
  my().refusal = 0;
  int fd = openread(path);
  if (fd < 0 && path.find('\\') != std::string::npos) {
    slashes(path);
    fd = openread(path);
    if (fd < 0) path = name;
  }
  if (fd < 0 && search && !isdirsep((unsigned char)name[0]) && parserun().opts.dirlist) {
    size_t namelen = strlen(name);
    for (int i = parserun().opts.dircap; i > parserun().opts.dirlist[0] && fd < 0; i--) {
      const char *dir = (const char *)parserun().opts.dirlist[i];
      size_t dirlen = strlen(dir);
      if (dirlen + namelen + 1 > MAXPATH) {
        report("path too long: %.*s...", 40, dir);
        continue;
      }
      std::string joined = dir;
      joined += '/';
      joined += name;
      slashes(joined);
      fd = openread(joined);
      if (fd >= 0) path = joined;
    }
  }
  if (fd < 0) {
    std::string what = std::string(name) + notregular(my().refusal);
    report("can't open %s", 0, what.c_str());
    return 0;
  }
  InputFile *in = (InputFile *)newblock(sizeof(InputFile), parserun().source.input);
  in->fd = fd;
  in->pos = in->end = 0;
  in->midline = false;
  parserun().source.input = in;
  if (parserun().opts.md) {
    bool seen = false;
    for (FileRecord *f = parserun().source.files; f && !seen; f = f->next) seen = strcmp(f->name, path.c_str()) == 0;
    if (!seen) adddependency(path.c_str());
  }
  FileRecord *r = (FileRecord *)newblock(sizeof(FileRecord) + path.size() + 1, nullptr);
  r->name = (char *)(r + 1);
  memcpy(r->name, path.c_str(), path.size() + 1);
  if (parserun().source.lastfile) parserun().source.lastfile->next = r;
  else parserun().source.files = r;
  parserun().source.lastfile = r;
  parserun().source.current = r;
  in->record = r;
  return 1;
}

// Refills an empty buffer; false at the end of the file (or a read error,
// which ends it the same way).
static bool refill(InputFile *in) {
  ssize_t n;
  do n = read(in->fd, in->buf, sizeof in->buf);
  while (n < 0 && errno == EINTR);
  in->pos = 0;
  in->end = n > 0 ? (size_t)n : 0;
  return n > 0;
}

// Copies one line of the current file, '\r' before '\n' dropped; returns the
// number of characters copied (0 at the end of the file).
static size_t copyline(InputFile *in, char *to, size_t limit) {
  size_t n = 0;
  while (n < limit) {
    if (in->pos == in->end && !refill(in)) break;
    size_t take = in->end - in->pos;
    if (take > limit - n) take = limit - n;
    const char *from = in->buf + in->pos;
    const char *nl = (const char *)memchr(from, '\n', take);
    if (nl) take = (size_t)(nl - from) + 1;
    memcpy(to + n, from, take);
    n += take;
    in->pos += take;
    if (nl) {
      if (n >= 2 && to[n - 2] == '\r') {
        to[n - 2] = '\n';
        n--;
      }
      return n;
    }
  }
  // Cut by the room: a "\r\n" split at the cut still counts as a line end.
  if (n > 0 && to[n - 1] == '\r' && (in->pos < in->end || refill(in)) && in->buf[in->pos] == '\n') {
    to[n - 1] = '\n';
    in->pos++;
  }
  return n;
}

char *readline(char *buffer, size_t room) {
  size_t limit = room > 0 ? room - 1 : 0;
  for (;;) {
    InputFile *in = parserun().source.input;
    if (!in) return nullptr;
    if (limit == 0) {
      *buffer = 0;
      return buffer;
    }
    size_t n = copyline(in, buffer, limit);
    if (n > 0) {
      buffer[n] = 0;
      // The rest of a line cut by the room is still the same physical line.
      if (!in->midline) {
        in->record->lines++;
        if (parserun().source.lineset) parserun().source.lineoverride++;
      }
      in->midline = buffer[n - 1] != '\n';
      return buffer + n;
    }
    close(in->fd);
    if (parserun().source.comment) {
      report("unclosed comment at end of file");
      parserun().source.comment = 0;
    }
    fileended(in->record);
    if (!in->below) {
      // The last record stays current for the messages at the end.
      parserun().source.input = nullptr;
      freeblock(in, nullptr);
      return nullptr;
    }
    parserun().source.input = (InputFile *)freeblock(in, in->below);
    parserun().source.current = parserun().source.input->record;
  }
}

bool inmidline(void) { return parserun().source.input && parserun().source.input->midline; }

long current_line(void) {
  if (parserun().source.replaying) return parserun().source.replayline;
  if (parserun().source.lineset) return parserun().source.lineoverride;
  return parserun().source.current ? (long)parserun().source.current->lines : 0;
}

const char *current_file(void) {
  if (parserun().source.replaying) return parserun().source.replayfile;
  if (parserun().source.nameoverride) return parserun().source.nameoverride;
  return parserun().source.current ? parserun().source.current->name : "";
}

void dropsource(SourceState &s) {
  while (InputFile *in = s.input) {
    close(in->fd);
    s.input = (InputFile *)freeblock(in, in->below);
  }
  for (FileRecord *f = s.files; f;) f = (FileRecord *)freeblock(f, f->next);
  s = SourceState{};
}
