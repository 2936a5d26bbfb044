/* Put in front of a program (tpppc -h) to make all its functions VLE code,
   far like the rest under -m 0x3030. */
#pragma space () @far @vle
