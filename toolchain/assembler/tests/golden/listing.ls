   1                 ; listing and cross reference
 1 Jan 1970 00:00 Golden listing                            listing.s page 1
first part


   4       00001234  size    equ     $1234
   5                 name    lit     "3+4"
   6                         xdef    start
   7  0000 60000000  start:  nop
   8  0004 01020304          dc.b    1,2,3,4,5,6,7,8,9,10
   9                         if      size<0
  10                         nop
  11                         endif
  12                         bogus   1
******** ERROR:  unknown instruction bogus  ********
  13                 twice   macro
  14                         dc.b    \1
  15                         fail    \1
  16                         endm
  17                         twice   7
  19  --- (expanded) ---         fail    7
******** ERROR:  fail 7  ********
  21                         dc.w    size
  22                         endr
  23  000f 1234              dc.w    size
  24  0011 1234              dc.w    size
  25                         switch  .data
  26  0000 00000000  vec:    dc.l    start
  27  0010                   org     $10
  28  0010 0b                dc.b    name*2
  29                 ; 2 int b = 2;
  29                 ; 3 int c = 3;
  30  0011           last:
  31  0011 0003              dc.w    count
  32  0013 0003              dc.w    count
  33  0015 0003              dc.w    count
  34  0017 0003              dc.w    count
  35  0019 0003              dc.w    count
  36  001b 0003              dc.w    count
  37  001d 0003              dc.w    count
  38  001f 0003              dc.w    count
  39  0021 0003              dc.w    count
  40  0023 0003              dc.w    count
  41  0025 0003              dc.w    count
  42  0027 0003              dc.w    count
  43  0029 0003              dc.w    count
  44  002b 0003              dc.w    count
  45  002d 0003              dc.w    count
  46  002f 0003              dc.w    count
  47  0031 0003              dc.w    count
  48  0033 0003              dc.w    count
  49  0035 0003              dc.w    count
  50  0037 0003              dc.w    count
  51  0039 0003              dc.w    count
  52  003b 0003              dc.w    count
  53  003d 0003              dc.w    count
  54  003f 0003              dc.w    count
  55  0041 0003              dc.w    count
  56       00000003  count   equ     3

Symbol table:

count   00000003    Defined, Absolute
           56    31    32    33    34    35    36    37    38    39    40
           41    42    43    44    45    46    47    48    49    50
           51    52    53    54    55
last    00000011    Defined, Not Referenced
           30
name    "3+4"      Defined, Not Referenced, Absolute
            5
size    00001234    Defined, Absolute
            4     9    23    24
start   00000000    Defined, Public
            7    26
vec     00000000    Defined, Not Referenced
           26
