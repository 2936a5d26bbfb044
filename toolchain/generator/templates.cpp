// The operator template lists, in search order: one table of rows, each
// list a run of it.
#include "gen.h"

namespace {

// A row: left and right descriptor, flags, byte 3 (generator number, or
// 0x40 and a skip count) and the text or the generator's parameter.
#define T(l, r, text) {0x##l, 0x##r, 0x00, 0, text}
// Descriptors and flags are written as bare hex digits and pasted after 0x, so TF(42, 0A, 45, ...)
// gives 0x42, 0x0A and 0x45. matchoperand reads 0x00 to 0x0F as tests for a constant; in others,
// such as 0x42, the low digit is a type code and the high digit picks the operand classes through
// classmask. findtemplate passes over a row with TE_TESTONLY unless the node's type code is 0.
#define TF(l, r, f, text) {0x##l, 0x##r, 0x##f, 0, text}
// gen is a plain number, not pasted as hex. The G rows in the table carry 0x80 in their flags, as
// SKIP rows do, while T and TF rows leave that bit clear and byte 3 at 0. A new G row needs the
// bit too, and a generator number below 0x40, because findtemplate would take a larger one for a
// skip count.
#define G(l, r, f, gen, text) {0x##l, 0x##r, 0x##f, gen, text}
// When both descriptors fit, findtemplate jumps over the next n rows and goes on, so this row is
// never the result itself. In the remainder list the skip stands at index 18 with n 2: i becomes
// 20, the loop steps to 21, and the rows 48,41 and 48,42 are passed. n has six bits, so 63 is the
// limit, and it must be adjusted when rows are added or removed within its reach.
#define SKIP(l, r, n) {0x##l, 0x##r, 0x80, 0x40 | (n), ""}

// Generator parameters are bytes: parameter 0 is the empty text.
#define P0 ""
// In the and list, generators 6 and 8 come as two rows with the same descriptors: P1 with flags
// C4, then P0 with flags 80. The first fit wins, so in the other order the P0 row would hide the
// P1 row.
#define P1 "\1"
// Generator 6 serves the or, exclusive or and complement lists with the same left descriptors, 8D,
// 84 and 87; P2, P3 and P4 tell it which of the three it works for.
#define P2 "\2"
#define P3 "\3"
#define P4 "\4"

// findtemplate returns the first row that fits, so narrow constant tests must stand before wider
// rows. In the add list with left descriptor 48, the constant 5 fits 0D and gives F1i; 0x30000 is
// too large for 0D but has a zero low half, so 0E gives F1is; 0x12345 fits neither and is left to
// the row 48,48. Lists are found by position alone: adding or removing a row changes the count of
// its own list in templatelists and the offset of each later one.
const TemplateEntry rows[] = {
    // multiply
    T(42, 0D, "D4i L,R;E?7z?s?b L"), T(42, 48, "D4w L,R;E?7z?s?b L"), T(45, 0D, "D4i L,R;E?7z?s?h L"),
    T(45, 48, "D4w L,R;E?7z?s?h L"), T(48, 0D, "D4i L,R"), T(48, 48, "D4w L,R"),
    G(49, 49, 80, 7, "OKfmul"), T(4A, 4A, "OKdmul"),
    // divide
    T(41, 41, "D5 L,R"), T(41, 43, "D5 L,R"), T(41, 46, "D5 L,R"),
    T(42, 42, "D5u L,R"), T(42, 45, "D5u L,R"), T(42, 48, "D5u L,R"),
    T(43, 41, "D5 L,R"), T(43, 43, "D5 L,R"), T(43, 46, "D5 L,R"),
    T(45, 42, "D5u L,R"), T(45, 45, "D5u L,R"), T(45, 48, "D5u L,R"),
    T(46, 41, "D5 L,R"), T(46, 42, "D5 L,R"), T(46, 43, "D5 L,R"), T(46, 45, "D5 L,R"), T(46, 46, "D5 L,R"),
    T(46, 48, "D5u L,R"), T(48, 41, "D5u L,R"), T(48, 42, "D5u L,R"), T(48, 43, "D5u L,R"),
    T(48, 45, "D5u L,R"), T(48, 48, "D5u L,R"),
    G(49, 49, 80, 7, "OKfdiv"), T(4A, 4A, "OKddiv"),
    // remainder
#define RS "D5 r0,L,R;D4w r0,R;F2 L,r0"
#define RU "D5u r0,L,R;D4w r0,R;F2 L,r0"
    T(41, 41, RS), T(41, 43, RS), T(41, 46, RS),
    T(42, 42, RU), T(42, 45, RU), T(42, 48, RU),
    T(43, 41, RS), T(43, 43, RS), T(43, 46, RS),
    T(45, 42, RU), T(45, 45, RU), T(45, 48, RU),
    T(46, 41, RS), T(46, 42, RS), T(46, 43, RS), T(46, 45, RS), T(46, 46, RS),
    T(46, 48, RU), SKIP(48, 0F, 2),
    T(48, 41, RU), T(48, 42, RU), T(48, 43, RU), T(48, 45, RU), T(48, 48, RU),
#undef RS
#undef RU
    // add
    T(42, 0F, "F1i L,WR;E?7z?s?b L"), T(42, 48, "F1 L,R;E?7z?s?b L"), T(45, 0F, "F1i L,WR;E?7z?s?h L"),
    T(45, 48, "F1 L,R;E?7z?s?h L"), T(48, 0D, "F1i L,R"), T(48, 0E, "F1is L,SSUR"), T(48, 48, "F1 L,R"),
    G(49, 49, 80, 7, "OKfadd"), T(4A, 4A, "OKdadd"),
    // subtract
    T(42, 0D, "F2i L,R;E?7z?s?b L"), T(42, 48, "F2 L,R;E?7z?s?b L"), T(45, 0D, "F2i L,R;E?7z?s?h L"),
    T(45, 48, "F2 L,R;E?7z?s?h L"), T(48, 0D, "F2i L,R"), T(48, 0E, "F2is L,SSUR"), T(48, 48, "F2 L,R"),
    G(49, 49, 80, 7, "OKfsub"), T(4A, 4A, "OKdsub"),
    // shift left
    T(42, 0F, "D3i L,GR;E?7z?s?b L"), T(42, 48, "D3 L,R;E?7z?s?b L"), T(45, 0F, "D3i L,GR;E?7z?s?h L"),
    T(45, 48, "D3 L,R;E?7z?s?h L"), T(48, 0F, "D3i L,GR"), T(48, 48, "D3 L,R"),
    // shift right
    T(41, 0F, "D1i L,GR"), T(41, 48, "D1 L,R"), T(42, 0F, "D2i L,GR"), T(42, 48, "D2 L,R"),
    T(43, 0F, "D1i L,GR"), T(43, 48, "D1 L,R"), T(45, 0F, "D2i L,GR"), T(45, 48, "D2 L,R"),
    T(46, 0F, "D1i L,GR"), T(46, 48, "D1 L,R"), T(48, 0F, "D2i L,GR"), T(48, 48, "D2 L,R"),
    // and
    G(8D, 0F, C4, 6, P1), G(8D, 0F, 80, 6, P0),
    TF(42, 09, 44, "N1i. r0,L,R"), T(42, 09, "N1i L,R;E?7z?s?b L"), TF(42, 0A, 45, "N1i. r0,L,R"),
    T(42, 0A, "N1i L,R;E?7z?s?b L"), G(42, 0F, C4, 8, P1), G(42, 0F, 80, 8, P0), T(42, 48, "N1 L,R;E?7z?s?b L"),
    G(84, 0F, C4, 6, P1), G(84, 0F, 80, 6, P0),
    TF(45, 09, 44, "N1i. r0,L,R"), T(45, 09, "N1i L,R;E?7z?s?h L"), TF(45, 0A, 45, "N1i. r0,L,R"),
    T(45, 0A, "N1i L,R?7?;Esh L?"), G(45, 0F, C4, 8, P1), G(45, 0F, 80, 8, P0), T(45, 48, "N1 L,R;E?7z?s?h L"),
    G(87, 0F, C4, 6, P1), G(87, 0F, 80, 6, P0),
    TF(48, 09, 44, "N1i. r0,L,R"), T(48, 09, "N1i L,R"), TF(48, 0A, 45, "N1i. r0,L,R"), T(48, 0A, "N1i L,R"),
    T(48, 0E, "N1is L,UR"), G(48, 0F, C4, 8, P1), G(48, 0F, 80, 8, P0), T(48, 48, "N1 L,R"),
    // exclusive or
    G(8D, 0F, 80, 6, P3), G(42, 09, 80, 9, "N4i L,"), G(42, 0F, 81, 9, "N4i L,"), SKIP(42, 0F, 2),
    T(42, 48, "N4 L,R;E?7z?s?b L"),
    G(84, 0F, 80, 6, P3), G(45, 09, 80, 9, "N4i L,"), G(45, 0F, 81, 9, "N4i L,"), SKIP(45, 0F, 2),
    T(45, 48, "N4 L,R;E?7z?s?h L"),
    G(87, 0F, 80, 6, P3), T(48, 09, "N4i L,R"), TF(48, 0A, 01, "N4i L,R"), TF(48, 0E, 01, "N4is L,UR"),
    TF(48, 0F, 01, "N4i L,VR;N4is L,UR"), T(48, 48, "N4 L,R"),
    // or
    G(8D, 0F, 80, 6, P2), G(42, 0F, 80, 9, "N3i L,"), T(42, 48, "N3 L,R;E?7z?s?b L"),
    G(84, 0F, 80, 6, P2), G(45, 0F, 80, 9, "N3i L,"), T(45, 48, "N3 L,R;E?7z?s?h L"),
    G(87, 0F, 80, 6, P2), T(48, 09, "N3i L,R"), T(48, 0A, "N3i L,R"), T(48, 0E, "N3is L,UR"),
    T(48, 0F, "N3i L,VR;N3is L,UR"), T(48, 48, "N3 L,R"),
    // complement
    G(8D, 00, 80, 6, P4), T(42, 00, "Z4 L;E?7z?s?b L"), G(84, 00, 80, 6, P4), T(45, 00, "Z4 L;E?7z?s?h L"),
    G(87, 00, 80, 6, P4), T(48, 00, "Z4 L"),
    // negate
    T(42, 00, "Z3 L;E?7z?s?b L"), T(45, 00, "Z3 L;E?7z?s?h L"), T(48, 00, "Z3 L"),
    G(49, 00, 80, 7, "&LKfneg"), T(4A, 00, "&LKdneg"),
    // compare
    TF(41, 0D, 3C, "Xi L,R"), TF(41, 41, 3C, "X L,R"), TF(41, 43, 3C, "X L,R"), TF(41, 46, 3C, "X L,R"),
    TF(42, 0A, 3C, "Xli L,R"), TF(42, 42, 3C, "X L,R"), TF(42, 45, 3C, "X L,R"), TF(42, 48, 3C, "X L,R"),
    TF(43, 0D, 3C, "Xi L,R"), TF(43, 41, 3C, "X L,R"), TF(43, 43, 3C, "X L,R"), TF(43, 46, 3C, "X L,R"),
    TF(45, 0A, 3C, "Xli L,R"), TF(45, 42, 3C, "X L,R"), TF(45, 45, 3C, "X L,R"), TF(45, 48, 3C, "X L,R"),
    TF(46, 0D, 3C, "Xi L,R"), TF(46, 41, 3C, "X L,R"), TF(46, 43, 3C, "X L,R"), TF(46, 46, 3C, "X L,R"),
    TF(48, 0A, 3C, "Xli L,R"), TF(48, 42, 3C, "Xl L,R"), TF(48, 45, 3C, "Xl L,R"), TF(48, 48, 3C, "Xl L,R"),
    TF(49, 00, 3C, "Xi L,0"), G(49, 49, BC, 7, "OKfcmp"), TF(4A, 00, 3C, "Xi L,0"), TF(4A, 4A, 3C, "OKdcmp"),
    // assign
    G(8D, 0F, 80, 1, ""), G(8D, 42, 80, 2, ""), G(42, 0F, 80, 5, ""),
    T(42, 41, "?6Ezb LR?M L,R?"), T(42, 81, "MRL,R?6?;Esb L?"), T(82, 41, "CLR,L"), G(42, 8D, 80, 3, ""),
    T(42, 42, "?6M L,R?Esb LR?"), T(42, 82, "MRL,R?6?;Esb L?"), T(82, 42, "CLR,L"),
    T(42, 45, "?6Ezb LR?Esb LR?"), T(82, 45, "CLR,L"), T(42, 48, "?6Ezb LR?Esb LR?"), T(82, 48, "CLR,L"),
    G(84, 0F, 80, 1, ""), G(84, 45, 80, 2, ""), G(45, 0F, 80, 5, ""),
    T(45, 41, "?6Ezh LR?M L,R?"), T(45, 81, "MRL,R;?6Esb L;Ezh L?Esb L?"), G(45, 8D, 80, 3, ""),
    T(45, 42, "M L,R"), T(45, 82, "MRL,R"), T(45, 43, "?6Ezh LR?M L,R?"), T(45, 83, "MRL,R;?6Ezh L??"),
    T(85, 43, "CLR,L"), G(45, 84, 80, 3, ""), T(45, 45, "?6M L,R?Esh LR?"), T(45, 85, "MRL,R?6?;Esh L?"),
    T(85, 45, "CLR,L"), T(45, 48, "?6Ezh LR?Esh LR?"), T(85, 48, "CLR,L"),
    G(87, 0F, 80, 1, ""), G(87, 48, 80, 2, ""), G(48, 0F, 80, 5, ""),
    T(48, 41, "M L,R"), T(48, 81, "MRL,R;Esb L"), G(48, 8D, 80, 3, ""), T(48, 42, "M L,R"), T(48, 82, "MRL,R"),
    T(48, 43, "M L,R"), T(48, 83, "MRL,R;Esh L"), G(48, 84, 80, 3, ""), T(48, 45, "M L,R"), T(48, 85, "MRL,R"),
    T(48, 46, "M L,R"), T(48, 86, "MRL,R"), T(48, 36, " mfspr L,R"), T(38, 46, " mtspr L,R"), T(88, 46, "CLR,L"),
    G(48, 87, 80, 3, ""), T(48, 48, "M L,R"), T(48, 88, "MRL,R"), T(48, 38, " mfspr L,R"), T(38, 48, " mtspr L,R"),
    T(88, 48, "CLR,L"), G(48, 49, 80, 7, "&RKftol"), T(48, 4A, "&RKdtol"),
    T(49, 00, " li L,0"), G(49, 46, 80, 7, "&RKltof"), G(49, 48, 80, 7, "&RKultof"), T(49, 49, "M L,R"),
    T(49, 89, "MRL,R"), T(89, 49, "CLR,L"), T(49, 4A, "&RKdtof"),
    T(4A, 00, " li L,0; li UL,0"), T(4A, 46, "&RKltod"), T(4A, 48, "&RKultod"), T(4A, 49, "&RKftod"),
    T(4A, 4A, "?5M UL,UR;M L,R?M L,R;M UL,UR?"), T(4A, 8A, "AR?1MRUL,UUR;MRL,R?MRL,R;MRUL,UUR?"),
    T(8A, 4A, "AL?2CLUR,UUL;CLR,L?CLR,L;CLUR,UUL?"),
    T(12, 42, " sthu L,-1(r1)"), T(15, 45, " sthu L,-2(r1)"), T(18, 48, " stwu L,-4(r1)"),
    T(19, 49, " stwu L,-4(r1)"), T(1A, 4A, " stwu UL,-4(r1); stwu L,-4(r1)"),
    // block assign
    G(B8, B8, 80, 4, ""),
};

}  // namespace

// Each list by its first row and its row count, in the order of TL_*.
const TemplateList templatelists[TL_COUNT] = {
    {"multiply", rows + 0, 8},      {"divide", rows + 8, 25},    {"remainder", rows + 33, 24},
    {"add", rows + 57, 9},          {"subtract", rows + 66, 9},  {"shift left", rows + 75, 6},
    {"shift right", rows + 81, 12}, {"and", rows + 93, 28},      {"exclusive or", rows + 121, 16},
    {"or", rows + 137, 12},         {"complement", rows + 149, 6}, {"negate", rows + 155, 5},
    {"compare", rows + 160, 28},    {"assign", rows + 188, 76},  {"block assign", rows + 264, 1},
};
// Comes to 265, the sum of the counts in templatelists. The last run starts at 264 with one row
// and so ends exactly here; if the two figures differ, an offset or count no longer matches the
// table.
const size_t templaterows = sizeof rows / sizeof rows[0];
