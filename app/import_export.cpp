#include "app/import_export.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "cards/card_line.h"
#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

constexpr char kTab = '\t';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bytes of an input line that are kept: a longer line holds more than 1,000
// characters, far too many for a card line, and is refused as too long.
constexpr std::size_t kLongestKept = 4096;
constexpr std::size_t kChunk = 64 * 1024;

std::string ErrorText(int code) {
  return "Fehler " + std::to_string(code) + ", " + std::generic_category().message(code);
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A code page 437 text in UTF-8, every byte as its glyph.
void AppendGlyphs(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Runs of printable ASCII, most of a card, are their own glyphs.
    std::size_t n = 0;
    while (i + n < text.size() && text[i + n] >= 0x20 && text[i + n] < 0x7F) ++n;
    out.append(text.substr(i, n));
    i += n;
    if (i < text.size()) out += Cp437Utf8(static_cast<std::uint8_t>(text[i++]));
  }
}

// A UTF-8 text in code page 437, or why it cannot be: a malformed sequence,
// or a character that has no code. `at` is where the text begins in its
// line, for the report.
std::optional<std::string> ToCp437(std::string_view text, std::size_t at, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {  // ASCII, and control codes as themselves
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const Utf8 c = DecodeUtf8(text.substr(i));
    if (c.status != Utf8::kComplete) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "0x%02X", b);
      return "kein gültiges UTF-8 (Byte " + std::string(hex.data()) + " an Stelle " +
             std::to_string(at + i + 1) + " der Zeile)";
    }
    const std::optional<std::uint8_t> code = UnicodeToCp437(c.code);
    if (!code) {
      std::array<char, 16> number{};
      std::snprintf(number.data(), number.size(), "U+%04X", static_cast<unsigned>(c.code));
      // C1 controls are not shown: a terminal may obey them.
      const std::string shown =
          c.code < 0xA0 ? std::string() : Quoted(text.substr(i, c.length)) + " ";
      return shown + "(" + number.data() + ") hat keinen Code in Codepage 437";
    }
    out += static_cast<char>(*code);
    i += c.length;
  }
  return std::nullopt;
}

std::string CodeName(std::uint8_t code) {
  switch (code) {
    case '\t':
      return "Tabulator";
    case '\r':
      return "Wagenrücklauf";
    case '\x1A':
      return "Strg-Z";
  }
  return "Steuerzeichen";
}

