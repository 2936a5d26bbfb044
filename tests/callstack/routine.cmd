funcs addasm.s
b _asum
go
frame
stack
step
step
step
x $r30
move /u
x k
move /b
finish
frame
x $r3
step
frame
stack
step
step
frame
