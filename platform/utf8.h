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
// s ends inside a character that may still be completed.
Utf8 DecodeUtf8(std::string_view s);

// Appends the UTF-8 form of u (at most U+10FFFF, not a surrogate).
void AppendCodePoint(std::string& out, char32_t u);

}  // namespace kiv
