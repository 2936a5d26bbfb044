 xdef _main
 xdef __vle__
_main:
 lis r5,1907
 ori r5,r5,22848
 mtctr r5
 li r7,0x2000
loop: add r3,r3,r4
 xor r4,r4,r3
 addi r6,r6,1
 bdnz loop
 dc.l 0
__vle__:
.dat: section .data
 dc.l 0
 dc.l 0
