// The line-step table of a go over line records: a word per halfword of the
// code that says which statistics cell the instruction there books into,
// whether a group of records starts there and whether reaching it ends a
// stretch; and the moves of the frame's line that a stretch makes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "command/lookups.h"
#include "model/program.h"

struct CallFrame;

enum : uint32_t {
  STEPEXACT = 0x80000000,   // a group of records starts here
  STEPMORE = 0x40000000,    // its turn does more than move the frame's line
  STEPEVENT = 0x20000000,   // an 'a' or 's' event lies here, or a line event may match
  STEPLOOK = STEPMORE | STEPEVENT,
  STEPCELL = 0x1FFFFFFF,
};

// Statistics cells: 0 books nowhere; group i's own instruction books into
// cell 2i+1 (count and cycles), those after it up to the next group into
// 2i+2 (cycles alone). A stretch adds into dense counters, a count in the
// high half and cycles in the low one (a stretch of at most PUMPEVERY
// instructions cannot carry into the count), and hands them to the line
// records when it ends.
struct StatCell {
  LineRecord *counted, *startonly, *cycles;
};

// Per group, by its exact cell, what a stretch reaching it exactly looks
// at: for a tracked frame the line its frame moves to (null when none),
// that line's number and whether it has a column.
struct GroupMove {
  LineRecord *line;
  uint32_t line1;
  uint32_t column;
};

// What a go over line records keeps of a simulator block it runs whole
// (see runlinesfor): the cells of its instructions, the moves of the frame's
// line reached inside it, and its runs not yet booked.
struct LineBlock {
  uint32_t made, serial;   // the block's number and the table's serial it was made for
  bool whole;              // nothing inside it ends a stretch: it may run whole
  uint8_t n;
  uint32_t cells[16];
  // The moves reached inside it: the first, the last, and the last one
  // after the first that starts the line afresh (null when none).
  const GroupMove *first, *last;
  LineRecord *fresh;
  // The move of the frame's line reaching its start (null when none).
  const GroupMove *startmove;
  uint32_t runs, extra;    // runs, and extra cycles of its last instruction, not booked yet
};

struct LineSteps {
  std::vector<StatCell> statcells;
  std::vector<uint64_t> statacc;
  std::vector<uint32_t> stattouched;
  // By exact cell: the statement's function, whose on flag a command may
  // change between two stretches (a group without a function has one that
  // is always on), and the frame's move.
  std::vector<FunctionRecord *> groupfuncs;
  std::vector<GroupMove> groupmoves;
  std::vector<LineRecord *> groupstmts;   // for the line events' test
  // The groups' functions, each once: while all are on, a stretch need not
  // look at them.
  std::vector<FunctionRecord *> stepfuncs;
  // The table, a word per halfword from the first address with records to
  // the last; an odd PC, or one outside, is looked up by a search.
  std::vector<uint32_t> codesteps;
  uint32_t codelow, codeslots;
  const LineGroup *stepgroups;
  size_t nstepgroups;
  uint32_t epoch;     // the line records' epoch the table was made for
  bool built;
  // The slots marked STEPEVENT, and the event index the marks came from.
  std::vector<uint32_t> markedslots;
  uint32_t markedversion;
  // By simulator block slot; the slots with runs not booked yet; and the
  // serial of the table's words, which a block's summary was made for.
  std::vector<LineBlock> lineblocks;
  std::vector<uint32_t> blocksrun;
  uint32_t serial;

  LineSteps() { reset(); }
  void reset();
};
extern LineSteps linesteps;

// Runs up to budget instructions of a go over the line records, booking
// their statistics and moving top's line (top null: no tracked frame),
// up to a record that does more than a line move, an address where an event
// may hit or a data event hit. Answers the instructions run; reached tells
// whether a line was reached whose move the frame took.
uint32_t runoverlines(uint32_t budget, CallFrame *top, bool *reached);
