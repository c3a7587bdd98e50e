#include "app/shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/stats_command.h"
#include "platform/file_replacement.h"
#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/session.h"

namespace kiv::test {
namespace {

// The whole program on the scripted terminal, with its card index in a
// fresh folder (the name typed at the first prompt carries the path).
struct Shell {
  ScriptedSession& TypeIndexName(std::string_view name = "dp") {
    return s.Type(dir / std::string(name)).Press(key::kEnter);
  }
  int Run() {
    return s.Run([&] { RunProgram(s.program); });
  }
  std::string File(int n) const { return dir / ("dp-" + std::to_string(n) + ".kiv"); }

  TempFolder dir;
  Session s;
};

struct ShellTest : ::testing::Test, Shell {
  using Shell::Run;  // not the Test's own
};

TEST_F(ShellTest, EscAtTheFirstIndexPromptEndsWithNothingReadOrWritten) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  s.Press(key::kEsc);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"dp-0.kiv"});
  EXPECT_EQ(s.Text(2, 2, 12), "KIV = Kivado");
  EXPECT_EQ(s.Text(3, 2, 9), "Version 1");
}

TEST_F(ShellTest, ConfirmedQuitSavesEveryStackAndResetsTheConsole) {
  WriteBytes(File(2), "Hund\tdog\t\r\nKatze\tcat\tTier\r\n");
  TypeIndexName().Press(key::kEsc).Press(key::kEnter);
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
  TypeIndexName().Press(key::kEsc).Type("n");  // declined
  s.Press(key::kEsc).Press(key::kEsc);         // Esc at the question: yes, but cancelled
  s.Type("!");                                 // accepted, does nothing
  EXPECT_EQ(Run(), kScriptExhausted);
  EXPECT_TRUE(dir.Names().empty());  // nothing saved, and the lock went at the end
  EXPECT_TRUE(s.Tones().empty());
  EXPECT_EQ(s.program.choice, 'E');  // the next proposal replaced the "!"
}

// What the message box showed at the last key wait, its interior rows
// joined (each row without its trailing blanks).
std::string MessageText(const Session& s) {
  std::string all;
  for (int row = 15; row <= 23; ++row) {
    std::string text;
    for (int x = 51; x < 80; ++x)
      text += static_cast<char>(s.terminal.presented().cells[row - 1][x - 1].ch);
    all += text.substr(0, text.find_last_not_of(' ') + 1);
  }
  return all;
}

TEST_F(ShellTest, AFailedSaveAtQuitAsksBeforeEndingWithoutIt) {
  struct Case {
    const char* answer;
    int status;
  };
  // "n" is proposed: a Return typed ahead keeps the session. Esc only
  // waits for the answer.
  for (const Case& c : {Case{"j", 1}, Case{"n", 0}, Case{"\r", 0}, Case{"\x1Bn", 0}}) {
    Shell t;
    WriteBytes(t.File(2), "Hund\tdog\t\r\n");
    t.s.files.FailAt(FileStep::kWrite, 1, ENOSPC);  // stack 2's, the first with cards
    t.TypeIndexName().Press(key::kEsc).Press(key::kEnter);
    t.s.Type(c.answer);
    t.s.Press(key::kEsc).Press(key::kEnter);  // quitting again, if asked
    EXPECT_EQ(t.Run(), c.status) << c.answer;
    const std::string box = MessageText(t.s);
    if (c.status == 1) {
      const std::string file = t.File(2);
      EXPECT_NE(box.find("Stapel 2 wurde nicht gespeichert (" + file +
                         "): Der Datentr\x84ger ist voll. Keine Datei wurde ge\x84ndert." +
                         "Ohne Speichern beenden?(j/n):  [n]"),
                std::string::npos)
          << box;
      EXPECT_EQ(t.s.report, "KIV: Stapel 2 wurde nicht gespeichert (" + file +
                                "): Der Datentr\xC3\xA4ger ist voll. Keine Datei wurde "
                                "ge\xC3\xA4ndert.");
      EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"dp-2.kiv"}));
      EXPECT_EQ(t.s.console().TextAttribute(), 7);
    } else {
      // Back in the main loop; the second quit saved.
      EXPECT_TRUE(t.s.report.empty()) << c.answer;
      EXPECT_EQ(t.dir.Names().size(), 8u) << c.answer;  // the stacks and the history
    }
    EXPECT_TRUE(t.s.terminal.Exhausted() || c.status == 1) << c.answer;
  }
}

