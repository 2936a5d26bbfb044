b recursion.c:9
go
stack
move /u
x n
move /u
x n
x n = 40
move /b
finish
stack
step
step
x last
finish
step
step
x last
x n
del *
b work
go
step
step
x t
x $r31
move /u
x k
x f
v
