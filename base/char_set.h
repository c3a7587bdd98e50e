#pragma once
// A set of byte codes: the accepted characters of an input, the codes a text
// must not hold.

#include <bitset>

namespace kiv {

using CharSet = std::bitset<256>;

}  // namespace kiv
