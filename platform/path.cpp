/*
 * Splits at the last slash, then the last dot: "a.b/c.tar.gz" gives "a.b/", "c.tar" and ".gz".
 */
#include "platform/path.h"

namespace kiv {

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    parts.directory = path.substr(0, slash + 1);
    // Cut before the dot search, so folder dots don't count.
    path.remove_prefix(slash + 1);
  }
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) {
    parts.extension = path.substr(dot);
    path = path.substr(0, dot);
  }
  parts.name = path;
  return parts;
}

}  // namespace kiv
