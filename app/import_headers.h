#pragma once
// The header block of an import file: its leading "#key:value" lines, which
// are settings, never cards. Only a line that begins with "#", a known key
// and a colon is a header line; the block ends at the first other line
// (empty lines are passed over), so "#1", "# Kapitel" or "#Frage" begin card
// lines. The keys are those of Anki's text files (separator, html, columns,
// tags, deck, notetype and the "... column" keys) and KIV's own "kiv", which
// export writes as its first line: it ends the block, so that the line after
// it is a card whatever it holds ("#html:true" as a question included), and
// it says that the lines are KIV's own, TAB between the texts and nothing
// quoted. Pure: works on UTF-8 text in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Columns of a file that hold something other than card texts.
enum class ExtraColumn : std::uint8_t { kTags, kNotetype, kDeck, kGuid };

struct ImportHeaders {
  std::optional<char> separator;
  std::optional<bool> html;
  std::vector<std::string> columns;  // the names of #columns, in order
  // The 1-based column of each "... column" key given, by kind.
  std::vector<std::pair<ExtraColumn, int>> extra_columns;
  bool kiv_format = false;  // the block ended with KIV's own line
  // Every header line taken, as it stands in the file, for the summary.
  std::vector<std::string> lines;
  bool any() const { return !lines.empty(); }
};

// A header line whose value is not one its key takes: reported and not
// imported, as a refused line.
struct HeaderProblem {
  std::size_t line = 0;  // 1-based
  std::string why;
};

struct HeaderBlock {
  ImportHeaders headers;
  std::vector<HeaderProblem> problems;
  std::size_t end = 0;        // offset of the first card line in the text
  std::size_t next_line = 1;  // its line number
};

// The line at the start of the text that export writes first.
std::string_view KivHeaderLine();  // without its LF

// Reads the header block at the start of `text` (a byte-order mark already
// removed). Lines end at LF, a CR before it going with the end.
HeaderBlock ReadHeaderBlock(std::string_view text);

// A separator by its name as header lines give it (Tab, Comma, Semicolon,
// Pipe, Space, Colon, in any case) or as the character itself.
std::optional<char> SeparatorFromName(std::string_view name);

// The name of a separator as the summary gives it ("Tabulator", "Komma", …).
std::string SeparatorName(char separator);

}  // namespace kiv
