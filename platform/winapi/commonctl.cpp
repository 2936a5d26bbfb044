// Common controls: registration, and the image list stand-in the tree view
// sizes its rows by until the image list module lands.
#include "internal.h"

#include <mutex>
#include <unordered_map>

namespace wa {

void registercommoncontrols() {
  registertreeview();
  registertrackbar();
  registerupdown();
}

namespace {
struct ImageListRec {
  int cx, cy;
};
std::mutex ilmx;
std::unordered_map<HIMAGELIST, ImageListRec> imagelists;
}  // namespace

}  // namespace wa

using namespace wa;

void InitCommonControls() { registersystemclasses(); }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *icc) {
  if (!icc || icc->dwSize != sizeof *icc) return FALSE;
  registersystemclasses();
  return TRUE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return nullptr;
  std::lock_guard<std::mutex> g(ilmx);
  HIMAGELIST il = (HIMAGELIST)newid();
  imagelists[il] = {cx, cy};
  return il;
}
BOOL ImageList_Destroy(HIMAGELIST il) {
  std::lock_guard<std::mutex> g(ilmx);
  return imagelists.erase(il) ? TRUE : FALSE;
}
BOOL ImageList_GetIconSize(HIMAGELIST il, int *cx, int *cy) {
  std::lock_guard<std::mutex> g(ilmx);
  auto f = imagelists.find(il);
  if (f == imagelists.end() || !cx || !cy) return FALSE;
  *cx = f->second.cx;
  *cy = f->second.cy;
  return TRUE;
}
// The stand-in holds no pictures: nothing to draw.
BOOL ImageList_Draw(HIMAGELIST il, int, HDC, int, int, UINT) {
  std::lock_guard<std::mutex> g(ilmx);
  return imagelists.count(il) ? TRUE : FALSE;
}
