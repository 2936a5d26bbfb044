// The statement parser: labels, cases, every statement kind, the case
// lists of switches, and the reachability marks of a block's statements.
#include <cstring>
#include <vector>

#include "function.h"
#include "inline.h"
#include "loops.h"
#include "stmt.h"
#include "parserun.h"

// ---------------------------------------------------------------- the pool

// Every record ever made, chained in the order made; the cursor is the
// first one free. Assembly chunks own their texts until the release.
struct StatementParts {
  // A null cursor means that no made record is free, either because the pool is still empty or
  // because all of it is in use; newstmt then allocates and appends at the tail.
  Stmt *stmthead, *stmttail, *stmtcursor;
  std::vector<CaseEntry *> caseentries;   // every entry of the function, for the release
  int stmtnest;
};
StatementParts *make_part(StatementParts *) { return new StatementParts(); }
void drop_part(StatementParts *s) {
  // After releasestmts the cursor stands at the head and this loop frees nothing; it matters when
  // the state is dropped with records still in use. It must run before the records go, since it
  // walks their links.
  for (Stmt *t = s->stmthead; t && t != s->stmtcursor; t = t->link)
    if (t->text) freeblock((void *)t->text, nullptr);
  while (s->stmthead) s->stmthead = freeblock(s->stmthead, s->stmthead->link);
  delete s;
}
static StatementParts &my() { return *parserun().statement; }

void spanof(Stmt *s, const Stmt *from) {
  s->file = from->file;
  s->line = from->line;
  s->col = from->col;
  s->endline = from->endline;
  s->endcol = from->endcol;
}

// Reuses the record at the cursor, or appends a new one when the cursor is null. With three
// records made and the cursor back at the head, three calls reuse them and the fourth allocates. A
// pointer to a statement must therefore not be kept past releasestmts.
Stmt *newstmt(int kind) {
  Stmt *s = my().stmtcursor;
  if (s) {
    my().stmtcursor = s->link;
    // Clearing the record would clear its link too and cut off the rest of the pool, so the link
    // is carried across.
    Stmt *link = s->link;
    *s = Stmt{};
    s->link = link;
  } else {
    s = (Stmt *)newblock(sizeof(Stmt), nullptr);
    *s = Stmt{};
    if (my().stmttail) my().stmttail->link = s;
    else my().stmthead = s;
    my().stmttail = s;
  }
  s->kind = (uint8_t)kind;
  return s;
}

static void freetexts(void) {
  for (Stmt *s = my().stmthead; s && s != my().stmtcursor; s = s->link)
    if (s->text) {
      freeblock((void *)s->text, nullptr);
      s->text = nullptr;
    }
}

// The texts go first because freetexts stops at the cursor. Were the cursor moved first, nothing
// would be freed and newstmt would later overwrite the last pointers to the texts.
void releasestmts(void) {
  freetexts();
  my().stmtcursor = my().stmthead;
}

// ---------------------------------------------------------------- helpers

static void reportpos(const char *format, uint32_t line, uint16_t column) {
  LexToken at{};
  at.code = T_SEMI;
  at.line = line;
  at.column = column;
  const LexToken *was = parserun().diag.cur;
  parserun().diag.cur = &at;
  report(format);
  parserun().diag.cur = was;
}

// The last token the statement read (a token pushed back is not its own).
static const LexToken &lasttoken(void) { return parserun().lex.ring[parserun().lex.cursor]; }

static void setend(Stmt *s) {
  const LexToken &t = lasttoken();
  s->endline = t.line;
  // The top bit of a column is a mark and not part of the position; asmstatement tests it to see
  // where a new assembly statement begins.
  s->endcol = (uint16_t)(t.column & 0x7FFF);
}

static int peek(void) {
  int code = nexttoken().code;
  pushback();
  return code;
}

// ';' expected; a missing one skips to the next ';', leaving a '}' for the block.
static void endsemi(void) {
  parserun().lex.resync = 255;
  expect(T_SEMI);
  // Reset at once, so that a later expect for another token does not inherit the skipping.
  parserun().lex.resync = 0;
}

// The symbol is made by whichever comes first, the goto or the label itself, which is what lets a
// goto jump forward.
Symbol *labelof(Name *name) {
  Symbol *l = lookup(name, parserun().syms.labels, nullptr);
  if (!l) l = newsym(&parserun().syms.labels, name, 0, nullptr);
  return l;
}

