#include "app/card_index_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "cards/stack_file.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/session.h"

namespace kiv::test {
namespace {

// A learner at the scripted terminal with a card index in a fresh folder, on
// file services that can be made to fail.
struct Desk {
  Desk() {
    ToolkitDefaults(s.tk());
    index.index_name.Assign(dir / "dp");
  }

  std::string File(int n) const { return StackFileName(index.index_name, n); }
  void LoadAll() {
    for (int n = 0; n < kStackCount; ++n) LoadStack(ui, index, n);
  }
  // Everything on the screen, rows joined: a text that the console wrapped
  // across full-width rows is found whole.
  std::string ScreenText() const {
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += s.Row(row);
    return all;
  }
  // What the message box shows, its interior rows joined.
  std::string MessageText() const {
    std::string all;
    for (int row = 15; row <= 23; ++row) all += s.Text(row, 51, 29);
    return all;
  }

  Session s;
  FaultyFileSystem files;
  Tui ui{s.console(), s.tk(), files};
  TempFolder dir;
  CardIndex index;
};

struct CardIndexFilesTest : ::testing::Test, Desk {};

TEST_F(CardIndexFilesTest, AMissingFileGivesAnEmptyStackSilently) {
  const ScreenImage before = s.Screen();
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 5); }), Session::kReturned);
  const Stack& stack = *index.stacks[5];
  EXPECT_EQ(stack.number, 5);
  EXPECT_EQ(stack.size, 0);
  EXPECT_EQ(stack.current, nullptr);
  EXPECT_EQ(s.Screen().cells, before.cells);
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(CardIndexFilesTest, ALineWithoutTabIsReportedAndKeptAsTheQuestion) {
  WriteBytes(File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  // The first box waits for Return.
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 0); }), kScriptExhausted);
  EXPECT_NE(MessageText().find("Die Zeile ohne Tabulator enh\x84lt keine \x9A"
                               "bersetzung (Tabulator fehlt!)."),
            std::string::npos)
      << MessageText();
  // Esc, which the box offers, and Return end it.
  EXPECT_EQ(s.Text(21, 51, 29), "Esc: keine weiteren Meldungen");
  EXPECT_EQ(s.Text(22, 51, 16), "zu dieser Datei.");
  EXPECT_EQ(s.Text(23, 51, 18), "Weiter mit Return.");

  Desk d;
  WriteBytes(d.File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  d.s.Press({keys::kEnter, keys::kEnter});
  EXPECT_EQ(d.s.Run([&] { LoadStack(d.ui, d.index, 0); }), Session::kReturned);
  EXPECT_TRUE(d.s.terminal.Exhausted());
  // The trailing blank line's box: the line itself is empty.
  EXPECT_NE(d.MessageText().find("Die Zeile  enh\x84lt keine"), std::string::npos);
  EXPECT_EQ(Cards(*d.index.stacks[0]),
            (Strings{"Haus|house|", "ohne Tabulator||", "||", "Baum|tree|"}));
  EXPECT_FALSE(d.index.keep_original[0]);  // nothing was dropped
}

TEST_F(CardIndexFilesTest, EscLeavesOutTheRestOfAFilesBoxes) {
  // A damaged file of thousands of lines without TAB, and a second file
  // whose boxes come all the same.
  std::string damaged;
  for (int i = 0; i < 5000; ++i) damaged += "Zeile " + std::to_string(i) + "\r\n";
  WriteBytes(File(0), damaged);
  WriteBytes(File(1), "eins\r\nzwei\r\n");
  s.Press({keys::kEnter, keys::kEsc, keys::kEnter, keys::kEnter});
  EXPECT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Zeile zwei enh"), std::string::npos) << MessageText();
  EXPECT_EQ(index.stacks[0]->size, 5000);
  EXPECT_EQ(index.stacks[1]->size, 2);
}

