#include "app/main_menu.h"

#include <string_view>

#include "tui/windows.h"
#include "views/statistics.h"

namespace kiv {

namespace {

// One menu line: pieces alternate between normal and accent colour, starting
// with normal. Every line is 31 characters, so it fills one row of the menu
// area, frame sides included, and wraps to the next.
struct MenuLine {
  std::string_view pieces[5];
};

constexpr MenuLine kHead[] = {
    {{"\xBAGib eine der hervorgehobenen \xBA"}},
    {{"\xBATasten ein:                  \xBA"}},
    {{"\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6"}},
};
constexpr MenuLine kRemark = {{"\xBA", "B", "emerkung hinzuf\x81gen         \xBA"}};
constexpr MenuLine kBody[] = {
    {{"\xBA", "0", "...", "6", ": Stapel abfragen       \xBA"}},
    {{"\xBAneue Vokabeln ", "E", "ingeben       \xBA"}},
    {{"\xBA", "F", "rage suchen                 \xBA"}},
    {{"\xBA", "Esc", " = Programm beenden       \xBA"}},
};
constexpr std::string_view kProposalHead = "\xBA(Gib Return ein f\x81r: ";
constexpr std::string_view kProposalTail = ")      \xBA";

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
  switch (k) {
    case key::kEnter.code:
    case key::kEsc.code:
    case '!':
    case '@':
    case 'A':
    case 'B':
    case 'E':
    case 'F':
    case 'L':
    case 'O':
    case 'S':
    case 'W':
    case 'Z':
      return true;
    default:
      return k >= '0' && k <= '6';
  }
}

void MainMenu(Program& p) {
  Tui& ui = p.ui;
  TextWindow& w = ui.tk.windows.menu;
  ShowStatistics(ui, p.index);
  OpenWindow(ui, w);
  ActivateWindow(ui, w, 0, 1, 0, 0);
  for (const MenuLine& line : kHead) WriteLine(ui, line);
  if (p.current_card != nullptr) WriteLine(ui, kRemark);
  for (const MenuLine& line : kBody) WriteLine(ui, line);
  ui.console.WriteText(kProposalHead);
  SaveCursor(ui, w);
  ui.console.SetTextAttribute(ui.tk.colours.accent);
  ui.console.WriteChar(p.choice);
  ui.console.SetTextAttribute(ui.tk.colours.normal);
  ui.console.WriteText(kProposalTail);
  ui.console.MoveCursor(w.cursor_x, w.cursor_y);

  Key k = UpperCase(ReadKey(ui));
  while (k.extended || !IsMenuKey(k.code)) {
    Beep(ui.console, tone::kMenuUnknown);
    k = UpperCase(ReadKey(ui));
  }
  if (k != key::kEnter) p.choice = k.code;
  CloseWindow(ui, w);
}

}  // namespace kiv
