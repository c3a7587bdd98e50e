#include "app/import_export.h"

#include <array>
#include <cstring>
#include <memory>
#include <ostream>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "cards/card_line.h"
#include "cards/index_lock.h"
#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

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

// Room for a card line in UTF-8: at most three bytes a character, the TABs,
// the stack and the LF.
constexpr std::size_t kLineRoom = 3 * kCardLineCapacity + 8;

// A UTF-8 field of a line in code page 437 at `out` (its first 255 codes),
// or why it cannot be: a malformed sequence, or a character that has no
// code. `length` counts all its codes, and `converted` is the buffer for
// them. `at` is where the field begins in its line, for the report.
std::optional<std::string> FieldToCp437(std::string_view text, std::size_t at, Text255& out,
                                        std::size_t& length, std::string& converted) {
  converted.clear();
  const std::optional<Cp437Fault> fault =
      Utf8ToCp437(text, Cp437Form::kText, NoCodeRule::kRefuse, converted);
  out.Assign(std::string_view(converted).substr(0, Text255::kCapacity));
  length = converted.size();
  if (!fault) return std::nullopt;
  return NoCp437Reason(*fault, text, at, "der Zeile");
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

using StackFiles = std::array<std::unique_ptr<TextFile>, kStackCount>;

// A file or index name (code page 437) quoted for a message in UTF-8.
std::string QuotedName(std::string_view name) {
  return Quoted(Cp437ToUtf8(name));
}

void ReportUnreadable(std::ostream& err, const std::string& name, int error) {
  err << "kiv: Die Stapeldatei " << QuotedName(name) << " lässt sich nicht lesen ("
      << ErrorText(error) << ").\n";
}

// As the trainer names such a line; it is kept whole as the question.
void ReportLineWithoutTab(std::ostream& err, const std::string& name, std::string_view line) {
  err << "kiv: " << Cp437ToUtf8(name) << ": Die Zeile " << Quoted(Cp437ToUtf8(line))
      << " enthält keine Übersetzung (Tabulator fehlt!).\n";
}

// Opens the index's stack files that exist (all, or only one) for reading,
// before anything is read or written; false, reported on err, when one
// cannot be opened.
bool OpenStackFiles(FileSystem& fs, std::string_view index_name, std::optional<int> only,
                    StackFiles& files, std::ostream& err) {
  for (int n = 0; n < kStackCount; ++n) {
    if (only && *only != n) continue;
    const std::string name = StackFileName(index_name, n);
    const FileInfo info = fs.Stat(Cp437ToUtf8(name));
    if (info.is_directory) {
      err << "kiv: Die Stapeldatei " << QuotedName(name) << " ist ein Ordner.\n";
      return false;
    }
    if (!info.exists) continue;
    files[n] = std::make_unique<TextFile>(fs);
    if (const int error = files[n]->Open(name, OpenMode::kRead); error != 0) {
      ReportUnreadable(err, name, error);
      return false;
    }
  }
  return true;
}

// Reads the seven stacks of the index into `index`, missing files as empty
// stacks; false, reported on err, when one cannot be read.
bool LoadStacks(FileSystem& fs, std::string_view index_name, CardIndex& index, std::ostream& err) {
  StackFiles files;
  if (!OpenStackFiles(fs, index_name, std::nullopt, files, err)) return false;
  index.index_name.Assign(index_name);
  for (int n = 0; n < kStackCount; ++n) {
    index.stacks[n] = MakeStack(static_cast<std::uint8_t>(n));
    if (!files[n]) continue;
    const std::string name = StackFileName(index_name, n);
    const ReadReport report = ReadStack(*files[n], *index.stacks[n]);
    // Its old bytes go to a side file before the save replaces it.
    if (report.Shortened()) {
      err << "kiv: Von " << QuotedName(name)
          << " wurde nicht alles gelesen; die alte Datei bleibt als Kopie erhalten.\n";
      index.keep_original[n] = true;
    }
    for (const std::string& line : report.lines_without_tab) ReportLineWithoutTab(err, name, line);
    if (report.error != 0) {
      ReportUnreadable(err, name, report.error);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> ConvertImportLine(std::string_view line, int default_stack,
                                             ImportedCard& card) {
  const std::size_t t1 = line.find(kTab);
  if (t1 == std::string_view::npos) return "kein Tabulator zwischen Frage und Antwort";
  const std::size_t t2 = line.find(kTab, t1 + 1);
  std::size_t end = line.size();  // of the remark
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
    Text255& text;
    std::size_t length = 0;
  };
  const std::size_t answer_end = t2 == std::string_view::npos ? end : t2;
  std::array<Field, 3> fields = {{
      {CardField::kQuestion, "die Frage", 0, t1, card.question},
      {CardField::kAnswer, "die Antwort", t1 + 1, answer_end, card.answer},
      {CardField::kRemark, "die Bemerkung", std::min(answer_end + 1, end), end, card.remark},
  }};
  std::string converted;
  for (Field& f : fields) {
    if (auto why =
            FieldToCp437(line.substr(f.from, f.to - f.from), f.from, f.text, f.length, converted))
      return *why;
  }
  const std::size_t length = fields[0].length + fields[1].length + fields[2].length;
  if (length <= kCardLineCapacity && CardLineReadsBack(card.question, card.answer, card.remark))
    return std::nullopt;
  for (const Field& f : fields) {
    const CharSet forbidden = CardTextForbidden(f.field);
    for (const char c : f.text.view()) {
      const auto code = static_cast<std::uint8_t>(c);
      if (!forbidden[code]) continue;
      return std::string(f.name) + " enthält Code " + std::to_string(code) + " (" + CodeName(code) +
             ", Zeichen " + Quoted(Cp437Utf8(code)) + "), den eine Karte dort nicht halten kann";
    }
  }
  return "die Kartenzeile hätte " + std::to_string(length + 2) + " Zeichen, mehr als " +
         std::to_string(kCardLineCapacity);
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
  IndexLock lock;
  if (LockCardIndex(fs, request.index_name, lock) == kIndexInUse) {
    err << "kiv: Die Kartei " << QuotedName(request.index_name)
        << " ist gerade in einem KIV geöffnet; nichts importiert.\n";
    return kNothingDone;
  }
  if (!LoadStacks(fs, request.index_name, index, err)) return kNothingDone;

  std::array<Count, kStackCount> added{};
  Count refused = 0;
  std::string line;
  bool cut = false;
  ImportedCard card;
  for (std::size_t number = 1; reader.Next(line, cut); ++number) {
    std::string_view text = line;
    if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.empty()) continue;
    const std::optional<std::string> why =
        cut ? "die Zeile ist länger als " + std::to_string(kLongestKept) +
                  " Bytes, eine Kartenzeile hat höchstens " + std::to_string(kCardLineCapacity) +
                  " Zeichen"
            : ConvertImportLine(text, request.default_stack, card);
    if (why) {
      err << "kiv: " << file << ":" << number << ": " << *why << ".\n";
      ++refused;
      continue;
    }
    MakeCard(*index.stacks[card.stack], card.question, card.answer, card.remark);
    ++added[card.stack];
  }
  if (reader.error() != 0) {
    err << "kiv: " << Quoted(file) << " lässt sich nicht zu Ende lesen ("
        << ErrorText(reader.error()) << "); nichts importiert.\n";
    return kNothingDone;
  }

  // The seven stack files as one unit, as the trainer saves them: all of
  // them replaced, or none.
  if (const std::optional<SaveFailure> failure = SaveStacks(fs, index)) {
    err << "kiv: "
        << (failure->stack < 0 ? "Die Datei " + QuotedName(SaveRecordName(request.index_name))
                               : "Die Stapeldatei " +
                                     QuotedName(StackFileName(request.index_name, failure->stack)))
        << " wurde nicht geschrieben";
    if (failure->error != 0) err << " (" << ErrorText(failure->error) << ")";
    if (failure->unfit_question) err << " (eine Karte passt nicht in eine Zeile)";
    err << (failure->unchanged ? "; nichts importiert.\n"
                               : "; der Import wird beim nächsten Öffnen der Kartei beendet.\n");
    return kNothingDone;
  }
  Count imported = 0;
  std::string per_stack;
  for (int n = 0; n < kStackCount; ++n) {
    if (added[n] == 0) continue;
    per_stack += (per_stack.empty() ? "Stapel " : ", Stapel ") + std::to_string(n) + ": " +
                 std::to_string(added[n]);
    imported += added[n];
  }
  out << "kiv: " << Plural(static_cast<std::size_t>(imported), "Karte", "Karten") << " importiert"
      << (per_stack.empty() ? std::string() : " (" + per_stack + ")") << ", "
      << Plural(static_cast<std::size_t>(refused), "Zeile", "Zeilen") << " abgewiesen.\n";
  return refused == 0 ? kAllDone : kSomeRefused;
}

int ExportCards(FileSystem& fs, std::string_view index_name, std::optional<int> stack,
                std::ostream& out, std::ostream& err) {
  StackFiles files;
  if (!OpenStackFiles(fs, index_name, stack, files, err)) return kNothingDone;
  // Line by line as ReadStack reads the cards, without making them.
  std::vector<char> chunk(kChunk + kLineRoom);
  char* end = chunk.data();
  Text255 line;
  for (int n = 0; n < kStackCount; ++n) {
    if (!files[n]) continue;
    TextFile& file = *files[n];
    const std::string name = StackFileName(index_name, n);
    while (!file.AtEnd()) {
      if (const int error = file.ReadLine(line); error != 0) {
        ReportUnreadable(err, name, error);
        return kNothingDone;
      }
      const CardTexts texts = SplitCardLine(line);
      if (!texts.has_tab) ReportLineWithoutTab(err, name, line);
      end = AppendUtf8(end, texts.question);
      *end++ = kTab;
      end = AppendUtf8(end, texts.answer);
      *end++ = kTab;
      end = AppendUtf8(end, texts.remark);
      *end++ = kTab;
      *end++ = static_cast<char>('0' + n);
      *end++ = '\n';
      if (end - chunk.data() >= static_cast<std::ptrdiff_t>(kChunk)) {
        out.write(chunk.data(), end - chunk.data());
        end = chunk.data();
      }
    }
    if (const int error = file.Close(); error != 0) {
      ReportUnreadable(err, name, error);
      return kNothingDone;
    }
  }
  out.write(chunk.data(), end - chunk.data());
  out.flush();
  if (!out) {
    err << "kiv: Die Ausgabe lässt sich nicht schreiben.\n";
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace kiv
