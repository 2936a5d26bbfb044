// The application map: a list window "Map" with one line per section of
// the loaded program, its name, run and end addresses and size.
#include <cstdio>
#include <cstring>

#include "command/messages.h"
#include "frame/displaybuf.h"
#include "frame/frame.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "views/listwin.h"

// The name is cut or padded with blanks to exactly 16 characters, so the map's columns line up; a
// null section gives 16 blanks. The result lives in a static buffer that the next call overwrites.
const char *PadSectionName(const SectionRecord *section) {
  static char name[17];
  snprintf(name, sizeof name, "%-16.16s", section ? section->name : "");
  return name;
}

// The digit count is held to 1 to 8. The static buffer is shared by all calls, so
// BuildApplicationMap copies the run address before it asks for the end address.
const char *HexAddressText(uint32_t value, int digits) {
  static char text[16];
  snprintf(text, sizeof text, "0x%0*x", digits < 1 ? 1 : digits > 8 ? 8 : digits, (unsigned)value);
  return text;
}

const char *BuildApplicationMap(TextViewState *list) {
  FreeDisplayBuffer(&list->text);
  if (!InitDisplayBuffer(&list->text, 1024)) return nullptr;
  for (SectionRecord *s = dbgmodel.sectionlist; s && list->text.text; s = s->next) {
    char size[16], run[16], end[16];
    // The end address belongs to the section, hence the added 1: 0x100 to 0x1ff gives 256 bytes.
    snprintf(size, sizeof size, "%u", (unsigned)(s->end - s->runaddr + 1));
    snprintf(run, sizeof run, "%s", HexAddressText(s->runaddr, 8));
    snprintf(end, sizeof end, "%s", HexAddressText(s->end, 8));
    AppendDisplayText(&list->text, "  \x01\x03", PadSectionName(s), " \x01\x01", run, "  ", end, " (\x01\x02", size,
                      "\x01\x01 bytes) \n", nullptr);
  }
  return list->text.text;
}

void ShowApplicationMap(void) {
  HWND list = CreateListWindow("Map", LIST_MAP, 0, nullptr);
  if (!list) {
    puterr("Can't create window for Mapping", nullptr);
    CursorStd();
    return;
  }
  if (!BuildApplicationMap(ListState(list))) {
    puterr("Not Enough Memory for Application Mapping", nullptr);
    DestroyListWindow(list);
  } else {
    ShowListText(list);
  }
  CursorStd();
}
