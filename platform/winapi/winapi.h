// The Win32 subset that the debugger, its views and its extensions call,
// provided headless on Linux. Names, signatures and the numeric values that
// callers pass as numbers follow the platform; everything else is ours.
// ANSI only: there are no wide-character variants.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- types
#define WINAPI
#define CALLBACK
#define APIENTRY
#ifndef TRUE
// A BOOL result counts as true when it is nonzero, not just when it equals 1, so test it against
// FALSE or directly rather than comparing it with TRUE.
#define TRUE 1
#define FALSE 0
#endif

// Four bytes wide, unlike the C++ bool. Code that fills a BOOL through a pointer writes the full
// int, so a bool variable cannot stand in for one.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Built on int32_t because long has 64 bits on 64-bit Linux; a plain long would change the layout
// of the structures below and the wraparound of 32-bit arithmetic.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef char TCHAR;
typedef unsigned char UCHAR;
// The types ending in _PTR are as wide as a pointer. A handle or an address kept as a number
// belongs in one of them; a LONG or DWORD would cut off its upper half on a 64-bit build.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
// Both message parameters can carry a pointer or a handle. WPARAM is unsigned and LPARAM signed,
// so -1 stays negative in LPARAM but becomes the largest value in WPARAM.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
// Red sits in the lowest byte, as RGB builds it. The pixel tables given to RegisterIconResource
// and RegisterBitmapResource keep blue there instead, so the two forms cannot be exchanged without
// swapping bytes.
typedef DWORD COLORREF;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef char *LPTSTR;
typedef const char *LPCTSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;
typedef BYTE *LPBYTE;
typedef int *LPINT;
typedef LONG *LPLONG;
typedef BOOL *LPBOOL;
// An untyped pointer: the typed handles below convert to it without a cast, but C++ demands a cast
// on the way back.
typedef void *HANDLE;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;

// Handles are opaque: each kind has its own pointer type so that mixing them
// up is a compile error. Their values are ids into the layer's tables.
#define WINAPI_HANDLE(n) typedef struct n##__ *n
// Expands to a pointer to struct HWND__, which has no definition here. Such a handle can be
// passed, compared and tested for null, but not dereferenced.
WINAPI_HANDLE(HWND);
WINAPI_HANDLE(HMENU);
WINAPI_HANDLE(HINSTANCE);
WINAPI_HANDLE(HICON);
WINAPI_HANDLE(HBITMAP);
WINAPI_HANDLE(HACCEL);
WINAPI_HANDLE(HHOOK);
WINAPI_HANDLE(HDC);
WINAPI_HANDLE(HBRUSH);
WINAPI_HANDLE(HFONT);
WINAPI_HANDLE(HPEN);
WINAPI_HANDLE(HRGN);
WINAPI_HANDLE(HPALETTE);
WINAPI_HANDLE(HRSRC);
WINAPI_HANDLE(HKEY);
#undef WINAPI_HANDLE
// The same type as HINSTANCE, so what LoadLibrary returns can be handed to the resource functions
// without a cast.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// Pens, brushes, fonts, bitmaps and regions convert to this implicitly, so SelectObject and
// DeleteObject accept them directly. The previous object that SelectObject returns has to be cast
// back to its own type.
typedef void *HGDIOBJ;
typedef void *HGLOBAL;
typedef HKEY *PHKEY;

// CALLBACK expands to nothing here, so an ordinary function with this signature fits; platform
// code that spells out the calling convention compiles unchanged.
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK *HOOKPROC)(int code, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// The callback answers nonzero to go on with the enumeration and FALSE to stop it, so a callback
// that forgets its return value can end the walk early.
typedef BOOL(CALLBACK *WNDENUMPROC)(HWND, LPARAM);
typedef DWORD(WINAPI *LPTHREAD_START_ROUTINE)(LPVOID);
// A function of no particular type: callers cast it to the entry's own type.
typedef void(WINAPI *FARPROC)();

// The result is unsigned. A signed quantity must be cast to short afterwards: 0xFFFF reads as
// 65535 here and as -1 after the cast.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31 and masks off what lies above, so a sign-extended 64-bit argument gives the
// same answer as a 32-bit one.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// The low byte comes first: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The low half comes first and each half is cut to 16 bits: MAKELONG(5, 2) is 0x00020005. The
// result is a signed LONG, so a high half of 0x8000 or more makes it negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// Goes through DWORD to stop sign extension: a high word of 0xFFFF makes MAKELONG negative, but
// the parameter becomes 0x00000000FFFF0000 and not a value with its upper 32 bits set.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short keeps the sign. With the mouse captured and the pointer ten pixels left of the
// window, the low word is 0xFFF6 and this gives -10, where LOWORD would give 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// Signed like the coordinates: a high word of 0xFF88 is -120, one notch of WHEEL_DELTA towards the
// user. Finer wheels may send less than a notch, so receivers add the values up.
#define GET_WHEEL_DELTA_WPARAM(wp) ((short)HIWORD(wp))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
// RGB(0x12, 0x34, 0x56) is 0x00563412. The components are cut to a byte before they are shifted,
// so 256 turns into 0 and does not spill into the next colour.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
// Narrows to 16 bits and then shifts: from 0x00563412 it keeps 0x3412 and returns 0x34.
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))
// Carries a 16-bit id in a string pointer's place. The result points at nothing and must not be
// read as text before IS_INTRESOURCE has ruled out a number.
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// True for values below 65536, and so for a null pointer too; a function that treats null
// specially has to test for it first.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// Counts the terminating zero, so a buffer of this size holds a path of at most 259 characters.
#define MAX_PATH 260
#define WHEEL_DELTA 120

// Window words are pointer-sized slots addressed by byte offset, as on the
// platform; callers name their slots with WINWORD(n) rather than raw numbers.
#define WINWORD(n) ((int)((n) * sizeof(LONG_PTR)))

struct POINT { LONG x, y; };
struct SIZE { LONG cx, cy; };
// Left and top, then right and bottom, are laid out like two POINTs, and callers of
// MapWindowPoints depend on that. Right and bottom lie just outside the area, so the width is
// right - left with no 1 added.
struct RECT { LONG left, top, right, bottom; };
typedef POINT *LPPOINT;
typedef RECT *LPRECT;
typedef const RECT *LPCRECT;

// Beside the window procedure's arguments this records the time of the message and the pointer's
// screen position then, which may differ from where the pointer is by the time the message is
// handled.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG *LPMSG;

// cbWndExtra reserves bytes in each window of the class, reached with GetWindowLongPtr at offsets
// from 0. A class that keeps one pointer there, as the up-down does, has to ask for sizeof(void
// *).
struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
// Adds cbSize in front and the small icon at the end. The caller sets cbSize to sizeof(WNDCLASSEX)
// before the call, since it tells the callee which form it was given.
struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASS *LPWNDCLASS;
typedef WNDCLASSEX *LPWNDCLASSEX;

// What the lParam of WM_NCCREATE and WM_CREATE points to. The sizes and positions stand in the
// reverse order of CreateWindowEx's arguments, so an aggregate initializer in argument order would
// mix them up.
struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCT *LPCREATESTRUCT;

// Passed as the last argument of CreateWindowEx when the MDI client is made. The children's
// entries in hWindowMenu are numbered upwards from idFirstChild, so the program's own command ids
// must stay clear of that range.
struct CLIENTCREATESTRUCT {
  HMENU hWindowMenu;
  UINT idFirstChild;
};
struct MDICREATESTRUCT {
  LPCSTR szClass;
  LPCSTR szTitle;
  HINSTANCE hOwner;
  int x, y, cx, cy;
  DWORD style;
  LPARAM lParam;
};
typedef MDICREATESTRUCT *LPMDICREATESTRUCT;

// The sizes are held in POINTs, with x as the width and y as the height. WM_GETMINMAXINFO delivers
// the structure filled with defaults, so a handler changes just the members it cares about.
struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};
// The flags say which members count: with SWP_NOMOVE x and y are to be ignored, with SWP_NOSIZE cx
// and cy. A handler of WM_WINDOWPOSCHANGING may edit the structure to alter the move before it
// happens.
struct WINDOWPOS {
  HWND hwnd, hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
};
// Filled by BeginPaint and given back unchanged to EndPaint. rcPaint bounds the area that needs
// drawing, in client coordinates, so a slow painter can skip what lies outside it.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore, fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT *LPPAINTSTRUCT;

// The caller sets cbSize and then fMask, which picks the members to read or write. With nMin 0,
// nMax 99 and nPage 10 the highest reachable position is 90, because the last page shows 90 to 99.
struct SCROLLINFO {
  UINT cbSize, fMask;
  int nMin, nMax;
  UINT nPage;
  int nPos, nTrackPos;
};
typedef SCROLLINFO *LPSCROLLINFO;

// Stands first in the larger notification structures, so the receiver of WM_NOTIFY can read lParam
// as an NMHDR, look at code and then cast to the full type. A new notification structure must keep
// it there.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR *LPNMHDR;

// What a WH_CALLWNDPROC hook receives through its lParam. The members run in the reverse order of
// a window procedure's arguments, so copy them by name.
struct CWPSTRUCT {
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};
// What a WH_MOUSE hook receives: the point is in screen pixels and wHitTestCode is one of the HT
// values.
struct MOUSEHOOKSTRUCT {
  POINT pt;
  HWND hwnd;
  UINT wHitTestCode;
  ULONG_PTR dwExtraInfo;
};

// fMask, a set of MIIM bits, says which members take part. When a text is fetched, cch goes in as
// the size of the buffer at dwTypeData and comes back as the text's length.
struct MENUITEMINFO {
  UINT cbSize, fMask, fType, fState, wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked, hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
typedef MENUITEMINFO *LPMENUITEMINFO;
typedef const MENUITEMINFO *LPCMENUITEMINFO;

// The key is a virtual key code when fVirt holds FVIRTKEY and a character code otherwise. The cmd
// value reaches the window as the low word of a WM_COMMAND.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL *LPACCEL;

// iContextType decides how to read iCtrlId and hItemHandle: a control and its window for
// HELPINFO_WINDOW, an item and its menu for HELPINFO_MENUITEM.
struct HELPINFO {
  UINT cbSize;
  int iContextType, iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};

// Sent to the owner by lParam of WM_DRAWITEM. The device context is lent: objects selected into it
// have to be put back before returning. An itemID of -1 stands for an empty list or combo box.
struct DRAWITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemAction, itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
// The owner answers WM_MEASUREITEM by writing itemWidth and itemHeight into this structure; the
// other members tell it which item is meant.
struct MEASUREITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemWidth, itemHeight;
  ULONG_PTR itemData;
};

// ------------------------------------------------------- resource records
// Programs and extensions describe their resources with these records and
// register them under their module handle (see RegisterMenuResource etc.).

// One line of a menu: a popup's items follow it up to the item flagged
// MF_END; the last item of the whole menu carries MF_END too.
#define MF_END 0x0080
// The nesting lies in the order alone. File with MF_POPUP, Open, Exit with MF_END, then Help with
// MF_END makes a bar of File and Help, where File opens onto Open and Exit.
struct MENUITEMDEF {
  // MF_END has the same value, 0x80, as MF_HILITE and MF_CHANGE, so in these records that bit
  // closes a level and cannot ask for highlighting.
  UINT flags;     // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END, ...
  UINT id;
  LPCSTR text;
};

struct DLGITEMTEMPLATE {
  LPCSTR cls;      // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a registered class
  LPCSTR text;
  int id;
  // Units that scale with the dialog's font: a quarter of its average character width across and
  // an eighth of its height down. With an 8 by 16 font, cx 50 is 100 pixels and cy 14 is 28.
  short x, y, cx, cy;   // dialog units
  DWORD style;
  DWORD dwExtendedStyle;
};
// cdit is the number of records behind items and must agree with that array, since a plain pointer
// carries no length. The order of the items is also the order in which the controls are created.
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x, y, cx, cy;  // dialog units
  LPCSTR caption;
  LPCSTR menu;         // a menu resource name, or null
  LPCSTR cls;          // a window class, or null for the dialog class
  LPCSTR font;
  WORD pointsize;
  int cdit;
  const DLGITEMTEMPLATE *items;
};
typedef const DLGTEMPLATE *LPCDLGTEMPLATE;

// The table has no end marker; RegisterStringResources gets its length as an argument. The id is
// what LoadString later looks up.
struct STRINGDEF {
  UINT id;
  LPCSTR text;
};

