// A seeded generator of functions shaped like the code generator's output:
// frames, calls with their use lines, run-time routine calls, compares and
// branches to "L" labels, counted loops, byte and halfword accesses with
// extensions, the single-bit and isel pseudo-instructions and the
// two-operand forms.
#include "optcheck.h"

#include <random>

namespace {

struct Gen {
  std::mt19937 rng;
  std::string s;
  int label = 1;
  int frame = 0;
  bool leaf = false;   // a leaf keeps lr in place: it calls nothing

  bool vle = false;   // the single-bit forms exist in VLE code only
  explicit Gen(unsigned seed) : rng(seed) {}
  int pick(int n) { return (int)(rng() % (unsigned)n); }
  std::string reg() { return "r" + std::to_string(3 + pick(10)); }
  std::string num(int n) { return std::to_string(n); }
  // Labels as the generator numbers them: "L" and octal digits.
  std::string newLabel() {
    char b[16];
    snprintf(b, sizeof b, "L%o", label++);
    return b;
  }
  void line(const std::string &l) { s += "\t" + l + "\n"; }

  // A base register holding a pointer the harness sets: r3 to r5 are
  // parameters; a frame slot is addressed through r1 or OFST.
  std::string place(int width) {
    int k = pick(4);
    if (k == 0) return num(width * pick(4) + 8) + "(r1)";
    if (k == 1) return "OFST-" + num(width * (1 + pick(3))) + "(r1)";
    return num(width * pick(4)) + "(r" + num(3 + pick(3)) + ")";
  }

