/*
 * Turns a font into one line of text and back. The writer prints the quoted face name and then
 * thirteen numbers in a fixed order, and the reader assigns them by position, so both must change
 * together.
 */
#include "fontline.h"

#include <cstdlib>
#include <cstring>

void FontLineWrite(FILE *f, HFONT font) {
  LOGFONT lf{};
  GetObject(font, sizeof lf, &lf);
  fprintf(f, "FONT.NAME=\"%s\",", lf.lfFaceName);
  fprintf(f, "%d,%d,%d,", (int)lf.lfHeight, (int)lf.lfWidth, (int)lf.lfEscapement);
  fprintf(f, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", (int)lf.lfOrientation, (int)lf.lfWeight, lf.lfItalic, lf.lfUnderline,
          lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily);
}

bool FontLineRead(const std::string &line, LOGFONT &lf) {
  static const char key[] = "FONT.NAME=\"";
  if (line.compare(0, sizeof key - 1, key) != 0) return false;
  size_t close = line.find('"', sizeof key - 1);
  if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ',') return false;
  std::string face = line.substr(sizeof key - 1, close - (sizeof key - 1));
  // LF_FACESIZE counts the closing NUL, so a longer name is cut to leave room for it in the copy
  // below.
  if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
  long n[13];
  const char *p = line.c_str() + close + 2;
  for (int i = 0; i < 13; i++) {
    char *end;
    // Base 0 accepts decimal, hex and octal. The first twelve numbers need a comma directly behind
    // them; whatever follows the thirteenth is ignored.
    n[i] = strtol(p, &end, 0);
    if (end == p || (i < 12 && *end != ',')) return false;
    p = end + 1;
  }
  LOGFONT got{};
  got.lfHeight = n[0];
  got.lfWidth = n[1];
  got.lfEscapement = n[2];
  got.lfOrientation = n[3];
  got.lfWeight = n[4];
  got.lfItalic = (BYTE)n[5];
  got.lfUnderline = (BYTE)n[6];
  got.lfStrikeOut = (BYTE)n[7];
  got.lfCharSet = (BYTE)n[8];
  got.lfOutPrecision = (BYTE)n[9];
  got.lfClipPrecision = (BYTE)n[10];
  got.lfQuality = (BYTE)n[11];
  got.lfPitchAndFamily = (BYTE)n[12];
  memcpy(got.lfFaceName, face.c_str(), face.size() + 1);
  lf = got;
  return true;
}