TEST_F(CardIndexFilesTest, ALongLineWithoutTabIsShownByItsStart) {
  // Binary data: long lines without TAB. First the box about the cut lines,
  // then the first line's box, whose message stays whole.
  std::string binary;
  for (int i = 0; i < 2000; ++i)
    binary += std::string(300, static_cast<char>('A' + i % 26)) + "\r\n";
  WriteBytes(File(2), binary);
  s.Press({keys::kEnter, keys::kEsc});
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 2); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Zeile " + std::string(116, 'A') +
                               "... enh\x84lt keine \x9A"
                               "bersetzung (Tabulator fehlt!)."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(s.Text(21, 51, 29), "Esc: keine weiteren Meldungen");
  EXPECT_EQ(index.stacks[2]->size, 2000);
}

TEST_F(CardIndexFilesTest, ControlBytesOfALineWithoutTabAreShownAsGlyphs) {
  WriteBytes(File(0),
             "a\x07"
             "b\nc\x08"
             "d\r\n");
  s.Press(keys::kEnter);
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 0); }), Session::kReturned);
  EXPECT_NE(MessageText().find("Die Zeile a\xB1"
                               "b\x14"
                               "c\xB1"
                               "d enh"),
            std::string::npos)
      << MessageText();
  EXPECT_TRUE(s.Tones().empty());  // the bell byte did not ring
  EXPECT_EQ(HeapTextView(index.stacks[0]->current->question),
            "a\x07"
            "b\nc\x08"
            "d");
}

TEST_F(CardIndexFilesTest, AReadErrorEndsTheProgramWithItsCode) {
  WriteBytes(File(1), "q\ta\t\r\n");
  files.FailAt(FileStep::kRead, 1, EIO);
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 1); }), EIO);
  EXPECT_FALSE(s.report.empty());
}

TEST_F(CardIndexFilesTest, LinesWithoutTabBeforeAReadErrorAreStillReported) {
  // The error comes with the second buffer of the file, after the box's line.
  std::string bytes = "ohne Tabulator\r\n";
  while (bytes.size() < 100'000) bytes += "q\ta\t\r\n";
  WriteBytes(File(1), bytes);
  files.FailAt(FileStep::kRead, 2, EIO);
  s.Press(keys::kEnter);
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index, 1); }), EIO);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Zeile ohne Tabulator enh"), std::string::npos) << MessageText();
}

// What the reader drops is told once per file, and the first save keeps the
// old bytes in a side file before it replaces the stack file.
TEST(CardIndexFilesDrops, AreToldAndKeptInASideFileAtTheFirstSave) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* told;  // what the box says between the file and the side file
    Count cards;
  };
  const std::string cut = "q\t" + std::string(300, 'x') + "\r\n";
  const std::vector<Case> cases = {
      {"LF file", "q1\ta1\t\nq2\ta2\t\n", nullptr, 2},
      {"CR LF file with a bare LF inside", "q1\ta\nb\t\r\nq2\ta2\t\r\n", nullptr, 2},
      {"Ctrl-Z at the end", "q\ta\t\r\n\x1A\r\n", nullptr, 1},
      {"a long line", "q\ta\t\r\n" + cut, "Zeile 2 ist l\x84nger als 255 Zeichen", 2},
      {"two long lines", cut + cut, "die Zeilen 1 und 2 sind l\x84nger als 255 Zeichen", 2},
      {"many long lines", cut + "q\ta\t\r\n" + cut + cut + cut,
       "die Zeilen 1, 3, 4 und 1 weitere sind l\x84nger als 255 Zeichen", 5},
      {"Ctrl-Z in the middle", "q\ta\t\r\n\x1Aq2\ta2\t\r\n",
       "nach dem Strg-Z in Zeile 2 fehlt der Rest", 1},
      {"both", cut + "q2\ta2\x1A\r\nq3\ta3\t\r\n",
       "Zeile 1 ist l\x84nger als 255 Zeichen; nach dem Strg-Z in Zeile 2 fehlt der Rest", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    WriteBytes(d.File(0), c.bytes);
    if (c.told != nullptr) d.s.Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());  // one box at most
    EXPECT_EQ(d.index.stacks[0]->size, c.cards);
    const std::string box = d.MessageText();
    if (c.told == nullptr) {
      EXPECT_EQ(box.find("gelesen"), std::string::npos) << box;
    } else {
      EXPECT_NE(box.find(std::string("Von dp-0.kiv wurde nicht alles gelesen: ") + c.told +
                         ". Beim Speichern bleibt die alte Datei als dp-0.kiv.orig erhalten."),
                std::string::npos)
          << box;
    }
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned);
    if (c.told == nullptr) {
      EXPECT_EQ(d.dir.Names().size(), 7u);
      continue;
    }
    const std::string side = d.File(0) + ".orig";
    EXPECT_EQ(ReadBytes(side), c.bytes);
    EXPECT_NE(ReadBytes(d.File(0)), c.bytes);
    // The next save is over the program's own file: no further copy.
    MakeCard(*d.index.stacks[0], "neu", "new", "");
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned);
    EXPECT_EQ(d.dir.Names().size(), 8u);
    EXPECT_EQ(ReadBytes(side), c.bytes);
  }
}