// Reads a file line by line: a line ends at LF, and a CR before it goes with
// the line end; the last line needs no end.
class LineReader {
 public:
  LineReader(FileSystem& fs, FileSystem::Handle handle)
      : fs_(fs), handle_(handle), buffer_(kChunk) {}
  ~LineReader() { fs_.Close(handle_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False at the end of the file or on a read error (error()). `cut`: the
  // line was longer than kLongestKept bytes, of which it keeps the first.
  bool Next(std::string& line, bool& cut) {
    line.clear();
    cut = false;
    bool any = false;
    for (;;) {
      if (pos_ == end_) {
        if (ended_ || error_ != 0) return any && error_ == 0;
        std::size_t got = 0;
        error_ = fs_.Read(handle_, buffer_.data(), buffer_.size(), got);
        pos_ = 0;
        end_ = error_ == 0 ? got : 0;
        ended_ = got == 0;
        continue;
      }
      const char* const begin = buffer_.data() + pos_;
      const std::size_t left = end_ - pos_;
      const void* lf = std::memchr(begin, '\n', left);
      const std::size_t n =
          lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
      const std::size_t keep = std::min(n, kLongestKept - std::min(kLongestKept, line.size()));
      line.append(begin, keep);
      cut = cut || keep < n;
      any = true;
      pos_ += n;
      if (lf == nullptr) continue;
      ++pos_;
      if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  int error() const { return error_; }

 private:
  FileSystem& fs_;
  FileSystem::Handle handle_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// Reads the chosen stacks of the index into `index` (missing files are
// empty stacks); false, reported on err, when one cannot be read. Lines
// without TAB are named, as the trainer names them, and kept as questions.
bool LoadStacks(FileSystem& fs, std::string_view index_name, std::optional<int> only,
                CardIndex& index, std::ostream& err) {
  index.index_name.Assign(index_name);
  for (int n = 0; n < kStackCount; ++n) {
    index.stacks[n] = MakeStack(static_cast<std::uint8_t>(n));
    if (only && *only != n) continue;
    const std::string name = StackFileName(index_name, n);
    const FileInfo info = fs.Stat(name);
    if (info.is_directory) {
      err << "kiv: Die Stapeldatei " << Quoted(name) << " ist ein Ordner.\n";
      return false;
    }
    if (!info.exists) continue;
    TextFile file(fs);
    int error = file.Open(name, OpenMode::kRead);
    if (error == 0) {
      const ReadReport report = ReadStack(file, *index.stacks[n]);
      for (const std::string& line : report.lines_without_tab) {
        std::string shown;
        AppendGlyphs(shown, line);
        err << "kiv: " << name << ": Die Zeile " << Quoted(shown)
            << " enthält keine Übersetzung (Tabulator fehlt!).\n";
      }
      error = report.error;
    }
    if (error != 0) {
      err << "kiv: Die Stapeldatei " << Quoted(name) << " lässt sich nicht lesen ("
          << ErrorText(error) << ").\n";
      return false;
    }
  }
  return true;
}

}  // namespace

std::variant<ImportedCard, std::string> ConvertImportLine(std::string_view line,
                                                          int default_stack) {
  const std::size_t t1 = line.find(kTab);
  if (t1 == std::string_view::npos) return "kein Tabulator zwischen Frage und Antwort";
  const std::size_t t2 = line.find(kTab, t1 + 1);
  std::size_t end = line.size();  // of the remark
  ImportedCard card;
  card.stack = default_stack;
  if (t2 != std::string_view::npos) {
    const std::size_t t3 = line.rfind(kTab);
    if (t3 != t2) {
      const std::string_view stack = line.substr(t3 + 1);
      if (stack.size() > 1 || (stack.size() == 1 && (stack[0] < '0' || stack[0] > '6')))
        return Quoted(stack) + " nach dem letzten Tabulator ist kein Stapel von 0 bis 6";
      if (!stack.empty()) card.stack = stack[0] - '0';
      end = t3;
    }
  }
  struct Field {
    CardField field;
    const char* name;
    std::size_t from;
    std::size_t to;
    std::string text;
  };
  const std::size_t answer_end = t2 == std::string_view::npos ? end : t2;
  std::array<Field, 3> fields = {{
      {CardField::kQuestion, "die Frage", 0, t1, {}},
      {CardField::kAnswer, "die Antwort", t1 + 1, answer_end, {}},
      {CardField::kRemark, "die Bemerkung", std::min(answer_end + 1, end), end, {}},
  }};
  for (Field& f : fields) {
    if (auto why = ToCp437(line.substr(f.from, f.to - f.from), f.from, f.text)) return *why;
  }
  for (const Field& f : fields) {
    const CharSet forbidden = CardTextForbidden(f.field);
    for (const char c : f.text) {
      const auto code = static_cast<std::uint8_t>(c);
      if (!forbidden[code]) continue;
      return std::string(f.name) + " enthält Code " + std::to_string(code) + " (" + CodeName(code) +
             ", Zeichen " + Quoted(Cp437Utf8(code)) + "), den eine Karte dort nicht halten kann";
    }
  }
  const std::string& q = fields[0].text;
  const std::string& a = fields[1].text;
  const std::string& r = fields[2].text;
  if (!CardLineReadsBack(q, a, r)) {
    return "die Kartenzeile hätte " + std::to_string(CardLineLength(q, a, r)) +
           " Zeichen, mehr als " + std::to_string(kCardLineCapacity);
  }
  card.question.Assign(q);
  card.answer.Assign(a);
  card.remark.Assign(r);
  return card;
}

int ImportCards(FileSystem& fs, const ImportRequest& request, CardIndex& index, std::ostream& out,
                std::ostream& err) {
  const std::string& file = request.file;
  if (fs.Stat(file).is_directory) {
    err << "kiv: " << Quoted(file) << " ist ein Ordner, keine Datei.\n";
    return kNothingDone;
  }
  FileSystem::Handle handle = -1;
  if (const int error = fs.OpenForReading(file, handle); error != 0) {
    err << "kiv: " << Quoted(file) << " lässt sich nicht lesen (" << ErrorText(error) << ").\n";
    return kNothingDone;
  }
  LineReader reader(fs, handle);
  if (!LoadStacks(fs, request.index_name, std::nullopt, index, err)) return kNothingDone;

  std::array<Count, kStackCount> added{};
  Count refused = 0;
  std::string line;
  bool cut = false;
  for (std::size_t number = 1; reader.Next(line, cut); ++number) {
    std::string_view text = line;
    if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) continue;
    std::variant<ImportedCard, std::string> result =
        cut ? std::variant<ImportedCard, std::string>(
                  "die Zeile ist länger als " + std::to_string(kLongestKept) +
                  " Bytes, eine Kartenzeile hat höchstens " + std::to_string(kCardLineCapacity) +
                  " Zeichen")
            : ConvertImportLine(text, request.default_stack);
    if (const auto* why = std::get_if<std::string>(&result)) {
      err << "kiv: " << file << ":" << number << ": " << *why << ".\n";
      ++refused;
      continue;
    }
    const ImportedCard& card = std::get<ImportedCard>(result);
    MakeCard(*index.stacks[card.stack], card.question, card.answer, card.remark);
    ++added[card.stack];
  }
  if (reader.error() != 0) {
    err << "kiv: " << Quoted(file) << " lässt sich nicht zu Ende lesen ("
        << ErrorText(reader.error()) << "); nichts importiert.\n";
    return kNothingDone;
  }

  // Every stack file to be written is opened first, so that one that cannot
  // be written leaves all of them as they were.
  std::array<std::unique_ptr<TextFile>, kStackCount> files;
  for (int n = 0; n < kStackCount; ++n) {
    if (added[n] == 0) continue;
    const std::string name = StackFileName(request.index_name, n);
    files[n] = std::make_unique<TextFile>(fs);
    if (const int error = files[n]->Open(name, OpenMode::kWrite); error != 0) {
      err << "kiv: Die Stapeldatei " << Quoted(name) << " lässt sich nicht schreiben ("
          << ErrorText(error) << "); nichts importiert.\n";
      return kNothingDone;
    }
  }
  std::string saved;
  Count imported = 0;
  std::string per_stack;
  for (int n = 0; n < kStackCount; ++n) {
    if (!files[n]) continue;
    const WriteReport report = WriteStack(*files[n], *index.stacks[n]);
    if (report.error != 0 || report.unfit_question) {
      err << "kiv: Die Stapeldatei " << Quoted(StackFileName(request.index_name, n))
          << " wurde nicht geschrieben"
          << (report.error != 0 ? " (" + ErrorText(report.error) + ")" : std::string()) << "; "
          << (saved.empty() ? "nichts importiert" : "schon gespeichert: Stapel " + saved) << ".\n";
      return kNothingDone;
    }
    const std::string stack = std::to_string(n);
    saved += saved.empty() ? stack : ", " + stack;
    per_stack +=
        (per_stack.empty() ? "Stapel " : ", Stapel ") + stack + ": " + std::to_string(added[n]);
    imported += added[n];
  }
  out << "kiv: " << Plural(static_cast<std::size_t>(imported), "Karte", "Karten")
      << " importiert"
      << (per_stack.empty() ? std::string() : " (" + per_stack + ")") << ", "
      << Plural(static_cast<std::size_t>(refused), "Zeile", "Zeilen") << " abgewiesen.\n";
  return refused == 0 ? kAllDone : kSomeRefused;
}

int ExportCards(FileSystem& fs, std::string_view index_name, std::optional<int> stack,
                CardIndex& index, std::ostream& out, std::ostream& err) {
  if (!LoadStacks(fs, index_name, stack, index, err)) return kNothingDone;
  std::string chunk;
  chunk.reserve(kChunk + 4 * kCardLineCapacity);
  for (int n = 0; n < kStackCount; ++n) {
    ForEachCard(*index.stacks[n], [&](const Card& card) {
      AppendGlyphs(chunk, HeapTextView(card.question));
      chunk += kTab;
      AppendGlyphs(chunk, HeapTextView(card.answer));
      chunk += kTab;
      AppendGlyphs(chunk, HeapTextView(card.remark));
      chunk += kTab;
      chunk += static_cast<char>('0' + n);
      chunk += '\n';
      if (chunk.size() >= kChunk) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        chunk.clear();
      }
    });
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.flush();
  if (!out) {
    err << "kiv: Die Ausgabe lässt sich nicht schreiben.\n";
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace kiv
