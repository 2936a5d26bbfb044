main:
	li r3,7
	blr
	xdef main
	switch .data
counter:	dc.l 5
text:	dc.b "ABCDEFGHIJKLMNOP"
	dc.b 0
	align 3
dbl:	dcb.b 8,0
	xdef counter,text,dbl
