; Dispatch through a switch's jump table. The caller branches here with bl
; right before a table of dc.l labels, the index in r3 already checked
; against the table's size; this jumps to the entry and never returns.
; It may change r0 and r3 to r12, and the link register, but not the count
; register: a counted loop may hold its count there.
	xdef	c_jrtab
c_jrtab:
	mflr	r11
	slwi	r3,r3,2
	lwzx	r11,r11,r3
	mtlr	r11
	blr
