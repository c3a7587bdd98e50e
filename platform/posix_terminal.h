#pragma once
// The real terminal: standard input and output on a POSIX tty, in raw mode
// on the alternate screen. Every way out puts the terminal back as it was
// found: the destructor, the end signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGPIPE: the next key wait, tone or presentation throws
// ProgramExit{128 + signal}), crashes (restored from the signal handler,
// then the signal's default action), and a stop from outside (SIGTSTP:
// restored, stopped, set up again and redrawn on SIGCONT).

#include <memory>
#include <string>

#include "platform/terminal.h"

namespace kiv {

// Opens the terminal on standard input and output. When they are no
// terminal, when $TERM names a type that cannot place the cursor (dumb), or
// when one is open already, gives nothing and a one-line message for the
// learner in *error, and has written nothing. Destroying the
// terminal restores it; only one can be open at a time.
std::unique_ptr<Terminal> OpenPosixTerminal(std::string* error);

}  // namespace kiv
