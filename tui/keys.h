#pragma once
// Keys as the dialogs see them: a character or control key as typed (code
// page 437), or an extended key by its PC scan code plus 128, with the few
// exceptions that ReadKeyCode folds. The two kinds share the codes 128..255
// (F1 and the character 187 alike), so a key carries its kind: a typed
// character never acts as a key, and an extended key never types one.
//
// The terminal's key (RawKey) becomes a Key here and nowhere else, in one
// step: ReadKeyCode reads one from the console and gives one Key.

#include <cstdint>

#include "tui/console.h"

namespace kiv {

using KeyCode = std::uint8_t;

struct Key {
  KeyCode code = 0;
  bool extended = false;

  static constexpr Key Char(KeyCode c) { return {c, false}; }
  static constexpr Key Extended(KeyCode c) { return {c, true}; }
  friend constexpr bool operator==(Key, Key) = default;
};

namespace key {
inline constexpr Key kCtrlC = Key::Char(3);
inline constexpr Key kBackspace = Key::Char(8);
inline constexpr Key kEnter = Key::Char(13);
inline constexpr Key kEsc = Key::Char(27);
inline constexpr Key kF1 = Key::Extended(187);
inline constexpr Key kF3 = Key::Extended(189);
inline constexpr Key kF7 = Key::Extended(193);
inline constexpr Key kF8 = Key::Extended(194);
inline constexpr Key kF9 = Key::Extended(195);
inline constexpr Key kHome = Key::Extended(199);
inline constexpr Key kUp = Key::Extended(200);
inline constexpr Key kLeft = Key::Extended(203);
inline constexpr Key kRight = Key::Extended(205);
inline constexpr Key kEnd = Key::Extended(207);
inline constexpr Key kDown = Key::Extended(208);
inline constexpr Key kIns = Key::Extended(210);
inline constexpr Key kDel = Key::Extended(211);
inline constexpr Key kShiftF3 = Key::Extended(214);
inline constexpr Key kShiftF10 = Key::Extended(221);
inline constexpr Key kCtrlLeft = Key::Extended(243);
inline constexpr Key kCtrlRight = Key::Extended(244);
}  // namespace key

// The tones, so that the same situation always sounds alike.
namespace tone {
inline constexpr unsigned kCannotMove = 165;
inline constexpr unsigned kRefused = 330;
inline constexpr unsigned kMenuUnknown = 440;
inline constexpr unsigned kInsertLocked = 500;
inline constexpr unsigned kFileErrorHigh = 500;  // then kFileErrorLow
inline constexpr unsigned kFileErrorLow = 400;
inline constexpr unsigned kOverwriteDelete = 600;
inline constexpr unsigned kNoEscape = 660;
}  // namespace tone

inline constexpr unsigned kBeepMilliseconds = 120;

// Waits for one key. While break_exits is set, Ctrl-C (and the NUL key) end
// the program with status 0. The break key always ends it, with status 255,
// after writing "^C" and a line end.
Key ReadKeyCode(Console& console, bool break_exits);

// A 120 ms tone.
inline void Beep(Console& console, unsigned hz) {
  console.Tone(hz, kBeepMilliseconds);
}

constexpr KeyCode UpperCase(KeyCode c) {
  return (c >= 'a' && c <= 'z') ? static_cast<KeyCode>(c - 32) : c;
}
// Only characters change; an extended key stays as it is.
constexpr Key UpperCase(Key k) {
  return k.extended ? k : Key::Char(UpperCase(k.code));
}

}  // namespace kiv
