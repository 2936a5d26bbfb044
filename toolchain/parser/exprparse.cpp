// Expression parsing: precedence climbing over the binary operators,
// unary and postfix expressions, calls with their argument checks, and
// constant expressions.
#include <algorithm>
#include <cstring>

#include "expr.h"
#include "parserun.h"

// ---------------------------------------------------------------- precedence

static int precedence(int op) {
  // OP_COND needs its own answer, because its low five bits are 9, the same as those of OP_XOR.
  if (op == OP_COND) return 2;
  static const uint8_t table[32] = {
      0,  11, 11, 12, 12, 12, 10, 10, 7, 6, 5, 9, 9, 9, 9, 8,
      8,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 4, 3, 0, 0, 1,
  };
  // The low five bits of the operator code index the table. A higher number binds tighter: OP_MUL
  // is 0x63, index 3, precedence 12, while OP_ADD is 0x61, index 1, precedence 11. Zero means no
  // binary operator.
  return table[op & 0x1F];
}

// Tells whether the operator right takes the operand standing between it and left; a left of 0
// means there is no operator before, so anything binds. At equal precedence "?:", the assignments,
// && and || group to the right, the others to the left: a - b - c is (a - b) - c, but a && b && c
// is a && (b && c).
static int binds(int left, int right) {
  if (!left) return 1;
  int pl = precedence(left), pr = precedence(right);
  if (pl != pr) return pl < pr;
  return left == OP_COND || (left & 0x1F) >= 17;
}

// The operator node of the next token, or null (token pushed back).
static ExprNode *nextop(void) {
  LexToken t = nexttoken();
  if (t.code == T_QUEST) {
    ExprNode *n = newnode(OP_COND);
    parserun().expr.ternarydepth++;
    // The true arm is read here together with its colon, so climb meets "?:" as an ordinary
    // operator whose right operand is the false arm. Both counters raised here are lowered in
    // climb.
    n->mid = expr(0);
    if (!n->mid) {
      report("missing ? test expression");
      n->mid = mkconst(nullptr, 0);
    }
    parserun().expr.conddepth++;
    expect(T_COLON);
    return n;
  }
  if ((t.code & 0x40) && t.code < 0x80 && precedence(t.code)) {
    ExprNode *n = newnode(t.code);
    n->line = t.line;
    n->column = t.column;
    return n;
  }
  pushback();
  return nullptr;
}

static bool logical(int op) { return op == OP_ANDAND || op == OP_OROR; }

// Levels of the recursive descent under way, shared by all its functions.
struct ExprParseState {
  int exprnest;
};
ExprParseState *make_part(ExprParseState *) { return new ExprParseState(); }
void drop_part(ExprParseState *s) { delete s; }
static ExprParseState &my() { return *parserun().exprparse; }

// Refuses a tree deeper than the limit, counting no further down than that,
// so that a long chain of operators never reaches the recursive walks that
// follow the parse.
static int treedepth(const ExprNode *n, int limit) {
  // Past the limit the count stops, so a chain of four nodes with limit 2 returns 3: not its
  // depth, but enough to show that the limit was exceeded.
  if (!n || limit < 0) return 0;
  int d = treedepth(n->left, limit - 1);
  if (d < limit) d = std::max(d, treedepth(n->right, limit - 1));
  if (d < limit) d = std::max(d, treedepth(n->mid, limit - 1));
  return d + 1;
}

// Nesting is counted by the recursive descent: what is left here is a
// chain of operators that is long rather than nested.
static ExprNode *checkdepth(ExprNode *x) {
  if (treedepth(x, MAXTREEDEPTH) > MAXTREEDEPTH) toolarge("expression");
  return x;
}

