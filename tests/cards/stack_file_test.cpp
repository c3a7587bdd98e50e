/*
 * Checks how stack files turn into cards and cards back into files. Most tests put bytes into a
 * file in a fresh folder, read them with ReadStack, compare the cards or write them back with
 * WriteStack, and then look at the bytes and the names in the folder. Writing goes to a temporary,
 * and TextFile::Close puts it in place; where that step is left out or fails, the old file has to
 * remain. The file services can be told to fail at a chosen step, which brings the error paths
 * into reach.
 */
#include "cards/stack_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_line.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

using namespace std::string_literals;

// Stack files in a fresh folder, on file services that can be made to fail.
struct StackFileTest : ::testing::Test {
  std::string File(int n) const { return StackFileName(dir / "dp", n); }
  ReadReport Read(int n, Stack& stack) {
    TextFile file(files);
    EXPECT_EQ(file.Open(File(n), OpenMode::kRead), 0);
    return ReadStack(file, stack);
  }
  // For files without trouble: a read error or a line without TAB already counts as a failure
  // here. Tests that expect such lines call Read instead.
  std::unique_ptr<Stack> Load(int n) {
    auto stack = MakeStack(static_cast<std::uint8_t>(n));
    const ReadReport report = Read(n, *stack);
    EXPECT_EQ(report.error, 0);
    EXPECT_TRUE(report.lines_without_tab.empty());
    return stack;
  }
  // Writes the stack and, when that went well, puts the file in place.
  WriteReport Write(int n, const Stack& stack) {
    // After an error or a card that fits no line the file is not closed, so its end drops the
    // temporary and the old file stays. That is why Close stands behind the condition.
    TextFile file(files);
    EXPECT_EQ(file.Open(File(n), OpenMode::kWrite), 0);
    WriteReport report = WriteStack(file, stack);
    if (report.error == 0 && !report.unfit_question) report.error = file.Close();
    return report;
  }
  void Save(int n, const Stack& stack) {
    const WriteReport report = Write(n, stack);
    EXPECT_EQ(report.error, 0);
    EXPECT_FALSE(report.unfit_question);
  }

  TempFolder dir;
  FaultyFileSystem files;
};

TEST(StackFile, NamesFollowTheIndexName) {
  EXPECT_EQ(StackFileName("dp", 0), "dp-0.kiv");
  EXPECT_EQ(StackFileName("", 6), "-6.kiv");
  EXPECT_EQ(StackFileName("../karten/en", 3), "../karten/en-3.kiv");
}

