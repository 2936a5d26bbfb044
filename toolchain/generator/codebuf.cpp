// The code buffer and the listing's source references.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "gen.h"


// Appends n bytes at fn.bufpos, splitting them over chunks allocated on demand; bufread hands the
// text back chunk by chunk, with commit as its read position.
void bufput(const char *text, size_t n) {
  while (n) {
    size_t chunk = genrun().fn.bufpos / CHUNK, off = genrun().fn.bufpos % CHUNK;
    while (genrun().codebuf.chunks.size() <= chunk) genrun().codebuf.chunks.push_back(std::make_unique<char[]>(CHUNK));
    // The skip below keeps off from landing on CHUNK - 1, so room is at least 1 and the loop
    // advances.
    size_t room = CHUNK - 1 - off;
    size_t k = n < room ? n : room;
    memcpy(genrun().codebuf.chunks[chunk].get() + off, text, k);
    text += k;
    n -= k;
    genrun().fn.bufpos += (uint32_t)k;
    // The last byte of a chunk stays 0: a read of the chunk ends there.
    if (genrun().fn.bufpos % CHUNK == CHUNK - 1) genrun().fn.bufpos++;
  }
  if (!genrun().codebuf.inserting) genrun().codebuf.commit = genrun().fn.bufpos;
}

void bufputs(const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  // The argument list must end with a null char pointer: nothing else stops the loop.
  for (const char *t = text; t; t = va_arg(ap, const char *)) bufput(t, strlen(t));
  va_end(ap);
}

const char *bufread(void) {
  size_t chunk = genrun().codebuf.commit / CHUNK, off = genrun().codebuf.commit % CHUNK;
  if (chunk >= genrun().codebuf.chunks.size()) panic("CHREAD");
  // The caller gets the rest of this chunk up to its 0 byte; the next read starts at the following
  // chunk.
  genrun().codebuf.commit = (uint32_t)((chunk + 1) * CHUNK);
  return genrun().codebuf.chunks[chunk].get() + off;
}

// Frees the chunks, so pointers from bufread die here; fn.bufpos is not reset.
void resetcodebuf(void) { genrun().codebuf = CodeBuf{}; }

void sourceline(int32_t first, int32_t last) {
  if (!genrun().genopts.l || genrun().blocks.inrecords || !genrun().blocks.fnseen || first == 0) return;
  if (genrun().genopts.f && first > genrun().blocks.highline) first = genrun().blocks.highline + 1;
  emit(" .source ");
  putch('"');
  putquoted(genrun().datastate.dir);
  // The file the statements name, else the current source file.
  if (genrun().blocks.file) {
    putquoted(*genrun().blocks.file);
  } else if (!genrun().diagstate.file.empty()) {
    putquoted(genrun().diagstate.file.substr(1));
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
  if (last > genrun().blocks.highline) genrun().blocks.highline = last;
}
