#pragma once
// A terminal for tests: keys come from a queue, tones are recorded, and the
// last presented screen is kept. When the queue is empty, ReadKey ends the run
// with ProgramExit{kScriptExhausted}, so a test can never hang. An end signal
// in the queue ends the run at that key wait as the real terminal would.

#include <deque>
#include <vector>

#include "platform/terminal.h"

namespace kiv {

struct ToneRecord {
  unsigned hz;
  unsigned ms;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class ScriptedTerminal : public Terminal {
 public:
  void Present(const ScreenImage& screen) override;
  RawKey ReadKey() override;
  void Tone(unsigned hz, unsigned ms) override;

  void Push(RawKey key) { keys_.push_back({key, 0}); }
  void PushSignal(int sig) { keys_.push_back({{}, sig}); }
  bool Exhausted() const { return keys_.empty(); }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  const ScreenImage& presented() const { return presented_; }

 private:
  struct Entry {
    RawKey key;
    int signal;  // 0 for a key
  };
  std::deque<Entry> keys_;
  std::vector<ToneRecord> tones_;
  ScreenImage presented_;
};

}  // namespace kiv