TEST_F(CardIndexFilesTest, ABoxTooSmallForTheLineNumbersCountsThem) {
  index.index_name.Assign(dir / "englisch-deutsch-grundwortschatz");
  const std::string cut = "q\t" + std::string(300, 'x') + "\r\n";
  WriteBytes(File(0), cut + cut + cut + cut + "q\ta\t\x1Arest");
  s.Press(keys::kEnter);
  ASSERT_EQ(s.Run([&] { LoadStack(ui, index, 0); }), Session::kReturned);
  EXPECT_NE(MessageText().find("gelesen: 4 Zeilen sind l\x84nger als 255 Zeichen; nach dem "
                               "Strg-Z in Zeile 5 fehlt der Rest. Beim Speichern bleibt die "
                               "alte Datei als englisch-deutsch-grundwortschatz-0.kiv.orig "
                               "erhalten."),
            std::string::npos)
      << MessageText();
}

TEST(CardIndexFilesRun, AUnixFileAndACutOneSurviveARunAndItsQuit) {
  TempFolder dir;
  Session s;
  std::string unix_file, saved;
  for (int i = 10; i < 40; ++i) {
    const std::string n = std::to_string(i);
    unix_file += "wort" + n + "\tword" + n + "\t\n";
    saved += "wort" + n + "\tword" + n + "\t\r\n";
  }
  const std::string cut = "q\ta\t\r\nq\t" + std::string(300, 'x') + "\r\n";
  WriteBytes(dir / "dp-0.kiv", unix_file);
  WriteBytes(dir / "dp-1.kiv", cut);
  s.Type(dir / "dp").Press(keys::kEnter);
  s.Press(keys::kEnter);                    // the box about dp-1.kiv
  s.Press(keys::kEsc).Press(keys::kEnter);  // quit, yes
  EXPECT_EQ(s.Run([&] { RunProgram(s.program); }), 0);
  EXPECT_EQ(ReadBytes(dir / "dp-0.kiv"), saved);
  EXPECT_EQ(ReadBytes(dir / "dp-1.kiv.orig"), cut);
  EXPECT_EQ(ReadBytes(dir / "dp-1.kiv"), "q\ta\t\r\nq\t" + std::string(253, 'x') + "\r\n");
}

TEST_F(CardIndexFilesTest, ASideFileIsNeverOverwritten) {
  const std::string bytes = "q\ta\t\r\n\x1Arest";
  WriteBytes(File(3), bytes);
  WriteBytes(File(3) + ".orig", "older copy");
  std::filesystem::create_directory(File(3) + ".orig-2");
  s.Press(keys::kEnter);
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  EXPECT_NE(MessageText().find("als dp-3.kiv.orig-3 erhalten."), std::string::npos)
      << MessageText();
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index); }), Session::kReturned);
  EXPECT_EQ(ReadBytes(File(3) + ".orig"), "older copy");
  EXPECT_EQ(ReadBytes(File(3) + ".orig-3"), bytes);
  EXPECT_EQ(ReadBytes(File(3)), "q\ta\t\r\n");
}

