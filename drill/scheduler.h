#pragma once
// Choosing the next command: the stack that is fullest against its limit, or
// new vocabulary when, in automatic mode, no stack has reached its limit.

#include <span>
#include <string_view>

#include "cards/card_index.h"
#include "drill/input_mode.h"

namespace kiv {

// The proposal ('0'..'6' or 'E') after the command `choice` was carried
// out, from the stack sizes and the input mode (an "A" in it switches the
// automatic mode on). Without automatic mode a carried-out 'E' stays.
char ChooseNextStack(std::span<const Count, kStackCount> sizes, const InputMode& input_mode,
                     char choice);

}  // namespace kiv
