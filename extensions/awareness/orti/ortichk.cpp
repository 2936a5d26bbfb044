// The check of every formula of the model against the loaded program, into
// ORTICHK.LOG, and the value labels that the kernel views show.
#include <cstdio>

#include "orti.h"

// The second pair of parentheses puts the whole formula under the cast: "st + 1" becomes
// "(unsigned char) (st + 1)". The check and the labels both go through here, so they evaluate the
// same text.
std::string OrtiEvalText(const OrtiValue *v) {
  const OrtiAttribute *a = v->attribute;
  if (a->kind == ORTI_ENUM && a->enumeration && a->enumeration->base == ORTI_BASE_CTYPE)
    return "(" + a->enumeration->ctype + ") (" + v->formula + ")";
  return v->formula;
}

namespace {

// Shared by CheckOrtiModel and report for the length of one check; log is null when the file could
// not be opened.
struct CheckState {
  FILE *log;
  int errors;
};
CheckState chk;

// Counts the failure first, so the result of the check is right with or without a log; without
// one, each failure gets its own box.
void report(int line, const char *message, const std::string &text) {
  chk.errors++;
  if (chk.log) {
    fprintf(chk.log, "AT Line:%d %s %s\n", line, message, text.c_str());
    return;
  }
  char head[32];
  snprintf(head, sizeof head, "AT Line:%d ", line);
  OrtiBox(head + std::string(message) + " " + text);
}

// Flags 0 asks only whether the text evaluates; the results are dropped and the model stays
// unchanged.
bool fails(OrtiEvaluator eval, const std::string &text) {
  int isfloat = 0;
  int32_t v32 = 0;
  double v64 = 0;
  return eval(0, text.c_str(), &isfloat, &v32, &v64) != 0;
}

// Evaluates text into n; on failure shows the box and keeps n.
void evaluate(OrtiEvaluator eval, const std::string &text, OrtiNumber &n, int line, const char *message,
              const std::string &shown) {
  int isfloat = 0;
  int32_t v32 = n.value;
  double v64 = n.fvalue;
  if (eval(1, text.c_str(), &isfloat, &v32, &v64) != 0) {
    char head[48];
    snprintf(head, sizeof head, "OSEK EVAL ERROR AT Line:%d ", line);
    OrtiBox(head + std::string(message) + " " + shown);
    return;
  }
  // Only the member that isfloat selects is updated and the other keeps its earlier content, so
  // isfloat must be looked at first.
  n.isfloat = isfloat;
  if (isfloat) n.fvalue = v64;
  else n.value = v32;
}

}  // namespace

int CheckOrtiModel(OrtiEvaluator eval) {
  chk.errors = 0;
  chk.log = fopen("ORTICHK.LOG", "w");
  for (OrtiEnum *e = ortimodel.enums; e; e = e->next)
    for (OrtiEnumItem *i = e->items; i; i = i->next)
      if (fails(eval, i->valuetext)) report(i->line, "ERROR EVALUATING ENUMFIELD: ", i->valuetext);
  for (OrtiObjectType *t = ortimodel.types; t; t = t->next)
    for (OrtiInstance *i = t->instances; i; i = i->next)
      for (OrtiValue *v = i->values; v; v = v->next) {
        int kind = v->attribute->kind;
        // The formula of a STRING is the text to show, not an expression, so evaluating it would
        // report false errors.
        if (kind == ORTI_STRING) continue;
        if (fails(eval, OrtiEvalText(v)))
          report(v->line, kind == ORTI_ENUM ? "ERROR EVALUATING ENUM ITEMVAL: " : "ERROR EVALUATING ITEMVAL: ",
                 v->formula);
      }
  // Without a log, report has already shown each failure, so the summary is left out.
  if (chk.errors && chk.log) OrtiBox("ERRORS IN ORTI FILE ..... ");
  if (chk.log) fclose(chk.log);
  chk.log = nullptr;
  return chk.errors;
}

// Has to run before the labels of ENUM values are made: item numbers start at 0, and
// OrtiValueLabel compares against them.
void OrtiEvaluateEnums(OrtiEvaluator eval) {
  for (OrtiEnum *e = ortimodel.enums; e; e = e->next)
    for (OrtiEnumItem *i = e->items; i; i = i->next)
      evaluate(eval, i->valuetext, i->number, i->line, "ERROR EVALUATING ENUMFIELD: ", i->valuetext);
}

std::string OrtiValueLabel(OrtiValue *v, OrtiEvaluator eval) {
  const OrtiAttribute *a = v->attribute;
  std::string label = (a->hasdescription ? a->description : a->name) + ": ";
  if (a->kind == ORTI_STRING) return label + v->formula;
  evaluate(eval, OrtiEvalText(v), v->number, v->line, "ERROR EVALUATING ITEMVAL: ", v->formula);
  if (a->kind == ORTI_ENUM) {
    // The first item with an equal integer wins and a floating item never matches; with items 0
    // and 1, a value of 2 falls through to the question marks.
    for (const OrtiEnumItem *i = a->enumeration ? a->enumeration->items : nullptr; i; i = i->next)
      if (!i->number.isfloat && i->number.value == v->number.value) return label + i->name;
    return label + "????????";
  }
  char text[64];
  // The evaluator's result comes before the declared type: a floating result is printed with %e
  // even for an integer attribute.
  if (v->number.isfloat) snprintf(text, sizeof text, "%e", v->number.fvalue);
  else if (a->kind == ORTI_ADDRESS) snprintf(text, sizeof text, "0x%x", (unsigned)v->number.value);
  else snprintf(text, sizeof text, "%d", v->number.value);
  return label + text;
}
