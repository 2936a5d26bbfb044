// What the two demonstration boards share: a fixed-size window of class
// "Plakett" over a picture of the board, LEDs, and a potentiometer (a
// trackbar, hidden until its area on the picture is clicked).
#pragma once
#include "model.h"

struct BoardConfig {
  int width, height;            // the window keeps this size
  int bitmap;                   // the picture's resource id
  int trackx, tracky;           // the trackbar's place
  RECT pot;                     // the potentiometer's area on the picture, edges included
  void (*paint)(HDC dc);        // draws the LEDs
};

enum { LED_RED, LED_DARKRED, LED_GREEN, LED_DARKGREEN, LED_YELLOW, LED_DARKYELLOW, LED_BRUSHES };

struct BoardState {
  const BoardConfig *cfg;
  HWND window, trackbar;
  bool trackbarShown;
  ModelHooks hooks;
  HBRUSH leds[LED_BRUSHES];
  HBRUSH picture;
  HCURSOR arrow, no;
};
extern BoardState board;

// Makes the brushes, the picture, the cursors and the class, then the window
// (at (150, 100), asked 639 x 504, kept at the configured size; not shown)
// and its trackbar (1 to 50, at 1). False when the class or the window
// cannot be made.
bool BoardOpen(const BoardConfig *cfg, HINSTANCE self);
// The potentiometer's position, 1 to 50.
int BoardPosition(void);
