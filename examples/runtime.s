; Run-time routines that the compiler's integer code calls: link this
; file's object into every C program. The floating-point routines (c_fmul,
; c_dadd, ...) are not here: a program that uses float or double supplies
; its own.
;
;   tappc runtime.s                      Book E code (tlppc -booke)
;   tappc -d VLE -o vruntime.o runtime.s VLE code, in section .vtext
;
; With VLE defined the routines are VLE code in .vtext, the section of the
; compiler's VLE functions, so that they lie where the program's VLE code
; starts (tlppc -vle .vtext).
	xdef	c_jrtab
	xdef	c_savim,c_restim,c_savi,c_resti

	ifdef	VLE
.vtext:	section	.text
	vle	on
	endif

; c_jrtab: a switch's jump table. The caller branches here with bl right
; before a table of dc.l labels, the index in r3 already checked against
; the table's size; this jumps to the entry and never returns. It may change
; r0 and r3 to r12 and the link register, but not the count register: a
; counted loop may hold its count there. In VLE code the table may lie on a
; halfword, and so may its entries.
c_jrtab:
	mflr	r11
	slwi	r3,r3,2
	lwzx	r11,r11,r3
	mtlr	r11
	blr

; The frame of an @interrupt function. Its code starts with
;	subi	r1,68
;	stw	r0,24(r1)
;	mflr	r0
;	bl	c_savim		(c_savi for an @interrupt @nested function)
; and ends, its own frame gone, with "b c_restim" (c_resti). The 68 bytes:
;	0 CR, 4 LR, 8 CTR, 12 XER, 16 SRR0, 20 SRR1, 24 r0, 28 to 67 r3 to r12
; the layout that the VLE code of the interrupt modes (tgppc -im) writes
; with stmvsprw, stmvsrrw and stmvgprw. The function itself saves r2 and
; r13 to r31 when it uses them.

; The saves of c_savim and c_savi; r0 holds the interrupted code's link
; register when saveframe begins.
saveframe:	macro
	stw	r0,4(r1)
	mfcr	r0
	stw	r0,0(r1)
	mfctr	r0
	stw	r0,8(r1)
	mfxer	r0
	stw	r0,12(r1)
	mfsrr0	r0
	stw	r0,16(r1)
	mfsrr1	r0
	stw	r0,20(r1)
	stw	r3,28(r1)
	stw	r4,32(r1)
	stw	r5,36(r1)
	stw	r6,40(r1)
	stw	r7,44(r1)
	stw	r8,48(r1)
	stw	r9,52(r1)
	stw	r10,56(r1)
	stw	r11,60(r1)
	stw	r12,64(r1)
	endm

; c_savim: saves what the interrupted code may still need; changes r0 only.
c_savim:
	saveframe
	blr

; c_savi: the same, then external interrupts enabled: with SRR0 and SRR1
; saved, another interrupt may come while the function runs.
c_savi:
	saveframe
	wrteei	1
	blr

; c_resti: external interrupts disabled first, so that none comes between
; the restore of SRR0 and SRR1 and the return; then as c_restim.
c_resti:
	wrteei	0

; c_restim: restores all of it, drops the 68 bytes and returns to the
; interrupted code (rfi: to SRR0, with the machine state of SRR1).
c_restim:
	lwz	r0,0(r1)
	mtcr	r0
	lwz	r0,4(r1)
	mtlr	r0
	lwz	r0,8(r1)
	mtctr	r0
	lwz	r0,12(r1)
	mtxer	r0
	lwz	r0,16(r1)
	mtsrr0	r0
	lwz	r0,20(r1)
	mtsrr1	r0
	lwz	r0,24(r1)
	lwz	r3,28(r1)
	lwz	r4,32(r1)
	lwz	r5,36(r1)
	lwz	r6,40(r1)
	lwz	r7,44(r1)
	lwz	r8,48(r1)
	lwz	r9,52(r1)
	lwz	r10,56(r1)
	lwz	r11,60(r1)
	lwz	r12,64(r1)
	addi	r1,r1,68
	rfi
