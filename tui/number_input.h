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

// Reads a number behind the prompt until it is valid and, while
// ui.tk.number.number_max >= number_min, within the bounds; each fault gets
// its red line and a new prompt, which proposes the text typed last. Only
// signs and digits can be typed. The whole typed number is compared with the
// bounds; the value keeps its low 16 bits. After Esc the value is as the last
// attempt left it (the initial value when Esc comes first).
NumberResult ReadNumber(Tui& ui, std::string_view prompt, std::int16_t initial,
                        std::string_view help);

// "Gib den ASCII-Code ein": a code from 1 to 255, proposing 159; leaves those
// bounds set. Nothing after Esc.
std::optional<std::uint8_t> ReadCharCode(Tui& ui);

}  // namespace kiv
