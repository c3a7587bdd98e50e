/*
 * Checks how bytes read from a terminal become keys. Decode feeds a list of reads to a KeyDecoder,
 * takes out the finished keys after each, and lets the time-out run out at the end;
 * ExpectSingleKeys sends each table row through it twice, whole and byte by byte. The decoder
 * keeps an unfinished sequence between reads, so the results depend on the order of Feed, Next and
 * TimeOut. The tables compare keys as text from Show, which makes a failure readable.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

constexpr RawKey Ch(std::uint8_t c) {
  return RawKey::Char(c);
}
// For keys without a character of their own: the Up arrow is Ext(72), while Ch(72) is the letter
// H.
constexpr RawKey Ext(std::uint8_t scan) {
  return RawKey::Extended(scan);
}
// Expected where input is used up but stands for no key, such as Alt-! or the euro sign. It takes
// a place in the list of keys, so it differs from getting nothing.
constexpr RawKey kNone = RawKey::Extended(kUnmappedScan);
constexpr RawKey kEscKey = RawKey::Char(27);

// The kind is part of the text because the same number means different keys: "char 72" is not
// "scan 72".
std::string Show(RawKey k) {
  switch (k.kind) {
    case RawKey::Kind::kChar:
      return "char " + std::to_string(k.code);
    case RawKey::Kind::kExtended:
      return "scan " + std::to_string(k.code);
    case RawKey::Kind::kBreak:
      return "break";
  }
  // Reached for a kind outside the cases above; without a default label the compiler can warn when
  // one is not handled.
  return "?";
}

std::vector<std::string> Show(const std::vector<RawKey>& keys) {
  std::vector<std::string> out;
  for (RawKey k : keys) out.push_back(Show(k));
  return out;
}

// Marks the point in a list of reads where the time-out runs out.
const std::string kTimeOut = "<time-out>";

// Feeds the reads in order, collecting keys as a terminal reader would; the
// time-out runs out where marked and once more after the last read.
std::vector<RawKey> Decode(const std::vector<std::string>& reads,
                           std::vector<KeyString> terminal_keys = {}) {
  KeyDecoder decoder(std::move(terminal_keys));
  std::vector<RawKey> keys;
  // One read can finish several keys, so Next is called until it has none: "ab\x1bOPc" gives four.
  const auto drain = [&] {
    while (const std::optional<RawKey> k = decoder.Next()) keys.push_back(*k);
  };
  for (const std::string& read : reads) {
    if (read == kTimeOut) {
      decoder.TimeOut();
    } else {
      decoder.Feed(read);
    }
    drain();
  }
  // Brings out what is still waiting: a lone ESC at the end of the reads becomes a key only here.
  decoder.TimeOut();
  drain();
  return keys;
}

struct Case {
  // Used in failure messages only; the decoder is not told which terminal it is.
  const char* terminal;
  std::string bytes;
  RawKey key;
};

void ExpectSingleKeys(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // One read, and the same bytes one at a time: a sequence split across
    // reads decodes the same as long as the bytes come in time.
    std::vector<std::string> bytewise;
    // Built from a count and a character, so that a zero byte stays a string of length one.
    for (char b : c.bytes) bytewise.emplace_back(1, b);
    // Exactly one key is expected, so a stray extra key fails the row as well.
    const std::vector<std::string> expected = {Show(c.key)};
    EXPECT_EQ(Show(Decode({c.bytes})), expected)
        << c.terminal << " " << testing::PrintToString(c.bytes);
    EXPECT_EQ(Show(Decode(bytewise)), expected)
        << c.terminal << " split " << testing::PrintToString(c.bytes);
  }
}

// The modifier number is 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl and 8 for Meta. In "\x1b[1;5D"
// 5 is 1 + 4, so Ctrl-Left, 115. With 6, Shift and Ctrl, Ctrl decides and the result is 115 again;
// 9, Meta, counts as Alt. Shift alone leaves an arrow as it is: "\x1b[1;2D" is 75.
TEST(KeyDecoderTest, XtermKeysWithModifiers) {
  // The last rows hold shorter and longer spellings: in "\x1b[5D" the only number is the modifier,
  // and in "5:1" the part after the colon changes nothing.
  ExpectSingleKeys({
      {"xterm", "\x1b[A", Ext(72)},      {"xterm", "\x1bOA", Ext(72)},
      {"xterm", "\x1b[B", Ext(80)},      {"xterm", "\x1b[C", Ext(77)},
      {"xterm", "\x1b[D", Ext(75)},      {"xterm", "\x1b[H", Ext(71)},
      {"xterm", "\x1b[F", Ext(79)},      {"xterm", "\x1bOH", Ext(71)},
      {"xterm", "\x1bOF", Ext(79)},      {"xterm", "\x1b[2~", Ext(82)},
      {"xterm", "\x1b[3~", Ext(83)},     {"xterm", "\x1b[5~", Ext(73)},
      {"xterm", "\x1b[6~", Ext(81)},     {"xterm", "\x1bOP", Ext(59)},
      {"xterm", "\x1bOQ", Ext(60)},      {"xterm", "\x1bOR", Ext(61)},
      {"xterm", "\x1bOS", Ext(62)},      {"xterm", "\x1b[15~", Ext(63)},
      {"xterm", "\x1b[17~", Ext(64)},    {"xterm", "\x1b[18~", Ext(65)},
      {"xterm", "\x1b[19~", Ext(66)},    {"xterm", "\x1b[20~", Ext(67)},
      {"xterm", "\x1b[21~", Ext(68)},    {"xterm", "\x1b[23~", Ext(133)},
      {"xterm", "\x1b[24~", Ext(134)},   {"xterm", "\x1b[1;5D", Ext(115)},
      {"xterm", "\x1b[1;5C", Ext(116)},  {"xterm", "\x1b[1;5A", Ext(141)},
      {"xterm", "\x1b[1;5B", Ext(145)},  {"xterm", "\x1b[1;5H", Ext(119)},
      {"xterm", "\x1b[1;5F", Ext(117)},  {"xterm", "\x1b[5;5~", Ext(132)},
      {"xterm", "\x1b[6;5~", Ext(118)},  {"xterm", "\x1b[2;5~", Ext(146)},
      {"xterm", "\x1b[3;5~", Ext(147)},  {"xterm", "\x1b[1;2R", Ext(86)},
      {"xterm", "\x1b[21;2~", Ext(93)},  {"xterm", "\x1b[1;2P", Ext(84)},
      {"xterm", "\x1b[1;5S", Ext(97)},   {"xterm", "\x1b[1;5P", Ext(94)},
      {"xterm", "\x1b[21;5~", Ext(103)}, {"xterm", "\x1b[1;3P", Ext(104)},
      {"xterm", "\x1b[21;3~", Ext(113)}, {"xterm", "\x1b[23;2~", Ext(135)},
      {"xterm", "\x1b[24;2~", Ext(136)}, {"xterm", "\x1b[23;5~", Ext(137)},
      {"xterm", "\x1b[24;5~", Ext(138)}, {"xterm", "\x1b[23;3~", Ext(139)},
      {"xterm", "\x1b[24;3~", Ext(140)}, {"xterm", "\x1b[1;3H", Ext(151)},
      {"xterm", "\x1b[1;3A", Ext(152)},  {"xterm", "\x1b[5;3~", Ext(153)},
      {"xterm", "\x1b[1;3D", Ext(155)},  {"xterm", "\x1b[1;3C", Ext(157)},
      {"xterm", "\x1b[1;3F", Ext(159)},  {"xterm", "\x1b[1;3B", Ext(160)},
      {"xterm", "\x1b[6;3~", Ext(161)},  {"xterm", "\x1b[2;3~", Ext(162)},
      {"xterm", "\x1b[3;3~", Ext(163)},  {"xterm", "\x1b[1;2D", Ext(75)},
      {"xterm", "\x1b[1;6D", Ext(115)},  {"xterm", "\x1b[1;9A", Ext(152)},
      {"xterm", "\x1b[Z", Ext(15)},      {"xterm", "\x1bOM", Ch(13)},
      {"xterm", "\x1bOp", Ch('0')},      {"xterm", "\x1bOy", Ch('9')},
      {"xterm", "\x1bOk", Ch('+')},      {"xterm", "\x1bO5P", Ext(94)},
      {"xterm", "\x1b[5D", Ext(115)},    {"xterm", "\x1b[1;5:1D", Ext(115)},
  });
}

// The rxvt rows carry the modifier in the last byte: "^" is Ctrl, "$" Shift and "@" both, so
// "\x1b[7@" is Ctrl-Home, 119. Small letters mean Ctrl after "\x1bO" but Shift after "\x1b[":
// "\x1bOd" gives 115, "\x1b[d" plain 75. A second ESC in front adds Alt: "\x1b\x1b[A" is 152.
TEST(KeyDecoderTest, TmuxScreenLinuxConsoleAndRxvtForms) {
  ExpectSingleKeys({
      {"tmux", "\x1b[1~", Ext(71)},      {"tmux", "\x1b[4~", Ext(79)},
      {"screen", "\x1bOD", Ext(75)},     {"screen", "\x1b[24~", Ext(134)},
      {"linux", "\x1b[[A", Ext(59)},     {"linux", "\x1b[[C", Ext(61)},
      {"linux", "\x1b[[E", Ext(63)},     {"linux", "\x1b[25~", Ext(86)},
      {"linux", "\x1b[34~", Ext(93)},    {"linux", "\x1b[G", kNone},
      {"rxvt", "\x1b[11~", Ext(59)},     {"rxvt", "\x1b[13~", Ext(61)},
      {"rxvt", "\x1b[14~", Ext(62)},     {"rxvt", "\x1b[7~", Ext(71)},
      {"rxvt", "\x1b[8~", Ext(79)},      {"rxvt", "\x1b[2^", Ext(146)},
      {"rxvt", "\x1b[3$", Ext(83)},      {"rxvt", "\x1b[5^", Ext(132)},
      {"rxvt", "\x1b[7@", Ext(119)},     {"rxvt", "\x1b[11^", Ext(94)},
      {"rxvt", "\x1b[13$", Ext(86)},     {"rxvt", "\x1b[34^", Ext(103)},
      {"rxvt", "\x1bOd", Ext(115)},      {"rxvt", "\x1bOc", Ext(116)},
      {"rxvt", "\x1bOa", Ext(141)},      {"rxvt", "\x1b[d", Ext(75)},
      {"rxvt", "\x1b[a", Ext(72)},       {"rxvt", "\x1b\x1b[A", Ext(152)},
      {"rxvt", "\x1b\x1b[5~", Ext(153)}, {"rxvt", "\x1b\x1bOP", Ext(104)},
  });
}

// The codes follow the places of the keys on the keyboard, not the alphabet: q is 16, w 17, p 25.
// Among the digits 0 comes last, at 129, with 1 at 120. Alt with a two-byte character gives a
// single kNone, not one for each byte.
TEST(KeyDecoderTest, AltWithCharacters) {
  // Some strings are in two pieces because a hex escape takes in every hex digit that follows:
  // "\x1ba" would be one escape, not ESC and "a".
  ExpectSingleKeys({
      {"xterm", "\x1bq", Ext(16)},
      {"xterm", "\x1bw", Ext(17)},
      {"xterm", "\x1bp", Ext(25)},
      {"xterm", "\x1bT", Ext(20)},
      {"xterm",
       "\x1b"
       "a",
       Ext(30)},
      {"xterm", "\x1bl", Ext(38)},
      {"xterm", "\x1bz", Ext(44)},
      {"xterm", "\x1bm", Ext(50)},
      {"xterm",
       "\x1b"
       "1",
       Ext(120)},
      {"xterm",
       "\x1b"
       "0",
       Ext(129)},
      {"xterm", "\x1b\x7f", Ext(14)},
      {"xterm", "\x1b\r", Ext(28)},
      {"xterm", "\x1b!", kNone},
      {"xterm", "\x1b\xc3\xa4", kNone},
  });
}

// Both 0x7F and 0x08 give Backspace, 8, and both line ends give Enter, 13. Ctrl-C stays the
// character 3, while 0x1C is the break.
TEST(KeyDecoderTest, ControlAndPlainCharacters) {
  // The zero byte needs the count constructor, since a string made from a plain literal would end
  // before it.
  ExpectSingleKeys({
      {"any", "a", Ch('a')},
      {"any", "~", Ch('~')},
      {"any", " ", Ch(' ')},
      {"any", "\x7f", Ch(8)},
      {"any", "\x08", Ch(8)},
      {"any", "\r", Ch(13)},
      {"any", "\n", Ch(13)},
      {"any", "\t", Ch(9)},
      {"any", "\x03", Ch(3)},
      {"any", "\x1a", Ch(26)},
      {"any", "\x1c", RawKey::Break()},
      {"any", std::string(1, '\0'), Ext(3)},
  });
}

// Two characters can share a code: sharp s and beta both become 225. What has no usable code gives
// one kNone for the whole character, however many bytes it has.
TEST(KeyDecoderTest, Utf8BecomesCodePage437) {
  ExpectSingleKeys({
      {"utf-8", "\xc3\xa4", Ch(132)},
      {"utf-8", "\xc3\xa9", Ch(130)},
      {"utf-8", "\xc3\x9f", Ch(225)},
      {"utf-8", "\xc3\x84", Ch(142)},
      {"utf-8", "\xc3\xbc", Ch(129)},
      {"utf-8", "\xc2\xbd", Ch(171)},
      {"utf-8", "\xce\xb2", Ch(225)},
      {"utf-8", "\xe2\x96\x91", Ch(176)},
      {"utf-8", "\xc2\xa0", Ch(255)},
      {"utf-8", "\xe2\x82\xac", kNone},  // euro sign
      {"utf-8", "\xe2\x99\xa5", kNone},
      {"utf-8", "\xc2\xa7", kNone},  // glyphs of Ctrl-C, Ctrl-U
      {"utf-8", "\xf0\x9f\x98\x80", kNone},
      {"utf-8", "\xc2\x9b", kNone},  // C1 control
  });
}

TEST(KeyDecoderTest, LoneEscNeedsTheTimeOut) {
  KeyDecoder decoder;
  decoder.Feed("a\x1b");
  EXPECT_EQ(decoder.Next(), Ch('a'));
  EXPECT_EQ(decoder.Next(), std::nullopt);
  // An ESC may be the start of a sequence, so it is held back, and this tells the caller that a
  // time-out is needed to settle it.
  EXPECT_TRUE(decoder.NeedsMore());
  decoder.TimeOut();
  EXPECT_EQ(decoder.Next(), kEscKey);
  EXPECT_FALSE(decoder.NeedsMore());
}

TEST(KeyDecoderTest, TimeOutEndsWhatIsUnfinished) {
  struct Sequence {
    std::vector<std::string> reads;
    std::vector<RawKey> keys;
  };
  // The same bytes differ by timing: ESC and "x" are two keys with a time-out between them, Alt-X
  // without. Cut off after "\x1b[", the input can still be Alt-[; after "\x1b[1;" it cannot, so it
  // becomes kNone and the late "5D" is plain text.
  const Sequence cases[] = {
      {{"\x1b", kTimeOut, "x"}, {kEscKey, Ch('x')}},
      {{"\x1b", "x"}, {Ext(45)}},  // in time: Alt-X
      {{"\x1b\x1b"}, {kEscKey, kEscKey}},
      {{"\x1b\x1b\x1b", kTimeOut, "\x1b[A"}, {kEscKey, kEscKey, kEscKey, Ext(72)}},
      {{"\x1b["}, {Ext(26)}},  // Alt-[
      {{"\x1bO"}, {Ext(24)}},  // Alt-O
      {{"\x1b[1;", kTimeOut, "5D"}, {kNone, Ch('5'), Ch('D')}},
      {{"\x1b[[", kTimeOut, "A"}, {kNone, Ch('A')}},
      {{"\xc3", kTimeOut, "\xa4"}, {kNone, kNone}},
      {{"\xc3", "\xa4"}, {Ch(132)}},
      {{"\xe2\x96", "\x91x"}, {Ch(176), Ch('x')}},
      {{"\x1b\x03"}, {kEscKey, Ch(3)}},
      {{"\x1b[A\x1b"}, {Ext(72), kEscKey}},
      {{"ab\x1bOPc"}, {Ch('a'), Ch('b'), Ext(59), Ch('c')}},
  };
  for (const Sequence& c : cases) {
    EXPECT_EQ(Show(Decode(c.reads)), Show(c.keys)) << testing::PrintToString(c.reads);
  }
}

TEST(KeyDecoderTest, UnknownAndBrokenInputGivesNoKeyAndResynchronises) {
  const std::string inputs[] = {
      "\x1b[99~",     "\x1b[200~",    "\x1b[<0;12;3M",    "\x1b[?1;2c", "\x1b[1;5X",
      "\x1b[27;5;9~", "\x1bOz",       "\x1b[[Z",          "\xff",       "\x80",
      "\xc3(",        "\xed\xa0\x80", "\xf4\x90\x80\x80",
  };
  for (const std::string& input : inputs) {
    // The "x" behind each input shows that the decoder has found its way back: it must come out as
    // the last key.
    const std::vector<RawKey> keys = Decode({input + "x"});
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), Ch('x')) << testing::PrintToString(input);
    // Leaves out the final "x". After "\xc3(" the "(" may appear here as a character, since it is
    // no part of the broken one.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      // Only the printable ASCII a broken sequence leaves may come out as is.
      if (keys[i].kind == RawKey::Kind::kChar) {
        EXPECT_TRUE(keys[i].code >= 0x20 && keys[i].code < 0x7F) << testing::PrintToString(input);
      } else {
        EXPECT_EQ(keys[i], kNone) << testing::PrintToString(input);
      }
    }
  }
  // A control byte cuts a sequence short and then counts as itself.
  EXPECT_EQ(Show(Decode({"\x1b[1;5\x03"})), Show(std::vector<RawKey>{kNone, Ch(3)}));
}

TEST(KeyDecoderTest, TerminalKeyStringsComeFirst) {
  // A console whose F1 and F2 are CSI M and CSI N, which mean nothing
  // otherwise; strings that do not start with ESC are not taken.
  const std::vector<KeyString> keys = {
      {"\x1b[M", Ext(59)}, {"\x1b[N", Ext(60)}, {"\x1b[2J~", Ext(82)}, {"\x7f", Ext(83)}};
  // The string "\x7f" is refused, so that byte still gives Backspace, 8; the Ext(83) at the end
  // comes from the ordinary "\x1b[3~".
  const std::vector<RawKey> expected = {Ext(59), Ext(60), Ext(82), Ch(8), Ext(83)};
  EXPECT_EQ(Show(Decode({"\x1b[M\x1b[N\x1b[2J~\x7f\x1b[3~"}, keys)), Show(expected));
  // "J" would end an ordinary sequence, but the terminal's own string goes on to "~", so the
  // decoder has to wait after it.
  EXPECT_EQ(Show(Decode({"\x1b[", "2", "J", "~"}, keys)), Show(std::vector<RawKey>{Ext(82)}));
  // An ESC in front of a terminal's own string adds no Alt here: the result is F1, 59, not Alt-F1,
  // 104.
  EXPECT_EQ(Show(Decode({"\x1b\x1b[M"}, keys)), Show(std::vector<RawKey>{Ext(59)}));
}

}  // namespace
}  // namespace kiv