// -------------------------------------------------------------- messages
#define WM_NULL 0x0000
// Arrives before CreateWindowEx has returned, so the creator does not hold the handle yet. A
// handler that answers -1 makes the creation fail.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Keeps coming back while part of the window is invalid. A handler therefore calls BeginPaint and
// EndPaint even when it has nothing to draw, or validates the area in another way.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Belongs to no window: it makes GetMessage return 0 and is not meant to be dispatched.
// PostQuitMessage is the way to raise it.
#define WM_QUIT 0x0012
// A nonzero answer says that the background is taken care of. The up-down returns 1 because its
// paint fills both halves itself, which avoids a flash of background first.
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// lParam points to an NMHDR in the sender's memory that is valid during the call. It has to be
// sent and not posted, and what a receiver wants to keep it must copy.
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
// Comes before WM_CREATE, as WM_NCDESTROY comes after WM_DESTROY. State allocated in the first and
// freed in the last, as the up-down does, covers the messages in between.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// WM_KEYFIRST and WM_KEYLAST bound the keyboard messages for the filter arguments of GetMessage
// and PeekMessage. They share their numbers with real messages, so they cannot be extra labels in
// one switch.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
// The low word of wParam is the id and the high word a control's notification code. lParam is the
// control's window, or null when the command came from a menu or an accelerator.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// wParam is the id that was given to SetTimer. Compare it before acting, because other code may
// run timers on the same window.
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// The WM_CTLCOLOR messages go to the parent with the control's device context. The answer is the
// background brush, which stays the parent's to delete, so it must outlive the painting.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the button messages, its coordinates are in screen pixels; convert them with
// ScreenToClient before testing them against something in the window.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213
// The WM_MDI messages are addressed to the MDI client window and not to the frame or the child.
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MDIREFRESHMENU 0x0234
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// From here on the number means what the receiving class says. WM_USER + 1 is DM_SETDEFID for a
// dialog, TBM_GETRANGEMIN for a trackbar and TB_ENABLEBUTTON for a toolbar, so check the class
// before sending.
#define WM_USER 0x0400
// Starts the range for a program's own messages. It lies above the list view, tree view, header
// and tab control messages at 0x1000, 0x1100, 0x1200 and 0x1300, so it does not meet them.
#define WM_APP 0x8000

// The low four bits of a WM_SYSCOMMAND wParam can carry extra detail, so mask them off before
// comparing: 0xF012 & 0xFFF0 gives SC_MOVE, 0xF010.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
// Older names for the same commands; since the values are equal, a switch may list one of each
// pair.
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// Found in the low word of WM_ACTIVATE's wParam. The high word tells whether the window is
// minimized, so testing the whole wParam for zero is not enough to detect deactivation.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// Bits in the low word of a mouse message's wParam, which can be set together: a left press with
// Shift gives 0x0005. Test them with & and not with ==.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// Hit codes can be negative, so keep a WM_NCHITTEST answer in a signed type; HTNOWHERE, 0, differs
// from this value.
#define HTERROR (-2)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
// Tells the owner which kind of control is asking, from CtlType; menus and controls arrive through
// the same message.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODT_HEADER 100
// The ODA bits say why the item is being drawn and the ODS bits how it should look. An owner that
// redraws the whole item from its state can ignore the action.
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

// Virtual keys.
#define VK_LBUTTON 0x01
// Letters and digits have no names here: their codes are the capital letters and digits of ASCII,
// so the A key is 'A', 0x41. The mouse buttons share the numbering, for use with GetKeyState.
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. It usually arrives with WM_SYSKEYDOWN rather than WM_KEYDOWN, so a handler of the
// latter alone will miss it.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
// The Page Up key, with VK_NEXT as Page Down.
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// The ten digits are consecutive, so a key's digit is its code minus VK_NUMPAD0: 0x65 gives 5.
// With Num Lock off, the same keys send navigation codes.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are consecutive as well: key number n is VK_F1 + n - 1, which puts F5 at 0x74
// and F24 at 0x87.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

// Message retrieval and hooks.
#define PM_NOREMOVE 0x0000
// Without this flag PeekMessage leaves the message in the queue, and a loop that dispatches what
// it peeked would see the same one again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Given to a WH_MSGFILTER hook as its code, to say which modal loop picked up the message. A
// program's own loops pass MSGF_USER or more to CallMsgFilter.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_USER 4096
// The kind of hook for SetWindowsHookEx; it fixes what the hook's wParam and lParam mean. Since -1
// is a valid kind, a negative id is no sign of failure.
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_MOUSE 7
// A hook acts on nonnegative codes. A negative code goes straight to CallNextHookEx and its answer
// is returned.
#define HC_ACTION 0
// The message was looked at with PM_NOREMOVE and will come again, so a hook that counts or acts on
// keys should not treat this call as a new event.
#define HC_NOREMOVE 3

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// On 64-bit Linux the L suffix makes this a positive 64-bit constant. In a DWORD style it keeps
// its bit, while in the signed LONG of CREATESTRUCT the same bit makes the number negative.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME: 0x00800000 | 0x00400000. A window with a thin border alone
// has one of them, so test (style & WS_CAPTION) == WS_CAPTION and not merely for nonzero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. On a control in a
// dialog the bits mean grouping and tab order, on a frame window its caption buttons.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_CHILDWINDOW WS_CHILD
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Adds up to 0x00CF0000. WS_OVERLAPPED is zero and contributes nothing, so it cannot be tested
// for; a window is overlapped when neither WS_POPUP nor WS_CHILD is set.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
// The extended styles fill a separate word, read with GWL_EXSTYLE. Their numbers overlap the
// ordinary ones, so they must not be mixed into the style argument.
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without it, the second press of a quick pair arrives as another WM_LBUTTONDOWN. The up-down
// class asks for it and treats both messages alike, so quick clicks still step one by one.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000
// The smallest int, so that no sensible coordinate collides with it. Arithmetic on a position must
// come after a check for it, since subtracting from it overflows.
#define CW_USEDEFAULT ((int)0x80000000)
// The same null value as HWND_TOP; the parameter decides. It means the screen in MapWindowPoints
// and the front of the order as the second argument of SetWindowPos.
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The values from 1 down to -3 stand for places or roles, not for windows, so they must not reach
// functions that expect a real handle.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)

// The commands are numbers and not bits. SW_SHOWNA and SW_SHOWNOACTIVATE make a window visible
// without taking the activation away from the current one.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
// The SWP_NO flags switch parts off, so zero flags move, resize, reorder and activate at once. To
// have just the frame recomputed after a style change, combine the three here with
// SWP_FRAMECHANGED: 0x0027.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// Negative indexes name the window's own fields, while offsets from 0 reach the extra bytes of its
// class. The two kinds therefore cannot collide.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// Same number as GWL_WNDPROC; what matters is the function used with it. SetWindowLong takes a
// 32-bit LONG, which cannot hold a 64-bit address, so use it with SetWindowLongPtr.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// The first slot of a dialog window. A dialog procedure returns just handled or not handled for
// most messages, so the real result goes here before it returns TRUE.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC WINWORD(1)
#define DWLP_USER WINWORD(2)
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
// The room a dialog's own slots take, 24 bytes with 8-byte pointers. A private dialog class must
// reserve at least this much in cbWndExtra and put its own words behind it.
#define DLGWINDOWEXTRA WINWORD(3)
// Negative indexes for the fields of the class. Changing one affects the other windows of that
// class too, not just the window whose handle was passed.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCL_HCURSOR GCLP_HCURSOR
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_WNDPROC GCLP_WNDPROC
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
// The sibling just before this one in z-order. With UDS_AUTOBUDDY the up-down takes that window as
// its buddy, so the order of the controls decides which one it is.
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// The three answers differ for nested windows: GA_PARENT goes one level up, GA_ROOT climbs the
// parents to the top-level window, and GA_ROOTOWNER goes on through the owners.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// Menus.
#define MF_INSERT 0x00000000L
// The operation flags reuse the bits of item states: 0x80 is also MF_HILITE, 0x100 MF_OWNERDRAW,
// 0x200 MF_USECHECKBITMAPS and 0x1000 MF_DEFAULT. A flag word can be read just in the light of the
// call it belongs to.
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
// Zero, so leaving it out means the same and it cannot be tested with &. Test MF_BYPOSITION
// instead, which turns the item argument from a command id into an index from 0.
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
// With this flag the id argument of AppendMenu and its relatives is the submenu's handle, which is
// why that argument is pointer-sized and not a UINT.
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
// The MFT values are the MF flags under a second name, for fType; those for fState follow as MFS.
// MFT_RADIOCHECK has the same bit as MF_USECHECKBITMAPS, so its meaning hangs on the member.
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
// Both the grayed and the disabled bit, 1 | 2. A test for a grayed item should compare against the
// full value if an item with one of the bits has to be told apart.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT
// Selects the MENUITEMINFO members that take part. MIIM_TYPE covers type and text together;
// MIIM_FTYPE, MIIM_STRING and MIIM_BITMAP ask for them one by one.
#define MIIM_STATE 0x0001
#define MIIM_ID 0x0002
#define MIIM_SUBMENU 0x0004
#define MIIM_CHECKMARKS 0x0008
#define MIIM_TYPE 0x0010
#define MIIM_DATA 0x0020
#define MIIM_STRING 0x0040
#define MIIM_BITMAP 0x0080
#define MIIM_FTYPE 0x0100
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_NONOTIFY 0x0080
// Makes TrackPopupMenu answer with the chosen command's id, or 0 for no choice. The BOOL result is
// then a number, so it should not be squeezed into a bool.
#define TPM_RETURNCMD 0x0100