TEST_F(CardIndexFilesTest, AFailedCopyKeepsTheStackFileUntilACopyIsMade) {
  const std::string bytes = "q\ta\t\r\n\x1Arest";
  for (FileStep step : {FileStep::kRead, FileStep::kWrite, FileStep::kSync, FileStep::kClose}) {
    SCOPED_TRACE(kFileStepNames[static_cast<std::size_t>(step)]);
    Desk d;
    WriteBytes(d.File(0), bytes);
    d.s.Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    MakeCard(*d.index.stacks[0], "neu", "new", "");
    MakeCard(*d.index.stacks[1], "gut", "good", "");
    d.files.ResetCounts();
    d.files.FailAt(step, 1, ENOSPC);
    d.s.Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());
    EXPECT_NE(d.MessageText().find("Stapel 0 wurde nicht gespeichert (" + d.File(0) +
                                   "): Fehler 28 beim Kopieren der alten Datei."),
              std::string::npos)
        << d.MessageText();
    EXPECT_EQ(ReadBytes(d.File(0)), bytes);
    EXPECT_EQ(ReadBytes(d.File(1)), "gut\tgood\t\r\n");  // the other stacks are saved
    EXPECT_EQ(d.dir.Names().size(), 7u);                 // no side file left
    // The next save tries again.
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned);
    EXPECT_EQ(ReadBytes(d.File(0) + ".orig"), bytes);
    EXPECT_EQ(ReadBytes(d.File(0)), "q\ta\t\r\nneu\tnew\t\r\n");
  }
}

TEST_F(CardIndexFilesTest, AnEmptyStackIsSavedAsAnEmptyFile) {
  WriteBytes(File(4), "");
  ASSERT_EQ(s.Run([&] {
    LoadAll();
    SaveCardIndex(ui, index);
  }),
            Session::kReturned);
  for (int n = 0; n < kStackCount; ++n) {
    EXPECT_TRUE(std::filesystem::is_regular_file(File(n))) << n;
    EXPECT_EQ(ReadBytes(File(n)), "") << n;
  }
}

// Every file has n + 2 cards; in memory the mark has moved on by one, so a
// save changes every file.
std::string OldStackBytes(int n) {
  std::string bytes;
  for (int i = 0; i <= n + 1; ++i) bytes += "Frage " + std::to_string(i) + "\tAntwort\t\r\n";
  return bytes;
}

TEST(CardIndexFilesFaults, AFaultAtAnyStepOfASaveKeepsTheFilesNotYetWritten) {
  std::array<std::string, kStackCount> fresh;
  // calls[n][step]: calls of the step once stacks 0..n are written.
  std::array<std::array<int, kFileStepCount>, kStackCount> calls{};
  {
    Desk d;
    for (int n = 0; n < kStackCount; ++n) WriteBytes(d.File(n), OldStackBytes(n));
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    d.files.ResetCounts();
    for (int n = 0; n < kStackCount; ++n) {
      NextCard(*d.index.stacks[n]);
      ASSERT_EQ(d.s.Run([&] { SaveStack(d.ui, d.index.index_name, *d.index.stacks[n]); }),
                Session::kReturned);
      for (std::size_t st = 0; st < kFileStepCount; ++st)
        calls[n][st] = d.files.Calls(static_cast<FileStep>(st));
      fresh[n] = ReadBytes(d.File(n));
      ASSERT_NE(fresh[n], OldStackBytes(n)) << n;
    }
  }
  for (std::size_t st = 0; st < kFileStepCount; ++st) {
    const auto step = static_cast<FileStep>(st);
    if (step == FileStep::kRead) continue;
    const int total = calls[kStackCount - 1][st];
    ASSERT_GE(total, kStackCount) << kFileStepNames[st];
    for (int nth = 1; nth <= total; ++nth) {
      SCOPED_TRACE(std::string(kFileStepNames[st]) + " #" + std::to_string(nth));
      int failing = 0;
      while (calls[failing][st] < nth) ++failing;
      Desk d;
      for (int n = 0; n < kStackCount; ++n) WriteBytes(d.File(n), OldStackBytes(n));
      ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
      for (auto& stack : d.index.stacks) NextCard(*stack);
      d.files.ResetCounts();
      d.files.FailAt(step, nth, ENOSPC);
      // A file that cannot be opened is asked for by name; Esc gives it up.
      const bool at_open = step == FileStep::kCreateTemporary || step == FileStep::kSetMode;
      if (at_open) d.s.Press({keys::kEsc, keys::kEnter});
      const int status = d.s.Run([&] { SaveCardIndex(d.ui, d.index); });
      if (at_open) {
        EXPECT_EQ(status, Session::kReturned);
        EXPECT_NE(
            d.MessageText().find("Stapel " + std::to_string(failing) + " wurde nicht gespeichert"),
            std::string::npos);
      } else {
        EXPECT_EQ(status, ENOSPC);
        EXPECT_FALSE(d.s.report.empty());
      }
      for (int n = 0; n < kStackCount; ++n) {
        const bool written = n < failing || (at_open && n > failing);
        EXPECT_EQ(ReadBytes(d.File(n)), written ? fresh[n] : OldStackBytes(n)) << "stack " << n;
      }
      EXPECT_EQ(d.dir.Names().size(), 7u);  // no temporary file left
    }
  }
}

