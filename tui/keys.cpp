#include "tui/keys.h"

#include "base/program_exit.h"

namespace kiv {

namespace {
constexpr std::uint8_t kScanNul = 3;
constexpr std::uint8_t kScanCtrlF4 = 97;
constexpr std::uint8_t kScanCtrlPgUp = 132;
// Keys without a function of their own that would otherwise exceed a byte
// fold to this code, and so does Ctrl-F4 (97 + 128 = 225, ß's code); no
// dialog accepts it.
constexpr KeyCode kNoKey = 12;

KeyCode FoldScanCode(std::uint8_t scan) {
  if (scan == kScanNul) return 3;
  if (scan == kScanCtrlPgUp) return 26;
  if (scan == kScanCtrlF4) return kNoKey;
  if (scan >= 128) return kNoKey;
  return static_cast<KeyCode>(scan + 128);
}
}  // namespace

Key ReadKeyCode(Console& console, bool break_exits) {
  const RawKey raw = console.ReadRawKey();
  if (raw.kind == RawKey::Kind::kBreak) {
    // The caret-C line goes on the program's screen and, as the report, on
    // the normal screen that the terminal shows after the end.
    console.WriteText("^C\r\n");
    console.Present();
    throw ProgramExit{255, "^C"};
  }
  const Key k = raw.kind == RawKey::Kind::kExtended ? Key::Extended(FoldScanCode(raw.code))
                                                    : Key::Char(raw.code);
  // Ctrl-C, and the NUL key, which shares its code.
  if (break_exits && k.code == key::kCtrlC.code) ExitProgram(0);
  return k;
}

}  // namespace kiv