// Accelerators.
#define FVIRTKEY 0x01
// The bits share fVirt with FVIRTKEY: Ctrl+F5 is FVIRTKEY | FCONTROL, 0x09, with key VK_F5. The
// Shift and Ctrl bits are meaningful together with FVIRTKEY.
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// Message boxes and dialog answers.
#define MB_OK 0x00000000L
// The low hex digit is the set of buttons, the next the icon and the third the default button.
// MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// An icon is a number within its digit, not a bit: 0x30 holds the bits of both the hand and the
// question mark. Apply MB_ICONMASK and compare.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
// The answers start at 1, leaving 0 for a message box that could not be shown. They double as the
// ids of the matching buttons in dialogs.
#define IDOK 1
// A dialog also gets this command for the Escape key and for closing its window, so it needs
// handling even when the dialog has no Cancel button.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Dialogs.
#define DS_ABSALIGN 0x01L
// The low 16 bits of a style belong to the window's class. The value 1 is DS_ABSALIGN here,
// BS_DEFPUSHBUTTON for a button, ES_CENTER for an edit and LBS_NOTIFY for a list box.
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x400L
#define DS_CENTER 0x800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the DM_GETDEFID answer when there is a default button, with the
// button's id in the low word: id 1 gives 0x534B0001. Without one the answer is 0.
#define DC_HASDEFID 0x534B
// Bits a control combines to answer WM_GETDLGCODE. They decide which keys the dialog leaves to it
// and which it uses for moving the focus.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Buttons.
#define BS_PUSHBUTTON 0x0L
// The low hex digit is one number, the kind of button, so mask with BS_TYPEMASK and compare. A
// test of style & BS_AUTOCHECKBOX would also accept BS_DEFPUSHBUTTON, since 3 contains 1.
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_3STATE 0x5L
#define BS_AUTO3STATE 0x6L
#define BS_GROUPBOX 0x7L
#define BS_USERBUTTON 0x8L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_OWNERDRAW 0xBL
#define BS_TYPEMASK 0xFL
#define BS_LEFTTEXT 0x20L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
// Values 0 to 2 are the check state, of which one applies, while BST_PUSHED and BST_FOCUS are bits
// that BM_GETSTATE adds. Mask its answer with 3 to get the check state.
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Zero, the same high word as a WM_COMMAND from a menu. A handler that must tell the two apart
// looks at lParam, which is null for the menu.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Edit controls.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
// Lets Return start a new line in a multiline edit inside a dialog; without it the key goes to the
// dialog's default button.
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
// The answer packs start and end into two 16-bit halves. For longer texts pass pointers to DWORDs
// in wParam and lParam. An empty selection has start equal to end.
#define EM_GETSEL 0x00B0
// A start of 0 with an end of -1 selects the whole text, and a start of -1 removes the selection.
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
// Works with a block from LocalAlloc, not GlobalAlloc. After EM_SETHANDLE the block belongs to the
// edit, so a program that fetches it through EM_GETHANDLE must not free it while it is in use.
#define EM_SETHANDLE 0x00BC
#define EM_GETHANDLE 0x00BD
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// The first WORD of the buffer has to hold the buffer's size before sending. The copied line gets
// no terminating zero, so the caller adds one at the returned length.
#define EM_GETLINE 0x00C4
// Limits what the user can type or paste. A text set by the program may be longer, so it is no
// guarantee about the length of the contents.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETTABSTOPS 0x00CB
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
// Sent after the changed text has been displayed, EN_UPDATE before. It also follows changes made
// by SetWindowText, so a handler that sets the text itself needs a guard against calling itself
// again.
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// Static controls.
#define SS_LEFT 0x00L
// The low five bits are one number, the kind of static, so apply SS_TYPEMASK before comparing. The
// flags from SS_NOPREFIX upwards combine freely with it.
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_OWNERDRAW 0x0DL
#define SS_BITMAP 0x0EL
#define SS_ETCHEDFRAME 0x12L
#define SS_TYPEMASK 0x1FL
// Shows an ampersand as it is. Without this style it underlines the next letter, which spoils file
// names and other texts that come from data.
#define SS_NOPREFIX 0x80L
// Without this style a static does not report clicks, and the STN_CLICKED code below would not
// arrive at the parent.
#define SS_NOTIFY 0x100L
#define SS_SUNKEN 0x1000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
// wParam is one of the IMAGE kinds and tells how to read the handle in lParam. The answer is the
// previous image, which the caller may have to delete.
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// List boxes.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// An owner-drawn list without this style keeps no texts: the pointer passed to LB_ADDSTRING is
// stored as the item's data, and LB_GETTEXT gives back that value.
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
// Includes window styles such as the border and the scroll bar, and LBS_SORT. A list whose order
// matters to the program has to spell out its styles without it.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING 0x0180
// Places the text at the given index, or at the end for -1, even in a list with LBS_SORT.
// LB_ADDSTRING is the one that sorts, so use its returned index and do not assume the last place.
#define LB_INSERTSTRING 0x0181
// Later items move down by one. Deleting several by index therefore goes from the highest to the
// lowest: removing 2 and then 5 would take what used to be 6.
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
// Answers LB_ERR, -1, when nothing is selected. Check that before using the result as an index.
// Lists with multiple selection are queried with LB_GETSELITEMS instead.
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
// Does not count the terminating zero, so the buffer for LB_GETTEXT needs one byte more.
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
// Matches a prefix, whereas LB_FINDSTRINGEXACT compares whole texts. The search starts after the
// index in wParam and wraps round; -1 makes it begin at the top.
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// Arrives in the high word of wParam, cut to 16 bits: -2 becomes 0xFFFE. Cast the word to short
// before comparing it with this constant.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Combo boxes.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The kinds 1 to 3 are a number in the low two bits, and this one contains the bits of both
// others. Mask with 3 and compare.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
// The combo box messages mirror those of the list box but have their own numbers: adding is 0x0143
// here and 0x0180 there. Sending one class's message to the other does not do what its name says.
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETHORIZONTALEXTENT 0x015D
#define CB_SETHORIZONTALEXTENT 0x015E
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
// Minus one here but minus two for the list box, so the two codes cannot share a handler's
// constant.
#define CBN_ERRSPACE (-1)
// Follows a change made by the user; CB_SETCURSEL does not cause it. A program that sets the
// selection itself must update what depends on it.
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
// The user accepted the choice; CBN_SELENDCANCEL means it is to be dropped. While the list is open
// CBN_SELCHANGE may come for choices that are later abandoned.
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Scroll bars.
#define SB_HORZ 0
// The first values tell which bar is meant and those from SB_LINEUP on what the user did with it.
// The numbers overlap, 1 being both SB_VERT and SB_LINEDOWN, but they go into different
// parameters.
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
// The horizontal names equal the vertical ones, so the same switch serves WM_HSCROLL and
// WM_VSCROLL, provided it lists one name from each pair.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
// The position comes in the high word of wParam and so has 16 bits. The up-down sends this code
// after a step; for a larger range the receiver asks for the full value with UDM_GETPOS32.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// Adds up to 0x17. SIF_DISABLENOSCROLL, 0x08, is left out: it selects no member but asks that a
// useless bar be greyed and not hidden.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
// These go to a scroll bar that is a window of its own. A bar that is part of another window's
// border is reached through SetScrollInfo and its relatives.
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003

// MDI.
#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
// The vertical variant is 0 and is what results when this bit is absent, so test for this one.
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

// Standard cursors and icons.
#define IDC_ARROW MAKEINTRESOURCE(32512)
// Predefined cursors are loaded with a null instance. The macro yields a number in pointer form,
// which must not be printed or compared as a string.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)
// Has the same number, 32512, as IDC_ARROW. LoadIcon and LoadCursor look in separate sets, so
// passing an IDI name to LoadCursor would pick a cursor without complaint.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_ERROR IDI_HAND
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_INFORMATION IDI_ASTERISK

// Resource types for FindResource.
#define RT_CURSOR MAKEINTRESOURCE(1)
// Resource types are ids in pointer form, like the names. FindResource takes name first and type
// second; both have type LPCSTR, so swapping them compiles.
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)

// System metrics and colours.
#define SM_CXSCREEN 0
// Indexes for GetSystemMetrics, not pixel values. Passing the constant itself where a size is
// wanted compiles just as well and gives 1 instead of the screen's height.
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_MOUSEWHEELPRESENT 75
// An index for GetSysColor or GetSysColorBrush, not a colour. As a class background it is stored
// as index + 1 cast to HBRUSH, because index 0 would otherwise look like no brush.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
// The 3D names are aliases of the button colours, so COLOR_3DFACE and COLOR_BTNFACE give the same
// brush.
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// Kernel: errors, files, attributes.
#define ERROR_SUCCESS 0L
// A success, not a failure. GetLastError is worth reading after a function has reported failure;
// the registry functions return these codes directly.
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_WRITE_FAULT 29L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_INVALID_DATA 13L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_ENVVAR_NOT_FOUND 203L
// Says that the result did not fit the buffer: the call can be repeated with a larger one, unlike
// most failures.
#define ERROR_MORE_DATA 234L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
// Minus one and not null. CreateFile and FindFirstFile report failure with it, while CreateThread
// answers null, so the test has to match the function.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Has its bits all set, including FILE_ATTRIBUTE_DIRECTORY: a missing path would pass for a folder
// if the bit were tested before comparing with this value.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
// CREATE_NEW fails when the file exists and OPEN_EXISTING when it does not. CREATE_ALWAYS and
// TRUNCATE_EXISTING throw away the old contents, while OPEN_ALWAYS keeps them.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// As a waiting time it means no limit. WAIT_FAILED has the same bits, so it matters whether the
// number is an argument or a result.
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// What GetExitCodeThread reports for a running thread. A thread that returns 259, the same number,
// would look as if it were still running, so wait on the handle to be sure.
#define STILL_ACTIVE 0x00000103L
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
// With this flag the module's count is not raised, so the handle must not be given to FreeLibrary.
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
// Makes the name argument of GetModuleHandleEx an address inside the wanted module, cast to
// LPCSTR; a module can find its own handle by passing one of its functions.
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// One 64-bit count of 100-nanosecond steps, split in two. Join it as ((ULONGLONG)high << 32) |
// low, or compare the high halves first.
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
// The high half of the size stands before the low one. A file of 5 GiB has nFileSizeHigh 1 and
// nFileSizeLow 0x40000000. The name comes without its folder, so the caller joins it to the
// searched path.
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  DWORD nFileSizeHigh, nFileSizeLow;
  DWORD dwReserved0, dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATA *LPWIN32_FIND_DATA;
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES *LPSECURITY_ATTRIBUTES;
// Declared without a body: a caller can pass null for it, but cannot create one from this header.
struct OVERLAPPED;
typedef OVERLAPPED *LPOVERLAPPED;

// Serial port.
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
// A code and not a count: one stop bit is 0, and 1 means one and a half. Storing the literal 1 in
// StopBits selects the wrong setting.
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
// These equal the rates themselves, so a number typed by the user can go into BaudRate without
// translation.
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200
#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008
#define MAXDWORD 0xffffffff
// The bit fields fill one 32-bit word, with fDummy2 as padding: 15 bits in use and 17 spare. Fill
// the structure with GetCommState and change what is needed, so that the other settings stay
// valid.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim, XoffLim;
  // ByteSize is the plain number of data bits, such as 8, whereas Parity and StopBits take the
  // codes defined above.
  BYTE ByteSize, Parity, StopBits;
  char XonChar, XoffChar, ErrorChar, EofChar, EvtChar;
  WORD wReserved1;
};
typedef DCB *LPDCB;
// A read may take multiplier times bytes plus constant, in milliseconds: with 10 and 100, reading
// 20 bytes allows 300. ReadIntervalTimeout limits the gap between two bytes; MAXDWORD there with
// both totals zero returns at once with what has arrived.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS *LPCOMMTIMEOUTS;

// Sound, help, registry.
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_ALIAS 0x00010000L
#define SND_FILENAME 0x00020000L
// Contains the bit of SND_MEMORY, 0x0004, so a test for a sound in memory must rule out the
// resource case first.
#define SND_RESOURCE 0x00040004L
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
// Has the same number as HELP_CONTENTS; a switch can name one of them.
#define HELP_INDEX 0x0003L
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_FINDER 0x000BL
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_MULTIKEY 0x0201L
#define HELP_SETWINPOS 0x0203L
// Goes through ULONG_PTR, so with 64-bit pointers the upper half stays zero: HKEY_CURRENT_USER is
// 0x0000000080000001.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003)
#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019
#define KEY_ALL_ACCESS 0xF003F
#define REG_SZ 1
typedef DWORD REGSAM;

// ------------------------------------------------------------ functions
// Classes.
ATOM RegisterClass(const WNDCLASS *wc);
// Returns 0 on failure, which includes a name that is already taken for that instance. Registering
// comes before the first CreateWindowEx for the class.
ATOM RegisterClassEx(const WNDCLASSEX *wc);
BOOL UnregisterClass(LPCSTR name, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, LPWNDCLASS wc);
BOOL GetClassInfoEx(HINSTANCE inst, LPCSTR name, LPWNDCLASSEX wc);
// The size counts the terminating zero, and a longer name is cut to fit. The up-down asks with 32
// bytes, plenty for comparing with "EDIT".
int GetClassName(HWND hwnd, LPSTR buf, int size);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
// Returns 32 bits. For a procedure, brush or other pointer-sized field use GetClassLongPtr.
DWORD GetClassLong(HWND hwnd, int index);
DWORD SetClassLong(HWND hwnd, int index, LONG value);

// Windows.
HWND CreateWindowEx(DWORD exstyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menu, HINSTANCE inst, LPVOID param);
// For a child window the menu argument is the control's id cast to HMENU, as CreateUpDownControl
// does; GetDlgCtrlID later gives it back. A real menu belongs to top-level windows.
HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE inst, LPVOID param);
HWND CreateMDIWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND client,
                     HINSTANCE inst, LPARAM param);
