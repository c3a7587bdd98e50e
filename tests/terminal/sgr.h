#pragma once
// The SGR sequences in bytes a terminal was sent.

#include <sstream>
#include <string>
#include <vector>

namespace kiv::test {

// The parameters of every SGR sequence, in order, one list per sequence.
inline std::vector<std::vector<int>> Sgrs(const std::string& bytes) {
  std::vector<std::vector<int>> sgrs;
  for (std::size_t i = bytes.find("\x1b["); i != std::string::npos;
       i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9')))
      ++end;
    if (end == bytes.size() || bytes[end] != 'm') continue;
    std::vector<int> parameters;
    std::stringstream list(bytes.substr(i + 2, end - i - 2));
    for (std::string p; std::getline(list, p, ';');)
      parameters.push_back(p.empty() ? 0 : std::stoi(p));
    sgrs.push_back(parameters);
  }
  return sgrs;
}

}  // namespace kiv::test
