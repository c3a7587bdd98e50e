#pragma once
// UTF-8 text into code page 437 for text that comes from elsewhere, by the
// nearest-form rule of cp437.h: a character with a code (its glyph, or a
// look-alike of it) takes that code, ASCII and the control codes stand for
// themselves, "\u2400" for code 0, and any other character takes its
// nearest form, as glibc's iconv transliterates it into code page 437 ("“"
// and "„" to '"', "–" to "-", "…" to "...", "€" to "EUR", "ł" to "l", a
// combining accent to nothing). A character for which iconv has nothing but
// its "?" for the unknown (an emoji, a C1 control) has no form; the characters whose own
// compatibility form is a question mark (fullwidth, small and vertical) keep theirs, and a real
// "?" in the text is always one.
//
// A letter and the combining marks after it are composed first where
// Unicode composes them (NFC), so that "a" and U+0308 are "ä", code 0x84.
//
// The forms come from the C.UTF-8 locale's tables, whatever locale the
// process runs in, and each character is asked once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text255.h"

namespace kiv {

struct Cp437Conversion {
  std::string text;                 // code page 437
  std::vector<char32_t> converted;  // each character that took a nearest form
  std::vector<char32_t> formless;   // each character that has none, in order
  // Where the first byte that is not UTF-8 stands; the text is not
  // converted further then.
  std::optional<std::size_t> invalid_at;
  bool ok() const { return formless.empty() && !invalid_at; }
};

class Cp437Transliterator {
 public:
  Cp437Transliterator();
  ~Cp437Transliterator();
  Cp437Transliterator(const Cp437Transliterator&) = delete;
  Cp437Transliterator& operator=(const Cp437Transliterator&) = delete;

  // The nearest form of u, a character without a code of its own, in code
  // page 437 (possibly empty); nullopt when it has none.
  std::optional<std::string_view> NearestForm(char32_t u);

  // Converts `utf8` into `result` (its vectors cleared first).
  void Convert(std::string_view utf8, Cp437Conversion& result);

  // Convert for the common short text, in one pass straight into `out`,
  // each character that took a nearest form appended to `converted`; each
  // distinct character is looked at once. False, with `converted` as it
  // was and `out` of no use, for a text that needs the whole of Convert: a
  // byte that is not UTF-8, a character without a form, a combining mark
  // that may compose, or more bytes than `out` holds.
  bool ConvertShort(std::string_view utf8, Text255& out, std::vector<char32_t>& converted);

 private:
  void ConvertAsItIs(std::string_view utf8, Cp437Conversion& result);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// "U+20AC": a character's number as Unicode writes it.
std::string UnicodeNumber(char32_t u);

}  // namespace kiv
