b leaf
go
stack
frame
finish
stack
frame
x k
x trace
step
frame
del *
b /c:4 down
go
frame
x n
x acc
finish
frame
step
frame
step
x trace
