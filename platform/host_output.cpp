/*
 * Colour is decided purely from the arguments; only the terminal check asks the system.
 */
#include "platform/host_output.h"

#include <unistd.h>

#include <string_view>

namespace kiv {

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool ColourWanted(const TerminalEnvironment& env, bool is_terminal) {
  if (!is_terminal) return false;
  // An empty value counts as unset.
  if (env.no_color != nullptr && *env.no_color != '\0') return false;
  // An unset term gives no colour, like "dumb".
  return env.term != nullptr && std::string_view(env.term) != "dumb";
}

}  // namespace kiv
