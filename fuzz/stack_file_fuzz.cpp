// The stack-file reader on arbitrary bytes, handed out in reads of a chosen
// size: the cards and the report agree with a plain reading of the whole
// text by the same rules, every card's line fits and reads back, and what
// the reader made is written and read again unchanged.
//
// Input: a byte that sets the read size (0: everything at once), then the
// file's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_line.h"
#include "cards/stack_file.h"
#include "platform/posix_file_system.h"

namespace {

// One file in memory, read in pieces; nothing else is ever asked for.
class MemoryFile : public kiv::PosixFileSystem {
 public:
  MemoryFile(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  int OpenForReading(const std::string&, Handle& out) override {
    pos_ = 0;
    out = 0;
    return 0;
  }
  int Read(Handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = std::min({size, piece_, bytes_.size() - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, got);
    pos_ += got;
    return 0;
  }
  int Close(Handle) override { return 0; }

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

struct Reading {
  std::vector<std::string> lines;
  std::vector<std::size_t> cut_lines;
  std::size_t ctrl_z_line = 0;
};

// The card-file rules on the whole text at once.
Reading PlainReading(std::string_view bytes) {
  Reading r;
  const std::size_t z = bytes.find('\x1A');
  const std::string_view body = bytes.substr(0, z);
  const bool text_after_z =
      z != std::string_view::npos &&
      bytes.substr(z + 1).find_first_not_of("\r\n\x1A") != std::string_view::npos;
  const std::string_view start = body.substr(0, 256);
  bool lf_ends =
      start.find('\r') == std::string_view::npos && start.find('\n') != std::string_view::npos;
  if (start.find_first_of("\r\n") == std::string_view::npos) {
    const std::size_t first = body.find_first_of("\r\n");
    lf_ends = first != std::string_view::npos && body[first] == '\n';
  }
  bool ended = true;
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t stop = body.find_first_of(lf_ends ? "\r\n" : "\r", i);
    const std::string_view line =
        body.substr(i, stop == std::string_view::npos ? body.size() - i : stop - i);
    r.lines.emplace_back(line.substr(0, kiv::Text255::kCapacity));
    if (line.size() > kiv::Text255::kCapacity) r.cut_lines.push_back(r.lines.size());
    ended = stop != std::string_view::npos;
    if (!ended) break;
    i = stop + 1;
    if (body[stop] == '\r' && i < body.size() && body[i] == '\n') ++i;
  }
  if (text_after_z) r.ctrl_z_line = r.lines.size() + (ended ? 1 : 0);
  return r;
}

std::vector<std::string> CardsOf(const kiv::Stack& stack) {
  std::vector<std::string> cards;
  kiv::ForEachCard(stack, [&](const kiv::Card& c) {
    cards.push_back(std::string(kiv::HeapTextView(c.question)) + '\0' +
                    std::string(kiv::HeapTextView(c.answer)) + '\0' +
                    std::string(kiv::HeapTextView(c.remark)));
  });
  return cards;
}

kiv::ReadReport Read(std::string_view bytes, std::size_t piece, kiv::Stack& stack) {
  MemoryFile files(bytes, piece);
  kiv::TextFile file(files);
  if (file.Open("dp-0.kiv", kiv::OpenMode::kRead) != 0) __builtin_trap();
  return kiv::ReadStack(file, stack);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] == 0 ? SIZE_MAX : data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::unique_ptr<kiv::Stack> stack = kiv::MakeStack(0);
  const kiv::ReadReport report = Read(bytes, piece, *stack);
  const Reading plain = PlainReading(bytes);
  if (report.error != 0) __builtin_trap();
  if (stack->size != static_cast<kiv::Count>(plain.lines.size())) __builtin_trap();
  if (report.cut_lines != plain.cut_lines || report.ctrl_z_line != plain.ctrl_z_line) {
    __builtin_trap();
  }
  if (report.Shortened() != (!plain.cut_lines.empty() || plain.ctrl_z_line != 0)) {
    __builtin_trap();
  }

  std::vector<std::string> without_tab;
  std::string written;
  std::size_t n = 0;
  kiv::ForEachCard(*stack, [&](const kiv::Card& c) {
    const std::string_view line = plain.lines[n++];
    const kiv::CardTexts t = kiv::SplitCardLine(line);
    if (kiv::HeapTextView(c.question) != t.question || kiv::HeapTextView(c.answer) != t.answer ||
        kiv::HeapTextView(c.remark) != t.remark) {
      __builtin_trap();
    }
    if (!t.has_tab) without_tab.emplace_back(line);
    const std::optional<kiv::Text255> joined = kiv::JoinCardLine(
        kiv::HeapTextView(c.question), kiv::HeapTextView(c.answer), kiv::HeapTextView(c.remark));
    if (!joined) __builtin_trap();
    written += joined->view();
    written += "\r\n";
  });
  if (report.lines_without_tab != without_tab) __builtin_trap();

  // What a save would write reads back as the same cards, with nothing dropped.
  const std::unique_ptr<kiv::Stack> again = kiv::MakeStack(0);
  const kiv::ReadReport second = Read(written, piece, *again);
  if (second.error != 0 || second.Shortened()) __builtin_trap();
  if (CardsOf(*again) != CardsOf(*stack)) __builtin_trap();
  return 0;
}
