// The icons of the host frames, drawn as 16 by 16 character pictures and
// registered in 16 and 32 pixel sizes.
#include <cstdint>
#include <vector>

#include "frame/hosts.h"

namespace {

// One picture serves both icon sizes. RegisterHostIcons reads 16 characters from each of the 16
// rows, so a new picture needs full rows, padded with '.' where it is empty; a shorter string
// would be read past its end.
struct IconArt {
  // The resource name under which both sizes are registered.
  const char *name;
  const char *rows[16];
};

// '.' is transparent; the other letters are the palette below.
const IconArt icons[] = {
    // Memory: a table of data cells.
    {"DATAIcon",
     {"................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.", ".kwwkwwkwwkwwwk.",
      ".kwykwwkwykwwwk.", ".kkkkkkkkkkkkkk.", ".kwwkwykwwkwywk.", ".kwwkwwkwwkwwwk.", ".kkkkkkkkkkkkkk.",
      ".kwykwwkwwkwwwk.", ".kwwkwwkwykwwwk.", ".kkkkkkkkkkkkkk.", "................", "................",
      "................"}},
    // The call stack: frames piled on each other.
    {"STACKIcon",
     {"................", "...kkkkkkkkkk...", "...kyyyyyyyyk...", "...kkkkkkkkkk...", "..kkkkkkkkkkkk..",
      "..kGGGGGGGGGGk..", "..kkkkkkkkkkkk..", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.",
      ".kkkkkkkkkkkkkk.", ".krrrrrrrrrrrrk.", ".kkkkkkkkkkkkkk.", "................", "................",
      "................"}},
    // The monitor: an eye that watches values.
    {"MONIcon",
     {"................", "................", "................", ".....kkkkkk.....", "...kkwwwwwwkk...",
      "..kwwwwbbwwwwk..", ".kwwwwbbbbwwwwk.", "kwwwwbbkkbbwwwwk", ".kwwwwbbbbwwwwk.", "..kwwwwbbwwwwk..",
      "...kkwwwwwwkk...", ".....kkkkkk.....", "................", "................", "................",
      "................"}},
    // The registers: a chip with its pins.
    {"REGIcon",
     {"................", "...k.k.k.k.k....", "...k.k.k.k.k....", "..kkkkkkkkkkk...", "kkkdddddddddkkk.",
      "..kdGGdGGdGGk...", "kkkdddddddddkkk.", "..kdGGdGGdGGk...", "kkkdddddddddkkk.", "..kdGGdGGdGGk...",
      "kkkdddddddddkkk.", "..kkkkkkkkkkk...", "...k.k.k.k.k....", "...k.k.k.k.k....", "................",
      "................"}},
    // A list: bullets and lines.
    {"LISTIcon",
     {"................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwbwkkkkkkkwwk.", ".kwwwwwwwwwwwwk.",
      ".kwbwkkkkkwwwwk.", ".kwwwwwwwwwwwwk.", ".kwbwkkkkkkkkwk.", ".kwwwwwwwwwwwwk.", ".kwbwkkkkkkwwwk.",
      ".kwwwwwwwwwwwwk.", ".kwbwkkkkwwwwwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................",
      "................"}},
    // Statistics: a bar chart.
    {"STATIcon",
     {"................", "................", "..........rr....", "..........rr....", "......bb..rr....",
      "......bb..rr....", "......bb..rr....", "..GG..bb..rr....", "..GG..bb..rr.yy.", "..GG..bb..rr.yy.",
      "..GG..bb..rr.yy.", "..GG..bb..rr.yy.", ".kkkkkkkkkkkkkkk", ".k..............", "................",
      "................"}},
    // Disassembly: bits beside mnemonics.
    {"DISAIcon",
     {"................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kGwGwbbbwbbwwk.", ".kwwwwwwwwwwwwk.",
      ".kwGGwbbwwbbbwk.", ".kwwwwwwwwwwwwk.", ".kGwwwbbbbwbbwk.", ".kwwwwwwwwwwwwk.", ".kGGwwbbwwbbwwk.",
      ".kwwwwwwwwwwwwk.", ".kwGwwbbbwbbbwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................",
      "................"}},
    // The command window: a prompt in a console.
    {"CMDIcon",
     {"................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.", ".kkkkkkkkkkkkkk.",
      ".kkwkkkkkkkkkkk.", ".kkkwkkkkkkkkkk.", ".kkkkwkkkkkkkkk.", ".kkkwkkkkkkkkkk.", ".kkwkkwwwwkkkkk.",
      ".kkkkkkkkkkkkkk.", ".kkkkkkkkkkkkkk.", ".kkkkkkkkkkkkkk.", "................", "................",
      "................"}},
    // A source view: a page of text.
    {"VIEWIcon",
     {"................", "..kkkkkkkkk.....", "..kwwwwwwwkk....", "..kwbbbbwwkwk...", "..kwwwwwwwkkkk..",
      "..kwwbbbbbbbwk..", "..kwwwwwwwwwwk..", "..kwwbbbwbbwwk..", "..kwwwwwwwwwwk..", "..kwrrrrrrrwwk..",
      "..kwwwwwwwwwwk..", "..kwwbbbbbwwwk..", "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................",
      "................"}},
};

// Turns a picture letter into a 32-bit pixel: opacity in the top byte, then red, green and blue.
// 'b' is 0xFF0000C0, which is fully opaque with no red, no green and 0xC0 of blue. Case matters:
// green is the capital 'G', and a small 'g' has no entry.
uint32_t colour(char c) {
  switch (c) {
  case 'k': return 0xFF000000;
  case 'w': return 0xFFFFFFFF;
  case 'd': return 0xFF404040;
  case 'b': return 0xFF0000C0;
  case 'r': return 0xFFD00000;
  case 'G': return 0xFF008000;
  case 'y': return 0xFFE0C000;
  }
  // Not only '.' ends here but any letter without a case, so a mistyped letter shows up as a hole
  // in the icon.
  return 0;   // transparent
}

}  // namespace

// Draws each picture into two pixel arrays in one pass and registers them under the same name.
void RegisterHostIcons(HINSTANCE instance) {
  // The arrays are shared by all the icons. They need no clearing in between, because each picture
  // sets all 256 small and all 1024 large pixels.
  std::vector<DWORD> small(16 * 16), large(32 * 32);
  for (const IconArt &art : icons) {
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        DWORD c = colour(art.rows[y][x]);
        // Pixels lie row by row from the top, so column 3 of row 2 is at 2 * 16 + 3 = 35.
        small[y * 16 + x] = c;
        // Doubles the pixel into a 2 by 2 block: k / 2 picks the row and k % 2 the column. Column
        // 3 of row 2 fills columns 6 and 7 of rows 4 and 5, which are the indexes 134, 135, 166
        // and 167.
        for (int k = 0; k < 4; k++) large[(2 * y + k / 2) * 32 + 2 * x + k % 2] = c;
      }
    // Width and height must match the array passed: 256 pixels here and 1024 in the next call.
    RegisterIconResource(instance, art.name, 16, 16, small.data());
    RegisterIconResource(instance, art.name, 32, 32, large.data());
  }
}
