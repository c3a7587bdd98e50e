/*
 * Turns the settings lines at the start of a text into an ImportHeaders and reports those whose
 * value does not fit. ReadHeaderBlock cuts the text into lines and keeps offset and line number,
 * while TakeLine recognises the key of one line and stores its value or a reason. File order
 * counts: a separator line affects the column names only if it comes before them, and a later
 * separator or html line replaces an earlier one. The separator table serves both directions, from
 * name to character and back to a German name.
 */
#include "app/import_headers.h"

#include <array>
#include <charconv>

#include "app/command_line.h"

namespace kiv {

namespace {

enum class Key : std::uint8_t {
  kSeparator,
  kHtml,
  kColumns,
  kTags,
  kDeck,
  kNotetype,
  kTagsColumn,
  kNotetypeColumn,
  kDeckColumn,
  kGuidColumn,
  kKiv,
};

struct KnownKey {
  std::string_view name;
  Key key;
};

// The array size has to equal the number of entries. A spare entry would have an empty name and
// the value kSeparator, and FindKey would then take "#:x" for a separator line.
constexpr std::array<KnownKey, 11> kKeys = {{
    {"separator", Key::kSeparator},
    {"html", Key::kHtml},
    {"columns", Key::kColumns},
    {"tags", Key::kTags},
    {"deck", Key::kDeck},
    {"notetype", Key::kNotetype},
    {"tags column", Key::kTagsColumn},
    {"notetype column", Key::kNotetypeColumn},
    {"deck column", Key::kDeckColumn},
    {"guid column", Key::kGuidColumn},
    {"kiv", Key::kKiv},
}};

struct NamedSeparator {
  std::string_view name;  // as files write it, any case
  char separator;
  std::string_view german;
};

constexpr std::array<NamedSeparator, 6> kSeparators = {{
    {"tab", '\t', "Tabulator"},
    {"comma", ',', "Komma"},
    {"semicolon", ';', "Semikolon"},
    {"pipe", '|', "senkrechter Strich"},
    {"space", ' ', "Leerzeichen"},
    {"colon", ':', "Doppelpunkt"},
}};

// The most columns a "... column" key may name.
constexpr int kMostColumns = 1000;

// Compared with the whole line, byte for byte, so case, TABs and blanks all count; ReadHeaderBlock
// has removed the line end before.
constexpr std::string_view kKivLine = "#kiv:Frage\tAntwort\tBemerkung\tStapel";

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::optional<Key> FindKey(std::string_view name) {
  for (const KnownKey& k : kKeys)
    if (SameLetters(name, k.name)) return k.key;
  return std::nullopt;
}

}  // namespace

// Names are tried first, then a single byte: "x" is taken as it stands, while a quotation mark, a
// control code other than TAB, DEL and a byte of a multi-byte character are not. An empty value
// matches nothing.
std::optional<char> SeparatorFromName(std::string_view value) {
  for (const NamedSeparator& s : kSeparators)
    if (SameLetters(value, s.name)) return s.separator;
  // The character itself: one ASCII character that can part two fields.
  if (value.size() == 1 && value[0] != '"' && static_cast<unsigned char>(value[0]) < 0x80 &&
      (value[0] == '\t' || (value[0] >= ' ' && value[0] != 0x7F)))
    return value[0];
  return std::nullopt;
}

namespace {

// The number has to fill the whole value: "12a" stops early, and "" or an overflowing number gives
// an error. "0" and "-3" parse but fall below 1. The upper bound also limits the vector that
// CardMaker sizes by this number.
std::optional<int> ParseColumn(std::string_view value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > kMostColumns)
    return std::nullopt;
  return n;
}

// Empty names are kept, since a name's place is its column: "a;;b" with ';' gives "a", "" and "b",
// and an empty value gives one empty name.
std::vector<std::string> SplitColumns(std::string_view value, char separator) {
  std::vector<std::string> names;
  for (std::size_t at = 0;;) {
    const std::size_t end = value.find(separator, at);
    names.emplace_back(TrimBlanks(value.substr(at, end - at)));
    if (end == std::string_view::npos) return names;
    at = end + 1;
  }
}

enum class LineKind : std::uint8_t { kCard, kHeader, kLast };

// One line of the block: a header taken into `headers`, a card line, or the
// KIV line that ends the block; a known key with a value it does not take
// gives `why`.
LineKind TakeLine(std::string_view line, ImportHeaders& headers, std::optional<std::string>& why) {
  if (!line.starts_with('#')) return LineKind::kCard;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return LineKind::kCard;
  // The colon stands at 1 or later, as '#' is at 0, so the length cannot wrap. "# html : true" is
  // found as html, while "#:" has an empty name and is a card line.
  const std::optional<Key> key = FindKey(TrimBlanks(line.substr(1, colon - 1)));
  if (!key) return LineKind::kCard;
  const std::string_view raw = line.substr(colon + 1);
  const std::string_view value = TrimBlanks(raw);
  headers.lines.emplace_back(line);
  switch (*key) {
    case Key::kSeparator:
      // A blank or a TAB is a value here, not space around one.
      if (const auto s = SeparatorFromName(value.empty() && !raw.empty() ? raw : value)) {
        headers.separator = *s;
      } else {
        why = QuotedFromFile(value) +
              " ist kein Trennzeichen (Tab, Comma, Semicolon, Pipe, Space oder ein Zeichen)";
      }
      break;
    case Key::kHtml:
      if (SameLetters(value, "true")) {
        headers.html = true;
      } else if (SameLetters(value, "false")) {
        headers.html = false;
      } else {
        why = QuotedFromFile(value) + " ist weder true noch false";
      }
      break;
    case Key::kColumns:
      // Named in the file's own separator, which an earlier line may give.
      headers.columns = SplitColumns(value, headers.separator.value_or('\t'));
      break;
    case Key::kTags:
    case Key::kDeck:
    case Key::kNotetype:
      break;  // Anki's settings for its own notes; nothing for a card here
    case Key::kTagsColumn:
    case Key::kNotetypeColumn:
    case Key::kDeckColumn:
    case Key::kGuidColumn: {
      const std::optional<int> n = ParseColumn(value);
      if (!n) {
        why = QuotedFromFile(value) + " ist keine Spaltennummer von 1 bis " +
              std::to_string(kMostColumns);
        break;
      }
      const ExtraColumn kind = *key == Key::kTagsColumn       ? ExtraColumn::kTags
                               : *key == Key::kNotetypeColumn ? ExtraColumn::kNotetype
                               : *key == Key::kDeckColumn     ? ExtraColumn::kDeck
                                                              : ExtraColumn::kGuid;
      headers.extra_columns.emplace_back(kind, *n);
      break;
    }
    case Key::kKiv:
      // Only the line export writes ends the block; any other value would
      // let a hand-made line swallow the card after it unseen.
      if (line == kKivLine) {
        headers.kiv_format = true;
        return LineKind::kLast;
      }
      why = QuotedFromFile(value) +
            " ist nicht KIVs Spaltenfolge (Frage, Antwort, Bemerkung, Stapel)";
      break;
  }
  // The line was noted before its value was judged, so a refused one comes off again and any()
  // speaks only of lines that were taken.
  if (why) headers.lines.pop_back();
  return LineKind::kHeader;
}

}  // namespace

std::string_view KivHeaderLine() {
  return kKivLine;
}

HeaderBlock ReadHeaderBlock(std::string_view text) {
  HeaderBlock block;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view line = text.substr(at, next - at);
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) {
      std::optional<std::string> why;
      const LineKind kind = TakeLine(line, block.headers, why);
      // Leaves before `at` moves, so the card line is not used up: "#html:true\n\nQ\tA" gives end
      // = 12 and next_line = 3.
      if (kind == LineKind::kCard) break;
      if (why) block.problems.push_back({block.next_line, std::move(*why)});
      if (kind == LineKind::kLast) {
        // The KIV line itself belongs to the block, so offset and line number pass it before the
        // loop is left.
        at = next;
        ++block.next_line;
        break;
      }
    }
    at = next;
    ++block.next_line;
  }
  block.end = at;
  return block;
}

std::string SeparatorName(char separator) {
  for (const NamedSeparator& s : kSeparators)
    if (s.separator == separator) return std::string(s.german);
  return QuotedFromFile(std::string(1, separator));
}

}  // namespace kiv
