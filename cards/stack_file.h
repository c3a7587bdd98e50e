#pragma once
// The card index on disk: seven text files, one per stack, named after the
// index ("dp-0.kiv" to "dp-6.kiv"), one card line (cards/card_line.h) per
// card, CR LF, code page 437 as it is.
//
// Reading and writing a stack over a text file that the caller has opened;
// nothing here is shown. What went wrong comes back as plain values, and the
// caller decides what the learner sees and whether the program ends.
//
// A card that fits no line is never written in a form that would read back
// differently: its stack is not written at all, so its file keeps the old
// content.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text255.h"
#include "cards/card_index.h"
#include "platform/text_file.h"

namespace kiv {

// The index a start without a name opens: dp-0.kiv to dp-6.kiv.
inline constexpr std::string_view kDefaultIndexName = "dp";

// The index name, "-", the stack digit and ".kiv".
std::string StackFileName(std::string_view index_name, int number);

// An index name (code page 437, its folder included) has 1 to 73
// characters: the file dialog takes names of 79, and "-0.kiv" adds 6, so no
// stack file name is ever cut. The trainer's prompt and the command line
// keep to the same rule.
inline constexpr std::size_t kIndexNameLimit = 73;
enum class IndexNameFault : std::uint8_t { kNone, kEmpty, kTooLong };
constexpr IndexNameFault CheckIndexName(std::string_view name) {
  if (name.empty()) return IndexNameFault::kEmpty;
  return name.size() > kIndexNameLimit ? IndexNameFault::kTooLong : IndexNameFault::kNone;
}

struct ReadReport {
  // Lines without TAB, in file order, each kept whole as a card's question.
  std::vector<std::string> lines_without_tab;
  // What no card holds, so that a save would lose it: the lines (1-based)
  // longer than 255 characters, whose rest was dropped, and the line of the
  // Ctrl-Z that ended the file while more than line ends followed it (0 when
  // none).
  std::vector<std::size_t> cut_lines;
  std::size_t ctrl_z_line = 0;
  // The read error that stopped reading, or the close error; 0 when none.
  int error = 0;

  bool Shortened() const { return !cut_lines.empty() || ctrl_z_line != 0; }
};
// Reads the open file to its end, each line into a new card that becomes the
// stack's current card, so the cards keep the file's order and the last
// line's card is current; the file's bytes go straight into the stack's
// card memory, where the cards keep their texts. Closes the file however
// reading ends.
ReadReport ReadStack(TextFile& file, Stack& stack);

struct WriteReport {
  // The question of the first card that fits no line; the file was then
  // dropped, the old one left as it was.
  std::optional<Text255> unfit_question;
  // The write error that stopped writing; the old file is left as it was.
  // 0 when none.
  int error = 0;
};
// Writes the stack to the file opened for writing, from the card after its
// current card to the current card; the current mark does not move. The
// file stays open for the caller to put in place (TextFile::HandOver, or
// Close); after a problem it is dropped.
WriteReport WriteStack(TextFile& file, const Stack& stack);

}  // namespace kiv