// Copies the inner positions line2 and line3 as well, which spanof does not. The target stays null
// and is the caller's to set.
Stmt *make_jump_stmt(const Stmt *s) {
  Stmt *j = newstmt(SK_GOTO);
  j->file = s->file;
  j->line = s->line;
  j->endline = s->endline;
  j->line2 = s->line2;
  j->line3 = s->line3;
  j->col = s->col;
  j->endcol = s->endcol;
  j->col2 = s->col2;
  j->col3 = s->col3;
  return j;
}

// ---------------------------------------------------------------- cases

void add_case_label(int kind, long value, Stmt *s) {
  const char *what = kind == SC_CASE ? "case" : "default";
  Stmt *sw = parserun().stmt.curswitch;
  if (!sw) {
    report("invalid %s", 0, what);
    return;
  }
  // The class is compared as well as the value, so "default", entered with value 0, can stand
  // beside "case 0". Values are compared after the cut to 32 bits: where long is wider,
  // 0x100000001 and 1 are duplicates.
  for (CaseEntry *e = sw->cases; e; e = e->next)
    if (e->cls == kind && e->value == (int32_t)value) {
      report("duplicate %s", 0, what);
      return;
    }
  CaseEntry *e = nullptr;
  // The entry is made on an empty list of its own, which leaves its next pointer free for the
  // ordered insertion below. With 1 and 5 in the switch, a new 3 stops at the 5 and the list
  // becomes 1, 3, 5.
  newsym(&e, nullptr, kind, nullptr);
  e->value = (int32_t)value;
  e->target = s;
  my().caseentries.push_back(e);
  CaseEntry **at = &sw->cases;
  while (*at && (*at)->value < e->value) at = &(*at)->next;
  e->next = *at;
  *at = e;
  s->flags |= SF_CASE;
}

// Works from the vector and not from the switches' lists, which hold dangling pointers afterwards;
// call it when no switch of the function needs its cases any more.
void freecaseentries(void) {
  for (CaseEntry *e : my().caseentries) freesyms(e, e->next);
  my().caseentries.clear();
}

// ---------------------------------------------------------------- labels

static void labelprefix(Stmt *s) {
  bool first = true;
  for (;;) {
    LexToken t = nexttoken();
    if (first) {
      s->line = t.line;
      s->col = (uint16_t)(t.column & 0x7FFF);
      s->file = current_file();
      first = false;
    }
    if (t.code == K_CASE) {
      long v = 0;
      // A bad constant adds no entry, but the statement still gets a label number below and so
      // still counts as reachable.
      if (constexpr_(&v, 1)) add_case_label(SC_CASE, v, s);
      expect(T_COLON);
    } else if (t.code == K_DEFAULT) {
      expect(T_COLON);
      add_case_label(SC_DEFAULT, 0, s);
    } else if (t.code == T_IDENT && peek() == T_COLON) {
      nexttoken();
      Name *n = (Name *)t.value;
      Symbol *l = labelof(n);
      // Bit 0x4 is set when the label is defined, so a goto seen earlier does not make the
      // definition a duplicate. On a real duplicate the first target stays.
      if (l->flags & 0x4) {
        report("redefined label %.*s", n->length, n->chars);
      } else {
        l->flags |= 0x4;
        l->target = s;
        l->line = t.line;
        l->column = t.column;
      }
      s->flags |= SF_LABELLED;
    } else {
      // A statement on a line of its own after its labels starts on that
      // line: its code is that line's, not the label's.
      if (s->label && t.code && t.line != s->line) {
        s->line = t.line;
        s->col = (uint16_t)(t.column & 0x7FFF);
        s->file = current_file();
      }
      pushback();
      return;
    }
    // Stacked labels share one number: "case 1: case 2: x:" before a statement calls newlabel
    // once.
    if (!s->label) s->label = (uint16_t)newlabel();
    // Control can arrive here from elsewhere, so values known from the preceding statement no
    // longer hold.
    clearknown();
  }
}

// ---------------------------------------------------------------- tests

// A test in parentheses; a missing or bad one is replaced by 0.
static ExprNode *parsetest(const char *missing, const char *invalid) {
  // The result is non-null even after an error, so callers can inspect the test without a null
  // check. The substitute 0 also keeps a loop with a bad test from being taken for an endless one.
  ExprNode *e = expr(0);
  if (!e) {
    report(missing);
    return mkconst(nullptr, 0);
  }
  if (!testexpr(&e)) {
    report(invalid);
    return mkconst(nullptr, 0);
  }
  return e;
}