// The window's procedure runs within this call, so state freed in WM_NCDESTROY is gone when it
// returns. Code up the call stack must not touch that state again.
BOOL DestroyWindow(HWND hwnd);
// Worth asking before using a handle that was kept for some time: the window may have been
// destroyed meanwhile by code that a message ran. The up-down checks its buddy like this before
// reading or moving it.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
// For a popup this gives the owner and not a parent, and null for a window without either. Use
// GetAncestor with GA_PARENT when just the real parent will do.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp);
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lp);
HWND FindWindow(LPCSTR cls, LPCSTR title);
HWND FindWindowEx(HWND parent, HWND after, LPCSTR cls, LPCSTR title);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid);
LONG GetWindowLong(HWND hwnd, int index);
// Stores 32 bits. A pointer put here loses its upper half on a 64-bit build; SetWindowLongPtr is
// the one for state and procedures.
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value, which makes replacing a window procedure a single step: the up-down
// keeps the result as the procedure to forward to. A return of 0 may be failure or simply an old
// value of 0.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
int GetDlgCtrlID(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
// The size counts the terminating zero, so a buffer of GetWindowTextLength + 1 is right: a text of
// 5 characters needs 6 bytes. A smaller buffer gets a shortened text.
int GetWindowText(HWND hwnd, LPSTR buf, int size);
int GetWindowTextLength(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
// Also false when a parent is hidden, even though the window's own WS_VISIBLE bit is set. Read the
// style to learn about the bit alone.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);
// Sends mouse messages to this window even when the pointer is elsewhere. The up-down captures on
// a press, since otherwise a release outside it would go unnoticed and the repeating would not
// stop.
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
// In screen pixels and including the frame. GetClientRect starts at 0, 0 instead, so its right and
// bottom are the width and height.
BOOL GetWindowRect(HWND hwnd, LPRECT rc);
BOOL GetClientRect(HWND hwnd, LPRECT rc);
// Takes a position and a size, not the corners of a RECT, and counts from the parent's client area
// for a child. Converting from GetWindowRect needs MapWindowPoints first.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
// Turns a wanted client rectangle into the window rectangle around it. Left and top usually become
// negative, so use the differences as the size and not right and bottom.
BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD exstyle);
BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
// A null window stands for the screen. A RECT can be converted in one call as two points with a
// count of 2.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
HWND WindowFromPoint(POINT pt);
HWND ChildWindowFromPoint(HWND parent, POINT pt);
BOOL GetCursorPos(LPPOINT pt);
BOOL SetCursorPos(int x, int y);
// The name is shared with whoever else sets properties on that window, so choose a distinctive
// one. GetProp answers null for a missing name, so a stored null cannot be told from nothing.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
// Returns the value but does not free what it points to. Whoever set a property takes it off again
// before the window is gone, as the up-down's hook does in WM_NCDESTROY.
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Painting (the drawing itself comes with the GDI part of the layer).
BOOL InvalidateRect(HWND hwnd, const RECT *rc, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT *rc);
// Paints now if part of the window is invalid, without waiting for the queue. It is of use before
// a long calculation, when the message loop will not run for a while.
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT *rc, HRGN rgn, UINT flags);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
// Pairs with BeginPaint, which marks the area as valid; leaving it out keeps the device context in
// use. Outside WM_PAINT use GetDC and ReleaseDC.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
#define RDW_INVALIDATE 0x0001
// Takes effect together with RDW_INVALIDATE: it asks for the background to be erased at the next
// painting. RDW_UPDATENOW makes that painting happen before the call returns.
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200

// Scroll bars of windows and scroll-bar controls.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minpos, int maxpos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minpos, LPINT maxpos);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO *si, BOOL redraw);
// cbSize and fMask must be set on entry; members whose bit is missing are left untouched, so
// reading them gives whatever was there before.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT *rc, const RECT *clip);

// Messages and queues.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Returns at once and the message is handled later. Do not pass a pointer to a local variable,
// which will be gone by then; SendMessage waits and has no such problem.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostThreadMessage(DWORD thread, UINT msg, WPARAM wp, LPARAM lp);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Returns 0 for WM_QUIT and -1 for an error, so a loop that tests just for nonzero would go on
// after an error. Compare with > 0.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Returns FALSE at once when nothing is waiting. A WM_QUIT has to be recognized by its number
// here, since the result does not announce it.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Of this layer, not of the platform: a number that changes whenever a
// message or input is queued anywhere, read without a lock, so that a loop
// that must stay responsive can skip looking at a queue nothing came to.
ULONGLONG QueueChangeCount(void);
BOOL WaitMessage();
// Turns a WM_KEYDOWN into an additional WM_CHAR and leaves the original as it is. Call it before
// DispatchMessage, and not for messages an accelerator or dialog has used up.
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);
// The code arrives as wParam of the WM_QUIT that ends the loop, and a program normally returns it
// from main. The call itself does not leave the handler.
void PostQuitMessage(int code);
DWORD GetMessageTime();
// Packs the two coordinates into 16-bit halves. Take them apart with GET_X_LPARAM and
// GET_Y_LPARAM, which keep negative positions negative.
DWORD GetMessagePos();
BOOL InSendMessage();
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// A replaced window procedure forwards through this to the one it displaced, with the arguments
// unchanged. Calling DefWindowProc there instead would bypass the control's own behaviour.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The same name gives the same number wherever it is registered. The number is known at run time
// only, so it needs an if and not a case label.
UINT RegisterWindowMessage(LPCSTR name);
HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE mod, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp);
BOOL CallMsgFilter(LPMSG msg, int code);
// Setting a timer with the same window and id replaces it. The up-down uses that to go from 500 ms
// before the first repeat to 100 ms after it, without a KillTimer between.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Input state, cursors, sound of the bell, metrics.
SHORT GetKeyState(int vk);
// Tells the state at this moment, while GetKeyState goes by the messages handled so far. A pressed
// key sets the top bit, which makes the SHORT negative, so test for < 0.
SHORT GetAsyncKeyState(int vk);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name);
int ShowCursor(BOOL show);
BOOL MessageBeep(UINT type);
int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
UINT GetDoubleClickTime();

// MDI.
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp);
// MDI children call this in place of DefWindowProc, and the frame calls DefFrameProc. Passing a
// message to the wrong one breaks the handling of menus, activation and maximizing.
LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Goes into the message loop ahead of TranslateAccelerator and returns nonzero when it used the
// message up.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);
WORD CascadeWindows(HWND parent, UINT how, const RECT *rc, UINT count, const HWND *kids);
WORD TileWindows(HWND parent, UINT how, const RECT *rc, UINT count, const HWND *kids);

// Menus.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// A menu attached to a window goes away with that window, and a submenu with its parent menu.
// Menus that are attached to nothing have to be destroyed by their creator.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU LoadMenu(HINSTANCE inst, LPCSTR name);
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
HMENU GetSubMenu(HMENU menu, int pos);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT pos, UINT flags, UINT_PTR id, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT pos, UINT flags, UINT_PTR id, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags);
// Takes the item out but leaves its submenu alive, so the submenu can be used elsewhere.
// DeleteMenu destroys it as well.
BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags);
// Returns the item's previous state, or -1, which is 0xFFFFFFFF in a DWORD, when there is no such
// item. The flags combine MF_BYCOMMAND or MF_BYPOSITION with the new state.
DWORD EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Both ends of the range are included: the item to check gets the mark and its neighbours in the
// range lose theirs.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buf, int size, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL bypos, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL bypos, LPCMENUITEMINFO info);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL bypos, LPCMENUITEMINFO info);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT bypos);
// Takes screen coordinates, so a point from a mouse message needs ClientToScreen first. The call
// runs its own message loop and returns after the menu has closed.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rc);
BOOL DrawMenuBar(HWND hwnd);
BOOL EndMenu();

// Resources: registration by the module that owns them, then lookups.
BOOL RegisterMenuResource(HINSTANCE inst, LPCSTR name, const MENUITEMDEF *items);
BOOL RegisterDialogResource(HINSTANCE inst, LPCSTR name, const DLGTEMPLATE *tmpl);
BOOL RegisterStringResources(HINSTANCE inst, const STRINGDEF *strings, int count);
BOOL RegisterAcceleratorResource(HINSTANCE inst, LPCSTR name, const ACCEL *table, int count);
// Icon pixels are 0xAARRGGBB, row by row (alpha 0 transparent); without them
// the icon is transparent. A name registered again with another size adds it.
BOOL RegisterIconResource(HINSTANCE inst, LPCSTR name, int cx, int cy, const DWORD *pixels = nullptr);
// Pixels are 0x00RRGGBB, row by row from the top.
BOOL RegisterBitmapResource(HINSTANCE inst, LPCSTR name, int cx, int cy, const DWORD *pixels);
// The size is in bytes and comes back from SizeofResource. Data may contain zeros, so a reader has
// to go by that size and not look for a terminator.
BOOL RegisterDataResource(HINSTANCE inst, LPCSTR name, LPCSTR type, const void *data, DWORD size);
// The size counts the terminating zero. The result is the number of characters copied, and 0 when
// there is no string with that id.
int LoadString(HINSTANCE inst, UINT id, LPSTR buf, int size);
HICON LoadIcon(HINSTANCE inst, LPCSTR name);
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL *table, int count);
BOOL DestroyAcceleratorTable(HACCEL acc);
int CopyAcceleratorTable(HACCEL acc, LPACCEL out, int count);
// Nonzero means that the key was turned into a command; the loop must then skip TranslateMessage
// and DispatchMessage, or the key would act a second time.
int TranslateAccelerator(HWND hwnd, HACCEL acc, LPMSG msg);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The first of three steps: this finds the resource, LoadResource turns the result into a block
// handle and LockResource into a readable address.
HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE inst, HRSRC res);
LPVOID LockResource(HGLOBAL res);
DWORD SizeofResource(HINSTANCE inst, HRSRC res);
BOOL FreeResource(HGLOBAL res);
// The size of a bitmap made by LoadBitmap (the GDI part reads its pixels).
BOOL GetBitmapSize(HBITMAP bmp, SIZE *size);
const DWORD *GetBitmapPixels(HBITMAP bmp);

// Dialogs.
INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
// Takes the template itself and not a registered name, for dialogs that are put together at run
// time.
INT_PTR DialogBoxIndirectParam(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param);
// Modeless: returns the window at once, and the program's own loop must pass messages through
// IsDialogMessage for Tab and Escape to work. Such a dialog is closed with DestroyWindow and not
// EndDialog.
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc);
HWND CreateDialogIndirectParam(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirect(HINSTANCE inst, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc);
// Marks a modal dialog as finished; the dialog procedure still runs to its end. The result becomes
// the return value of DialogBox, so choose it apart from -1, which stands for failure there.
BOOL EndDialog(HWND dlg, INT_PTR result);
// For window procedures of private dialog classes. A DLGPROC must not call it: this function calls
// the DLGPROC, so the two would recurse.
LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
BOOL IsDialogMessage(HWND dlg, LPMSG msg);
HWND GetDlgItem(HWND dlg, int id);
BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text);
UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int size);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL sign);
// Answers 0 both for the text "0" and for a text that is no number; ok tells them apart. With sign
// set the UINT result has to be cast to int.
UINT GetDlgItemInt(HWND dlg, int id, BOOL *ok, BOOL sign);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
// Checks one button and clears the others with ids from first to last, so the ids of a group must
// be consecutive and hold no unrelated button.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dlg, int id);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL prev);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL prev);
// Converts dialog units to pixels with the font of that dialog, so the handle has to be a
// dialog's.
BOOL MapDialogRect(HWND dlg, LPRECT rc);
LONG GetDialogBaseUnits();
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Profile files. A bare file name lies in the per-user settings folder
// (TQ_SETTINGS_DIR, else $XDG_CONFIG_HOME/tq, else ~/.config/tq).
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size, LPCSTR file);
// Returns the default when the key is missing. A stored value equal to the default looks the same,
// so pick a default that cannot occur if the difference matters.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
// A null value removes the key and a null key removes the section. An empty text, in contrast,
// keeps the key with nothing after the equals sign.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Fills the buffer with lines that each end in a zero byte, and a further zero ends the list:
// "a=1", 0, "b=2", 0, 0. Walk it by adding strlen + 1 until an empty string.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buf, DWORD size, LPCSTR file);
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR data, LPCSTR file);
DWORD GetPrivateProfileSectionNames(LPSTR buf, DWORD size, LPCSTR file);
DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
DWORD GetProfileSection(LPCSTR section, LPSTR buf, DWORD size);
BOOL WriteProfileSection(LPCSTR section, LPCSTR data);
#define WINAPI_SETTINGS_ENV "TQ_SETTINGS_DIR"
#define WINAPI_PROFILE_FILE "WIN.INI"
// A profile file larger than this, or one that is no regular file (a
// device, a pipe), is neither read nor written: it reads as an empty file
// and every write to it fails.
#define WINAPI_PROFILE_MAXBYTES (4L << 20)
// Whether the profile file of that name (a bare name in the settings
// folder) is such a file.
BOOL ProfileFileRefused(LPCSTR file);
// Between these two, WritePrivateProfileString only collects its writes;
// the end writes each file once. A key written with the value it had when
// this process first read it is left as it is on file, so that what another
// process changed meanwhile stays. FALSE when a file could not be written.
void BeginProfileBatch(void);
BOOL EndProfileBatch(void);

