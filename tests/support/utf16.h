#pragma once
// Text as UTF-16 bytes, the way spreadsheets write "Unicode text".

#include <string>
#include <string_view>

namespace kiv::test {

inline std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string bytes;
  for (const char16_t c : text) {
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

}  // namespace kiv::test
