// irdump: prints an intermediate file as text, one line per header or record.
//
//   irdump file.ir
//
// The text shows every field of the file, so `irdump x.ir | irbuild -o y.ir`
// writes x.ir back byte for byte. The format is stable: tests and reviews
// compare against it.
//
//   IrHeader kind=0xcb target=0x0c flags=0x04 version=0xff tag=0x12 texts="tpppc","V4.10.2"
//   IR_FUNC name=#0:84"main" space=0x0000 size=0
//   IR_JUMPIF rel=lt label=5 left=(leaf int #0:81"x" 0 0 1) right=(leaf int #0 10 0 0)
//   hex cb 0c 00
//
// An analyser file (first bytes 0xca 0x13, no texts) prints the line
// "AnalyserHeader kind=0xca tag=0x13" in place of the header; its records
// follow as above. irbuild does not write that header.
//
// A record line is the record's name and its fields as key=value, in file
// order. IR_JUMPIF starts with rel=ge|gt|eq|lt|le|ne and IR_SWITCHVAL with
// size=1|2|4, which pick the record code. Conditional fields appear only when
// present in the file: IR_LABEL and IR_LABEL2 have flag= only when line is not
// 0; IR_LOOP has count= only when mark is 1.
//
// Records and their keys ([...]: only when present), as irtables.cpp lays them out:
//   IR_FILE name                   IR_SWITCHVAL size label
//   IR_LINE line                   IR_EXPR tree
//   IR_FRAME offset                IR_ENDSWITCH
//   IR_LABEL2 label line [flag]    IR_DATA align space name
//   IR_OBJECT align name           IR_SWITCH zero dispatch default cases size
//   IR_PUBLIC name space size      IR_SPACEDEF name
//   IR_FLOAT size value            IR_DSTRING text
//   IR_FUNC name space size        IR_POS line col endline endcol
//   IR_JUMPIF rel label left right IR_ADDR8, IR_ADDR16, IR_ADDR32 name offset
//   IR_INT size value              IR_LOOP label mark [count]
//   IR_JUMP label                  IR_SPACEOBJ align space name
//   IR_LABEL label line [flag]     IR_EQU zero name value
//   IR_EXTERN name space value     IR_ASM text
//   IR_REGS int float calls        IR_SECTION flags name
//   IR_RETURN                      IR_JUMPTABLE count first labels
//   IR_SPACE size                  IR_CASELIST count cases
//   IR_BYTES bytes                 IR_CASERUN first count label
//   IR_END, IR_ENDFUNC             IR_DEFLABEL, IR_DBGFUNC, IR_DBGFILE zero name
//   IR_ARG type offset kind        IR_ARGAREA size
//   IR_FUNCLINES first last        IR_MESSAGE text
//
// Values:
//   numbers      decimal; signed fields (offsets, values) may be negative;
//                space words, section flags and register masks print as hex
//                (0x...); either base is read anywhere
//   names        #NUMBER for a name without characters (length 0), or
//                #NUMBER:FLAGS"chars" (FLAGS two hex digits; length = chars + 1)
//   types        NAME[@SPACE] then (PTRSPACE) for ptr, (OFFSET,WIDTH) for bit
//                fields, (SIZE) for struct; NAME is one of char uchar short
//                bf16 ushort int bf32 uint float double ptr other bf8 struct;
//                SPACE and PTRSPACE are four hex digits
//   trees        (leaf TYPE NAME VALUE KIND MEMORY), or (OP TYPE OPERAND...)
//                with OP the operator's name; asm and asmargs put their text,
//                quoted and without its final zero byte, after the callee.
//                Operators: add sub mul div mod shl shr and xor or lt ge gt le
//                eq ne addasg subasg mulasg divasg modasg shlasg shrasg andasg
//                xorasg orasg andand oror assign comma cond postinc postdec
//                conv neg deref addr not compl call call0 arg asm asmargs
//                negself complself
//   texts        N:"..." with N the byte count (optional when reading);
//                printable ASCII as is, \" \\ and \xHH for the rest
//   doubles      DECIMAL/0xBITS; the bits win when both are read
//   labels       comma-separated list; cases VALUE:LABEL,...
//
// "hex" followed by two-digit hex bytes writes those bytes as they are (for
// damaged files); blank lines and lines starting with '#' write nothing.
//
// A damaged file: the records before the damage are printed, then one line
// "irdump: FILE: WHAT at offset 0xN" on the standard error and exit code 1.
// A bad first or second header byte prints nothing but "irdump: bad
// intermediate file FILE" or "irdump: bad flags for PPC target FILE"; a
// foreign parser version is reported and the records are still printed.

#include <cstdio>
#include <string>
#include <vector>

#include "ir.h"
#include "irtext.h"
#include "winconsole.h"

static bool readall(const char *path, std::vector<uint8_t> &data) {
  FILE *fp = fopen(path, "rb");
  if (!fp) return false;
  uint8_t block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, fp)) > 0) data.insert(data.end(), block, block + n);
  bool ok = !ferror(fp);
  fclose(fp);
  return ok;
}

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc != 2) {
    fprintf(stderr, "usage: irdump file.ir\n");
    return 1;
  }
  const char *path = argv[1];
  std::vector<uint8_t> data;
  if (!readall(path, data)) {
    fprintf(stderr, "irdump: can't open input file %s\n", path);
    return 1;
  }
  IrDecoder dec;
  irdecinit(dec, data.data(), data.size());
  IrHeader hdr;
  int status = 0;
  // The analyser file has a two-byte header of its own and the same records.
  bool analyser = data.size() >= 2 && data[0] == IRH_ANALYSER && data[1] == IRH_ANALYSERTAG;
  int h = 0;
  if (analyser) dec.pos = 2;
  else h = irgetheader(dec, hdr);
  if (h < 0) {
    fprintf(stderr, "irdump: %s %s\n", dec.err.c_str(), path);
    return 1;
  }
  if (h > 0) {
    // Reported, and the records are still shown.
    fprintf(stderr, "irdump: %s %s\n", dec.err.c_str(), path);
    status = 1;
  }
  std::string line = analyser ? "AnalyserHeader kind=0xca tag=0x13" : irheaderline(hdr);
  line += '\n';
  fputs(line.c_str(), stdout);
  IrRecord rec;
  int r;
  while ((r = irgetrecord(dec, rec)) > 0) {
    line = irrecordline(rec);
    line += '\n';
    fputs(line.c_str(), stdout);
  }
  if (r < 0) {
    fflush(stdout);
    fprintf(stderr, "irdump: %s: %s\n", path, dec.err.c_str());
    status = 1;
  }
  if (fflush(stdout) != 0) {
    fprintf(stderr, "irdump: can't write output\n");
    status = 1;
  }
  return status;
}
