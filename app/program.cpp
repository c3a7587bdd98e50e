/*
 * Builds the Program, its Tui from its own console and toolkit.
 */
#include "app/program.h"

namespace kiv {

Program::Program(Terminal& terminal, FileSystem& files, Clock& c)
    : console(terminal), ui{console, toolkit, files}, clock(c) {}

}  // namespace kiv