// Builds the operators that bind tighter than left. On entry x is the first operand and *pending
// the operator after it; on return *pending is the operator left for the caller, or null. For a +
// b * c, reading "*" after b starts an inner climb that returns b * c, which then becomes the
// right operand of "+".
static ExprNode *climb(int left, ExprNode *x, ExprNode **pending) {
  NestLevel level(my().exprnest);
  nestlimit(level, MAXEXPRDEPTH, "expression");
  // The terms of this chain, counted as they are read: a chain past the
  // limit ends here, before the folding of each new operator walks a tree
  // as deep as the chain is long.
  int terms = 1;
  while (*pending && binds(left, (*pending)->op)) {
    if (++terms > MAXTREEDEPTH) toolarge("expression");
    ExprNode *op = *pending;
    // The right operand of && and || may not be evaluated at run time, so the depth is raised
    // before that operand is parsed.
    if (logical(op->op)) parserun().expr.conddepth++;
    ExprNode *right = unaryexpr(0);
    // With no right operand, the operator is dropped and x stays the result; the counters raised
    // for it have to be lowered here, as the normal end of the loop is not reached.
    if (!right) {
      report("missing expression");
      if (logical(op->op)) parserun().expr.conddepth--;
      if (op->op == OP_COND) {
        parserun().expr.ternarydepth--;
        parserun().expr.conddepth--;
      }
      *pending = nullptr;
      break;
    }
    ExprNode *next = nextop();
    if (next && binds(op->op, next->op)) right = climb(op->op, right, &next);
    op->left = x;
    op->right = right;
    if (op->op == OP_COND) {
      parserun().expr.ternarydepth--;
      parserun().expr.conddepth--;
    }
    // The result of binary replaces x and may be another node than op, so the next round must
    // continue from it.
    x = binary(op);
    parserun().expr.opcount++;
    if (logical(op->op)) parserun().expr.conddepth--;
    *pending = next;
  }
  return x;
}

ExprNode *assignexpr(void) {
  ExprNode *x = unaryexpr(0);
  // Null means that no expression starts here. It is returned without a message, because whether
  // that is an error depends on the caller.
  if (!x) return nullptr;
  ExprNode *pending = nextop();
  if (pending) x = climb(0, x, &pending);
  return checkdepth(x);
}

static bool sideeffectfree(ExprNode *n) { return sametree(n, n, 1); }

ExprNode *expr(int unused) {
  ExprNode *x = assignexpr();
  if (!x) return nullptr;
  for (int terms = 1;; terms++) {
    if (terms > MAXTREEDEPTH) toolarge("expression");
    LexToken t = nexttoken();
    if (t.code != T_COMMA) {
      pushback();
      break;
    }
    ExprNode *r = assignexpr();
    if (!r) {
      report("missing expression");
      break;
    }
    if (r->type->code == TY_ARRAY || r->type->code == TY_FUNC) decay(r);
    // A left operand without effect is dropped instead of building a comma node. The flag keeps
    // the remaining operand from being an lvalue, and it also makes constexpr_ refuse a comma
    // expression such as (1, 2).
    if (isintconst(x) || isrealconst(x) || sideeffectfree(x)) {
      r->flags |= NF_NOTLV;
      x = r;
      continue;
    }
    ExprNode *c = newnode(OP_COMMA);
    c->left = x;
    c->right = r;
    c->type = r->type;
    x = c;
  }
  discard(x, unused);
  return checkdepth(x);
}

// ---------------------------------------------------------------- primaries

static ExprNode *identifier(const LexToken &t) {
  Name *name = (Name *)t.value;
  // Inside a prototype its own parameter names are searched first, so they hide outer names.
  Symbol *s = parserun().syms.inproto ? lookup(name, parserun().syms.protonames, nullptr) : nullptr;
  if (!s) s = lookup(name, parserun().syms.names, nullptr);
  if (!s) {
    // An unknown name is entered at once as an int without a storage class; if a call follows,
    // call() turns it into an implicitly declared function.
    s = newsym(&parserun().syms.names, name, SC_NONE, ty_int());
    s->line = t.line;
    s->column = t.column;
  }
  s->flags |= SF_READ;
  s->readstamp = parserun().expr.stamp;
  if (!parserun().expr.staticinit) {
    // Uses in loops weigh more: at loop depth 2 one mention adds 1 + 2 * 2 = 5, outside loops it
    // adds 1.
    s->uses = (uint16_t)(s->uses + 1 + (parserun().expr.loopdepth ? 2 * parserun().expr.loopdepth : 0));
  }
  ExprNode *n = newnode(OP_LEAF);
  if (s->cls == SC_ENUMCONST) {
    mkconst(n, s->value);
    TypeRec *u = (TypeRec *)underlying(s->type);
    // Constants of an enumeration stored in a char type still have type int in expressions.
    n->type = u->code == TY_CHAR || u->code == TY_UCHAR ? ty_int() : u;
    return n;
  }
  if (s->cls == SC_TYPEDEF) {
    report("invalid typedef usage");
    return mkconst(n, 0);
  }
  n->kind = LK_MEM | LK_SYM;
  n->sym = s;
  n->type = (TypeRec *)underlying(s->type);
  // The bit 0x200 marks a first mention that is not yet known to be a call; call() flips it to
  // 0x100 when the name turns out to be the function called.
  if (!parserun().expr.staticinit && (s->cls == SC_NONE || s->cls == SC_ALIAS || s->cls == SC_EXTERN || s->cls == SC_STATIC) &&
      !(s->flags & 0x300))
    s->flags |= 0x200;
  return n;
}

