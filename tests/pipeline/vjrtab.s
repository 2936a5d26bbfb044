; c_jrtab for programs in VLE code, which call it from a halfword boundary:
; the same dispatch in VLE code, whose blr keeps a halfword-aligned entry
; (the table of a VLE caller may hold one).
	xdef	c_jrtab
.vtext:	section	.text
	vle	on
c_jrtab:
	mflr	r11
	slwi	r3,r3,2
	lwzx	r11,r11,r3
	mtlr	r11
	blr