// A null expression gives false; forstatement checks for an absent test separately, because there
// it means an endless loop.
static bool nonzeroconst(const ExprNode *e) { return e && isintconst(e) && e->value != 0; }

// ---------------------------------------------------------------- statements

static bool startsdeclaration(const LexToken &t) {
  switch (t.code) {
    case K_AUTO: case K_CHAR: case K_CONST: case K_DOUBLE: case K_ENUM: case K_EXTERN: case K_FLOAT:
    case K_INT: case K_LONG: case K_REGISTER: case K_SHORT: case K_SIGNED: case K_STATIC: case K_STRUCT:
    case K_TYPEDEF: case K_UNION: case K_UNSIGNED: case K_VOID: case K_VOLATILE: case T_AT:
      return true;
    case T_IDENT: {
      // An identifier starts a declaration only when it names a typedef in the current scope's
      // view; otherwise "a * b;" is parsed as an expression.
      Symbol *s = lookup((Name *)t.value, parserun().syms.names, nullptr);
      return s && s->cls == SC_TYPEDEF;
    }
    default:
      return false;
  }
}

static void asmstatement(Stmt *s, LexToken t) {
  s->kind = SK_ASM;
  Stmt **tail = &s->body;
  for (;;) {
    // The text's ownership passes to the chunk, to be freed with the pool. An empty text gets no
    // chunk, so it must be freed on the spot.
    if (t.length) {
      Stmt *c = newstmt(SK_ASM);
      c->line = t.line;
      c->col = (uint16_t)(t.column & 0x7FFF);
      c->endcol = (uint16_t)(c->col + t.length);
      c->file = current_file();
      c->text = (const char *)t.value;
      c->line2 = t.length;
      *tail = c;
      tail = &c->next;
    } else {
      freeblock((void *)t.value, nullptr);
    }
    t = nexttoken();
    if (t.code != T_ASM || (t.column & 0x8000)) {
      pushback();
      break;
    }
  }
  // Loops compare this count with the one taken before their body, so assembly inside a loop shows
  // up as an operation.
  parserun().expr.opcount++;
}

static void dostatement(Stmt *s) {
  s->kind = SK_DO;
  // The counter rises here too, so that what the body declares is known
  // by its stamp to be declared inside the loop.
  uint32_t start = parserun().expr.stamp++;
  parserun().expr.loopdepth++;
  clearknown();
  s->body = parse_statement(s, s, nullptr);
  s->flags |= s->body->flags & SF_LABELLED;
  expect(K_WHILE);
  LexToken n = nexttoken();
  s->line = n.line;
  pushback();
  LexToken p = expect(T_LPAREN);
  s->line2 = p.line;
  s->col2 = (uint16_t)(p.column & 0x7FFF);
  clearknown();   // the test is also reached by continue
  s->expr = parsetest("missing do test expression", "invalid do test type");
  if (parserun().expr.inlinecount) s->expr = expand_inline_calls(s->expr, true);
  if (nonzeroconst(s->expr) && !(s->flags & (SF_BROKEN | SF_HASGOTO))) s->flags |= SF_NOEND;
  expect(T_RPAREN);
  Stmt *loop = hoist_invariants(s, start);   // s may become a block around a copy
  parserun().expr.loopdepth--;
  endsemi();
  // When hoisting has wrapped the loop, parse_statement sets the end of the outer block only; the
  // inner copy gets its end here, after the semicolon has been read.
  if (loop != s) setend(loop);
  clearknown();
}