// Modules.
#define MODULE_SUFFIX ".so"
HMODULE LoadLibrary(LPCSTR name);
// Loading is counted, so the module stays until there have been as many frees as loads. Addresses
// got from GetProcAddress must not be called after the last one.
BOOL FreeLibrary(HMODULE mod);
// Null when the name is not exported. The result must be cast to the function's exact type, since
// a wrong one compiles but corrupts the call.
FARPROC GetProcAddress(HMODULE mod, LPCSTR name);
// Does not raise the module's count, unlike LoadLibrary, so its result is not to be freed.
HMODULE GetModuleHandle(LPCSTR name);
BOOL GetModuleHandleEx(DWORD flags, LPCSTR name, HMODULE *mod);
DWORD GetModuleFileName(HMODULE mod, LPSTR buf, DWORD size);

// Files, paths, search.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data);
// Reuses the handle from FindFirstFile, whose call already delivered the first entry. A loop
// therefore handles the data first and asks for the next afterwards, and ends with FindClose.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);
DWORD GetFileAttributes(LPCSTR path);
DWORD GetTempPath(DWORD size, LPSTR buf);
// Takes no size for the buffer, so it must have room for MAX_PATH bytes. With unique 0 a new name
// is chosen and the file created, which the caller deletes when done.
UINT GetTempFileName(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf);
BOOL DeleteFile(LPCSTR path);
// TRUE for the last argument protects an existing file: the call then fails. FALSE overwrites it.
BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists);
DWORD GetCurrentDirectory(DWORD size, LPSTR buf);
BOOL SetCurrentDirectory(LPCSTR path);
UINT GetWindowsDirectory(LPSTR buf, UINT size);
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buf, DWORD size);
// The layer's own path helpers: '\' and '/' both separate; a name whose exact
// spelling does not exist is looked up case-insensitively, part by part.
// Answers the path with '/' separators (the resolved spelling when found).
const char *ResolvePath(LPCSTR path, LPSTR buf, DWORD size);
// The file that a symbolic link names, following a chain of links (the
// target of a dangling link included); any other path as it stands. A writer
// that replaces the file this answers keeps the link.
const char *LinkTarget(LPCSTR path, LPSTR buf, DWORD size);
BOOL MatchFilePattern(LPCSTR pattern, LPCSTR name);

// Local memory: movable blocks behind handles, as an edit control's text buffer.
typedef HANDLE HLOCAL;
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
// Moveable and zeroed, 0x0042. A moveable block is addressed through LocalLock; the handle itself
// is not a pointer to the data.
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, size_t bytes);
HLOCAL LocalFree(HLOCAL mem);
LPVOID LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
// May be more than was asked for, so it is no measure of the length of the text inside.
size_t LocalSize(HLOCAL mem);

// Processes, threads and time.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, size_t stack, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD id);
// A limit of 0 asks without waiting. The result is one of the WAIT codes, where WAIT_OBJECT_0 is
// 0, so a plain truth test reads success as false.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD code);
DWORD GetCurrentThreadId();
// An NT-class platform, version 5.1.
DWORD GetVersion();
DWORD GetCurrentProcessId();
void Sleep(DWORD ms);
// Milliseconds in 32 bits, which wrap after about 49.7 days. Subtract as DWORDs: from 0xFFFFFFFB
// to 5 gives 10, while comparing the two times directly would go wrong.
DWORD GetTickCount();
UINT WinExec(LPCSTR cmdline, UINT show);
// Later calls may overwrite the code, so read it straight after the failure and before logging or
// cleaning up.
DWORD GetLastError();
void SetLastError(DWORD err);

// Files and the serial port. "COMn" opens the device named by TQ_COMn (or
// TQ_SERIAL_PORT for any port); other names open plain files.
#define WINAPI_SERIAL_ENV "TQ_SERIAL_PORT"
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                  DWORD flags, HANDLE templ);
// Success with a count of 0 marks the end of a plain file; on a serial port it means that the time
// ran out. Look at done even when the call succeeds, since it may be less than asked.
BOOL ReadFile(HANDLE file, LPVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED ov);
BOOL WriteFile(HANDLE file, LPCVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED ov);
BOOL CloseHandle(HANDLE handle);
BOOL BuildCommDCB(LPCSTR def, LPDCB dcb);
BOOL GetCommState(HANDLE file, LPDCB dcb);
// Best fed with the structure from GetCommState after changing a few members, so that settings not
// mentioned keep their values.
BOOL SetCommState(HANDLE file, LPDCB dcb);
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS to);
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS to);
BOOL SetupComm(HANDLE file, DWORD inq, DWORD outq);
BOOL PurgeComm(HANDLE file, DWORD flags);

// Sound, help and the registry (absent: opening a key fails).
BOOL PlaySound(LPCSTR sound, HMODULE mod, DWORD flags);
BOOL WinHelp(HWND hwnd, LPCSTR file, UINT cmd, ULONG_PTR data);
LONG RegOpenKeyEx(HKEY key, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out);
// Returns an error code where 0 is success, the opposite of a BOOL. On entry size holds the
// buffer's bytes, on return the value's.
LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegCloseKey(HKEY key);

// ================================================================== GDI
// Drawing into per-window and per-bitmap surfaces, fonts and text.
#define CLR_INVALID 0xFFFFFFFF
// As wide as a DWORD but a positive long on 64-bit Linux, so compare it with a DWORD result and
// not with an int holding -1.
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

// The width is a POINT of which just x counts.
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
// lbHatch depends on lbStyle: one of the HS values for BS_HATCHED, a bitmap handle for BS_PATTERN,
// and it is ignored for BS_SOLID.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
// bmWidthBytes is the distance between rows in bytes and includes padding, so use it to step from
// row to row and do not compute it from the width.
struct BITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  LPVOID bmBits;
};
#define LF_FACESIZE 32
// A negative lfHeight asks for the height of the characters, a positive one for the whole cell.
// Ten points at 96 pixels per inch is 10 * 96 / 72, about 13, so -13 is stored.
struct LOGFONT {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
      lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONT *LPLOGFONT;
// tmHeight is tmAscent plus tmDescent. Lines of text are placed tmHeight + tmExternalLeading
// apart, as the external leading is not part of the height.
struct TEXTMETRIC {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth,
      tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut,
      tmPitchAndFamily, tmCharSet;
};
typedef TEXTMETRIC *LPTEXTMETRIC;
struct NEWTEXTMETRIC {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth,
      tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut,
      tmPitchAndFamily, tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM, ntmCellHeight, ntmAvgWidth;
};
// Starts with the LOGFONT, so a FONTENUMPROC may cast its first argument to this type to reach the
// full name.
struct ENUMLOGFONT {
  LOGFONT elfLogFont;
  BYTE elfFullName[64];
  BYTE elfStyle[32];
};
typedef int(CALLBACK *FONTENUMPROC)(const LOGFONT *, const TEXTMETRIC *, DWORD, LPARAM);
struct DRAWTEXTPARAMS;

// Stock objects.
#define WHITE_BRUSH 0
// Stock objects belong to the system: select them freely and leave them out of the DeleteObject
// calls.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Pens, brushes.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F
#define BS_SOLID 0
// A brush style despite the prefix that button styles use too: BS_HATCHED is 2 like BS_CHECKBOX.
// The LOGBRUSH member decides which family is meant.
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Modes.
#define TRANSPARENT 1
// Fills the background behind text, and in the gaps of dashed lines, with the background colour.
// The mode stays set in the device context until it is changed back.
#define OPAQUE 2
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Includes the bit of TA_RIGHT, as TA_BASELINE, 24, includes that of TA_BOTTOM, 8. Mask with 6 or
// 24 and compare rather than testing single bits.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
// A mode minus 1 is a truth table, whose bits from high to low give the result for pen and screen
// 11, 10, 01 and 00. Copying the pen is 1100, 12, so R2_COPYPEN is 13; XOR is 0110, 6, so 7.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR
// Decides the inside of a polygon that crosses itself: ALTERNATE leaves the middle of a
// five-pointed star empty and WINDING fills it.
#define ALTERNATE 1
#define WINDING 2

// Raster operations of the blits.
#define SRCCOPY 0x00CC0020
// Bits 16 to 23 are a truth table with 0xF0 for the pattern, 0xCC for the source and 0xAA for the
// destination. Their combination gives the code: SRCAND is 0xCC & 0xAA, 0x88, and SRCINVERT 0xCC ^
// 0xAA, 0x66.
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
// Its table, 0xF0, depends on the brush alone, so it suits PatBlt, which has no source.
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Regions.
#define ERROR 0
// An empty region is a valid answer; failure is ERROR, 0. A test for nonzero therefore does not
// tell whether there is something left to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Text.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Centres a single line and needs DT_SINGLELINE to take effect. The top and left variants are 0
// and apply when nothing else is asked for.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing: the rectangle is adjusted to the text. With DT_WORDBREAK the given
// width is kept and the height grows, so set the width before the call.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
// The pitch occupies the low bits and the family the high hex digit of the same byte: FIXED_PITCH
// | FF_MODERN is 0x31.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define TMPF_FIXED_PITCH 0x01   // set for a variable-pitch font, as on the platform
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Edges, icons, images.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// An edge has an outer and an inner line. Raised is 0x0005 and sunken 0x000A, which share no bit,
// and the mixed pairs give the etched and bumped looks.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
// Makes DrawEdge shrink the rectangle it was given to the area inside the edge, which is why that
// parameter is not const.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_COPYDELETEORG 0x0008
#define LR_LOADFROMFILE 0x0010
#define LR_LOADTRANSPARENT 0x0020
#define LR_DEFAULTSIZE 0x0040
#define LR_LOADMAP3DCOLORS 0x1000
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// Device capabilities.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
// Multiply by PLANES to get the colour depth, since a device may spread the bits over either.
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
// Pixels per inch down the page, the number needed to turn a font's point size into lfHeight. A
// printer's differs greatly from the screen's.
#define LOGPIXELSY 90
#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_STRETCHBLT 0x0800

// Device contexts.
HDC GetWindowDC(HWND hwnd);
// Starts out with a bitmap of a single monochrome pixel, so a real one must be selected before
// drawing. Put the old bitmap back, then call DeleteDC and not ReleaseDC.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// Puts back what SaveDC recorded. A value of -1 means the latest save, so calls can be nested
// without keeping the numbers.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);
int ExcludeUpdateRgn(HDC dc, HWND hwnd);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);

// Objects.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN *lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bmp);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH *lb);
// The brush belongs to the system and must not be deleted. The up-down passes it straight to
// FillRect for that reason.
HBRUSH GetSysColorBrush(int index);
HGDIOBJ GetStockObject(int index);
// Returns the object that was selected before. Keep it and select it again before deleting your
// own, because an object in use by a device context must not be deleted.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
// What is written depends on the handle: a LOGFONT for a font, a BITMAP for a bitmap. The size is
// that of the caller's structure.
int GetObject(HGDIOBJ obj, int size, LPVOID out);
DWORD GetObjectType(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// State.
COLORREF SetTextColor(HDC dc, COLORREF color);
// The setters of this group return the previous value, so a drawing function can restore the state
// of a device context it was lent.
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pt);
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC dc, LPPOINT pt);
// The window origin is subtracted and the viewport origin added: with a window origin of 80 and a
// viewport origin of 0, logical 100 lands on pixel 20. Scrolled views set the first to their
// scroll position.
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
BOOL GetWindowOrgEx(HDC dc, LPPOINT pt);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);

// Clipping and regions.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The region is copied, so it can be deleted right after the call. Null removes the clipping.
int SelectClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, LPRECT rc);
// Answers 1 when there is a clip region, 0 when there is none and -1 on failure, unlike its
// neighbours, which answer with the kind of region.
int GetClipRgn(HDC dc, HRGN rgn);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT *rc);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT *rc);
// The destination must be an existing region, whose old contents are replaced; it may be one of
// the sources. The answer tells whether the result is empty.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT *rc);
int GetRgnBox(HRGN rgn, LPRECT rc);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);

// Rectangles.
BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT *src);
// Moves the sides outwards on both ends: dx 2 makes the rectangle 4 wider. Negative values shrink
// it.
BOOL InflateRect(LPRECT rc, int dx, int dy);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL IsRectEmpty(const RECT *rc);
// Left and top belong to the rectangle, right and bottom do not. In a rectangle from 0 to 10 the
// points 0 to 9 are inside.
BOOL PtInRect(const RECT *rc, POINT pt);
// Returns FALSE and empties the destination when the two do not overlap.
BOOL IntersectRect(LPRECT dst, const RECT *a, const RECT *b);
BOOL UnionRect(LPRECT dst, const RECT *a, const RECT *b);
BOOL EqualRect(const RECT *a, const RECT *b);

