; hop doubles its argument and jumps to leaf, which returns to hop's caller.
	xdef	_hop
	xref	_leaf
	switch	.text
_hop:
	add	r3,r3,r3
	b	_leaf
