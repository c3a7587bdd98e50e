#include "app/shell.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/session.h"

namespace kiv::test {
namespace {

// The whole program on the scripted terminal, with its card index in a
// fresh folder (the name typed at the first prompt carries the path).
class ShellTest : public ::testing::Test {
 protected:
  Session& TypeIndexName(std::string_view name = "dp") {
    return s.Type(dir / std::string(name)).Press(keys::kEnter);
  }
  int Run() {
    return s.Run([&] { RunProgram(s.program); });
  }
  std::string File(int n) const { return dir / ("dp-" + std::to_string(n) + ".kiv"); }

  TempFolder dir;
  Session s;
};

TEST_F(ShellTest, EscAtTheFirstIndexPromptEndsWithNothingReadOrWritten) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  s.Press(keys::kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"dp-0.kiv"});
  EXPECT_EQ(s.Text(2, 2, 12), "KIV = Kivado");
  EXPECT_EQ(s.Text(3, 2, 9), "Version 1");
}

TEST_F(ShellTest, ConfirmedQuitSavesEveryStackAndResetsTheConsole) {
  WriteBytes(File(2), "Hund\tdog\t\r\nKatze\tcat\tTier\r\n");
  TypeIndexName().Press(keys::kEsc).Press(keys::kEnter);
  EXPECT_EQ(Run(), 0);
  for (int n = 0; n < kStackCount; ++n) EXPECT_TRUE(FindFile(s.files, File(n))) << n;
  EXPECT_EQ(ReadBytes(File(2)), "Hund\tdog\t\r\nKatze\tcat\tTier\r\n");
  EXPECT_EQ(ReadBytes(File(0)), "");
  Console& con = s.console();
  EXPECT_EQ(con.WindowWidth(), 80);
  EXPECT_EQ(con.WindowHeight(), 24);
  EXPECT_EQ(con.TextAttribute(), 7);
  EXPECT_EQ(s.Text(1, 1, 80), std::string(80, ' '));
}

TEST_F(ShellTest, DeclinedOrCancelledQuitGoesOnWithoutSaving) {
  TypeIndexName().Press(keys::kEsc).Type("n");  // declined
  s.Press(keys::kEsc).Press(keys::kEsc);        // Esc at the question: yes, but cancelled
  s.Type("!");                                  // accepted, does nothing
  EXPECT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"dp.kiv-lock"});  // nothing saved
  EXPECT_TRUE(s.Tones().empty());
  EXPECT_EQ(s.program.choice, 'E');  // the next proposal replaced the "!"
}

TEST_F(ShellTest, SwitchWithEscReloadsTheIndexAndDropsChanges) {
  WriteBytes(File(1), "Haus\thouse\t\r\n");
  TypeIndexName().Type("w").Press(keys::kEsc);
  ASSERT_EQ(Run(), kScriptExhausted);
  const Stack& one = *s.program.index.stacks[1];
  EXPECT_EQ(one.size, 1);
  EXPECT_EQ(HeapTextView(one.current->question), "Haus");
  EXPECT_EQ(s.program.index.selection.card, nullptr);
  EXPECT_EQ(s.Text(3, 2, 8), "Kartei: ");
}

TEST_F(ShellTest, SpecialCharactersWorkOnlyAfterStartUp) {
  TypeIndexName("#c").Type("w").Press(keys::kEnd).Press(keys::kBackspace).Type("#c");
  s.Press(keys::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(s.program.index.index_name, dir / "#\x87");  // the second "#c" became ç
}

TEST_F(ShellTest, StartUpLeavesTheSettingsTheProgramRunsWith) {
  TypeIndexName();
  ASSERT_EQ(Run(), kScriptExhausted);
  const Toolkit& tk = s.tk();
  EXPECT_EQ(tk.answer_column, 50);
  EXPECT_FALSE(tk.editor.replace_initial_text);
  EXPECT_EQ(tk.allowed_chars.count(), 224u);
  EXPECT_FALSE(tk.allowed_chars.test(31));
  EXPECT_EQ(tk.editor.escape_table.size(), 109u);
  EXPECT_EQ(s.program.input_mode, "A#?:");
  EXPECT_FALSE(s.program.starting_up);
  EXPECT_TRUE(s.program.matcher.collapse_blanks);
  EXPECT_EQ(s.program.matcher.fold_table[0xF5], 'I');
  EXPECT_TRUE(MatchesPattern(s.program.matcher, "z. B.", "zum Beispiel", true));
}

TEST_F(ShellTest, UnknownChoiceGetsTheErrorBox) {
  s.Press(keys::kEnter);
  s.program.choice = 'X';
  EXPECT_EQ(s.Run([&] { Dispatch(s.program); }), Session::kReturned);
  EXPECT_EQ(s.Text(15, 51, 29), "Mit dieser Antwort kann ich n");
  EXPECT_EQ(s.Text(14, 50, 31).find(" Fehler "), 10u);  // column (30 - 8) div 2
}

}  // namespace
}  // namespace kiv::test
