// The window manager's own modal loops: moving and sizing a window with the
// mouse or the arrow keys, pressing its caption boxes, and the default
// handling of non-client mouse messages that starts them.
#include "internal.h"

#include <algorithm>

namespace wa {

bool modalstep(MSG *m) { return modalstep(m, nullptr, nullptr); }

bool modalstep(MSG *m, bool (*idle)(void *), void *arg) {
  for (;;) {
    if (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
      if (m->message == WM_QUIT) {
        // Left for the program's own loop; this loop ends.
        PostQuitMessage((int)m->wParam);
        return false;
      }
      return true;
    }
    if (idle && idle(arg)) return false;
    if (runidle()) continue;
    bool due;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      due = scriptidle() == 0;
    }
    if (due) {
      scriptrunidle();
      continue;
    }
    if (waitinput()) continue;   // [display] a person at the desktop goes on
    // Headless, no person will answer: the loop ends as if let go.
    return false;
  }
}

namespace {
bool isbutton(UINT msg, bool down) {
  if (down)
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_NCLBUTTONDOWN ||
           msg == WM_NCRBUTTONDOWN || msg == WM_NCMBUTTONDOWN;
  return msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP;
}
bool ismouse(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

// The window's rectangle in screen pixels, and the offset from screen to
// its parent's client coordinates.
RECT screenrect(HWND h, POINT *parentorg) {
  RECT r;
  GetWindowRect(h, &r);
  POINT o{0, 0};
  HWND parent = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
  if (parent) ClientToScreen(parent, &o);
  *parentorg = o;
  return r;
}

// The sizing edge a hit code or SC_SIZE parameter names.
int sizeedge(int hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? hit - HTLEFT + WMSZ_LEFT : 0; }

// The moving and sizing loop: edge 0 moves, WMSZ_* sizes by that edge.
void sizemove(HWND h, int edge, POINT start, bool keyboard) {
  POINT porg;
  RECT orig = screenrect(h, &porg);
  MINMAXINFO mi{};
  if (edge) mi = minmaxinfo(h);
  SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(h);
  POINT at = start;
  RECT now = orig;
  auto apply = [&](POINT p) {
    int dx = p.x - start.x, dy = p.y - start.y;
    RECT r = orig;
    if (!edge) {
      OffsetRect(&r, dx, dy);
    } else {
      bool l = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
      bool rt = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
      bool t = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
      bool b = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
      auto limit = [](LONG size, LONG lo, LONG hi) { return std::max(lo, std::min(hi, size)); };
      if (l) r.left = r.right - limit(r.right - (r.left + dx), mi.ptMinTrackSize.x, mi.ptMaxTrackSize.x);
      if (rt) r.right = r.left + limit(r.right + dx - r.left, mi.ptMinTrackSize.x, mi.ptMaxTrackSize.x);
      if (t) r.top = r.bottom - limit(r.bottom - (r.top + dy), mi.ptMinTrackSize.y, mi.ptMaxTrackSize.y);
      if (b) r.bottom = r.top + limit(r.bottom + dy - r.top, mi.ptMinTrackSize.y, mi.ptMaxTrackSize.y);
    }
    // The program may change the rectangle on its way.
    SendMessage(h, edge ? WM_SIZING : WM_MOVING, (WPARAM)edge, (LPARAM)&r);
    if (!IsWindow(h) || EqualRect(&r, &now)) return;
    now = r;
    setrect(h, RECT{r.left - porg.x, r.top - porg.y, r.right - porg.x, r.bottom - porg.y}, false);
  };
  MSG m;
  bool cancel = false;
  while (IsWindow(h) && GetCapture() == h && modalstep(&m)) {
    if (GetCapture() != h) {
      // Another window took the capture: the loop ends where it is, and
      // the message goes where it was going.
      TranslateMessage(&m);
      DispatchMessage(&m);
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      if (m.wParam == VK_ESCAPE) {
        cancel = true;
        break;
      }
      if (m.wParam == VK_RETURN) break;
      int step = 8;
      POINT p = at;
      if (m.wParam == VK_LEFT) p.x -= step;
      else if (m.wParam == VK_RIGHT) p.x += step;
      else if (m.wParam == VK_UP) p.y -= step;
      else if (m.wParam == VK_DOWN) p.y += step;
      else continue;
      at = p;
      apply(at);
      continue;
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
    if (ismouse(m.message)) {
      if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        at = m.pt;
        apply(at);
      } else if (isbutton(m.message, false) && !keyboard) {
        at = m.pt;
        apply(at);
        break;
      } else if (isbutton(m.message, true) && keyboard) {
        break;   // a click ends a move begun from the keyboard where it is
      }
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (cancel && IsWindow(h) && !EqualRect(&now, &orig))
    setrect(h, RECT{orig.left - porg.x, orig.top - porg.y, orig.right - porg.x, orig.bottom - porg.y}, false);
  if (GetCapture() == h) ReleaseCapture();
  if (IsWindow(h)) SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

// A caption box pressed: it shows pressed while the mouse stays on it, and
// acts when let go there. onbox tells whether a screen point lies on it.
// Answers whether it was let go on the box.
template <class OnBox> bool trackbox(HWND h, OnBox onbox) {
  SetCapture(h);
  MSG m;
  bool on = true, done = false;
  while (IsWindow(h) && GetCapture() == h && modalstep(&m)) {
    if (GetCapture() != h) {
      // Another window took the capture: the loop ends where it is, and
      // the message goes where it was going.
      TranslateMessage(&m);
      DispatchMessage(&m);
      break;
    }
    if (ismouse(m.message)) {
      on = onbox(m.pt);
      if (isbutton(m.message, false)) {
        done = true;
        break;
      }
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == h) ReleaseCapture();
  return done && on && IsWindow(h);
}
bool trackbox(HWND h, int hit) {
  return trackbox(h, [h, hit](POINT pt) {
    return SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y)) == hit;
  });
}

// A press on a maximised MDI child's icon or boxes on the frame's menu bar:
// the icon opens the child's system menu, a box acts on the child when let
// go on it. Answers false when the point holds none of them.
bool mdibarpress(HWND frame, POINT pt) {
  HWND child = nullptr;
  int which = mdibarboxat(frame, pt, &child);
  if (which < 0) return false;
  if (which == MDIBOX_ICON) {
    trackmenubar(child, true, -1, false, 0);
    return true;
  }
  if (!trackbox(frame, [frame, which](POINT p) { return mdibarboxat(frame, p, nullptr) == which; })) return true;
  if (IsWindow(child))
    SendMessage(child, WM_SYSCOMMAND,
                which == MDIBOX_CLOSE ? SC_CLOSE : which == MDIBOX_RESTORE ? SC_RESTORE : SC_MINIMIZE, 0);
  return true;
}
}  // namespace

// DefWindowProc's share of the frame's messages. Sets *handled when the
// message was one of them.
LRESULT ncdefault(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool *handled) {
  *handled = true;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
  switch (msg) {
  case WM_SETCURSOR: {
    // Outside the client area: the parent may choose first, then the
    // sizing cursors on sizing borders and the arrow elsewhere.
    HWND parent = (style & WS_CHILD) ? GetParent(h) : nullptr;
    if (parent && SendMessage(parent, WM_SETCURSOR, wp, lp)) return TRUE;
    int hit = (short)LOWORD(lp);
    UINT mouse = HIWORD(lp);
    if (hit == HTERROR) {
      // A press on a window that a modal dialog has disabled.
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
      return TRUE;
    }
    LPCSTR id = IDC_ARROW;
    switch (hit) {
    case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: case HTGROWBOX: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    }
    SetCursor(LoadCursor(nullptr, id));
    return TRUE;
  }
  case WM_NCLBUTTONDOWN:
    switch ((int)wp) {
    case HTCAPTION:
      SendMessage(h, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp);
      return 0;
    case HTLEFT: case HTRIGHT: case HTTOP: case HTBOTTOM:
    case HTTOPLEFT: case HTTOPRIGHT: case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
      SendMessage(h, WM_SYSCOMMAND, SC_SIZE + sizeedge((int)wp), lp);
      return 0;
    case HTMINBUTTON: case HTMAXBUTTON: case HTCLOSE: {
      if (!trackbox(h, (int)wp)) return 0;
      WPARAM cmd = wp == HTCLOSE ? SC_CLOSE
                   : wp == HTMINBUTTON ? ((style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE)
                                       : ((style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE);
      SendMessage(h, WM_SYSCOMMAND, cmd, lp);
      return 0;
    }
    case HTMENU: {
      HWND top = GetAncestor(h, GA_ROOT);
      if (mdibarpress(top, pt)) return 0;
      int index = MenuItemFromPoint(top, GetMenu(top), pt);
      if (index >= 0) trackmenubar(top, false, index, false, 0);
      return 0;
    }
    case HTSYSMENU:
      trackmenubar(h, true, -1, false, 0);
      return 0;
    case HTVSCROLL:
    case HTHSCROLL:
      nctrackscrollbar(h, wp == HTVSCROLL ? SB_VERT : SB_HORZ, pt);
      return 0;
    }
    return 0;
  case WM_NCLBUTTONDBLCLK:
    if (wp == HTCAPTION) {
      if (style & (WS_MINIMIZE | WS_MAXIMIZE)) SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, lp);
      else if (style & WS_MAXIMIZEBOX) SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE, lp);
    } else if (wp == HTSYSMENU) {
      SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, lp);
    } else if (HWND child = nullptr; wp == HTMENU && mdibarboxat(GetAncestor(h, GA_ROOT), pt, &child) == MDIBOX_ICON) {
      // A maximised MDI child's icon closes it, as its own icon would.
      SendMessage(child, WM_SYSCOMMAND, SC_CLOSE, lp);
    } else if (wp != HTCLIENT) {
      // Any other part takes the second press as a first one.
      return SendMessage(h, WM_NCLBUTTONDOWN, wp, lp);
    }
    return 0;
  case WM_NCMOUSEMOVE: case WM_NCLBUTTONUP: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
  case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_NCMBUTTONDBLCLK:
    return 0;
  case WM_NCRBUTTONUP:
    if (wp == HTCAPTION || wp == HTSYSMENU) {
      SendMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_MOUSEMENU, lp);
    }
    return 0;
  case WM_SYSKEYDOWN:
    if (wp == VK_F10 && GetKeyState(VK_MENU) >= 0) {
      SendMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    break;
  case WM_SYSKEYUP:
    // Alt pressed and let go with no other key opens the bar.
    if (wp == VK_MENU && takealtalone()) {
      SendMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    break;
  case WM_SYSCHAR:
    if (wp == '\r' || wp == 27) return 0;
    SendMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wp);
    return 0;
  case WM_SYSCOMMAND:
    switch (wp & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: {
      if (style & (WS_MAXIMIZE | WS_MINIMIZE)) return 0;
      if ((wp & 0xFFF0) == SC_SIZE && !(style & WS_THICKFRAME)) return 0;
      bool keyboard = (wp & 0x000F) == 0;
      POINT start = pt;
      if (keyboard) GetCursorPos(&start);
      int edge = (wp & 0xFFF0) == SC_SIZE ? ((wp & 0x000F) ? (int)(wp & 0x000F) : WMSZ_BOTTOMRIGHT) : 0;
      sizemove(h, edge, start, keyboard);
      return 0;
    }
    case SC_KEYMENU:
      if (lp == ' ') trackmenubar(h, true, -1, true, 0);
      else if (GetMenu(GetAncestor(h, GA_ROOT))) trackmenubar(h, false, -1, true, (int)lp);
      else if (lp) MessageBeep(0);
      return 0;
    case SC_MOUSEMENU:
      trackmenubar(h, true, -1, false, 0);
      return 0;
    }
    break;
  }
  *handled = false;
  return 0;
}

}  // namespace wa
