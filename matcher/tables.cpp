// The fold table by level, the class table and its two configurations, and
// text normalisation.

#include <algorithm>
#include <cstring>

#include "matcher/matcher.h"

namespace kiv {
namespace {

constexpr std::uint8_t kBlank = 0x20;

// Codes whose fold differs from plain upper-casing: what they become from
// level 2 and from level 4 on. Below level 2 they stay themselves.
struct AccentFold {
  std::uint8_t code;
  std::uint8_t from_level2;
  std::uint8_t from_level4;
};

constexpr AccentFold kAccentFolds[] = {
    {0x80, 0x80, 'S'}, {0x81, 0x81, 'U'}, {0x82, 0x90, 'E'}, {0x83, 'A', 'A'},  {0x84, 0x84, 'A'},
    {0x85, 'A', 'A'},  {0x86, 0x8F, 'A'}, {0x87, 0x80, 'S'}, {0x88, 'E', 'E'},  {0x89, 'E', 'E'},
    {0x8A, 'E', 'E'},  {0x8B, 'I', 'I'},  {0x8C, 'I', 'I'},  {0x8D, 'I', 'I'},  {0x8E, 0x8E, 'A'},
    {0x8F, 0x8F, 'A'}, {0x90, 0x90, 'E'}, {0x91, 0x8E, 'E'}, {0x92, 0x8E, 'E'}, {0x93, 'O', 'O'},
    {0x94, 0x94, 'O'}, {0x95, 'O', 'O'},  {0x96, 'U', 'U'},  {0x97, 'U', 'U'},  {0x98, 'Y', 'Y'},
    {0x99, 0x99, 'O'}, {0x9A, 0x9A, 'U'}, {0xA0, 'A', 'A'},  {0xA1, 'I', 'I'},  {0xA2, 'O', 'O'},
    {0xA3, 'U', 'U'},  {0xA4, 0xA5, 'N'}, {0xA5, 0xA5, 'N'}, {0xE1, 0xE1, 'S'}, {0xEA, 0xEA, 'O'},
    {0xEF, 0xEF, 'U'}, {0xF4, 0xF4, 'S'}, {0xF5, 0xF5, 'J'},
};

}  // namespace

void SetFoldLevel(Matcher& m, std::uint8_t level) {
  auto& fold = m.fold_table;
  for (int c = 0; c < 256; ++c) {
    fold[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  }
  if (level >= 2) {
    for (const AccentFold& a : kAccentFolds) {
      fold[a.code] = level >= 4 ? a.from_level4 : a.from_level2;
    }
  }
  m.collapse_blanks = level >= 6;
  if (m.collapse_blanks) {
    std::fill(fold.begin() + 0x01, fold.begin() + 0x20, kBlank);
    for (const char c : {'!', ',', ':', ';', '?'}) fold[static_cast<std::uint8_t>(c)] = kBlank;
    fold['='] = '-';
  }
}

void SetCharClass(Matcher& m, CharClass cls, char ch) {
  m.class_table[static_cast<std::uint8_t>(ch)] = cls;
}

void ResetCharClasses(Matcher& m) {
  m.class_table.fill(CharClass::kPlain);
}

void InitMatcher(Matcher& m) {
  SetFoldLevel(m, 2);
  ResetCharClasses(m);
  SetCharClass(m, CharClass::kAnySequence, '*');
  SetCharClass(m, CharClass::kAnyChar, '?');
  SetCharClass(m, CharClass::kGroupOpen, '(');
  SetCharClass(m, CharClass::kAltSeparator, ',');
  SetCharClass(m, CharClass::kGroupClose, ')');
  SetCharClass(m, CharClass::kNotRest, '!');
}

void ConfigureMatcher(Matcher& m) {
  ResetCharClasses(m);
  SetCharClass(m, CharClass::kWordGap, ' ');
  SetCharClass(m, CharClass::kAnySequence, '*');
  SetCharClass(m, CharClass::kAnyChar, '1');
  SetCharClass(m, CharClass::kAltSeparator, ';');
  SetCharClass(m, CharClass::kGroupOpen, '(');
  SetCharClass(m, CharClass::kGroupClose, ')');
  SetCharClass(m, CharClass::kNotThis, '\\');
  SetCharClass(m, CharClass::kAbbreviation, '.');
  SetCharClass(m, CharClass::kAllOf, '&');
}

void ApplyStartupFolding(Matcher& m) {
  SetFoldLevel(m, 6);
  m.fold_table[0xF5] = 'I';
}

namespace {

// Whether two blanks stand side by side in p[0..n). Eight pairs at a time:
// the words at k and k+1 have a blank in the same byte exactly where a pair
// begins.
bool HasBlankPair(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  constexpr std::uint64_t kBlanks = kOnes * kBlank;
  std::size_t k = 0;
  for (; k + 9 <= n; k += 8) {
    std::uint64_t here;
    std::uint64_t next;
    std::memcpy(&here, p + k, 8);
    std::memcpy(&next, p + k + 1, 8);
    const std::uint64_t x = (here ^ kBlanks) | (next ^ kBlanks);
    if (((x - kOnes) & ~x & kHighs) != 0) return true;  // a zero byte in x
  }
  for (; k + 1 < n; ++k) {
    if (p[k] == kBlank && p[k + 1] == kBlank) return true;
  }
  return false;
}

}  // namespace

std::size_t FoldInto(const std::array<std::uint8_t, 256>& map, bool collapse_blanks,
                     std::string_view s, std::uint8_t* out) {
  const std::size_t n = std::min(s.size(), FoldedText::kCapacity);
  const auto* in = reinterpret_cast<const std::uint8_t*>(s.data());
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const std::uint8_t c0 = map[in[k]];
    const std::uint8_t c1 = map[in[k + 1]];
    const std::uint8_t c2 = map[in[k + 2]];
    const std::uint8_t c3 = map[in[k + 3]];
    out[k] = c0;
    out[k + 1] = c1;
    out[k + 2] = c2;
    out[k + 3] = c3;
  }
  for (; k < n; ++k) out[k] = map[in[k]];
  // Most texts have no blank to remove: they are only looked at, and only
  // the others are tidied.
  if (!collapse_blanks || n == 0) return n;
  if (out[0] != kBlank && out[n - 1] != kBlank && !HasBlankPair(out, n)) return n;
  // Every byte is written; a blank after a blank (or at the start) is then
  // overwritten by the next one. No branch per byte.
  std::size_t len = 0;
  bool after_blank = true;
  for (k = 0; k < n; ++k) {
    const std::uint8_t c = out[k];
    const bool blank = c == kBlank;
    out[len] = c;
    len += !(blank && after_blank);
    after_blank = blank;
  }
  if (len > 0 && out[len - 1] == kBlank) --len;
  return len;
}

FoldedText FoldThrough(const std::array<std::uint8_t, 256>& map, bool collapse_blanks,
                       std::string_view s) {
  FoldedText out;
  out.resize(FoldInto(map, collapse_blanks, s, out.buffer()));
  return out;
}

FoldedText NormaliseText(const Matcher& m, std::string_view s) {
  return FoldThrough(m.fold_table, m.collapse_blanks, s);
}

}  // namespace kiv
