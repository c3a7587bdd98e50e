#include "app/import_export.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/command_line.h"
#include "app/import_chunks.h"
#include "app/import_headers.h"
#include "app/import_text.h"
#include "cards/card_line.h"
#include "cards/index_files.h"
#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"
#include "platform/memory_region.h"
#include "platform/pages_ahead.h"
#include "platform/processors.h"
#include "platform/text_decoding.h"
#include "platform/text_file.h"

namespace kiv {

namespace {

constexpr char kTab = '\t';
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kInputChunk = 1024 * 1024;
// The largest import file: far more than any vocabulary, and it is read
// into memory whole.
constexpr std::size_t kLargestInput = std::size_t{1} << 30;
// The least room reserved for it where the system will not reserve as much.
constexpr std::size_t kLeastInputRoom = std::size_t{64} << 20;
// How far ahead of what is read the pages of a growing input are made ready.
constexpr std::size_t kInputAhead = std::size_t{8} << 20;
// The conversions the summary names, the most frequent first.
constexpr std::size_t kConversionsShown = 10;
constexpr std::size_t kLongestHeaderShown = 80;  // characters

// For an input of more bytes than kManyCards: the threads that read a file,
// and those that make pages ready ahead of the reads from a pipe.
constexpr unsigned kReadThreads = 3;
constexpr unsigned kPageThreads = 2;
constexpr std::size_t kManyCards = std::size_t{4} << 20;

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Room for a card line in UTF-8: at most three bytes a character, the TABs,
// the stack and the LF.
constexpr std::size_t kLineRoom = 3 * kCardLineCapacity + 8;

// A file or index name (code page 437) quoted for a message in UTF-8.
std::string QuotedName(std::string_view name) {
  return Quoted(Cp437ToUtf8(name));
}

void ReportUnreadable(std::ostream& err, const std::string& name, int error) {
  if (error == EISDIR) {
    err << "kiv: Die Stapeldatei " << QuotedName(name) << " ist ein Ordner.\n";
    return;
  }
  err << "kiv: Die Stapeldatei " << QuotedName(name) << " lässt sich nicht lesen ("
      << SystemErrorText(error) << ").\n";
}

// As the trainer names such a line; it is kept whole as the question.
void ReportLineWithoutTab(std::ostream& err, const std::string& name, std::string_view line) {
  err << "kiv: " << Cp437ToUtf8(name) << ": Die Zeile " << Quoted(Cp437ToUtf8(line))
      << " enthält keine Übersetzung (Tabulator fehlt!).\n";
}

}  // namespace

// Opens the index (OpenCardIndex) for `access`; false, reported on err with
// `nothing` ("nichts importiert"), when it cannot be opened now.
bool OpenIndex(FileSystem& fs, std::string_view index_name, IndexAccess access, IndexFiles& files,
               std::string_view nothing, std::ostream& err) {
  const OpenOutcome opened = OpenCardIndex(fs, index_name, access, files);
  const std::string name = QuotedName(index_name);
  if (!opened.set_aside.empty()) {
    err << "kiv: Die Datei " << QuotedName(SaveRecordName(index_name))
        << " nennt nicht nur Dateien der Kartei und wurde nicht ausgeführt; sie heißt jetzt "
        << QuotedName(opened.set_aside) << ".\n";
  }
  if (opened.lock_not_a_file) {
    err << "kiv: An der Stelle der Sperre " << QuotedName(LockFileName(index_name))
        << " steht keine Datei; die Kartei " << name << " gilt als geöffnet; " << nothing << ".\n";
    return false;
  }
  if (opened.foreign_link >= 0) {
    err << "kiv: Die Stapeldatei " << QuotedName(StackFileName(index_name, opened.foreign_link))
        << " ist ein symbolischer Link eines anderen Benutzers; " << nothing << ".\n";
    return false;
  }
  if (opened.error == kIndexInUse) {
    err << "kiv: Die Kartei " << name << " ist gerade in einem KIV geöffnet; " << nothing << ".\n";
    return false;
  }
  if (opened.error != 0) {
    err << "kiv: Die Kartei " << name
        << (opened.finishing ? " lässt ihr unterbrochenes Speichern nicht beenden ("
                             : " lässt sich nicht öffnen (")
        << SystemErrorText(opened.error) << "); " << nothing << ".\n";
    return false;
  }
  if (opened.without_lock) {
    err << "kiv: Im Ordner der Kartei " << name
        << " lässt sich keine Datei anlegen; sie wird ohne Sperre geöffnet.\n";
  }
  return true;
}

// Reads the seven stacks of the index into `index` (LoadStacks), missing
// files as empty stacks, reporting what reading found for the stacks in
// `reported`; false, reported on err, when one cannot be read. `found`
// counts the stack files there were.
bool ReadIndex(FileSystem& fs, IndexFiles& files, CardIndex& index, std::optional<int> reported,
               int& found, std::ostream& err) {
  const auto name = [&](int n) { return StackFileName(files.name.view(), n); };
  found = 0;
  const std::optional<LoadFailure> failure = LoadStacks(
      fs, files, index,
      [&](TextFile& file, int n) {
        const std::string stack = StackFileName(files.name.view(), n);
        const int e =
            file.Open(files.read_temporary[n] ? TemporaryFor(stack) : stack, OpenMode::kRead);
        if (e == 0) ++found;
        return e;
      },
      [&](int n, const ReadReport& report) {
        if (reported && *reported != n) return;
        // Its old bytes go to a side file before a save replaces it.
        if (report.Shortened()) {
          err << "kiv: Von " << QuotedName(name(n))
              << " wurde nicht alles gelesen; die alte Datei bleibt als Kopie erhalten.\n";
        }
        for (const std::string& line : report.lines_without_tab)
          ReportLineWithoutTab(err, name(n), line);
      });
  if (failure) ReportUnreadable(err, name(failure->stack), failure->error);
  return !failure;
}

namespace {

// Reads on into `region` from `size` by `read` (0 or the error; no bytes
// got at the end) to the end, telling `grown` the size after each read;
// with `ahead`, the pages of a large input are made ready ahead of the
// reads by threads of their own. Gives 0 or the error; `size` is the bytes
// read, kLargestInput + 1 at most (too many).
template <typename ReadSome, typename Grown>
int ReadOn(const MemoryRegion& region, std::size_t& size, bool ahead, ReadSome read, Grown grown) {
  const std::size_t limit = std::min(region.size(), kLargestInput + 1);
  std::optional<PagesAhead> pages;
  std::uint8_t* ready = nullptr;
  for (;;) {
    if (size == limit) {
      // The system gave less room than the largest input needs.
      if (limit <= kLargestInput) throw std::bad_alloc();
      return 0;
    }
    if (ahead && size > kManyCards) {
      if (!pages) pages.emplace(region, kPageThreads);
      pages->Ask(region.data() + size, std::min(kInputAhead, limit - size), ready);
    }
    std::size_t got = 0;
    if (const int error = read(reinterpret_cast<char*>(region.data()) + size,
                               std::min(kInputChunk, limit - size), got);
        error != 0)
      return error;
    if (got == 0) return 0;
    size += got;
    grown(size);
  }
}

// Reads a whole file of `expected` bytes (its size when it was opened) into
// `region`, as ReadOn from 0 does. A large one is read by threads of their
// own, a piece of kInputChunk each, several at once: copying a page into
// the input costs its first touch as well. `grown` hears of the pieces in
// the file's order; whatever a file that grew has past them is read after,
// as by one reader.
template <typename Grown>
int ReadWhole(FileSystem& fs, FileSystem::Handle handle, const MemoryRegion& region,
              std::size_t expected, std::size_t& size, Grown grown) {
  const std::size_t limit = std::min(region.size(), kLargestInput + 1);
  char* const base = reinterpret_cast<char*>(region.data());
  // Fills [from, from + want), short only at the file's end.
  const auto fill = [&](std::size_t from, std::size_t want, std::size_t& got) {
    got = 0;
    while (got < want) {
      std::size_t n = 0;
      if (const int error = fs.ReadAt(handle, from + got, base + from + got, want - got, n))
        return error;
      if (n == 0) break;
      got += n;
    }
    return 0;
  };
  size = 0;
  const std::size_t parted = expected > kManyCards ? std::min(expected, limit) : 0;
  if (parted > 0) {
    struct Piece {
      std::size_t got = 0;
      int error = 0;
      std::exception_ptr failure;  // of the file services
      bool done = false;
    };
    const std::size_t count = (parted + kInputChunk - 1) / kInputChunk;
    const auto want = [&](std::size_t k) {
      return std::min(kInputChunk, parted - k * kInputChunk);
    };
    std::vector<Piece> pieces(count);
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
      for (std::size_t k; !stop && (k = next.fetch_add(1)) < count;) {
        Piece piece;
        try {
          piece.error = fill(k * kInputChunk, want(k), piece.got);
        } catch (...) {
          piece.failure = std::current_exception();
        }
        piece.done = true;
        {
          const std::lock_guard lock(mutex);
          pieces[k] = piece;
        }
        done.notify_all();
      }
    };
    std::vector<std::jthread> readers;
    for (unsigned i = 0; i < kReadThreads && i < count; ++i) {
      try {
        readers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads there are do the reading
      }
    }
    // However this ends, the readers stop after the piece they are reading.
    const struct Stop {
      std::atomic<bool>& stop;
      ~Stop() { stop = true; }
    } stop_readers{stop};
    for (std::size_t k = 0; k < count; ++k) {
      Piece piece;
      if (readers.empty()) {
        piece.error = fill(k * kInputChunk, want(k), piece.got);
      } else {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return pieces[k].done; });
        piece = pieces[k];
      }
      if (piece.failure) std::rethrow_exception(piece.failure);
      if (piece.error != 0) return piece.error;
      size += piece.got;
      if (piece.got > 0) grown(size);
      if (piece.got < want(k)) return 0;  // the file got shorter
    }
  }
  return ReadOn(
      region, size, false,
      [&](char* at, std::size_t room, std::size_t& got) {
        return fill(static_cast<std::size_t>(at - base), room, got);
      },
      grown);
}

