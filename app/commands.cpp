#include "app/commands.h"

#include "app/card_index_files.h"
#include "app/options.h"
#include "drill/drill.h"
#include "views/card_entry.h"
#include "views/move_card.h"
#include "views/search.h"
#include "views/vocabulary_list.h"

namespace kiv {

namespace {

CardScope Cards(Program& p) {
  return CardScope{p.ui, p.index, p.input_mode, p.prev_choice, LeavesCardUsable(p.prev_choice)};
}

// The digit in the choice names the stack.
void Drill(Program& p) {
  if (std::optional<DrillRecord> drill =
          DrillCard(DrillScope{p.ui, p.matcher, p.index, p.input_mode}, p.choice - '0')) {
    drill->time = p.clock.Now();
    AddDrill(p.history, *drill);
  }
}
void NewCard(Program& p) {
  NewCardCommand(Cards(p), p.new_entry_count);
}
void EditCard(Program& p) {
  EditCurrentCard(Cards(p));
}
void Remark(Program& p) {
  EditRemark(Cards(p));
}
void Search(Program& p) {
  SearchCards(p.ui, p.matcher, p.index, p.input_mode);
}
void Move(Program& p) {
  MoveCardToStack(Cards(p));
}
void Options(Program& p) {
  EditOptions(p.ui, p.input_mode);
}
void ListStackZero(Program& p) {
  // Into the area that the closed menu leaves active.
  ListStack(p.ui, *p.index.stacks[0]);
}
void ListVocabulary(Program& p) {
  VocabularyList(p.ui, p.index);
}
void Save(Program& p) {
  SaveCardIndex(p.ui, p.index, p.index_files, HistoryOf(p));
}
void Switch(Program& p) {
  // The drills go with the changes they made.
  p.history = {};
  SwitchCardIndex(p.ui, p.index, p.index_files);
}

constexpr CardAfter kUsable = CardAfter::kUsable;
constexpr CardAfter kUnusable = CardAfter::kUnusable;

// In the order of the menu's lines; the hidden commands follow.
constexpr Command kCommands[] = {
    {'B',
     Remark,
     kUnusable,
     {{"\xBA", "B", "emerkung hinzuf\x81gen         \xBA"}},
     MenuShows::kWithCurrentCard},
    {'0', Drill, kUsable, {{"\xBA", "0", "...", "6", ": Stapel abfragen       \xBA"}}},
    {'1', Drill, kUsable, {}},
    {'2', Drill, kUsable, {}},
    {'3', Drill, kUsable, {}},
    {'4', Drill, kUsable, {}},
    {'5', Drill, kUsable, {}},
    {'6', Drill, kUsable, {}},
    {'E', NewCard, kUsable, {{"\xBAneue Vokabeln ", "E", "ingeben       \xBA"}}},
    {'F', Search, kUsable, {{"\xBA", "F", "rage suchen                 \xBA"}}},
    // Esc runs nothing: the main loop asks whether to quit.
    {key::kEsc.code, nullptr, kUnusable, {{"\xBA", "Esc", " = Programm beenden       \xBA"}}},
    {'A', EditCard, kUsable, {}},
    {'@', Move, kUnusable, {}},
    {'L', ListStackZero, kUnusable, {}},
    {'Z', ListVocabulary, kUnusable, {}},
    {'O', Options, kUnusable, {}},
    {'S', Save, kUnusable, {}},
    {'W', Switch, kUnusable, {}},
    // Accepted, and does nothing; the next cycle's proposal replaces it.
    {'!', nullptr, kUnusable, {}},
};

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

const Command* FindCommand(KeyCode key) {
  for (const Command& c : kCommands)
    if (c.key == key) return &c;
  return nullptr;
}

bool LeavesCardUsable(KeyCode key) {
  const Command* command = FindCommand(key);
  return command != nullptr && command->card_after == CardAfter::kUsable;
}

}  // namespace kiv
