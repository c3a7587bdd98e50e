#include "cards/stack_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/session.h"

namespace kiv::test {
namespace {

using namespace std::string_literals;
using Strings = std::vector<std::string>;

// A learner at the scripted terminal with a card index in a fresh folder, on
// file services that can be made to fail.
struct Desk {
  Desk() {
    ToolkitDefaults(s.tk());
    index.index_name.Assign(dir / "dp");
  }

  std::string File(int n) const { return StackFileName(index.index_name, n); }
  void LoadAll() {
    for (int n = 0; n < kStackCount; ++n) index.stacks[n] = LoadStack(ui, index.index_name, n);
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

struct CardFilesTest : ::testing::Test, Desk {};

// The cards as "question|answer|remark", in ring order from the card after
// the current one: the order of the file, when the last line's card is
// current.
Strings Cards(const Stack& stack) {
  Strings out;
  if (stack.current == nullptr) return out;
  const Card* c = stack.current;
  do {
    c = c->next;
    out.push_back(std::string(HeapTextView(c->question)) + "|" +
                  std::string(HeapTextView(c->answer)) + "|" +
                  std::string(HeapTextView(c->remark)));
  } while (c != stack.current);
  return out;
}

TEST(CardLine, RoomAndForbiddenCodesKeepALineReadable) {
  EXPECT_EQ(CardLineLength("Haus", "house", ""), 11u);
  EXPECT_EQ(CardLineRoom("Haus", "house", ""), 244u);
  EXPECT_EQ(CardLineRoom(std::string(253, 'x'), "", ""), 0u);
  EXPECT_EQ(CardLineRoom(std::string(255, 'x'), "a", "b"), 0u);

  for (CardField f : {CardField::kQuestion, CardField::kAnswer, CardField::kRemark}) {
    const CharSet forbidden = CardTextForbidden(f);
    EXPECT_TRUE(forbidden.test('\r'));
    EXPECT_TRUE(forbidden.test('\x1A'));
    EXPECT_EQ(forbidden.test('\t'), f != CardField::kRemark);
    EXPECT_EQ(forbidden.count(), f == CardField::kRemark ? 2u : 3u);
  }

  struct Case {
    std::string q, a, r;
    bool reads_back;
  };
  for (const Case& c :
       {Case{"Haus", "house", "", true}, Case{"", "", "", true}, Case{"q", "a", "x\ty", true},
        Case{"a\nb", "\0"s, "\x84\x94\x81", true}, Case{std::string(251, 'x'), "a", "b", true},
        Case{std::string(252, 'x'), "a", "b", false}, Case{"q\tx", "a", "", false},
        Case{"q", "a\tx", "", false}, Case{"q\r", "a", "", false}, Case{"q", "a", "r\rs", false},
        Case{"q", "a\x1A", "", false}}) {
    EXPECT_EQ(CardLineReadsBack(c.q, c.a, c.r), c.reads_back) << c.q << "|" << c.a << "|" << c.r;
  }
}

TEST(CardLine, SplitsAtTheFirstTwoTabs) {
  struct Case {
    const char* line;
    const char* question;
    const char* answer;
    const char* remark;
    bool has_tab;
  };
  for (const Case& c :
       {Case{"Haus\thouse\tdas", "Haus", "house", "das", true},
        Case{"Haus\thouse", "Haus", "house", "", true}, Case{"q\ta\tx\ty", "q", "a", "x\ty", true},
        Case{"\t\t", "", "", "", true}, Case{"q\t\tr", "q", "", "r", true},
        Case{"ohne", "ohne", "", "", false}, Case{"", "", "", "", false}}) {
    const CardTexts t = SplitCardLine(c.line);
    EXPECT_EQ(t.question, c.question) << c.line;
    EXPECT_EQ(t.answer, c.answer) << c.line;
    EXPECT_EQ(t.remark, c.remark) << c.line;
    EXPECT_EQ(t.has_tab, c.has_tab) << c.line;
  }
}

TEST(CardFiles, StackFileNamesFollowTheIndexName) {
  EXPECT_EQ(StackFileName("dp", 0), "dp-0.kiv");
  EXPECT_EQ(StackFileName("", 6), "-6.kiv");
  EXPECT_EQ(StackFileName("../karten/en", 3), "../karten/en-3.kiv");
}

TEST(CardFiles, ReadsCardsInFileOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    Strings cards;
  };
  const std::string x255(255, 'x');
  const std::vector<Case> cases = {
      {"full lines", "Haus\thouse\tdas\r\nBaum\ttree\t\r\n", {"Haus|house|das", "Baum|tree|"}},
      {"no second TAB", "q1\ta1\r\nq2\ta2\r\nq3\ta3\r\n", {"q1|a1|", "q2|a2|", "q3|a3|"}},
      {"remark keeps TABs", "q\ta\tx\ty\r\n", {"q|a|x\ty"}},
      {"empty fields", "\t\t\r\nq\t\tr\r\n", {"||", "q||r"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends it", "q\ta\t\r\n\x1Ajunk\r\n", {"q|a|"}},
      {"last line without end", "q1\ta\t\r\nq2\ta\t", {"q1|a|", "q2|a|"}},
      {"300 characters",
       "q\t" + std::string(298, 'x') + "\r\nq2\ta\t\r\n",
       {"q|" + std::string(253, 'x') + "|", "q2|a|"}},
      {"LF only: one line", "q1\ta1\nq2\ta2\n", {"q1|a1\nq2|a2\n"}},
      {"code page 437", "\x84rger\tanger\t\x94\x81\xE1\r\n", {"\x84rger|anger|\x94\x81\xE1"}},
      {"exactly 255", "q\ta\t" + std::string(251, 'r') + "\r\n", {"q|a|" + std::string(251, 'r')}},
  };
  for (const Case& c : cases) {
    Desk d;
    WriteBytes(d.File(2), c.bytes);
    std::unique_ptr<Stack> stack;
    EXPECT_EQ(d.s.Run([&] { stack = LoadStack(d.ui, d.index.index_name, 2); }), Session::kReturned)
        << c.what;
    ASSERT_TRUE(stack) << c.what;
    EXPECT_EQ(stack->number, 2);
    EXPECT_EQ(stack->size, static_cast<Count>(c.cards.size())) << c.what;
    EXPECT_EQ(Cards(*stack), c.cards) << c.what;
    // What the reader makes can always be written back as it is.
    ForEachCard(*stack, [&](const Card& card) {
      EXPECT_TRUE(CardLineReadsBack(HeapTextView(card.question), HeapTextView(card.answer),
                                    HeapTextView(card.remark)))
          << c.what;
    });
  }
}

TEST_F(CardFilesTest, AMissingFileGivesAnEmptyStackSilently) {
  std::unique_ptr<Stack> stack;
  const ScreenImage before = s.Screen();
  EXPECT_EQ(s.Run([&] { stack = LoadStack(ui, index.index_name, 5); }), Session::kReturned);
  EXPECT_EQ(stack->size, 0);
  EXPECT_EQ(stack->current, nullptr);
  EXPECT_EQ(s.Screen().cells, before.cells);
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(CardFilesTest, ALineWithoutTabIsReportedAndKeptAsTheQuestion) {
  WriteBytes(File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  std::unique_ptr<Stack> stack;
  // The first box waits for Return.
  EXPECT_EQ(s.Run([&] { stack = LoadStack(ui, index.index_name, 0); }), kScriptExhausted);
  EXPECT_NE(MessageText().find("Die Zeile ohne Tabulator enh\x84lt keine \x9A"
                               "bersetzung (Tabulator fehlt!)."),
            std::string::npos)
      << MessageText();

  Desk d;
  WriteBytes(d.File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  d.s.Press({keys::kEnter, keys::kEnter});
  EXPECT_EQ(d.s.Run([&] { stack = LoadStack(d.ui, d.index.index_name, 0); }), Session::kReturned);
  EXPECT_TRUE(d.s.terminal.Exhausted());
  // The trailing blank line's box: the line itself is empty.
  EXPECT_NE(d.MessageText().find("Die Zeile  enh\x84lt keine"), std::string::npos);
  EXPECT_EQ(Cards(*stack), (Strings{"Haus|house|", "ohne Tabulator||", "||", "Baum|tree|"}));
}

TEST_F(CardFilesTest, ControlBytesOfALineWithoutTabAreShownAsGlyphs) {
  WriteBytes(File(0),
             "a\x07"
             "b\nc\x08"
             "d\r\n");
  s.Press(keys::kEnter);
  std::unique_ptr<Stack> stack;
  EXPECT_EQ(s.Run([&] { stack = LoadStack(ui, index.index_name, 0); }), Session::kReturned);
  EXPECT_NE(MessageText().find("Die Zeile a\xB1"
                               "b\x14"
                               "c\xB1"
                               "d enh"),
            std::string::npos)
      << MessageText();
  EXPECT_TRUE(s.Tones().empty());  // the bell byte did not ring
  EXPECT_EQ(HeapTextView(stack->current->question),
            "a\x07"
            "b\nc\x08"
            "d");
}

TEST_F(CardFilesTest, AReadErrorEndsTheProgramWithItsCode) {
  WriteBytes(File(1), "q\ta\t\r\n");
  files.FailAt(FileStep::kRead, 1, EIO);
  EXPECT_EQ(s.Run([&] { LoadStack(ui, index.index_name, 1); }), EIO);
  EXPECT_FALSE(s.report.empty());
}

TEST_F(CardFilesTest, SavingAnUnchangedIndexGivesTheSameBytes) {
  const std::array<std::string, kStackCount> bytes = {
      "Haus\thouse\tdas\r\nBaum\ttree\t\r\n",
      "",
      "q\ta\tx\ty\tz\r\n\t\t\r\n",
      "\x84rger\tanger\t\x94\x81\xE1\r\nNUL\ta\0b\t\r\nLF\tin\nside\t\r\n"s,
      "q\ta\t" + std::string(251, 'r') + "\r\n",
      "eins\tone\t\r\nzwei\ttwo\t\r\ndrei\tthree\t\r\n",
      "\t\tnur Bemerkung\r\n",
  };
  for (int n = 0; n < kStackCount; ++n) WriteBytes(File(n), bytes[n]);
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index); }), Session::kReturned);
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(File(n)), bytes[n]) << n;
  EXPECT_EQ(dir.Names().size(), 7u);
}

TEST_F(CardFilesTest, SavingWritesTheCardLineForm) {
  struct Case {
    const char* what;
    std::string in, out;
    int boxes = 0;  // lines without TAB
  };
  const std::string x253(253, 'x');
  const std::vector<Case> cases = {
      {"one TAB gets a second", "q1\ta1\r\nq2\ta2\r\n", "q1\ta1\t\r\nq2\ta2\t\r\n"},
      {"bare CR and no last end", "q1\ta1\t\rq2\ta2\t", "q1\ta1\t\r\nq2\ta2\t\r\n"},
      {"after a Ctrl-Z nothing", "q\ta\t\r\n\x1Aq2\ta2\t\r\n", "q\ta\t\r\n"},
      {"a cut line without room for the second TAB", "q\t" + x253 + "yyy\r\n",
       "q\t" + x253 + "\r\n"},
      {"a cut line without TAB stays one", std::string(300, 'x') + "\r\n",
       std::string(255, 'x') + "\r\n", 1},
  };
  for (const Case& c : cases) {
    WriteBytes(File(0), c.in);
    for (int i = 0; i < c.boxes; ++i) s.Press(keys::kEnter);
    ASSERT_EQ(s.Run([&] {
      index.stacks[0] = LoadStack(ui, index.index_name, 0);
      SaveStack(ui, index.index_name, *index.stacks[0]);
    }),
              Session::kReturned);
    EXPECT_EQ(ReadBytes(File(0)), c.out) << c.what;
  }
}

TEST_F(CardFilesTest, AMovedMarkIsWrittenFromTheCardItsNextDrillAsks) {
  WriteBytes(File(3), "q1\ta\t\r\nq2\ta\t\r\nq3\ta\t\r\n");
  ASSERT_EQ(s.Run([&] { index.stacks[3] = LoadStack(ui, index.index_name, 3); }),
            Session::kReturned);
  EXPECT_EQ(HeapTextView(NextCard(*index.stacks[3])->question), "q1");
  ASSERT_EQ(s.Run([&] { SaveStack(ui, index.index_name, *index.stacks[3]); }), Session::kReturned);
  EXPECT_EQ(ReadBytes(File(3)), "q2\ta\t\r\nq3\ta\t\r\nq1\ta\t\r\n");
  EXPECT_EQ(HeapTextView(index.stacks[3]->current->question), "q1");
}

TEST_F(CardFilesTest, AnEmptyStackIsSavedAsAnEmptyFile) {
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

TEST(CardFilesFaults, AFaultAtAnyStepOfASaveKeepsTheFilesNotYetWritten) {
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

TEST_F(CardFilesTest, AFileThatCannotBeWrittenIsAskedForByName) {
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
    EXPECT_EQ(d.s.Tones(), (std::vector<unsigned>{500, 400})) << c.what;
    if (what != "folder in its place") {
      EXPECT_EQ(ReadBytes(d.File(0)), "q\ta\t\r\n") << c.what;
    }
    EXPECT_EQ(d.dir.Names().size(), 1u) << c.what;
  }
}

TEST_F(CardFilesTest, EscAtTheOutputNameTellsWhichStackWasNotSaved) {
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

TEST_F(CardFilesTest, WritesThroughASymbolicLink) {
  std::filesystem::create_directory(dir / "real");
  WriteBytes(dir / "real/karten.kiv", "alt\told\t\r\n");
  std::filesystem::create_symlink(dir / "real/karten.kiv", File(2));
  ASSERT_EQ(s.Run([&] {
    LoadAll();
    MakeCard(*index.stacks[2], "neu", "new", "");
    SaveCardIndex(ui, index);
  }),
            Session::kReturned);
  EXPECT_TRUE(std::filesystem::is_symlink(File(2)));
  EXPECT_EQ(ReadBytes(dir / "real/karten.kiv"), "alt\told\t\r\nneu\tnew\t\r\n");
}

TEST_F(CardFilesTest, ACardThatWouldNotReadBackKeepsItsStackUnsaved) {
  struct Case {
    const char* what;
    std::string q, a, r;
  };
  for (const Case& c :
       {Case{"over 255", std::string(200, 'q'), std::string(60, 'a'), ""},
        Case{"TAB in the answer", "q", "a\tb", ""}, Case{"CR in the remark", "q", "a", "r\rs"},
        Case{"Ctrl-Z in the question", "q\x1A", "a", ""}}) {
    Desk d;
    WriteBytes(d.File(1), "alt\told\t\r\n");
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    MakeCard(*d.index.stacks[1], c.q, c.a, c.r);
    MakeCard(*d.index.stacks[2], "gut", "good", "");
    d.s.Press(keys::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index); }), Session::kReturned) << c.what;
    EXPECT_TRUE(d.s.terminal.Exhausted()) << c.what;
    EXPECT_NE(d.MessageText().find("Stapel 1 wurde nicht gespeichert"), std::string::npos)
        << c.what;
    EXPECT_EQ(ReadBytes(d.File(1)), "alt\told\t\r\n") << c.what;
    EXPECT_EQ(ReadBytes(d.File(2)), "gut\tgood\t\r\n") << c.what;
    EXPECT_EQ(d.index.stacks[1]->size, 2) << c.what;
  }
}

TEST(WriteCard, RefusesALineThatWouldReadBackDifferently) {
  TempFolder dir;
  PosixFileSystem fs;
  auto stack = MakeStack(0);
  TextFile file(fs);
  ASSERT_EQ(file.Open(dir / "f.kiv", OpenMode::kWrite), 0);
  EXPECT_TRUE(WriteCard(file, *MakeCard(*stack, "q", "a", "x\ty")));
  EXPECT_FALSE(WriteCard(file, *MakeCard(*stack, "q\tx", "a", "")));
  EXPECT_FALSE(WriteCard(file, *MakeCard(*stack, std::string(254, 'q'), "a", "")));
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadBytes(dir / "f.kiv"), "q\ta\tx\ty\r\n");
}

TEST_F(CardFilesTest, ChoosingShowsThePromptWithTheNameProposed) {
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

TEST_F(CardFilesTest, ATypedNameLoadsItsStacksAndShowsInTheBanner) {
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
  EXPECT_EQ(s.Text(2, 2, 8 + static_cast<int>(en.size())), "Kartei: " + en);
  EXPECT_EQ(s.Attr(2, 2), s.tk().windows.banner.normal);
  EXPECT_EQ(s.Attr(2, 10), s.tk().windows.banner.highlight);
  EXPECT_FALSE(s.tk().editor.replace_initial_text);
}

TEST_F(CardFilesTest, EscAtTheFirstNameEndsTheProgramWithNothingRead) {
  WriteBytes(File(0), "ohne Tabulator\r\n");
  s.Press(keys::kEsc);
  EXPECT_EQ(s.Run([&] { ChooseCardIndex(ui, index, true); }), 0);
  EXPECT_TRUE(s.report.empty());
  for (const auto& stack : index.stacks) EXPECT_EQ(stack, nullptr);
  EXPECT_EQ(dir.Names(), Strings{"dp-0.kiv"});
}

TEST_F(CardFilesTest, EscAfterSwitchingReloadsTheSameIndex) {
  WriteBytes(File(0), "q1\ta\t\r\nq2\ta\t\r\n");
  const std::string name(index.index_name.view());
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  DeleteCurrentCard(*index.stacks[0]);
  Card* current = MakeCard(*index.stacks[1], "neu", "new", "");
  s.Press(keys::kEsc);
  ASSERT_EQ(s.Run([&] { SwitchCardIndex(ui, index, current); }), Session::kReturned);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(index.index_name.view(), name);
  EXPECT_EQ(Cards(*index.stacks[0]), (Strings{"q1|a|", "q2|a|"}));
  EXPECT_EQ(index.stacks[1]->size, 0);
  EXPECT_EQ(ReadBytes(File(0)), "q1\ta\t\r\nq2\ta\t\r\n");
  EXPECT_EQ(dir.Names(), Strings{"dp-0.kiv"});
  EXPECT_EQ(s.Text(2, 2, 8), "Kartei: ");
}

}  // namespace
}  // namespace kiv::test
