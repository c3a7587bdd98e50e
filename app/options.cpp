/*
 * Opens the work window under its own title, lets the line editor change the input mode's text
 * behind the prompt, and closes the window again.
 */
#include "app/options.h"

#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

void EditOptions(Tui& ui, InputMode& input_mode) {
  TextWindow& w = ui.tk.windows.work;
  SetTitle(w, " Optionen ");
  OpenWindow(ui, w);
  ui.console.WriteText("Eingabe-Art (\"A\",\"<\",\">\"): ");
  // The field starts right behind the prompt.
  EditLineOptions options;
  options.column = ui.console.CursorColumn();
  options.upper_case_input = true;
  input_mode.text = EditLine(ui, input_mode.text, 1, options).text;
  CloseWindow(ui, w);
}

}  // namespace kiv