TEST_F(StackFileTest, ReadsCardsInFileOrderAndTellsWhatNoCardHolds) {
  struct Case {
    const char* what;
    std::string bytes;
    Strings cards;
    std::vector<std::size_t> cut_lines = {};
    // Lines count from 1, so 0 can stand for no Ctrl-Z to report.
    std::size_t ctrl_z_line = 0;
  };
  std::string unix_file;
  Strings unix_cards;
  // Thirty lines of 15 bytes make 450, so in the case with LF lines first the CR comes well after
  // the 255 characters one line can hold. In the case with a bare LF inside, the CR comes after
  // only ten bytes, and there the LF is text.
  for (int i = 10; i < 40; ++i) {
    const std::string n = std::to_string(i);
    unix_file += "wort" + n + "\tword" + n + "\t\n";
    unix_cards.push_back("wort" + n + "|word" + n + "|");
  }
  const std::vector<Case> cases = {
      {"full lines", "Haus\thouse\tdas\r\nBaum\ttree\t\r\n", {"Haus|house|das", "Baum|tree|"}},
      {"no second TAB", "q1\ta1\r\nq2\ta2\r\nq3\ta3\r\n", {"q1|a1|", "q2|a2|", "q3|a3|"}},
      {"remark keeps TABs", "q\ta\tx\ty\r\n", {"q|a|x\ty"}},
      {"empty fields", "\t\t\r\nq\t\tr\r\n", {"||", "q||r"}},
      {"empty file", "", {}},
      {"last line without end", "q1\ta\t\r\nq2\ta\t", {"q1|a|", "q2|a|"}},
      {"LF file", unix_file, unix_cards},
      {"CR LF file with a bare LF inside",
       "q\tin\nside\t\r\nq2\ta\t\r\n",
       {"q|in\nside|", "q2|a|"}},
      {"mixed: LF lines first", unix_file + "q\ta\t\r\n",
       [&] {
         Strings c = unix_cards;
         c.push_back("q|a|");
         return c;
       }()},
      {"mixed: CR LF first", "q\ta\t\r\nq2\ta2\t\nq3\ta3\t\n", {"q|a|", "q2|a2|\nq3\ta3\t\n"}},
      {"300 characters",
       "q\t" + std::string(298, 'x') + "\r\nq2\ta\t\r\n",
       {"q|" + std::string(253, 'x') + "|", "q2|a|"},
       {1}},
      {"exactly 255", "q\ta\t" + std::string(251, 'r') + "\r\n", {"q|a|" + std::string(251, 'r')}},
      {"Ctrl-Z at the end", "q\ta\t\r\n\x1A", {"q|a|"}},
      {"Ctrl-Z and line ends at the end", "q\ta\t\r\n\x1A\r\n\x1A", {"q|a|"}},
      {"Ctrl-Z in the middle", "q\ta\t\r\n\x1Ajunk\r\n", {"q|a|"}, {}, 2},
      {"Ctrl-Z inside a line",
       "q\ta\x1A"
       "b\t\r\nq2\ta\t\r\n",
       {"q|a|"},
       {},
       1},
      {"code page 437", "\x84rger\tanger\t\x94\x81\xE1\r\n", {"\x84rger|anger|\x94\x81\xE1"}},
  };
  for (const Case& c : cases) {
    WriteBytes(File(2), c.bytes);
    auto stack = MakeStack(2);
    const ReadReport report = Read(2, *stack);
    EXPECT_EQ(report.error, 0) << c.what;
    EXPECT_EQ(stack->size, static_cast<Count>(c.cards.size())) << c.what;
    EXPECT_EQ(Cards(*stack), c.cards) << c.what;
    EXPECT_EQ(report.cut_lines, c.cut_lines) << c.what;
    EXPECT_EQ(report.ctrl_z_line, c.ctrl_z_line) << c.what;
    EXPECT_EQ(report.Shortened(), !c.cut_lines.empty() || c.ctrl_z_line != 0) << c.what;
    // What the reader makes can always be written back as it is.
    ForEachCard(*stack, [&](const Card& card) {
      EXPECT_TRUE(CardLineReadsBack(HeapTextView(card.question), HeapTextView(card.answer),
                                    HeapTextView(card.remark)))
          << c.what;
    });
  }
}

TEST_F(StackFileTest, LinesWithoutTabAreReportedInOrderAndKeptAsTheQuestion) {
  // Five lines, because the LF between b and c is text in a CR LF file. The empty third line
  // counts as one without TAB too. The literals are split after \x07 and \x08, as b and d are hex
  // digits and would be read into the escape.
  WriteBytes(File(0),
             "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\na\x07"
             "b\nc\x08"
             "d\r\n");
  auto stack = MakeStack(0);
  const ReadReport report = Read(0, *stack);
  EXPECT_EQ(report.error, 0);
  EXPECT_EQ(report.lines_without_tab, (Strings{"ohne Tabulator", "",
                                               "a\x07"
                                               "b\nc\x08"
                                               "d"}));
  EXPECT_EQ(Cards(*stack), (Strings{"Haus|house|", "ohne Tabulator||", "||", "Baum|tree|",
                                    "a\x07"
                                    "b\nc\x08"
                                    "d||"}));
}

