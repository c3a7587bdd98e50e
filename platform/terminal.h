#pragma once
// The terminal seam: everything the program needs from a terminal. The real
// terminal (posix_terminal) and the scripted one for tests implement it;
// nothing above this interface knows which one runs.

#include <csignal>
#include <cstdint>

#include "base/program_exit.h"
#include "platform/screen.h"

namespace kiv {

// One key in the PC protocol: either a character code (code page 437, 1..255),
// an extended key given by its PC scan code, or the break key.
struct RawKey {
  enum class Kind : std::uint8_t { kChar, kExtended, kBreak };
  Kind kind = Kind::kChar;
  std::uint8_t code = 0;  // the character, or the scan code

  static constexpr RawKey Char(std::uint8_t c) { return {Kind::kChar, c}; }
  static constexpr RawKey Extended(std::uint8_t scan) { return {Kind::kExtended, scan}; }
  static constexpr RawKey Break() { return {Kind::kBreak, 0}; }
  friend bool operator==(const RawKey&, const RawKey&) = default;
};

// How an end signal ends the program: with status 128 + signal, and without
// saving, like Ctrl-C; but a hang-up (SIGHUP, or the terminal gone) and
// SIGTERM (a shutdown) come without the learner's doing, so the index is
// saved first.
inline ProgramExit EndSignalExit(int sig) {
  return ProgramExit{128 + sig, {}, sig == SIGHUP || sig == SIGTERM};
}

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the terminal up to date with the image (only what changed).
  virtual void Present(const ScreenImage& screen) = 0;
  // Blocks until a key arrives.
  virtual RawKey ReadKey() = 0;
  // Sounds a tone and returns when it is over (at most `ms` milliseconds).
  virtual void Tone(unsigned hz, unsigned ms) = 0;
};

}  // namespace kiv
