// The help words of the source views: C keywords, preprocessor directives,
// the C library and the assembler's directives, with their help lookups.
#include <cctype>
#include <cstring>

#include "model/hooks.h"
#include "sim/opcodes.h"
#include "winapi.h"

// Recognises a word from a source view and, on request, shows help for it. The C, preprocessor,
// library and assembler lookups each search a constant table and answer the length of the matched
// word, or 0 when it is not theirs, so a caller can test a word with show at 0. C keywords go
// straight to a help file popup, while library functions and assembler directives put their text
// in a box through this hook. With the hook null no box appears and its answer counts as 0.
// Mnemonics are looked up in the simulator's own list instead, and that lookup answers an index,
// not a length.
int (*helpmessage)(void *owner, const char *caption, const char *const *texts);

namespace {

struct Word {
  // The topic number handed to the help file, where 0 means that there is no topic to open. Words
  // may share one, as if and else share 1.
  int context;
  // Compared exactly, case included, so a row must be spelled as the source spells it: "While"
  // does not find "while".
  const char *word;
  const char *text;
};

// Adjacent string literals join into one, so a row written as STMT and a sentence holds a single
// text: heading, empty line, sentence. No comma may come between them, or the sentence would
// become a further initialiser.
#define STMT "C Statement\n\n"
#define TYPE "C Type\n\n"
#define STORE "C Storage Class\n\n"

// Searched from the first row to the last, so the alphabetical order is only for the reader. The
// context numbers must agree with the topics of CPOP.HLP, whatever place a row has.
const Word ckeywords[] = {
    {14, "auto", STORE "Automatic variable, local to its block"},
    {8, "break", STMT "Leave the innermost loop or switch"},
    {3, "case", STMT "Label of a switch alternative"},
    {18, "char", TYPE "Character, one byte"},
    {28, "const", TYPE "Qualifier: the object is not modified"},
    {9, "continue", STMT "Go on with the next turn of the loop"},
    {4, "default", STMT "Label of the switch alternative taken when no case matches"},
    {6, "do", STMT "Loop tested after its body"},
    {23, "double", TYPE "Double precision floating point"},
    {1, "else", STMT "Alternative of an if statement"},
    {26, "enum", TYPE "Enumeration of named constants"},
    {12, "extern", STORE "Declared here, defined elsewhere"},
    {22, "float", TYPE "Single precision floating point"},
    {7, "for", STMT "Loop with initialisation, test and step"},
    {10, "goto", STMT "Jump to a label of the function"},
    {1, "if", STMT "Conditional statement"},
    {20, "int", TYPE "Integer of the machine's word size"},
    {21, "long", TYPE "Long integer"},
    {15, "register", STORE "Variable kept in a register"},
    {11, "return", STMT "Leave the function, with a value"},
    {19, "short", TYPE "Short integer"},
    {29, "signed", TYPE "Signed integer modifier"},
    {31, "sizeof", STMT "Size in bytes of an object or type"},
    {13, "static", STORE "Variable with static storage, or internal linkage"},
    {24, "struct", TYPE "Structure of members"},
    {2, "switch", STMT "Multiway branch on an integer value"},
    {16, "typedef", STORE "Name for a type"},
    {25, "union", TYPE "Members sharing one storage"},
    {30, "unsigned", TYPE "Unsigned integer modifier"},
    {17, "void", TYPE "No value"},
    {32, "volatile", TYPE "Qualifier: the object may change outside the program"},
    {5, "while", STMT "Loop tested before its body"},
};

#define PP "Preprocessor Directive\n\n"
// The '#' belongs to the word, so "define" alone or "# define" with a blank finds nothing. Context
// is 0 throughout: a match answers its length and opens no popup.
const Word ppwords[] = {
    {0, "#define", PP}, {0, "#elif", PP},    {0, "#else", PP}, {0, "#endif", PP},  {0, "#if", PP},   {0, "#ifdef", PP},
    {0, "#ifndef", PP}, {0, "#include", PP}, {0, "#line", PP}, {0, "#pragma", PP}, {0, "#undef", PP},
};

struct LibWord {
  // The topic number in CLIB.HLP. It is stored, not derived from the row's position, so a row put
  // in between leaves the other topics alone.
  int context;
  // Ends in a blank or a star because the name follows directly: "int " and "abs", "void *" and
  // "calloc". It is empty where no return type is to be shown, as for max or va_arg.
  const char *ret;
  const char *name;
  // The parameter list with its parentheses and with colour codes around the type words, ready to
  // be shown as it stands.
  const char *args;
  const char *text;
};

// Type words carry colour code 5, names colour code 1.
#define T(x) "\x01\x05" x "\x01\x01"
// T keeps its codes in literals of their own because a hex escape takes in every hex digit that
// follows: written together, "\x05" and "double" would begin with the escape \x05d. These short
// macros stay defined to the end of the file, so code below cannot use T, D, I, S or V as names,
// and headers have to be included above.
#define D T("double")
#define I T("int")
// The star stands behind the type's closing colour code and so has the colour of names. The
// parameter name follows without a blank: CS "s" reads const char *s, and S "*end" reads char
// **end.
#define CS T("const char") " *"
#define S T("char") " *"
#define V T("void")
#define SZ T("size_t")

// Found by exact name in a full scan, so a row may stand anywhere. Only the first row of a name
// could ever be reached, so names must stay unique.
const LibWord clib[] = {
    {1, "", "_asm", "(<string constant>)", "Generate Inline Assembly Code"},
    {2, "void ", "abort", "(" V ")", "Abort Program Execution"},
    {3, "int ", "abs", "(" I " i)", "Absolute value of an integer"},
    {4, "double ", "acos", "(" D " x)", "Arc cosine"},
    {5, "double ", "asin", "(" D " x)", "Arc sine"},
    {6, "double ", "atan", "(" D " x)", "Arc tangent"},
    {7, "double ", "atan2", "(" D " y, " D " x)", "Arc tangent of y/x"},
    {8, "double ", "atof", "(" CS "s)", "Convert a text to a double"},
    {9, "int ", "atoi", "(" CS "s)", "Convert a text to an int"},
    {10, "long ", "atol", "(" CS "s)", "Convert a text to a long"},
    {11, "void *", "calloc", "(" SZ " n, " SZ " size)", "Allocate zeroed memory"},
    {12, "double ", "ceil", "(" D " x)", "Smallest integral value not below x"},
    {13, "double ", "cos", "(" D " x)", "Cosine"},
    {14, "double ", "cosh", "(" D " x)", "Hyperbolic cosine"},
    {15, "div_t ", "div", "(" I " num, " I " den)", "Quotient and remainder"},
    {16, "void ", "exit", "(" I " status)", "End the program"},
    {17, "double ", "exp", "(" D " x)", "Exponential"},
    {18, "double ", "fabs", "(" D " x)", "Absolute value of a double"},
    {19, "double ", "floor", "(" D " x)", "Largest integral value not above x"},
    {20, "double ", "fmod", "(" D " x, " D " y)", "Floating point remainder"},
    {21, "void ", "free", "(" V " *p)", "Free allocated memory"},
    {22, "double ", "frexp", "(" D " x, " I " *exp)", "Split into mantissa and exponent"},
    {23, "int ", "getchar", "(" V ")", "Read a character"},
    {24, "char *", "gets", "(" S "s)", "Read a line"},
    {25, "int ", "isalnum", "(" I " c)", "Test for a letter or digit"},
    {26, "int ", "isalpha", "(" I " c)", "Test for a letter"},
    {27, "int ", "iscntrl", "(" I " c)", "Test for a control character"},
    {28, "int ", "isdigit", "(" I " c)", "Test for a decimal digit"},
    {29, "int ", "isgraph", "(" I " c)", "Test for a printing character other than space"},
    {30, "int ", "islower", "(" I " c)", "Test for a lower case letter"},
    {31, "int ", "isprint", "(" I " c)", "Test for a printing character"},
    {32, "int ", "ispunct", "(" I " c)", "Test for a punctuation character"},
    {33, "int ", "isspace", "(" I " c)", "Test for white space"},
    {34, "int ", "isupper", "(" I " c)", "Test for an upper case letter"},
    {35, "int ", "isxdigit", "(" I " c)", "Test for a hexadecimal digit"},
    {36, "long ", "labs", "(" T("long") " l)", "Absolute value of a long"},
    {37, "double ", "ldexp", "(" D " x, " I " exp)", "Multiply by a power of two"},
    {38, "ldiv_t ", "ldiv", "(" T("long") " num, " T("long") " den)", "Long quotient and remainder"},
    {39, "double ", "log", "(" D " x)", "Natural logarithm"},
    {40, "double ", "log10", "(" D " x)", "Decimal logarithm"},
    {41, "void ", "longjmp", "(" T("jmp_buf") " env, " I " val)", "Return to a saved context"},
    {42, "void *", "malloc", "(" SZ " size)", "Allocate memory"},
    {43, "", "max", "(a, b)", "Greater of two values"},
    {44, "void *", "memchr", "(" T("const void") " *s, " I " c, " SZ " n)", "Find a byte in memory"},
    {45, "int ", "memcmp", "(" T("const void") " *a, " T("const void") " *b, " SZ " n)", "Compare memory"},
    {46, "void *", "memcpy", "(" V " *d, " T("const void") " *s, " SZ " n)", "Copy memory"},
    {47, "void *", "memmove", "(" V " *d, " T("const void") " *s, " SZ " n)", "Copy overlapping memory"},
    {48, "void *", "memset", "(" V " *s, " I " c, " SZ " n)", "Fill memory"},
    {49, "", "min", "(a, b)", "Smaller of two values"},
    {50, "double ", "modf", "(" D " x, " D " *ip)", "Split into integral and fractional parts"},
    {51, "double ", "pow", "(" D " x, " D " y)", "x raised to the power y"},
    {52, "int ", "printf", "(" CS "format, ...)", "Formatted output"},
    {53, "int ", "putchar", "(" I " c)", "Write a character"},
    {54, "int ", "puts", "(" CS "s)", "Write a line"},
    {55, "int ", "rand", "(" V ")", "Pseudo-random number"},
    {56, "void *", "realloc", "(" V " *p, " SZ " size)", "Resize allocated memory"},
    {57, "void *", "sbreak", "(" I " size)", "Extend the heap"},
    {58, "int ", "scanf", "(" CS "format, ...)", "Formatted input"},
    {59, "int ", "setjmp", "(" T("jmp_buf") " env)", "Save the context for longjmp"},
    {60, "double ", "sin", "(" D " x)", "Sine"},
    {61, "double ", "sinh", "(" D " x)", "Hyperbolic sine"},
    {62, "int ", "sprintf", "(" S "s, " CS "format, ...)", "Formatted output to a text"},
    {63, "double ", "sqrt", "(" D " x)", "Square root"},
    {64, "void ", "srand", "(" T("unsigned") " seed)", "Seed the pseudo-random numbers"},
    {65, "int ", "sscanf", "(" CS "s, " CS "format, ...)", "Formatted input from a text"},
    {66, "char *", "strcat", "(" S "d, " CS "s)", "Append a text"},
    {67, "char *", "strchr", "(" CS "s, " I " c)", "Find a character"},
    {68, "int ", "strcmp", "(" CS "a, " CS "b)", "Compare texts"},
    {69, "char *", "strcpy", "(" S "d, " CS "s)", "Copy a text"},
    {70, "size_t ", "strcspn", "(" CS "s, " CS "set)", "Length of the prefix without characters of a set"},
    {71, "size_t ", "strlen", "(" CS "s)", "Length of a text"},
    {72, "char *", "strncat", "(" S "d, " CS "s, " SZ " n)", "Append at most n characters"},
    {73, "int ", "strncmp", "(" CS "a, " CS "b, " SZ " n)", "Compare at most n characters"},
    {74, "char *", "strncpy", "(" S "d, " CS "s, " SZ " n)", "Copy at most n characters"},
    {75, "char *", "strpbrk", "(" CS "s, " CS "set)", "Find a character of a set"},
    {76, "char *", "strrchr", "(" CS "s, " I " c)", "Find the last occurrence of a character"},
    {77, "size_t ", "strspn", "(" CS "s, " CS "set)", "Length of the prefix of characters of a set"},
    {78, "char *", "strstr", "(" CS "s, " CS "sub)", "Find a text in a text"},
    {79, "double ", "strtod", "(" CS "s, " S "*end)", "Convert a text to a double"},
    {80, "long ", "strtol", "(" CS "s, " S "*end, " I " base)", "Convert a text to a long"},
    {81, "unsigned long ", "strtoul", "(" CS "s, " S "*end, " I " base)", "Convert a text to an unsigned long"},
    {82, "double ", "tan", "(" D " x)", "Tangent"},
    {83, "double ", "tanh", "(" D " x)", "Hyperbolic tangent"},
    {84, "int ", "tolower", "(" I " c)", "Convert to lower case"},
    {85, "int ", "toupper", "(" I " c)", "Convert to upper case"},
    {86, "", "va_arg", "(" T("va_list") " ap, type)", "Next variable argument"},
    {87, "void ", "va_end", "(" T("va_list") " ap)", "End the variable arguments"},
    {88, "void ", "va_start", "(" T("va_list") " ap, last)", "Start the variable arguments"},
};

struct DirWord {
  // Written in lower case, because asmdirhelp lowers the word before it compares. A capital here
  // would make the row impossible to find.
  const char *word;
  const char *syntax;
  const char *text;
};

// Rows must stay ordered by first letter, since asmdirhelp gives up at the first row whose letter
// lies beyond the word's. Within a letter the order is free, as xrefb before xref.b shows. A size
// suffix is part of the word: dc.b has its own row beside dc.
const DirWord asmdirs[] = {
    {"abs", nullptr, "Absolute Section"},
    {"align", "align <expression>", "Align next instruction"},
    {"base", "base <expression>", "Default base for constants"},
    {"bsct", nullptr, "Switch to .bsct section"},
    {"bss", nullptr, "Switch to .bss section"},
    {"clist", "clist [on|off]", "List conditional code"},
    {"dc", "dc[.size] <expression>,...", "Define constants"},
    {"dc.b", "dc.b <expression>,...", "Define byte constants"},
    {"dc.l", "dc.l <expression>,...", "Define long constants"},
    {"dc.w", "dc.w <expression>,...", "Define word constants"},
    {"dcb", "dcb[.size] <count>,<value>", "Define a block of constants"},
    {"dcb.b", "dcb.b <count>,<value>", "Define a block of bytes"},
    {"dcb.l", "dcb.l <count>,<value>", "Define a block of longs"},
    {"dcb.w", "dcb.w <count>,<value>", "Define a block of words"},
    {"dlist", "dlist [on|off]", "List the expansion of dc directives"},
    {"ds.b", "ds.b <count>", "Reserve bytes"},
    {"ds.l", "ds.l <count>", "Reserve longs"},
    {"ds.w", "ds.w <count>", "Reserve words"},
    {"else", nullptr, "Alternative of a conditional block"},
    {"elsec", nullptr, "Alternative of a conditional block"},
    {"end", nullptr, "End of the source"},
    {"endc", nullptr, "End of a conditional block"},
    {"endif", nullptr, "End of a conditional block"},
    {"endm", nullptr, "End of a macro definition"},
    {"equ", "<label> equ <expression>", "Give a label a constant value"},
    {"even", nullptr, "Align on an even address"},
    {"fail", "fail <text>", "Report an error"},
    {"fcb", "fcb <expression>,...", "Define byte constants"},
    {"fcc", "fcc <string>", "Define a character string"},
    {"fdb", "fdb <expression>,...", "Define word constants"},
    {"hilo", nullptr, "Big endian byte order"},
    {"if", "if <expression>", "Assemble when the expression is not zero"},
    {"ifc", "ifc <string>,<string>", "Assemble when the strings are equal"},
    {"ifeq", "ifeq <expression>", "Assemble when the expression is zero"},
    {"ifge", "ifge <expression>", "Assemble when the expression is not negative"},
    {"ifgt", "ifgt <expression>", "Assemble when the expression is positive"},
    {"ifle", "ifle <expression>", "Assemble when the expression is not positive"},
    {"iflt", "iflt <expression>", "Assemble when the expression is negative"},
    {"ifnc", "ifnc <string>,<string>", "Assemble when the strings differ"},
    {"ifne", "ifne <expression>", "Assemble when the expression is not zero"},
    {"include", "include \"<file>\"", "Include a source file"},
    {"list", nullptr, "Turn the listing on"},
    {"macro", "<name>: macro", "Start a macro definition"},
    {"mexit", nullptr, "Leave a macro expansion"},
    {"mlist", "mlist [on|off]", "List macro expansions"},
    {"nol", nullptr, "Turn the listing off"},
    {"nolist", nullptr, "Turn the listing off"},
    {"nopage", nullptr, "No page breaks in the listing"},
    {"offset", "offset <expression>", "Define offsets without code"},
    {"org", "org <expression>", "Set the location counter"},
    {"page", nullptr, "Start a new listing page"},
    {"plen", "plen <expression>", "Page length of the listing"},
    {"rmb", "rmb <count>", "Reserve bytes"},
    {"section", "<name>: section [<attributes>]", "Define a section"},
    {"set", "<label> set <expression>", "Give a label a value that may change"},
    {"spc", "spc <count>", "Blank lines in the listing"},
    {"switch", "switch <section>", "Switch to a section"},
    {"tabs", "tabs <expression>", "Tab width of the listing"},
    {"title", "title <string>", "Title of the listing"},
    {"ttl", "ttl <string>", "Title of the listing"},
    {"xdef", "xdef <symbol>,...", "Make symbols public"},
    {"xref", "xref <symbol>,...", "Declare external symbols"},
    {"xrefb", "xrefb <symbol>,...", "Declare external symbols in the zero page"},
    {"xref.b", "xref.b <symbol>,...", "Declare external byte symbols"},
    {"xref.l", "xref.l <symbol>,...", "Declare external long symbols"},
    {"xref.w", "xref.w <symbol>,...", "Declare external word symbols"},
    {"zpage", nullptr, "Zero page section"},
};

// Answers a pointer into the constant table, which stays valid for the whole run and is not to be
// freed, or null when no row matches.
const Word *findword(const Word *rows, size_t n, const char *word) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(rows[i].word, word) == 0) return &rows[i];
  return nullptr;
}

