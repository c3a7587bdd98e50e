#pragma once
// The program ends in exactly one way: throwing ProgramExit with the exit
// status. main() catches it after the terminal has been restored; tests catch
// it to check the status.

namespace kiv {

struct ProgramExit {
  int code;
};

// Status a scripted run ends with when its key queue is used up; it lies
// outside the 0..255 range of real exit statuses so a test can tell it apart.
inline constexpr int kScriptExhausted = 1000;

}  // namespace kiv