  void statement() {
    int kind = pick(16);
    if (leaf && (kind == 12 || kind == 13)) kind = 5;
    switch (kind) {
    case 0: line("lwz\t" + reg() + "," + place(4)); break;
    case 1: line("stw\t" + reg() + "," + place(4)); break;
    case 2: line((pick(2) ? "lbz\t" : "lhz\t") + reg() + "," + place(pick(2) ? 1 : 2)); break;
    case 3: line((pick(2) ? "stb\t" : "sth\t") + reg() + "," + place(2)); break;
    case 4:
      // In VLE code the extensions are mostly the one-operand short forms,
      // on a short-form register; the zero extensions also come with two
      // registers or on another register (the 32-bit rotate). Book E takes
      // the two-register forms.
      if (vle && pick(3) == 0) line((pick(2) ? "extzb\t" : "extzh\t") + reg() + (pick(2) ? "," + reg() : ""));
      else if (vle) line((pick(4) == 0 ? "extzb\tr" : pick(2) ? "extsb\tr" : pick(2) ? "extsh\tr" : "extzh\tr") + num(3 + pick(5)));
      else line((pick(2) ? "extsb\t" : pick(2) ? "extsh\t" : "extzh\t") + reg() + "," + reg());
      break;
    case 5: line("add\t" + reg() + "," + reg() + (pick(2) ? "," + reg() : "")); break;
    case 6: line((pick(2) ? "addi\t" : "subi\t") + reg() + "," + (pick(2) ? reg() + "," : "") + num(1 + pick(40))); break;
    case 7:
      // A high half is written unsigned; and-immediates of 16 bits (in VLE
      // code the record-only e_and2i.).
      if (pick(4) == 0) line("lis\t" + reg() + "," + num(pick(65536)));
      else if (pick(4) == 0) line("andi\t" + reg() + "," + num(1 + pick(65535)));
      else if (pick(5) == 0) {
        // Immediates of a register into itself (in VLE code the two-operand
        // forms), and high halves of two registers in one byte lane.
        std::string r = reg();
        if (pick(2)) line(std::string(pick(2) ? "ori\t" : "mulli\t") + r + "," + r + "," + num(1 + pick(30000)));
        else line(std::string(pick(2) ? "oris\t" : "xoris\t") + r + "," + reg() + "," + num((1 + pick(255)) << (pick(2) ? 8 : 0)));
      } else line("li\t" + reg() + "," + num(pick(3) ? pick(200) - 100 : 0x7FFF));
      break;
    case 8: {
      // A copy, at times of a result just made by a short immediate form
      // (which the optimizer may rewrite to write the copy's target).
      std::string from = reg();
      if (pick(3) == 0) {
        static const char *const ops[] = {"mulli", "ori", "oris", "andi", "addis", "subis"};
        int k = pick(6);
        line(std::string(ops[k]) + "\t" + from + "," + num(k == 0 ? 1 + pick(2000) : k >= 4 ? 1 + pick(100) : 1 + pick(65535)));
      }
      line("mr\t" + reg() + "," + from);
      break;
    }
    case 9: {
      static const char *const bits[] = {"bseti", "bclri", "bgeni", "bmaski"};
      int k = pick(4);
      // Their short forms take r0..r7 and r24..r31 only.
      if (vle) line(std::string(bits[k]) + "\tr" + num(3 + pick(5)) + "," + num(pick(32)));
      else line("ori\t" + reg() + "," + reg() + "," + num(1 << pick(16)));
      break;
    }
    case 10: {
      std::string l = newLabel();
      line((pick(2) ? "cmpwi\t" : "cmplwi\t") + reg() + "," + num(pick(10)));
      static const char *const br[] = {"beq", "bne", "blt", "bge", "bgt", "ble"};
      line(std::string(br[pick(6)]) + "\t" + l);
      statement();
      s += l + ":\n";
      break;
    }
    case 11: {
      std::string l = newLabel();
      line("li\tr0," + num(1 + pick(4)));
      line("mtctr\tr0");
      s += l + ":\n";
      line("lwz\tr6,0(r4)");
      line("add\tr7,r6");
      line("addi\tr4,4");
      line("bdnz\t" + l);
      break;
    }
    case 12: {
      line("mr\tr3," + reg());
      line("use\t(r3)");
      line("bl\t_ext" + num(pick(3)));
      break;
    }
    case 13: {
      static const char *const rt[] = {"c_fadd", "c_fmul", "c_ftol", "c_ltof"};
      line("use\t(r3,r4)");
      line(std::string("bl\t") + rt[pick(4)]);
      break;
    }
    case 14: {
      static const char *const is[] = {"iseleq", "iselgt", "isellt"};
      line("cmpw\t" + reg() + "," + reg());
      line(std::string(is[pick(3)]) + "\t" + reg() + "," + reg() + "," + reg());
      break;
    }
    default:
      if (pick(2) && vle) line("btsti\tr" + num(3 + pick(5)) + "," + num(pick(32)));
      else line((pick(2) ? "slwi\t" : "srwi\t") + reg() + "," + (pick(2) ? reg() + "," : "") + num(1 + pick(8)));
      break;
    }
  }

  void function(const std::string &name) {
    frame = 16 + 8 * pick(4);
    leaf = pick(3) == 0;
    s += name + ":\nFL:\n";
    s += "OFST:\tset\t-" + num(frame) + "\n";
    line("subi\tr1,r1," + num(frame));
    if (!leaf) {
      line("mflr\tr0");
      line("stw\tr0," + num(frame + 4) + "(r1)");
    }
    int n = 3 + pick(12);
    for (int i = 0; i < n; i++) statement();
    if (!leaf) {
      line("lwz\tr0," + num(frame + 4) + "(r1)");
      line("mtlr\tr0");
    }
    line("addi\tr1,r1," + num(frame));
    line("use\t(r3)");
    line("blr");
    s += "FL:\n";
  }
};

}  // namespace

std::string GenerateCorpus(int count, unsigned seed, bool vle) {
  Gen g(seed);
  g.vle = vle;
  g.s = ";\tgenerated functions, seed " + std::to_string(seed) + "\n;\n;\n";
  g.s += "\txref\t_ext0,_ext1,_ext2,c_fadd,c_fmul,c_ftol,c_ltof\n";
  if (vle) g.s += "\tvle\ton\n";
  g.s += "\tswitch\t.text\n";
  for (int i = 0; i < count; i++) g.function("_g" + std::to_string(i));
  g.s += "\tend\n";
  return g.s;
}
