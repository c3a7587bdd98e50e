#include "tui/keys.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;

TEST(KeysTest, ExtendedKeysFoldToOneByte) {
  struct Case {
    RawKey raw;
    KeyCode expected;
  };
  const Case cases[] = {
      {RawKey::Char('a'), 'a'},    {RawKey::Char(0x84), 0x84},
      {RawKey::Extended(59), 187}, {RawKey::Extended(20), 148},  // Alt-T types ö
      {RawKey::Extended(16), 144}, {RawKey::Extended(132), 26},  // Ctrl-PgUp
      {RawKey::Extended(97), 12},  {RawKey::Extended(133), 12},  // Ctrl-F4, F11
      {RawKey::Extended(134), 12}, {RawKey::Extended(141), 12},  // F12, Ctrl-Up
      {RawKey::Extended(255), 12}, {RawKey::Extended(115), 243},
  };
  for (const Case& c : cases) {
    Session s;
    s.Press(c.raw);
    KeyCode got = 0;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), true); }), Session::kReturned);
    EXPECT_EQ(got, c.expected) << int(c.raw.code);
  }
}

TEST(KeysTest, CtrlCAndTheNulKeyEndTheProgramOnlyWhileBreakExits) {
  for (RawKey k : {RawKey::Char(3), RawKey::Extended(3)}) {
    Session s;
    s.Press(k).Press(k);
    EXPECT_EQ(s.Run([&] { ReadKeyCode(s.console(), true); }), 0);
    KeyCode got = 0;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), false); }), Session::kReturned);
    EXPECT_EQ(got, 3);
  }
}

TEST(KeysTest, BeepLastsItsTime) {
  Session s;
  Beep(s.console(), 440);
  ASSERT_EQ(s.terminal.tones().size(), 1u);
  EXPECT_EQ(s.terminal.tones()[0], (ToneRecord{440, 120}));
}

}  // namespace
}  // namespace kiv
