#include "tui/keys.h"

#include <gtest/gtest.h>

#include "tests/support/toolkit_session.h"

namespace kiv {
namespace {

using test::ToolkitSession;
namespace keys = test::keys;

TEST(KeysTest, ExtendedKeysFoldToOneByteAndKeepTheirKind) {
  struct Case {
    RawKey raw;
    Key expected;
  };
  const Case cases[] = {
      {RawKey::Char('a'), Key::Char('a')},
      {RawKey::Char(0x84), Key::Char(0x84)},
      {RawKey::Char(key::kF1.code), Key::Char(key::kF1.code)},  // the character, not F1
      {keys::F(1), key::kF1},
      {keys::kCtrlLeft, key::kCtrlLeft},
      {keys::kAltT, Key::Extended(148)},           // ö's code, but a key
      {RawKey::Extended(132), Key::Extended(26)},  // Ctrl-PgUp
      {RawKey::Extended(97), Key::Extended(12)},   // Ctrl-F4
      {keys::F(11), Key::Extended(12)},
      {keys::F(12), Key::Extended(12)},
      {RawKey::Extended(141), Key::Extended(12)},  // Ctrl-Up
      {RawKey::Extended(255), Key::Extended(12)},
  };
  for (const Case& c : cases) {
    ToolkitSession s;
    s.Press(c.raw);
    Key got;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), true); }), ToolkitSession::kReturned);
    EXPECT_EQ(got, c.expected) << int(c.raw.code);
  }
}

TEST(KeysTest, CtrlCAndTheNulKeyEndTheProgramOnlyWhileBreakExits) {
  for (RawKey k : {keys::kCtrlC, RawKey::Extended(3)}) {
    ToolkitSession s;
    s.Press(k).Press(k);
    EXPECT_EQ(s.Run([&] { ReadKeyCode(s.console(), true); }), 0);
    Key got;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), false); }), ToolkitSession::kReturned);
    EXPECT_EQ(got, (Key{3, k.kind == RawKey::Kind::kExtended}));
  }
}

TEST(KeysTest, UpperCaseChangesOnlyTheLettersAToZOfCharacters) {
  EXPECT_EQ(UpperCase(Key::Char('a')), Key::Char('A'));
  EXPECT_EQ(UpperCase(Key::Char('z')), Key::Char('Z'));
  EXPECT_EQ(UpperCase(Key::Char(0x84)), Key::Char(0x84));  // ä stays
  EXPECT_EQ(UpperCase(Key::Extended('a')), Key::Extended('a'));
}

TEST(KeysTest, BeepLastsItsTime) {
  ToolkitSession s;
  Beep(s.console(), tone::kMenuUnknown);
  ASSERT_EQ(s.terminal.tones().size(), 1u);
  EXPECT_EQ(s.terminal.tones()[0], (ToneRecord{tone::kMenuUnknown, 120}));
}

}  // namespace
}  // namespace kiv
