#pragma once
// Key codes: one byte per key. Characters arrive as typed (code page 437);
// extended keys as their PC scan code plus 128, with the few exceptions that
// ReadKeyCode folds.

#include <cstdint>

#include "tui/console.h"

namespace kiv {

using KeyCode = std::uint8_t;

namespace key {
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kEsc = 27;
inline constexpr KeyCode kF1 = 187;
inline constexpr KeyCode kF3 = 189;
inline constexpr KeyCode kF7 = 193;
inline constexpr KeyCode kF8 = 194;
inline constexpr KeyCode kF9 = 195;
inline constexpr KeyCode kHome = 199;
inline constexpr KeyCode kUp = 200;
inline constexpr KeyCode kLeft = 203;
inline constexpr KeyCode kRight = 205;
inline constexpr KeyCode kEnd = 207;
inline constexpr KeyCode kDown = 208;
inline constexpr KeyCode kIns = 210;
inline constexpr KeyCode kDel = 211;
inline constexpr KeyCode kShiftF3 = 214;
inline constexpr KeyCode kShiftF10 = 221;
inline constexpr KeyCode kCtrlLeft = 243;
inline constexpr KeyCode kCtrlRight = 244;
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
// the program with status 0.
KeyCode ReadKeyCode(Console& console, bool break_exits);

// Folds one extended scan code to its KeyCode (no program end involved).
KeyCode FoldScanCode(std::uint8_t scan);

// A 120 ms tone.
inline void Beep(Console& console, unsigned hz) {
  console.Tone(hz, kBeepMilliseconds);
}

inline KeyCode UpperCase(KeyCode k) {
  return (k >= 'a' && k <= 'z') ? static_cast<KeyCode>(k - 32) : k;
}

}  // namespace kiv
