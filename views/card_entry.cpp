#include "views/card_entry.h"

#include <algorithm>

#include "cards/card_line.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

// A card's texts while the learner edits them. The card takes them only
// once the edit is done, so that an end in the middle (a hang-up saves the
// index) finds the card as it was, and a new entry not at all.
struct Draft {
  Text255 question;
  Text255 answer;
  Text255 remark;
};

Draft DraftOf(const Card& card) {
  return {HeapTextValue(card.question), HeapTextValue(card.answer), HeapTextValue(card.remark)};
}

// True when the card can have an answer: it has one, or the line leaves
// room for one character of it.
bool AnswerFits(const Draft& d) {
  return !d.answer.empty() || CardLineRoom(d.question, "", d.remark) > 0;
}

// Edits one of the draft's texts with the cursor behind its end. The text
// may be only as long as the card line leaves room for beside the other two
// (a question beside an empty answer keeps one character for it), and never
// takes a code that would break the line: both are refused as they are
// typed.
EditResult EditDraftText(Tui& ui, const Draft& d, CardField field) {
  std::string_view texts[] = {d.question, d.answer, d.remark};
  const Text255& text = field == CardField::kQuestion ? d.question
                        : field == CardField::kAnswer ? d.answer
                                                      : d.remark;
  texts[static_cast<int>(field)] = {};
  std::size_t room = CardLineRoom(texts[0], texts[1], texts[2]);
  if (field == CardField::kQuestion && d.answer.empty() && room > 0) --room;
  EditLineOptions options;
  // A text read from an old file is never cut by editing it.
  options.max_length = static_cast<int>(std::max(room, text.size()));
  options.refused = CardTextForbidden(field);
  return EditLine(ui, text, static_cast<int>(text.size()) + 1, options);
}

void SetText(CardIndex& index, Near<std::uint8_t>& h, const Text255& text) {
  ReplaceHeapText(*index.memory, h, text);
}

// Asks until the answer is not empty; Esc gives back the text the editor
// was given and stays in the loop.
void EditAnswer(const CardScope& c, Draft& d) {
  Console& con = c.ui.console;
  con.SetTextAttribute(c.ui.tk.colours.normal);
  con.WriteNewLine();
  if (HasFeature(c.input_mode, '?')) con.WriteLine("Wie soll die Antwort lauten?");
  for (;;) {
    d.answer = EditDraftText(c.ui, d, CardField::kAnswer).text;
    con.WriteNewLine();
    if (!d.answer.empty()) return;
    con.WriteLine("Die Antwort darf nicht leer sein.");
  }
}

// The question, then the answer. Esc at the question leaves the draft as it
// was, with no answer asked for; a question that leaves the answer no room
// (only a card read from a damaged line has one) is asked for again, to be
// shortened or left with Esc. True when the question is not empty.
bool EditQuestionAndAnswer(const CardScope& c, Draft& d) {
  Console& con = c.ui.console;
  const Text255 before = d.question;
  for (;;) {
    if (HasFeature(c.input_mode, '?')) con.WriteLine("Wie soll die Frage lauten?");
    const EditResult edit = EditDraftText(c.ui, d, CardField::kQuestion);
    if (edit.cancelled) {
      d.question = before;
      return !d.question.empty();
    }
    d.question = edit.text;
    if (d.question.empty()) return false;
    if (AnswerFits(d)) break;
    con.SetTextAttribute(c.ui.tk.colours.normal);
    con.WriteNewLine();
    con.WriteLine("Die Frage l\x84\xE1t der Antwort keinen Platz.");
  }
  EditAnswer(c, d);
  return true;
}

void DividerIfWanted(const CardScope& c) {
  if (HasFeature(c.input_mode, '-')) DrawDividerAtCursor(c.ui, c.ui.tk.windows.card);
}

}  // namespace

bool CurrentCardAvailable(const CardScope& c) {
  if (c.index.selection.card != nullptr && c.card_usable) return true;
  ShowError(c.ui, "keine aktuelle Karte\r\nverf\x81gbar.");
  return false;
}

bool EditCard(const CardScope& c, Card& card, int stack) {
  Draft d = DraftOf(card);
  if (!EditQuestionAndAnswer(c, d)) return false;
  SetText(c.index, card.question, d.question);
  SetText(c.index, card.answer, d.answer);
  SelectCard(c.index, stack, &card);
  return true;
}

bool EnterCard(const CardScope& c, int stack) {
  Draft d;
  if (EditQuestionAndAnswer(c, d)) {
    SelectCard(c.index, stack, MakeCard(*c.index.stacks[stack], d.question, d.answer, d.remark));
    return true;
  }
  c.ui.console.WriteLine("Karte wird wieder gel\x94scht.");
  return false;
}

void NewCardCommand(const CardScope& c, std::int64_t& new_entry_count) {
  Tui& ui = c.ui;
  TextWindow& w = ui.tk.windows.card;
  if (c.index.selection.card != nullptr && c.prev_choice == 'E') {
    // The new entry goes on below the previous one.
    ActivateWindow(ui, w, 1, 1, -1, -1);
  } else {
    SetTitle(w, " neue Karte ");
    OpenWindow(ui, w);
  }
  ++new_entry_count;
  if (HasFeature(c.input_mode, '#')) {
    ui.console.WriteInt(new_entry_count);
    ui.console.WriteLine("te neue Eingabe ...");
  }
  EnterCard(c, 0);
  DividerIfWanted(c);
  SaveCursor(ui, w);
}

void EditCurrentCard(const CardScope& c) {
  if (!CurrentCardAvailable(c)) return;
  Tui& ui = c.ui;
  TextWindow& w = ui.tk.windows.card;
  ActivateWindow(ui, w, 1, 1, -1, -1);
  Card& card = *c.index.selection.card;
  const int stack = c.index.selection.stack;
  if (!EditCard(c, card, stack)) {
    ui.console.WriteLine("Karte wird gel\x94scht.");
    DeleteCard(c.index, stack, &card);
  }
  DividerIfWanted(c);
  SaveCursor(ui, w);
}

void EditRemark(const CardScope& c) {
  if (!CurrentCardAvailable(c)) return;
  Tui& ui = c.ui;
  TextWindow& w = ui.tk.windows.card;
  ActivateWindow(ui, w, 1, 1, -1, -1);
  ui.console.WriteLine("Bemerkung:      ");
  Card& card = *c.index.selection.card;
  // Esc gives back the old remark, which the card then keeps.
  SetText(c.index, card.remark, EditDraftText(ui, DraftOf(card), CardField::kRemark).text);
  ui.console.WriteNewLine();
  SaveCursor(ui, w);
}

}  // namespace kiv
