   1                 ; A forward branch that is short from the second pass on moves what follows
   2                 ; it: an alignment, a condition on a distance, data and space computed from
   3                 ; addresses, an equate and a backward branch whose size depends on them.
   4                  vle on
   5  0000           start:
   6  0000 e813       b near
   7  0002 7a02011a   bne far
   8                  ds.b 23
   9                  align 8
  10  0020           aligned:
  11       0000011c  dist equ far-start
  12                  if far-start>290
  13                  li r3,1
  14                  ds.b 120
  15                  else
  16  0020 4823       li r3,2
  17                  endif
  18                  ifge dist-250
  19  0022 70820234   e_li r4,0x1234
  20                  endif
  21  0026           near:
  22  0026 0000011c   dc.l far-start,aligned,dist
  23  0032 0026       dc.w near-start
  24                  ds.b near-start-10
  25                  align 16,0xff
  26                  switch .data
  27  0000 000000f6   dc.l far-near
  28  0004 00fc00fc   dcb.w 2,far-aligned
  29                  switch .text
  30                  ds.b 200
  31  0118 7a12fee8   beq start
  32  011c           far:
  33  011c 79fffee4   b start
  34  0120 0004       blr

Symbol table:

aligned   00000020    Defined
             10    22    28
dist      0000011c    Defined, Absolute
             11    18    22
far       0000011c    Defined
             32     7    11    12    22    27    28
near      00000026    Defined
             21     6    23    24    27
start     00000000    Defined
              5    11    12    22    23    24    31    33