// Primitives.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT *pts, int count);
// Closes the figure by itself, so the first point need not be repeated, and fills it with the
// current brush. Polyline does neither.
BOOL Polygon(HDC dc, const POINT *pts, int count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT *rc, HBRUSH brush);
// Draws the border with a brush, one unit thick, and leaves the inside alone. Rectangle instead
// uses the current pen and also fills.
int FrameRect(HDC dc, const RECT *rc, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT *rc);
// Drawn by inverting, so the same call a second time removes it. Whoever shows and hides it must
// keep the calls in pairs.
BOOL DrawFocusRect(HDC dc, const RECT *rc);
BOOL DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags);
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// Says just whether it worked, while SetPixel also returns the colour actually set. The up-down
// needs no colour back when it draws its arrows.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Bitmaps, blits, icons.
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bits, const void *data);
// Pass the window's device context and not a fresh memory one, whose monochrome start bitmap would
// make the result monochrome too.
HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h);
HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// Differs from BitBlt in taking a size for the source as well. Where the two sizes differ, the
// stretching mode of the destination decides how pixels are merged.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
HICON CopyIcon(HICON icon);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
BOOL ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update,
                    LPRECT updaterc, UINT flags);
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update, LPRECT updaterc);

// Fonts and text (8-bit CP1252).
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeout, DWORD charset, DWORD outprecision, DWORD clipprecision,
                 DWORD quality, DWORD pitchandfamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT *lf);
BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm);
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE *size);
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE *size);
// The array needs last - first + 1 entries: 26 for 'A' to 'Z'.
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, LPINT widths);
BOOL GetCharWidth(HDC dc, UINT first, UINT last, LPINT widths);
int GetTextFace(HDC dc, int size, LPSTR face);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// dx, when not null, holds one advance for each of the count characters and replaces the font's
// own spacing, so the array must be at least that long.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT *rc, LPCSTR text, UINT count, const INT *dx);
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int ntabs, const INT *tabs, int origin);
// Packs the width into the low word and the height into the high word.
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int ntabs, const INT *tabs);
// A count of -1 takes the text up to its terminating zero.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rc, UINT format);
// A null family lists the families and a name the styles within one. The callback stops the
// enumeration by returning 0.
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM lp);
int EnumFontFamiliesEx(HDC dc, LPLOGFONT lf, FONTENUMPROC proc, LPARAM lp, DWORD flags);
#define WINAPI_FONT_DIR_ENV "TQ_FONT_DIR"

// ------------------------------------------------------------------------
// Common controls: tree view, header, trackbar, up-down.
#define WC_TREEVIEW "SysTreeView32"
#define WC_HEADER "SysHeader32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define UPDOWN_CLASS "msctls_updown32"
// ---------------------------------------------------- common controls: image lists
typedef struct HIMAGELIST__ *HIMAGELIST;
// dwSize is set to the structure's size by the caller, and dwICC combines the bits below for the
// classes wanted.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x1
#define ICC_TREEVIEW_CLASSES 0x2
#define ICC_BAR_CLASSES 0x4
#define ICC_TAB_CLASSES 0x8
#define ICC_UPDOWN_CLASS 0x10
#define ICC_PROGRESS_CLASS 0x20
#define ICC_WIN95_CLASSES 0xFF
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *icc);

// Outside the range of real colours, whose top byte is zero, so it can mean the absence of a
// colour. It has the same bits as CLR_INVALID.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u
#define ILC_MASK 0x0001
#define ILC_COLOR 0x0000
#define ILC_COLORDDB 0x00FE
// The depth flags equal the depth itself, up to 0x20 for 32 bits. ILC_MASK is a separate bit: 24
// bits with a mask is 0x0019.
#define ILC_COLOR4 0x0004
#define ILC_COLOR8 0x0008
#define ILC_COLOR16 0x0010
#define ILC_COLOR24 0x0018
#define ILC_COLOR32 0x0020
#define ILD_NORMAL 0x0000
#define ILD_TRANSPARENT 0x0001
#define ILD_BLEND25 0x0002
#define ILD_BLEND50 0x0004
#define ILD_MASK 0x0010
#define ILD_FOCUS ILD_BLEND25
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
// cx and cy are fixed for the whole list. Its strips are cut by cx, so a bitmap 64 wide added to a
// list of 16 brings four images.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST il);
int ImageList_Add(HIMAGELIST il, HBITMAP image, HBITMAP mask);
// Pixels of the given colour become transparent, so no separate mask is needed. Choose a colour
// that the pictures themselves do not use.
int ImageList_AddMasked(HIMAGELIST il, HBITMAP image, COLORREF mask);
int ImageList_ReplaceIcon(HIMAGELIST il, int i, HICON icon);   // i -1 adds
int ImageList_AddIcon(HIMAGELIST il, HICON icon);
BOOL ImageList_Replace(HIMAGELIST il, int i, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST il, int i);                     // i -1 removes all
// Indexes run from 0 to this number minus 1. Removing an image moves the later ones down, so
// indexes kept elsewhere have to be adjusted.
int ImageList_GetImageCount(HIMAGELIST il);
BOOL ImageList_GetIconSize(HIMAGELIST il, int *cx, int *cy);
// Makes a new icon, which the caller destroys with DestroyIcon.
HICON ImageList_GetIcon(HIMAGELIST il, int i, UINT flags);
COLORREF ImageList_SetBkColor(HIMAGELIST il, COLORREF bk);
COLORREF ImageList_GetBkColor(HIMAGELIST il);
BOOL ImageList_Draw(HIMAGELIST il, int i, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST il, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style);
HIMAGELIST ImageList_LoadImage(HINSTANCE inst, LPCSTR name, int cx, int grow, COLORREF mask, UINT type,
                               UINT flags);
HIMAGELIST ImageList_LoadBitmap(HINSTANCE inst, LPCSTR name, int cx, int grow, COLORREF mask);

// ---------------------------------------------------- common controls: shared
#define CCS_TOP 0x0001
#define CCS_NOMOVEY 0x0002
#define CCS_BOTTOM 0x0003
#define CCS_NORESIZE 0x0004
#define CCS_NOPARENTALIGN 0x0008
#define CCS_ADJUSTABLE 0x0020
#define CCS_NODIVIDER 0x0040
// Codes count downwards from a base in unsigned arithmetic: NM_CLICK is 0xFFFFFFFE. List view
// starts at -100, header at -300, tree view at -400 and up-down at -721, so one WM_NOTIFY handler
// can tell them apart.
#define NM_FIRST 0u
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// Tree view.
typedef struct TREEITEM__ *HTREEITEM;
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_NOTOOLTIPS 0x0080
#define TVIF_TEXT 0x0001
// The mask tells which members of TVITEM are valid. When fetching, a member without its bit stays
// as it was.
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
// State bits go with a mask: stateMask names the bits to change and state their new values. To
// unselect an item, set TVIS_SELECTED in the mask and leave state at 0.
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000
// Puts the index into the top four bits of a 16-bit state: index 2 gives 0x2000. Index 0 means no
// state image, so usable images run from 1 to 15.
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
#define I_CHILDRENCALLBACK (-1)
// Stored in place of an index, it makes the tree ask for the image through TVN_GETDISPINFO when it
// is needed. LPSTR_TEXTCALLBACK does the same for texts.
#define I_IMAGECALLBACK (-1)
#define LPSTR_TEXTCALLBACK ((LPSTR)(LONG_PTR)-1)
// A special value that points at nothing: as a parent it means the top level. The others below are
// positions for hInsertAfter, and none of them may be dereferenced.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
// Combined with TVE_COLLAPSE it also deletes the child items, so handles to them are then invalid.
#define TVE_COLLAPSERESET 0x8000
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The item with the focus and selection. The same number serves TVM_GETNEXTITEM to ask for it and
// TVM_SELECTITEM to change it.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A
#define TVSIL_NORMAL 0
#define TVSIL_STATE 2
#define TV_FIRST 0x1100
#define TVM_INSERTITEM (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
// The item's handle is written to the start of the RECT before sending, and the rectangle
// overwrites it. With 8-byte pointers it covers left and top together.
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEM (TV_FIRST + 12)
#define TVM_SETITEM (TV_FIRST + 13)
#define TVM_EDITLABEL (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Icon, label or state icon, 0x0046. The button, the indent and the space to the right do not
// count, so a click there is not a click on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800
#define TVN_FIRST (0U - 400U)
// Comes before the change, and a nonzero answer prevents it. TVN_SELCHANGED follows when it has
// happened and can no longer be refused.
#define TVN_SELCHANGING (TVN_FIRST - 1)
#define TVN_SELCHANGED (TVN_FIRST - 2)
#define TVN_GETDISPINFO (TVN_FIRST - 3)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6)
#define TVN_DELETEITEM (TVN_FIRST - 9)
#define TVN_BEGINLABELEDIT (TVN_FIRST - 10)
// pszText is null when the user cancelled. Otherwise the new text takes effect if the handler
// answers TRUE.
#define TVN_ENDLABELEDIT (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
// cchTextMax matters when a text is fetched: it is the size of the buffer that the caller put in
// pszText. When a text is set it is ignored.
struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state, stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage, iSelectedImage, cChildren;
  LPARAM lParam;
};
typedef TVITEM *LPTVITEM;
struct TVINSERTSTRUCT {
  HTREEITEM hParent, hInsertAfter;
  TVITEM item;
};
typedef TVINSERTSTRUCT *LPTVINSERTSTRUCT;
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld, itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEW *LPNMTREEVIEW;
struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
// pt goes in, in client coordinates of the tree; flags and hItem come out. hItem is null where
// there is no item.
struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
typedef TVHITTESTINFO *LPTVHITTESTINFO;
typedef int(CALLBACK *PFNTVCOMPARE)(LPARAM, LPARAM, LPARAM);
// lpfnCompare gets the lParam values of two items, not their handles, and this structure's lParam
// as its third argument. It answers negative, zero or positive like strcmp.
struct TVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};

// Header.
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_FULLDRAG 0x0080
// Says which HDITEM members are valid; cxy is the width under this bit.
#define HDI_WIDTH 0x0001
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Alignment is a number in the low two bits. Mask before comparing, because fmt also holds flags
// such as HDF_STRING.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEM (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEM (HDM_FIRST + 3)
#define HDM_SETITEM (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800
#define HDN_FIRST (0U - 300U)
// A nonzero answer refuses the change, for instance of a column that must keep its width.
// HDN_ITEMCHANGED reports it afterwards.
#define HDN_ITEMCHANGING (HDN_FIRST - 0)
#define HDN_ITEMCHANGED (HDN_FIRST - 1)
#define HDN_ITEMCLICK (HDN_FIRST - 2)
#define HDN_DIVIDERDBLCLICK (HDN_FIRST - 5)
#define HDN_BEGINTRACK (HDN_FIRST - 6)
#define HDN_ENDTRACK (HDN_FIRST - 7)
#define HDN_TRACK (HDN_FIRST - 8)
struct HDITEM {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage, iOrder;
};
typedef HDITEM *LPHDITEM;
// For HDM_LAYOUT: prc is the room available and gets reduced by the header, and pwpos receives
// where the header should go, ready for SetWindowPos.
struct HDLAYOUT {
  RECT *prc;
  WINDOWPOS *pwpos;
};
// pitem may be null where the notification concerns no change to an item, so test it before
// reading.
struct NMHEADER {
  NMHDR hdr;
  int iItem, iButton;
  HDITEM *pitem;
};
typedef NMHEADER *LPNMHEADER;
struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};

// Trackbar.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
// Equal to TBS_LEFT: the bit puts the ticks on the other side, and TBS_VERT decides which name
// fits.
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_NOTHUMB 0x0080
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// lParam holds the minimum in the low word and the maximum in the high one. UDM_SETRANGE has them
// the other way round, with the upper end in the low word.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
// Has an effect with TBS_AUTOTICKS. A frequency of 10 on a range of 0 to 100 marks every tenth
// position.
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
// Sent in the low word of WM_HSCROLL or WM_VSCROLL, with the same numbers as the SB codes. The
// toolbar's messages share the TB prefix but start at WM_USER + 1.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Up-down.
#define UDS_WRAP 0x0001
// Couples position and text in both directions: updown.cpp writes the number after a change and
// reads the user's text back before it uses the position.
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
// Hooks the buddy's window procedure so that its Up and Down keys step the number. It is applied
// when the buddy is set and just for an edit control.
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
// Accepted for the callers' sake: updown.cpp writes numbers without separators whether or not this
// is set.
#define UDS_NOTHOUSANDS 0x0080
// Carries two 16-bit numbers, upper in the low word. The control reads them as signed, so -5 to 5
// works but 40000 becomes -25536; use UDM_SETRANGE32 beyond that.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// iPos is the position before the step and iDelta the intended change. A handler may alter iDelta,
// for example to step by 10, or answer nonzero to stop the step.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos, iDelta;
};
typedef NMUPDOWN *LPNMUPDOWN;
HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE inst,
                         HWND buddy, int upper, int lower, int pos);

