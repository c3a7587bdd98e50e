/*
 * Shows the statistics and the menu window, then waits for an accepted key and leaves it in
 * Program::choice for the dispatch. The command table supplies both the lines shown and the keys
 * IsMenuKey accepts. The choice on entry is the proposal printed in the last line.
 */
#include "app/main_menu.h"

#include <string_view>

#include "app/commands.h"
#include "tui/windows.h"
#include "views/statistics.h"

namespace kiv {

namespace {

constexpr MenuLine kHead[] = {
    {{"\xBAGib eine der hervorgehobenen \xBA"}},
    {{"\xBATasten ein:                  \xBA"}},
    {{"\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6"}},
};
constexpr std::string_view kProposalHead = "\xBA(Gib Return ein f\x81r: ";
constexpr std::string_view kProposalTail = ")      \xBA";

// Pieces alternate between the normal and the accent colour, starting with normal, so a line that
// opens with a highlighted key needs an empty first piece.
void WriteLine(Tui& ui, const MenuLine& line) {
  bool accent = false;
  for (std::string_view piece : line.pieces) {
    ui.console.SetTextAttribute(accent ? ui.tk.colours.accent : ui.tk.colours.normal);
    ui.console.WriteText(piece);
    accent = !accent;
  }
  ui.console.SetTextAttribute(ui.tk.colours.normal);
}

}  // namespace

bool IsMenuKey(KeyCode k) {
  return k == key::kEnter.code || FindCommand(k) != nullptr;
}

void MainMenu(Program& p) {
  Tui& ui = p.ui;
  TextWindow& w = ui.tk.windows.menu;
  ShowStatistics(ui, p.index);
  OpenWindow(ui, w);
  ActivateWindow(ui, w, 0, 1, 0, 0);
  for (const MenuLine& line : kHead) WriteLine(ui, line);
  for (const Command& c : Commands()) {
    if (c.line.empty()) continue;
    if (c.shows == MenuShows::kWithCurrentCard && p.index.selection.card == nullptr) continue;
    WriteLine(ui, c.line);
  }
  ui.console.WriteText(kProposalHead);
  // Saved behind the head, so that the cursor can return onto the proposed key once the tail is
  // written.
  SaveCursor(ui, w);
  ui.console.SetTextAttribute(ui.tk.colours.accent);
  ui.console.WriteChar(p.choice);
  ui.console.SetTextAttribute(ui.tk.colours.normal);
  ui.console.WriteText(kProposalTail);
  ui.console.MoveCursor(w.cursor_x, w.cursor_y);

  Key k = UpperCase(ReadKey(ui));
  // An extended key is refused even when its code equals that of a command.
  while (k.extended || !IsMenuKey(k.code)) {
    Beep(ui.console, tone::kMenuUnknown);
    k = UpperCase(ReadKey(ui));
  }
  // Return leaves the proposal standing as the choice.
  if (k != key::kEnter) p.choice = k.code;
  CloseWindow(ui, w);
}

}  // namespace kiv