static void forstatement(Stmt *s, Stmt *loop) {
  (void)loop;
  s->kind = SK_FOR;
  expect(T_LPAREN);
  uint32_t start = parserun().expr.stamp;
  if (peek() != T_SEMI) s->init = expr(1);
  if (parserun().expr.inlinecount) s->init = expand_inline_calls(s->init, false);
  LexToken semi = expect(T_SEMI);
  s->line2 = semi.line;
  s->col2 = (uint16_t)(semi.column & 0x7FFF);
  parserun().expr.loopdepth++;
  parserun().expr.stamp++;
  clearknown();   // the test is reached again from the loop's end
  if (peek() != T_SEMI) {
    s->expr = expr(0);
    if (s->expr && !testexpr(&s->expr)) {
      report("invalid for test type");
      s->expr = mkconst(nullptr, 0);
    }
  if (parserun().expr.inlinecount) s->expr = expand_inline_calls(s->expr, true);
  }
  semi = expect(T_SEMI);
  s->line3 = semi.line;
  s->col3 = (uint16_t)(semi.column & 0x7FFF);
  clearknown();
  if (peek() != T_RPAREN) s->incr = expr(1);
  if (parserun().expr.inlinecount) s->incr = expand_inline_calls(s->incr, false);
  expect(T_RPAREN);
  // The increment is parsed before the body but runs after it, so nothing learned from it may be
  // assumed in the body.
  clearknown();
  LoopRecord *record = open_loop(s->incr);
  // Taken after the header and before the body, so that the growth of these counters measures the
  // body alone.
  uint32_t header = parserun().expr.stamp, calls = parserun().expr.callcount, ops = parserun().expr.opcount;
  s->body = parse_statement(s, s, nullptr);
  s->flags |= s->body->flags & SF_LABELLED;
  parserun().expr.loopdepth--;
  // A loop without a test, or with a constant true one, completes only through a break or a goto.
  // The flags are read here because parsing the body is what sets them.
  if ((!s->expr || nonzeroconst(s->expr)) && !(s->flags & (SF_BROKEN | SF_HASGOTO))) s->flags |= SF_NOEND;
  hoist_invariants(s, start);
  ExprNode *known = record ? finish_loop(s, record, start, header, calls, ops) : nullptr;
  // Must come before recordvalue, or the final index value would be wiped with everything else.
  clearknown();
  if (known) recordvalue(known, known->right);   // an unrolled loop's final index
}

static void whilestatement(Stmt *s, Stmt *previous) {
  s->kind = SK_WHILE;
  expect(T_LPAREN);
  uint32_t start = parserun().expr.stamp;
  parserun().expr.loopdepth++;
  parserun().expr.stamp++;
  clearknown();
  s->expr = parsetest("missing while test expression", "invalid while test type");
  if (parserun().expr.inlinecount) s->expr = expand_inline_calls(s->expr, true);
  expect(T_RPAREN);
  clearknown();
  // After an assignment the while may turn out to be a for loop.
  LoopRecord *record = previous && previous->kind == SK_EXPR ? open_while_loop() : nullptr;
  uint32_t header = parserun().expr.stamp, calls = parserun().expr.callcount, ops = parserun().expr.opcount;
  s->body = parse_statement(s, s, nullptr);
  s->flags |= s->body->flags & SF_LABELLED;
  parserun().expr.loopdepth--;
  if (nonzeroconst(s->expr) && !(s->flags & (SF_BROKEN | SF_HASGOTO))) s->flags |= SF_NOEND;
  ExprNode *known = nullptr;
  if (record) {
    if (while_to_for(s, previous, record)) hoist_invariants(s, start);
    known = finish_loop(s, record, start, header, calls, ops);
  }
  clearknown();
  if (known) recordvalue(known, known->right);
}

static void ifstatement(Stmt *s, Stmt *loop, Stmt *brk) {
  s->kind = SK_IF;
  expect(T_LPAREN);
  s->expr = parsetest("missing if test expression", "invalid if test type");
  if (parserun().expr.inlinecount) s->expr = expand_inline_calls(s->expr, true);
  expect(T_RPAREN);
  // Both branches start from the state after the test. It is restored before the else branch,
  // which must not see what the then-branch assigned; without an else it stands for the path that
  // skips the body.
  ExprNode *before = knownstate();
  s->body = parse_statement(loop, brk, nullptr);
  ExprNode *afterthen = knownstate(), *afterelse = before;
  if (nexttoken().code == K_ELSE) {
    setknown(before);
    s->alt = parse_statement(loop, brk, nullptr);
    afterelse = knownstate();
  } else {
    pushback();
  }
  // Without an else the false path falls through, so the statement can complete whatever its body
  // does.
  if (s->alt && (s->body->flags & SF_NOEND) && (s->alt->flags & SF_NOEND)) s->flags |= SF_NOEND;
  uint16_t inner = SF_CASE | SF_LABELLED;
  if ((s->body->flags & inner) || (s->alt && (s->alt->flags & inner))) s->flags |= SF_LABELLED;
  // Known values survive where the path is known or both paths agree; a
  // branch that a constant test skips still counts when a goto or a case
  // enters it.
  Stmt *skipped = isintconst(s->expr) ? (s->expr->value ? s->alt : s->body) : nullptr;
  // The states are compared as pointers. After "if (c) x = 2;" with c unknown, the then-state
  // differs from the one before it and all known values are dropped; with a constant 1 for c, the
  // then-state is kept.
  if (isintconst(s->expr) && !(skipped && (skipped->flags & inner))) setknown(s->expr->value ? afterthen : afterelse);
  else setknown(afterthen == afterelse ? afterthen : nullptr);
}

