/*
 * Tests the reset of a Toolkit to its defaults and the temporary replacement of its set of typable
 * characters. The reset test first moves settings away from their defaults, so a value left alone
 * would show up. The scope tests compare the set before, inside and after nested scopes, and after
 * a program exit that unwinds through one.
 */
#include "tui/toolkit.h"

#include <gtest/gtest.h>

#include <string>

#include "base/program_exit.h"

namespace kiv {
namespace {

// Lists the codes in ascending order, each followed by a space, so that a mismatch prints readable
// numbers and pieces from Range can be joined directly.
std::string Members(const CharSet& s) {
  std::string out;
  for (int c = 0; c < 256; ++c)
    if (s.test(static_cast<std::size_t>(c))) out += std::to_string(c) + " ";
  return out;
}

// Both ends are included: Range(147, 149) gives "147 148 149 ", in the same format as Members.
std::string Range(int lo, int hi) {
  std::string out;
  for (int c = lo; c <= hi; ++c) out += std::to_string(c) + " ";
  return out;
}

TEST(ToolkitDefaultsTest, EverySettingGetsItsDefaultAndTheKeyReaderSwitchStays) {
  Toolkit tk;
  tk.break_exits = true;
  tk.colours = {1, 1, 1, 1, 1};
  tk.windows.menu.title = "x";
  tk.windows.menu.cursor_x = 9;
  tk.allowed_chars.set();
  tk.answer_column = 50;
  tk.editor.field_column = 7;
  tk.editor.field_row = 7;
  tk.editor.insert_mode = false;
  tk.editor.upper_case_input = true;
  tk.editor.replace_initial_text = false;
  tk.editor.escape_table = "#c=\x87";
  tk.editor.recall_slots[1] = "r";

  ToolkitDefaults(tk);

  // The one value set above that must survive the reset.
  EXPECT_TRUE(tk.break_exits);
  EXPECT_EQ(tk.colours.normal, 7);
  EXPECT_EQ(tk.colours.prompt, 2);
  EXPECT_EQ(tk.colours.highlight, 10);
  EXPECT_EQ(tk.colours.accent, 47);
  EXPECT_EQ(tk.colours.error, 79);
  EXPECT_EQ(tk.windows.menu.title, " Was tun? ");
  EXPECT_EQ(tk.windows.menu.cursor_x, 1);
  EXPECT_EQ(Members(tk.allowed_chars), Range(32, 126) + Range(128, 133) + Range(135, 142) +
                                           Range(147, 151) + "153 154 " + Range(160, 163) + "225 ");
  EXPECT_EQ(tk.answer_column, 55);
  EXPECT_EQ(tk.editor.field_column, 1);
  EXPECT_EQ(tk.editor.field_row, -1);
  EXPECT_EQ(tk.editor.field_width, 79);
  EXPECT_TRUE(tk.editor.insert_mode);
  EXPECT_FALSE(tk.editor.upper_case_input);
  EXPECT_TRUE(tk.editor.replace_initial_text);
  EXPECT_TRUE(tk.editor.escape_table.empty());
  for (const Text255& slot : tk.editor.recall_slots) EXPECT_TRUE(slot.empty());
}

TEST(AllowedCharsScopeTest, EachScopeGivesBackTheSetItFound) {
  Toolkit tk;
  ToolkitDefaults(tk);
  const CharSet original = tk.allowed_chars;
  {
    const AllowedCharsScope digits(tk, CharSet().set('0').set('1'));
    EXPECT_EQ(Members(tk.allowed_chars), "48 49 ");
    {
      // The inner scope replaces the set instead of adding to it, so 48 and 49 are gone until it
      // ends.
      const AllowedCharsScope letter(tk, CharSet().set('a'));
      EXPECT_EQ(Members(tk.allowed_chars), "97 ");
    }
    EXPECT_EQ(Members(tk.allowed_chars), "48 49 ");
  }
  EXPECT_EQ(tk.allowed_chars, original);
}

TEST(AllowedCharsScopeTest, TheProgramsEndGivesTheSetBackToo) {
  Toolkit tk;
  ToolkitDefaults(tk);
  const CharSet original = tk.allowed_chars;
  try {
    const AllowedCharsScope digits(tk, CharSet().set('0'));
    // Leaves by throwing ProgramExit; unwinding destroys the scope object, which puts the set back
    // before the handler runs.
    ExitProgram(0);
  } catch (const ProgramExit&) {
  }
  EXPECT_EQ(tk.allowed_chars, original);
}

}  // namespace
}  // namespace kiv
