; Two assembler routines called from C: asum keeps its first operand in
; r30, which it saves in a frame of its own; twice has no frame.
	xdef	_asum
	xdef	_twice
	switch	.text
_asum:
	stwu	r1,-16(r1)
	stmw	r30,8(r1)
	mr	r30,r3
	add	r3,r30,r4
	lmw	r30,8(r1)
	addi	r1,r1,16
	blr
_twice:
	add	r3,r3,r3
	blr
