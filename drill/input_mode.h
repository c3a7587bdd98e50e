#pragma once
// The options text: a feature is on when its character occurs anywhere in
// it. Readers ask at the moment they need the answer; nobody keeps a copy.

#include <string_view>

namespace kiv {

inline bool HasOption(std::string_view input_mode, char feature) {
  return input_mode.find(feature) != std::string_view::npos;
}

}  // namespace kiv