// Expects the opening parenthesis to be read already and reads the closing one itself. The node
// returned carries just the type: a cast adds the operand, and sizeof takes the type alone.
ExprNode *typename_(void) {
  DeclSpec d;
  if (!declspec(d, CL_ANY)) return nullptr;
  declarator(d);
  if (d.name) report("name unexpected in abstract type");
  expect(T_RPAREN);
  ExprNode *n = newnode(OP_CONV);
  n->type = d.type;
  return n;
}

static ExprNode *sizeofexpr(void) {
  LexToken t = nexttoken();
  bool at = t.code == T_AT;
  if (at) t = nexttoken();
  TypeRec *type = nullptr;
  ExprNode *e = nullptr;
  if (t.code == T_LPAREN) {
    // When no type name follows, the parenthesis is pushed back, so that the operand is parsed as
    // an ordinary unary expression including its parentheses.
    if (ExprNode *c = typename_()) type = c->type;
    else pushback();
  } else {
    pushback();
  }
  if (!type) {
    // Replacement of constants is suspended, because sizeof needs the type of the object itself
    // and not that of a value put in its place.
    parserun().expr.nosubst++;
    e = unaryexpr(K_SIZEOF);
    parserun().expr.nosubst--;
    if (!e) {
      report("missing expression");
      return mkconst(nullptr, 0);
    }
    type = e->type;
  }
  if (at) {
    if (type->code == TY_ARRAY || type->code == TY_FUNC) {
      // A bare type has no node, so one is made just to pass the type through decay.
      if (!e) {
        e = newnode(OP_LEAF);
        e->type = type;
      }
      type = decay(e);
    }
    // The "@" form measures the type after decay and promotion: for a char operand it gives the
    // size of an int.
    type = promote(type, 1);
  }
  ExprNode *n = newnode(OP_LEAF);
  if (isbitfieldtype(type)) {
    report("invalid sizeof(type)");
    mkconst(n, 0);
  } else {
    mkconst(n, (int32_t)sizeoftype(type));
  }
  n->type = ty_uint();
  return n;
}

// ---------------------------------------------------------------- postfix

static Symbol *findmember(const TypeRec *agg, const Name *name) {
  // Names are compared by address, which relies on equal spellings sharing one Name record.
  for (Symbol *m = agg->members; m; m = m->next)
    if (m->name == name) return m;
  return nullptr;
}

