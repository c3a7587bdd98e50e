/*
 * Pushes raw terminal keys into a fake terminal and checks the Key that ReadKeyCode makes of them.
 * A key carries a code and a kind, and the kind has to survive, because a character and an
 * extended key can share a code. Keys are queued before Run starts the reading code, and Run's
 * return value tells a normal return from a program end.
 */
#include "tui/keys.h"

#include <gtest/gtest.h>

#include "tests/support/toolkit_session.h"

namespace kiv {
namespace {

using test::RawKeyFor;
using test::ToolkitSession;

// The terminal's key and the Key the dialogs get for it.
struct KeyCase {
  RawKey raw;
  Key expected;
};

// Several extended codes fold to the same byte: 97, 133, 134, 141 and 255 give 12, so a dialog
// cannot tell those keys apart. Extended 20 becomes 148, which is 20 + 128.
TEST(KeysTest, ExtendedKeysFoldToOneByteAndKeepTheirKind) {
  const KeyCase cases[] = {
      {RawKey::Char('a'), Key::Char('a')},
      {RawKey::Char(0x84), Key::Char(0x84)},
      {RawKey::Char(key::kF1.code), Key::Char(key::kF1.code)},  // the character, not F1
      {RawKey::Extended(59), key::kF1},
      {RawKey::Extended(115), key::kCtrlLeft},
      {RawKey::Extended(20), Key::Extended(148)},  // Alt-T: ö's code, but a key
      {RawKey::Extended(132), Key::Extended(26)},  // Ctrl-PgUp
      {RawKey::Extended(97), Key::Extended(12)},   // Ctrl-F4
      {RawKey::Extended(133), Key::Extended(12)},  // F11
      {RawKey::Extended(134), Key::Extended(12)},  // F12
      {RawKey::Extended(141), Key::Extended(12)},  // Ctrl-Up
      {RawKey::Extended(255), Key::Extended(12)},
  };
  for (const KeyCase& c : cases) {
    ToolkitSession s;
    s.terminal.Push(c.raw);
    Key got;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), true); }), ToolkitSession::kReturned);
    EXPECT_EQ(got, c.expected) << int(c.raw.code);
  }
}

// The tests press Keys; what they press must be what a terminal key gives.
TEST(KeysTest, EveryKeyATerminalGivesIsPressedByItsName) {
  // Breaking is switched off for both reads, otherwise code 3 would end the run before a key came
  // back. The last check compares the kind alone, since folding loses the raw code: extended 97
  // and 133 both read as 12.
  for (int code = 0; code < 256; ++code) {
    for (const RawKey raw : {RawKey::Char(static_cast<std::uint8_t>(code)),
                             RawKey::Extended(static_cast<std::uint8_t>(code))}) {
      ToolkitSession s;
      s.terminal.Push(raw);
      Key got;
      s.Run([&] { got = ReadKeyCode(s.console(), false); });
      s.Press(got);
      Key again;
      s.Run([&] { again = ReadKeyCode(s.console(), false); });
      EXPECT_EQ(again, got) << code;
      EXPECT_EQ(RawKeyFor(got).kind, raw.kind) << code;
    }
  }
}

TEST(KeysTest, CtrlCAndTheNulKeyEndTheProgramOnlyWhileBreakExits) {
  for (RawKey k : {RawKey::Char(3), RawKey::Extended(3)}) {
    ToolkitSession s;
    s.terminal.Push(k);
    // Queued twice, once for the run that ends with 0 and once for the run that returns the key.
    s.terminal.Push(k);
    EXPECT_EQ(s.Run([&] { ReadKeyCode(s.console(), true); }), 0);
    Key got;
    EXPECT_EQ(s.Run([&] { got = ReadKeyCode(s.console(), false); }), ToolkitSession::kReturned);
    EXPECT_EQ(got, (Key{3, k.kind == RawKey::Kind::kExtended}));
  }
}

// Unlike code 3, this key ends the run with 255 whatever the flag says. The cursor on row 2 shows
// that a line break follows the caret text.
TEST(KeysTest, TheBreakKeyWritesCaretCAndEndsWith255Always) {
  for (const bool break_exits : {true, false}) {
    ToolkitSession s;
    s.terminal.Push(RawKey::Break());
    EXPECT_EQ(s.Run([&] { ReadKeyCode(s.console(), break_exits); }), 255);
    EXPECT_EQ(s.report, "^C");
    EXPECT_EQ(s.Text(1, 1, 3), "^C ");
    EXPECT_EQ(s.terminal.presented().cells[0][0].ch, '^');  // shown before the end
    EXPECT_EQ(s.console().CursorRow(), 2);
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
