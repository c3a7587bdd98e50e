#pragma once
// The input mode: one short text, edited with "O", in which single
// characters switch features on. A feature is on when its character occurs
// anywhere in the text; readers ask at the moment they need the answer, and
// nobody keeps a copy.

#include <string_view>

#include "base/text255.h"

namespace kiv {

struct InputMode {
  Text255 text = "A#?:";
};

inline bool HasFeature(const InputMode& mode, char feature) {
  return mode.text.view().find(feature) != std::string_view::npos;
}

}  // namespace kiv
