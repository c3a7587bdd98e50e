#include "drill/lenient.h"

#include <array>
#include <cstdint>

namespace kiv {
namespace {

// Byte 0 is a control character like 1 to 31 and counts as a blank too.
constexpr std::array<std::uint8_t, 256> kLenientMap = [] {
  std::array<std::uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c < 0x20 ? 0x20 : c);
  for (const char c : {'?', '!', ':', ',', ';'}) map[static_cast<std::uint8_t>(c)] = 0x20;
  map['='] = '-';
  return map;
}();

}  // namespace

Text255 LenientNormalise(const Matcher& m, std::string_view s) {
  return Text255(FoldThrough(kLenientMap, m.collapse_blanks, s).view());
}

bool LenientEqual(const Matcher& m, std::string_view typed, std::string_view expected) {
  return FoldThrough(kLenientMap, m.collapse_blanks, typed).view() ==
         FoldThrough(kLenientMap, m.collapse_blanks, expected).view();
}

}  // namespace kiv
