// A TEVWIN pane of the views in-process over the layer's harness: the
// settings and tev's resources read, the class registered, and a source
// pane of a file name in a plain parent window of the given size, in the
// source font, without extra columns.
#pragma once
#include <string>

#include "frame/config.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "frame/textview.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "winapi.h"

inline LRESULT CALLBACK panetestparent(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProc(h, msg, wp, lp);
}

struct TestSourcePane {
  HWND parent = nullptr, pane = nullptr;
  TextViewState *v = nullptr;
  // Null pane when the class cannot be registered or the pane not made.
  void make(const char *name, int w, int h) {
    ReadConfiguration();
    RegisterTevResources(FrameInstance());
    if (!RegisterSourceViewClass()) return;
    WNDCLASS wc{};
    wc.lpfnWndProc = panetestparent;
    wc.lpszClassName = "PANEHOST";
    RegisterClass(&wc);
    parent = CreateWindow("PANEHOST", "p", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    v = new TextViewState{};
    v->kind = VIEW_SOURCE;
    v->name = name;
    pane = CreatePane(parent, v, "CSRC_MENU", 0);
    if (!pane) return;
    v->colmode = 0;
    MoveWindow(pane, 0, 0, w, h, TRUE);
    SendMessage(pane, VM_SETFONT, (WPARAM)lookcfg.fonts[FONT_SRC].font, 0);
    ShowWindow(pane, SW_SHOW);
  }
};
