; listing and cross reference
        title   "Golden listing"
        subttl  "first part"
size    equ     $1234
name    lit     "3+4"
        xdef    start
start:  nop
        dc.b    1,2,3,4,5,6,7,8,9,10
        if      size<0
        nop
        endif
        bogus   1
twice   macro
        dc.b    \1
        fail    \1
        endm
        twice   7
        repeat  2
        dc.w    size
        endr
        switch  .data
vec:    dc.l    start
        org     $10
        dc.b    name*2
        .source "prog.c:2-3"
last:
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
        dc.w    count
count   equ     3
