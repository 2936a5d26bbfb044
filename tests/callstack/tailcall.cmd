b leaf
go
stack
frame
finish
stack
frame
v /v
x a
x trace
finish
frame
x k
step
frame
del *
b /c:4 down
go
frame
x n
x acc
finish
stack
x n
x acc
step
frame
step
x trace