// The pieces come as an array closed by a null pointer. What the hook answers is passed back;
// clibhelp takes a nonzero value as the wish to see the help file too.
int showbox(void *owner, const char *caption, const char *const *texts) {
  return helpmessage ? helpmessage(owner, caption, texts) : 0;
}

// The word lower-cased into a 512-byte buffer; false when it does not fit.
bool lowered(const char *word, char *buf) {
  size_t n = strlen(word);
  // 511 characters and the terminating zero just fill the buffer, so 512 is already too long.
  if (n >= 512) return false;
  // The loop runs to n inclusive and so copies the terminating zero as well. The cast is needed
  // because tolower is only defined for unsigned char values and EOF; a plain char above 127 may
  // be negative.
  for (size_t i = 0; i <= n; i++) buf[i] = (char)tolower((unsigned char)word[i]);
  return true;
}

}  // namespace

// Finds the word in its exact spelling and answers its length: "while" gives 5, "While" gives 0.
// The length does not depend on whether the popup could be opened, as the result of WinHelp is not
// looked at.
int cwordhelp(const char *word, void *window, int show) {
  const Word *w = findword(ckeywords, sizeof ckeywords / sizeof *ckeywords, word);
  if (!w) return 0;
  if (show && w->context) WinHelp((HWND)window, "CPOP.HLP", HELP_CONTEXTPOPUP, (ULONG_PTR)w->context);
  return (int)strlen(word);
}

