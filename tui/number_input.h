#pragma once
// A whole number with bounds, typed in an edit field behind a prompt; and the
// code of a character, which the line editor's F7 asks for with it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tui/toolkit.h"

namespace kiv {

struct NumberResult {
  std::int16_t value;
  bool cancelled = false;  // ended with Esc
};

// The range a number must lie in; while max < min there is none. An invalid
// text stands for min.
struct NumberBounds {
  int min = -1;
  int max = -2;
};
inline constexpr NumberBounds kNoBounds{};

// Reads a number behind the prompt until it is valid and within the bounds;
// each fault gets its red line and a new prompt, which proposes the text
// typed last. Only signs and digits can be typed. The whole typed number is
// compared with the bounds; the value keeps its low 16 bits. After Esc the
// value is as the last attempt left it (the initial value when Esc comes
// first).
NumberResult ReadNumber(Tui& ui, std::string_view prompt, std::int16_t initial, NumberBounds bounds,
                        std::string_view help);

// "Gib den ASCII-Code ein": a code from 1 to 255, proposing 159. Nothing
// after Esc.
std::optional<std::uint8_t> ReadCharCode(Tui& ui);

}  // namespace kiv