// The cards of the index before the import, by question, in the order of
// the stacks and their files: the n-th line of the file with a question
// pairs with the n-th such card. An open-addressed table over one array:
// an index of a million cards is looked up a million times, and each slot
// keeps part of its question's hash, so that a look-up reads the card of a
// slot only when that part matches.
class IndexQuestions {
 public:
  struct Held {
    Card* card = nullptr;  // none: the question is new
    int stack = 0;
  };

  explicit IndexQuestions(const CardIndex& index) {
    Count cards = 0;
    for (const auto& stack : index.stacks)
      if (stack) cards += stack->size;
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(cards)) size *= 2;
    slots_.assign(size, kEmpty);
    entries_.reserve(static_cast<std::size_t>(cards));
    for (int n = 0; n < kStackCount; ++n) {
      if (!index.stacks[n]) continue;
      ForEachCard(*index.stacks[n], [&](const Card& card) {
        const std::string_view question = HeapTextView(card.question);
        entries_.push_back({question, {const_cast<Card*>(&card), n}, Hash(question)});
      });
    }
    // In the order of the cards, each slot asked for a few cards ahead:
    // the slots of a large index lie far apart.
    constexpr std::size_t kAhead = 8;
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if (at + kAhead < entries_.size())
        __builtin_prefetch(&slots_[entries_[at + kAhead].hash & (slots_.size() - 1)]);
      Entry& entry = entries_[at];
      std::uint64_t& slot = Find(entry.question, entry.hash);
      if (slot == kEmpty) {
        slot = Slot(entry.hash, static_cast<std::uint32_t>(at));
        entry.last = static_cast<std::uint32_t>(at);
        entry.paired = static_cast<std::uint32_t>(at);
      } else {  // one more card of a question: at the end of its chain
        Entry& first = entries_[EntryOf(slot)];
        entries_[first.last].next = static_cast<std::uint32_t>(at);
        first.last = static_cast<std::uint32_t>(at);
      }
    }
  }

  // True for an index without cards, which pairs nothing.
  bool empty() const { return entries_.empty(); }
  // The slot of a question to pair (of that QuestionHash), asked for ahead.
  void Ask(std::size_t hash) const {
    if (!entries_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
  }
  // Then, once the slot has come, the card it names, and then that card's
  // question: each step for a batch of questions before the next.
  void AskFurther(std::size_t hash, bool question) const {
    if (entries_.empty()) return;
    const std::uint64_t slot = slots_[hash & (slots_.size() - 1)];
    if (slot == kEmpty || static_cast<std::uint32_t>(slot >> 32) != Tag(hash)) return;
    const Entry& first = entries_[EntryOf(slot)];
    if (question) {
      __builtin_prefetch(first.question.data());
    } else {
      __builtin_prefetch(&first);
    }
  }

  // The card that a line with this question (of that hash) duplicates, if
  // any is left.
  Held Pair(std::string_view question, std::size_t hash) {
    if (entries_.empty()) return {};
    const std::uint64_t slot = Find(question, hash);
    if (slot == kEmpty) return {};
    Entry& first = entries_[EntryOf(slot)];
    if (first.paired == kNone) return {};
    const Held held = entries_[first.paired].held;
    first.paired = entries_[first.paired].next;
    return held;
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  // A slot: the high half of its question's hash, and the entry of the
  // question's first card.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  struct Entry {
    std::string_view question;  // in the card's own text, which the import keeps
    Held held;
    std::size_t hash = 0;
    std::uint32_t next = kNone;    // the next card of the same question
    std::uint32_t last = kNone;    // first of a question: the last of its chain
    std::uint32_t paired = kNone;  // first of a question: the next one to pair
  };

  static std::size_t Hash(std::string_view question) { return QuestionHash(question); }
  static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  static std::uint64_t Slot(std::size_t hash, std::uint32_t entry) {
    return std::uint64_t{Tag(hash)} << 32 | entry;
  }
  static std::uint32_t EntryOf(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

  // The slot of the question's first card, or the empty slot it would take.
  std::uint64_t& Find(std::string_view question, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      std::uint64_t& slot = slots_[i];
      if (slot == kEmpty) return slot;
      if (static_cast<std::uint32_t>(slot >> 32) == Tag(hash) &&
          entries_[EntryOf(slot)].question == question)
        return slot;
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint64_t> slots_;
};

// The threads that make the cards of a large file: one a core, up to
// eight (more were slower, the kernel's memory work contended).
unsigned ImportThreads() {
  return std::clamp(ProcessorsAvailable(), 1U, 8U);
}

std::string PerStack(const std::array<Count, kStackCount>& counts) {
  std::string per_stack;
  for (int n = 0; n < kStackCount; ++n) {
    if (counts[n] == 0) continue;
    per_stack += (per_stack.empty() ? "Stapel " : ", Stapel ") + std::to_string(n) + ": " +
                 std::to_string(counts[n]);
  }
  return per_stack;
}

Count Sum(const std::array<Count, kStackCount>& counts) {
  Count sum = 0;
  for (const Count c : counts) sum += c;
  return sum;
}

std::string_view ExtraColumnName(ExtraColumn kind) {
  switch (kind) {
    case ExtraColumn::kTags:
      return "Schlagwörter";
    case ExtraColumn::kNotetype:
      return "Notiztyp";
    case ExtraColumn::kDeck:
      return "Deck";
    case ExtraColumn::kGuid:
      return "GUID";
  }
  return "";
}

// The conversions, the most frequent first: "53 × „…“ (U+2026) zu „...“".
std::string ConversionList(const ConversionCounts& counts, Cp437Transliterator& forms) {
  std::vector<std::pair<std::int64_t, char32_t>> ranked;
  std::int64_t total = 0;
  for (const auto& [u, n] : counts) {
    ranked.emplace_back(n, u);
    total += n;
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string list;
  for (std::size_t i = 0; i < ranked.size() && i < kConversionsShown; ++i) {
    const auto [n, u] = ranked[i];
    list += (list.empty() ? "" : ", ") + std::to_string(n) + " × ";
    if (u == '\n') {
      list += "Zeilenumbruch zu Leerzeichen";
      continue;
    }
    const std::string form = Cp437ToUtf8(forms.NearestForm(u).value_or(""));
    list += ShownCharacter(u) + (form.empty() ? " entfernt" : " zu " + Quoted(form));
  }
  if (ranked.size() > kConversionsShown)
    list +=
        " und " + Plural(ranked.size() - kConversionsShown, "weiteres Zeichen", "weitere Zeichen");
  return list + " (" + Plural(static_cast<std::size_t>(total), "Umwandlung", "Umwandlungen") + ")";
}

// How the file was read, for the summary: the separator, quoting, HTML, the
// encoding, the header lines, and the columns left out.
std::string FormatLine(const ImportFormat& format, const HeaderBlock& block,
                       const DecodedInput& decoded) {
  std::string line = "Trennzeichen " + SeparatorName(format.separator);
  if (format.quoting) line += ", Felder in Anführungszeichen nach RFC 4180";
  if (format.html) line += ", HTML";
  line += ", " + decoded.encoding;
  if (decoded.byte_order_mark) line += " mit Byte-Order-Mark";
  if (decoded.undecodable > 0)
    line += " (" + Plural(decoded.undecodable, "unlesbare Stelle", "unlesbare Stellen") +
            " als U+FFFD)";
  if (block.headers.any()) {
    line += "; Kopfzeilen: ";
    for (std::size_t i = 0; i < block.headers.lines.size(); ++i) {
      std::string shown;  // a TAB between column names as its sign
      for (const char c : block.headers.lines[i])
        shown += c == kTab ? std::string("⇥") : std::string(1, c);
      line += (i == 0 ? "" : ", ") + QuotedFromFile(shown, kLongestHeaderShown);
    }
  }
  if (!block.headers.extra_columns.empty()) {
    line += "; nicht übernommen: ";
    for (std::size_t i = 0; i < block.headers.extra_columns.size(); ++i) {
      const auto& [kind, column] = block.headers.extra_columns[i];
      line += (i == 0 ? "Spalte " : ", Spalte ") + std::to_string(column) + " (" +
              std::string(ExtraColumnName(kind)) + ")";
    }
  }
  return line;
}

}  // namespace

int ImportCards(FileSystem& fs, const ImportRequest& request, CardIndex& index, std::ostream& out,
                std::ostream& err) {
  const bool from_input = request.file == "-";
  const std::string file = from_input ? "Standardeingabe" : request.file;
  FileSystem::Handle handle = -1;
  std::uint64_t expected = 0;
  if (!from_input) {
    const FileInfo info = fs.Stat(file);
    expected = info.size;
    if (info.is_directory) {
      err << "kiv: " << Quoted(file) << " ist ein Ordner, keine Datei.\n";
      return kNothingDone;
    }
    if (const int error = fs.OpenForReading(file, handle); error != 0) {
      err << "kiv: " << Quoted(file) << " lässt sich nicht lesen (" << SystemErrorText(error)
          << ").\n";
      return kNothingDone;
    }
  }
  struct Closer {
    FileSystem& fs;
    FileSystem::Handle handle;
    ~Closer() {
      if (handle >= 0) fs.Close(handle);
    }
  } closer{fs, handle};
  // A trial run opens the index as export does, to read: it writes nothing.
  IndexFiles files;
  if (!OpenIndex(fs, request.index_name, request.dry_run ? IndexAccess::kRead : IndexAccess::kWrite,
                 files, "nichts importiert", err))
    return kNothingDone;
  int found = 0;
  if (!ReadIndex(fs, files, index, std::nullopt, found, err)) return kNothingDone;
  // A trial run needs the index no longer: its input may take its time, and
  // a trainer beside must neither be kept out nor wait to save.
  if (request.dry_run) files.Close();

  std::optional<IndexQuestions> questions;
  if (request.duplicates != DuplicateRule::kAdd) questions.emplace(index);
  const bool pairing = questions && !questions->empty();
  std::array<Count, kStackCount> added{};
  std::array<Count, kStackCount> updated{};
  Count skipped = 0;
  std::array<Count, kRefusalKinds> refused{};
  ConversionCounts conversions;
  // The refused lines wait here until the input is read whole: an input
  // that cannot be read, or is too large, is reported with nothing else.
  std::string waiting;
  bool read_whole = false;
  // The cards added go to the stack files as the lines their stretches
  // hold (MadeStretch::Line), after the cards of the index; they never
  // enter the card memory. Once the save is under way they are written as
  // they come, in runs of lines that lie one after another; until then
  // they wait here, by stack.
  std::optional<StackSave> save;
  std::array<std::string, kStackCount> held_lines;
  std::string_view run;
  int run_stack = 0;
  const auto end_run = [&] {
    if (run.empty()) return;
    if (save) {
      save->Add(run_stack, run);
    } else if (!request.dry_run) {
      held_lines[static_cast<std::size_t>(run_stack)] += run;
    }
    run = {};
  };
  const auto add_line = [&](std::string_view line, int stack) {
    ++added[static_cast<std::size_t>(stack)];
    if (stack == run_stack && run.data() + run.size() == line.data()) {
      run = {run.data(), run.size() + line.size()};
      return;
    }
    end_run();
    run = line;
    run_stack = stack;
  };
  // The save begins once nothing can change the cards of the index: with
  // every duplicate updated, the last card may change one. And not before
  // the whole input is there, from a pipe that may take its time: the save
  // holds the folder's lock (StackSave).
  const bool save_early =
      !request.dry_run && !(pairing && request.duplicates == DuplicateRule::kUpdate);
  const auto begin_save = [&] {
    save.emplace(fs, index, files);
    for (int n = 0; n < kStackCount; ++n)
      save->Add(n, std::exchange(held_lines[static_cast<std::size_t>(n)], std::string()));
  };
  // The cards of a stretch are taken in batches, so that the table is asked
  // for all of a batch's questions before the first is paired.
  constexpr std::size_t kBatch = 32;
  const auto take_batch = [&](const MadeStretch& made, std::size_t from, std::size_t size) {
    const MadeCard* const batch = made.cards.data() + from;
    for (std::size_t i = 0; i < size; ++i) questions->Ask(batch[i].hash);
    for (std::size_t i = 0; i < size; ++i) questions->AskFurther(batch[i].hash, false);
    for (std::size_t i = 0; i < size; ++i) questions->AskFurther(batch[i].hash, true);
    for (std::size_t i = 0; i < size; ++i) {
      const MadeCard& card = batch[i];
      const IndexQuestions::Held same = questions->Pair(made.Question(card), card.hash);
      if (same.card == nullptr) {
        add_line(made.Line(from + i), card.stack);
      } else if (request.duplicates == DuplicateRule::kSkip) {
        ++skipped;
      } else {
        ReplaceHeapText(*index.memory, same.card->answer, made.Answer(card));
        ReplaceHeapText(*index.memory, same.card->remark, made.Remark(card));
        ++updated[same.stack];
      }
    }
  };
  const auto take = [&](const MadeStretch& made) {
    for (const RefusedRecord& line : made.refused) {
      const std::string report =
          "kiv: " + file + ":" + std::to_string(line.line) + ": " + line.refusal.why + ".\n";
      if (read_whole) {
        err << report;
      } else {
        waiting += report;
      }
      ++refused[static_cast<std::size_t>(line.refusal.kind)];
    }
    if (!save && save_early && (read_whole || !from_input)) begin_save();
    if (pairing) {
      for (std::size_t i = 0; i < made.cards.size(); i += kBatch)
        take_batch(made, i, std::min(kBatch, made.cards.size() - i));
    } else {
      for (std::size_t i = 0; i < made.cards.size(); ++i)
        add_line(made.Line(i), made.cards[i].stack);
    }
    end_run();  // the stretch's texts go when it does
  };

  // Reserved whole and filled in place: a large file is read once, with no
  // copy as it grows.
  auto input = std::make_unique<MemoryRegion>(
      kLargestInput + 1,
      std::min(kLargestInput + 1,
               std::max(kLeastInputRoom, static_cast<std::size_t>(expected) + 1)));
  const auto input_text = [&](std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(input->data()), size);
  };
  // A large UTF-8 input's cards are made while the rest of it is read, once
  // its first part holds what decides how every line is read: the header
  // block and the first card line, complete. (What follows cannot change
  // that, so the whole input reads as that part says.)
  std::optional<HeaderBlock> early_block;
  std::optional<CardSource> early_source;
  std::optional<CardMaking> making;
  std::size_t cards_at = 0;  // where the card lines begin in the input
  bool tried_early = false;
  const auto grown = [&](std::size_t size) {
    if (making) {
      making->TakeReady(input_text(size).substr(cards_at), conversions, take);
      return;
    }
    if (tried_early || size < kManyCards) return;
    tried_early = true;
    DecodedInput first;
    std::string first_converted;
    std::string_view first_text;
    if (DecodeInput(input_text(size), request.encoding, first, first_converted, first_text) ||
        !first_converted.empty())
      return;
    HeaderBlock first_block = ReadHeaderBlock(first_text);
    const std::string_view lines = first_text.substr(first_block.end);
    if (lines.find('\n') == std::string_view::npos) return;
    cards_at = static_cast<std::size_t>(lines.data() - input_text(size).data());
    early_block = std::move(first_block);
    early_source = CardSource{lines,
                              early_block->next_line,
                              ChooseImportFormat(request.settings, early_block->headers,
                                                 lines.substr(0, lines.find('\n'))),
                              request.settings,
                              &early_block->headers,
                              pairing,
                              ImportThreads()};
    making.emplace(*early_source, true);
  };
  std::size_t bytes = 0;
  if (from_input) {
    std::istream* in = request.input;
    if (in == nullptr || ReadOn(
                             *input, bytes, true,
                             [in](char* at, std::size_t room, std::size_t& got) {
                               const std::streamsize n =
                                   in->rdbuf()->sgetn(at, static_cast<std::streamsize>(room));
                               got = static_cast<std::size_t>(std::max<std::streamsize>(n, 0));
                               return in->bad() ? EIO : 0;
                             },
                             grown) != 0) {
      err << "kiv: Die Standardeingabe lässt sich nicht lesen; nichts importiert.\n";
      return kNothingDone;
    }
  } else if (const int error =
                 ReadWhole(fs, handle, *input, static_cast<std::size_t>(expected), bytes, grown);
             error != 0) {
    err << "kiv: " << Quoted(file) << " lässt sich nicht zu Ende lesen (" << SystemErrorText(error)
        << "); nichts importiert.\n";
    return kNothingDone;
  }
  if (bytes > kLargestInput) {
    err << "kiv: " << Quoted(file) << " ist größer als 1 GiB; nichts importiert.\n";
    return kNothingDone;
  }
  DecodedInput decoded;
  std::string converted;
  std::string_view text;
  if (const std::optional<std::string> why =
          DecodeInput(input_text(bytes), request.encoding, decoded, converted, text)) {
    err << "kiv: " << Quoted(file) << " " << *why << "; nichts importiert.\n";
    return kNothingDone;
  }

  const HeaderBlock block = ReadHeaderBlock(text);
  const std::string_view cards = text.substr(block.end);
  const ImportFormat format =
      ChooseImportFormat(request.settings, block.headers, cards.substr(0, cards.find('\n')));
  for (const HeaderProblem& problem : block.problems) {
    err << "kiv: " << file << ":" << problem.line << ": " << problem.why << ".\n";
    ++refused[static_cast<std::size_t>(Refusal::kHeader)];
  }
  read_whole = true;
  err << waiting;

  if (making) {
    making->Finish(cards, conversions, take);
    making.reset();  // its threads end: nothing looks at the input after this
  } else {
    const CardSource source{cards,          block.next_line, format,         request.settings,
                            &block.headers, pairing,         ImportThreads()};
    MakeCards(source, conversions, take);
  }
  // The input goes while the stacks are saved: the system takes a while to
  // take back a large one's pages. (Nothing reads it from here on.)
  const std::jthread release([gone = std::move(input), also = std::move(converted)]() mutable {
    gone.reset();
    also = std::string();
  });

  // The seven stack files as one unit, as the trainer saves them: all of
  // them replaced, or none.
  if (!request.dry_run && !save) begin_save();
  const std::optional<SaveFailure> failure =
      save ? save->Finish().failure : std::optional<SaveFailure>();
  if (failure) {
    err << "kiv: "
        << (failure->stack < 0 ? "Die Datei " + QuotedName(SaveRecordName(request.index_name))
                               : "Die Stapeldatei " +
                                     QuotedName(StackFileName(request.index_name, failure->stack)))
        << " wurde nicht geschrieben";
    if (failure->error != 0) err << " (" << SystemErrorText(failure->error) << ")";
    if (failure->unfit_question) err << " (eine Karte passt nicht in eine Zeile)";
    err << (failure->unchanged ? "; nichts importiert.\n"
                               : "; der Import wird beim nächsten Öffnen der Kartei beendet.\n");
    return kNothingDone;
  }
  Count refusals = 0;
  std::string reasons;
  for (std::size_t kind = 0; kind < kRefusalKinds; ++kind) {
    if (refused[kind] == 0) continue;
    refusals += refused[kind];
    // The reason, then how many lines it refused: the names are reasons, not
    // things to be counted.
    reasons += (reasons.empty() ? "" : ", ") +
               std::string(RefusalName(static_cast<Refusal>(kind))) + " (" +
               std::to_string(refused[kind]) + ")";
  }
  const std::string per_stack = PerStack(added);
  out << "kiv: " << (request.dry_run ? "Probelauf, nichts geschrieben: " : "")
      << Plural(static_cast<std::size_t>(Sum(added)), "Karte", "Karten") << " importiert"
      << (per_stack.empty() ? std::string() : " (" + per_stack + ")") << ", "
      << Plural(static_cast<std::size_t>(refusals), "Zeile", "Zeilen") << " abgewiesen.\n";
  if (skipped > 0 || Sum(updated) > 0) {
    out << "kiv: Schon in der Kartei: ";
    if (request.duplicates == DuplicateRule::kSkip) {
      out << Plural(static_cast<std::size_t>(skipped), "Frage", "Fragen") << " übergangen";
    } else {
      out << Plural(static_cast<std::size_t>(Sum(updated)), "Karte", "Karten")
          << " mit neuer Antwort und Bemerkung (" << PerStack(updated) << ")";
    }
    out << ".\n";
  }
  if (!conversions.empty()) {
    Cp437Transliterator forms;
    out << "kiv: Umgewandelt: " << ConversionList(conversions, forms) << ".\n";
  }
  if (refusals > 0) out << "kiv: Abgewiesen: " << reasons << ".\n";
  out << "kiv: Gelesen: " << FormatLine(format, block, decoded) << ".\n";
  // Lines that are not UTF-8: most often a file saved by an older program.
  if (refused[static_cast<std::size_t>(Refusal::kNotUtf8)] > 0 && request.encoding.empty())
    out << "kiv: Ist die Datei in einer anderen Kodierung als UTF-8 gespeichert, nennt "
           "--encoding sie, etwa --encoding windows-1252.\n";
  return refusals == 0 ? kAllDone : kSomeRefused;
}

int ExportCards(FileSystem& fs, std::string_view index_name, std::optional<int> stack,
                std::ostream& out, std::ostream& err) {
  CardIndex index;
  std::string text;
  {
    IndexFiles files;
    if (!OpenIndex(fs, index_name, IndexAccess::kRead, files, "nichts ausgegeben", err))
      return kNothingDone;
    int found = 0;
    if (!ReadIndex(fs, files, index, stack, found, err)) return kNothingDone;
    if (found == 0) {
      err << "kiv: Die Kartei " << QuotedName(index_name)
          << " hat keine ihrer sieben Stapeldateien.\n";
      return kNothingDone;
    }
  }
  // The index is closed before the first line goes out, so that a reader
  // slow to take them never holds up a save. First the line that keeps an
  // import from taking the first card for a header.
  text.assign(KivHeaderLine());
  text += '\n';
  std::size_t used = text.size();
  for (int n = 0; n < kStackCount; ++n) {
    if (stack && *stack != n) continue;
    ForEachCard(*index.stacks[n], [&](const Card& card) {
      if (text.size() - used < kLineRoom) text.resize(std::max(2 * text.size(), used + kChunk));
      char* end = text.data() + used;
      end = AppendUtf8(end, HeapTextView(card.question));
      *end++ = kTab;
      end = AppendUtf8(end, HeapTextView(card.answer));
      *end++ = kTab;
      end = AppendUtf8(end, HeapTextView(card.remark));
      *end++ = kTab;
      *end++ = static_cast<char>('0' + n);
      *end++ = '\n';
      used = static_cast<std::size_t>(end - text.data());
    });
  }
  out.write(text.data(), static_cast<std::streamsize>(used));
  out.flush();
  if (!out) {
    err << "kiv: Die Ausgabe lässt sich nicht schreiben.\n";
    return kNothingDone;
  }
  return kAllDone;
}

}  // namespace kiv