// Works as cwordhelp does, on the directive table: "#define" answers 7. The context test is what
// keeps WinHelp from being called with topic 0.
int ppwordhelp(const char *word, void *window, int show) {
  const Word *w = findword(ppwords, sizeof ppwords / sizeof *ppwords, word);
  if (!w) return 0;
  if (show && w->context) WinHelp((HWND)window, "CPOP.HLP", HELP_CONTEXTPOPUP, (ULONG_PTR)w->context);
  return (int)strlen(word);
}

// Bit 2 of flags (value 4) skips the box and goes straight to the help file. Without it the box
// comes first, and the file opens only when the box answers nonzero. With show at 0 the flags have
// no effect and the call is a pure test.
int clibhelp(const char *word, void *window, int show, int flags) {
  for (const LibWord &l : clib) {
    if (strcmp(l.name, word) != 0) continue;
    if (show) {
      int more = 0;
      if (!(flags & 4)) {
        // For abs the pieces read "int ", "abs", "(int i)", an empty line and the description,
        // with a colour code before each of the first three. The array lives on the stack, so the
        // hook may use it only during the call.
        const char *texts[] = {"\x01\x05", l.ret, "\x01\x06", l.name, "\x01\x01", l.args, "\n\n", l.text, nullptr};
        more = showbox(window, "Library Function", texts);
      }
      if ((flags & 4) || more) WinHelp((HWND)window, "CLIB.HLP", HELP_CONTEXT, (ULONG_PTR)l.context);
    }
    return (int)strlen(word);
  }
  return 0;
}

