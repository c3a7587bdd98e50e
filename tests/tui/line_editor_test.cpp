/*
 * Feeds scripted keys to the line editor and checks the text, cursor, tones and screen that come
 * out. Keys are queued first, then Run executes the edit; it returns kReturned when the edit
 * finishes, and is cut off at a key wait when the queue is empty. Screen tests use that cut on
 * purpose to look at a field that is still being edited. Standing settings live in the toolkit and
 * options belong to one input, so many tests also check which of the two an edit changed.
 * Positions count from 1, and a cursor one past the length stands behind the text.
 */
#include "tui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/toolkit_session.h"
#include "tui/number_input.h"
#include "tui/windows.h"

namespace kiv {
namespace {

using test::ToolkitSession;

using Tones = std::vector<unsigned>;

// A key sequence written as pieces: text (one key per character) or keys.
struct Piece {
  // Stops at the terminating zero, so a literal cannot carry code 0. The cast keeps high codes
  // intact where char is signed: "\xF5" becomes character 245.
  Piece(const char* chars) {  // NOLINT: implicit for readable tables
    for (const char* c = chars; *c != 0; ++c) keys.push_back(Key::Char(std::uint8_t(*c)));
  }
  Piece(std::string chars) {  // NOLINT
    for (char c : chars) keys.push_back(Key::Char(std::uint8_t(c)));
  }
  Piece(Key k) : keys{k} {}  // NOLINT
  std::vector<Key> keys;
};
// Flattens the pieces in order. {kF7, "65", kEnter, kEnter} gives five keys: F7, '6', '5' and two
// Enters, the first of which answers the code question while the second ends the edit.
std::vector<Key> Keys(std::initializer_list<Piece> pieces) {
  std::vector<Key> out;
  for (const Piece& p : pieces) out.insert(out.end(), p.keys.begin(), p.keys.end());
  return out;
}

// An entry is the lead character, a second character, '=' and the result. The entries for c and C
// differ, which is how a case can prove that the second key is looked up without upper-casing. The
// space after a hex code also ends the C++ escape.
constexpr const char* kEscapeTable = "#c=\x87 #C=\x80 #e=\x89";

// Leaves the codes below 32 out, so a control code can enter a text through F7 but not by typing.
// The counter is an int because an 8-bit one would wrap at 255 and loop forever.
CharSet StartupChars() {
  CharSet s;
  for (int c = 32; c <= 255; ++c) s.set(static_cast<std::size_t>(c));
  return s;
}

// Single bits, so a table row can join them with |. A row of 0 means insert mode on, no table, no
// replacing, and 32..255 accepted.
enum SetupFlag : unsigned {
  kReplace = 1,       // the input replaces its untouched initial text
  kDefaultChars = 2,  // the toolkit's default accepted characters, not 32..255
  kEscapes = 4,       // a special-character table
  kUpper = 8,         // upper-case input
  kOverwrite = 16,    // insert mode off at the start
};

struct Setup {
  // Lets a row write plain flags or a braced list. {0, "", 5} reads as no flags, no refused codes
  // and room for 5 characters.
  Setup(unsigned f = 0, std::string refuse = {}, int max = 255)  // NOLINT: implicit for tables
      : flags(f), refused(std::move(refuse)), max_length(max) {}
  unsigned flags;
  std::string refused;  // codes the text must not hold
  int max_length;
};

// The standing settings of the setup, and the options of its input.
EditLineOptions Apply(ToolkitSession& s, const Setup& setup) {
  Toolkit& tk = s.tk();
  // Without kDefaultChars the accepted set is overwritten; with it, the set already in the session
  // stays, under which F7, F3 and Up are refused.
  if ((setup.flags & kDefaultChars) == 0) tk.allowed_chars = StartupChars();
  if ((setup.flags & kEscapes) != 0) tk.editor.escape_table = kEscapeTable;
  // Insert mode is a standing setting, not an option of the input, so an Ins pressed during the
  // edit outlives it. That is why a case also states insert_after.
  tk.editor.insert_mode = (setup.flags & kOverwrite) == 0;
  EditLineOptions options{.replace_initial_text = (setup.flags & kReplace) != 0,
                          .upper_case_input = (setup.flags & kUpper) != 0,
                          .max_length = setup.max_length};
  // The cast makes "\x87" index 135 even where char is signed; a negative value would turn into a
  // huge index.
  for (char c : setup.refused) options.refused.set(static_cast<unsigned char>(c));
  return options;
}

// An edit run to its end: the result and where the cursor stood.
struct Edited {
  int end;  // how the run ended
  EditResult result;
  int cursor = 0;
  bool untouched = false;
};
// Steps the editor until Step returns false, then copies its state out, since the editor lives
// only inside the lambda. If the keys run out, the run is cut off within Step and result, cursor
// and untouched keep their starting values. Callers therefore have to check end before they look
// at the rest.
Edited RunEditor(ToolkitSession& s, const Text255& text, int start,
                 const EditLineOptions& options) {
  Edited out{0, {}};
  out.end = s.Run([&] {
    FieldEditor editor(s.ui(), text, start, options, ReadCharCode);
    while (editor.Step()) {
    }
    out.result = editor.result();
    out.cursor = editor.cursor();
    out.untouched = editor.untouched();
  });
  return out;
}

// The rows are positional, so the order of the fields matters. The last two have defaults, and a
// row that ends in overwrite mode must spell out both: "false, {}, false, false" is untouched,
// tones, cancelled and insert_after.
struct EditCase {
  const char* name;
  std::string initial;
  int start;
  Setup setup;
  std::vector<Key> keys;  // up to and including the Enter or Esc that ends the edit
  std::string text;
  // Where the cursor stands at the end, counted from 1. For "Haus" the greatest value is 5, behind
  // the last letter.
  int cursor;
  // Not the same as unchanged. Inserting a character leaves the flag set, so Home-less typing of
  // "B" followed by Del clears the whole of "BHaus". Cursor keys drop the flag even when they beep
  // and cannot move, and so does a first character that replaces the text.
  bool untouched;
  Tones tones;
  bool cancelled = false;
  bool insert_after = true;
};

// The table in Cases() reads this string. It is built on the first call, from a running test, when
// this constant has already been initialised.
const std::string k255(255, 'a');

// Built once and shared by reference. Some rows pin down edges that are easy to move by one.
// Ctrl-Left steps 6: from 7 it lands on 1 silently, from 4 it would pass the start, so it beeps
// and stops at 1. Ctrl-Right from 5 in ten characters lands exactly on 11, behind the end, and
// still beeps. The room limit looks at the length and not at the cursor: with room for 5, "abcd"
// takes one character at the front and refuses the next. Only a completely filled 255-character
// text pushes its last character out.
const std::vector<EditCase>& Cases() {
  using key::kBackspace, key::kDel, key::kEnd, key::kEnter, key::kEsc, key::kHome, key::kIns,
      key::kLeft, key::kRight, key::kCtrlLeft, key::kCtrlRight, key::kUp, key::kDown, key::kF3,
      key::kF7, key::kF8, key::kF9;
  using namespace tone;
  // In a row with flags 0 the character 148 would be accepted, since the set is 32..255. The row
  // expects a refusal tone and an empty text, so the editor has to look at the kind of the key and
  // not just at its code.
  constexpr Key kAltT = Key::Extended(148);  // scan code 20, the code of "ö"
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
     "Haus", 5, false, {kCannotMove}},
    {"Backspace deletes before the cursor", "Haus", 1, 0, Keys({kEnd, kBackspace, kEnter}),
     "Hau", 4, false, {}},
    {"Backspace at position 1 beeps", "Haus", 1, 0, Keys({kBackspace, kEnter}),
     "Haus", 1, true, {kCannotMove}},
    {"Backspace on an empty text beeps", "", 1, 0, Keys({kBackspace, kEnter}),
     "", 1, true, {kCannotMove}},
    {"replace: Backspace on an empty text replaces first", "", 1, kReplace,
     Keys({kBackspace, kBackspace, kEnter}), "", 1, false, {kCannotMove}},
    // Cursor keys and their ends.
    {"Left at the start beeps and ends untouched", "Haus", 1, kReplace, Keys({kLeft, "B", kEnter}),
     "BHaus", 2, false, {kCannotMove}},
    {"Right behind the end beeps", "ab", 1, 0, Keys({kEnd, kRight, kEnter}),
     "ab", 3, false, {kCannotMove}},
    {"Ctrl-Left at 4 beeps and goes to 1", "abcdefghij", 4, 0, Keys({kCtrlLeft, kEnter}),
     "abcdefghij", 1, false, {kCannotMove}},
    {"Ctrl-Left at 7 goes to 1", "abcdefghij", 7, 0, Keys({kCtrlLeft, kEnter}),
     "abcdefghij", 1, false, {}},
    {"Ctrl-Right steps 6", "abcdefghij", 1, 0, Keys({kCtrlRight, kEnter}),
     "abcdefghij", 7, false, {}},
    {"Ctrl-Right near the end beeps and goes behind it", "abcdefghij", 5, 0, Keys({kCtrlRight, kEnter}),
     "abcdefghij", 11, false, {kCannotMove}},
    {"start position brought into range", "abc", 255, 0, Keys({"x", kEnter}),
     "abcx", 5, true, {}},
    {"Home, then type", "abc", 255, 0, Keys({kHome, "x", kEnter}),
     "xabc", 2, false, {}},
    // Insert and overwrite.
    {"Ins on an empty text beeps and insert stays", "", 1, 0, Keys({kIns, "a", kEnter}),
     "a", 2, true, {kInsertLocked}},
    {"an empty text switches insert on", "", 1, kOverwrite, Keys({"ab", kEnter}),
     "ab", 3, true, {}},
    {"overwrite at the end stays on the last character", "ab", 1, 0, Keys({kIns, kEnd, "xy", kEnter}),
     "ay", 2, false, {}, false, false},
    {"Ins behind the end puts the cursor on the last character", "abc", 1, 0, Keys({kEnd, kIns, kEnter}),
     "abc", 3, false, {}, false, false},
    {"overwrite: Backspace and Del beep", "ab", 1, 0, Keys({kIns, kBackspace, kDel, kEnter}),
     "ab", 1, true, {kOverwriteDelete, kOverwriteDelete}, false, false},
    {"overwrite: nothing to overwrite in an empty text", "ab", 1, 0, Keys({kIns, kUp, "x", kIns, "y", kEnter}),
     "y", 2, true, {kRefused}},
    // The 255-character limit and the room limit.
    {"a full text loses its last character", k255, 1, 0, Keys({"b", kEnter}),
     "b" + k255.substr(1), 2, true, {}},
    {"position 256 takes no character", k255, 1, 0, Keys({kEnd, "b", kEnter}),
     k255, 256, false, {kRefused}},
    {"room limit: once the room is full, refused wherever typed", "abcde", 1, {0, "", 5},
     Keys({kEnd, "x", kHome, "y", kEnter}), "abcde", 1, false, {kRefused, kRefused}},
    {"room limit: a text below its room takes characters anywhere", "abcd", 1, {0, "", 5},
     Keys({kEnd, kHome, "y", "z", kEnter}), "yabcd", 2, false, {kRefused}},
    // The special-character table.
    {"# c gives c-cedilla", "", 1, kEscapes, Keys({"#c", kEnter}),
     "\x87", 2, true, {}},
    {"# x beeps and gives x", "", 1, kEscapes, Keys({"#x", kEnter}),
     "x", 2, true, {kNoEscape}},
    {"# # beeps and gives #", "", 1, kEscapes, Keys({"##", kEnter}),
     "#", 2, true, {kNoEscape}},
    {"the second key is not upper-cased", "", 1, kEscapes | kUpper, Keys({"#c", kEnter}),
     "\x87", 2, true, {}},
    {"without a table # is a character", "", 1, 0, Keys({"#c", kEnter}),
     "#c", 3, true, {}},
    {"the result replaces an untouched text", "Haus", 1, kReplace | kEscapes, Keys({"#e", kEnter}),
     "\x89", 2, false, {}},
    {"# then a key: the # drops and the key acts", "ab", 3, kEscapes, Keys({"#", kLeft, "x", kEnter}),
     "axb", 3, false, {kNoEscape}},
    {"# then Enter: the # drops and the edit ends", "Haus", 1, kReplace | kEscapes, Keys({"#", kEnter}),
     "Haus", 1, true, {kNoEscape}},
    {"# then F1 is no escape", "ab", 3, kEscapes, Keys({"#", key::kF1, kEnter}),
     "ab", 1, true, {kNoEscape}},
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
     "", 1, true, {kRefused}},
    // Refused codes and the room.
    {"a refused code through F7", "ab", 3, {0, "\r\t"}, Keys({kF7, "9", kEnter, kEnter}),
     "ab", 3, false, {kRefused}},
    {"a refused code through the table leaves the text as it was", "Haus", 1,
     {kReplace | kEscapes, "\x87"}, Keys({"#c", kEnter}), "Haus", 1, true, {kRefused}},
    {"a refused typed character", "ab", 3, {0, "x"}, Keys({"xy", kEnter}),
     "aby", 4, true, {kRefused}},
    {"no room: F7 is refused behind the limit", "abc", 4, {0, "", 3},
     Keys({kF7, "65", kEnter, kEnter}), "abc", 4, false, {kRefused}},
    {"no room: the table's character is refused behind the limit", "abc", 4, {kEscapes, "", 3},
     Keys({"#c", kEnter}), "abc", 4, true, {kRefused}},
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
     Keys({kUp, kF3, "\xF5", kEnter}), "Haus", 1, true, {kRefused, kRefused, kRefused}},
    {"Alt-T is a key, not o-umlaut", "", 1, 0, Keys({kAltT, kEnter}),
     "", 1, true, {kRefused}},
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
    ToolkitSession s;
    s.WithToolkitDefaults();
    s.console().SetWindow(1, 1, 80, 24);
    const EditLineOptions options = Apply(s, c.setup);
    // A copy taken after the setup, for comparison at the end. The F7 question runs inside the
    // edit and must not leave the accepted set changed.
    const CharSet allowed = s.tk().allowed_chars;
    for (Key k : c.keys) s.Press(k);
    const Edited e = RunEditor(s, Text255(c.initial), c.start, options);
    // The checks below would compare mere starting values if the run had been cut off. An ASSERT
    // leaves the whole test, so the rows after a failing one are not run.
    ASSERT_EQ(e.end, ToolkitSession::kReturned);
    // Catches an edit that ended too early. In a row with F7 and two Enters, an Enter left in the
    // queue would mean that the first one had closed the edit instead of the question.
    EXPECT_TRUE(s.terminal.Exhausted());
    EXPECT_EQ(e.result.text.view(), c.text);
    EXPECT_EQ(e.cursor, c.cursor);
    EXPECT_EQ(e.untouched, c.untouched);
    EXPECT_EQ(s.Tones(), c.tones);
    EXPECT_EQ(e.result.cancelled, c.cancelled);
    EXPECT_EQ(s.tk().editor.insert_mode, c.insert_after);
    EXPECT_EQ(s.tk().allowed_chars, allowed);
    // Holds for the rows that end in overwrite mode too: the cursor shape belongs to the running
    // edit, while the mode itself persists.
    EXPECT_TRUE(s.Cursor().underline);
    EXPECT_EQ(s.console().TextAttribute(), s.tk().colours.normal);
  }
}

