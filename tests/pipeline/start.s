; Start-up code for the pipeline programs: calls main and stops on a word
; the simulator does not know, with main's result still in r3. The stack
; pointer comes from the run's register settings.
	xref	_main
	xdef	_start
_start:
	bl	_main
	dc.l	0
