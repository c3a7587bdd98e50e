/*
 * Tests how the words of a command line become a CommandLine, and how the German messages around
 * it are built. Most tests hold a table of argument lists with the expected fields, run
 * ParseCommandLine on each row and compare the result; the last two call WrongUsageLine and
 * QuotedFromFile directly. The argument lists leave out the program name, so the first word is
 * already a command, a folder or an option. Arguments go in as UTF-8, while index names are
 * expected back in code page 437. The error texts are compared in full, so a change of wording in
 * the parser must be repeated here.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/stack_file.h"

namespace kiv {
namespace {

// The longest name accepted. The expected messages further down spell out 73 and 74, so they
// depend on the value of kIndexNameLimit.
const std::string kLongest(kIndexNameLimit, 'n');
// 73 characters in 146 bytes.
const std::string kLongestNotAscii = [] {
  std::string s;
  // Appends the letter as a string because the count-and-char constructor repeats a single byte,
  // and this letter takes two in UTF-8.
  for (std::size_t i = 0; i < kIndexNameLimit; ++i) s += "ä";
  return s;
}();
// One character over the limit. It is built from kLongest, which must stay above it, since globals
// in one file are initialized from top to bottom.
const std::string kTooLong = kLongest + "n";
// 74 characters in 148 bytes. The expected message says 74, which holds the parser to counting
// characters and not bytes.
const std::string kTooLongNotAscii = kLongestNotAscii + "ö";

TEST(CommandLineTest, WhatEachCommandLineAsksFor) {
  struct Case {
    // The views do not own their text. Literals and the namespace-level strings outlive the loop;
    // a temporary std::string in a row would be gone before the row is parsed.
    std::vector<std::string_view> args;
    Command command;
    std::string folder;
    std::string file;
    std::string index;
    // Empty means that no stack was given, which differs from stack 0.
    std::optional<int> stack;
  };
  // Rows without --index expect the default "dp", even for help and version. After "--" a word
  // such as "--karten" is a plain argument, and a lone "-" is one too. Help wins over the bad
  // value in "--stack 9" and leaves the other fields at their defaults. Only the first word picks
  // the command, so "import export" reads a file named "export". In the index rows, ö becomes the
  // single byte 0x94, and β followed by Ä becomes 0xE1 0x8E.
  const Case cases[] = {
      {{}, Command::kTrainer, "", "", "dp", {}},
      {{"karten"}, Command::kTrainer, "karten", "", "dp", {}},
      {{"--", "--karten"}, Command::kTrainer, "--karten", "", "dp", {}},
      {{"-"}, Command::kTrainer, "-", "", "dp", {}},
      {{"--help"}, Command::kHelp, "", "", "dp", {}},
      {{"-h"}, Command::kHelp, "", "", "dp", {}},
      {{"import", "--stack", "9", "--help"}, Command::kHelp, "", "", "dp", {}},
      {{"--version"}, Command::kVersion, "", "", "dp", {}},
      {{"import", "w.txt"}, Command::kImport, "", "w.txt", "dp", {}},
      {{"import", "w.txt", "--index", "en", "--stack", "3"},
       Command::kImport,
       "",
       "w.txt",
       "en",
       3},
      {{"import", "--stack=6", "--index=en", "w.txt"}, Command::kImport, "", "w.txt", "en", 6},
      {{"import", "--", "--w.txt"}, Command::kImport, "", "--w.txt", "dp", {}},
      {{"import", "export"}, Command::kImport, "", "export", "dp", {}},
      {{"export"}, Command::kExport, "", "", "dp", {}},
      {{"export", "--stack", "0", "--index", "sub/en"}, Command::kExport, "", "", "sub/en", 0},
      // The name in code page 437, as the trainer's prompt takes it.
      {{"export", "--index", "Wörter"}, Command::kExport, "", "", "W\x94rter", {}},
      {{"export", "--index=\xCE\xB2\xC3\x84"}, Command::kExport, "", "", "\xE1\x8E", {}},
      {{"export", "--index", kLongest}, Command::kExport, "", "", kLongest, {}},
      {{"export", "--index", kLongestNotAscii},
       Command::kExport,
       "",
       "",
       std::string(kIndexNameLimit, '\x84'),
       {}},
  };
  for (const Case& c : cases) {
    const std::string where = testing::PrintToString(c.args);
    const CommandLine line = ParseCommandLine(c.args);
    // The parser's own error is added to the output, so a row that was rejected by mistake also
    // shows the reason.
    EXPECT_EQ(line.command, c.command) << where << ": " << line.error;
    EXPECT_EQ(line.folder, c.folder) << where;
    EXPECT_EQ(line.file, c.file) << where;
    EXPECT_EQ(line.index, c.index) << where;
    EXPECT_EQ(line.stack, c.stack) << where;
  }
}

TEST(CommandLineTest, ImportTakesItsReadingOptions) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<char> separator;
    bool html, strict, dry_run;
    std::string encoding;
    DuplicateRule duplicates;
    std::string file;
  };
  // A separator may be a name or the character itself: "semicolon" gives ';', "|" stands for
  // itself, and "Tab" shows that a capital letter is accepted. Without the option the field stays
  // empty, and duplicates default to kSkip. Options may stand before or after the file.
  const Case cases[] = {
      {{"import", "a.txt"}, {}, false, false, false, "", DuplicateRule::kSkip, "a.txt"},
      {{"import", "-", "--separator", "semicolon", "--html", "--strict", "--dry-run"},
       ';',
       true,
       true,
       true,
       "",
       DuplicateRule::kSkip,
       "-"},
      {{"import", "--separator=|", "--duplicates", "update", "a.csv"},
       '|',
       false,
       false,
       false,
       "",
       DuplicateRule::kUpdate,
       "a.csv"},
      {{"import", "a.txt", "--separator", "Tab", "--duplicates=add", "--encoding", "latin1"},
       '\t',
       false,
       false,
       false,
       "latin1",
       DuplicateRule::kAdd,
       "a.txt"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    const std::string where = testing::PrintToString(c.args);
    // Ends the test at the first row that is not parsed as an import, as comparing its remaining
    // fields would say nothing useful.
    ASSERT_EQ(line.command, Command::kImport) << where << ": " << line.error;
    EXPECT_EQ(line.separator, c.separator) << where;
    EXPECT_EQ(line.html, c.html) << where;
    EXPECT_EQ(line.strict, c.strict) << where;
    EXPECT_EQ(line.dry_run, c.dry_run) << where;
    EXPECT_EQ(line.encoding, c.encoding) << where;
    EXPECT_EQ(line.duplicates, c.duplicates) << where;
    EXPECT_EQ(line.file, c.file) << where;
  }
}

TEST(CommandLineTest, WrongCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // An unknown option is quoted whole, as in "--stacks=1", but a bad value is quoted alone, as
  // "12" from "--stack=12". A switch given a value, "--html=ja", counts as unknown. "--index" at
  // the end lacks its value, while "--index=" has an empty one, and the messages differ. Byte
  // positions count from 1, so 0xF6 in "W\xF6rter" is at 2. U+0085 is named by its number only,
  // without the character in quotes.
  const Case cases[] = {
      {{"--verbose"}, "unbekannte Option „--verbose“"},
      {{"-x", "karten"}, "unbekannte Option „-x“"},
      {{"karten", "mehr"}, "überzähliges Argument „mehr“"},
      {{""}, "der Name des Ordners ist leer"},
      {{"import"}, "import braucht die Datei, aus der die Karten kommen"},
      {{"import", "a.txt", "b.txt"}, "überzähliges Argument „b.txt“"},
      {{"import", "a.txt", "--stack"}, "„--stack“ braucht einen Stapel von 0 bis 6"},
      {{"import", "a.txt", "--stack", "7"}, "„7“ ist kein Stapel von 0 bis 6"},
      {{"import", "a.txt", "--stack=12"}, "„12“ ist kein Stapel von 0 bis 6"},
      {{"import", "a.txt", "--stacks=1"}, "unbekannte Option „--stacks=1“"},
      {{"export", "--index"}, "„--index“ braucht den Namen einer Kartei"},
      {{"export", "a.txt"}, "überzähliges Argument „a.txt“"},
      {{"export", "-q"}, "unbekannte Option „-q“"},
      {{"export", "--html"}, "„--html“ gilt nur für import"},
      {{"export", "--duplicates=add"}, "„--duplicates“ gilt nur für import"},
      {{"import", "a.txt", "--html=ja"}, "unbekannte Option „--html=ja“"},
      {{"import", "a.txt", "--separator"},
       "„--separator“ braucht tab, comma, semicolon, pipe, space, colon oder ein Zeichen"},
      {{"import", "a.txt", "--separator", "\""},
       "„--separator“ braucht tab, comma, semicolon, pipe, space, colon oder ein Zeichen"},
      {{"import", "a.txt", "--duplicates", "merge"},
       "„--duplicates“ braucht skip, update oder add"},
      {{"import", "a.txt", "--encoding="}, "„--encoding“ braucht den Namen einer Kodierung"},
      // An index name keeps to the prompt's rules.
      {{"export", "--index="}, "der Name der Kartei ist leer"},
      {{"import", "a.txt", "--index", ""}, "der Name der Kartei ist leer"},
      {{"export", "--index", kTooLong},
       "der Name der Kartei hat 74 Zeichen; er darf höchstens 73 Zeichen lang sein"},
      {{"export", "--index", kTooLongNotAscii},
       "der Name der Kartei hat 74 Zeichen; er darf höchstens 73 Zeichen lang sein"},
      {{"export", "--index", "W€rter"},
       "im Namen der Kartei: „€“ (U+20AC) hat keinen Code in Codepage 437"},
      {{"export", "--index", "W\xF6rter"},
       "im Namen der Kartei: kein gültiges UTF-8 (Byte 0xF6 an Stelle 2 des Namens)"},
      {{"export", "--index", "a\tb"},
       "im Namen der Kartei: das Steuerzeichen U+0009 kann in keinem Namen stehen"},
      {{"export", "--index", "a\xC2\x85"},
       "im Namen der Kartei: (U+0085) hat keinen Code in Codepage 437"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.command, Command::kWrong) << testing::PrintToString(c.args);
    EXPECT_EQ(line.error, c.error) << testing::PrintToString(c.args);
  }
}

TEST(CommandLineTest, TheStatisticsAndTheirOptions) {
  struct Case {
    std::vector<std::string_view> args;
    std::string index;
    std::optional<int> days;
    bool tsv;
    // Empty means that no picture was asked for. An empty name never arrives here, since "--svg="
    // is an error.
    std::optional<std::string> svg;
  };
  // The accepted rows include both ends of the range for days, 1 and 36600. A closing "--" with
  // nothing after it is allowed.
  const Case cases[] = {
      {{"stats"}, "dp", {}, false, {}},
      {{"stats", "--index", "en", "--days", "30"}, "en", 30, false, {}},
      {{"stats", "--days=1", "--tsv", "--svg", "b.svg"}, "dp", 1, true, "b.svg"},
      {{"stats", "--svg=Bild.svg", "--index=Wörter", "--days", "36600"},
       "W\x94rter",
       36600,
       false,
       "Bild.svg"},
      {{"stats", "--tsv", "--"}, "dp", {}, true, {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(line.command, Command::kStats) << where << line.error;
    EXPECT_EQ(line.index, c.index) << where;
    EXPECT_EQ(line.days, c.days) << where;
    EXPECT_EQ(line.tsv, c.tsv) << where;
    EXPECT_EQ(line.svg, c.svg) << where;
  }
  struct Wrong {
    std::vector<std::string_view> args;
    std::string error;
  };
  // 0 and 36601 lie just outside the range. 99999999999 does not fit in a 32-bit int and must
  // still be reported with the digits as typed. After "--", "heute" is still surplus, because
  // stats takes no plain argument.
  const Wrong wrong[] = {
      {{"stats", "--days"}, "„--days“ braucht eine Zahl von Tagen"},
      {{"stats", "--days", "0"}, "„0“ ist keine Zahl von Tagen von 1 bis 36600"},
      {{"stats", "--days", "36601"}, "„36601“ ist keine Zahl von Tagen von 1 bis 36600"},
      {{"stats", "--days=-3"}, "„-3“ ist keine Zahl von Tagen von 1 bis 36600"},
      {{"stats", "--days", "99999999999"},
       "„99999999999“ ist keine Zahl von Tagen von 1 bis 36600"},
      {{"stats", "--svg"}, "„--svg“ braucht den Namen einer Datei"},
      {{"stats", "--svg="}, "der Name der Datei für das Bild ist leer"},
      {{"stats", "--index="}, "der Name der Kartei ist leer"},
      {{"stats", "--tsv=ja"}, "unbekannte Option „--tsv=ja“"},
      {{"stats", "heute"}, "überzähliges Argument „heute“"},
      {{"stats", "--", "heute"}, "überzähliges Argument „heute“"},
  };
  for (const Wrong& c : wrong) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.command, Command::kWrong) << testing::PrintToString(c.args);
    EXPECT_EQ(line.error, c.error) << testing::PrintToString(c.args);
  }
}

TEST(CommandLineTest, AWrongCommandLineIsOneLineWithTheUsage) {
  const std::string line = WrongUsageLine("unbekannte Option „-x“");
  // With start position 0, rfind can match only at the very beginning, so this checks the prefix
  // and leaves the rest of the usage text open.
  EXPECT_EQ(line.rfind("kiv: unbekannte Option „-x“. Aufruf: kiv [ORDNER] | kiv import DATEI", 0),
            0u)
      << line;
  // Rules out a line break at the end as well as one inside the text.
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(CommandLineTest, TextFromAFileIsQuotedWithoutControlCodes) {
  // Valid letters such as ö and ß pass unchanged. Control characters are shown as code points,
  // including U+009B, which arrives as the two bytes C2 9B. A byte that is not valid UTF-8 is
  // shown as its value, <0xE4>. Of 30 characters the first 24 are kept, and the ellipsis marks the
  // cut.
  const std::pair<std::string, std::string> cases[] = {
      {"7", "„7“"},
      {"Größe", "„Größe“"},
      {"a\x1b[31mb", "„a<U+001B>[31mb“"},
      {"\t\x7F\xC2\x9B", "„<U+0009><U+007F><U+009B>“"},
      {"Latin-1 \xE4!", "„Latin-1 <0xE4>!“"},
      {std::string(30, 'x'), "„" + std::string(24, 'x') + "…“"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(QuotedFromFile(text), shown) << text;
}

}  // namespace
}  // namespace kiv
