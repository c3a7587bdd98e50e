/*
 * Plays back queued keys and end signals in the order pushed, removing each entry before its key
 * is returned or its signal thrown.
 */
#include "platform/scripted_terminal.h"

#include "base/program_exit.h"

namespace kiv {

void ScriptedTerminal::Present(const ScreenImage& screen) {
  presented_ = screen;
}

RawKey ScriptedTerminal::ReadKey() {
  if (keys_.empty()) throw ProgramExit{kScriptExhausted, {}};
  const Entry next = keys_.front();
  keys_.pop_front();
  if (next.signal != 0) throw EndSignalExit(next.signal);
  return next.key;
}

void ScriptedTerminal::Tone(unsigned hz, unsigned ms) {
  tones_.push_back({hz, ms});
}

}  // namespace kiv
