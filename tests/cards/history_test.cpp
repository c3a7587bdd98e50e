/*
 * Tests the history kept beside a card index: a text file of TAB-separated lines, one for each
 * drill and each save. The first tests write and parse single lines and turn dates into day
 * numbers. The next ones read whole files, with damage, across buffer borders, with other days
 * handed on as counts, and in parts on several threads; the plainest way of reading serves as the
 * yardstick for the others. The rest follows the writing side, where drills gather in a pending
 * text, the file is prepared before the save, and the lines are appended with the save's own line
 * once it has landed.
 */
#include "cards/history.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"

namespace kiv {
namespace {

using test::FaultyFileSystem;
using test::FileStep;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The last number is the offset from UTC in minutes, so 60 is written as +01:00.
constexpr LocalTime kEvening{2026, 12, 24, 21, 30, 5, 60};

TEST(HistoryTest, DrillAndSaveLines) {
  struct Case {
    DrillRecord drill;
    std::string line;
  };
  // The offset is split into hours and minutes behind its sign: -330 is 5 * 60 + 30 and becomes
  // -05:30. An empty question still gets the TAB before it, so the line keeps its number of
  // fields.
  const Case cases[] = {
      {{kEvening, 3, DrillOutcome::kExact, RemarkAnswer::kNotAsked, 4, "das Haus"},
       "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus\n"},
      {{{2027, 1, 2, 7, 5, 0, -330},
        0,
        DrillOutcome::kGivenUp,
        RemarkAnswer::kNotAsked,
        0,
        "gehen"},
       "2027-01-02T07:05:00-05:30\tdrill\t0\tgiven-up\t-\t0\tgehen\n"},
      {{kEvening, 6, DrillOutcome::kAccepted, RemarkAnswer::kYes, 6, "Wie geht's?"},
       "2026-12-24T21:30:05+01:00\tdrill\t6\taccepted\tremark-yes\t6\tWie geht's?\n"},
      {{kEvening, 2, DrillOutcome::kNearThenExact, RemarkAnswer::kNo, 2, "der Baum"},
       "2026-12-24T21:30:05+01:00\tdrill\t2\tnear-then-exact\tremark-no\t2\tder Baum\n"},
      // Code page 437 becomes its glyphs, the control range its pictures.
      {{{2026, 6, 1, 0, 0, 59, 0},
        1,
        DrillOutcome::kExact,
        RemarkAnswer::kNotAsked,
        2,
        "Gr\x94\xE1"
        "e \x01\x7F"},
       "2026-06-01T00:00:59+00:00\tdrill\t1\texact\t-\t2\tGröße ☺⌂\n"},
      {{kEvening, 0, DrillOutcome::kGivenUp, RemarkAnswer::kNotAsked, 0, ""},
       "2026-12-24T21:30:05+01:00\tdrill\t0\tgiven-up\t-\t0\t\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    AppendDrillLine(line, c.drill);
    EXPECT_EQ(line, c.line);
    // It reads back as it was written.
    line.pop_back();
    // The parser takes a line without its LF, which is why it was cut off above.
    const std::optional<HistoryLine> h = ParseHistoryLine(line);
    ASSERT_TRUE(h) << line;
    EXPECT_EQ(h->kind, HistoryLine::kDrill);
    EXPECT_EQ(h->time, c.drill.time);
    EXPECT_EQ(h->day, DayNumber(c.drill.time.year, c.drill.time.month, c.drill.time.day));
    EXPECT_EQ(h->stack, c.drill.stack);
    EXPECT_EQ(h->outcome, c.drill.outcome);
    EXPECT_EQ(h->remark, c.drill.remark);
    EXPECT_EQ(h->to, c.drill.to);
    // The question comes back as the UTF-8 of the line, not as the code page bytes of the drill,
    // so it is compared with the text after the last TAB. Taking just its length leaves out the LF
    // that c.line still has.
    EXPECT_EQ(h->question, c.line.substr(c.line.rfind('\t') + 1, h->question.size()));
  }
  std::string save;
  // The last size does not fit in 32 bits, so it would come back changed if a size were held in an
  // int anywhere on the way.
  AppendSaveLine(save, kEvening, {12, 30, 5, 0, 0, 0, 1234567890123});
  EXPECT_EQ(save, "2026-12-24T21:30:05+01:00\tsave\t12\t30\t5\t0\t0\t0\t1234567890123\n");
  save.pop_back();
  const std::optional<HistoryLine> h = ParseHistoryLine(save);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->kind, HistoryLine::kSave);
  EXPECT_EQ(h->sizes, (StackSizes{12, 30, 5, 0, 0, 0, 1234567890123}));
}

TEST(HistoryTest, LinesOfOtherHandsReadWhereTheyAreClear) {
  // What may differ from the trainer's own lines: a Z as offset, a CR at the end, and whatever
  // bytes the question holds, further TABs included, since it runs to the end of the line.
  const char* const good[] = {
      "2026-12-24T21:30:05Z\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus\r",
      "2024-02-29T23:59:59+14:00\tsave\t0\t0\t0\t0\t0\t0\t0",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tmit  Leerzeichen  ",
      // The question counts for nothing; it is made safe where it is shown.
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tzwei\tFelder",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tSteuer\x1b[31mzeichen",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tkein \xFF UTF-8",
  };
  for (const char* line : good) EXPECT_TRUE(ParseHistoryLine(line)) << line;
  // Fields must match exactly. Stacks go from 0 to 6, a save has exactly seven sizes, and dates
  // must exist in the calendar. The size of 19 digits is refused although it would fit in 64 bits.
  // A drill line that ends after its target stack lacks the TAB of the question and is no drill
  // line, while an empty question behind that TAB would be fine.
  const char* const bad[] = {
      "",
      "# a comment",
      "2026-12-24 21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-13-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-02-30T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T24:00:00+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00 drill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tDRILL\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t7\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\tknown\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\tyes\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t44\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t3\t4\t5\t6",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t3\t4\t5\t6\t7\t8",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t3\t4\t5\t6\t-7",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t3\t4\t5\t6\t1234567890123456789",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t\t4\t5\t6\t7",
      "2026-12-24T21:30:05+01:00\tlunch\t1",
  };
  for (const char* line : bad) EXPECT_FALSE(ParseHistoryLine(line)) << line;
}

TEST(HistoryTest, DaysOfTheCalendar) {
  struct Case {
    int year, month, day;
    int number;
    const char* text;
  };
  // Day 0 is 1970-01-01 and earlier days are negative. For 2026-12-24, 56 years of 365 days are
  // 20440, 14 leap days make 20454, and the 357 days of the year before it give 20811.
  const Case cases[] = {
      {1970, 1, 1, 0, "1970-01-01"},       {1969, 12, 31, -1, "1969-12-31"},
      {2000, 2, 29, 11016, "2000-02-29"},  {2000, 3, 1, 11017, "2000-03-01"},
      {2026, 12, 24, 20811, "2026-12-24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.number) << c.text;
    EXPECT_EQ(DateText(c.number), c.text);
  }
}

// The outcome of one reading, gathered so that a test can compare the order of the lines as well
// as the counts.
struct Read {
  HistoryReadReport report;
  std::vector<std::string> questions;  // of the drill lines, "save" for a save
};

// The index "dp" in the folder, opened as the trainer opens it.
struct OpenIndex {
  // A constructor cannot use ASSERT_EQ, which returns from the function it stands in, so a failed
  // opening is only noted here and the test runs on.
  OpenIndex(FileSystem& fs, const TempFolder& dir) {
    EXPECT_EQ(OpenCardIndex(fs, dir / "dp", IndexAccess::kWrite, files).error, 0);
  }
  IndexFiles files;
};

Read ReadFile(FileSystem& fs, const IndexFiles& files) {
  Read r;
  r.report = ReadHistory(fs, files, [&](const HistoryLine& h) {
    // The question is copied into a string of its own, so the list stays usable after the callback
    // has returned.
    r.questions.emplace_back(h.kind == HistoryLine::kSave ? "save" : std::string(h.question));
  });
  return r;
}

// Gives a whole line with its LF; tests cut it short with substr to get an unfinished one.
std::string DrillLine(std::string_view question) {
  std::string line;
  AppendDrillLine(
      line, {kEvening, 0, DrillOutcome::kExact, RemarkAnswer::kNotAsked, 1, Text255(question)});
  return line;
}

TEST(HistoryTest, ADamagedHistoryReadsItsGoodLines) {
  TempFolder dir;
  FaultyFileSystem fs;
  const std::string path = dir / "dp.kiv-history";
  const OpenIndex index(fs, dir);
  std::string save;
  AppendSaveLine(save, kEvening, {1, 2, 3, 4, 5, 6, 7});
  // Beyond the reader's buffer: skipped as one line.
  const std::string overlong(300 * 1024, 'x');
  // "zwei" is cut at 20 bytes, inside the 25 bytes of its time, and "sechs" at 30, inside the word
  // drill. The empty lines count neither as taken nor as skipped. The byte 81 is the code page's
  // ü, so that question is read back as "fünf".
  WriteBytes(path, DrillLine("eins") + "Unsinn\n\n" + DrillLine("zwei").substr(0, 20) + "\n" +
                       "\n" + DrillLine("drei") + save + overlong + "\n" + DrillLine("vier") +
                       "\xFF\xFE\r\n" + DrillLine("f\x81nf") + DrillLine("sechs").substr(0, 30));
  const Read r = ReadFile(fs, index.files);
  EXPECT_EQ(r.report.error, 0);
  EXPECT_TRUE(r.report.found);
  EXPECT_EQ(r.questions, (std::vector<std::string>{"eins", "drei", "save", "vier", "fünf"}));
  EXPECT_EQ(r.report.taken, 5);
  // "Unsinn", the cut "zwei", the long line, the bytes, and the last line
  // without its end.
  EXPECT_EQ(r.report.skipped, 5);
}

TEST(HistoryTest, LinesAcrossTheReadersBufferAndNoFile) {
  TempFolder dir;
  FaultyFileSystem fs;
  const std::string path = dir / "dp.kiv-history";
  const OpenIndex index(fs, dir);
  // A history that does not exist yet is reported as not found, and no line is handed on.
  EXPECT_EQ(ReadFile(fs, index.files).report.found, false);
  std::string text;
  std::vector<std::string> questions;
  // Each line has 52 bytes or more, so the text passes 1 MB and fills the reader's buffer several
  // times. The added 0 to 36 letters shift the line ends, so the buffer borders fall at differing
  // places in a line.
  for (int i = 0; i < 20000; ++i) {
    questions.push_back("Frage " + std::to_string(i) +
                        std::string(static_cast<std::size_t>(i % 37), 'q'));
    text += DrillLine(questions.back());
  }
  WriteBytes(path, text);
  const Read r = ReadFile(fs, index.files);
  EXPECT_EQ(r.questions, questions);
  EXPECT_EQ(r.report.skipped, 0);
  // A read error is given back.
  fs.FailAt(FileStep::kRead, 2, EIO);
  EXPECT_EQ(ReadFile(fs, index.files).report.error, EIO);
}

// Lines that follow a good one of the same date and offset, which the
// reader takes without looking at their date again: each is taken or
// skipped as on its own, counted or given one by one alike.
TEST(HistoryTest, ALineAfterOneOfItsDayIsReadAsOnItsOwn) {
  const std::string good = "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus";
  // Second 60 is taken, as a leap second has it, and 61 is not. The lines with another day,
  // another offset or a Z do not share the start of the good line, so they must be read in full.
  // Most of the skipped ones do share it and go wrong in a single later field, down to one wrong
  // separator.
  const char* const lines[] = {
      // Taken.
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T23:59:60+01:00\tdrill\t0\tnear-then-exact\tremark-no\t0\t",
      "2026-12-24T00:00:00+01:00\tdrill\t6\taccepted\tremark-yes\t6\tWie geht's?\r",
      "2026-12-24T20:00:00+01:00\tdrill\t1\tgiven-up\t-\t0\t\tmit TAB",
      "2026-12-25T21:30:05+01:00\tdrill\t3\texact\t-\t4\tein anderer Tag",
      "2026-12-24T21:30:05+01:30\tdrill\t3\texact\t-\t4\tein anderer Abstand",
      "2026-12-24T21:30:05Z\tdrill\t3\texact\t-\t4\tZ",
      "2026-12-24T21:30:05+01:00\tsave\t1\t2\t3\t4\t5\t6\t7",
      // Skipped.
      "2026-12-24T24:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T29:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:60:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:61+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:3a:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24 21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21.30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30-05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:60\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-32T21:30:05+01:00\tdrill\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrilL\t3\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t7\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t/\texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3 \texact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3-exact\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4-das Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texakt\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact \t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\tnear-then-exacT\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\tgiven-up-\t-\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\tremark-ja\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\tremark-yes4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t--\t4\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t9\tdas Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4das Haus",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-",
      "2026-12-24T21:30:05+01:00\tdrill\t3\tex",
      "2026-12-24T21:30:05+01:00\tdrill\t3",
      "2026-12-24T21:30:05+01:00\tdrill\t",
      "2026-12-24T21:30:05+01:00\tdrill",
      "2026-12-24T21:30:05+01:00\t",
      "2026-12-24T21:30:05+01:00\tdrill\t3\texact\t-\t4\r\r",
  };
  const int today = DayNumber(2026, 12, 24);
  for (const char* line : lines) {
    TempFolder dir;
    FaultyFileSystem fs;
    const OpenIndex index(fs, dir);
    // The good line before sets the date that the reader may reuse; the one after shows that the
    // line under test did not upset the reading of what follows.
    WriteBytes(dir / "dp.kiv-history", good + "\n" + line + "\n" + good + "\n");
    // The parser on a single line is the yardstick: whatever it says must hold for the same line
    // inside the file.
    const bool alone = ParseHistoryLine(line).has_value();
    const Read r = ReadFile(fs, index.files);
    EXPECT_EQ(r.report.taken, alone ? 3 : 2) << line;
    EXPECT_EQ(r.report.skipped, alone ? 0 : 1) << line;
    if (alone && r.questions.size() == 3) {
      EXPECT_EQ(r.questions[1], ParseHistoryLine(line)->kind == HistoryLine::kSave
                                    ? "save"
                                    : std::string(ParseHistoryLine(line)->question))
          << line;
    }
    // Counted, for a day other than the one given one by one.
    Count drilled = 0;
    Count given = 0;
    // The day to be given one by one is the 25th here, so the good lines of the 24th arrive as
    // counts. For the line "ein anderer Tag" the sums are 2 counted and 1 given, together the 3
    // taken.
    const HistoryReadReport counted = ReadHistory(
        fs, index.files, today + 1, [&](const HistoryLine& h) { given += h.kind == h.kDrill; },
        [&](const DrillTally& t) { drilled += t.drilled; });
    EXPECT_EQ(counted.taken, r.report.taken) << line;
    EXPECT_EQ(counted.skipped, r.report.skipped) << line;
    // A save is taken too, but it is neither a counted drill nor a given one, so it comes off the
    // sum.
    EXPECT_EQ(drilled + given,
              r.report.taken -
                  (std::string_view(line).find("\tsave\t") != std::string_view::npos ? 1 : 0))
        << line;
  }
}

// Drill lines of the day given one by one come so, those of other days as
// counts per day, in file order with the lines around them.
TEST(HistoryTest, OtherDaysComeCounted) {
  TempFolder dir;
  FaultyFileSystem fs;
  const OpenIndex index(fs, dir);
  std::string text;
  const auto drill = [&text](int day, DrillOutcome outcome, RemarkAnswer remark,
                             std::string_view question) {
    AppendDrillLine(text,
                    {{2026, 12, day, 10, 0, 0, 60}, 2, outcome, remark, 3, Text255(question)});
  };
  drill(23, DrillOutcome::kExact, RemarkAnswer::kNotAsked, "a");
  drill(23, DrillOutcome::kGivenUp, RemarkAnswer::kNotAsked, "b");
  drill(23, DrillOutcome::kAccepted, RemarkAnswer::kNo, "c");
  AppendSaveLine(text, {2026, 12, 23, 11, 0, 0, 60}, {1, 2, 3, 4, 5, 6, 7});
  drill(23, DrillOutcome::kNearThenExact, RemarkAnswer::kYes, "d");
  text += "Unsinn\n";
  drill(24, DrillOutcome::kGivenUp, RemarkAnswer::kNotAsked, "heute");
  // The offset differs from that of the line before, but the local date is still the 24th, so the
  // line is given by itself.
  text += "2026-12-24T10:00:00Z\tdrill\t2\texact\t-\t3\tZ\n";
  drill(25, DrillOutcome::kExact, RemarkAnswer::kNotAsked, "morgen");
  WriteBytes(dir / "dp.kiv-history", text);
  std::vector<std::string> seen;
  const HistoryReadReport r = ReadHistory(
      fs, index.files, DayNumber(2026, 12, 24),
      [&](const HistoryLine& h) {
        seen.push_back(h.kind == HistoryLine::kSave ? "save" : std::string(h.question));
      },
      [&](const DrillTally& t) {
        // The numbers are drills, climbed and given up, in that order.
        seen.push_back(DateText(t.day) + " " + std::to_string(t.drilled) + " " +
                       std::to_string(t.climbed) + " " + std::to_string(t.given_up));
      });
  // The first three drills of the 23rd read 3 1 1: one climbed, one was given up, and the accepted
  // one with its remark not known is in neither. The save ends that count, so the fourth drill
  // comes in a new one after it. The two lines of the 24th come as they are, and the 25th is
  // counted although it lies after the day asked for.
  EXPECT_EQ(seen, (std::vector<std::string>{"2026-12-23 3 1 1", "save", "2026-12-23 1 1 0", "heute",
                                            "Z", "2026-12-25 1 1 0"}));
  // Seven drills and one save are taken; the drills that came only as counts are among them.
  EXPECT_EQ(r.taken, 8);
  EXPECT_EQ(r.skipped, 1);
}

// What a reading for counts hands on, as text: the counts of the drills
// that follow one another in the file summed up by day, the lines one by
// one, then the report.
std::vector<std::string> ReadCounted(FileSystem& fs, const IndexFiles& files, int whole_day,
                                     const HistoryReading& reading) {
  std::vector<std::string> seen;
  DrillTally run;
  // Closes the current run and writes it down. Counts of one day may arrive in several pieces,
  // depending on where the parts of the file begin; adding up neighbours of the same day makes
  // readings with different parts comparable.
  const auto end_run = [&] {
    // With nothing gathered there is nothing to write, as when two single lines follow each other.
    if (run.drilled == 0) return;
    seen.push_back(DateText(run.day) + " " + std::to_string(run.drilled) + " " +
                   std::to_string(run.climbed) + " " + std::to_string(run.given_up));
    run = {};
  };
  const HistoryReadReport r = ReadHistory(
      fs, files, whole_day,
      [&](const HistoryLine& h) {
        // The run has to be closed before the line is added, or the counts would land behind a
        // line they preceded in the file.
        end_run();
        seen.push_back(h.kind == HistoryLine::kSave
                           ? "save " + std::to_string(h.sizes[6])
                           : DateText(h.day) + " " + std::string(h.question));
      },
      [&](const DrillTally& t) {
        // A new day ends the run of the day before, even with no line given between them.
        if (t.day != run.day) end_run();
        run.day = t.day;
        run.drilled += t.drilled;
        run.climbed += t.climbed;
        run.given_up += t.given_up;
      },
      reading);
  // A file that ends in counted drills has no later line to close the last run.
  end_run();
  seen.push_back("taken " + std::to_string(r.taken) + " skipped " + std::to_string(r.skipped) +
                 " error " + std::to_string(r.error));
  return seen;
}

// A history read in parts, by one thread or several, hands on what a
// reading in one piece does, wherever the parts begin: in a line, at its
// start, on its LF or CR, in a line too long for the reader.
TEST(HistoryTest, APartedReadingGivesWhatOneReadingGives) {
  TempFolder dir;
  FaultyFileSystem fs;
  const OpenIndex index(fs, dir);
  const int today = DayNumber(2026, 12, 24);
  std::string text;
  for (int day = 20; day <= 24; ++day) {
    for (int n = 0; n < 6; ++n) {
      AppendDrillLine(text, {{2026, 12, day, 10, n, 0, 60},
                             n % 7,
                             static_cast<DrillOutcome>(n % 4),
                             static_cast<RemarkAnswer>(n % 3),
                             (n + 1) % 7,
                             Text255("Frage " + std::to_string(day * 10 + n))});
    }
    // The seventh size is the day, and ReadCounted prints it, so saves that changed places would
    // be noticed.
    AppendSaveLine(text, {2026, 12, day, 11, 0, 0, 60}, {1, 2, 3, 4, 5, 6, day});
    text += day == 21 ? "Unsinn\r\n\n" : "\n";
  }
  text += "2026-12-24T10:00:00Z\tdrill\t2\tgiven-up\t-\t0\tZ\r\n";
  // The history ends in the middle of a line, without an LF.
  text += DrillLine("abgeschnitten").substr(0, 40);
  const std::string small = text;
  const std::string overlong = std::string(300 * 1024, 'x') + "\n";
  // The first long run goes into the middle of a line: the front half becomes part of the overlong
  // line, and the back half is left as a line that does not parse. The second run joins the
  // unfinished end of the text.
  const std::string large = text.substr(0, text.size() / 2) + overlong +
                            text.substr(text.size() / 2) + overlong.substr(1);
  struct Case {
    // A reference saves copying the large text for each case; both texts live until the end of the
    // test.
    const std::string& history;
    std::uint64_t part_bytes;
  };
  // With parts of one byte, each position in the small history is the start of a part. With size()
  // - 1, the last part is a single byte. In the large one, parts of 4096 bytes begin many times
  // within the overlong lines.
  const Case cases[] = {
      {small, 1},         {small, 2},          {small, 3},          {small, 7},
      {small, 60},        {small, 61},         {small, 1000},       {small, small.size() - 1},
      {large, 4096},      {large, 100 * 1024}, {large, 256 * 1024}, {large, 256 * 1024 + 1},
      {large, 300 * 1024}};
  for (const Case& c : cases) {
    WriteBytes(dir / "dp.kiv-history", c.history);
    // A part as long as the file, read by one thread, is the reading in one piece that the others
    // are held against.
    const std::vector<std::string> whole =
        ReadCounted(fs, index.files, today, {c.history.size(), 1});
    // The small history has 5 * 7 lines and the one with Z, 36 in all; "Unsinn" and the cut end
    // are skipped. In the large one a good line is broken by the first long run, which leaves 35,
    // and its two halves, "Unsinn" and the long last line make 4 skipped.
    EXPECT_EQ(whole.back(), c.history.size() == small.size() ? "taken 36 skipped 2 error 0"
                                                             : "taken 35 skipped 4 error 0");
    // One thread shows that the parts are put together rightly; three show that their order holds
    // when they are read side by side.
    for (const unsigned threads : {1U, 3U}) {
      EXPECT_EQ(ReadCounted(fs, index.files, today, {c.part_bytes, threads}), whole)
          << c.part_bytes << " bytes a part, " << threads << " threads";
    }
  }
}

// A read error in any part is given back, and what a read throws comes out
// of the reading on the calling thread.
TEST(HistoryTest, APartedReadingGivesBackAReadError) {
  TempFolder dir;
  FaultyFileSystem fs;
  const OpenIndex index(fs, dir);
  std::string text;
  for (int i = 0; i < 200; ++i) text += DrillLine("Frage " + std::to_string(i));
  WriteBytes(dir / "dp.kiv-history", text);
  // Parts of a fifth of the text give at least five parts for three threads, so each nth below
  // meets a read that takes place.
  const HistoryReading reading{text.size() / 5, 3};
  for (int nth = 1; nth <= 5; ++nth) {
    fs.ResetCounts();
    fs.FailAt(FileStep::kRead, nth, EIO);
    // Only the end of the report is compared, since the lines counted before the error depend on
    // which part it struck. EIO is 5.
    EXPECT_TRUE(ReadCounted(fs, index.files, 0, reading).back().ends_with(" error 5")) << nth;
  }
  fs.ResetCounts();
  // An exception that leaves a thread's own function ends the process, so one thrown while a
  // thread reads has to be caught there and thrown again by the caller.
  fs.before_step = [](FileStep step) {
    if (step == FileStep::kRead) throw std::runtime_error("Ende");
  };
  EXPECT_THROW(ReadCounted(fs, index.files, 0, reading), std::runtime_error);
}

TEST(HistoryTest, EachSaveAppendsItsLinesInOneWriteAndOneSync) {
  TempFolder dir;
  FaultyFileSystem fs;
  const std::string path = dir / "dp.kiv-history";
  const OpenIndex index(fs, dir);
  PendingHistory pending;
  AddDrill(pending, {kEvening, 0, DrillOutcome::kExact, RemarkAnswer::kNotAsked, 1, "eins"});
  AddDrill(pending, {kEvening, 1, DrillOutcome::kGivenUp, RemarkAnswer::kNotAsked, 0, "zwei"});
  bool made = false;
  // Preparing makes the file, still empty, and tells through made whether it was new.
  // AppendHistory needs to know this to choose how its text begins.
  ASSERT_EQ(PrepareHistory(fs, index.files, made), 0);
  EXPECT_TRUE(made);
  EXPECT_EQ(ReadBytes(path), "");
  // Cleared here so that only the calls of the append are counted, not those of making the file.
  fs.ResetCounts();
  ASSERT_EQ(AppendHistory(fs, index.files, made, pending, kEvening, {1, 1, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(fs.Calls(FileStep::kWrite), 1);
  EXPECT_EQ(fs.Calls(FileStep::kSync), 1);
  // The lines are in the file now; if they stayed pending, the next save would write them again.
  EXPECT_EQ(pending.lines, "");
  const std::string first =
      "2026-12-24T21:30:05+01:00\tdrill\t0\texact\t-\t1\teins\n"
      "2026-12-24T21:30:05+01:00\tdrill\t1\tgiven-up\t-\t0\tzwei\n"
      "2026-12-24T21:30:05+01:00\tsave\t1\t1\t0\t0\t0\t0\t0\n";
  EXPECT_EQ(ReadBytes(path), first);
  // The next save begins with an empty line: whatever a crash left
  // unfinished stays a line of its own.
  ASSERT_EQ(PrepareHistory(fs, index.files, made), 0);
  // The file was there already, so made is set back to false.
  EXPECT_FALSE(made);
  ASSERT_EQ(AppendHistory(fs, index.files, made, pending, kEvening, {1, 1, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(ReadBytes(path), first + "\n2026-12-24T21:30:05+01:00\tsave\t1\t1\t0\t0\t0\t0\t0\n");
  const Read r = ReadFile(fs, index.files);
  // Two drills and two saves. The empty line between the saves is passed over without being
  // counted.
  EXPECT_EQ(r.report.taken, 4);
  EXPECT_EQ(r.report.skipped, 0);
}

TEST(HistoryTest, AFailedAppendIsReportedAndNeverWritesALineTwice) {
  TempFolder dir;
  FaultyFileSystem fs;
  const std::string path = dir / "dp.kiv-history";
  const OpenIndex index(fs, dir);
  PendingHistory pending;
  AddDrill(pending, {kEvening, 0, DrillOutcome::kExact, RemarkAnswer::kNotAsked, 1, "eins"});
  // No file to be had: the lines wait for the next save.
  std::filesystem::create_directory(path);
  bool made = false;
  // A directory in the place of the file is not reported at this step; the error comes with the
  // append below.
  EXPECT_EQ(PrepareHistory(fs, index.files, made), 0);
  EXPECT_EQ(AppendHistory(fs, index.files, made, pending, kEvening, {}), EISDIR);
  // Nothing was written, so keeping the drill lines cannot put them into the file twice.
  EXPECT_NE(pending.lines, "");
  std::filesystem::remove(path);
  // A write that failed may have put part of the lines there: they go.
  ASSERT_EQ(PrepareHistory(fs, index.files, made), 0);
  fs.FailAt(FileStep::kWrite, 1, ENOSPC);
  EXPECT_EQ(AppendHistory(fs, index.files, made, pending, kEvening, {}), ENOSPC);
  // The lines are dropped even though the write failed: trying them again could repeat those that
  // had already reached the file.
  EXPECT_EQ(pending.lines, "");
  fs.FailAt(FileStep::kSync, 1, EIO);
  // made is given as false because the file exists by now and may end in a broken line; the text
  // then begins with an empty line. Here the write succeeds and the sync fails, which is still
  // reported as an error.
  EXPECT_EQ(AppendHistory(fs, index.files, false, pending, kEvening, {}), EIO);
  EXPECT_EQ(pending.lines, "");
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// A trainer's save with its history costs one sync more than without, and
// a save that does not land leaves no history behind.
TEST(HistorySaveTest, OneSyncMoreAndNothingLeftByAFailedSave) {
  // Indexed by with_history: 0 is the save alone, 1 the save with its history.
  std::array<int, 2> syncs{};
  std::array<int, 2> folder_syncs{};
  for (const bool with_history : {false, true}) {
    test::TempFolder dir;
    test::FaultyFileSystem fs;
    // One card in stack 0, the same for both rounds, so the two saves have equal work to do apart
    // from the history.
    test::WriteBytes(dir / "dp-0.kiv", "Hund\tdog\t\r\n");
    IndexFiles files;
    ASSERT_EQ(OpenCardIndex(fs, dir / "dp", IndexAccess::kWrite, files).error, 0);
    CardIndex index;
    ASSERT_FALSE(LoadStacks(fs, files, index, [](int, const ReadReport&) {}));
    PendingHistory pending;
    test::FixedClock clock;
    int history_error = 0;
    // Opening and loading are left out of the count; only the save is measured.
    fs.ResetCounts();
    // The same save runs directly in the first round and inside SaveWithHistory in the second,
    // which takes it as a callable.
    const auto save = [&] { return SaveStacks(fs, index, files); };
    const SaveOutcome saved =
        with_history ? SaveWithHistory(fs, index, files, {pending, clock}, save, history_error)
                     : save();
    EXPECT_FALSE(saved.failure);
    EXPECT_EQ(history_error, 0);
    syncs[with_history] = fs.Calls(test::FileStep::kSync);
    folder_syncs[with_history] = fs.Calls(test::FileStep::kSyncFolder);
  }
  EXPECT_EQ(syncs[1], syncs[0] + 1);
  // The history file is new in the second round, yet its entry in the folder costs no folder sync
  // beyond those the save makes anyway.
  EXPECT_EQ(folder_syncs[1], folder_syncs[0]);
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  IndexFiles files;
  ASSERT_EQ(OpenCardIndex(fs, dir / "dp", IndexAccess::kWrite, files).error, 0);
  CardIndex index;
  // The result holds a failure or nothing, hence the ASSERT_FALSE. A folder without any stack
  // files loads without a failure.
  ASSERT_FALSE(LoadStacks(fs, files, index, [](int, const ReadReport&) {}));
  PendingHistory pending;
  AddDrill(pending, {kEvening, 0, DrillOutcome::kExact, RemarkAnswer::kNotAsked, 1, "eins"});
  test::FixedClock clock;
  int history_error = 0;
  // The first write belongs to the stacks, so the save itself fails before any history line is
  // due.
  fs.FailAt(test::FileStep::kWrite, 1, ENOSPC);
  const SaveOutcome saved = SaveWithHistory(
      fs, index, files, {pending, clock}, [&] { return SaveStacks(fs, index, files); },
      history_error);
  EXPECT_TRUE(saved.failure);
  // The failure is reported by the save alone; history_error stays 0, as it tells only of trouble
  // with the history.
  EXPECT_EQ(history_error, 0);
  // Not even an empty history remains, though a save that lands would have made the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "dp.kiv-history"));
  EXPECT_NE(pending.lines, "");  // for the save that lands
}

}  // namespace
}  // namespace kiv
