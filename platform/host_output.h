#pragma once
// How text for the host's terminal may look: the command line's reports
// carry colour codes only on a terminal, and not under NO_COLOR
// (no-color.org) or on a terminal that shows none (TERM=dumb).

#include "platform/terminal_profile.h"

namespace kiv {

// True when the process's standard output is a terminal.
bool StandardOutputIsTerminal();

// Whether colour codes may go to an output that is a terminal or not, in
// the environment given.
bool ColourWanted(const TerminalEnvironment& env, bool is_terminal);

}  // namespace kiv