// Expects p to be a pointer to the aggregate; for "." postfix takes the address first. The access
// becomes a dereference of p plus the member's offset. After an error it goes on with type int, so
// that parsing can continue.
static ExprNode *member(ExprNode *p) {
  if (p->type->code == TY_ARRAY) decay(p);
  LexToken t = nexttoken();
  if (t.code != T_IDENT) {
    report("missing member name");
    pushback();
    return p;
  }
  Name *name = (Name *)t.value;
  TypeRec *pt = p->type;
  const TypeRec *agg = pt->code == TY_PTR ? pt->base : nullptr;
  Symbol *m = nullptr;
  if (!agg || !isaggregate(agg->code)) {
    report("bad struct/union operand");
    agg = nullptr;
  } else if (!agg->members) {
    report("undefined struct/union");
  } else if (!(m = findmember(agg, name))) {
    report("%.*s not a member", name->length, name->chars);
  }
  bool isunion = agg && agg->code == TY_UNION;
  uint16_t oldmods = pt->code == TY_PTR ? pt->ptrmods : 0;
  uint8_t volflag = p->flags & NF_VOLATILE;
  // A member at offset 0 needs no addition, just the new pointer type.
  if (m && m->value) {
    // The pointer is typed as char for the addition, so the byte offset is not scaled by the size
    // of the structure.
    TypeRec *cp = newtype(TY_PTR, ty_char());
    cp->ptrmods = oldmods;
    p->type = cp;
    // An address that is already a sum with a constant takes the offset into that constant:
    // members at offsets 8 and 4 nested in each other give one addition of 12.
    if (p->op == OP_ADD && isintconst(p->right)) {
      p->right->value += m->value;
    } else {
      ExprNode *add = newnode(OP_ADD);
      add->left = p;
      add->right = mkconst(nullptr, m->value);
      if (isunion || (p->flags & NF_UNION)) add->flags |= NF_UNION;
      p = binary(add);
      p->flags |= volflag;
    }
  } else if (m && isunion) {
    p->flags |= NF_UNION;
  }
  TypeRec *np = newtype(TY_PTR, m ? m->type : ty_int());
  // Qualifiers of the structure carry over to its member and are joined with the member's own.
  np->ptrmods = (uint16_t)(oldmods | (m ? m->mods & 0xCFFF : 0));
  p->type = np;
  ExprNode *d = newnode(OP_DEREF);
  d->left = p;
  d->flags |= p->flags & NF_UNION;
  d = unary(d);
  // The flag is set after unary, which may return a different node than the one passed in.
  if ((oldmods & M_VOLATILE) || (m && (m->mods & M_VOLATILE))) d->flags |= NF_VOLATILE;
  return d;
}

static ExprNode *call(ExprNode *f) {
  f = operand(f);
  ExprNode *c = newnode(OP_CALL);
  c->left = f;
  parserun().expr.callcount++;
  TypeRec *ft = nullptr;
  bool isasm = f->op == OP_LEAF && (f->kind & LK_SYM) && namelen(f->sym) == 4 && memcmp(namechars(f->sym), "_asm", 4) == 0;
  bool checkproto = true;
  if (f->type->code == TY_FUNC) {
    ft = f->type;
    c->type = ft->base;
    // The name was used as the callee, so the mark set by identifier changes from 0x200 to 0x100.
    if (f->op == OP_LEAF && (f->kind & LK_SYM) && (f->sym->flags & 0x200)) f->sym->flags ^= 0x300;
    decay(f);
  } else if (f->type->code == TY_PTR && f->type->base->code == TY_FUNC) {
    ft = f->type->base;
    c->type = ft->base;
  } else if (f->op == OP_LEAF && (f->kind & LK_SYM) && !(f->sym->flags & SF_FILELEVEL)) {
    Symbol *s = f->sym;
    s->cls = SC_EXTERN;
    s->mods = defaultspace(M_FUNC, SC_NONE, TY_FUNC);
    ft = newtype(TY_FUNC | 0x100, ty_int());
    s->type = ft;
    s->flags |= parserun().expr.staticinit ? 0x1006 : 0x1106;
    f->type = ft;
    decay(f);
    c->type = ty_int();
  } else {
    report("invalid function type");
    c->type = ty_int();
    // A call through something that is no function still yields an int node, and its arguments are
    // parsed without checks.
    checkproto = false;
  }
  if (c->type->code == TY_ENUM) c->type = (TypeRec *)underlying(c->type);
  if (isaggregate(c->type->code) && !c->type->members) report("incomplete struct/union type");
  bool inlinefn = f->op == OP_LEAF && (f->kind & LK_SYM) && (f->sym->mods & M_INLINE);
  if (inlinefn && f->sym->extra) parserun().expr.inlinecount++;
  if ((!ft || ft->protokind != FN_PROTO) && (parserun().opts.p || parserun().opts.warnlevel > 0) && !isasm && !inlinefn) {
    if (parserun().opts.p) report("missing prototype");
    else report("W2missing prototype");
  }
  Symbol *param = checkproto && ft && ft->protokind == FN_PROTO ? ft->params : nullptr;
  bool checking = param != nullptr;
  bool nostack = f->op == OP_LEAF && (f->kind & LK_SYM) && (f->sym->mods & M_NOSTACK);
  LexToken t = nexttoken();
  // slot points at the place of the last argument, and each further one wraps it: a, b, c ends as
  // ARG(a, ARG(b, c)), with the order of writing kept from left to right.
  ExprNode **slot = &c->right;
  if (checking && !param) checking = false;
  if (t.code != T_RPAREN) {
    pushback();
    for (;;) {
      ExprNode *a = assignexpr();
      if (!a) {
        report("missing argument");
        a = mkconst(nullptr, 0);
      }
      if (a->type->code == TY_ARRAY || a->type->code == TY_FUNC) decay(a);
      a = operand(a);
      if (checking) {
        // A void record ends a parameter list that takes no more arguments, whereas a list that
        // simply runs out accepts further ones unchecked.
        if (param->type->code == TY_VOID) {
          report("too many arguments");
          checking = false;
          c->flags |= NF_VARARGS;
        } else {
          // The constant 0 is a null pointer for a pointer parameter, so it is converted before
          // the types are compared.
          if (param->type->code == TY_PTR && isintconst(a) && a->value == 0) {
            a = convert(a, param->type);
          } else if (!assignable(param->type, a->type)) {
            report("incompatible argument type");
          } else if (a->type->code > TY_UINT || param->type->code > TY_UINT) {
            if (parserun().opts.warnlevel) checkrange(OP_ASSIGN, param->type, a);
            a = convert(a, param->type);
          }
          param = param->nextparam;
          if (!param) {
            checking = false;
            c->flags |= NF_VARARGS;
            if (nostack) report("W3variable arguments in nostack mode");
          }
        }
      }
      if (!*slot) {
        *slot = a;
      } else {
        ExprNode *link = newnode(OP_ARG);
        link->type = ty_int();
        link->left = *slot;
        link->right = a;
        *slot = link;
        slot = &link->right;
      }
      t = nexttoken();
      if (t.code != T_COMMA) {
        pushback();
        break;
      }
    }
  } else {
    pushback();
  }
  expect(T_RPAREN);
  // A parameter still waiting here got no argument, unless it is the closing void record.
  if (checking && param && param->type->code != TY_VOID) report("missing argument");
  // The function called may change variables, so values known before the call cannot be relied on
  // after it.
  clearknown();
  parserun().expr.opcount++;
  return c;
}

