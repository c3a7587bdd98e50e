#pragma once
// The statistics panel: size, known and not known per stack, with the sums.

#include "cards/card_index.h"
#include "tui/toolkit.h"

namespace kiv {

void WriteStatCell(Tui& ui, Count n);
void ShowStatistics(Tui& ui, const CardIndex& index);

}  // namespace kiv