// ---------------------------------------------------- common controls: status bar
#define STATUSCLASSNAME "msctls_statusbar32"
#define SBARS_SIZEGRIP 0x0100
// The low byte of wParam is the part's index and the SBT flags are added to it: part 2 without
// borders is 0x0102.
#define SB_SETTEXT (WM_USER + 1)
#define SB_GETTEXT (WM_USER + 2)
#define SB_GETTEXTLENGTH (WM_USER + 3)
// lParam points to the right edges of the parts, not their widths. An edge of -1 stretches the
// part to the end of the bar.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
// Used as the part's index to set the text of simple mode, which SB_SIMPLE turns on. The texts of
// the normal parts are kept meanwhile.
#define SB_SIMPLEID 0x00FF
#define SBT_OWNERDRAW 0x1000
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
HWND CreateStatusWindow(LONG style, LPCSTR text, HWND parent, UINT id);

// ------------------------- common controls: toolbar, tooltips, tab control, list view
struct STYLESTRUCT {   // WM_STYLECHANGING and WM_STYLECHANGED (wParam GWL_STYLE or GWL_EXSTYLE)
  // A handler of WM_STYLECHANGING may edit styleNew to alter the change. With WM_STYLECHANGED the
  // change is done and the values just inform.
  DWORD styleOld, styleNew;
};
typedef STYLESTRUCT *LPSTYLESTRUCT;

// Toolbar.
#define TOOLBARCLASSNAME "ToolbarWindow32"
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// Has to be set for a button to work; a state of 0 gives a greyed one. A checked button that can
// be used is therefore 0x05.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_GROUP 0x04
// Both bits together, 0x06: pressing one button of the group releases the others, like radio
// buttons.
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_FLAT 0x0800
// Takes the button's command id in wParam, as do the other state messages, whereas TB_GETBUTTON
// and TB_DELETEBUTTON take an index. TB_COMMANDTOINDEX converts.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONS (WM_USER + 20)
#define TB_INSERTBUTTON (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
// Sent before buttons are added, with sizeof(TBBUTTON), so that the toolbar knows which layout it
// will be given.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
// Not a module but a marker: with it nID means one of the IDB_STD strips, and the STD values below
// are image indexes in that strip.
#define HINST_COMMCTRL ((HINSTANCE)(LONG_PTR)-1)
#define IDB_STD_SMALL_COLOR 0
#define IDB_STD_LARGE_COLOR 1
#define STD_CUT 0
#define STD_COPY 1
#define STD_PASTE 2
#define STD_UNDO 3
#define STD_REDOW 4
#define STD_DELETE 5
#define STD_FILENEW 6
#define STD_FILEOPEN 7
#define STD_FILESAVE 8
#define STD_PRINTPRE 9
#define STD_PROPERTIES 10
#define STD_HELP 11
#define STD_FIND 12
#define STD_REPLACE 13
#define STD_PRINT 14
// For a separator, made with TBSTYLE_SEP, iBitmap is a width and not an image.
struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[6];
  DWORD_PTR dwData;   // kept and handed back, never looked into
  INT_PTR iString;
};
typedef TBBUTTON *LPTBBUTTON;
typedef const TBBUTTON *LPCTBBUTTON;
struct TBADDBITMAP {
  HINSTANCE hInst;    // HINST_COMMCTRL, a module, or null with nID an HBITMAP
  UINT_PTR nID;
};
typedef TBADDBITMAP *LPTBADDBITMAP;
// structsize is sizeof(TBBUTTON). The parameters give the sizes of the buttons before those of
// their images, which are easy to swap since all are ints.
HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmaps, HINSTANCE bminst, UINT_PTR bmid,
                     LPCTBBUTTON buttons, int nbuttons, int dxbutton, int dybutton, int dxbitmap, int dybitmap,
                     UINT structsize);

// Tooltips.
#define TOOLTIPS_CLASS "tooltips_class32"
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
// Makes uId a window handle and the whole window the tool, so rect is not used and need not follow
// when the window is resized.
#define TTF_IDISHWND 0x0001
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
// A tool is known by hwnd and uId together. The messages that change or remove it need the same
// pair, or they will not find it.
#define TTM_ADDTOOL (WM_USER + 4)
#define TTM_DELTOOL (WM_USER + 5)
#define TTM_NEWTOOLRECT (WM_USER + 6)
// The tooltip has to learn about the mouse: the owner passes on the mouse messages of its window,
// unless another arrangement does so.
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFO (WM_USER + 8)
#define TTM_SETTOOLINFO (WM_USER + 9)
#define TTM_GETTEXT (WM_USER + 11)
#define TTM_UPDATETIPTEXT (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_POP (WM_USER + 28)
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFO (TTN_FIRST - 0)
#define TTN_NEEDTEXT TTN_GETDISPINFO
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
struct TOOLINFO {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;          // the window that holds the tool and gets TTN_NEEDTEXT
  UINT_PTR uId;       // the tool's id, or its window with TTF_IDISHWND
  RECT rect;          // in hwnd's client pixels
  HINSTANCE hinst;    // with a numeric lpszText: where the string lives
  LPSTR lpszText;     // a text, a string id, or LPSTR_TEXTCALLBACK
  LPARAM lParam;
};
typedef TOOLINFO TTTOOLINFO;
typedef TOOLINFO *LPTOOLINFO;
// Short texts are copied into szText, 80 bytes with the zero. For a longer one point lpszText at
// storage that still exists after the handler has returned.
struct NMTTDISPINFO {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFO TOOLTIPTEXT;
typedef NMTTDISPINFO *LPNMTTDISPINFO;
typedef NMTTDISPINFO *LPTOOLTIPTEXT;

// Tab control.
#define WC_TABCONTROL "SysTabControl32"
#define TCS_TABS 0x0000
#define TCS_BOTTOM 0x0002
#define TCS_BUTTONS 0x0100
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEM (TCM_FIRST + 5)
#define TCM_SETITEM (TCM_FIRST + 6)
#define TCM_INSERTITEM (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
// wParam TRUE turns a display area into the window rectangle it needs, FALSE the window into the
// area left for the page below the tabs.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
// Follows a change by the user, and the handler then shows the right page. TCM_SETCURSEL does not
// send it, so the program switches the page itself after that message.
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before the change; TRUE keeps the current tab, for instance while its page holds invalid
// input.
#define TCN_SELCHANGING (TCN_FIRST - 2)
struct TCITEM {
  UINT mask;
  DWORD dwState, dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;      // kept and handed back, never looked into
};
typedef TCITEM *LPTCITEM;
typedef TCITEM TC_ITEM;
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
typedef TCHITTESTINFO *LPTCHITTESTINFO;
struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// List view.
#define WC_LISTVIEW "SysListView32"
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The four views are numbers in the low two bits, with LVS_ICON as 0. Mask before comparing:
// LVS_LIST contains the bits of both LVS_REPORT and LVS_SMALLICON.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5)
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// Searches after the item in wParam, so -1 starts at the top and the last answer goes in to find
// the next. The result is -1 when there are no more.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEM (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETITEMPOSITION (LVM_FIRST + 16)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_GETCOLUMN (LVM_FIRST + 25)
#define LVM_SETCOLUMN (LVM_FIRST + 26)
#define LVM_INSERTCOLUMN (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXT (LVM_FIRST + 45)
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETITEMSPACING (LVM_FIRST + 51)
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_OVERLAYMASK 0x0F00
// The image index sits in bits 12 to 15, as for the tree view, and index 1 is 0x1000.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVIR_BOUNDS 0
// Written to rc.left before LVM_GETITEMRECT is sent, to choose the part wanted. The answer
// overwrites it, so set it again for another item.
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// The same value as LVHT_ONITEMSTATEICON, and LVHT_ONITEM includes that bit. Look at the item
// index as well: it is -1 for a point above the items.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040
#define LVA_DEFAULT 0x0000
#define LVA_ALIGNLEFT 0x0001
#define LVA_ALIGNTOP 0x0002
#define LVA_SNAPTOGRID 0x0005
#define LVCF_FMT 0x0001
// As with items, the mask names the valid members of LVCOLUMN. Without this bit cx is ignored.
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVCFMT_CENTER 2
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_KEYDOWN (LVN_FIRST - 55)
// iSubItem 0 is the item itself and columns further right start at 1. lParam and the state belong
// to the item, so they are set with iSubItem 0.
struct LVITEM {
  UINT mask;
  int iItem, iSubItem;
  UINT state, stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;      // kept and handed back, never looked into
  int iIndent;
};
typedef LVITEM *LPLVITEM;
typedef LVITEM LV_ITEM;
struct LVCOLUMN {
  UINT mask;
  int fmt, cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
};
typedef LVCOLUMN *LPLVCOLUMN;
struct LVFINDINFO {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
typedef LVFINDINFO *LPFINDINFO;
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem, iSubItem;
};
typedef LVHITTESTINFO *LPLVHITTESTINFO;
// An item has just become selected when uNewState has LVIS_SELECTED and uOldState has not.
// Changing a selection sends one notification for the old item and another for the new.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem, iSubItem;
  UINT uNewState, uOldState, uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW *LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
typedef NMLVKEYDOWN *LPNMLVKEYDOWN;
// ------------------------------------------------- clipboard and global memory
// Global memory: movable blocks behind handles, as the clipboard takes them.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
// Moveable and zeroed, 0x0042. The address is valid between GlobalLock and GlobalUnlock.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block may move, so use the returned handle. On failure the answer is null and the old block
// still exists; keep its handle until the result has been checked.
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL mem);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);

// The clipboard holds text only (CF_OEMTEXT is the same text); it is
// process-wide.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Part of a fixed order for writing: open, empty, set the data, close. Emptying also makes the
// opener the owner.
BOOL EmptyClipboard();
// On success the block belongs to the clipboard: do not free, lock or reuse it. If the call fails
// it is still the caller's to free.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The block stays the clipboard's. Copy what is needed before closing and do not free it.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();

// ------------------------------------------------------------ common dialogs
// Real modal dialogs of the layer, built from its own templates.
typedef UINT_PTR(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK *LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// The caller sets lStructSize and clears the rest. The filter is pairs in one string, such as
// "Text", 0, "*.txt", 0, 0, so it cannot be built with functions that stop at the first zero.
struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;        // pairs of texts, ended by an empty text
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;        // from 1
  // Goes in as the proposed name and comes back as the chosen path, so its first byte has to be
  // set, if just to zero, before the call. nMaxFile is its size.
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  // Index into lpstrFile where the name begins, and nFileExtension where the extension does: in
  // "/home/a.txt" they are 6 and 8.
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  // Fields of the full size only.
  void *pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAME *LPOPENFILENAME;
// The size of the structure up to lpTemplateName. A caller that sets lStructSize to this has no
// fields behind it, so they may be read just when the size is larger.
#define OPENFILENAME_SIZE_VERSION_400 offsetof(OPENFILENAME, pvReserved)

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
// Keeps the current directory as it was. Without it the user's browsing can change the meaning of
// relative paths elsewhere in the program.
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
// With OFN_EXPLORER several files come back as the folder, a zero, the names separated by zeros
// and a final extra zero. A single file comes as one full path, so both forms need handling.
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000

// Control ids of the file dialog, shared with programs' own templates.
#define chx1 0x0410
// A program's own template must use these numbers for its controls, since the dialog finds them by
// id.
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define cmb4 0x0473

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_NOHOOK 0x000B
#define PDERR_NODEFAULTPRN 0x1008
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
// The buffer for the name was too short. After a failed call a code of 0 means that the user
// simply cancelled, so look at CommDlgExtendedError before reporting an error.
#define FNERR_BUFFERTOOSMALL 0x3003

BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
DWORD CommDlgExtendedError();

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  // Must point to an array of that many entries, which the dialog also writes to. Keep it in
  // lasting storage if the user's custom colours should survive to the next call.
  COLORREF *lpCustColors;    // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef CHOOSECOLOR *LPCHOOSECOLOR;
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100
// Control ids of the colour dialog.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_ADD 712
#define COLOR_MIX 719
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721
BOOL ChooseColor(LPCHOOSECOLOR cc);

struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONT lpLogFont;
  // Ten points are 100 here, unlike lfHeight in the LOGFONT, which is in logical units.
  INT iPointSize;            // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
};
typedef CHOOSEFONT *LPCHOOSEFONT;
// The font dialog's flags share the CF prefix and some numbers with the clipboard formats:
// CF_SCREENFONTS and CF_TEXT are both 1. They go into Flags and not into a format argument.
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
// Without this bit the LOGFONT is just filled on return; with it the dialog also starts from its
// contents.
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_APPLY 0x00000200
#define CF_ANSIONLY 0x00000400
#define CF_NOVECTORFONTS 0x00000800
#define CF_NOSIMULATIONS 0x00001000
// nSizeMin and nSizeMax count just with this flag.
#define CF_LIMITSIZE 0x00002000
#define CF_FIXEDPITCHONLY 0x00004000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_SCALABLEONLY 0x00020000
#define CF_TTONLY 0x00040000
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000
#define SIMULATED_FONTTYPE 0x8000
// Control ids of the font dialog.
#define cmb3 0x0472
#define chx2 0x0411
#define stc5 0x0444
BOOL ChooseFont(LPCHOOSEFONT cf);