static ExprNode *postfix(ExprNode *n) {
  for (;;) {
    LexToken t = nexttoken();
    switch (t.code) {
      case T_LBRACK: {
        // a[i] is built as *(a + i), which leaves the scaling of the index to binary; the two
        // operators are counted together below.
        ExprNode *add = newnode(OP_ADD);
        add->left = n;
        add->right = expr(0);
        if (!add->right) {
          report("missing array subscript");
          add->right = mkconst(nullptr, 0);
        }
        ExprNode *d = newnode(OP_DEREF);
        d->left = binary(add);
        n = unary(d);
        expect(T_RBRACK);
        parserun().expr.opcount += 2;
        break;
      }
      case T_DOT: {
        // A member of a structure value (a call's result, an assignment, a
        // conditional or a comma, even one folded down to its last operand)
        // is a value too, never an object to assign or take the address of.
        bool value = (n->flags & NF_NOTLV) || n->op == OP_CALL || n->op == OP_ASSIGN || n->op == OP_COND ||
                     n->op == OP_COMMA;
        // value has to be computed before this call, because addrarms clears NF_NOTLV on the
        // operand and member returns a new access.
        n = member(addrarms(n));
        if (value) n->flags |= NF_NOTLV;
        break;
      }
      case T_ARROW:
        n = member(n);
        break;
      case T_LPAREN:
        n = call(n);
        break;
      case T_INC: case T_DEC: {
        ExprNode *p = newnode(t.code == T_INC ? OP_POSTINC : OP_POSTDEC);
        p->left = n;
        p->right = mkconst(nullptr, 1);
        n = assignment(p);
        parserun().expr.opcount++;
        break;
      }
      default:
        pushback();
        return n;
    }
  }
}

