#pragma once
// A learner at the scripted terminal before the whole program: a Program on
// the real file system, through file services that fail a chosen step when
// a test asks for it, for the tests of the commands and views.

#include "app/program.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/toolkit_session.h"

namespace kiv::test {

class Session : public ScriptedSession {
 public:
  Session() : program(terminal, files, clock) {}

  Console& console() override { return program.console; }
  const Console& console() const override { return program.console; }
  Toolkit& tk() override { return program.toolkit; }
  Tui& ui() { return program.ui; }

  FaultyFileSystem files;  // without faults until a test asks for some
  FixedClock clock;
  Program program;
};

}  // namespace kiv::test
