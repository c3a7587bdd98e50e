/*
 * Asks for two search texts and shows the first card that matches either of them. SearchCards
 * reads the texts and hands them to FindCard, which prepares both patterns once and goes through
 * the stacks until one yields a card. A hit changes the index's current stack before the card is
 * shown; a miss leaves it as it was and ends in a message.
 */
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

// The search texts, each prepared once for all the cards it is matched with.
struct SearchPatterns {
  SearchPatterns(const Matcher& m, std::string_view question_text, std::string_view answer_text)
      : question(PreparePattern(m, question_text, true)),
        answer(PreparePattern(m, answer_text, true)),
        by_question(!question_text.empty()),
        by_answer(!answer_text.empty()) {}
  PreparedPattern question;
  PreparedPattern answer;
  bool by_question;
  bool by_answer;
};

Card* SearchStack(const SearchPatterns& p, const Stack& stack) {
  // Either match is enough, and the answer is tested when the question has not matched already.
  // With both texts empty no card passes, so the search ends as not found.
  return FindInStack(stack, [&p](const Card& card) {
    return (p.by_question && MatchesPrepared(p.question, HeapTextView(card.question))) ||
           (p.by_answer && MatchesPrepared(p.answer, HeapTextView(card.answer)));
  });
}

}  // namespace

Card* SearchStack(const Matcher& m, std::string_view question, std::string_view answer,
                  const Stack& stack) {
  // The temporary patterns live until the call has returned, so the predicate's reference to them
  // stays valid.
  return SearchStack(SearchPatterns(m, question, answer), stack);
}

std::optional<FoundCard> FindCard(const Matcher& m, CardIndex& index, std::string_view question,
                                  std::string_view answer) {
  const SearchPatterns patterns(m, question, answer);
  for (int s = 0; s < kSearchedStacks; ++s) {
    if (Card* card = SearchStack(patterns, *index.stacks[s])) {
      // Set on a hit alone. With matches in stacks 2 and 4 the loop ends at 2.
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
