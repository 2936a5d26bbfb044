b leaf
go
stack
x x
finish
stack
x k
step
x r
go
x trace
