// The project browser's resources: the tree images (18 by 15, their first
// pixel the colour that loading makes transparent), the tab icons (18 by
// 18), the panel's icon, the close button's cross and the two popups of
// the tree items. Images are drawn as rows of letters, one a pixel.
#include <cstring>
#include <vector>

#include "views/projwin.h"

namespace {

// The letters' colours (0x00RRGGBB); '.' is the background.
DWORD colourof(char c) {
  // Letters without a case, 'c' and 'l' among them, get the background grey and raise no error.
  // The book pictures therefore have to go through recolour() before pixels() reads them, or their
  // covers would vanish into the background.
  switch (c) {
    case 'K': return 0x000000;   // outline
    case 'W': return 0xFFFFFF;
    case 'Y': return 0xF0D060;   // folder
    case 'D': return 0xC0A030;   // folder, inside
    case 'B': return 0x2040C0;   // blue
    case 'b': return 0x8098E0;   // light blue
    case 'G': return 0x20A040;   // green
    case 'g': return 0x90D0A0;   // light green
    case 'R': return 0xC03030;   // red
    case 'M': return 0x8040A0;   // purple
    case 'm': return 0xC8A0E0;   // light purple
    case 'T': return 0x208080;   // teal
    case 'S': return 0x808080;   // shadow
  }
  // This grey, 192 in each channel, is the one LR_LOADMAP3DCOLORS maps to the system's 3D face
  // colour, and CLOSEMAP is loaded with that flag. Another value here would lose the match.
  return 0xC0C0C0;               // the 3D face, the background
}

// Rows of letters as pixels; short rows are padded with background. With
// alpha, the background is transparent and the rest opaque (icons).
std::vector<DWORD> pixels(const char *const *rows, int w, int h, bool alpha) {
  // The buffer starts out as background, so the loop below writes only what a row really holds. An
  // empty row stays all background, which icon() relies on for its margin rows.
  std::vector<DWORD> px((size_t)w * h, alpha ? 0 : colourof('.'));
  for (int y = 0; y < h; y++) {
    size_t n = strlen(rows[y]);
    for (int x = 0; x < w && x < (int)n; x++) {
      char c = rows[y][x];
      if (c == '.' && alpha) continue;
      // Pixels lie row by row from the top: with w 18, column 3 of row 2 is entry 39. The alpha
      // byte is what tells an outline pixel, 0xFF000000, from an untouched transparent one, 0,
      // since 'K' itself is black.
      px[(size_t)y * w + x] = colourof(c) | (alpha ? 0xFF000000u : 0);
    }
  }
  return px;
}

// A picture must keep all 15 rows. If a string were left out, the array would end in a null
// pointer, and pixels() would pass that to strlen.
const char *const kClosedFolder[15] = {
    "..................", "..................", "..KKKKK...........", ".KYYYYYK..........",
    ".KYYYYYYKKKKKKKK..", ".KYYYYYYYYYYYYYK..", ".KYYYYYYYYYYYYYK..", ".KYYYYYYYYYYYYYK..",
    ".KYYYYYYYYYYYYYK..", ".KYYYYYYYYYYYYYK..", ".KYYYYYYYYYYYYYK..", ".KYYYYYYYYYYYYYK..",
    ".KKKKKKKKKKKKKKK..", "..................", "..................",
};
const char *const kOpenFolder[15] = {
    "..................", "..KKKKK...........", ".KYYYYYK..........", ".KYYYYYYKKKKKKK...",
    ".KYYYYYYYYYYYYK...", ".KYYKKKKKKKKKKKKKK", ".KYKDDDDDDDDDDDDDK", ".KYKDDDDDDDDDDDDK.",
    ".KKDDDDDDDDDDDDDK.", ".KKDDDDDDDDDDDDK..", ".KDDDDDDDDDDDDDK..", ".KKKKKKKKKKKKKKK..",
    "..................", "..................", "..................",
};
const char *const kClosedFile[15] = {
    "..................", "...KKKKKKKK.......", "...KWWWWWWKK......", "...KWWWWWWKWK.....",
    "...KWWWWWWKKKK....", "...KWWWWWWWWWK....", "...KWWWWWWWWWK....", "...KWWWWWWWWWK....",
    "...KWWWWWWWWWK....", "...KWWWWWWWWWK....", "...KWWWWWWWWWK....", "...KWWWWWWWWWK....",
    "...KKKKKKKKKKK....", "..................", "..................",
};
const char *const kOpenFile[15] = {
    "..................", "...KKKKKKKK.......", "...KWWWWWWKK......", "...KWBBBBWKWK.....",
    "...KWWWWWWKKKK....", "...KWBBBBBBBWK....", "...KWWWWWWWWWK....", "...KWBBBBBBBWK....",
    "...KWWWWWWWWWK....", "...KWBBBBBBBWK....", "...KWWWWWWWWWK....", "...KWBBBBBWWWK....",
    "...KKKKKKKKKKK....", "..................", "..................",
};
const char *const kFunction[15] = {
    "..................", "..................", "...KKKKKKKKKKK....", "...KMMMMMMMMMK....",
    "...KMMMMWWWMMK....", "...KMMMWMMMMMK....", "...KMMWWWWMMMK....", "...KMMMWMMMMMK....",
    "...KMMMWMMMMMK....", "...KMMMWMMMMMK....", "...KMMWWMMMMMK....", "...KMMMMMMMMMK....",
    "...KKKKKKKKKKK....", "..................", "..................",
};
// The picture of kFunction with its colours exchanged: 'M' has become 'm' and 'W' has become 'M'.
// A change to the shape has to be made in both.
const char *const kOpenFunction[15] = {
    "..................", "..................", "...KKKKKKKKKKK....", "...KmmmmmmmmmK....",
    "...KmmmmMMMmmK....", "...KmmmMmmmmmK....", "...KmmMMMMmmmK....", "...KmmmMmmmmmK....",
    "...KmmmMmmmmmK....", "...KmmmMmmmmmK....", "...KmmMMmmmmmK....", "...KmmmmmmmmmK....",
    "...KKKKKKKKKKK....", "..................", "..................",
};
// Books: 'c' is the cover colour, 'l' the light one.
const char *const kClosedBook[15] = {
    "..................", "....KKKKKKKKKK....", "...KccccccccccK...", "...KcccllllcccK...",
    "...KccccccccccK...", "...KccccccccccK...", "...KccccccccccK...", "...KccccccccccK...",
    "...KccccccccccK...", "...KccccccccccK...", "...KKKKKKKKKKKK...", "...KWWWWWWWWWWK...",
    "....KKKKKKKKKK....", "..................", "..................",
};
// Drawn with the same cover letters as the closed book, so one drawing serves both the blue
// function folder and the green variable folder.
const char *const kOpenBook[15] = {
    "..................", "..................", ".KKKKKKK.KKKKKKK..", ".KWWWWWWKWWWWWWK..",
    ".KWllllWKWllllWK..", ".KWWWWWWKWWWWWWK..", ".KWllllWKWllllWK..", ".KWWWWWWKWWWWWWK..",
    ".KWllllWKWllllWK..", ".KWWWWWWKWWWWWWK..", ".KccccccKccccccK..", "..KKKKKKKKKKKKK...",
    "..................", "..................", "..................",
};
const char *const kVariable[15] = {
    "..................", "..................", "..................", "........K.........",
    ".......KRK........", "......KRRRK.......", ".....KRRWRRK......", "....KRRRRRRRK.....",
    ".....KRRRRRK......", "......KRRRK.......", ".......KRK........", "........K.........",
    "..................", "..................", "..................",
};
// Used for arrays as well as for structures and unions; insertvariable() picks it for both.
const char *const kStructure[15] = {
    "..................", "..KKKKKKKK........", "..KTTTTTTK........", "..KKKKKKKK........",
    "....K.............", "....K..KKKKKKKK...", "....KKKKTTTTTTK...", "....K..KKKKKKKK...",
    "....K.............", "....K..KKKKKKKK...", "....KKKKTTTTTTK...", ".......KKKKKKKK...",
    "..................", "..................", "..................",
};
// The one picture of 12 by 12, the size the close button is created with.
const char *const kClose[12] = {
    "............", "............", "..KK....KK..", "...KK..KK...", "....KKKK....", ".....KK.....",
    "....KKKK....", "...KK..KK...", "..KK....KK..", "............", "............", "............",
};

// A book in its colours: 'c' and 'l' become the given letters.
std::vector<const char *> recolour(const char *const *rows, char cover, char light, std::vector<std::string> *store) {
  // Fills *store with the recoloured rows and returns pointers into those strings. The result is
  // valid only while the store lives and until the next call with the same store, which clears it.
  store->clear();
  for (int y = 0; y < 15; y++) {
    std::string r = rows[y];
    for (char &c : r) c = c == 'c' ? cover : c == 'l' ? light : c;
    store->push_back(r);
  }
  // The pointers are taken only after the last push_back, because a growing vector moves its
  // strings and could leave earlier c_str() results dangling.
  std::vector<const char *> out;
  for (const std::string &r : *store) out.push_back(r.c_str());
  return out;
}

// The tree image list has cells 18 pixels wide and counts pictures by bitmap width, so a tree
// image has to be registered with w 18 to take exactly one index.
void bitmap(HINSTANCE inst, const char *name, const char *const *rows, int w, int h) {
  std::vector<DWORD> px = pixels(rows, w, h, false);
  RegisterBitmapResource(inst, name, w, h, px.data());
}

void icon(HINSTANCE inst, const char *name, const char *const *rows, int size) {
  // The 15 rows of a tree image sit in the middle of an 18-pixel icon.
  std::vector<const char *> square(size, "");
  // For size 18 this is (18 - 15) / 2 = 1: the picture fills rows 1 to 15, and rows 0, 16 and 17
  // stay empty and so transparent. A size below 15 would write outside the vector.
  int off = (size - 15) / 2;
  for (int y = 0; y < 15; y++) square[y + off] = rows[y];
  std::vector<DWORD> px = pixels(square.data(), size, size, true);
  RegisterIconResource(inst, name, size, size, px.data());
}

// The first entry is the popup itself, which projwin.cpp fetches with GetSubMenu(..., 0); the
// items follow it. MF_END marks the last entry of its level, so an item added at the end has to
// take the flag over. The ids are those functioncommand() switches on.
const MENUITEMDEF kFunctionPopup[] = {
    {MF_POPUP | MF_END, 0, "Function"},
    {0, 990, "&Info"},
    {0, 991, "&Show Definition"},
    {0, 992, "&Cross References"},
    {MF_SEPARATOR, 0, ""},
    {0, 994, "&Goto Function Entry"},
    {MF_END, 993, "&Set Breakpoint On Entry"},
};
// The ids 995 to 1002 are handled by variablecommand(), which also uses 1000 to 1002, less 1000,
// as an index into its break types. Those three have to stay consecutive and in this order.
const MENUITEMDEF kVariablePopup[] = {
    {MF_POPUP | MF_END, 0, "Variable"},
    {0, 995, "&Info"},
    {0, 996, "&Cross References"},
    {0, 997, "&Evaluate"},
    {0, 998, "&Monitor"},
    {0, 999, "&Update"},
    {MF_SEPARATOR, 0, ""},
    {0, 1000, "A&cces Break"},
    {0, 1001, "&Read Break"},
    {MF_END, 1002, "&Write Break"},
};

}  // namespace

