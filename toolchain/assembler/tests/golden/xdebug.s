; an assembler source with debug information for the debugger
        xdef    main
main:   li      r3,0
        bl      sub
        switch  .data
tab:    dc.b    1,2,3
cnt:    dc.w    2
        switch  .text
sub:    nop
        blr
