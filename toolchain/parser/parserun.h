// The parser's run record: what one run of tpppc owns, made when the run
// starts and dropped when it ends, so that a program that parses many times
// (the fuzz target, the tests) starts each run with nothing of the one
// before and keeps nothing of it after.
#pragma once
#include "function.h"
#include "preproc.h"
#include "regs.h"
#include "runpart.h"
#include "writer.h"

// Each module's own state, defined in its file with its make_part and
// drop_part.
TQ_RUN_PART(SourceParts)
TQ_RUN_PART(TokensState)
TQ_RUN_PART(NamesState)
TQ_RUN_PART(LexerSaves)
TQ_RUN_PART(ConstantsState)
TQ_RUN_PART(TypesState)
TQ_RUN_PART(SymbolsState)
TQ_RUN_PART(DeclState)
TQ_RUN_PART(AggregatesState)
TQ_RUN_PART(ExprParseState)
TQ_RUN_PART(ExprTreeState)
TQ_RUN_PART(KnownState)
TQ_RUN_PART(FunctionParts)
TQ_RUN_PART(StatementParts)
TQ_RUN_PART(InlineState)
TQ_RUN_PART(LoopsState)
TQ_RUN_PART(StrengthState)
TQ_RUN_PART(FuncWriterState)
TQ_RUN_PART(WriterState)
TQ_RUN_PART(DebugTabState)
TQ_RUN_PART(DirectivesParts)
TQ_RUN_PART(MacrosState)
TQ_RUN_PART(PpOutput)

// The base types. Under -f a double is a float: the run's options decide
// the double's code, so the records belong to the run.
inline TypeRec basetype(uint8_t code) {
  TypeRec t{};
  t.code = code;
  return t;
}
struct BaseTypes {
  TypeRec uchar = basetype(TY_UCHAR), schar = basetype(TY_CHAR), ushort = basetype(TY_USHORT),
          sshort = basetype(TY_SHORT), uint = basetype(TY_UINT), sint = basetype(TY_INT),
          ulong = basetype(TY_ULONG), slong = basetype(TY_LONG), sfloat = basetype(TY_FLOAT),
          sdouble = basetype(TY_DOUBLE), svoid = basetype(TY_VOID);
};

// What a run of the parser shares across its modules: the options and the
// outputs, the diagnostics, the source and its lines, the lexer, the name
// lists, the expression and function state, and the writer. The state read
// on every token or node sits in the record itself; each module's own state
// is a part of its own kind.
struct ParseRun {
  ParserOptions opts;
  ParserFiles files;
  DiagState diag;
  SourceState source;
  LineState lines;
  LexState lex;
  SymLists syms;
  ExprState expr;
  FunctionState fn;
  StmtState stmt;
  DirectiveState dir;
  int asmstate;           // 0 outside an assembly block, 1 first line, 2 inside
  int unrollcount;        // set by "#pragma unroll"
  IrOut ir;
  uint16_t functioncounter = 2;   // numbers of aliases inside functions
  NostackName nostack;
  FlowTable flow;
  Symbol *sprspace;       // the space of the special registers: the first user modifier named "spr"
  BaseTypes base;
  // Called with each finished function (tests).
  void (*functionfinished)(const FunctionState &f);
  RunPart<SourceParts> sourceparts;
  RunPart<TokensState> tokens;
  RunPart<NamesState> names;
  RunPart<LexerSaves> lexsaves;
  RunPart<ConstantsState> constants;
  RunPart<TypesState> types;
  RunPart<SymbolsState> symbols;
  RunPart<DeclState> decl;
  RunPart<AggregatesState> aggregates;
  RunPart<ExprParseState> exprparse;
  RunPart<ExprTreeState> exprtree;
  RunPart<KnownState> known;
  RunPart<FunctionParts> function;
  RunPart<StatementParts> statement;
  RunPart<InlineState> inlining;
  RunPart<LoopsState> loops;
  RunPart<StrengthState> strength;
  RunPart<FuncWriterState> funcwriter;
  RunPart<WriterState> writer;
  RunPart<DebugTabState> debugtab;
  RunPart<DirectivesParts> directives;
  RunPart<MacrosState> macros;
  RunPart<PpOutput> ppout;
  ParseRun();
  // Gives back what the run made that its parts do not own: the open
  // input files and their records, the lexer's recording, the outputs a
  // run that ended early left open.
  ~ParseRun();
  ParseRun(const ParseRun &) = delete;
  ParseRun &operator=(const ParseRun &) = delete;
};

// The run in progress. The function that runs the parser makes the run and
// makes it current with a ParseUse while it lasts; what the run calls
// reaches its state through parserun().
extern ParseRun *currentparse;
inline ParseRun &parserun() { return *currentparse; }
using ParseUse = RunUseOf<ParseRun, currentparse>;

inline TypeRec *ty_uchar() { return &parserun().base.uchar; }
inline TypeRec *ty_char() { return &parserun().base.schar; }
inline TypeRec *ty_ushort() { return &parserun().base.ushort; }
inline TypeRec *ty_short() { return &parserun().base.sshort; }
inline TypeRec *ty_uint() { return &parserun().base.uint; }
inline TypeRec *ty_int() { return &parserun().base.sint; }
inline TypeRec *ty_ulong() { return &parserun().base.ulong; }
inline TypeRec *ty_long() { return &parserun().base.slong; }
inline TypeRec *ty_float() { return &parserun().base.sfloat; }
inline TypeRec *ty_double() { return &parserun().base.sdouble; }
inline TypeRec *ty_void() { return &parserun().base.svoid; }
