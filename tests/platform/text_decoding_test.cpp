// The encodings an import file may come in, decoded to UTF-8.

#include "platform/text_decoding.h"

#include <gtest/gtest.h>

#include "tests/support/utf16.h"

namespace kiv {
namespace {

using test::Utf16;

// One input and all that DecodeInput must report for it; the text expected is without the byte
// order mark.
struct Case {
  std::string bytes;
  std::string encoding;  // given; empty: found
  std::string utf8;
  // A given name comes back in the caller's spelling ("utf8", "latin1"); a found one has a fixed
  // spelling such as "UTF-8".
  std::string read_as;
  bool mark;
  // Counts bytes replaced by U+FFFD, as \x81 in windows-1252; a stray byte in UTF-8 input is kept
  // and not counted.
  std::size_t undecodable;
};

TEST(TextDecodingTest, EachEncodingGivesTheSameUtf8) {
  // Must stay the same text as text16 below. The emoji lies outside the 16-bit range, so in UTF-16
  // it takes a surrogate pair.
  const std::string text = "Größe\tsize – “x” 😀\n";
  const std::u16string text16 = u"Größe\tsize – “x” 😀\n";
  const Case cases[] = {
      {text, "", text, "UTF-8", false, 0},
      {"\xEF\xBB\xBF" + text, "", text, "UTF-8", true, 0},
      {"\xFF\xFE" + Utf16(text16, false), "", text, "UTF-16LE", true, 0},
      {"\xFE\xFF" + Utf16(text16, true), "", text, "UTF-16BE", true, 0},
      {Utf16(text16, false), "UTF-16LE", text, "UTF-16LE", false, 0},
      {"\xFF\xFE" + Utf16(text16, false), "utf-16", text, "utf-16", true, 0},
      {"Gr\xF6\xDF"
       "e \x93x\x94 \x80\n",
       "windows-1252", "Größe “x” €\n", "windows-1252", false, 0},
      {"Gr\xF6\xDF"
       "e\n",
       "latin1", "Größe\n", "latin1", false, 0},
      // A byte that is no character of the encoding.
      {"a\x81"
       "b\n",
       "windows-1252", "a\uFFFDb\n", "windows-1252", false, 1},
      // UTF-8 is kept as it is, bytes that are not UTF-8 included.
      {"Latin-1 \xE4\n", "", "Latin-1 \xE4\n", "UTF-8", false, 0},
      {"\xEF\xBB\xBFx", "utf8", "x", "utf8", true, 0},
      {"", "", "", "UTF-8", false, 0},
  };
  for (const Case& c : cases) {
    DecodedInput decoded;
    std::string converted;
    // Only a view, so the input and converted have to live until the comparisons are done.
    std::string_view utf8;
    const std::optional<std::string> why =
        DecodeInput(c.bytes, c.encoding, decoded, converted, utf8);
    const std::string where = testing::PrintToString(c.bytes) + " " + c.encoding;
    EXPECT_FALSE(why) << where << ": " << why.value_or("");
    EXPECT_EQ(utf8, c.utf8) << where;
    EXPECT_EQ(decoded.encoding, c.read_as) << where;
    EXPECT_EQ(decoded.byte_order_mark, c.mark) << where;
    EXPECT_EQ(decoded.undecodable, c.undecodable) << where;
  }
}

TEST(TextDecodingTest, WhatCannotBeDecodedSaysWhyAndGivesNoText) {
  // The second case names no encoding and has no mark, so it must be refused and not taken for
  // UTF-8.
  for (const auto& [bytes, encoding, why] :
       {std::tuple<std::string, std::string, std::string>{
            "x\n", "klingonisch", "die Kodierung „klingonisch“ kennt iconv nicht"},
        {Utf16(u"Haus\thouse\n", false), "", "sieht nach UTF-16 ohne Byte-Order-Mark aus"}}) {
    DecodedInput decoded;
    std::string converted;
    std::string_view utf8;
    const std::optional<std::string> got = DecodeInput(bytes, encoding, decoded, converted, utf8);
    ASSERT_TRUE(got) << encoding;
    // Compares the start only; the message may go on after it.
    EXPECT_EQ(got->rfind(why, 0), 0u) << *got;
    EXPECT_TRUE(utf8.empty());
  }
}

}  // namespace
}  // namespace kiv
