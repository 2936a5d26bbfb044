// vindar: the code trace. While recording, a per-step callback keeps the
// cycle count, a copy of the registers and the line symbol of every executed
// instruction; the "&Software Trace" popup and the "ctrace" command start,
// stop, view, save and reset the recording.
#pragma once
#include <cstdint>

#include "kit.h"

enum { TRACE_BLOCKSTEPS = 100 };

// One block of the recording; all but the current one are full.
struct CodeTraceBlock {
  CodeTraceBlock *next;
  uint32_t used;                               // steps held, 0 .. 100
  uint32_t *regs[TRACE_BLOCKSTEPS];            // SaveRegisters snapshots
  uint32_t *snapshots;                         // room for the block's 100 snapshots
  uint32_t cycles[TRACE_BLOCKSTEPS];           // the callback's cycle count
  LineRecord *lines[TRACE_BLOCKSTEPS];         // the step's line symbol, or null
};

enum { TRACE_IDLE = 0, TRACE_RECORDING = 1, TRACE_STOPPED = 2 };

// Command offsets of the "&Software Trace" popup.
enum {
  CT_START = 0, CT_STOP = 1,
  CT_VIEWRAW = 2, CT_VIEWDISA = 3, CT_VIEWSOURCE = 4, CT_VIEWMIXED = 5,
  CT_SAVERAW = 6, CT_SAVEDISA = 7, CT_SAVESOURCE = 8, CT_SAVEMIXED = 9,
  CT_RESET = 10, CT_NCOMMANDS = 11,
};

// View and file kinds.
enum { TK_RAW = 1, TK_DISA = 2, TK_SOURCE = 4, TK_MIXED = 8 };

// The recording's memory: blocks and snapshots are carved from large
// chunks, freed together by a reset.
struct TraceChunk {
  TraceChunk *next;
  size_t used, size;
};

struct VindarState {
  CodeTraceBlock first;       // the first block is the library's own
  CodeTraceBlock *current;
  uint32_t total;             // steps recorded
  uint32_t source;            // steps with a line symbol
  int state;                  // TRACE_*
  int regsize;                // GetRegistersBlockSize()
  void *stepcb;               // the per-step callback while recording
  TraceChunk *chunks;         // newest first
};
extern VindarState vindar;

// The trace windows (TRACEWIN panes in TRACEHOST frames).
extern const ExtWindowKind tracekind;
LRESULT CALLBACK TraceWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);
void OpenTraceView(int kind);
void CloseTraceViews(void);
// The save dialog, then the trace file of that kind.
void SaveTrace(HWND owner, int kind);
