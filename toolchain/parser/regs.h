// Register assignment and flow analysis of locals: what the storage of
// locals, the narrowing pass and the writer share.
#pragma once
#include <cstdint>
#include <vector>

#include "stmt.h"

// A local that shares the storage of another (Symbol::link names it).
constexpr uint8_t SC_SHARED = 26;

// Symbol flags of this part.
enum : uint32_t {
  RF_PLACED = 0x40000,       // its storage is decided
  RF_TAKENOVER = 0x400000,   // took over the frame place of another local
  RF_DECLREG = 0x1000000,    // an argument declared register
};

// Register tags of a candidate set.
enum : uint32_t { RC_FLOAT = 0x100000, RC_PAIR = 0x200000 };

// The locals the flow analysis tracks, ranked by use count once sorted,
// and the region tree of the function's blocks.
struct FlowRegion {
  Stmt *block;
  int depth, parent;
};
struct FlowTable {
  int count;
  Symbol *sym[32];
  int block[32];
  std::vector<FlowRegion> regions;
};

void analyse_flow(Stmt *outermost);
// Forgets the tracked locals: they point at symbols of one function only.
void resetflow(void);

uint32_t register_candidates(const TypeRec *type, uint32_t mask);
int try_register(Symbol *s);
// The address temporary that stands for an object, or null.
Symbol *addrtemp(const Symbol *s);
// Block entry and exit of register assignment (place_locals steps 3 to 5).
void make_addrtemps(Stmt *block);
void assign_storage(Stmt *block, Symbol *s);
void take_shared(Stmt *block);
void drop_addrtemps(Stmt *block);
// Narrowing: a leaf of an object with an address temporary, routed through it.
ExprNode *route_addrtemp(ExprNode *leaf);