TEST_F(CardIndexFilesTest, AFileThatCannotBeWrittenIsAskedForByName) {
  struct Case {
    const char* what;
    int code;
  };
  for (const Case& c : {Case{"read-only file", EACCES}, Case{"folder in its place", EISDIR},
                        Case{"folder without write permission", EACCES}}) {
    Desk d;
    WriteBytes(d.File(0), "q\ta\t\r\n");
    const std::string what = c.what;
    if (what == "read-only file") d.files.refused = {d.File(0)};
    if (what == "folder in its place") {
      std::filesystem::remove(d.File(0));
      std::filesystem::create_directory(d.File(0));
    }
    if (what == "folder without write permission") d.files.refused = {d.dir.path()};
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned) << c.what;
    // The question waits for a name.
    EXPECT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), kScriptExhausted) << c.what;
    const std::string screen = d.ScreenText();
    EXPECT_NE(screen.find("Fehler " + std::to_string(c.code) +
                          " beim \x99"
                          "ffnen von Datei " +
                          d.File(0)),
              std::string::npos)
        << c.what << "\n"
        << screen;
    EXPECT_NE(screen.find("Ausgabe-Datei-Name"), std::string::npos) << c.what;
    EXPECT_EQ(d.s.Tones(), (std::vector<unsigned>{tone::kFileErrorHigh, tone::kFileErrorLow}))
        << c.what;
    if (what != "folder in its place") {
      EXPECT_EQ(ReadBytes(d.File(0)), "q\ta\t\r\n") << c.what;
    }
    EXPECT_EQ(d.dir.Names().size(), 1u) << c.what;
  }
}

TEST_F(CardIndexFilesTest, EscAtTheOutputNameTellsWhichStackWasNotSaved) {
  for (int n = 0; n < kStackCount; ++n) WriteBytes(File(n), OldStackBytes(n));
  files.refused = {File(3)};
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  for (auto& stack : index.stacks) NextCard(*stack);
  s.Press({keys::kEsc, keys::kEnter});
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Stapel 3 wurde nicht gespeichert (" + File(3) + ")."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(ReadBytes(File(3)), OldStackBytes(3));
  EXPECT_NE(ReadBytes(File(4)), OldStackBytes(4));  // the stacks after it are saved
  EXPECT_EQ(dir.Names().size(), 7u);
}

