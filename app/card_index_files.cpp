#include "app/card_index_files.h"

#include <cstdint>
#include <string>

#include "base/program_exit.h"
#include "cards/stack_file.h"
#include "tui/dialogs.h"
#include "tui/file_dialog.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

constexpr std::size_t kQuestionShown = 20;

Text255 MissingTabMessage(std::string_view line) {
  return Text255("Die Zeile ") + DisplayForm(line).view() +
         " enh\x84lt keine \x9A"
         "bersetzung (Tabulator fehlt!).";
}

Text255 NotSavedMessage(std::string_view index_name, int number) {
  Text255 text = "Stapel ";
  text += static_cast<char>('0' + number);
  text += " wurde nicht gespeichert (";
  text += DisplayForm(StackFileName(index_name, number)).view();
  text += ")";
  return text;
}

}  // namespace

bool OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number,
                   OpenMode mode) {
  const std::string name = StackFileName(index_name, number);
  if (mode == OpenMode::kRead && !FileExists(ui, name)) return false;
  OpenTextFile(ui, file, name, mode);
  return true;
}

std::unique_ptr<Stack> LoadStack(Tui& ui, std::string_view index_name, int number) {
  std::unique_ptr<Stack> stack = MakeStack(static_cast<std::uint8_t>(number));
  TextFile file(ui.files);
  if (OpenStackFile(ui, file, index_name, number, OpenMode::kRead)) {
    const ReadReport report = ReadStack(file, *stack);
    for (const std::string& line : report.lines_without_tab) ShowError(ui, MissingTabMessage(line));
    if (report.error != 0) AbortProgram(report.error);
  }
  return stack;
}

void SaveStack(Tui& ui, std::string_view index_name, const Stack& stack) {
  TextFile file(ui.files);
  OpenStackFile(ui, file, index_name, stack.number, OpenMode::kWrite);
  if (!file.IsOpen()) {
    ShowError(ui, NotSavedMessage(index_name, stack.number) + ".");
    return;
  }
  const WriteReport report = WriteStack(file, stack);
  if (report.error != 0) AbortProgram(report.error);
  if (report.unfit_question) {
    // Enough of the question to find the card, so that the box keeps the
    // stack's name in view.
    const std::string_view q = report.unfit_question->view();
    const bool cut = q.size() > kQuestionShown;
    ShowError(ui, NotSavedMessage(index_name, stack.number) + ": Die Karte \"" +
                      DisplayForm(q.substr(0, kQuestionShown)).view() + (cut ? "...\"" : "\"") +
                      " pa\xE1t nicht in eine Zeile.");
  }
}

void SaveCardIndex(Tui& ui, const CardIndex& index) {
  for (const auto& stack : index.stacks) SaveStack(ui, index.index_name, *stack);
}

void ChooseCardIndex(Tui& ui, CardIndex& index, bool starting_up) {
  Console& con = ui.console;
  Windows& w = ui.tk.windows;
  SetTitle(w.work, " Eingabedateien ");
  OpenWindow(ui, w.work);
  con.WriteText("Gib den Namen der Kartei ein.");
  con.WriteNewLine();
  con.WriteText(
      "(\x9A"
      "blicherweise die Anfangsbuchstaben");
  con.WriteNewLine();
  con.WriteText("der beiden Sprachen)");
  con.WriteNewLine();
  const EditResult name = EditLine(ui, index.index_name, 1, {.replace_initial_text = true});
  if (name.cancelled && starting_up) ExitProgram(0);
  index.index_name = name.text;
  for (int n = 0; n < kStackCount; ++n) index.stacks[n] = LoadStack(ui, index.index_name, n);
  CloseWindow(ui, w.work);
  ActivateWindow(ui, w.banner, 1, 1, -1, -1);
  con.ClearToLineEnd();
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("Kartei: ");
  con.SetTextAttribute(ui.tk.colours.highlight);
  WriteDisplayForm(con, index.index_name);
}

void SwitchCardIndex(Tui& ui, CardIndex& index) {
  FreeCardIndex(index);  // the current card goes with its stack
  ChooseCardIndex(ui, index, false);
}

}  // namespace kiv
