// The section list of a source file: the predefined sections, the current
// section and its location. The section directives, the emitters and the
// contents come with the data directives.
#include <cstring>

#include "asm.h"

Section *sectlist;
Section *cursect;
int sectcount;

static Section *add_section(const char *name, uint8_t attr, uint8_t state) {
  Section *s = (Section *)newblock(sizeof(Section), nullptr);
  strncpy(s->name, name, OBJ_SECTNAME_MAX);
  s->attr = attr;
  s->state = state;
  s->number = ++sectcount;
  Section **tail = &sectlist;
  while (*tail) tail = &(*tail)->next;
  *tail = s;
  return s;
}

void reset_sections() {
  for (Section *s = sectlist; s;) s = (Section *)freeblock(s, s->next);
  sectlist = nullptr;
  sectcount = 0;
  uint8_t abs = asmopts.a ? SA_ABS : 0;
  add_section(".text", 0x82 | abs, 0);
  add_section(".data", 0x02 | abs, 0);
  add_section(".bss", 0x03 | abs, 0);
  add_section(".bsct", 0x0A | abs, 0);
  add_section(".ubsct", 0x0B | abs, 0);
  add_section(".debug", 0x02, SS_DEBUG);
  if (!asmopts.si) add_section(".info.", 0x00, SS_DEBUG);
  cursect = sectlist;
}

void sections_pass_start() {
  for (Section *s = sectlist; s; s = s->next) {
    s->loc = 0;
    s->lastreloc = 0;
  }
  cursect = sectlist;
}

Section *section_by_number(int n) {
  for (Section *s = sectlist; s; s = s->next)
    if (s->number == n) return s;
  return nullptr;
}

int32_t here() { return (int32_t)((uint32_t)cursect->loc + (uint32_t)cursect->start); }