static void returnstatement(Stmt *s) {
  s->kind = SK_RETURN;
  Symbol *endlabel = inline_return_label();
  // Inside an inline expansion the type is that of the function being expanded, not of the one
  // around it; outside any function int is assumed.
  TypeRec *rt = endlabel ? inline_return_type() : parserun().fn.fn ? parserun().fn.fn->type->base : ty_int();
  if (rt->code == TY_ENUM) rt = (TypeRec *)underlying(rt);
  ExprNode *e = peek() == T_SEMI ? nullptr : expr(0);
  if (e) {
    if (e->type->code == TY_ARRAY || e->type->code == TY_FUNC) decay(e);
    e = operand(e);
    if (rt->code == TY_VOID) {
      report("unexpected return expression");
    } else if (isaggregate(rt->code)) {
      // A constant 0 is accepted for a pointer type without asking assignable, and is converted
      // like any other value.
      if (!typesequal(rt, e->type)) report("bad structure for return");
    } else if (!(rt->code == TY_PTR && isintconst(e) && e->value == 0) && !assignable(rt, e->type)) {
      report("incompatible return type");
    } else {
      if (parserun().opts.warnlevel) checkrange(OP_ASSIGN, rt, e);
      e = convert(e, rt);
    }
    ExprNode *c = e;
    while (c->op == OP_CONV) c = c->left;
    // Inside an expansion a return becomes a jump to the end label, so a call there is not the
    // last act of the enclosing function and gets no mark.
    if (c->op == OP_CALL && !endlabel && !isinlinecall(c)) {
      c->flags |= NF_TAIL;
      parserun().stmt.tailcalls++;
    }
    s->expr = e;
  } else if (rt->code != TY_VOID && parserun().opts.warnlevel) {
    report("W6missing return expression");
  }
  s->flags |= SF_NOEND;
  if (endlabel) {
    // Inside an expansion: the result goes to its target, then to the end label.
    s->kind = SK_GOTO;
    s->target = endlabel;
    endlabel->flags |= SF_READ;
    if (s->expr) s->expr = inline_result(s->expr);
    else s->flags |= SF_INLINE;
  } else if (s->expr && parserun().expr.inlinecount) {
    s->expr = expand_inline_calls(s->expr, true);
  }
  endsemi();
}

static void switchstatement(Stmt *s, Stmt *loop) {
  s->kind = SK_SWITCH;
  expect(T_LPAREN);
  ExprNode *e = expr(0);
  if (!e) {
    report("missing switch test expression");
    e = mkconst(nullptr, 0);
  } else if (underlying(e->type)->code > CODE_INTEGRAL) {
    report("invalid switch test type");
  } else if (e->op == OP_LEAF) {
    e = operand(e);
  }
  if (parserun().expr.inlinecount) e = expand_inline_calls(e, true);
  s->expr = e;
  expect(T_RPAREN);
  // Saved and restored around the body, so that after an inner switch further case labels go to
  // the outer one again.
  Stmt *outer = parserun().stmt.curswitch;
  parserun().stmt.curswitch = s;
  // The switch becomes the target of break while continue still goes to the enclosing loop.
  s->body = parse_statement(loop, s, nullptr);
  parserun().stmt.curswitch = outer;
  const Stmt *first = s->body->kind == SK_BLOCK ? s->body->body : s->body;
  // Control enters the body through its labels, so a first statement without one cannot be reached
  // from the switch itself.
  if (parserun().opts.warnlevel && first && !first->label) reportpos("W4unreachable code", first->line, first->col);
  clearknown();
}

