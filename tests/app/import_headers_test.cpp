// The header block of an import file, as a table of whole file beginnings.

#include "app/import_headers.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct Case {
  std::string text;
  std::string first_card;             // the text from the first card line on
  std::size_t first_line;             // its number
  std::vector<std::string> lines;     // the header lines taken
  std::vector<std::size_t> problems;  // lines refused as headers
};

TEST(ImportHeadersTest, TheLeadingKnownKeyLinesAreHeadersAndNothingElse) {
  const Case cases[] = {
      {"Haus\thouse\n", "Haus\thouse\n", 1, {}, {}},
      {"", "", 1, {}, {}},
      // Anki's own export.
      {"#separator:tab\n#html:true\n#tags column:3\nHaus\thouse\t\n",
       "Haus\thouse\t\n",
       4,
       {"#separator:tab", "#html:true", "#tags column:3"},
       {}},
      // A "#" that is no known key, or has no colon, begins the cards.
      {"#1\teins\n", "#1\teins\n", 1, {}, {}},
      {"# Kapitel\tchapter\n", "# Kapitel\tchapter\n", 1, {}, {}},
      {"#html\ttrue\n", "#html\ttrue\n", 1, {}, {}},
      {"#Frage:wer\tanswer\n", "#Frage:wer\tanswer\n", 1, {}, {}},
      {"#separator:Comma\n#1,eins\n", "#1,eins\n", 2, {"#separator:Comma"}, {}},
      // Only the leading block: a header form later is a card line.
      {"a\tb\n#html:true\n", "a\tb\n#html:true\n", 1, {}, {}},
      // CR LF, empty lines and blanks around keys and values.
      {"#separator: semicolon \r\n\r\n# html : FALSE\r\nx;y\r\n",
       "x;y\r\n",
       4,
       {"#separator: semicolon ", "# html : FALSE"},
       {}},
      // A known key with a value it does not take is a header, refused.
      {"#html:ja\n#tags column:0\n#separator:;;\nq\ta\n", "q\ta\n", 4, {}, {1, 2, 3}},
      // KIV's line ends the block: what follows is a card, header form or not.
      {"#kiv:Frage\tAntwort\tBemerkung\tStapel\n#html:true\t\t\t0\n",
       "#html:true\t\t\t0\n",
       2,
       {"#kiv:Frage\tAntwort\tBemerkung\tStapel"},
       {}},
      // Any other value of KIV's key is refused and ends nothing.
      {"#separator:tab\n#kiv:x\n#columns:Front\tBack\n",
       "",
       4,
       {"#separator:tab", "#columns:Front\tBack"},
       {2}},
      // Without KIV's line, a first card that looks like a header is one.
      {"#columns:Front\tBack\n", "", 2, {"#columns:Front\tBack"}, {}},
      // The file ends inside the block, without a line end.
      {"#deck:Spanisch", "", 2, {"#deck:Spanisch"}, {}},
  };
  for (const Case& c : cases) {
    const HeaderBlock block = ReadHeaderBlock(c.text);
    const std::string where = testing::PrintToString(c.text);
    EXPECT_EQ(c.text.substr(block.end), c.first_card) << where;
    EXPECT_EQ(block.next_line, c.first_line) << where;
    EXPECT_EQ(block.headers.lines, c.lines) << where;
    std::vector<std::size_t> problems;
    for (const HeaderProblem& p : block.problems) problems.push_back(p.line);
    EXPECT_EQ(problems, c.problems) << where;
  }
}

TEST(ImportHeadersTest, SettingsTakeTheirValues) {
  struct Setting {
    std::string line;
    std::optional<char> separator;
    std::optional<bool> html;
  };
  const Setting settings[] = {
      {"#separator:Tab", '\t', {}},      {"#separator:comma", ',', {}},
      {"#separator:SEMICOLON", ';', {}}, {"#separator:Pipe", '|', {}},
      {"#separator:Space", ' ', {}},     {"#separator: ", ' ', {}},
      {"#separator:\t", '\t', {}},       {"#separator:,", ',', {}},
      {"#separator:/", '/', {}},         {"#html:true", {}, true},
      {"#html:False", {}, false},
  };
  for (const Setting& s : settings) {
    const HeaderBlock block = ReadHeaderBlock(s.line + "\nq\ta\n");
    EXPECT_TRUE(block.problems.empty()) << s.line;
    EXPECT_EQ(block.headers.separator, s.separator) << s.line;
    EXPECT_EQ(block.headers.html, s.html) << s.line;
  }
  for (const char* bad : {"#separator:", "#separator:\"", "#separator:ab", "#separator:§"}) {
    const HeaderBlock block = ReadHeaderBlock(std::string(bad) + "\n");
    ASSERT_EQ(block.problems.size(), 1u) << bad;
    EXPECT_FALSE(block.headers.separator) << bad;
  }

  const HeaderBlock anki = ReadHeaderBlock(
      "#separator:tab\n#columns:Front\tBack\tTags\n#guid column:1\n#notetype column:2\n"
      "#deck column:3\n#tags column:6\n#kiv:Frage\tAntwort\tBemerkung\tStapel\n");
  EXPECT_EQ(anki.headers.columns, (std::vector<std::string>{"Front", "Back", "Tags"}));
  EXPECT_EQ(anki.headers.extra_columns,
            (std::vector<std::pair<ExtraColumn, int>>{{ExtraColumn::kGuid, 1},
                                                      {ExtraColumn::kNotetype, 2},
                                                      {ExtraColumn::kDeck, 3},
                                                      {ExtraColumn::kTags, 6}}));
  EXPECT_TRUE(anki.headers.kiv_format);
  EXPECT_EQ(std::string(KivHeaderLine()), "#kiv:Frage\tAntwort\tBemerkung\tStapel");
  EXPECT_EQ(SeparatorName('\t'), "Tabulator");
  EXPECT_EQ(SeparatorName('/'), "„/“");
}

}  // namespace
}  // namespace kiv
