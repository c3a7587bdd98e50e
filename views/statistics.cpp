/*
 * Draws a table of counts with one row per stack and the sums at the bottom. Frame, header and
 * both dividers are drawn first; the cursor then goes back up to fill in the numbers.
 */
#include "views/statistics.h"

#include <cstdio>

#include "tui/windows.h"

namespace kiv {

namespace {
// Split in two because a hex escape takes in every hex digit after it, and the e is one.
constexpr std::string_view kHeader =
    "Stapel  Gr\x94\xE1"
    "e  gewu\xE1t  n.gew.";

void WriteRightAligned(Console& con, Count n, int width) {
  char buffer[24];
  // The width is a minimum: 42 in width 8 gets six spaces, while a longer number is not cut.
  std::snprintf(buffer, sizeof buffer, "%*lld", width, static_cast<long long>(n));
  con.WriteText(buffer);
}
}  // namespace

void WriteStatCell(Tui& ui, Count n) {
  ui.console.SetTextAttribute(n == 0 ? ui.tk.colours.normal : ui.tk.colours.highlight);
  WriteRightAligned(ui.console, n, 8);
}

void ShowStatistics(Tui& ui, const CardIndex& index) {
  TextWindow& w = ui.tk.windows.stats;
  Console& con = ui.console;
  OpenWindow(ui, w);
  ActivateWindow(ui, w, 0, 1, 0, 0);
  WriteFramedLine(ui, kHeader, w);
  DrawDivider(ui, con.CursorRow(), w);
  // This is screen row y1 + 10; the rows of stacks 6 to 0 take y1 + 3 to y1 + 9 above it.
  DrawDivider(ui, 10, w);
  // The second divider left the stored row below the table's first line.
  w.cursor_y = 1;
  ActivateWindow(ui, w, 1, 3, -1, -1);
  Count sizes = 0, known = 0, not_known = 0;
  for (int n = kStackCount - 1; n >= 0; --n) {
    const Stack& stack = *index.stacks[n];
    con.SetTextAttribute(ui.tk.colours.normal);
    WriteRightAligned(con, n, 3);
    con.WriteText(":");
    WriteStatCell(ui, stack.size);
    WriteStatCell(ui, stack.known);
    WriteStatCell(ui, stack.not_known);
    con.WriteNewLine();
    sizes += stack.size;
    known += stack.known;
    not_known += stack.not_known;
  }
  con.WriteNewLine();  // passes the row of the second divider
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("  \xE4:");
  WriteStatCell(ui, sizes);
  WriteStatCell(ui, known);
  WriteStatCell(ui, not_known);
  SaveCursor(ui, w);
}

}  // namespace kiv
