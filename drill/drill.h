#pragma once
// Drilling one card: the stack's next card is asked, the answer judged
// (exact, a near miss the lenient comparison accepts, or wrong), and the card
// climbs one stack or falls back to stack 0. Everything happens in the card
// window; nothing is written to disk. How it ended is given back for the
// learning history (cards/history.h).

#include <optional>
#include <string_view>

#include "base/text255.h"
#include "cards/card_index.h"
#include "cards/history.h"
#include "drill/input_mode.h"
#include "matcher/matcher.h"
#include "tui/toolkit.h"

namespace kiv {

// What a drill works on: the screen, the matcher's tables, the card index
// with its current card, and the input mode.
struct DrillScope {
  Tui& ui;
  const Matcher& matcher;
  CardIndex& index;
  const InputMode& input_mode;
};

// Drills the next card of the stack with that number (0..6). Gives how the
// drill ended (its time left for the caller to set), or nothing when the
// stack is empty.
std::optional<DrillRecord> DrillCard(const DrillScope& d, int stack);

// Writes the question line and narrows the card window's output area to the
// rows below it, so that the question stays in view while the rest scrolls.
void ShowQuestion(Tui& ui, const InputMode& input_mode, std::string_view question);

// Writes the card's three texts in the card window (after a divider when the
// input mode holds "-") and makes it the current card, in the stack given.
void ShowCard(Tui& ui, CardIndex& index, const InputMode& input_mode, Card& card, int stack);

}  // namespace kiv
