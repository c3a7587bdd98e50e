#include "views/card_entry.h"

#include <algorithm>

#include "cards/card_line.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

// Edits one of the card's texts with the cursor behind its end. The text may
// be only as long as the card line leaves room for beside the other two, and
// never takes a code that would break the line: both are refused as they are
// typed.
EditResult EditCardText(Tui& ui, const Card& card, CardField field, const Text255& text) {
  std::string_view texts[] = {HeapTextView(card.question), HeapTextView(card.answer),
                              HeapTextView(card.remark)};
  texts[static_cast<int>(field)] = {};
  const std::size_t room = CardLineRoom(texts[0], texts[1], texts[2]);
  EditLineOptions options;
  // A text read from an old file is never cut by editing it.
  options.max_length = static_cast<int>(std::max(room, text.size()));
  options.refused = CardTextForbidden(field);
  return EditLine(ui, text, static_cast<int>(text.size()) + 1, options);
}

void SetText(CardIndex& index, HeapText& h, const Text255& text) {
  FreeHeapText(*index.memory, h);
  h = MakeHeapText(*index.memory, text);
}

// True when the answer is to be skipped: an empty question, or Esc.
bool EditQuestion(const CardScope& c, Card& card, Text255& question) {
  if (HasFeature(c.input_mode, '?')) c.ui.console.WriteLine("Wie soll die Frage lauten?");
  const EditResult edit =
      EditCardText(c.ui, card, CardField::kQuestion, HeapTextValue(card.question));
  question = edit.text;
  SetText(c.index, card.question, question);
  return question.empty() || edit.cancelled;
}

void EditAnswer(const CardScope& c, Card& card) {
  Console& con = c.ui.console;
  Text255 answer = HeapTextValue(card.answer);
  con.SetTextAttribute(c.ui.tk.colours.normal);
  con.WriteNewLine();
  if (HasFeature(c.input_mode, '?')) c.ui.console.WriteLine("Wie soll die Antwort lauten?");
  for (;;) {
    // Esc gives back the text the editor was given and stays in the loop.
    answer = EditCardText(c.ui, card, CardField::kAnswer, answer).text;
    con.WriteNewLine();
    if (!answer.empty()) break;
    c.ui.console.WriteLine("Die Antwort darf nicht leer sein.");
  }
  SetText(c.index, card.answer, answer);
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
  Text255 question;
  if (!EditQuestion(c, card, question)) EditAnswer(c, card);
  if (question.empty()) return false;
  SelectCard(c.index, stack, &card);
  return true;
}

bool EnterCard(const CardScope& c, int stack) {
  Card* card = MakeCard(*c.index.stacks[stack], "", "", "");
  if (EditCard(c, *card, stack)) return true;
  c.ui.console.WriteLine("Karte wird wieder gel\x94scht.");
  DeleteCurrentCard(c.index, stack);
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
  SetText(c.index, card.remark,
          EditCardText(ui, card, CardField::kRemark, HeapTextValue(card.remark)).text);
  ui.console.WriteNewLine();
  SaveCursor(ui, w);
}

}  // namespace kiv