// On return Flags tells what to print: all pages, the selection, or the range from nFromPage to
// nToPage with both included. hDevMode and hDevNames are global blocks that the caller frees.
struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
typedef PRINTDLG *LPPRINTDLG;
#define PD_ALLPAGES 0x00000000
// PD_ALLPAGES is 0, so it applies when neither this bit nor PD_PAGENUMS is set.
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
// Asks for a printer device context in hDC, which the caller ends with DeleteDC.
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_ENABLEPRINTTEMPLATE 0x00004000
#define PD_ENABLESETUPTEMPLATE 0x00008000
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
BOOL PrintDlg(LPPRINTDLG pd);

// ------------------------------------------------------------ shell folders
typedef LONG HRESULT;
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
// Success is a nonnegative number and S_OK is 0, so an HRESULT must not be tested like a BOOL.
// E_FAIL is negative after its cast to 32 bits.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// cb counts itself as well as the data, so the next item is cb bytes further on. An item with cb 0
// ends the list.
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
typedef ITEMIDLIST *LPITEMIDLIST;
typedef const ITEMIDLIST *LPCITEMIDLIST;
typedef int(CALLBACK *BFFCALLBACK)(HWND hwnd, UINT msg, LPARAM lp, LPARAM data);
struct BROWSEINFO {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  LPSTR pszDisplayName;      // MAX_PATH bytes
  LPCSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFO *LPBROWSEINFO;
// Restricts the choice to folders of the file system. SHGetPathFromIDList can still fail, so its
// result needs checking.
#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_EDITBOX 0x0010
#define BIF_VALIDATE 0x0020
#define BIF_NEWDIALOGSTYLE 0x0040
#define BIF_BROWSEINCLUDEFILES 0x4000
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_VALIDATEFAILED 3
// Sent by the callback to the dialog's window, whereas BFFM_INITIALIZED and the others before it
// arrive at the callback. A start folder is set from BFFM_INITIALIZED with BFFM_SETSELECTION.
#define BFFM_SETSTATUSTEXT (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTION (WM_USER + 102)
// The allocator that item lists come from.
struct IMalloc {
  virtual ULONG Release() = 0;
  virtual void *Alloc(size_t size) = 0;
  // May move the block, so use the returned address and drop the old one.
  virtual void *Realloc(void *p, size_t size) = 0;
  virtual void Free(void *p) = 0;
  virtual size_t GetSize(void *p) = 0;
};
typedef IMalloc *LPMALLOC;
// Null when the user cancels. Otherwise the caller owns the list: turn it into a path with
// SHGetPathFromIDList and then free it through the allocator.
LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO bi);
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR path);   // path: MAX_PATH bytes
HRESULT SHGetMalloc(LPMALLOC *malloc);
void *CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void *p);

// ----------------------------------------------------------------- printing
// One printer, "PDF file": its device context records each page and EndDoc
// writes the document as a PDF file.
typedef BOOL(CALLBACK *ABORTPROC)(HDC, int);
// cbSize is set by the caller. lpszDocName is the title and does not choose a folder.
struct DOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;   // the PDF file; null: named after the document
  LPCSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFO *LPDOCINFO;
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
// GetDeviceCaps indexes only a printer DC answers.
#define PHYSICALWIDTH 110
// Together with the width and the offsets it relates the sheet to the printable area: drawing
// starts at the offsets, so subtract them to place something at a distance from the paper's edge.
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_PLOTTER 0
#define DT_RASPRINTER 2
#define WINAPI_PRINT_DIR_ENV "TQ_PRINT_DIR"
// The device "PDF file" makes a printer DC; other devices are not known.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void *devmode);
// Begins the sequence: StartDoc, then StartPage and EndPage around the drawing of each page, and
// EndDoc last. A result of 0 or less is a failure, after which no page should be started.
int StartDoc(HDC dc, const DOCINFO *di);
int EndDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
// Ends the document without finishing it and takes the place of EndDoc.
int AbortDoc(HDC dc);
// The procedure is called during printing and answers FALSE to stop. It normally runs a small
// message loop, so that a Cancel button can be pressed.
int SetAbortProc(HDC dc, ABORTPROC proc);

// ------------------------------------------------ the window manager
// Non-client areas, hit testing, mouse routing, moving and sizing, menus
// tracked by the user and the composed screen.
#define WM_NCCALCSIZE 0x0083
// ------------------------------------------------ caret, scroll bar info, drawn controls
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);   // bitmap (HBITMAP)1: grey
// A window makes its caret on WM_SETFOCUS and destroys it on WM_KILLFOCUS, since there is one
// caret to share and not one for each window.
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);    // counted against HideCaret; null: the caret's own window
// Calls add up: after two of these it takes two ShowCaret calls before the caret is visible again.
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT pt);
BOOL SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime();

#define CCHILDREN_SCROLLBAR 5
// The caller sets cbSize. rgstate has one entry more than the bar has parts, because entry 0
// describes the bar as a whole.
struct SCROLLBARINFO {
  DWORD cbSize;
  RECT rcScrollBar;     // screen pixels
  int dxyLineButton;    // the arrows' length
  int xyThumbTop, xyThumbBottom;   // from the bar's top (or left)
  int reserved;
  DWORD rgstate[CCHILDREN_SCROLLBAR + 1];   // the bar, up arrow, page up, thumb, page down, down arrow
};
typedef SCROLLBARINFO *PSCROLLBARINFO;
#define OBJID_VSCROLL ((LONG)0xFFFFFFFB)
#define OBJID_HSCROLL ((LONG)0xFFFFFFFA)
#define OBJID_CLIENT ((LONG)0xFFFFFFFC)
#define STATE_SYSTEM_UNAVAILABLE 0x00000001
#define STATE_SYSTEM_PRESSED 0x00000008
#define STATE_SYSTEM_INVISIBLE 0x00008000
#define STATE_SYSTEM_OFFSCREEN 0x00010000
BOOL GetScrollBarInfo(HWND hwnd, LONG object, PSCROLLBARINFO info);
#ifndef ESB_DISABLE_LTUP
// Bits for the two arrows: together they make 3, ESB_DISABLE_BOTH. The horizontal and vertical
// names are the same values.
#define ESB_DISABLE_LTUP 0x0001
#define ESB_DISABLE_RTDN 0x0002
#define ESB_DISABLE_LEFT ESB_DISABLE_LTUP
#define ESB_DISABLE_RIGHT ESB_DISABLE_RTDN
#define ESB_DISABLE_UP ESB_DISABLE_LTUP
#define ESB_DISABLE_DOWN ESB_DISABLE_RTDN
#endif
#ifndef SBS_SIZEBOX
#define SBS_SIZEBOX 0x0008L
#endif

// Owner-draw states the header's list leaves out.
#define ODS_DEFAULT 0x0020
// Marks the drawing of the combo box's own field and not of an item in its list, so the owner can
// leave out an indent or a highlight there.
#define ODS_COMBOBOXEDIT 0x1000
// Buttons and statics, the kinds not listed above.
#ifndef BS_ICON
#define BS_ICON 0x0040L
#define BS_BITMAP 0x0080L
#define BS_PUSHLIKE 0x1000L
#endif
#ifndef BS_NOTIFY
#define BS_NOTIFY 0x4000L
#endif
// List and combo boxes, the messages and styles not listed above.
#ifndef LB_SETANCHORINDEX
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
// The low word of the answer is the nearest item's index and the high word is 1 when the point
// lies outside the list's client area.
#define LB_ITEMFROMPOINT 0x01A9
#define CBS_OWNERDRAWVARIABLE 0x0020L
// The owner's answer steers the list: -1 lets it handle the key, -2 says that it is done, and an
// index from 0 moves there.
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#endif
#ifndef SS_GRAYFRAME
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_ETCHEDHORZ 0x10L
#define SS_ETCHEDVERT 0x11L
#define SS_CENTERIMAGE 0x200L
#endif
#ifndef STN_ENABLE
#define STN_ENABLE 2
#define STN_DISABLE 3
#endif
#ifndef WM_NCLBUTTONDOWN
#define WM_NCMOUSEMOVE 0x00A0
// The non-client mouse messages lie 0x160 below their client counterparts: 0x0201 - 0x160 is
// 0x00A1. Their wParam is a hit code and not the MK bits, and the point is in screen pixels.
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_SYSDEADCHAR 0x0107
#define WM_UNINITMENUPOPUP 0x0125
// wParam names the dragged edge and lParam points to the proposed rectangle in screen pixels. The
// handler may change it to keep a proportion or a step size.
#define WM_SIZING 0x0214
// The window has lost the capture, possibly through no call of its own. A drag in progress should
// be ended here and not just on the button's release.
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
// Says that the window is to be looked through, so that the one below it gets the mouse.
#define HTTRANSPARENT (-1)
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE HTMINBUTTON
#define HTMAXBUTTON 9
#define HTZOOM HTMAXBUTTON
// The edges and corners run in the same order as the WMSZ values, 9 higher: HTLEFT, 10, is
// WMSZ_LEFT, 1, and HTBOTTOMRIGHT, 17, is WMSZ_BOTTOMRIGHT, 8.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
// Returned in the high word of the WM_MENUCHAR answer, with the item's position in the low word
// for MNC_EXECUTE and MNC_SELECT.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3
// The KF bits apply to the high word of a key message's lParam, so 0x2000 is bit 29 of the whole.
// Use HIWORD before testing.
#define KF_ALTDOWN 0x2000
#define RDW_INTERNALPAINT 0x0002
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
// Includes the border and scroll bars in the redrawing and goes together with RDW_INVALIDATE.
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
// On entry rgrc[0] is the proposed window rectangle; on return it has to hold the client area.
// When wParam is FALSE, lParam points to a single RECT instead of this.
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS *lppos;
};
typedef NCCALCSIZE_PARAMS *LPNCCALCSIZE_PARAMS;
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rc);
int MenuItemFromPoint(HWND hwnd, HMENU menu, POINT screenpt);
#endif

// ------------------------------------------------------------ the display
// What the desktop's keyboard and screen add (platform/winapi/display).
#define WM_DISPLAYCHANGE 0x007E
#define VK_F13 0x7C
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// Key messages carry the general VK_SHIFT, VK_CONTROL and VK_MENU; the left and right codes are
// for asking GetKeyState which side is down.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The OEM keys stand for places on the keyboard whose characters depend on the layout. To read
// typed text use WM_CHAR.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2
#define KF_EXTENDED 0x0100
// Set when the key was already down, so a WM_KEYDOWN with it comes from holding the key. In the
// full lParam it is bit 30.
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// Leaving a window, for programs that track the pointer to end a hover look.
#define WM_MOUSELEAVE 0x02A3
#define TME_LEAVE 0x00000002
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
// The caller sets cbSize and hwndTrack. A request is used up by the one WM_MOUSELEAVE it brings,
// so ask again at the next WM_MOUSEMOVE after the pointer has come back.
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
// TME_LEAVE: one WM_MOUSELEAVE when the pointer leaves the window's client
// area (at once when it is not there); TME_CANCEL ends that, TME_QUERY
// fills in what is tracked.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);
