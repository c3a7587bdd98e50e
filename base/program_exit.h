#pragma once
// The program ends in exactly one way: throwing ProgramExit with the exit
// status. main() catches it after the terminal has been restored and prints
// the report, if any, on the normal screen; tests catch it to check the status.
// An end from outside that must not lose the learner's work (a hang-up, a
// shutdown) asks the shell to save the card index first.

#include <string>

namespace kiv {

struct ProgramExit {
  int code;
  std::string report;  // one line for stderr, empty for a normal end
  bool save_first = false;
};

// Status a scripted run ends with when its key queue is used up; it lies
// outside the 0..255 range of real exit statuses so a test can tell it apart.
inline constexpr int kScriptExhausted = 1000;

[[noreturn]] inline void ExitProgram(int code) {
  throw ProgramExit{code, {}};
}
// Ends the program with a one-line run-time error report naming the code.
[[noreturn]] inline void AbortProgram(int code) {
  throw ProgramExit{code, "KIV: Laufzeitfehler " + std::to_string(code)};
}

}  // namespace kiv