// prev is the operator this operand belongs to and matters for integer constants under a minus.
// Null means that no operand starts here, with the token pushed back. Each level is counted in
// exprnest, so deep nesting stops at the limit.
ExprNode *unaryexpr(int prev) {
  NestLevel level(my().exprnest);
  nestlimit(level, MAXEXPRDEPTH, "expression");
  LexToken t = nexttoken();
  ExprNode *n = nullptr;
  switch (t.code) {
    case T_STRING: {
      Literal *l = (Literal *)t.value;
      n = newnode(OP_LEAF);
      n->kind = LK_LIT;
      n->lit = l;
      // A wide string is an array of int, the wide character type.
      n->type = newtype(TY_ARRAY, l->wide ? ty_int() : parserun().opts.u ? ty_uchar() : ty_char());
      // The length of a wide string is in bytes, four to a character: a wide "ab" has length 8 and
      // dimension 8 / 4 + 1 = 3, the same as the narrow one with length 2. The added one is the
      // terminating null.
      n->type->dim = l->wide ? (uint32_t)l->length / 4 + 1 : (uint32_t)l->length + 1;
      break;
    }
    case C_FLOAT: case C_DOUBLE:
      n = newnode(OP_LEAF);
      n->kind = LK_LIT;
      n->lit = (Literal *)t.value;
      n->type = t.code == C_FLOAT ? ty_float() : ty_double();
      break;
    case C_INT: case C_UINT: case C_LONG: case C_ULONG: {
      n = mkconst(nullptr, (int32_t)(uint32_t)t.value);
      TypeRec *types[] = {ty_int(), ty_uint(), ty_long(), ty_ulong()};
      n->type = types[t.code - C_INT];
      // 32768 does not fit a 16-bit int and becomes long, and 2147483648 becomes unsigned long.
      // Directly under a minus the type stays, so that -32768 is an int and -2147483648 a long.
      if (prev != OP_NEG) {
        if (t.code == C_LONG && (uint32_t)n->value == 0x80000000u) n->type = ty_ulong();
        else if (t.code == C_INT && n->value == 0x8000) n->type = ty_long();
      }
      break;
    }
    case T_IDENT:
      n = identifier(t);
      break;
    case T_LPAREN:
      if (ExprNode *c = typename_()) {
        ExprNode *e = unaryexpr(0);
        if (!e) {
          report("missing expression");
          e = mkconst(nullptr, 0);
        }
        c->left = e;
        bool asmcall = e->op == OP_CALL && e->left->op == OP_LEAF && (e->left->kind & LK_SYM) &&
                       namelen(e->left->sym) == 4 && memcmp(namechars(e->left->sym), "_asm", 4) == 0;
        // A cast of an _asm call sets the type of its result and converts nothing.
        if (asmcall) {
          e->type = c->type;
          return e;
        }
        return cast(c);
      }
      n = expr(0);
      if (!n) {
        report("invalid expression");
        n = mkconst(nullptr, 0);
      }
      expect(T_RPAREN);
      break;
    case T_INC: case T_DEC: {
      // ++x is built as x += 1, with the same assignment builder that postfix uses.
      ExprNode *a = newnode(t.code == T_INC ? OP_ADDASG : OP_SUBASG);
      a->left = unaryexpr(0);
      parserun().expr.opcount++;
      if (!a->left) {
        report("missing expression");
        return mkconst(nullptr, 0);
      }
      a->right = mkconst(nullptr, 1);
      n = assignment(a);
      break;
    }
    case T_NOT: case T_COMPL: case T_MINUS: case T_STAR: case T_AMP: {
      // Clearing 0x40 turns the token's binary code into the unary one: minus is 0x62 and OP_NEG
      // is 0x22.
      int op = t.code & ~0x40;
      ExprNode *u = newnode(op);
      u->left = unaryexpr(op);
      parserun().expr.opcount++;
      if (!u->left) {
        report("missing expression");
        return mkconst(nullptr, 0);
      }
      // Returns without going through postfix, since the operand has already taken its postfix
      // operators: -a[1] is -(a[1]).
      return unary(u);
    }
    case T_PLUS: {
      n = unaryexpr(T_PLUS);
      if (!n) {
        report("missing expression");
        return mkconst(nullptr, 0);
      }
      int code = n->type->code;
      if (code == TY_PTR || code > TY_DOUBLE) report("invalid arithmetic operand");
      else if (code < TY_INT || code == TY_BF32) n = convert(n, ty_int());
      // Unary plus leaves no node, so the flag is what keeps +x from being assigned to. Constants
      // stay unflagged, because constexpr_ would otherwise refuse +1.
      if (!isintconst(n) && !isrealconst(n)) n->flags |= NF_NOTLV;
      return n;
    }
    case K_SIZEOF:
      return sizeofexpr();
    default:
      pushback();
      return nullptr;
  }
  return postfix(n);
}

