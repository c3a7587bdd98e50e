#include "tui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session.h"

namespace kiv {
namespace {

using test::Session;
namespace keys = test::keys;

using Tones = std::vector<unsigned>;

// A key sequence written as pieces: text (one key per character) or keys.
struct Piece {
  Piece(const char* chars) {  // NOLINT: implicit for readable tables
    for (const char* c = chars; *c != 0; ++c) keys.push_back(RawKey::Char(std::uint8_t(*c)));
  }
  Piece(std::string chars) {  // NOLINT
    for (char c : chars) keys.push_back(RawKey::Char(std::uint8_t(c)));
  }
  Piece(RawKey k) : keys{k} {}  // NOLINT
  std::vector<RawKey> keys;
};
std::vector<RawKey> Keys(std::initializer_list<Piece> pieces) {
  std::vector<RawKey> out;
  for (const Piece& p : pieces) out.insert(out.end(), p.keys.begin(), p.keys.end());
  return out;
}

constexpr const char* kEscapeTable = "#c=\x87 #C=\x80 #e=\x89";

enum SetupFlag : unsigned {
  kReplace = 1,       // ReplaceInitialText on
  kDefaultChars = 2,  // the toolkit's default AllowedChars, not 32..255
  kEscapes = 4,       // a special-character table
  kUpper = 8,         // UpperCaseInput
  kOverwrite = 16,    // InsertMode off at the start
};

struct Setup {
  Setup(unsigned f = 0, std::string forbid = {}, int max = 255)  // NOLINT: implicit for tables
      : flags(f), forbidden(std::move(forbid)), max_length(max) {}
  unsigned flags;
  std::string forbidden;  // codes the text must not hold
  int max_length;
};

void Apply(Session& s, const Setup& setup) {
  Toolkit& tk = s.tk();
  tk.editor.replace_initial_text = (setup.flags & kReplace) != 0;
  if ((setup.flags & kDefaultChars) == 0) {
    tk.allowed_chars.reset();
    for (int c = 32; c <= 255; ++c) tk.allowed_chars.set(static_cast<std::size_t>(c));
  }
  if ((setup.flags & kEscapes) != 0) tk.editor.escape_table = kEscapeTable;
  tk.editor.upper_case_input = (setup.flags & kUpper) != 0;
  tk.editor.insert_mode = (setup.flags & kOverwrite) == 0;
  for (char c : setup.forbidden) tk.editor.forbidden.set(static_cast<unsigned char>(c));
  tk.editor.max_length = setup.max_length;
}

struct EditCase {
  const char* name;
  std::string initial;
  int start;
  Setup setup;
  std::vector<RawKey> keys;  // up to and including the Enter or Esc that ends the edit
  std::string text;
  int cursor;
  bool untouched;
  Tones tones;
  bool cancelled = false;
  bool insert_after = true;
};

const std::string k255(255, 'a');

const std::vector<EditCase>& Cases() {
  using keys::kBackspace, keys::kDel, keys::kEnd, keys::kEnter, keys::kEsc, keys::kHome, keys::kIns,
      keys::kLeft, keys::kRight, keys::kCtrlLeft, keys::kCtrlRight, keys::kUp, keys::kDown;
  const RawKey kF3 = keys::F(3), kF7 = keys::F(7), kF8 = keys::F(8), kF9 = keys::F(9);
  const RawKey kAltT = RawKey::Extended(20);
  // clang-format off
  static const std::vector<EditCase> cases = {
    // name, initial text, start, setup, keys, then: text, cursor, untouched, tones,
    // Cancelled, InsertMode
    // Replace versus insert.
    {"replace: first character replaces", "Haus", 1, kReplace, Keys({"B", kEnter}),
     "B", 2, false, {}},
    {"replace: Right, then typing inserts", "Haus", 1, kReplace, Keys({kRight, "B", kEnter}),
     "HBaus", 3, false, {}},
    {"replace: Backspace clears the untouched text", "Haus", 5, kReplace, Keys({kBackspace, kEnter}),
     "", 1, false, {}},
    {"replace: overwrite mode overwrites instead", "Haus", 1, kReplace | kOverwrite, Keys({"B", kEnter}),
     "Baus", 2, true, {}, false, false},
    {"insert: typing inserts, the text stays untouched", "Haus", 1, 0, Keys({"B", kEnter}),
     "BHaus", 2, true, {}},
    // Del on untouched text, Backspace.
    {"Del on untouched text clears it", "Haus", 3, 0, Keys({kDel, kEnter}),
     "", 1, false, {}},
    {"typing keeps the text untouched for Del", "Haus", 1, 0, Keys({"B", kDel, kEnter}),
     "", 1, false, {}},
    {"Del after a cursor key deletes one", "Haus", 1, 0, Keys({kRight, kDel, kEnter}),
     "Hus", 2, false, {}},
    {"Del at the end beeps", "Haus", 1, 0, Keys({kEnd, kDel, kEnter}),
     "Haus", 5, false, {165}},
    {"Backspace deletes before the cursor", "Haus", 1, 0, Keys({kEnd, kBackspace, kEnter}),
     "Hau", 4, false, {}},
    {"Backspace at position 1 beeps", "Haus", 1, 0, Keys({kBackspace, kEnter}),
     "Haus", 1, true, {165}},
    {"Backspace on an empty text beeps", "", 1, 0, Keys({kBackspace, kEnter}),
     "", 1, true, {165}},
    {"replace: Backspace on an empty text replaces first", "", 1, kReplace,
     Keys({kBackspace, kBackspace, kEnter}), "", 1, false, {165}},
    // Cursor keys and their ends.
    {"Left at the start beeps and ends untouched", "Haus", 1, kReplace, Keys({kLeft, "B", kEnter}),
     "BHaus", 2, false, {165}},
    {"Right behind the end beeps", "ab", 1, 0, Keys({kEnd, kRight, kEnter}),
     "ab", 3, false, {165}},
    {"Ctrl-Left at 4 beeps and goes to 1", "abcdefghij", 4, 0, Keys({kCtrlLeft, kEnter}),
     "abcdefghij", 1, false, {165}},
    {"Ctrl-Left at 7 goes to 1", "abcdefghij", 7, 0, Keys({kCtrlLeft, kEnter}),
     "abcdefghij", 1, false, {}},
    {"Ctrl-Right steps 6", "abcdefghij", 1, 0, Keys({kCtrlRight, kEnter}),
     "abcdefghij", 7, false, {}},
    {"Ctrl-Right near the end beeps and goes behind it", "abcdefghij", 5, 0, Keys({kCtrlRight, kEnter}),
     "abcdefghij", 11, false, {165}},
    {"start position brought into range", "abc", 255, 0, Keys({"x", kEnter}),
     "abcx", 5, true, {}},
    {"Home, then type", "abc", 255, 0, Keys({kHome, "x", kEnter}),
     "xabc", 2, false, {}},
    // Insert and overwrite.
    {"Ins on an empty text beeps and insert stays", "", 1, 0, Keys({kIns, "a", kEnter}),
     "a", 2, true, {500}},
    {"an empty text switches insert on", "", 1, kOverwrite, Keys({"ab", kEnter}),
     "ab", 3, true, {}},
    {"overwrite at the end stays on the last character", "ab", 1, 0, Keys({kIns, kEnd, "xy", kEnter}),
     "ay", 2, false, {}, false, false},
    {"Ins behind the end puts the cursor on the last character", "abc", 1, 0, Keys({kEnd, kIns, kEnter}),
     "abc", 3, false, {}, false, false},
    {"overwrite: Backspace and Del beep", "ab", 1, 0, Keys({kIns, kBackspace, kDel, kEnter}),
     "ab", 1, true, {600, 600}, false, false},
    {"overwrite: nothing to overwrite in an empty text", "ab", 1, 0, Keys({kIns, kUp, "x", kIns, "y", kEnter}),
     "y", 2, true, {330}},
    // The 255-character limit and the room limit.
    {"a full text loses its last character", k255, 1, 0, Keys({"b", kEnter}),
     "b" + k255.substr(1), 2, true, {}},
    {"position 256 takes no character", k255, 1, 0, Keys({kEnd, "b", kEnter}),
     k255, 256, false, {330}},
    {"room limit: refused behind it, inside the last character drops", "abcde", 1, {0, "", 5},
     Keys({kEnd, "x", kHome, "y", kEnter}), "yabcd", 2, false, {330}},
    // The special-character table.
    {"# c gives c-cedilla", "", 1, kEscapes, Keys({"#c", kEnter}),
     "\x87", 2, true, {}},
    {"# x beeps and gives x", "", 1, kEscapes, Keys({"#x", kEnter}),
     "x", 2, true, {660}},
    {"# # beeps and gives #", "", 1, kEscapes, Keys({"##", kEnter}),
     "#", 2, true, {660}},
    {"the second key is not upper-cased", "", 1, kEscapes | kUpper, Keys({"#c", kEnter}),
     "\x87", 2, true, {}},
    {"without a table # is a character", "", 1, 0, Keys({"#c", kEnter}),
     "#c", 3, true, {}},
    {"the result replaces an untouched text", "Haus", 1, kReplace | kEscapes, Keys({"#e", kEnter}),
     "\x89", 2, false, {}},
    // F7, a character by its code.
    {"F7 65 types A", "", 1, 0, Keys({kF7, "65", kEnter, kEnter}),
     "A", 2, false, {}},
    {"F7 Enter types 159", "", 1, 0, Keys({kF7, kEnter, kEnter}),
     "\x9F", 2, false, {}},
    {"F7 code 7 is stored as 7", "x", 2, 0, Keys({kF7, "7", kEnter, kEnter}),
     "x\x07", 3, false, {}},
    {"F7, Esc abandons only the code", "ab", 3, 0, Keys({kF7, "6", kEsc, kEnter}),
     "ab", 3, false, {}},
    {"F7: 65536 above a valid code is too large, never that code", "ab", 3, 0,
     Keys({kF7, "65601", kEnter, kEsc, kEnter}), "ab", 3, false, {}},
    {"F7 replaces an untouched text", "Haus", 1, kReplace, Keys({kF7, "66", kEnter, kEnter}),
     "B", 2, false, {}},
    {"F7 beeps under the toolkit's default set", "", 1, kDefaultChars, Keys({kF7, kEnter}),
     "", 1, true, {330}},
    // Forbidden codes.
    {"a forbidden code through F7", "ab", 3, {0, "\r\t"}, Keys({kF7, "9", kEnter, kEnter}),
     "ab", 3, false, {330}},
    {"a forbidden code through the table leaves the text as it was", "Haus", 1,
     {kReplace | kEscapes, "\r"}, Keys({"#", kEnter, kEnter}), "Haus", 1, true, {660, 330}},
    {"a forbidden typed character", "ab", 3, {0, "x"}, Keys({"xy", kEnter}),
     "aby", 4, true, {330}},
    // Upper case, recall, keys outside the accepted set.
    {"F9, then abc gives ABC", "", 1, 0, Keys({kF9, "abc", kEnter}),
     "ABC", 4, true, {}},
    {"F3 changes a-z only", "a\x84", 1, 0, Keys({kF3, kEnter}),
     "A\x84", 1, true, {}},
    {"Up empties the text", "Haus", 1, 0, Keys({kUp, kEnter}),
     "", 1, true, {}},
    {"Down and F8 empty the text", "Haus", 1, 0, Keys({kDown, kF8, kEnter}),
     "", 1, true, {}},
    {"Up, F3 and code 245 beep under the toolkit's default set", "Haus", 1, kDefaultChars,
     Keys({kUp, kF3, "\xF5", kEnter}), "Haus", 1, true, {330, 330, 330}},
    {"Alt-T types o-umlaut", "", 1, 0, Keys({kAltT, kEnter}),
     "\x94", 2, true, {}},
    // Esc.
    {"Esc gives back the entry text", "Haus", 3, 0, Keys({kBackspace, "xyz", kEnd, kBackspace, kEsc}),
     "Haus", 5, false, {}, true},
    {"Esc after a replacement", "Haus", 1, kReplace, Keys({"B", kEsc}),
     "Haus", 2, false, {}, true},
  };
  // clang-format on
  return cases;
}

TEST(LineEditorTableTest, Cases) {
  for (const EditCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Session s;
    s.WithToolkitDefaults();
    s.console().SetWindow(1, 1, 80, 24);
    Apply(s, c.setup);
    for (RawKey k : c.keys) s.Press(k);
    Text255 text(c.initial);
    int cursor = 0;
    bool untouched = false;
    const int end = s.Run([&] {
      LineEditor editor(s.ui(), text, c.start);
      while (editor.Step()) {
      }
      cursor = editor.cursor();
      untouched = editor.untouched();
    });
    ASSERT_EQ(end, Session::kReturned);
    EXPECT_TRUE(s.terminal.Exhausted());
    EXPECT_EQ(text.view(), c.text);
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_EQ(untouched, c.untouched);
    EXPECT_EQ(s.Tones(), c.tones);
    EXPECT_EQ(s.tk().cancelled, c.cancelled);
    EXPECT_EQ(s.tk().editor.insert_mode, c.insert_after);
    EXPECT_EQ(s.tk().allowed_depth, 0);
    EXPECT_TRUE(s.Cursor().underline);
    EXPECT_EQ(s.console().TextAttribute(), s.tk().colours.normal);
  }
}

class LineEditorScreenTest : public ::testing::Test {
 protected:
  LineEditorScreenTest() {
    s.WithToolkitDefaults();
    for (int c = 32; c <= 255; ++c) s.tk().allowed_chars.set(static_cast<std::size_t>(c));
  }
  int Edit(Text255& text, int start = 1) {
    return s.Run([&] { EditLine(s.ui(), text, start); });
  }
  // The screen as presented at the last key wait.
  std::string Shown(int row, int column, int length) const {
    std::string out;
    for (int x = column; x < column + length; ++x)
      out += static_cast<char>(s.terminal.presented().cells[row - 1][x - 1].ch);
    return out;
  }
  std::uint8_t ShownAttr(int row, int column) const {
    return s.terminal.presented().cells[row - 1][column - 1].attr;
  }
  Session s;
};

TEST_F(LineEditorScreenTest, UntouchedTextInAccentThenTypedTextHighlighted) {
  TextWindow& w = s.tk().windows.work;
  OpenWindow(s.ui(), w);  // interior: columns 2-48, rows 6-23
  s.console().MoveCursor(5, 3);
  s.tk().editor.field_column = -1;
  Text255 text("Haus");
  Edit(text);  // no key: look at the field while it waits
  EXPECT_EQ(Shown(8, 6, 5), "Haus ");
  EXPECT_EQ(ShownAttr(8, 6), 0x3F);  // the work window's accent
  EXPECT_EQ(s.terminal.presented().cursor_column, 6);
  EXPECT_EQ(s.terminal.presented().cursor_row, 8);

  s.console().MoveCursor(5, 3);
  s.Press(keys::kRight);
  Edit(text);
  EXPECT_EQ(ShownAttr(8, 6), 0x7F);  // highlighted once touched
  EXPECT_EQ(s.terminal.presented().cursor_column, 7);
}

TEST_F(LineEditorScreenTest, FieldPositionFromTheSettingsAndTheEndState) {
  s.console().SetWindow(11, 3, 70, 10);
  s.tk().editor.field_column = 5;
  s.tk().editor.field_row = 2;
  s.console().SetTextAttribute(0x1E);
  Text255 text("abc");
  s.Press(keys::kEnter);
  EXPECT_EQ(Edit(text, 2), Session::kReturned);
  EXPECT_EQ(s.Text(4, 15, 3), "abc");
  EXPECT_EQ(s.Cursor().column, 16);
  EXPECT_EQ(s.Cursor().row, 4);
  EXPECT_EQ(s.console().TextAttribute(), 7);
}

TEST_F(LineEditorScreenTest, ControlCodesAreShownAsBlocks) {
  EXPECT_EQ(DisplayForm("a\x07\x08\r\x1B\x7F\n\x01z").view(), "a\xB1\xB1\xB1\xB1\xB1\x14\x01z");
  s.console().SetWindow(1, 1, 80, 24);
  Text255 text("a\x07z");
  Edit(text);
  EXPECT_EQ(Shown(1, 1, 3), "a\xB1z");
  EXPECT_EQ(s.Tones(), Tones{});  // nothing acted on the console
}

TEST_F(LineEditorScreenTest, CursorShapeFollowsTheModeAndModePersists) {
  s.console().SetWindow(1, 1, 80, 24);
  Text255 text("abc");
  s.Press({keys::kIns, keys::kEnter});
  Edit(text);
  EXPECT_FALSE(s.tk().editor.insert_mode);
  EXPECT_TRUE(s.Cursor().underline);  // back to the underline after the call
  Edit(text);                         // the next input starts in overwrite mode
  EXPECT_FALSE(s.terminal.presented().underline_cursor);
}

TEST_F(LineEditorScreenTest, F1WritesTheHelpBelowTheFieldAndRedrawsItInNormalColour) {
  s.console().SetWindow(1, 1, 80, 24);
  s.tk().colours = {7, 2, 10, 47, 79};
  Text255 text("abc");
  s.Press(keys::F(1));
  Edit(text, 4);
  EXPECT_EQ(Shown(2, 1, 22), "Keine Hilfe Verf\x81gbar ");
  EXPECT_EQ(Shown(1, 1, 3), "abc");
  EXPECT_EQ(ShownAttr(1, 1), 7);
  EXPECT_EQ(s.terminal.presented().cursor_column, 1);
  EXPECT_EQ(s.terminal.presented().cursor_row, 1);

  s.tk().editor.help_text = "Hilfe";
  s.console().SetWindow(1, 1, 80, 24);
  s.Press(keys::F(1));
  Edit(text);
  EXPECT_EQ(Shown(2, 1, 6), "Hilfe ");
}

TEST_F(LineEditorScreenTest, ShiftF10ClearsTheWindowWithAGreeting) {
  s.console().SetWindow(1, 1, 80, 24);
  s.console().WriteText("Zeile\r\nZeile\r\n");
  Text255 text("abc");
  s.Press(keys::kShiftF10);
  Edit(text, 2);
  EXPECT_EQ(Shown(1, 1, 10), "Hallo \x01!  ");
  EXPECT_EQ(Shown(2, 1, 5), "     ");
  EXPECT_EQ(Shown(3, 1, 5), "     ");               // the field waits for the next redraw
  EXPECT_EQ(s.terminal.presented().cursor_row, 3);  // but the cursor is on it
  EXPECT_EQ(s.terminal.presented().cursor_column, 2);

  s.console().SetWindow(1, 1, 80, 24);
  s.console().MoveCursor(1, 3);
  s.tk().editor.replace_initial_text = false;
  s.Press({keys::kShiftF10, RawKey::Char('x')});
  Edit(text, 2);
  EXPECT_EQ(Shown(3, 1, 5), "axbc ");
}

TEST_F(LineEditorScreenTest, F7PromptsOnTheRowBelowTheField) {
  s.console().SetWindow(1, 1, 80, 24);
  s.console().MoveCursor(1, 5);
  Text255 text("x");
  s.Press(keys::F(7));
  Edit(text, 2);
  EXPECT_EQ(Shown(6, 1, 23), "Gib den ASCII-Code ein ");
  EXPECT_EQ(Shown(6, 55, 4), "159 ");  // the answer column lies inside this window
  EXPECT_EQ(ShownAttr(6, 55), 47);     // the proposal, untouched
}

TEST_F(LineEditorScreenTest, F7ClearsThePromptAndTypesOnTheField) {
  s.console().SetWindow(1, 1, 80, 24);
  s.console().MoveCursor(1, 5);
  s.tk().editor.replace_initial_text = false;
  Text255 text("x");
  s.Press({keys::F(7), RawKey::Char('6'), RawKey::Char('6'), keys::kEnter});
  Edit(text, 2);
  EXPECT_EQ(Shown(5, 1, 3), "xB ");
  EXPECT_EQ(Shown(6, 1, 80), std::string(80, ' '));
  EXPECT_EQ(s.terminal.presented().cursor_row, 5);
  EXPECT_EQ(s.terminal.presented().cursor_column, 3);
  EXPECT_EQ(s.tk().number.number_min, 1);  // left as the code entry set them
  EXPECT_EQ(s.tk().number.number_max, 255);
  EXPECT_EQ(s.tk().allowed_depth, 0);
}

TEST_F(LineEditorScreenTest, F7AtTheBottomRowFollowsTheScrolledField) {
  s.console().SetWindow(1, 1, 80, 10);
  s.console().MoveCursor(1, 10);
  s.tk().editor.replace_initial_text = false;
  Text255 text("x");
  s.Press({keys::F(7), RawKey::Char('6'), RawKey::Char('6'), keys::kEnter, keys::kEnter});
  EXPECT_EQ(Edit(text, 2), Session::kReturned);
  EXPECT_EQ(text.view(), "xB");
  EXPECT_EQ(s.Text(8, 1, 3), "xB ");  // the field, two rows up
  EXPECT_EQ(s.Text(9, 1, 5), "     ");
  EXPECT_EQ(s.Cursor().row, 8);
}

// In the 80-column screen the field shows 79 characters and keeps the
// last column for the cursor behind the end.
TEST_F(LineEditorScreenTest, LongTextScrollsSmoothlyAndTheCursorStaysInTheField) {
  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += static_cast<char>('A' + i % 26);
  Text255 text(long_text);
  s.Press(keys::kEnd);
  Edit(text);
  EXPECT_EQ(Shown(25, 1, 79), long_text.substr(121));
  EXPECT_EQ(s.terminal.presented().cursor_column, 80);
  EXPECT_EQ(Shown(25, 80, 1), " ");  // never written: it would scroll the screen
  EXPECT_EQ(Shown(24, 1, 1), " ");

  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  std::vector<RawKey> lefts(80, keys::kLeft);
  s.Press(keys::kEnd);
  for (RawKey k : lefts) s.Press(k);
  Edit(text);
  // 80 steps left from 201: position 121, kept 4 cells from the left edge.
  EXPECT_EQ(s.terminal.presented().cursor_column, 5);
  EXPECT_EQ(Shown(25, 1, 79), long_text.substr(116, 79));

  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  s.Press({keys::kEnd, keys::kHome});
  Edit(text);
  EXPECT_EQ(Shown(25, 1, 79), long_text.substr(0, 79));
  EXPECT_EQ(s.terminal.presented().cursor_column, 1);
}

TEST_F(LineEditorScreenTest, WalkingThroughALongTextKeepsTheCursorOnItsCharacter) {
  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  std::string long_text;
  for (int i = 0; i < 255; ++i) long_text += static_cast<char>('A' + i % 26);
  Text255 text(long_text);
  const int greatest = 255 - 79;
  s.Run([&] {
    LineEditor editor(s.ui(), text, 1);
    for (int i = 0; i < 600; ++i) {
      const bool right = i < 300;
      s.Press(i % 7 == 0 ? (right ? keys::kCtrlRight : keys::kCtrlLeft)
                         : (right ? keys::kRight : keys::kLeft));
      ASSERT_TRUE(editor.Step());
      const int column = s.Cursor().column;
      ASSERT_EQ(s.Cursor().row, 25);
      ASSERT_EQ(column, editor.cursor() - editor.scroll()) << i;
      ASSERT_GE(column, 1);
      ASSERT_LE(column, 80);
      if (editor.cursor() <= 255) {
        ASSERT_EQ(s.Text(25, column, 1)[0], long_text[editor.cursor() - 1]) << i;
        if (editor.scroll() > 0 && editor.scroll() < greatest) {
          ASSERT_GE(column, 5) << i;  // smooth: four cells of context on each side
          ASSERT_LE(column, 75) << i;
        }
      }
      ASSERT_EQ(s.Text(24, 1, 1), " ");  // the screen never scrolled
    }
  });
  EXPECT_EQ(text.view(), long_text);
}

// The message window is 29 columns inside; behind a prompt the field has the
// room up to the window's edge, less the cell for the cursor.
TEST_F(LineEditorScreenTest, InANarrowWindowTheFieldEndsBeforeTheEdge) {
  TextWindow& w = s.tk().windows.message;
  OpenWindow(s.ui(), w);
  s.console().MoveCursor(1, 9);
  s.console().WriteText("Name: ");
  s.tk().editor.field_column = -1;
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  Text255 text;
  for (char c : typed) s.Press(RawKey::Char(std::uint8_t(c)));
  int width = 0;
  s.Run([&] {
    LineEditor editor(s.ui(), text, 1);
    width = editor.field_width();
    while (editor.Step()) {
    }
  });
  EXPECT_EQ(width, 22);
  EXPECT_EQ(text.view(), typed);
  EXPECT_EQ(s.Text(23, 51, 29), "Name: " + typed.substr(18) + " ");
  EXPECT_EQ(s.Cursor().column, 79);  // the window's last column, behind the text
  EXPECT_EQ(s.Cursor().row, 23);
  EXPECT_EQ(s.Text(23, 80, 1), "\xBA");  // the frame is untouched
  EXPECT_EQ(s.Text(24, 51, 3), "\xCD\xCD\xCD");
  EXPECT_EQ(s.Text(22, 51, 6), std::string(6, ' '));  // the window did not scroll

  s.console().MoveCursor(7, 9);
  s.Press({keys::kHome, RawKey::Char('X'), keys::kEnter});
  EXPECT_EQ(s.Run([&] { EditLine(s.ui(), text, 1); }), Session::kReturned);
  EXPECT_EQ(text.view(), "X" + typed);
  EXPECT_EQ(s.Text(23, 57, 22), ("X" + typed).substr(0, 22));
  EXPECT_EQ(s.Cursor().column, 58);
}

}  // namespace
}  // namespace kiv
