#pragma once
// The parts of a path, as the file names of the program and of the system
// alike are taken apart: only '/' and '.' count, in either encoding.

#include <string>
#include <string_view>

namespace kiv {

struct PathParts {
  std::string directory;  // with its trailing slash, empty if none
  std::string name;
  std::string extension;  // with its dot, empty if none
};
PathParts SplitPath(std::string_view path);

}  // namespace kiv
