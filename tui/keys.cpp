#include "tui/keys.h"

#include "base/program_exit.h"

namespace kiv {

namespace {
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kScanNul = 3;
constexpr std::uint8_t kScanCtrlF4 = 97;
constexpr std::uint8_t kScanCtrlPgUp = 132;
// Keys without a function of their own that would otherwise exceed a byte
// fold to this code, and so does Ctrl-F4 (97 + 128 = 225, ß's code); no
// dialog accepts it.
constexpr KeyCode kNoKey = 12;
}  // namespace

KeyCode FoldScanCode(std::uint8_t scan) {
  if (scan == kScanCtrlPgUp) return 26;
  if (scan == kScanCtrlF4) return kNoKey;
  if (scan >= 128) return kNoKey;
  return static_cast<KeyCode>(scan + 128);
}

Key ReadKeyCode(Console& console, bool break_exits) {
  const std::uint8_t c = console.ReadRawKey();
  if (c != 0) {
    if (break_exits && c == kCtrlC) ExitProgram(0);
    return Key::Char(c);
  }
  const std::uint8_t scan = console.ReadRawKey();
  if (scan == kScanNul) {
    if (break_exits) ExitProgram(0);
    return Key::Extended(3);
  }
  return Key::Extended(FoldScanCode(scan));
}

}  // namespace kiv
