// A tool's run record: what one run of a tool owns, made when the run starts
// and dropped when it ends, so a program that runs a tool many times (a fuzz
// target, the tests) starts each run with nothing of the one before.
#pragma once

#include <memory>

// A module's part of the run's state: a record of the module's own kind,
// made and dropped with the run. The module defines the record and its
// make_part and drop_part in its own file, where the record's type is whole.
template <class T> class RunPart {
 public:
  RunPart() : p(make_part((T *)nullptr)) {}
  ~RunPart() { drop_part(p); }
  RunPart(const RunPart &) = delete;
  RunPart &operator=(const RunPart &) = delete;
  T *operator->() const { return p; }
  T &operator*() const { return *p; }

 private:
  T *p;
};

// Declares a module's part: the record's name and its make and drop.
#define TQ_RUN_PART(T) \
  struct T;            \
  T *make_part(T *);   \
  void drop_part(T *);

// Makes a run the current one of its tool while it lasts; what the run calls
// reaches its state through the tool's current-run pointer. Nested uses give
// the earlier run back at their end.
template <class Run, Run *&Current> class RunUseOf {
 public:
  explicit RunUseOf(Run &run) : was(Current) { Current = &run; }
  ~RunUseOf() { Current = was; }
  RunUseOf(const RunUseOf &) = delete;
  RunUseOf &operator=(const RunUseOf &) = delete;

 private:
  Run *was;
};

// Drops the run a test works in (what it made goes back) and makes a new one
// current: each test, and each input within one, works in a run of its own,
// as the program does.
template <class Run, class Use> void freshrunof() {
  static std::unique_ptr<Run> run;
  static std::unique_ptr<Use> use;
  use.reset();
  run.reset();
  run = std::make_unique<Run>();
  use = std::make_unique<Use>(*run);
}
