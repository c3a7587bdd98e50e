#include "views/search.h"

#include "drill/drill.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

constexpr int kSearchedStacks = 6;

// One search text, starting empty; Esc gives the empty text back and the
// search goes on with the other one.
Text255 ReadSearchText(Tui& ui, std::string_view prompt) {
  ui.console.WriteLine(prompt);
  return EditLine(ui, Text255(), 1, EditLineOptions{}).text;
}

}  // namespace

Card* SearchStack(const Matcher& m, std::string_view question, std::string_view answer,
                  const Stack& stack) {
  return FindInStack(stack, [&](const Card& card) {
    return (!question.empty() && MatchesPattern(m, question, HeapTextView(card.question), true)) ||
           (!answer.empty() && MatchesPattern(m, answer, HeapTextView(card.answer), true));
  });
}

std::optional<FoundCard> FindCard(const Matcher& m, CardIndex& index, std::string_view question,
                                  std::string_view answer) {
  for (int s = 0; s < kSearchedStacks; ++s) {
    if (Card* card = SearchStack(m, question, answer, *index.stacks[s])) {
      index.current_stack = s;
      return FoundCard{card, s};
    }
  }
  return std::nullopt;
}

void SearchCards(Tui& ui, const Matcher& m, CardIndex& index, const InputMode& input_mode) {
  TextWindow& w = ui.tk.windows.card;
  SetTitle(w, " Suchen ");
  OpenWindow(ui, w);
  const Text255 question = ReadSearchText(ui, "Suche nach Frage:");
  ui.console.WriteNewLine();
  const Text255 answer = ReadSearchText(ui, "Suche nach Antwort:");
  const std::optional<FoundCard> found = FindCard(m, index, question, answer);
  if (!found) {
    // The card window keeps its own writing position, not the box's.
    SaveCursor(ui, w);
    ShowMessage(ui, " Meldung ", "Karte nicht gefunden.");
    return;
  }
  ui.console.WriteNewLine();
  ui.console.WriteText("Gefunden in Stapel ");
  ui.console.WriteInt(found->stack);
  ui.console.WriteNewLine();
  ShowCard(ui, index, input_mode, *found->card, found->stack);
  SaveCursor(ui, w);
}

}  // namespace kiv