TEST_F(ShellTest, AHangUpOrAShutdownSavesTheIndexAndCtrlCDoesNot) {
  struct Case {
    int sig;
    bool saved;
  };
  for (const Case& c :
       {Case{SIGHUP, true}, Case{SIGTERM, true}, Case{SIGINT, false}, Case{SIGQUIT, false}}) {
    Shell t;
    WriteBytes(t.File(0), "Hund\tdog\t\r\nKatze\tcat\t\r\n");
    t.TypeIndexName().Type("0");  // the drill asks "Hund" and waits for the answer
    t.s.terminal.PushSignal(c.sig);
    EXPECT_EQ(t.Run(), 128 + c.sig) << c.sig;
    EXPECT_TRUE(t.s.report.empty()) << c.sig;
    // The drill moved the stack's mark to the card it asks, so the file
    // begins with the card after it.
    EXPECT_EQ(ReadBytes(t.File(0)),
              c.saved ? "Katze\tcat\t\r\nHund\tdog\t\r\n" : "Hund\tdog\t\r\nKatze\tcat\t\r\n")
        << c.sig;
    EXPECT_EQ(t.dir.Names().size(), c.saved ? 8u : 1u) << c.sig;  // the stacks and the history
  }
}

TEST_F(ShellTest, AHangUpNeverReplacesAFileChangedElsewhereAndKeepsItsVersionBeside) {
  WriteBytes(File(0), "Hund\tdog\t\r\nKatze\tcat\t\r\n");
  // An editor puts its version in place while the trainer reads the file.
  bool changed = false;
  s.files.before_step = [&](FileStep step) {
    if (step != FileStep::kRead || changed) return;
    changed = true;
    WriteBytes(File(0) + ".editor", "Maus\tmouse\t\r\n");
    std::filesystem::rename(File(0) + ".editor", File(0));
  };
  TypeIndexName().Type("0");  // the drill asks "Hund" and waits for the answer
  s.terminal.PushSignal(SIGHUP);
  EXPECT_EQ(Run(), 128 + SIGHUP);
  EXPECT_TRUE(changed);
  EXPECT_EQ(ReadBytes(File(0)), "Maus\tmouse\t\r\n");
  EXPECT_EQ(ReadBytes(File(0) + ".orig"), "Katze\tcat\t\r\nHund\tdog\t\r\n");
  EXPECT_EQ(s.report, "KIV: " + File(0) +
                          " wurde von einem anderen Programm ge\xC3\xA4ndert; die Fassung dieser "
                          "Sitzung steht in " +
                          File(0) + ".orig.");
  EXPECT_EQ(dir.Names().size(), 8u);  // the other six saved as usual
}

TEST_F(ShellTest, ARecordPlantedWhileTheIndexIsOpenIsSetAsideAtAHangUpAndNamed) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  TempFolder home;
  WriteBytes(home / "thesis.tex", "thesis");
  WriteBytes(dir / "x", "planted");
  bool planted = false;
  s.files.before_step = [&](FileStep step) {
    if (step != FileStep::kRead || planted) return;
    planted = true;
    WriteBytes(dir / "dp.kiv-save", RecordBytes({{dir / "x", home / "thesis.tex"}}));
  };
  TypeIndexName().Type("0");
  s.terminal.PushSignal(SIGHUP);
  EXPECT_EQ(Run(), 128 + SIGHUP);
  EXPECT_TRUE(planted);
  EXPECT_EQ(s.report,
            "KIV: Die Datei dp.kiv-save nennt nicht nur Dateien der Kartei und wurde nicht "
            "ausgef\xC3\xBChrt; sie hei\xC3\x9F"
            "t jetzt dp.kiv-save.bad.");
  EXPECT_EQ(ReadBytes(home / "thesis.tex"), "thesis");
  EXPECT_EQ(ReadBytes(File(0)), "Hund\tdog\t\r\n");
}

