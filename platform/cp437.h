#pragma once
// Code page 437 as the terminal shows it: every byte is a glyph one column
// wide, the control range included (the PC's smileys, notes and arrows), so
// no byte of text ever acts on the terminal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// The Unicode glyph of a code page 437 byte; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t c);

// The glyph of c encoded in UTF-8 (one to three bytes).
std::string_view Cp437Utf8(std::uint8_t c);

// The code page 437 byte whose glyph is u, if there is one. A few look-alikes
// that keyboards and input methods produce instead of the code page's own
// glyph (Greek beta for sharp s, the micro sign's Greek mu, the ohm sign)
// map to the same byte.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);

// A text's glyphs in UTF-8: for file names (the program's names are code
// page 437, the system's UTF-8) and for messages on the normal screen. Every
// byte becomes the UTF-8 of its glyph (the control range its pictures, so
// "\x01" becomes the smiley); ASCII stays as it is.
std::string Cp437ToUtf8(std::string_view text);
// A name from the system, for the screen: a character without a code page
// 437 form, an ASCII control and each byte that is not UTF-8 become '?'.
std::string Utf8ToCp437(std::string_view text);

}  // namespace kiv
