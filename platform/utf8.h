#pragma once
// Strict UTF-8 decoding, for what the terminal sends and for text files:
// overlong forms, surrogates and codes above U+10FFFF are invalid.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

struct Utf8 {
  enum Status : std::uint8_t { kComplete, kIncomplete, kInvalid } status;
  std::size_t length;  // bytes taken (for kInvalid: the bad bytes to skip)
  char32_t code;
};

// Decodes the UTF-8 character at the start of s (s[0] >= 0x80). kIncomplete:
// s ends inside a character that may still be completed. Inline: text from
// elsewhere asks it for every character that is not ASCII.
inline Utf8 DecodeUtf8(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  std::size_t n = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {Utf8::kInvalid, 1, 0};
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {Utf8::kIncomplete, i, 0};
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < low || b > high) return {Utf8::kInvalid, i, 0};
    code = (code << 6) | (b & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8::kComplete, n, code};
}

// Appends the UTF-8 form of u (at most U+10FFFF, not a surrogate).
void AppendCodePoint(std::string& out, char32_t u);

}  // namespace kiv
