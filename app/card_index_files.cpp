#include "app/card_index_files.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "base/program_exit.h"
#include "cards/index_lock.h"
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

// What a failed save or open was stopped by, in the learner's words.
Text255 ErrorText(int code) {
  switch (code) {
    case ENOSPC:
      return "Der Datentr\x84ger ist voll.";
    case EDQUOT:
      return "Der zugeteilte Platz auf dem Datentr\x84ger ist aufgebraucht.";
    case EFBIG:
      return "Die Datei w\x81rde zu gro\xE1.";
    default:
      return Text255("Fehler ") + std::to_string(code) + ".";
  }
}

// Locks the index named at the prompt and finishes a save of it that a
// crash cut off; false, with a box, when it cannot be opened now.
bool ClaimCardIndex(Tui& ui, CardIndex& index) {
  index.lock = IndexLock();  // the index before ("W") is gone already
  IndexLock lock;
  if (LockCardIndex(ui.files, index.index_name, lock) == kIndexInUse) {
    ShowError(ui, Text255("Die Kartei ") + DisplayForm(index.index_name).view() +
                      " ist gerade in einem anderen KIV ge\x94"
                      "ffnet.");
    return false;
  }
  // Any other failure means that no lock file can be made there, as in a
  // folder without write permission, where no trainer can save either: the
  // index is opened without a lock.
  if (const int e = RecoverInterruptedSave(ui.files, index.index_name)) {
    ShowError(ui, Text255("Das unterbrochene Speichern der Kartei ") +
                      DisplayForm(index.index_name).view() +
                      " l\x84\xE1t sich nicht beenden: " + ErrorText(e).view());
    return false;
  }
  index.lock = std::move(lock);
  return true;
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

std::optional<SaveFailure> WriteCardIndex(Tui& ui, const CardIndex& index) {
  return SaveStacks(ui.files, index, [&](TextFile& file, int n) {
    OpenStackFile(ui, file, index.index_name, n, OpenMode::kWrite);
    return file.IsOpen() ? 0 : ui.tk.number.last_io_error;
  });
}

bool SaveCardIndex(Tui& ui, const CardIndex& index) {
  const std::optional<SaveFailure> failure = WriteCardIndex(ui, index);
  if (failure) ShowError(ui, NotSavedMessage(index.index_name, *failure));
  return !failure;
}

Text255 NotSavedMessage(std::string_view index_name, const SaveFailure& failure) {
  Text255 text;
  if (failure.stack < 0) {
    text = Text255("Die Kartei wurde nicht gespeichert (") +
           DisplayForm(SaveRecordName(index_name)).view() + "): ";
  } else {
    text = "Stapel ";
    text += static_cast<char>('0' + failure.stack);
    text += " wurde nicht gespeichert (";
    text += DisplayForm(StackFileName(index_name, failure.stack)).view();
    text += "): ";
  }
  if (failure.error != 0) {
    text += ErrorText(failure.error).view();
  } else if (failure.unfit_question) {
    // Enough of the question to find the card, so that the box keeps the
    // stack's name in view.
    const std::string_view q = failure.unfit_question->view();
    const bool cut = q.size() > kQuestionShown;
    text += "Die Karte \"";
    text += DisplayForm(q.substr(0, kQuestionShown)).view();
    text += cut ? "...\"" : "\"";
    text += " pa\xE1t nicht in eine Zeile.";
  }
  text += failure.unchanged ? " Keine Datei wurde ge\x84ndert."
                            : " Das Speichern wird beim n\x84"
                              "chsten \x99"
                              "ffnen der Kartei beendet.";
  return text;
}

void ChooseCardIndex(Tui& ui, CardIndex& index, bool starting_up) {
  Console& con = ui.console;
  Windows& w = ui.tk.windows;
  ui.tk.editor.replace_initial_text = true;
  do {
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
    EditLine(ui, index.index_name, 1);
    if (ui.tk.cancelled && starting_up) ExitProgram(0);
  } while (!ClaimCardIndex(ui, index));
  for (int n = 0; n < kStackCount; ++n) index.stacks[n] = LoadStack(ui, index.index_name, n);
  CloseWindow(ui, w.work);
  ActivateWindow(ui, w.banner, 1, 1, -1, -1);
  con.ClearToLineEnd();
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("Kartei: ");
  con.SetTextAttribute(ui.tk.colours.highlight);
  WriteDisplayForm(con, index.index_name);
  ui.tk.editor.replace_initial_text = false;
}

void SwitchCardIndex(Tui& ui, CardIndex& index) {
  FreeCardIndex(index);  // the current card goes with its stack
  ChooseCardIndex(ui, index, false);
}

}  // namespace kiv
