// Integer, real, character and string constants of the lexer.
#include <cstring>
#include <string>

#include "lexer.h"
#include "parserun.h"

// Converts the spelling of a constant into a lexer token. Integer and character constants put
// their value straight into the token, while reals and strings hand their bytes to addliteral and
// keep its result. Characters and strings share one escape decoder. A string is begun with
// stringbuffer, extended with appendstring for joined strings and closed with finishstring;
// decodestring does all this for a single token. The buffers and their wide flags live in the
// parser run's state and are paired by index. convertnumber picks the base or passes the text to
// convertreal, which scales by the decimal exponent here.
double scaleten(double value, int exponent) {
  static const double powers[8] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128};
  if (value == 0) return value;
  // Negating as unsigned also works for the smallest int, whose positive counterpart does not fit
  // in an int.
  unsigned magnitude = exponent < 0 ? 0u - (unsigned)exponent : (unsigned)exponent;
  // Bit i of the exponent stands for 10 to the power 2^i: exponent 13 is 1 + 4 + 8, so the value
  // is scaled by 1e1, 1e4 and 1e8.
  for (int i = 0; i < 8; i++)
    if (magnitude & (1u << i)) value = exponent < 0 ? value / powers[i] : value * powers[i];
  // What lies above the low eight bits counts steps of 256: 300 is 44 + 256, so this loop runs
  // once.
  for (unsigned k = magnitude >> 8; k > 0; k--) value = exponent < 0 ? value / 1e256 : value * 1e256;
  return value;
}

static inline bool isdigit10(char c) { return c >= '0' && c <= '9'; }

static inline int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of a digit in the base, or -1.
static inline int digitvalue(char c, int base) {
  // A digit too large for the base ends the number, so 09 stops at the 9, which the suffix check
  // then refuses.
  int d = hexdigit(c);
  return d >= 0 && d < base ? d : -1;
}

// Reads one character of a character constant or string from p (before
// end); escapes are decoded. Returns where the next character starts.
static const char *character(const char *p, const char *end, uint32_t &value) {
  // A backslash that is the last character has nothing to escape and stands for itself.
  if (*p != '\\' || p + 1 >= end) {
    value = (unsigned char)*p;
    return p + 1;
  }
  char c = p[1];
  if (c == 'x' || c == 'X') {
    const char *q = p + 2;
    uint32_t v = 0;
    bool large = false;
    int d;
    if (q >= end || hexdigit(*q) < 0) report("invalid hexadecimal character");
    for (; q < end && (d = hexdigit(*q)) >= 0; q++) {
      v = v * 16 + (uint32_t)d;
      if (v > 0x0FFFFFFF && !large) {
        report("hexadecimal constant too large");
        large = true;
      }
    }
    value = v;
    return q;
  }
  if (c >= '0' && c <= '7') {
    const char *q = p + 1;
    uint32_t v = 0;
    // Takes at most three digits: \1234 is the character 0123 (83) followed by an ordinary 4.
    for (int i = 0; i < 3 && q < end && *q >= '0' && *q <= '7'; i++, q++) v = v * 8 + (uint32_t)(*q - '0');
    value = v;
    return q;
  }
  static const char from[] = "\"'?\\abfnrtv";
  static const char to[] = "\"'?\\\a\b\f\n\r\t\v";
  // The test of c matters because strchr also finds the terminating zero, so a zero byte would
  // pass for a known escape. The two tables run in parallel: n is at index 7 in both.
  if (const char *k = c ? strchr(from, c) : nullptr) {
    value = (unsigned char)to[k - from];
    return p + 2;
  }
  // An unknown escape keeps its backslash; the character follows as itself.
  value = '\\';
  return p + 1;
}

void convertchar(LexToken &token, const PpToken *pp) {
  const char *p = pp->text, *end = pp->text + pp->len;
  if (p < end && *p == 'L') p++;
  if (p < end) p++;   // the quote
  uint32_t value = 0;
  while (p < end && *p != '\'') {
    uint32_t c;
    p = character(p, end, c);
    // Several characters pack with the first one highest, so 'ab' gives 0x6162; beyond four, the
    // earliest are shifted out. An empty constant stays 0.
    value = value * 256 + (c & 0xFF);
  }
  // Plain char is signed unless the option says otherwise, so '\xFF' becomes -1. Packed constants
  // of 256 and more are left as they are.
  if (value < 256 && (value & 0x80) && !parserun().opts.unsignedchar) value |= 0xFFFFFF00u;
  token.code = C_INT;
  token.value = (int32_t)value;
}

// The literal of a string (and the strings joined to it) is built here
// first, so that only the finished literal enters the pool. Nested input
// switches each get their own. A wide string holds each character as the
// 4 bytes of an int, most significant first; a narrow string joined to a
// wide one widens.
struct ConstantsState {
  std::string scratch[4];
  bool scratchwide[4];
};
ConstantsState *make_part(ConstantsState *) { return new ConstantsState(); }
void drop_part(ConstantsState *s) { delete s; }
static ConstantsState &my() { return *parserun().constants; }

static void putwide(std::string &to, uint32_t c) {
  for (int shift = 24; shift >= 0; shift -= 8) to += (char)(c >> shift);
}