// Stacks read one after the other into one memory keep their texts where
// the files put them; what a card gives back is taken again for new texts
// of its size, and new cards come after the read ones, whose texts stay.
TEST_F(StackFileTest, StacksReadIntoOneMemoryKeepTheirTextsAndReuseWhatIsGivenBack) {
  WriteBytes(File(0), "Haus\thouse\tdas\r\nBaum\ttree\t\r\n");
  // The first line has 305 characters and is cut to 255: lang, the TAB and 250 x. The second ends
  // at the Ctrl-Z.
  WriteBytes(File(1), "lang\t" + std::string(300, 'x') + "\r\nq\ta\x1A rest");
  WriteBytes(File(2), "");
  WriteBytes(File(3), "ohne\nTAB\n\tnur\tAntwort\n");
  const auto memory = std::make_shared<CardMemory>();
  std::vector<std::unique_ptr<Stack>> stacks;
  for (int n = 0; n < 4; ++n) {
    stacks.push_back(MakeStack(static_cast<std::uint8_t>(n), memory));
    EXPECT_EQ(Read(n, *stacks.back()).error, 0);
  }
  const std::vector<Strings> read = {{"Haus|house|das", "Baum|tree|"},
                                     {"lang|" + std::string(250, 'x') + "|", "q|a|"},
                                     {},
                                     {"ohne||", "TAB||", "|nur|Antwort"}};
  // Compared only after all four are read, so a later stack that wrote over the texts of an
  // earlier one would show.
  for (int n = 0; n < 4; ++n) EXPECT_EQ(Cards(*stacks[n]), read[n]) << n;

  Card* const baum = stacks[0]->current;
  const HeapText tree = baum->answer;
  FreeHeapText(*memory, baum->answer);
  // tree and Holz are both four characters long, so the place just given back is taken again and
  // the new text equals the old value kept in tree.
  EXPECT_EQ(MakeHeapText(*memory, "Holz"), tree);
  MakeCard(*stacks[2], "neu", "new", "eine Bemerkung");
  ReplaceHeapText(*memory, stacks[3]->current->remark, "Bemerkung");
  EXPECT_EQ(Cards(*stacks[0]), (Strings{"Haus|house|das", "Baum||"}));
  EXPECT_EQ(Cards(*stacks[1]), read[1]);
  EXPECT_EQ(Cards(*stacks[2]), (Strings{"neu|new|eine Bemerkung"}));
  EXPECT_EQ(Cards(*stacks[3]), (Strings{"ohne||", "TAB||", "|nur|Bemerkung"}));
}

TEST_F(StackFileTest, AReadErrorIsReportedWithItsCode) {
  WriteBytes(File(1), "q\ta\t\r\n");
  files.FailAt(FileStep::kRead, 1, EIO);
  auto stack = MakeStack(1);
  EXPECT_EQ(Read(1, *stack).error, EIO);
  EXPECT_EQ(stack->size, 0);
}

TEST_F(StackFileTest, WritingAnUnchangedStackGivesTheSameBytes) {
  // Every line is already in the form the writer gives, with CR LF and at least two TABs. The one
  // with a NUL needs the s suffix, since a plain literal would end there when made into a string.
  const std::array<std::string, kStackCount> bytes = {
      "Haus\thouse\tdas\r\nBaum\ttree\t\r\n",
      "",
      "q\ta\tx\ty\tz\r\n\t\t\r\n",
      "\x84rger\tanger\t\x94\x81\xE1\r\nNUL\ta\0b\t\r\nLF\tin\nside\t\r\n"s,
      "q\ta\t" + std::string(251, 'r') + "\r\n",
      "eins\tone\t\r\nzwei\ttwo\t\r\ndrei\tthree\t\r\n",
      "\t\tnur Bemerkung\r\n",
  };
  for (int n = 0; n < kStackCount; ++n) {
    WriteBytes(File(n), bytes[n]);
    Save(n, *Load(n));
    EXPECT_EQ(ReadBytes(File(n)), bytes[n]) << n;
  }
  EXPECT_EQ(dir.Names().size(), 7u);
}

