// The program model's outputs, through the sink the layers above install.
#include "model/sink.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/util.h"

namespace {

void errorout(const char *const *texts) {
  for (; *texts; texts++) fputs(*texts, stderr);
}

void plainout(const char *text, int length) { fwrite(text, 1, (size_t)length, stdout); }

void tosink(void *, const char *bytes, int count) { modelsink.write(bytes, count); }

}  // namespace

ModelSink modelsink = {errorout, plainout, errorout};

void puterr(const char *s1, ...) {
  // The texts are gathered first so that the sink gets the report in one call. Only a null pointer
  // ends the argument list, so each caller has to pass one.
  std::vector<const char *> texts;
  va_list ap;
  va_start(ap, s1);
  for (const char *s = s1; s; s = va_arg(ap, const char *)) texts.push_back(s);
  va_end(ap);
  texts.push_back(nullptr);
  modelsink.error(texts.data());
}

void putmsg(const char *s1, ...) {
  va_list ap;
  va_start(ap, s1);
  // Each text is a write of its own, so the sink may see one message in several pieces.
  for (const char *s = s1; s; s = va_arg(ap, const char *)) modelsink.write(s, (int)strlen(s));
  va_end(ap);
}

void putfmt(int inl, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  if (inl) {
    vformat(tosink, nullptr, format, ap);
  } else {
    // The caller started this list and has to end it; the va_end below closes only ap.
    va_list *prepared = va_arg(ap, va_list *);
    vformat(tosink, nullptr, format, *prepared);
  }
  va_end(ap);
}

void ErrorBox(const char *const *texts) { modelsink.errorbox(texts); }
