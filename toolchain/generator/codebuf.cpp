// The code buffer and the listing's source references.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "gen.h"

CodeBuf codebuf;

void bufput(const char *text, size_t n) {
  while (n) {
    size_t chunk = fn.bufpos / CHUNK, off = fn.bufpos % CHUNK;
    while (codebuf.chunks.size() <= chunk) codebuf.chunks.push_back(std::make_unique<char[]>(CHUNK));
    size_t room = CHUNK - 1 - off;
    size_t k = n < room ? n : room;
    memcpy(codebuf.chunks[chunk].get() + off, text, k);
    text += k;
    n -= k;
    fn.bufpos += (uint32_t)k;
    // The last byte of a chunk stays 0: a read of the chunk ends there.
    if (fn.bufpos % CHUNK == CHUNK - 1) fn.bufpos++;
  }
  if (!codebuf.inserting) codebuf.commit = fn.bufpos;
}

void bufputs(const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  for (const char *t = text; t; t = va_arg(ap, const char *)) bufput(t, strlen(t));
  va_end(ap);
}

const char *bufread(void) {
  size_t chunk = codebuf.commit / CHUNK, off = codebuf.commit % CHUNK;
  if (chunk >= codebuf.chunks.size()) panic("CHREAD");
  codebuf.commit = (uint32_t)((chunk + 1) * CHUNK);
  return codebuf.chunks[chunk].get() + off;
}

void resetcodebuf(void) { codebuf = CodeBuf{}; }

void sourceline(int32_t first, int32_t last) {
  if (!genopts.l || blocks.inrecords || !blocks.fnseen || first == 0) return;
  if (genopts.f && first > blocks.highline) first = blocks.highline + 1;
  emit(" .source ");
  putch('"');
  putquoted(datastate.dir);
  // The file the statements name, else the current source file.
  if (blocks.file) {
    putquoted(*blocks.file);
  } else if (!diagstate.file.empty()) {
    putquoted(diagstate.file.substr(1));
  }
  putch(':');
  const char *n = numtext(first, -10);
  putbytes(n, strlen(n));
  if (last != first) {
    putch('-');
    n = numtext(last, -10);
    putbytes(n, strlen(n));
  }
  putch('"');
  putch('\n');
  putch(-1);
  if (last > blocks.highline) blocks.highline = last;
}