// Case does not matter here, unlike for the C words: "DC.B" is lowered to "dc.b" and answers 4. A
// word of 512 characters or more is no directive and answers 0.
int asmdirhelp(const char *word, void *window, int show) {
  char buf[512];
  if (!lowered(word, buf)) return 0;
  for (const DirWord &d : asmdirs) {
    // This early end relies on the table's order by first letter. An empty word ends here at the
    // first row, since 'a' is greater than its terminating zero.
    if (d.word[0] > buf[0]) break;
    if (strcmp(d.word, buf) != 0) continue;
    if (show) {
      // The box shows the lowered word, not the spelling of the source. As buf is local, the hook
      // must not keep this pointer after it returns.
      const char *texts[] = {"\n\n", "\x01\x01", buf, "\x01\x05", d.text, nullptr};
      showbox(window, "Assembler Directive", texts);
    }
    return (int)strlen(word);
  }
  return 0;
}

// The mnemonics the disassembler and the line assembler know, with their
// record (".") and overflow ("o") forms: the index in the mnemonic list.
int mnemhelp(const char *word) {
  char buf[512];
  // The empty word is turned away here, so findmnemonic is not asked for an empty name.
  if (!lowered(word, buf) || !*buf) return 0;
  size_t n = strlen(buf);
  // The dot goes first because it stands behind the 'o': "addo." becomes "addo". The length test
  // keeps a lone "." from shrinking to nothing, and n is lowered along with the text so that the
  // 'o' test below sees the new last character.
  if (n > 1 && buf[n - 1] == '.') buf[--n] = 0;
  // The name is tried with its 'o' before that letter is cut, so a mnemonic that itself ends in
  // 'o' is found as it is. Index 0 counts as not found.
  if (int i = findmnemonic(buf)) return i;
  if (n > 1 && buf[n - 1] == 'o') {
    // Only one 'o' is taken off, and only after the longer name has failed: if "addo" is not
    // listed, "add" is looked up and its index, or 0, is the answer.
    buf[n - 1] = 0;
    return findmnemonic(buf);
  }
  return 0;
}
