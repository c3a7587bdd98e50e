#pragma once
// The shell: start-up, one cycle of the main loop with its dispatch, and the
// shutdown.

#include "app/program.h"

namespace kiv {

// The escape table that start-up gives the line editor: "#" and a key for a
// special character.
extern const std::string_view kStartupEscapeTable;

void InitialiseServices(Program& p);
void StartUp(Program& p);
// Runs the command in Program::choice.
void Dispatch(Program& p);
// One pass of the main loop; true when the learner confirmed the quit.
bool RunCycle(Program& p);
// Saves the index and ends with status 0. When the save fails, the learner
// is asked whether to end without it: yes ends with status 1 and the stack
// named on the normal screen, no returns to the main loop.
void ShutDown(Program& p);

}  // namespace kiv
