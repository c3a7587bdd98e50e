#pragma once
// The real terminal: standard input and output on a POSIX tty, in raw mode
// on the alternate screen. Every way out puts the terminal back as it was
// found: the destructor, the end signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// SIGPIPE: the next key wait, tone or presentation, or the next
// ThrowOnEndSignal, throws EndSignalExit(signal)), crashes and every other
// signal whose default action ends the process (restored from the signal
// handler, then the signal's default action), and a stop from outside
// (SIGTSTP: restored, stopped, set up again and redrawn on SIGCONT). A
// signal that is ignored when the terminal opens stays ignored.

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

// For long work between waits (loading and saving a large index): throws as
// the next wait would when an end signal has come. Only the first end
// signal is acted on; once the program is on its way out, later ones are
// let pass, so that a second hang-up cannot cut short the saving the first
// one asked for.
void ThrowOnEndSignal();

}  // namespace kiv
