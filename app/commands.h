#pragma once
// The commands of the main menu, one row each: the key that chooses it, how
// the menu shows it, and the function that runs it. The menu's lines, the
// keys it accepts and the dispatch all come from this table, so adding a
// command is adding a row.

#include <array>
#include <span>
#include <string_view>

#include "app/program.h"
#include "tui/keys.h"

namespace kiv {

// A menu line: pieces alternate between the normal and the accent colour,
// starting with normal; unused pieces are empty. Every line is 31
// characters, so that it fills one row of the menu, frame sides included.
struct MenuLine {
  std::array<std::string_view, 5> pieces;
  bool empty() const { return pieces[0].empty(); }
};

enum class MenuShows : std::uint8_t {
  kAlways,
  kWithCurrentCard,  // only while there is a current card
};

// What a command leaves for the next one that acts on the current card
// ("A", "B", "@").
enum class CardAfter : std::uint8_t {
  kUnusable,  // they refuse, with the error box
  kUsable,    // the card the command asked, made or found
};

struct Command {
  KeyCode key;            // as the menu reads it, letters upper-cased
  void (*run)(Program&);  // none: the key is accepted and nothing runs
  CardAfter card_after;
  MenuLine line;  // empty: accepted without being shown
  MenuShows shows = MenuShows::kAlways;
};

std::span<const Command> Commands();
// The row for the key; none when the menu does not accept it.
const Command* FindCommand(KeyCode key);
// True when the command of that key left the current card usable.
bool LeavesCardUsable(KeyCode key);

}  // namespace kiv
