#pragma once
// A stack's cards as text that a failing expectation shows whole.

#include <string>
#include <vector>

#include "cards/card_index.h"

namespace kiv::test {

using Strings = std::vector<std::string>;

// The cards as "question|answer|remark", in ring order from the card after
// the current one: the order of the file, when the last line's card is
// current.
inline Strings Cards(const Stack& stack) {
  Strings out;
  ForEachCard(stack, [&](const Card& c) {
    out.push_back(std::string(HeapTextView(c.question)) + "|" +
                  std::string(HeapTextView(c.answer)) + "|" + std::string(HeapTextView(c.remark)));
  });
  return out;
}

}  // namespace kiv::test
