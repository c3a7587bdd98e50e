// Import files' card lines to cards: the format a file is read in, and each
// line's card or the reason it has none, as tables of whole files.

#include "app/import_text.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Holds one record's result in one of two shapes: a made card with its texts and stack, or a
// refusal, where `question` carries the reason and `answer`, `remark` and `stack` stay empty or 0.
struct Outcome {
  std::size_t line;
  // The card's texts in code page 437 and its stack, or how the reason
  // begins and its kind.
  std::string question;
  std::string answer;
  std::string remark;
  int stack = 0;
  std::optional<Refusal> refused = std::nullopt;
};

// Compares the reason of a refusal in full, as it stands in `question`; a caller that knows just
// its beginning has to level the two texts first.
bool operator==(const Outcome& a, const Outcome& b) {
  return a.line == b.line && a.question == b.question && a.answer == b.answer &&
         a.remark == b.remark && a.stack == b.stack && a.refused == b.refused;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails.
// PrintToString escapes the code page 437 bytes, which are not valid UTF-8 and would garble the
// output.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.line << ": " << testing::PrintToString(o.question) << " | "
      << testing::PrintToString(o.answer) << " | " << testing::PrintToString(o.remark) << " | "
      << o.stack;
  if (o.refused) *os << " refused " << RefusalName(*o.refused);
}

// Expected and real refusals are both built here, so their unused fields agree and operator== can
// compare them.
Outcome Refused(std::size_t line, std::string why, Refusal kind) {
  return {line, std::move(why), "", "", 0, kind};
}

// Reads a whole file's text as the import does, the refusal's text in
// `question`.
std::vector<Outcome> Import(std::string_view text, const ImportSettings& settings,
                            ConversionCounts* counts = nullptr) {
  // The headers come first because the rest depends on them: `end` is where the cards begin, and
  // `next_line` keeps the record numbers those of the file.
  const HeaderBlock block = ReadHeaderBlock(text);
  const std::string_view cards = text.substr(block.end);
  // The choice sees the first card line without its LF. With no LF left, find gives npos and
  // substr takes all the remaining text.
  const ImportFormat format =
      ChooseImportFormat(settings, block.headers, cards.substr(0, cards.find('\n')));
  CardMaker maker(format, settings, block.headers);
  RecordReader reader(cards, format.separator, format.quoting, block.next_line);
  std::vector<Outcome> out;
  for (Record r; reader.Next(r);) {
    // The reader gives an empty line as a record too; it is neither a card nor a refusal here, so
    // the tables list nothing for it.
    if (r.raw.empty()) continue;
    ImportedCard card;
    if (const auto refused = maker.Make(r, card)) {
      out.push_back(Refused(r.line, refused->why, refused->kind));
    } else {
      // The texts are copied into strings because `card` ends with this turn of the loop, while
      // the outcomes are returned.
      out.push_back({r.line, std::string(card.question.view()), std::string(card.answer.view()),
                     std::string(card.remark.view()), card.stack});
    }
  }
  // Read after the last record, as the maker adds up its conversions over the whole file.
  if (counts != nullptr) *counts = maker.conversions();
  return out;
}