TEST_F(CardIndexFilesTest, ACardThatWouldNotReadBackKeepsItsStackUnsaved) {
  struct Case {
    const char* what;
    std::string q, a, r;
    const char* shown;  // the question as the box names it
  };
  for (const Case& c : {Case{"over 255", std::string(200, 'q'), std::string(60, 'a'), "",
                             "qqqqqqqqqqqqqqqqqqqq...\""},
                        Case{"TAB in the answer", "q", "a\tb", "", "\"q\""},
                        Case{"CR in the remark", "q", "a", "r\rs", "\"q\""},
                        Case{"Ctrl-Z in the question", "q\x1A", "a", "", "\"q\x1A\""}}) {
    Desk d;
    WriteBytes(d.File(1), "alt\told\t\r\n");
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    MakeCard(*d.index.stacks[1], c.q, c.a, c.r);
    MakeCard(*d.index.stacks[2], "gut", "good", "");
    d.s.Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned) << c.what;
    EXPECT_TRUE(d.s.terminal.Exhausted()) << c.what;
    const std::string box = d.MessageText();
    EXPECT_NE(box.find("Stapel 1 wurde nicht gespeichert"), std::string::npos) << c.what;
    EXPECT_NE(box.find(c.shown), std::string::npos) << c.what << "\n" << box;
    EXPECT_EQ(ReadBytes(d.File(1)), "alt\told\t\r\n") << c.what;
    EXPECT_EQ(ReadBytes(d.File(2)), "gut\tgood\t\r\n") << c.what;
    EXPECT_EQ(d.index.stacks[1]->size, 2) << c.what;
  }
}

TEST_F(CardIndexFilesTest, ChoosingShowsThePromptWithTheNameProposed) {
  index.index_name = "dp";
  EXPECT_EQ(s.Run([&] { ChooseCardIndex(ui, index, true); }), kScriptExhausted);
  EXPECT_NE(s.Row(5).find(" Eingabedateien "), std::string::npos) << s.Row(5);
  EXPECT_EQ(s.Text(6, 2, 29), "Gib den Namen der Kartei ein.");
  EXPECT_EQ(s.Text(7, 2, 36),
            "(\x9A"
            "blicherweise die Anfangsbuchstaben");
  EXPECT_EQ(s.Text(8, 2, 20), "der beiden Sprachen)");
  EXPECT_EQ(s.Text(9, 2, 2), "dp");
  EXPECT_EQ(s.Attr(9, 2), s.tk().windows.work.accent);
}

TEST_F(CardIndexFilesTest, ATypedNameLoadsItsStacksAndShowsInTheBanner) {
  const std::string en = dir / "en";
  WriteBytes(StackFileName(en, 0), "q\ta\t\r\n");
  WriteBytes(StackFileName(en, 6), "q1\ta\t\r\nq2\ta\t\r\n");
  WriteBytes(File(0), "dp\tdp\t\r\n");
  s.tk().editor.replace_initial_text = false;  // as the start-up leaves it
  s.Type(en).Press(keys::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, true); }), Session::kReturned);
  EXPECT_EQ(index.index_name.view(), en);
  EXPECT_EQ(Cards(*index.stacks[0]), Strings{"q|a|"});
  EXPECT_EQ(index.stacks[6]->size, 2);
  for (int n = 1; n < 6; ++n) EXPECT_EQ(index.stacks[n]->size, 0) << n;
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(index.stacks[n]->number, n) << n;
  EXPECT_EQ(s.Text(2, 2, 8 + static_cast<int>(en.size())), "Kartei: " + en);
  EXPECT_EQ(s.Attr(2, 2), s.tk().windows.banner.normal);
  EXPECT_EQ(s.Attr(2, 10), s.tk().windows.banner.highlight);
  EXPECT_FALSE(s.tk().editor.replace_initial_text);
}

// An index name of the given length, its folder included.
std::string NameOfLength(const TempFolder& dir, std::size_t length) {
  const std::string folder = dir.path() + "/";
  return folder + std::string(length - folder.size(), 'n');
}

