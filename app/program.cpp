#include "app/program.h"

namespace kiv {

Program::Program(Terminal& terminal, FileSystem& files)
    : console(terminal), ui{console, toolkit, files} {}

}  // namespace kiv