// Must have run before RegisterProjectWindowClass(), which loads these pictures and menus by the
// same names. A tree image renamed here but not in imagenames makes the image list incomplete, and
// the registration of the window classes then fails.
void RegisterProjectResources(HINSTANCE inst) {
  bitmap(inst, "CDIRMAP", kClosedFolder, 18, 15);
  bitmap(inst, "ODIRMAP", kOpenFolder, 18, 15);
  bitmap(inst, "CFILEMAP", kClosedFile, 18, 15);
  bitmap(inst, "OFILEMAP", kOpenFile, 18, 15);
  bitmap(inst, "FUNCMAP", kFunction, 18, 15);
  bitmap(inst, "OFUNCMAP", kOpenFunction, 18, 15);
  // One store serves the four books in turn. Each bitmap() call has turned its rows into pixels
  // before the next recolour() clears the strings.
  std::vector<std::string> store;
  bitmap(inst, "FBOOKMAP", recolour(kClosedBook, 'B', 'b', &store).data(), 18, 15);
  bitmap(inst, "OFBOOKMAP", recolour(kOpenBook, 'B', 'b', &store).data(), 18, 15);
  bitmap(inst, "VBOOKMAP", recolour(kClosedBook, 'G', 'g', &store).data(), 18, 15);
  bitmap(inst, "OVBOOKMAP", recolour(kOpenBook, 'G', 'g', &store).data(), 18, 15);
  bitmap(inst, "VARMAP", kVariable, 18, 15);
  bitmap(inst, "STRUCTMAP", kStructure, 18, 15);
  bitmap(inst, "CLOSEMAP", kClose, 12, 12);
  icon(inst, "FILEIcon", kClosedFile, 18);
  icon(inst, "FUNCIcon", kFunction, 18);
  icon(inst, "VARSIcon", kVariable, 18);
  icon(inst, "TREEIcon", kOpenFolder, 18);
  RegisterMenuResource(inst, "TFUNCPOPUP", kFunctionPopup);
  RegisterMenuResource(inst, "TVARPOPUP", kVariablePopup);
}