// The bytes of a string token, appended to to.
static void stringbytes(std::string &to, const PpToken *pp) {
  const char *p = pp->text, *end = pp->text + pp->len;
  // The flag is found from the buffer's position in the array, so to must be a reference that
  // stringbuffer returned, not a copy of it.
  bool &wide = my().scratchwide[&to - my().scratch];
  if (p < end && *p == 'L') {
    p++;
    if (!wide) {
      std::string narrow = to;
      to.clear();
      // Going through uint8_t keeps a byte such as 0xE9 from being sign-extended into the upper
      // three bytes.
      for (char c : narrow) putwide(to, (uint8_t)c);
      wide = true;
    }
  }
  if (p < end) p++;
  while (p < end && *p != '"') {
    uint32_t c;
    p = character(p, end, c);
    if (wide) putwide(to, c);
    else to += (char)c;
  }
}

std::string &stringbuffer(void) {
  int at = parserun().lex.switched < 4 ? parserun().lex.switched : 3;
  my().scratch[at].clear();
  my().scratchwide[at] = false;
  return my().scratch[at];
}

void appendstring(std::string &to, const PpToken *pp) { stringbytes(to, pp); }

void finishstring(LexToken &token, const std::string &bytes) {
  size_t n = bytes.size();
  bool wide = my().scratchwide[&bytes - my().scratch];
  if (n > 0xFFFF) {
    report("string constant too long");
    // The cut for wide strings is a multiple of 4 (65532, or 16383 characters), so the last
    // character is not split.
    n = wide ? 0xFFFC : 0xFFFF;
  }
  token.code = T_STRING;
  token.value = (intptr_t)addliteral(bytes.data(), n, wide);
}

void decodestring(LexToken &token, const PpToken *pp) {
  std::string &s = stringbuffer();
  stringbytes(s, pp);
  finishstring(token, s);
}

// Suffixes of an integer: at most one "u" and one "l", "ll" (or "L", "LL").
static bool intsuffix(const char *p, const char *end, bool &unsig) {
  bool l = false;
  unsig = false;
  while (p < end) {
    char c = *p;
    if ((c == 'u' || c == 'U') && !unsig) {
      unsig = true;
      p++;
    } else if ((c == 'l' || c == 'L') && !l) {
      l = true;
      p++;
      // The second l must have the case of the first: in "lL" the L comes round again, finds l
      // already set and fails.
      if (p < end && *p == c) p++;
    } else {
      return false;
    }
  }
  return true;
}

static void convertreal(LexToken &token, const char *s, const char *end) {
  const char *p = s;
  double value = 0;
  for (; p < end && isdigit10(*p); p++) value = value * 10 + (*p - '0');
  if (p < end && *p == '.') {
    double num = 0, den = 1;
    for (p++; p < end && isdigit10(*p); p++) {
      num = num * 10 + (*p - '0');
      den *= 10;
    }
    value += num / den;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || !isdigit10(*p)) {
      report("missing exponent in real");
    } else {
      int exponent = 0;
      for (; p < end && isdigit10(*p); p++)
        if (exponent <= 100000) exponent = exponent * 10 + (*p - '0');
      if (exponent > 310) report("exponent overflow in real");
      else if (exponent) value = scaleten(value, negative ? -exponent : exponent);
    }
  }
  token.code = C_DOUBLE;
  if (p < end && (*p == 'f' || *p == 'F')) {
    token.code = C_FLOAT;
    p++;
  } else if (p < end && (*p == 'l' || *p == 'L')) {
    p++;
  }
  if (p < end) report("bad real constant %.*s", (int)(end - s), s);
  if (parserun().opts.f && token.code == C_DOUBLE) token.code = C_FLOAT;
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  // Shifting stores the lowest byte first whatever the host's byte order. A float constant is
  // stored as the same 8 bytes; only the token code differs.
  for (int i = 0; i < 8; i++) bytes[i] = (uint8_t)(bits >> (8 * i));
  token.value = (intptr_t)addliteral(bytes, 8);
}

void convertnumber(LexToken &token, const PpToken *pp) {
  const char *s = pp->text, *end = pp->text + pp->len;
  size_t n = pp->len;
  int base;
  const char *p = s;
  // The prefix needs at least one character after it: a bare "0x" is read as octal 0 with the bad
  // suffix "x".
  if (n >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (n >= 3 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2;
    p += 2;
  } else if (memchr(s, '.', n) || memchr(s, 'e', n) || memchr(s, 'E', n)) {
    // Reached only after the hexadecimal prefix has been ruled out, so the E of 0x1E is not taken
    // for an exponent.
    convertreal(token, s, end);
    return;
  } else {
    base = s[0] == '0' ? 8 : 10;
  }
  uint32_t value = 0;
  bool large = false;
  for (int d; p < end && (d = digitvalue(*p, base)) >= 0; p++) {
    bool over;
    // Tests before the digit is added whether the result would pass 32 bits: in octal 0x1FFFFFFF *
    // 8 + 7 is exactly 0xFFFFFFFF, so anything larger overflows.
    switch (base) {
      case 8: over = value > 0x1FFFFFFF; break;
      case 10: over = (uint64_t)value * 10 + (uint64_t)d > 0xFFFFFFFFu; break;
      case 2: over = (value & 0x80000000u) != 0; break;
      default: over = value > 0x0FFFFFFF; break;
    }
    if (over && !large) {
      report("integer constant too large");
      large = true;
    }
    value = value * (uint32_t)base + (uint32_t)d;
  }
  bool unsig;
  if (!intsuffix(p, end, unsig)) report("bad integer constant %.*s", (int)n, s);
  // Without a u, 2147483648 becomes C_LONG, larger values C_UINT and smaller ones C_INT. An l
  // suffix is accepted but does not change the code.
  if (unsig) token.code = C_UINT;
  else if (value == 0x80000000u) token.code = C_LONG;
  else token.code = value & 0x80000000u ? C_UINT : C_INT;
  token.value = (int32_t)value;
}
