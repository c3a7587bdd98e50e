#pragma once
// Turns the bytes a terminal sends for its keys into PC keys: characters in
// code page 437, extended keys by their PC scan code, and the break key.
// Pure and table-driven: it is fed the chunks that reads return and tells
// the caller when it waits for more bytes; the caller owns the clock and
// calls TimeOut() when none came, so a lone Esc is told from the start of a
// sequence without a tty.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace kiv {

// The scan code given for keys and characters that the PC keyboard has no
// code for; the key reader folds it to a code that no dialog accepts.
inline constexpr std::uint8_t kUnmappedScan = 255;

// A key string particular to the terminal in use (from its terminfo entry)
// and the key it stands for. Such strings take precedence over the built-in
// forms.
struct KeyString {
  std::string bytes;
  RawKey key;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeyString> terminal_keys = {});

  // Adds the bytes of one read.
  void Feed(std::string_view bytes);
  // The next complete key, or nothing when the bytes fed so far hold none.
  std::optional<RawKey> Next();
  // After Next() gave nothing: whether bytes are held that may still grow
  // into a longer key. The caller then waits a short time for more and calls
  // TimeOut() if none arrive.
  bool NeedsMore() const { return ready_.empty() && start_ < pending_.size(); }
  // Whether bytes or keys are held that Next() has not given yet.
  bool Holds() const { return !ready_.empty() || start_ < pending_.size(); }
  // No more bytes came in time: the held bytes are taken as they stand (a
  // lone ESC is the Esc key, ESC and "[" is Alt-[, an unfinished sequence or
  // character is an unmapped key).
  void TimeOut();

 private:
  std::vector<KeyString> terminal_keys_;
  std::string pending_;
  std::size_t start_ = 0;  // first byte of pending_ not yet decoded
  std::deque<RawKey> ready_;
};

}  // namespace kiv
