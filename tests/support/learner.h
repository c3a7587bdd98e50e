#pragma once
// A learner at the whole program: stack files in a fresh folder, the index
// name typed at the first prompt, then the keys of the commands; the run
// goes on until the keys are used up. What is left on the screen, in the
// card index and in the files is then there to look at.

#include <string>
#include <string_view>
#include <vector>

#include "app/shell.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/session.h"

namespace kiv::test {

class Learner {
 public:
  // The stack file of stack n, as bytes.
  Learner& StackFile(int n, std::string_view bytes) {
    WriteBytes(File(n), bytes);
    return *this;
  }
  std::string File(int n) const { return dir / ("dp-" + std::to_string(n) + ".kiv"); }

  // Types the index name at the first prompt.
  ScriptedSession& Start() { return s.Type(dir / "dp").Press(key::kEnter); }
  // Runs the program over the queued keys; gives the status it ended with
  // (kScriptExhausted when the keys ran out in the middle of the run).
  int Run() {
    return s.Run([&] { RunProgram(s.program); });
  }

  Stack& stack(int n) { return *s.program.index.stacks[n]; }
  // The questions of a stack in the order its drills hand them out.
  std::vector<std::string> Order(int n) {
    std::vector<std::string> questions;
    ForEachCard(stack(n), [&](const Card& c) { questions.emplace_back(HeapTextView(c.question)); });
    return questions;
  }
  // A row of the card window's interior, without the trailing blanks.
  std::string CardRow(int row) const {
    std::string t = s.Text(row, 2, 47);
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  }

  TempFolder dir;
  Session s;
};

}  // namespace kiv::test