// Reads the labels, then picks the statement kind from the next token. The first two arguments are
// the targets of continue and break: a loop passes itself as both, a switch replaces only the
// second, and an if hands both on. previous lets a while see the assignment before it; nested
// bodies get null.
Stmt *parse_statement(Stmt *loop, Stmt *brk, Stmt *previous) {
  NestLevel level(my().stmtnest);
  nestlimit(level, MAXSTMTDEPTH, "statement");
  // Starting as an expression statement with no expression means that a path which only reports an
  // error, such as a stray else, leaves an empty statement behind.
  Stmt *s = newstmt(SK_EXPR);
  labelprefix(s);
  LexToken t = nexttoken();
  switch (t.code) {
    case T_LBRACE:
      s->kind = SK_BLOCK;
      parse_block(loop, brk, s);
      break;
    case T_ASM:
      asmstatement(s, t);
      break;
    case K_BREAK: case K_CONTINUE: {
      bool isbreak = t.code == K_BREAK;
      Stmt *to = isbreak ? brk : loop;
      s->kind = isbreak ? SK_BREAK : SK_CONTINUE;
      if (!to) report(isbreak ? "invalid break" : "invalid continue");
      else to->flags |= isbreak ? SF_BROKEN : SF_CONTINUED;
      // Here body points outwards to the loop or switch being left, not to a child; a walker that
      // followed it would go round in circles.
      s->body = to;
      endsemi();
      s->flags |= SF_NOEND;
      break;
    }
    case K_DO:
      dostatement(s);
      break;
    case K_ELSE:
      report("unexpected else statement");
      break;
    case K_FOR:
      forstatement(s, loop);
      break;
    case K_GOTO: {
      s->kind = SK_GOTO;
      LexToken n = nexttoken();
      if (n.code == T_IDENT) {
        Symbol *l = labelof((Name *)n.value);
        l->flags |= 0x2;
        s->target = l;
      } else {
        pushback();
        report("missing goto label");
      }
      endsemi();
      s->flags |= SF_NOEND;
      // Marks the innermost loop only, which is enough to stop that loop from being taken as
      // endless.
      if (loop) loop->flags |= SF_HASGOTO;
      break;
    }
    case K_IF:
      ifstatement(s, loop, brk);
      break;
    case K_RETURN:
      returnstatement(s);
      break;
    case K_SWITCH:
      switchstatement(s, loop);
      break;
    case K_WHILE:
      whilestatement(s, previous);
      break;
    default:
      pushback();
      if (startsdeclaration(t)) {
        // At the declaration itself, not at the token before it.
        const LexToken *was = parserun().diag.cur;
        parserun().diag.cur = &t;
        report("misplaced local declaration");
        parserun().diag.cur = was;
        // The declaration is skipped up to its ";" without a word more.
        for (LexToken k = nexttoken(); k.code != T_SEMI; k = nexttoken())
          if (k.code == T_END) {
            pushback();
            break;
          }
        break;
      }
      s->expr = expr(1);
      if (parserun().expr.inlinecount) s->expr = expand_inline_calls(s->expr, false);
      endsemi();
      break;
  }
  setend(s);
  return s;
}

// ---------------------------------------------------------------- reachability

// Flags a statement that cannot be reached; false when it cannot be
// skipped whole (it holds a label that may be jumped to).
static bool mark_unreachable(Stmt *s) {
  switch (s->kind) {
    case SK_BLOCK:
      for (Stmt *x = s->body; x; x = x->next) {
        // Expression statements already passed keep their dead flag even though the block as a
        // whole is kept, since only what follows the label can be entered.
        if (x->label) return false;
        if (x->kind == SK_EXPR) x->flags |= SF_DEAD;
        else if (!mark_unreachable(x)) return false;
      }
      break;
    case SK_IF:
      if ((s->body->flags & SF_LABELLED) || (s->alt && (s->alt->flags & SF_LABELLED))) return false;
      break;
    case SK_DO: case SK_FOR: case SK_WHILE: case SK_SWITCH:
      if (s->body->flags & SF_LABELLED) return false;
      break;
    default:
      // Jumps and assembly are left unflagged. A jump makes reach drop its mark for a moment, but
      // SF_NOEND raises it again before the next statement.
      return false;
  }
  s->flags |= SF_DEAD;
  return true;
}

// Called for the statements of a block in order. For "return; a(); b();" the return raises the
// mark, a() is flagged and warned about, and b() is flagged silently because warned is still set.
// A labelled statement clears the mark.
void reach(Reach &r, Stmt *s) {
  if (s->label) r.mark = false;
  else if (r.mark) {
    if (s->kind == SK_EXPR) s->flags |= SF_DEAD;
    else r.mark = mark_unreachable(s);
  }
  if (s->flags & SF_NOEND) r.mark = true;
  if (!(s->flags & SF_DEAD)) {
    r.warned = false;
  } else if ((s->kind != SK_EXPR || s->expr) && !r.warned) {
    if (parserun().opts.warnlevel) reportpos("W4unreachable code", s->line, s->col);
    r.warned = true;
  }
}
