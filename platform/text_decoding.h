#pragma once
// The bytes of a text file that comes from elsewhere, as UTF-8: UTF-8 with
// or without a byte-order mark, UTF-16 with one (what spreadsheets save as
// "Unicode text"), or any encoding iconv knows by a name the caller gives
// (windows-1252, latin1, …). A byte-order mark at the start goes; UTF-8 is
// kept as it is, bytes that are not UTF-8 included, for the caller to find
// by line. In another encoding a byte sequence that is no character in it
// becomes U+FFFD, the replacement character, and is counted. UTF-8 is
// not copied: a file is read into memory once.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct DecodedInput {
  std::string encoding;  // the one read: "UTF-8", "UTF-16LE", or the name given
  bool byte_order_mark = false;
  std::size_t undecodable = 0;  // sequences that became U+FFFD
};

// Decodes `text`; `encoding` empty: by its byte-order mark, else UTF-8.
// Gives why it cannot: an encoding iconv does not know, or UTF-16 without a
// byte-order mark, which would read as text with a zero byte between every
// two letters. Else the UTF-8 text is `utf8`: a part of `text` (UTF-8, its
// byte-order mark left out) or of `converted`, which holds what iconv made
// of another encoding.
std::optional<std::string> DecodeInput(std::string_view text, std::string_view encoding,
                                       DecodedInput& decoded, std::string& converted,
                                       std::string_view& utf8);

}  // namespace kiv
