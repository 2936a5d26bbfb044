; generated from a C file: its own debug directives
        switch  .text
        .dfile  "prog.c"
        .dopt   "prog.c",attrs
        .dstart "prog.c~f"
        xdef    f
f:      .dline  "prog.c:2"
        li      r3,2
        .dentry "prog.c:2"
        blr
        .dendfn "prog.c:2-3"
        .dstart "prog.c~g"
        .dendfn "prog.c:4-4"
        .dcall  "f"
        switch  .debug
attrs:  dc.l    0
