; Start-up code: what runs before main. A C function needs a stack, so
; this sets r1 to the top of a stack area (growing down from 0x20000), then
; calls main. C names take a leading "_" in the assembler: main is _main.
;
; The word after the call is no instruction: the simulator stops there
; ("illegal instruction"), which ends the program, with main's result
; still in r3.
	xref	_main
	xdef	_start
_start:
	lis	r1,2		; r1 = 0x20000
	bl	_main
	dc.l	0		; not an instruction: the run stops here