TEST_F(ShellTest, AShutdownInTheMiddleOfASaveSavesAgainWithoutDialogs) {
  WriteBytes(File(0), "Hund\tdog\t\r\nKatze\tcat\t\r\n");
  bool signalled = false;
  s.files.before_step = [&](FileStep step) {
    if (step == FileStep::kWrite && !signalled) {
      signalled = true;
      throw EndSignalExit(SIGTERM);
    }
  };
  TypeIndexName().Type("0");
  s.Press(key::kEsc).Type("s");  // gives the card up: it goes back into stack 0
  EXPECT_EQ(Run(), 128 + SIGTERM);
  EXPECT_TRUE(signalled);
  EXPECT_EQ(ReadBytes(File(0)), "Katze\tcat\t\r\nHund\tdog\t\r\n");
  // Seven stacks and the history, nothing left over, the lock gone.
  EXPECT_EQ(dir.Names().size(), 8u);
}

// ... and the program ends with 1, as one that ended unsaved.
TEST_F(ShellTest, AStackThatCannotBeSavedAtAHangUpIsNamedOnTheNormalScreen) {
  WriteBytes(File(3), "Hund\tdog\t\r\n");
  s.files.refused = {File(3)};
  TypeIndexName().Type("s");  // the output-name question for stack 3 waits
  s.terminal.PushSignal(SIGHUP);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(s.report, "KIV: Stapel 3 wurde nicht gespeichert (" + File(3) +
                          "): Fehler 13. Keine Datei wurde ge\xC3\xA4ndert.");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dp-3.kiv"}));
}

TEST_F(ShellTest, AnEndSignalWhileLoadingSavesNothing) {
  for (int n = 0; n < kStackCount; ++n) WriteBytes(File(n), "Hund\tdog\t\r\n");
  s.files.before_step = [](FileStep step) {
    if (step == FileStep::kRead) throw EndSignalExit(SIGHUP);
  };
  TypeIndexName();
  EXPECT_EQ(Run(), 128 + SIGHUP);
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(File(n)), "Hund\tdog\t\r\n") << n;
  EXPECT_EQ(dir.Names().size(), 7u);
}

TEST_F(ShellTest, SwitchWithEscReloadsTheIndexAndDropsChanges) {
  WriteBytes(File(1), "Haus\thouse\t\r\n");
  TypeIndexName().Type("w").Press(key::kEsc);
  ASSERT_EQ(Run(), kScriptExhausted);
  const Stack& one = *s.program.index.stacks[1];
  EXPECT_EQ(one.size, 1);
  EXPECT_EQ(HeapTextView(one.current->question), "Haus");
  EXPECT_EQ(s.program.index.selection.card, nullptr);
  EXPECT_EQ(s.Text(3, 2, 8), "Kartei: ");
}

TEST_F(ShellTest, SpecialCharactersWorkOnlyAfterStartUp) {
  TypeIndexName("#c").Type("w").Press(key::kEnd).Press(key::kBackspace).Type("#c");
  s.Press(key::kEnter);
  ASSERT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(s.program.index_files.name, dir / "#\x87");  // the second "#c" became ç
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
  EXPECT_EQ(s.program.input_mode.text, "A#?:");
  EXPECT_TRUE(s.program.matcher.collapse_blanks);
  EXPECT_EQ(s.program.matcher.fold_table[0xF5], 'I');
  EXPECT_TRUE(MatchesPattern(s.program.matcher, "z. B.", "zum Beispiel", true));
}