// The rows show the precedence: a separator or HTML setting from the command line beats the
// header's, and a header's separator beats the guess for a CSV name. The first line decides that
// guess: "Haus;house;Gebäude, groß" gives ';' despite its comma. Headers other than KIV's turn
// quoting on and the stack column off; KIV's own line leaves both as in a plain file.
TEST(ImportTextTest, TheFormatComesFromTheCommandLineTheHeadersAndTheName) {
  struct Case {
    ImportSettings settings;
    std::string headers;
    std::string first_line;
    char separator;
    bool quoting;
    bool html;
    bool stack_column;
  };
  ImportSettings csv;
  csv.csv_name = true;
  ImportSettings semicolon_html;
  semicolon_html.separator = ';';
  semicolon_html.html = true;
  const Case cases[] = {
      {{}, "", "a\tb", '\t', false, false, true},
      {csv, "", "a,b", ',', true, false, true},
      {csv, "", "Haus;house;Gebäude, groß", ';', true, false, true},
      {csv, "#separator:tab\n", "a\tb", '\t', true, false, false},
      {semicolon_html, "#separator:comma\n#html:false\n", "a,b", ';', true, true, false},
      {{}, "#separator:Pipe\n", "a|b", '|', true, false, false},
      {{}, "#html:true\n", "a\tb", '\t', true, true, false},
      {{}, "#kiv:Frage\tAntwort\tBemerkung\tStapel\n", "\"a\"\tb", '\t', false, false, true},
  };
  for (const Case& c : cases) {
    const HeaderBlock block = ReadHeaderBlock(c.headers + c.first_line + "\n");
    const ImportFormat f = ChooseImportFormat(c.settings, block.headers, c.first_line);
    EXPECT_EQ(f.separator, c.separator) << c.headers << c.first_line;
    EXPECT_EQ(f.quoting, c.quoting) << c.headers << c.first_line;
    EXPECT_EQ(f.html, c.html) << c.headers << c.first_line;
    EXPECT_EQ(f.stack_column, c.stack_column) << c.headers << c.first_line;
  }
}

// Columns 1 and 5 are named as guid and tags, so fields 2 to 4 become question, answer and remark:
// "Adjektiv" and "x" appear in no card. "g7" is refused although its line has a TAB, because that
// TAB follows the guid and none is left between question and answer.
TEST(ImportTextTest, AnAnkiExportGivesItsNotesAsCards) {
  const std::string file =
      "#separator:tab\n"
      "#html:true\n"
      "#guid column:1\n"
      "#tags column:5\n"
      "g1\tmehlig&nbsp;schmecken\tto taste mealy<br>\t\tAdjektiv\n"
      "g2\t<b>das</b> Haus\t\"the \"\"house\"\"\"\tein Gebäude\t\n"
      "g3\t„Zitat“\t<div>a quote</div><div>— that is</div>\tQuelle: Duden…\tx\n"
      "g4\t#1\tnumber one\t\t\n"
      "g5\t\"zwei\nZeilen\"\ttwo lines\t\t\n"
      "g6\tLächeln 😀\tsmile 🎉 😀\t\t\n"
      "g7\tnur Frage\n";
  const std::vector<Outcome> expected = {
      {5, "mehlig schmecken", "to taste mealy", ""},
      {6, "das Haus", "the \"house\"", "ein Geb\x84ude"},
      {7, "\"Zitat\"", "a quote -- that is", "Quelle: Duden..."},
      {8, "#1", "number one", ""},
      {9, "zwei Zeilen", "two lines", ""},
      Refused(11, "„😀“ (U+1F600), „🎉“ (U+1F389) haben keine Form in Codepage 437",
              Refusal::kNoForm),
      Refused(12, "kein Tabulator zwischen Frage und Antwort", Refusal::kNoSeparator),
  };
  ConversionCounts counts;
  // Reasons are compared whole here. The 😀 stands in both question and answer of "g6" but is named
  // once, in the order of first appearance.
  EXPECT_EQ(Import(file, {}, &counts), expected);
  // Only the cards made count; in HTML a line break is white space.
  EXPECT_EQ(counts, (ConversionCounts{{0x2014, 1}, {0x201C, 1}, {0x201E, 1}, {0x2026, 1}}));
}