TEST_F(StackFileTest, WritingGivesTheCardLineForm) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::string x253(253, 'x');
  // q, the TAB and 253 x fill all 255 characters, so a second TAB would make 256 and is left out.
  // What stands after a Ctrl-Z never became a card and so is gone after the save.
  const std::vector<Case> cases = {
      {"one TAB gets a second", "q1\ta1\r\nq2\ta2\r\n", "q1\ta1\t\r\nq2\ta2\t\r\n"},
      {"bare CR and no last end", "q1\ta1\t\rq2\ta2\t", "q1\ta1\t\r\nq2\ta2\t\r\n"},
      {"after a Ctrl-Z nothing", "q\ta\t\r\n\x1Aq2\ta2\t\r\n", "q\ta\t\r\n"},
      {"LF lines get CR LF", "q1\ta1\nq2\ta2\t\n", "q1\ta1\t\r\nq2\ta2\t\r\n"},
      {"a cut line without room for the second TAB", "q\t" + x253 + "yyy\r\n",
       "q\t" + x253 + "\r\n"},
      {"a cut line without TAB stays one", std::string(300, 'x') + "\r\n",
       std::string(255, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(File(0), c.in);
    auto stack = MakeStack(0);
    EXPECT_EQ(Read(0, *stack).error, 0) << c.what;
    Save(0, *stack);
    EXPECT_EQ(ReadBytes(File(0)), c.out) << c.what;
  }
}

TEST_F(StackFileTest, AMovedMarkIsWrittenFromTheCardItsNextDrillAsks) {
  WriteBytes(File(3), "q1\ta\t\r\nq2\ta\t\r\nq3\ta\t\r\n");
  const std::unique_ptr<Stack> stack = Load(3);
  // After loading, the mark is on q3; NextCard moves it to q1 and returns that card. The file
  // starts with the card after the mark, so q2, q3, q1 are written, and the next reading ends on
  // q1 with the mark where it was.
  EXPECT_EQ(HeapTextView(NextCard(*stack)->question), "q1");
  Save(3, *stack);
  EXPECT_EQ(ReadBytes(File(3)), "q2\ta\t\r\nq3\ta\t\r\nq1\ta\t\r\n");
  EXPECT_EQ(HeapTextView(stack->current->question), "q1");
}

TEST_F(StackFileTest, AnEmptyStackIsWrittenAsAnEmptyFile) {
  Save(4, *MakeStack(4));
  EXPECT_TRUE(std::filesystem::is_regular_file(File(4)));
  EXPECT_EQ(ReadBytes(File(4)), "");
}

TEST_F(StackFileTest, WritesThroughASymbolicLink) {
  std::filesystem::create_directory(dir / "real");
  WriteBytes(dir / "real/karten.kiv", "alt\told\t\r\n");
  std::filesystem::create_symlink(dir / "real/karten.kiv", File(2));
  const std::unique_ptr<Stack> stack = Load(2);
  MakeCard(*stack, "neu", "new", "");
  Save(2, *stack);
  // A rename onto the link's own name would have turned it into a plain file and left karten.kiv
  // old.
  EXPECT_TRUE(std::filesystem::is_symlink(File(2)));
  EXPECT_EQ(ReadBytes(dir / "real/karten.kiv"), "alt\told\t\r\nneu\tnew\t\r\n");
}

TEST_F(StackFileTest, ACardThatFitsNoLineIsReportedAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::string q, a, r;
  };
  // 200 and 60 characters with the TAB between them make 261, over 255 even without a second TAB.
  // The others hold a character that the reader takes as a separator, line end or file end.
  for (const Case& c :
       {Case{"over 255", std::string(200, 'q'), std::string(60, 'a'), ""},
        Case{"TAB in the answer", "q", "a\tb", ""}, Case{"CR in the remark", "q", "a", "r\rs"},
        Case{"Ctrl-Z in the question", "q\x1A", "a", ""}}) {
    WriteBytes(File(1), "alt\told\t\r\n");
    const std::unique_ptr<Stack> stack = Load(1);
    MakeCard(*stack, c.q, c.a, c.r);
    MakeCard(*stack, "q\tx", "a", "");  // only the first one is named
    MakeCard(*stack, "gut", "good", "");
    const WriteReport report = Write(1, *stack);
    // A card that fits no line is no file error: error stays 0 and unfit_question names the card,
    // so callers have to look at both.
    EXPECT_EQ(report.error, 0) << c.what;
    ASSERT_TRUE(report.unfit_question) << c.what;
    EXPECT_EQ(report.unfit_question->view(), Text255(c.q).view()) << c.what;
    EXPECT_EQ(ReadBytes(File(1)), "alt\told\t\r\n") << c.what;
    EXPECT_EQ(dir.Names().size(), 1u) << c.what;  // no temporary file left
    EXPECT_EQ(stack->size, 4) << c.what;
  }
}