// Characters and extended keys share the codes 128..255, and control keys
// the codes below 32: every character typed, and every code given with F7,
// is placed as that character, never taken for the key of its code. Each
// edit starts at the end of "abcdefgh" and ends with Enter only.
TEST(LineEditorCharactersTest, ACharacterIsNeverAKey) {
  struct Case {
    const char* name;
    bool by_code;  // given with F7, else typed
    KeyCode code;
  };
  const Case cases[] = {
      {"Ctrl-Left's code typed", false, key::kCtrlLeft.code},
      {"F1's code typed", false, key::kF1.code},
      {"Left's code typed", false, key::kLeft.code},
      {"Home's code typed", false, key::kHome.code},
      {"Del's code typed", false, key::kDel.code},
      {"Shift-F10's code typed", false, key::kShiftF10.code},
      {"F7's code typed", false, key::kF7.code},
      {"code 1 by F7", true, 1},
      {"Enter's code by F7", true, key::kEnter.code},
      {"Ctrl-Z by F7", true, 26},
      {"Ctrl-Left's code by F7", true, key::kCtrlLeft.code},
      {"code 255 by F7", true, 255},
      {"Backspace's code by F7", true, key::kBackspace.code},
      {"Esc's code by F7", true, key::kEsc.code},
      {"# by F7 leads no escape", true, '#'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolkitSession s;
    s.WithToolkitDefaults();
    s.tk().allowed_chars = StartupChars();
    // With replacing on, the first character would take the place of "abcdefgh" instead of being
    // added behind it. The empty options below leave this choice to the standing setting.
    s.tk().editor.replace_initial_text = false;
    // Needed for the '#' row: without a table '#' is an ordinary character anyway, and the row
    // would prove nothing.
    s.tk().editor.escape_table = kEscapeTable;
    if (c.by_code) {
      // The code goes in as decimal digits, so 26 is typed as '2', '6' and Enter. This Enter
      // answers the question, and the one pressed further down ends the edit.
      s.Press(key::kF7).Type(std::to_string(c.code)).Press(key::kEnter);
    } else {
      s.Press(Key::Char(c.code));
    }
    s.Press(key::kEnter);
    // Position 9 is behind the eight letters. The new character becomes the ninth and the cursor
    // moves on to 10.
    const Edited e = RunEditor(s, "abcdefgh", 9, {});
    ASSERT_EQ(e.end, ToolkitSession::kReturned);
    EXPECT_TRUE(s.terminal.Exhausted());
    EXPECT_EQ(e.result.text.view(), "abcdefgh" + std::string(1, static_cast<char>(c.code)));
    EXPECT_EQ(e.cursor, 10);
    EXPECT_FALSE(e.result.cancelled);
    EXPECT_EQ(s.Tones(), Tones{});
  }
}

TEST(LineEditorCharactersTest, EveryCodeTypedOrGivenByF7IsItsCharacter) {
  // Makes 479 edits: 255 codes through F7 and the 224 codes from 32 to 255 typed.
  for (int code = 1; code <= 255; ++code) {
    for (bool by_code : {false, true}) {
      if (!by_code && code < 32) continue;  // control keys, not characters
      SCOPED_TRACE(std::to_string(code) + (by_code ? " by F7" : " typed"));
      ToolkitSession s;
      s.WithToolkitDefaults();
      s.tk().allowed_chars = StartupChars();
      s.tk().editor.replace_initial_text = false;
      if (by_code) {
        s.Press(key::kF7).Type(std::to_string(code)).Press(key::kEnter);
      } else {
        s.Press(Key::Char(static_cast<std::uint8_t>(code)));
      }
      s.Press(key::kEnter);
      // Starts on the "b", so the character has to land between the two letters. This shows an
      // insertion in the middle, where the test above covers the end.
      const Edited e = RunEditor(s, "ab", 2, {});
      ASSERT_EQ(e.end, ToolkitSession::kReturned);
      ASSERT_EQ(e.result.text.view(), "a" + std::string(1, static_cast<char>(code)) + "b");
      ASSERT_EQ(e.cursor, 3);
      ASSERT_EQ(s.Tones(), Tones{});
    }
  }
}

// The options belong to their input: its limits, help and upper-case
// switch leave the standing settings and the next input as they were.
TEST(LineEditorOptionsTest, NothingOfOneInputCarriesOverToTheNext) {
  ToolkitSession s;
  s.WithToolkitDefaults();
  s.tk().allowed_chars = StartupChars();
  s.console().SetWindow(1, 1, 80, 24);
  // A copy, not a reference; otherwise the comparisons below would hold a setting against itself.
  const EditorSettings standing = s.tk().editor;
  // Follows the options through one edit. The x is upper-cased to X before the refusal is checked,
  // so it is refused. The y becomes Y and fills the room of 3. F9 switches upper case off, and z
  // is then refused for lack of room. That makes one text change and two tones.
  s.Type("xy").Press(key::kF9).Type("z").Press(key::kEnter);
  EditResult first;
  s.Run([&] {
    first = EditLine(s.ui(), "ab", 3,
                     {.column = 10,
                      .replace_initial_text = false,
                      .upper_case_input = true,
                      .max_length = 3,
                      .refused = CharSet().set('X'),
                      .help = "Hilfe"});
  });
  EXPECT_EQ(first.text.view(), "abY");  // X refused, z beyond the room
  EXPECT_EQ(s.Text(1, 10, 4), "abY ");
  EXPECT_EQ(s.Tones(), (Tones{tone::kRefused, tone::kRefused}));
  EXPECT_EQ(s.tk().editor.field_column, standing.field_column);
  EXPECT_EQ(s.tk().editor.replace_initial_text, standing.replace_initial_text);
  EXPECT_FALSE(s.tk().editor.upper_case_input);  // F9 switched this input's only

  s.console().SetWindow(1, 1, 80, 24);
  // The small letters show that upper-casing did not carry over, and F1 shows that the help text
  // "Hilfe" did not either: the toolkit's own message appears instead.
  s.Type("xyz").Press({key::kF1, key::kEnter});
  EditResult second;
  s.Run([&] { second = EditLine(s.ui(), "", 1); });
  EXPECT_EQ(second.text.view(), "xyz");
  EXPECT_EQ(s.Text(2, 1, 22), "Keine Hilfe Verf\x81gbar ");
}

TEST(LineEditorOptionsTest, F9InAnInputWithoutItsOwnSwitchCarriesOver) {
  ToolkitSession s;
  s.WithToolkitDefaults();
  s.tk().allowed_chars = StartupChars();
  // The first Enter ends the first input, which only switches F9. The "a" belongs to the second
  // input and comes out as "A", because options that say nothing about upper case leave the switch
  // in the standing settings.
  s.Press({key::kF9, key::kEnter}).Type("a").Press(key::kEnter);
  EditResult second;
  s.Run([&] {
    EditLine(s.ui(), "", 1);
    second = EditLine(s.ui(), "", 1);
  });
  EXPECT_TRUE(s.tk().editor.upper_case_input);
  EXPECT_EQ(second.text.view(), "A");
}

// Two views of the screen are used here. Shown and ShownAttr read what was presented at the last
// key wait, which suits an edit that is cut off. ToolkitSession's Text and Cursor read the console
// as it stands now, for instance after the edit has returned and restored the cursor shape.
class LineEditorScreenTest : public ::testing::Test {
 protected:
  LineEditorScreenTest() {
    s.WithToolkitDefaults();
    s.tk().allowed_chars = StartupChars();
  }
  // Edits text in place; a run whose keys give out leaves it as it was.
  int Edit(Text255& text, int start = 1, const EditLineOptions& options = {}) {
    return s.Run([&] { text = EditLine(s.ui(), text, start, options).text; });
  }
  // The screen as presented at the last key wait.
  std::string Shown(int row, int column, int length) const {
    // Rows and columns count from 1 as on the console, while the cells count from 0: row 25,
    // column 80 is cells[24][79].
    std::string out;
    for (int x = column; x < column + length; ++x)
      out += static_cast<char>(s.terminal.presented().cells[row - 1][x - 1].ch);
    return out;
  }
  std::uint8_t ShownAttr(int row, int column) const {
    return s.terminal.presented().cells[row - 1][column - 1].attr;
  }
  ToolkitSession s;
};

TEST_F(LineEditorScreenTest, UntouchedTextInAccentThenTypedTextHighlighted) {
  TextWindow& w = s.tk().windows.work;
  OpenWindow(s.ui(), w);  // interior: columns 2-48, rows 6-23
  // Relative to the window. The interior begins at screen column 2 and row 6, so column 5, row 3
  // is screen column 6, row 8.
  s.console().MoveCursor(5, 3);
  // With -1 the field begins at the cursor and not at a fixed column of the window.
  s.tk().editor.field_column = -1;
  Text255 text("Haus");
  Edit(text);  // no key: look at the field while it waits
  EXPECT_EQ(Shown(8, 6, 5), "Haus ");
  EXPECT_EQ(ShownAttr(8, 6), 0x3F);  // the work window's accent
  EXPECT_EQ(s.terminal.presented().cursor_column, 6);
  EXPECT_EQ(s.terminal.presented().cursor_row, 8);

  // The field takes its place from the cursor, so it has to be put back before the second edit can
  // be compared with the first.
  s.console().MoveCursor(5, 3);
  s.Press(key::kRight);
  Edit(text);
  EXPECT_EQ(ShownAttr(8, 6), 0x7F);  // highlighted once touched
  EXPECT_EQ(s.terminal.presented().cursor_column, 7);
}

TEST_F(LineEditorScreenTest, FieldPositionFromTheSettingsAndTheEndState) {
  // The window begins at screen column 11, row 3. Field column 5 and row 2 therefore mean screen
  // column 15 and row 4, and start position 2 puts the cursor on column 16. The second edit, at
  // column 7 and row 3, gives column 17 and row 5.
  s.console().SetWindow(11, 3, 70, 10);
  s.tk().editor.field_column = 5;
  s.tk().editor.field_row = 2;
  // A colour that differs from normal, to show that the edit ends in the normal colour 7 and does
  // not bring back the one it found.
  s.console().SetTextAttribute(0x1E);
  Text255 text("abc");
  s.Press(key::kEnter);
  EXPECT_EQ(Edit(text, 2), ToolkitSession::kReturned);
  EXPECT_EQ(s.Text(4, 15, 3), "abc");
  EXPECT_EQ(s.Cursor().column, 16);
  EXPECT_EQ(s.Cursor().row, 4);
  EXPECT_EQ(s.console().TextAttribute(), 7);

  // An input's own field position goes before the standing one.
  s.Press(key::kEnter);
  EXPECT_EQ(Edit(text, 2, {.column = 7, .row = 3}), ToolkitSession::kReturned);
  EXPECT_EQ(s.Text(5, 17, 3), "abc");
  EXPECT_EQ(s.Cursor().column, 18);
  EXPECT_EQ(s.Cursor().row, 5);
}

TEST_F(LineEditorScreenTest, ControlCodesAreShownAsBlocks) {
  // Nine codes go in and nine come out. The one-to-one mapping matters because the cursor column
  // is worked out from the position in the text. Line feed gets its own sign, 0x14, and code 1
  // passes unchanged.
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
  s.Press({key::kIns, key::kEnter});
  Edit(text);
  EXPECT_FALSE(s.tk().editor.insert_mode);
  EXPECT_TRUE(s.Cursor().underline);  // back to the underline after the call
  // No key is queued, so the run stops at the first wait and the presented cursor is the one of an
  // edit in progress.
  Edit(text);                         // the next input starts in overwrite mode
  EXPECT_FALSE(s.terminal.presented().underline_cursor);
}

TEST_F(LineEditorScreenTest, F1WritesTheHelpBelowTheFieldAndRedrawsItInNormalColour) {
  s.console().SetWindow(1, 1, 80, 24);
  // A normal colour of 7 beside four other values, so that the attribute check below can tell
  // which one the redraw used.
  s.tk().colours = {7, 2, 10, 47, 79};
  Text255 text("abc");
  s.Press(key::kF1);
  // Starts at 4, behind "abc". F1 sends the cursor back to column 1, which a start at 1 could not
  // show.
  Edit(text, 4);
  EXPECT_EQ(Shown(2, 1, 22), "Keine Hilfe Verf\x81gbar ");
  EXPECT_EQ(Shown(1, 1, 3), "abc");
  EXPECT_EQ(ShownAttr(1, 1), 7);
  EXPECT_EQ(s.terminal.presented().cursor_column, 1);
  EXPECT_EQ(s.terminal.presented().cursor_row, 1);

  s.console().SetWindow(1, 1, 80, 24);
  s.Press(key::kF1);
  Edit(text, 1, {.help = "Hilfe"});
  EXPECT_EQ(Shown(2, 1, 6), "Hilfe ");
}

TEST_F(LineEditorScreenTest, ShiftF10ClearsTheWindowWithAGreeting) {
  s.console().SetWindow(1, 1, 80, 24);
  // Two line breaks put the field on row 3, below the greeting, so the clearing of the field's own
  // row can be seen.
  s.console().WriteText("Zeile\r\nZeile\r\n");
  Text255 text("abc");
  s.Press(key::kShiftF10);
  Edit(text, 2);
  EXPECT_EQ(Shown(1, 1, 10), "Hallo \x01!  ");
  EXPECT_EQ(Shown(2, 1, 5), "     ");
  EXPECT_EQ(Shown(3, 1, 5), "     ");               // the field waits for the next redraw
  EXPECT_EQ(s.terminal.presented().cursor_row, 3);  // but the cursor is on it
  EXPECT_EQ(s.terminal.presented().cursor_column, 2);

  s.console().SetWindow(1, 1, 80, 24);
  s.console().MoveCursor(1, 3);
  s.tk().editor.replace_initial_text = false;
  // The x forces the redraw that the first half was still waiting for. It is inserted at position
  // 2, so "abc" becomes "axbc" on the field's old row.
  s.Press({key::kShiftF10, Key::Char('x')});
  Edit(text, 2);
  EXPECT_EQ(Shown(3, 1, 5), "axbc ");
}

TEST_F(LineEditorScreenTest, F7PromptsOnTheRowBelowTheField) {
  s.console().SetWindow(1, 1, 80, 24);
  s.console().MoveCursor(1, 5);
  Text255 text("x");
  s.Press(key::kF7);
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
  // 66 is the code of "B". It takes the place of the proposed 159 although replacing is off in the
  // standing settings; digits added to the proposal would give a number beyond 255.
  s.Press({key::kF7, Key::Char('6'), Key::Char('6'), key::kEnter});
  Edit(text, 2);
  EXPECT_EQ(Shown(5, 1, 3), "xB ");
  // Checks the full width, because both the prompt and the answer at column 55 have to be gone.
  EXPECT_EQ(Shown(6, 1, 80), std::string(80, ' '));
  EXPECT_EQ(s.terminal.presented().cursor_row, 5);
  EXPECT_EQ(s.terminal.presented().cursor_column, 3);
  EXPECT_EQ(s.tk().allowed_chars, StartupChars());
}

TEST_F(LineEditorScreenTest, F7AtTheBottomRowFollowsTheScrolledField) {
  s.console().SetWindow(1, 1, 80, 10);
  // The field is on the window's last row, so the prompt has no row below it and the window must
  // scroll. The edit has to follow its field from row 10 to row 8; a remembered row 10 would draw
  // the text in the wrong place.
  s.console().MoveCursor(1, 10);
  s.tk().editor.replace_initial_text = false;
  Text255 text("x");
  s.Press({key::kF7, Key::Char('6'), Key::Char('6'), key::kEnter, key::kEnter});
  EXPECT_EQ(Edit(text, 2), ToolkitSession::kReturned);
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
  // Neighbouring letters differ, so a scroll that is off by one shows up as different text.
  for (int i = 0; i < 200; ++i) long_text += static_cast<char>('A' + i % 26);
  Text255 text(long_text);
  s.Press(key::kEnd);
  Edit(text);
  // Position 201 is behind the 200 characters. With 121 characters scrolled out, the 79 cells show
  // characters 122 to 200 and the cursor stands at 201 - 121 = 80.
  EXPECT_EQ(Shown(25, 1, 79), long_text.substr(121));
  EXPECT_EQ(s.terminal.presented().cursor_column, 80);
  EXPECT_EQ(Shown(25, 80, 1), " ");  // never written: it would scroll the screen
  EXPECT_EQ(Shown(24, 1, 1), " ");

  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  // The first 75 steps move the cursor from column 80 to column 5 with the text at rest. The other
  // 5 scroll the text one character each, which takes the scroll from 121 to 116.
  std::vector<Key> lefts(80, key::kLeft);
  s.Press(key::kEnd);
  for (Key k : lefts) s.Press(k);
  Edit(text);
  // 80 steps left from 201: position 121, kept 4 cells from the left edge.
  EXPECT_EQ(s.terminal.presented().cursor_column, 5);
  EXPECT_EQ(Shown(25, 1, 79), long_text.substr(116, 79));

  s.console().SetWindow(1, 1, 80, 25);
  s.console().MoveCursor(1, 25);
  s.Press({key::kEnd, key::kHome});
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
  // The greatest scroll, 176. Character 255 is then in cell 79 and the cursor behind the end,
  // position 256, in column 80.
  const int greatest = 255 - 79;
  s.Run([&] {
    FieldEditor editor(s.ui(), text, 1, {}, ReadCharCode);
    for (int i = 0; i < 600; ++i) {
      const bool right = i < 300;
      // Every seventh key jumps by 6. One direction has 43 jumps and 257 single steps, 515
      // positions in all, so the walk runs into both ends of the 255 characters and keeps pressing
      // there.
      s.Press(i % 7 == 0 ? (right ? key::kCtrlRight : key::kCtrlLeft)
                         : (right ? key::kRight : key::kLeft));
      ASSERT_TRUE(editor.Step());
      const int column = s.Cursor().column;
      ASSERT_EQ(s.Cursor().row, 25);
      ASSERT_EQ(column, editor.cursor() - editor.scroll()) << i;
      ASSERT_GE(column, 1);
      ASSERT_LE(column, 80);
      // Position 256 has no character under the cursor to compare.
      if (editor.cursor() <= 255) {
        ASSERT_EQ(s.Text(25, column, 1)[0], long_text[editor.cursor() - 1]) << i;
        // At either end of the scroll range there is no more text to bring in, so the cursor may
        // go right up to the edge.
        if (editor.scroll() > 0 && editor.scroll() < greatest) {
          ASSERT_GE(column, 5) << i;  // smooth: four cells of context on each side
          ASSERT_LE(column, 75) << i;
        }
      }
      ASSERT_EQ(s.Text(24, 1, 1), " ");  // the screen never scrolled
    }
    EXPECT_EQ(editor.result().text.view(), long_text);
  });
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
  s.Type(typed).Press(key::kEnter);
  int width = 0;
  s.Run([&] {
    FieldEditor editor(s.ui(), text, 1, {}, ReadCharCode);
    width = editor.field_width();
    while (editor.Step()) {
    }
    text = editor.result().text;
  });
  // The prompt takes 6 of the 29 columns, which leaves 23, and one is kept for the cursor: 22.
  EXPECT_EQ(width, 22);
  EXPECT_EQ(text.view(), typed);
  // 40 characters were typed, and with 18 scrolled out the last 22 are visible. The field begins
  // at screen column 57, so the cursor at position 41 stands at 57 + 41 - 18 - 1 = 79.
  EXPECT_EQ(s.Text(23, 51, 29), "Name: " + typed.substr(18) + " ");
  EXPECT_EQ(s.Cursor().column, 79);  // the window's last column, behind the text
  EXPECT_EQ(s.Cursor().row, 23);
  EXPECT_EQ(s.Text(23, 80, 1), "\xBA");  // the frame is untouched
  EXPECT_EQ(s.Text(24, 51, 3), "\xCD\xCD\xCD");
  EXPECT_EQ(s.Text(22, 51, 6), std::string(6, ' '));  // the window did not scroll

  // Column 7 is the cell behind "Name: ", where the field began before. Home counts as touching
  // the text, so the X is inserted in front and does not replace it.
  s.console().MoveCursor(7, 9);
  s.Press({key::kHome, Key::Char('X'), key::kEnter});
  EXPECT_EQ(Edit(text), ToolkitSession::kReturned);
  EXPECT_EQ(text.view(), "X" + typed);
  EXPECT_EQ(s.Text(23, 57, 22), ("X" + typed).substr(0, 22));
  EXPECT_EQ(s.Cursor().column, 58);
}

class PromptEditTest : public ::testing::Test {
 protected:
  PromptEditTest() { s.WithToolkitDefaults(); }
  ToolkitSession s;
};

TEST_F(PromptEditTest, FieldFollowsThePromptWhenTheAnswerColumnIsOutside) {
  OpenWindow(s.ui(), s.tk().windows.message);  // 29 columns inside
  // The prompt starts at the window's first column although the cursor stands on column 4; only
  // the row is taken from it.
  s.console().MoveCursor(4, 2);
  s.tk().editor.replace_initial_text = false;
  const EditorSettings before = s.tk().editor;
  s.Press(key::kEnter);
  s.Run([&] { PromptEdit(s.ui(), "Name", "dp", ""); });
  EXPECT_EQ(s.Text(16, 51, 8), "Namedp  ");
  EXPECT_EQ(s.Attr(16, 51), 0x4E);  // prompt colour: the window's normal
  // Screen column 55 is 51 + 4, the cell right behind "Name". It merely happens to equal the
  // answer column 55, which is counted within the window and lies outside these 29 columns.
  EXPECT_EQ(s.Attr(16, 55), 0x5F);  // the untouched text in its accent
  EXPECT_EQ(s.console().CursorRow(), 3);
  EXPECT_EQ(s.console().CursorColumn(), 1);
  EXPECT_EQ(s.console().TextAttribute(), 0x4E);
  const EditorSettings& after = s.tk().editor;
  // PromptEdit places its field by itself; the standing position must come out as it went in, or
  // the next input would open in the wrong place.
  EXPECT_EQ(after.field_column, before.field_column);
  EXPECT_EQ(after.field_row, before.field_row);
  EXPECT_FALSE(after.replace_initial_text);
}

TEST_F(PromptEditTest, FieldStandsOnTheAnswerColumnInsideTheWindow) {
  s.console().SetWindow(1, 1, 80, 24);
  EditResult edited;
  s.Type("xy").Press(key::kEnter);
  s.Run([&] { edited = PromptEdit(s.ui(), "Frage", "abc", ""); });
  EXPECT_EQ(edited.text.view(), "xy");
  EXPECT_EQ(s.Text(1, 1, 6), "Frage ");
  // "xy" replaces the proposed "abc", and the blank behind it shows that the leftover "c" was
  // erased.
  EXPECT_EQ(s.Text(1, 55, 3), "xy ");
  EXPECT_EQ(s.Attr(1, 55), 10);
}

TEST_F(PromptEditTest, F1ShowsTheHelpOfThisPromptOnly) {
  s.console().SetWindow(1, 1, 80, 24);
  // Keys for both runs: the first F1 and Enter go to the prompt, the second pair to the plain
  // input after it.
  s.Press({key::kF1, key::kEnter, key::kF1, key::kEnter});
  s.Run([&] { PromptEdit(s.ui(), "Frage", "", "Gib die Frage ein"); });
  // Read before the second run, because that input has its field on row 2 and its help on row 3.
  EXPECT_EQ(s.Text(2, 1, 18), "Gib die Frage ein ");
  s.Run([&] { EditLine(s.ui(), "", 1); });  // the next input has none
  EXPECT_EQ(s.Text(3, 1, 22), "Keine Hilfe Verf\x81gbar ");
}

TEST_F(PromptEditTest, PromptIsCutTo72Characters) {
  s.console().SetWindow(1, 1, 80, 24);
  s.tk().answer_column = 81;  // outside: the field follows the prompt
  s.Type("z").Press(key::kEnter);
  s.Run([&] { PromptEdit(s.ui(), std::string(75, 'p'), "", ""); });
  // 72 of the 75 letters fill columns 1 to 72, so the field begins at column 73 and the z stands
  // there.
  EXPECT_EQ(s.Text(1, 71, 4), "ppz ");
}

}  // namespace
}  // namespace kiv