TEST(ImportTextTest, EachLineGivesItsCardOrEveryReasonItHasNone) {
  ImportSettings strict;
  strict.strict = true;
  // Stack 4 is for cards that name none: "Haus" goes there, while "Katze" keeps the 3 in its last
  // field.
  ImportSettings stack4;
  stack4.default_stack = 4;
  struct Case {
    std::string file;
    ImportSettings settings;
    std::vector<Outcome> outcomes;
  };
  // Numbers in the reasons can be recounted from the input. "Latin-1 " is 8 bytes, so 0xE4 is at
  // place 9; 200 + 60 characters and two TABs make 262. Strict mode still takes "Größe ½", whose
  // characters have their own places in code page 437, but refuses "€" and "…", which would need a
  // substitute.
  const Case cases[] = {
      // KIV's own lines: the stack after the third TAB, the remark up to it.
      {"Haus\thouse\nKatze\tcat\t\t3\nBaum\ttree\teins\tzwei\t2\n",
       stack4,
       {{1, "Haus", "house", "", 4},
        {2, "Katze", "cat", "", 3},
        {3, "Baum", "tree", "eins\tzwei", 2}}},
      {"q\ta\tr\t7\n",
       {},
       {Refused(1, "„7“ nach dem letzten Tabulator ist kein Stapel", Refusal::kBadStack)}},
      // Typographic characters into their forms; quotes are text here.
      {"„Haus“\t‘house’ – €5\n\"roh\"\t\"x\n",
       {},
       {{1, "\"Haus\"", "'house' - EUR5", ""}, {2, "\"roh\"", "\"x", ""}}},
      {"Gruß\tgreeting 😀\n", {}, {Refused(1, "„😀“ (U+1F600) hat keine Form", Refusal::kNoForm)}},
      {"€\t…\n",
       strict,
       {Refused(1, "„€“ (U+20AC), „…“ (U+2026) bräuchte eine Umwandlung",
                Refusal::kNeedsConversion)}},
      {"Größe ½\tsize\n",
       strict,
       {{1,
         "Gr\x94\xE1"
         "e \xAB",
         "size", ""}}},
      // CSV: RFC 4180 fields, the remark's commas kept.
      {"\"Haus, das\",\"house\",\"ein \"\"Bau\"\"\"\n\"a,b\",c,\"d\ne\",1\n\"offen,x\nq,a\n",
       [] {
         ImportSettings s;
         s.csv_name = true;
         return s;
       }(),
       {{1, "Haus, das", "house", "ein \"Bau\""},
        {2, "a,b", "c", "d e", 1},
        Refused(4, "das Anführungszeichen am Anfang eines Feldes wird nicht geschlossen",
                Refusal::kUnclosedQuote),
        {5, "q", "a", ""}}},
      {"nur,eins\nkeins\n",
       [] {
         // With ';' set, the comma in "nur,eins" is plain text, so that line has no separator
         // either.
         ImportSettings s;
         s.separator = ';';
         return s;
       }(),
       {Refused(1, "kein Trennzeichen „;“ zwischen Frage und Antwort", Refusal::kNoSeparator),
        Refused(2, "kein Trennzeichen „;“", Refusal::kNoSeparator)}},
      // What a card line cannot hold.
      {"Latin-1 \xE4\tx\nNote ♪\tx\n" + std::string(200, 'q') + "\t" + std::string(60, 'a') + "\n",
       {},
       {Refused(1, "kein gültiges UTF-8 (Byte 0xE4 an Stelle 9 der Zeile)", Refusal::kNotUtf8),
        Refused(2, "die Frage enthält Code 13 (Wagenrücklauf, Zeichen „♪“)", Refusal::kControlCode),
        Refused(3, "die Kartenzeile hätte 262 Zeichen, mehr als 255", Refusal::kCardTooLong)}},
      {std::string(5000, 'x') + "\ty\n",
       {},
       {Refused(1, "die Zeile ist länger als 4096 Bytes", Refusal::kTooLong)}},
      // A C1 control is named by its number only.
      {"Steuer\t\xC2\x85\n", {}, {Refused(1, "(U+0085) hat keine Form", Refusal::kNoForm)}},
  };
  for (const Case& c : cases) {
    std::vector<Outcome> got = Import(c.file, c.settings);
    // Stops the test on a differing count, since the loop below indexes `c.outcomes` by the
    // position in `got` and could run past its end.
    ASSERT_EQ(got.size(), c.outcomes.size()) << c.file;
    for (std::size_t i = 0; i < got.size(); ++i) {
      Outcome want = c.outcomes[i];
      // If just one side is a refusal, nothing is levelled and the comparison below fails, as it
      // should.
      if (want.refused && got[i].refused) {
        // The reason need only begin as the table says.
        EXPECT_EQ(got[i].question.rfind(want.question, 0), 0u) << got[i].question;
        // Once the beginning has been checked, the full reason is taken over, so the last
        // comparison still tests the line and the kind.
        want.question = got[i].question;
      }
      EXPECT_EQ(got[i], want) << c.file;
    }
  }
}

}  // namespace
}  // namespace kiv