TEST_F(ShellTest, UnknownChoiceGetsTheErrorBox) {
  s.Press(key::kEnter);
  s.program.choice = 'X';
  EXPECT_EQ(s.Run([&] { Dispatch(s.program); }), Session::kReturned);
  EXPECT_EQ(s.Text(15, 51, 29), "Mit dieser Antwort kann ich n");
  EXPECT_EQ(s.Text(14, 50, 31).find(" Fehler "), 10u);  // column (30 - 8) div 2
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// Three runs of the trainer on one index, on three days: two saved, one
// ended by Ctrl-C; then "kiv stats --tsv" counts the drills of the saved
// runs only.
TEST(HistoryRunsTest, TheHistoryHoldsTheDrillsOfTheSavedRunsOnly) {
  TempFolder dir;
  WriteBytes(dir / "dp-0.kiv", "Hund\tdog\t\r\nKatze\tcat\t\r\nMaus\tmouse\t\r\n");
  const auto run = [&](int day, const std::function<void(ScriptedSession&)>& keys) {
    Session s;
    s.clock.time = {2026, 12, day, 19, 0, 0, 60};
    s.Type(dir / "dp").Press(key::kEnter);
    keys(s);
    return s.Run([&] { RunProgram(s.program); });
  };
  // Known, given up; saved at the quit.
  EXPECT_EQ(run(20,
                [](ScriptedSession& s) {
                  s.Type("0dog").Press(key::kEnter).Type("0").Press(key::kEnter);
                  s.Press(key::kEsc).Type("j");
                }),
            0);
  // Known, then Ctrl-C: the drill and its change are dropped.
  EXPECT_EQ(
      run(21, [](ScriptedSession& s) { s.Type("0mouse").Press(key::kEnter).Press(key::kCtrlC); }),
      0);
  // Two known and saved with "S", then a hang-up saves once more.
  EXPECT_EQ(run(22,
                [](ScriptedSession& s) {
                  s.Type("0mouse").Press(key::kEnter).Type("0cat").Press(key::kEnter).Type("S");
                  s.terminal.PushSignal(SIGHUP);
                }),
            128 + SIGHUP);

  FaultyFileSystem files;
  FixedClock clock({2026, 12, 23, 8, 0, 0, 60});
  std::ostringstream out;
  std::ostringstream err;
  StatsRequest request;
  request.index_name = dir / "dp";
  request.tsv = true;
  EXPECT_EQ(ShowStats(files, clock, request, false, out, err), 0);
  EXPECT_EQ(out.str(),
            "date\tdrilled\tknown\tnot_known\ts0\ts1\ts2\ts3\ts4\ts5\ts6\n"
            "2026-12-20\t2\t1\t1\t2\t1\t0\t0\t0\t0\t0\n"
            "2026-12-22\t2\t2\t0\t0\t3\t0\t0\t0\t0\t0\n");
  EXPECT_EQ(err.str(), "");
  // Each save left its line, the last one that of the hang-up.
  const std::string history = ReadBytes(dir / "dp.kiv-history");
  EXPECT_EQ(history.substr(history.rfind('\n', history.size() - 2) + 1),
            "2026-12-22T19:00:00+01:00\tsave\t0\t3\t0\t0\t0\t0\t0\n");
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

// "W" drops the drills with the changes they made: the next save writes
// only its own line.
TEST_F(ShellTest, SwitchingTheIndexDropsItsDrillsFromTheHistory) {
  WriteBytes(File(1), "Haus\thouse\t\r\n");
  TypeIndexName().Type("1house").Press(key::kEnter).Type("w").Press(key::kEsc);
  s.Press(key::kEsc).Type("j");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadBytes(dir / "dp.kiv-history"),
            "2026-12-24T18:30:00+01:00\tsave\t0\t1\t0\t0\t0\t0\t0\n");
}

// A history that cannot be written keeps no save from landing; the learner
// is told, and the drills wait for the next save.
TEST_F(ShellTest, AHistoryThatCannotBeWrittenIsToldAndTheStacksAreSaved) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  std::filesystem::create_directory(dir / "dp.kiv-history");
  TypeIndexName().Type("0dog").Press(key::kEnter).Type("S");
  EXPECT_EQ(Run(), kScriptExhausted);
  EXPECT_EQ(MessageText(s).rfind("Die Kartei ist gespeichert, ihr Lernverlauf dp.kiv-history "
                                 "aber nicht: Fehler 21.",
                                 0),
            0u)
      << MessageText(s);
  EXPECT_EQ(ReadBytes(File(1)), "Hund\tdog\t\r\n");
  EXPECT_NE(s.program.history.lines, "");
}

}  // namespace
}  // namespace kiv::test