// ---------------------------------------------------------------- unary operators

ExprNode *addrarms(ExprNode *n) {
  // The address is taken inside the arms, so that (c ? a : b).m reads the member through c ? &a :
  // &b; for a comma it is the right operand whose address is taken.
  if (n->op == OP_COND) {
    n->mid = addrarms(n->mid);
    n->right = addrarms(n->right);
    n->type = n->mid->type;
    n->flags |= NF_NOTLV;
    return n;
  }
  if (n->op == OP_COMMA) {
    n->right = addrarms(n->right);
    n->type = n->right->type;
    n->flags |= NF_NOTLV;
    return n;
  }
  uint8_t vol = n->flags & NF_VOLATILE;
  // addressof would report a flagged operand as an invalid lvalue; for a member access a value is
  // allowed here, and postfix marks the result again.
  n->flags &= (uint8_t)~NF_NOTLV;
  ExprNode *a = newnode(OP_ADDR);
  a->left = n;
  parserun().expr.addressmode++;
  a = unary(a);
  parserun().expr.addressmode--;
  a->flags |= vol;
  return a;
}

static bool isregisterclass(int cls) { return cls == SC_REGISTER || cls == SC_REGARG; }

static ExprNode *addressof(ExprNode *u) {
  ExprNode *e = u->left;
  if (e->flags & NF_NOTLV) report("invalid lvalue");
  if (isbitfieldtype(e->type)) {
    report("invalid address type");
    u->type = newtype(TY_PTR, ty_int());
    return u;
  }
  // &*p is p itself. The pointer gets a type record of its own, so that a record shared with other
  // nodes is not changed.
  if (e->op == OP_DEREF) {
    ExprNode *p = e->left;
    TypeRec *t = newtype(TY_PTR, p->type->code == TY_PTR ? p->type->base : e->type);
    t->ptrmods = p->type->code == TY_PTR ? p->type->ptrmods : 0;
    p->type = t;
    if (parserun().expr.addressmode) p->flags &= (uint8_t)~NF_NOTLV;
    return p;
  }
  if (e->op != OP_LEAF) {
    // Only a member's access takes the place of a structure that a call or
    // an assignment yields; "&f()" and "&(a = b)" are no addresses of C.
    bool place = (e->op == OP_CALL || e->op == OP_ASSIGN) && isaggregate(e->type->code);
    if (!place || !parserun().expr.addressmode) report("invalid address expression");
    TypeRec *t = newtype(TY_PTR, e->type);
    t->ptrmods = defaultspace(0, DS_TARGET, e->type->code);
    u->type = t;
    return u;
  }
  if (!(e->kind & LK_MEM) || ((e->kind & LK_SYM) && isregisterclass(e->sym->cls))) {
    report("invalid address operand");
    TypeRec *t = newtype(TY_PTR, e->type);
    t->ptrmods = defaultspace(0, DS_TARGET, e->type->code);
    u->type = t;
    return u;
  }
  TypeRec *t = newtype(TY_PTR, e->type);
  uint16_t w = (e->kind & LK_SYM) ? e->sym->mods : 0;
  // An address taken by "&" sets one bit more, 0x400, than one needed just to reach a member.
  if (e->kind & LK_SYM) e->sym->flags |= parserun().expr.addressmode ? 0x10 : 0x410;
  t->ptrmods = defaultspace(w, DS_TARGET, e->type->code);
  // Without LK_MEM the leaf stands for the address of the object instead of its contents, so no
  // OP_ADDR node remains.
  e->kind &= (uint8_t)~LK_MEM;
  e->type = t;
  return e;
}

