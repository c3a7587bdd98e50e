/*
 * Lists the cards of the non-empty stacks in a window, one stack at a time. VocabularyList writes
 * a heading, then ListStack writes the cards and waits for a key, so the window closes after the
 * key for the last stack.
 */
#include "views/vocabulary_list.h"

#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

void ListStack(Tui& ui, Stack& stack) {
  if (stack.size == 0) return;
  Console& con = ui.console;
  con.SetTextAttribute(ui.tk.colours.normal);
  ForEachCard(stack, [&](const Card& card) {
    // Stored bytes are shown as glyphs; none may act on the console.
    WriteDisplayForm(con, HeapTextView(card.question));
    // The row is read after the question is written, so the answer stands where the question
    // ended.
    con.MoveCursor(30, con.CursorRow());
    WriteDisplayForm(con, HeapTextView(card.answer));
    con.WriteNewLine();
  });
  PressAnyKey(ui);
}

void VocabularyList(Tui& ui, CardIndex& index) {
  TextWindow& w = ui.tk.windows.work;
  SetTitle(w, " Vokabelliste ");
  OpenWindow(ui, w);
  for (int n = kStackCount - 1; n >= 0; --n) {
    Stack& stack = *index.stacks[n];
    // ListStack skips an empty stack too, but by then its heading would be written.
    if (stack.size == 0) continue;
    ui.console.SetTextAttribute(ui.tk.colours.highlight);
    ui.console.WriteInt(n);
    ui.console.WriteText("te Rubrik:");
    if (n == 6) ui.console.WriteText(" (hinzugekommen)");
    ui.console.WriteNewLine();
    ui.console.SetTextAttribute(ui.tk.colours.normal);
    ListStack(ui, stack);
  }
  CloseWindow(ui, w);
}

}  // namespace kiv
