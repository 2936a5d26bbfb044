; The floating-point routines that the float helpers of the generated
; programs refer to: the programs never call those helpers, and a call
; that came all the same stops the run here, on a word that is no
; instruction, away from the stop word of the start-up code.
	xdef	c_fadd
	xdef	c_fsub
	xdef	c_fmul
	xdef	c_fdiv
	xdef	c_dadd
	xdef	c_dsub
	xdef	c_dmul
	xdef	c_ddiv
	xdef	c_fcmp
	xdef	c_dcmp
	xdef	c_ftol
	xdef	c_dtol
	xdef	c_ltof
	xdef	c_ultof
	xdef	c_ltod
	xdef	c_ftod
	xdef	c_dtof
c_fadd:
c_fsub:
c_fmul:
c_fdiv:
c_dadd:
c_dsub:
c_dmul:
c_ddiv:
c_fcmp:
c_dcmp:
c_ftol:
c_dtol:
c_ltof:
c_ultof:
c_ltod:
c_ftod:
c_dtof:
	dc.l	0
