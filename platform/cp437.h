#pragma once
// Code page 437 as the terminal shows it: every byte is a glyph one column
// wide, the control range included (the PC's smileys, notes and arrows), so
// no byte of text ever acts on the terminal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class Cp437Transliterator;

// The Unicode glyph of a code page 437 byte; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t c);

// The glyph of c encoded in UTF-8 (one to three bytes).
std::string_view Cp437Utf8(std::uint8_t c);

// The code page 437 byte whose glyph is u, if there is one. A few look-alikes
// that keyboards and input methods produce instead of the code page's own
// glyph (Greek beta for sharp s, the micro sign's Greek mu, the ohm sign)
// map to the same byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);

// Every conversion of the program between code page 437 and UTF-8 is one of
// the functions below.
//
// To UTF-8, every byte becomes its glyph (the control range its pictures, so
// "\x01" becomes the smiley; ASCII stays as it is), except code 0: the
// screen shows it as a blank, and it is written as "\u2400" (SYMBOL FOR
// NULL), which is no other code's glyph, so that every one of the 256 codes
// comes back from its UTF-8 form.
//
// From UTF-8, the caller says what the text is (Cp437Form) and what becomes
// of a character that has no code, or of bytes that are not UTF-8
// (NoCodeRule).

// Code page 437 in UTF-8: for file names (the program's names are code page
// 437, the system's UTF-8), messages on the normal screen and exported cards.
std::string Cp437ToUtf8(std::string_view text);
// The same written at out, which has room for 3 bytes per byte of text;
// gives the end of what was written.
char* AppendUtf8(char* out, std::string_view text);

enum class Cp437Form : std::uint8_t {
  // A name (of a file, of a card index): printable characters only, so an
  // ASCII control and "\u2400" have no code.
  kName,
  // A card's text: ASCII stands for itself, the control codes included (a
  // TAB, a CR), and "\u2400" for code 0.
  kText,
};

// What becomes of a character without a code page 437 code and of bytes
// that are not UTF-8. The third rule, the character's nearest form in
// letters of the code page, is the overload of Utf8ToCp437 below that takes
// the transliterator which knows the forms.
enum class NoCodeRule : std::uint8_t {
  kRefuse,  // the conversion stops there and tells why (Cp437Fault)
  kMark,    // it becomes one '?', and the conversion goes on
};

// Where and why a UTF-8 text has no code page 437 form.
struct Cp437Fault {
  enum class Kind : std::uint8_t { kNotUtf8, kNoCode };
  Kind kind;
  std::size_t at;      // the byte of the text where it begins
  std::size_t length;  // its bytes
  char32_t code;       // kNoCode: the character
  friend bool operator==(const Cp437Fault&, const Cp437Fault&) = default;
};

// Appends the code page 437 form of a UTF-8 text to out. With kRefuse, gives
// the first character that has none (out then holds what came before it);
// with kMark, always nothing.
std::optional<Cp437Fault> Utf8ToCp437(std::string_view utf8, Cp437Form form, NoCodeRule rule,
                                      std::string& out);
// The nearest-form rule: a character without a code takes its nearest form
// (platform/cp437_transliteration.h) and is added to `converted`; one that
// has no form at all, and bytes that are not UTF-8, stop the conversion as
// kRefuse does.
std::optional<Cp437Fault> Utf8ToCp437(std::string_view utf8, Cp437Form form,
                                      Cp437Transliterator& nearest, std::string& out,
                                      std::vector<char32_t>& converted);
// A name from the system, for the screen: kName, kMark.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace kiv