TEST(CardIndexFilesNames, ANameThatTheFileNamesWouldCutIsAskedForAgain) {
  // The file dialog takes 79 characters, so the index name may have 73.
  for (std::size_t refused : {74u, 78u, 100u}) {
    SCOPED_TRACE(refused);
    Desk d;
    const std::string fits = NameOfLength(d.dir, 73);
    const std::string too_long = NameOfLength(d.dir, refused);
    WriteBytes(StackFileName(fits, 0), "q\ta\t\r\n");
    d.index.index_name = "dp";
    d.s.Type(too_long).Press(keys::kEnter);
    EXPECT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, true); }), kScriptExhausted);
    EXPECT_EQ(d.s.Text(10, 2, 45),
              "Der Name darf h\x94"
              "chstens 73 Zeichen lang sein.");
    EXPECT_EQ(d.s.Attr(10, 2), d.s.tk().colours.error);
    // Asked again below, with the refused name to shorten.
    EXPECT_EQ(d.s.Cursor().row, 11);
    EXPECT_EQ(d.s.Text(11, 2, 10), too_long.substr(0, 10));
    EXPECT_EQ(d.index.index_name.view(), "dp");

    d.s.Type(fits).Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, true); }), Session::kReturned);
    EXPECT_EQ(d.index.index_name.view(), fits);
    EXPECT_EQ(Cards(*d.index.stacks[0]), Strings{"q|a|"});
    EXPECT_EQ(d.dir.Names().size(), 1u);  // nothing made under a cut name
  }
  // Esc at the question asked again keeps the name of before.
  Desk d;
  d.s.Type(NameOfLength(d.dir, 74)).Press({keys::kEnter, keys::kEsc});
  ASSERT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, false); }), Session::kReturned);
  EXPECT_EQ(d.index.index_name.view(), d.dir / "dp");
}

TEST_F(CardIndexFilesTest, FileNamesAreUtf8OnDisk) {
  // "Übung" typed in code page 437 finds the file that a UTF-8 system names
  // "Übung-0.kiv", and saving writes the seven files under such names.
  const std::string utf8 = dir /
                           "\xC3\x9C"
                           "bung";
  WriteBytes(utf8 + "-0.kiv", "Haus\thouse\t\r\n");
  const std::string typed = dir /
                            "\x9A"
                            "bung";
  s.Type(typed).Press(keys::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, true); }), Session::kReturned);
  EXPECT_EQ(Cards(*index.stacks[0]), Strings{"Haus|house|"});
  EXPECT_EQ(s.Text(2, 2, 8 + static_cast<int>(typed.size())), "Kartei: " + typed);
  MakeCard(*index.stacks[1], "neu", "new", "");
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index); }), Session::kReturned);
  Strings names;
  for (int n = 0; n < kStackCount; ++n)
    names.push_back(
        "\xC3\x9C"
        "bung-" +
        std::to_string(n) + ".kiv");
  EXPECT_EQ(dir.Names(), names);
  EXPECT_EQ(ReadBytes(utf8 + "-1.kiv"), "neu\tnew\t\r\n");
}

TEST_F(CardIndexFilesTest, EscAtTheFirstNameEndsTheProgramWithNothingRead) {
  WriteBytes(File(0), "ohne Tabulator\r\n");
  s.Press(keys::kEsc);
  EXPECT_EQ(s.Run([&] { ChooseCardIndex(ui, index, true); }), 0);
  EXPECT_TRUE(s.report.empty());
  for (const auto& stack : index.stacks) EXPECT_EQ(stack, nullptr);
  EXPECT_EQ(dir.Names(), Strings{"dp-0.kiv"});
}

TEST_F(CardIndexFilesTest, EscAfterSwitchingReloadsTheSameIndex) {
  WriteBytes(File(0), "q1\ta\t\r\nq2\ta\t\r\n");
  const std::string name(index.index_name.view());
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  DeleteCurrentCard(index, 0);
  SelectCard(index, 1, MakeCard(*index.stacks[1], "neu", "new", ""));
  s.Press(keys::kEsc);
  ASSERT_EQ(s.Run([&] { SwitchCardIndex(ui, index); }), Session::kReturned);
  EXPECT_EQ(index.selection.card, nullptr);
  EXPECT_EQ(index.index_name.view(), name);
  EXPECT_EQ(Cards(*index.stacks[0]), (Strings{"q1|a|", "q2|a|"}));
  EXPECT_EQ(index.stacks[1]->size, 0);
  EXPECT_EQ(ReadBytes(File(0)), "q1\ta\t\r\nq2\ta\t\r\n");
  EXPECT_EQ(dir.Names(), Strings{"dp-0.kiv"});
  EXPECT_EQ(s.Text(2, 2, 8), "Kartei: ");
}

}  // namespace
}  // namespace kiv::test
