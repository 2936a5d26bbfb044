// Shared pieces of the awareness modules.
#include "aware.h"

#include <cctype>
#include <cstring>

// The platform value; the layer does not name it.
#ifndef FILE_ATTRIBUTE_TEMPORARY
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#endif

// The separator stays on the result so that a file name can be appended directly: "C:\k\a.krn"
// gives "C:\k\", while a bare "a.krn" gives an empty string.
std::string FolderOf(const std::string &path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Tests every directory entry itself instead of passing the suffix to the search. The suffix must
// be lower case, because it is compared with a lower-cased copy of the name.
std::vector<std::string> ListDescriptionFiles(const std::string &folder, const char *suffix) {
  std::vector<std::string> found;
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile((folder + "*.*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  size_t n = strlen(suffix);
  do {
    const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_TEMPORARY;
    if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..") || (fd.dwFileAttributes & skip)) continue;
    std::string lower = fd.cFileName;
    for (char &c : lower) c = (char)tolower((unsigned char)c);
    // The length test comes first because size() - n is unsigned and would wrap on a name shorter
    // than the suffix. With ".krn", "a.krn" is compared from position 1, and a file called just
    // ".krn" is dropped at 4 characters.
    if (lower.size() < 5 || lower.compare(lower.size() - n, n, suffix) != 0) continue;
    found.push_back(fd.cFileName);
  } while (FindNextFile(h, &fd));
  FindClose(h);
  return found;
}

void AwareBox(const char *text, const char *caption) {
  MessageBox(nullptr, text, caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_SETFOREGROUND);
}

// True means that the resource was loaded; the result of ImageList_Add is not passed on, so a
// caller that needs an exact set must count the images, as registerwindows does.
bool AddBitmapImage(HIMAGELIST list, HINSTANCE self, const char *name) {
  HBITMAP b = (HBITMAP)LoadImage(self, name, IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT);
  if (!b) return false;
  ImageList_Add(list, b, nullptr);
  // The image list keeps its own copy of the pixels, so the bitmap handle is released here.
  DeleteObject(b);
  return true;
}

void RegisterAwareBitmap(HINSTANCE self, const char *name, DWORD colour, int shape) {
  enum { W = 18, H = 15 };
  DWORD px[W * H];
  // The framed bodies start at x 2 and y 3 or further in, so pixel (0,0) has this background
  // colour in every shape. AddBitmapImage relies on that, since LR_LOADTRANSPARENT takes its key
  // colour from the first pixel.
  const DWORD back = 0xff00ff, frame = 0x000000;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      DWORD c = back;
      if (shape == SHAPE_LEAF) {
        // A small framed square.
        if (x >= 5 && x <= 12 && y >= 4 && y <= 11) c = (x == 5 || x == 12 || y == 4 || y == 11) ? frame : colour;
      } else if (x >= 2 && x <= 15 && y >= 3 && y <= 12) {
        bool edge = x == 2 || x == 15 || y == 3 || y == 12;
        c = edge ? frame : colour;
        // An open one shows its lid lifted: a band of background under the top.
        if (shape == SHAPE_OPEN && y == 5 && x > 2 && x < 15) c = back;
      }
      px[y * W + x] = c;
    }
  RegisterBitmapResource(self, name, W, H, px);
}

bool RegisterSuperclass(HINSTANCE self, const char *base, const char *name, WNDPROC proc, WNDPROC *baseproc,
                        HBRUSH background, int extrawords) {
  WNDCLASS wc = {};
  if (!GetClassInfo(nullptr, base, &wc)) return false;
  *baseproc = wc.lpfnWndProc;
  wc.lpfnWndProc = proc;
  wc.hInstance = self;
  wc.lpszClassName = name;
  if (background) wc.hbrBackground = background;
  // What is not overwritten, such as style and cursor, comes from base. The extra words follow
  // base's own window bytes, so they start at base's cbWndExtra; two words add 16 bytes in a
  // 64-bit build.
  wc.cbWndExtra += extrawords * (int)sizeof(LONG_PTR);
  return RegisterClass(&wc) != 0;
}

HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const std::string &text, int image, LPARAM data, UINT state) {
  TVINSERTSTRUCT is = {};
  is.hParent = parent;
  is.hInsertAfter = TVI_LAST;
  // A zero state leaves TVIF_STATE out, and a nonzero one is masked to the state image bits, so
  // this call cannot expand or select the item.
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | (state ? TVIF_STATE : 0);
  is.item.pszText = (LPSTR)text.c_str();
  is.item.iImage = is.item.iSelectedImage = image;
  is.item.lParam = data;
  is.item.state = state;
  is.item.stateMask = state ? TVIS_STATEIMAGEMASK : 0;
  return (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

std::string TreeItemText(HWND tree, HTREEITEM item) {
  char buf[1024] = "";
  TVITEM it = {};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it);
  return buf;
}

void SetTreeItemText(HWND tree, HTREEITEM item, const std::string &text) {
  // Comparing first spares the control a repaint when nothing changed, which matters to callers
  // that relabel whole trees on each refresh. A null item is ignored.
  if (!item || TreeItemText(tree, item) == text) return;
  TVITEM it = {};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = (LPSTR)text.c_str();
  SendMessage(tree, TVM_SETITEM, 0, (LPARAM)&it);
}

void SetTreeItemImage(HWND tree, HTREEITEM item, int image) {
  TVITEM it = {};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  SendMessage(tree, TVM_SETITEM, 0, (LPARAM)&it);
}

LPARAM TreeItemData(HWND tree, HTREEITEM item) {
  // The zeroed structure makes 0 the answer when the item cannot be read.
  TVITEM it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  SendMessage(tree, TVM_GETITEM, 0, (LPARAM)&it);
  return it.lParam;
}

std::string ClassOf(HWND h) {
  char name[64] = "";
  GetClassName(h, name, sizeof name);
  return name;
}

HWND CreateMdiChild(HWND mdi, const char *cls, const std::string &title, HINSTANCE self) {
  MDICREATESTRUCT mc = {};
  mc.szClass = cls;
  mc.szTitle = title.c_str();
  mc.hOwner = self;
  mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
  return (HWND)SendMessage(mdi, WM_MDICREATE, 0, (LPARAM)&mc);
}
