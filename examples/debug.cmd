b total
go
stack
step 6
x i
x s
x len
x samples[3]
finish
step
x last.value
x last.id
go
x alarm
x $r3
quit