static ExprNode *indirection(ExprNode *u) {
  ExprNode *e = u->left;
  if (e->type->code == TY_ARRAY || e->type->code == TY_FUNC) decay(e);
  if (e->type->code != TY_PTR || e->type->base->code == TY_VOID) {
    report("invalid indirection operand");
    u->type = e->type;
    u->flags &= (uint8_t)~NF_NOTLV;
    return u;
  }
  TypeRec *target = (TypeRec *)underlying(e->type->base);
  uint16_t w = e->type->ptrmods;
  // This is the reverse of addressof: a leaf that stands for an address becomes the object again,
  // so *&x is x. Other operands keep the dereference node.
  if (e->op == OP_LEAF && !(e->kind & LK_MEM) && ((w & M_FUNC) || !(w & 0xC0FF))) {
    e->kind |= LK_MEM;
    e->type = target;
    e->flags &= (uint8_t)~(NF_RETYPED | NF_NOTLV);
    return e;
  }
  u->type = target;
  u->flags &= (uint8_t)~NF_NOTLV;
  return u;
}

// Types and simplifies a unary node whose operand is in place. The result may be a different node
// than u, so callers have to go on with the one returned.
ExprNode *unary(ExprNode *u) {
  // The operand of "&" is left alone, since a known value put in its place would have no address.
  if (u->op != OP_ADDR) u->left = operand(u->left);
  ExprNode *e = u->left, *r = u;
  switch (u->op) {
    case OP_NEG:
      u->type = promote(e->type, 0);
      if (e->type->code > TY_DOUBLE) report("invalid operand type");
      if (e->op == OP_NEG) {
        r = e->left;
        r->flags |= NF_NOTLV;
      } else if (e->op == OP_SUB) {
        ExprNode *l = e->left;
        e->left = e->right;
        e->right = l;
        r = e;
      } else if (isintconst(e)) {
        // Negating in unsigned arithmetic keeps the lowest value, 0x80000000, from overflowing; it
        // gives itself.
        e->value = (int32_t)(0u - (uint32_t)e->value);
        e->type = u->type;
        r = e;
      } else if (isrealconst(e)) {
        r = mkreal(e, -realvalue(e), e->type);
      }
      break;
    case OP_COMPL:
      u->type = promote(e->type, 0);
      if (e->type->code > CODE_INTEGRAL) report("invalid operand type");
      if (e->op == OP_COMPL) {
        r = e->left;
        r->flags |= NF_NOTLV;
      } else if (isintconst(e)) {
        e->value = ~e->value;
        r = e;
      }
      break;
    case OP_ADDR:
      r = addressof(u);
      break;
    case OP_DEREF:
      r = indirection(u);
      break;
    case OP_NOT:
      u->type = ty_int();
      if (isintconst(e)) {
        r = mkconst(e, e->value == 0);
      } else if (ExprNode *t = testexpr(&u->left)) {
        r = negcond(t);
        r->type = ty_int();
      } else {
        report("invalid operand type");
      }
      break;
    default:
      break;
  }
  markops(r, 0);
  return r;
}

// ---------------------------------------------------------------- constant expressions

void checkzero(const ExprNode *n) {
  if (!n) return;
  if (n->op == OP_LEAF) {
    if (n->kind & (LK_ZDIV | LK_ZMOD)) {
      const LexToken *was = parserun().diag.cur;
      parserun().diag.cur = n->pos;
      report(n->kind & LK_ZDIV ? "zero divide" : "zero modulus");
      parserun().diag.cur = was;
    }
    return;
  }
  checkzero(n->left);
  checkzero(n->mid);
  checkzero(n->right);
}

// Returns 0 only if no expression was read, which is reported unless mode is 0; mode 2 is the one
// for "#if". An expression that is not constant is reported and still returns 1, with a result of
// 1, so callers can go on.
int constexpr_(long *result, int mode) {
  // "#if" replaces const variables by their values even under -nc.
  int nosubst = parserun().expr.nosubst, ncsuspended = parserun().expr.ncsuspended;
  if (mode == 2) {
    parserun().expr.nosubst = 0;
    parserun().expr.ncsuspended = 1;
  }
  ExprNode *n = assignexpr();
  if (n) n = operand(n);
  // Both settings are put back before any return, so the parse of an "#if" operand does not affect
  // the code around it.
  parserun().expr.nosubst = nosubst;
  parserun().expr.ncsuspended = ncsuspended;
  if (!n) {
    if (mode) report("missing expression");
    *result = 0;
    return 0;
  }
  if (!isintconst(n) || (n->flags & NF_NOTLV)) {
    checkzero(n);
    report("invalid constant expression");
    *result = 1;
    return 1;
  }
  *result = n->value;
  return 1;
}
