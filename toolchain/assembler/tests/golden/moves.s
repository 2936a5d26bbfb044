; A forward branch that is short from the second pass on moves what follows
; it: an alignment, a condition on a distance, data and space computed from
; addresses, an equate and a backward branch whose size depends on them.
 vle on
start:
 b near
 bne far
 ds.b 23
 align 8
aligned:
dist equ far-start
 if far-start>290
 li r3,1
 ds.b 120
 else
 li r3,2
 endif
 ifge dist-250
 e_li r4,0x1234
 endif
near:
 dc.l far-start,aligned,dist
 dc.w near-start
 ds.b near-start-10
 align 16,0xff
 switch .data
 dc.l far-near
 dcb.w 2,far-aligned
 switch .text
 ds.b 200
 beq start
far:
 b start
 blr
