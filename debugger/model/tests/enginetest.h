// A clean engine for each test: the image file in a fresh TEMP directory, the
// output sink, message boxes and fatal ends captured in texts.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "model/target.h"
#include "testkit.h"

struct EngineTest : ::testing::Test {
  testkit::TempDir temp;
  inline static std::string out;     // what reached the output sink
  inline static std::string boxes;   // message boxes as "caption: text|"
  inline static std::string exits;   // fatal ends as "exit n|"

  static void window(const char *text, int length) { out.append(text, (size_t)length); }
  static void box(const char *caption, const char *text) { boxes += std::string(caption) + ": " + text + "|"; }
  static void exithook(int code) { exits += "exit " + std::to_string(code) + "|"; }

  std::string oldtemp;

  void SetUp() override {
    if (const char *t = getenv("TEMP")) oldtemp = t;
    setenv("TEMP", temp.path().c_str(), 1);
    out.clear();
    boxes.clear();
    exits.clear();
    SetOutputWindow(window);
    SetMessageBoxHook(box);
    SetExitHook(exithook);
    memset(&tgtstate.regs, 0, sizeof tgtstate.regs);
    initengine();
    memimage.usecount = 0;
  }
  void TearDown() override {
    if (oldtemp.empty())
      unsetenv("TEMP");
    else
      setenv("TEMP", oldtemp.c_str(), 1);
    memfileclose();
    exitengine();
    engstate.checkon = engstate.fetchskip = engstate.ftime = 0;
    engstate.runblock = nullptr;
    cmdstate.incmdfile = 0;
    SetOutputWindow(nullptr);
    SetMessageBoxHook(nullptr);
    SetExitHook(nullptr);
  }
};
