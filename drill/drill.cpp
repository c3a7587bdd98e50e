/*
 * Asks one card on the console and moves it by the result. DrillCard takes the next card of a
 * stack, shows its question and reads attempts until one is accepted or the learner gives up.
 * Giving up shows the whole card and sends it to stack 0; an accepted answer, with any remark
 * known too, sends it one stack up. The steps share the index's selection, from which the returned
 * record takes the card's final stack.
 */
#include "drill/drill.h"

#include "drill/lenient.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

// Stored bytes in the highlight colour, shown as glyphs, then a line end.
void WriteCardText(Tui& ui, std::string_view text) {
  ui.console.SetTextAttribute(ui.tk.colours.highlight);
  WriteDisplayForm(ui.console, text);
  ui.console.SetTextAttribute(ui.tk.colours.normal);
  ui.console.WriteNewLine();
}

// The previous attempt is offered again; Esc gives the empty text, which
// counts as giving up.
Text255 ReadAnswer(Tui& ui, const Text255& initial) {
  const EditResult edit = EditLine(ui, initial, 1);
  ui.console.SetTextAttribute(ui.tk.colours.normal);
  ui.console.WriteNewLine();
  return edit.cancelled ? Text255() : edit.text;
}

// True without asking when the card has no remark.
bool AskRemarkKnown(Tui& ui, const Card& card) {
  const std::string_view remark = HeapTextView(card.remark);
  if (remark.empty()) return true;
  ui.console.WriteLine("H\x84ttest Du die Bemerkung: ");
  WriteCardText(ui, remark);
  return YesNoPrompt(ui, "gewu\xE1t?", "").yes;
}

// A card known in stack 5 goes to 6, but one in stack 6, the last, stays. The count goes to the
// stack it was asked from.
void RecordKnown(CardIndex& index, int stack) {
  if (stack < kStackCount - 1) MoveCurrentCard(index, stack, stack + 1);
  ++index.stacks[stack]->known;
}

// The card is shown before the move, since afterwards this stack's current card may be another
// one.
void RecordNotKnown(const DrillScope& d, int stack) {
  ShowCard(d.ui, d.index, d.input_mode, *d.index.stacks[stack]->current, stack);
  MoveCurrentCard(d.index, stack, 0);
  ++d.index.stacks[stack]->not_known;
}

}  // namespace

void ShowQuestion(Tui& ui, const InputMode& input_mode, std::string_view question) {
  Console& con = ui.console;
  const bool framed = HasFeature(input_mode, ':');
  con.SetTextAttribute(ui.tk.colours.normal);
  // The literal is split after \x81 because the b that follows would be read as another hex digit.
  if (framed)
    con.WriteText(
        "Bitte \x81"
        "bersetze: \"");
  con.SetTextAttribute(ui.tk.colours.highlight);
  WriteDisplayForm(con, question);
  con.SetTextAttribute(ui.tk.colours.normal);
  if (framed) con.WriteText("\"");
  con.WriteNewLine();
  ActivateWindow(ui, ui.tk.windows.card, 1, con.CursorRow(), -1, -1);
}

void ShowCard(Tui& ui, CardIndex& index, const InputMode& input_mode, Card& card, int stack) {
  TextWindow& w = ui.tk.windows.card;
  if (HasFeature(input_mode, '-')) DrawDividerAtCursor(ui, w);
  WriteCardText(ui, HeapTextView(card.question));
  WriteCardText(ui, HeapTextView(card.answer));
  if (card.remark) WriteCardText(ui, HeapTextView(card.remark));
  SelectCard(index, stack, &card);
}

std::optional<DrillRecord> DrillCard(const DrillScope& d, int stack) {
  Tui& ui = d.ui;
  CardIndex& index = d.index;
  index.current_stack = stack;
  Card* card = NextCard(*index.stacks[stack]);
  if (card == nullptr) {
    ClearSelection(index);
    ShowError(ui, "Dieser Stapel ist leer.");
    return std::nullopt;
  }
  SelectCard(index, stack, card);
  TextWindow& w = ui.tk.windows.card;
  SetTitle(w, std::string(" Karte aus Stapel ") + static_cast<char>('0' + stack) + " ");
  OpenWindow(ui, w);
  const Text255 expected = HeapTextValue(card->answer);
  ShowQuestion(ui, d.input_mode, HeapTextView(card->question));

  DrillRecord record;
  record.stack = stack;
  record.question = HeapTextValue(card->question);
  Text255 attempt;
  bool accepted = false;
  bool near_miss = false;  // one that had to be typed again
  while (!accepted) {
    const Text255 typed = ReadAnswer(ui, attempt);
    // The same text twice (the offered one unchanged included) gives up.
    if (typed == attempt) {
      attempt.clear();
    } else {
      attempt = typed;
    }
    // An empty attempt ends the loop too and later stands for giving up. With "Haus" expected,
    // "Hous" entered twice in a row is cleared above and ends it here.
    accepted = attempt.empty() || attempt == expected;
    if (accepted) break;
    if (MatchesPattern(d.matcher, attempt, expected, true)) {
      accepted = LenientEqual(d.matcher, attempt, expected);
      if (accepted) record.outcome = DrillOutcome::kAccepted;
      // Once set it stays, so an exact answer after a near miss and further wrong tries still
      // gives kNearThenExact.
      near_miss = near_miss || !accepted;
      ui.console.WriteLine(accepted ? "Das k\x94nnen wir gelten lassen."
                                    : "fast richtig - bitte gib die Antwort genau ein.");
    } else {
      ui.console.WriteLine("Das stimmt leider nicht.");
    }
  }

  if (attempt.empty()) {
    record.outcome = DrillOutcome::kGivenUp;
    RecordNotKnown(d, stack);
  } else {
    // An attempt accepted leniently differs from the expected text, so it keeps kAccepted.
    if (attempt == expected)
      record.outcome = near_miss ? DrillOutcome::kNearThenExact : DrillOutcome::kExact;
    // AskRemarkKnown also returns true when there is no remark, so the record's remark answer is
    // set only if one was asked.
    const bool asked = !HeapTextView(card->remark).empty();
    const bool known = AskRemarkKnown(ui, *card);
    if (asked) record.remark = known ? RemarkAnswer::kYes : RemarkAnswer::kNo;
    if (known) {
      if (attempt == expected) ui.console.WriteLine("Gut gemacht!");
      RecordKnown(index, stack);
    }
  }
  // A remark not known moves and counts nothing, so this is then still the stack asked from.
  record.to = index.selection.stack;
  SaveCursor(ui, w);
  return record;
}

}  // namespace kiv