// A stack of many lines goes to the file in whole 64 KiB pieces but the
// last, and reads back as it was; a write that fails on the way, in the
// middle of the file, keeps the old one.
TEST_F(StackFileTest, ALargeStackIsWrittenInWholePiecesAndAFailureOnTheWayKeepsTheOldFile) {
  std::string bytes;
  // The lines differ in length and stay under 255 characters. Together they are 378390 bytes: five
  // pieces of 65536 and a last one of 50710, so six writes.
  for (int i = 0; i < 3000; ++i) {
    bytes += "Frage " + std::to_string(i) + "\tanswer " + std::string(i % 200, 'a') + "\t" +
             (i % 3 == 0 ? "" : "Bemerkung") + "\r\n";
  }
  WriteBytes(File(4), bytes);
  FaultyFileSystem recording;
  auto stack = MakeStack(4);
  {
    TextFile file(recording);
    ASSERT_EQ(file.Open(File(4), OpenMode::kRead), 0);
    ASSERT_EQ(ReadStack(file, *stack).error, 0);
  }
  for (const bool fail : {false, true}) {
    recording.write_sizes.clear();
    recording.ResetCounts();
    // The second write fails when the first piece has already gone out to the temporary, which
    // must not be left behind.
    if (fail) recording.FailAt(FileStep::kWrite, 2, ENOSPC);
    TextFile file(recording);
    ASSERT_EQ(file.Open(File(4), OpenMode::kWrite), 0);
    const WriteReport report = WriteStack(file, *stack);
    const int error = report.error != 0 ? report.error : file.Close();
    EXPECT_EQ(error, fail ? ENOSPC : 0);
    EXPECT_EQ(ReadBytes(File(4)), bytes);
    EXPECT_EQ(dir.Names().size(), 1u);
    if (fail) continue;
    ASSERT_EQ(recording.write_sizes.size(), bytes.size() / 65536 + 1);
    for (std::size_t i = 0; i + 1 < recording.write_sizes.size(); ++i)
      EXPECT_EQ(recording.write_sizes[i], 65536u);
  }
}

TEST_F(StackFileTest, AWriteErrorIsReportedAndKeepsTheOldFile) {
  for (FileStep step : {FileStep::kWrite, FileStep::kSync, FileStep::kClose, FileStep::kRename}) {
    const char* what = kFileStepNames[static_cast<std::size_t>(step)];
    WriteBytes(File(0), "alt\told\t\r\n");
    const std::unique_ptr<Stack> stack = Load(0);
    MakeCard(*stack, "neu", "new", "");
    // Loading and earlier rounds have already used the file services; the counts start over so
    // that 1 means the first such step of this save.
    files.ResetCounts();
    files.FailAt(step, 1, ENOSPC);
    EXPECT_EQ(Write(0, *stack).error, ENOSPC) << what;
    EXPECT_EQ(ReadBytes(File(0)), "alt\told\t\r\n") << what;
    // Even a failed rename, after all bytes are written, has to clear the temporary, so just the
    // old file is left.
    EXPECT_EQ(dir.Names().size(), 1u) << what;
  }
}

}  // namespace
}  // namespace kiv::test
