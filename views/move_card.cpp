#include "views/move_card.h"

#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

int TargetStack(std::string_view answer) {
  constexpr std::string_view kDigits = "123456";
  if (answer.empty()) return 0;
  const std::size_t at = kDigits.find(answer);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void MoveCardToStack(const CardScope& c) {
  if (!CurrentCardAvailable(c)) return;
  Tui& ui = c.ui;
  // The menu's rectangle, which the menu has just left.
  OpenWindow(ui, ui.tk.windows.menu);
  ui.console.WriteLine("nach Stapel ");
  // The proposal "0" in the accent colour; the first character typed
  // replaces it, Return and Esc keep it: Esc does not cancel the move.
  EditLineOptions options;
  options.column = -1;
  options.replace_initial_text = true;
  const Text255 answer = EditLine(ui, Text255("0"), 1, options).text;
  MoveCard(c.index, c.index.selection.card, c.index.selection.stack, TargetStack(answer));
}

}  // namespace kiv
