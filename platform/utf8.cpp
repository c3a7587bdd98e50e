#include "platform/utf8.h"

namespace kiv {

Utf8 DecodeUtf8(std::string_view s) {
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

void AppendCodePoint(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace kiv
