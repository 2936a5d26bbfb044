// What the awareness modules share: description files beside a module or
// under a folder, image lists of bitmap resources, superclassed controls,
// tree items and the warning boxes.
#pragma once
#include <string>
#include <vector>

#include "winapi.h"

// The folder of a path, up to and with its last '/' or '\'; empty when none.
std::string FolderOf(const std::string &path);
// The files of folder (with its trailing separator) whose lower-cased names
// are at least 5 characters long and end in suffix (".krn"); no folders,
// no hidden, system or temporary files; in the order found, as spelled.
std::vector<std::string> ListDescriptionFiles(const std::string &folder, const char *suffix);
// A warning box: no owner, task-modal, brought to the foreground.
void AwareBox(const char *text, const char *caption = "Error");
// Appends to list the bitmap resource of that name, its first pixel's
// colour transparent; false when it is missing.
bool AddBitmapImage(HIMAGELIST list, HINSTANCE self, const char *name);
// Registers the bitmap of an image: 18 x 15, background at the corners, a
// framed body of colour (0xRRGGBB) with the look chosen by shape.
enum { SHAPE_CLOSED, SHAPE_OPEN, SHAPE_LEAF };
void RegisterAwareBitmap(HINSTANCE self, const char *name, DWORD colour, int shape);
// Registers name as a superclass of base under self, keeping base's
// procedure in *baseproc; false when it cannot.
bool RegisterSuperclass(HINSTANCE self, const char *base, const char *name, WNDPROC proc, WNDPROC *baseproc,
                        HBRUSH background = nullptr, int extrawords = 0);
// Tree items: inserting one with its text, image and data; reading and
// (only when it differs) writing its text.
HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const std::string &text, int image, LPARAM data, UINT state = 0);
std::string TreeItemText(HWND tree, HTREEITEM item);
void SetTreeItemText(HWND tree, HTREEITEM item, const std::string &text);
void SetTreeItemImage(HWND tree, HTREEITEM item, int image);
LPARAM TreeItemData(HWND tree, HTREEITEM item);
// The class name of a window ("" when none).
std::string ClassOf(HWND h);
// Creates an MDI child of class cls titled title in mdi, default place and size.
HWND CreateMdiChild(HWND mdi, const char *cls, const std::string &title, HINSTANCE self);
