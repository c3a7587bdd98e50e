#include "app/card_index_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/program_exit.h"
#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/path.h"
#include "platform/side_file.h"
#include "tui/dialogs.h"
#include "tui/file_dialog.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

constexpr std::size_t kQuestionShown = 20;
constexpr std::size_t kLinesNamed = 3;

// The message for a line without TAB, within room characters: a long line
// is shown by its start.
Text255 MissingTabMessage(std::string_view line, std::size_t room) {
  constexpr std::string_view kBefore = "Die Zeile ";
  constexpr std::string_view kAfter =
      " enh\x84lt keine \x9A"
      "bersetzung (Tabulator fehlt!).";
  const std::size_t fixed = kBefore.size() + kAfter.size();
  const std::size_t fits = room > fixed + 3 ? room - fixed : 3;
  Text255 text = kBefore;
  if (line.size() > fits) {
    text += DisplayForm(line.substr(0, fits - 3)).view();
    text += "...";
  } else {
    text += DisplayForm(line).view();
  }
  return text + kAfter;
}

// The box for a line without TAB. It offers Esc, which leaves out the boxes
// of the file's further such lines (a damaged file may have thousands);
// gives true for it. Enter goes on to the next box.
bool ShowMissingTab(Tui& ui, std::string_view line) {
  TextWindow& w = ui.tk.windows.message;
  SetTitle(w, " Fehler ");
  OpenWindow(ui, w);
  Console& con = ui.console;
  const int width = w.x2 - w.x1 - 1;
  const int last = w.y2 - w.y1 - 1;
  con.WriteText(MissingTabMessage(line, static_cast<std::size_t>(width * (last - 3))));
  con.MoveCursor(1, last - 2);
  con.WriteText("Esc: keine weiteren Meldungen");
  con.MoveCursor(1, last - 1);
  con.WriteText("zu dieser Datei.");
  con.MoveCursor(1, last);
  con.WriteText("Weiter mit Return.");
  for (;;) {
    const Key k = ReadKey(ui);
    if (k == key::kEnter || k == key::kEsc) return k == key::kEsc;
  }
}

// A file name as a box names it: without its folder, which the learner
// chose with the index name.
Text255 ShownFileName(std::string_view name) {
  const PathParts parts = SplitPath(name);
  return DisplayForm(parts.name + parts.extension);
}

// The cut lines as a message names them: the first `named` numbers, or
// only their count.
std::string CutLinesText(const std::vector<std::size_t>& cut, std::size_t named) {
  if (cut.size() == 1) return "Zeile " + std::to_string(cut[0]) + " ist";
  if (named == 0) return std::to_string(cut.size()) + " Zeilen sind";
  named = std::min(named, cut.size());
  std::string text = "die Zeilen ";
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == cut.size() ? " und " : ", ";
    text += std::to_string(cut[i]);
  }
  if (cut.size() > named) text += " und " + std::to_string(cut.size() - named) + " weitere";
  return text + " sind";
}

// What reading left out of a stack file, and where the old file stays,
// within room characters where the line numbers allow it.
Text255 ShortenedMessage(std::string_view file, const ReadReport& report, std::string_view side,
                         std::size_t room) {
  for (std::size_t named = kLinesNamed;; --named) {
    Text255 text = "Von " + ShownFileName(file) + " wurde nicht alles gelesen: ";
    if (!report.cut_lines.empty()) {
      text += CutLinesText(report.cut_lines, named) + " l\x84nger als 255 Zeichen";
      if (report.ctrl_z_line != 0) text += "; ";
    }
    if (report.ctrl_z_line != 0) {
      text += "nach dem Strg-Z in Zeile " + std::to_string(report.ctrl_z_line) + " fehlt der Rest";
    }
    text += ". Beim Speichern bleibt die alte Datei als ";
    text += ShownFileName(side).view();
    text += " erhalten.";
    if (text.size() <= room || named == 0) return text;
  }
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

// Opens the index named at the prompt: locks it and finishes a save of it
// that a crash cut off; false, with a box, when it cannot be opened now.
bool ClaimCardIndex(Tui& ui, IndexFiles& files, std::string_view name) {
  const OpenOutcome opened = OpenCardIndex(ui.files, name, IndexAccess::kWrite, files);
  const Text255 shown = DisplayForm(name);
  if (!opened.set_aside.empty()) ShowError(ui, SetAsideMessage(name, opened.set_aside));
  if (opened.foreign_link >= 0) {
    ShowError(ui, Text255("Die Kartei ") + shown.view() +
                      " wird nicht ge\x94"
                      "ffnet: " +
                      ShownFileName(StackFileName(name, opened.foreign_link)).view() +
                      " ist eine Verkn\x81pfung eines anderen Benutzers.");
    return false;
  }
  if (opened.error == kIndexInUse) {
    ShowError(ui, Text255("Die Kartei ") + shown.view() +
                      " ist gerade in einem anderen KIV ge\x94"
                      "ffnet.");
    return false;
  }
  if (opened.error != 0 && opened.finishing) {
    ShowError(ui, Text255("Das unterbrochene Speichern der Kartei ") + shown.view() +
                      " l\x84\xE1t sich nicht beenden: " + ErrorText(opened.error).view());
    return false;
  }
  if (opened.error != 0) {
    ShowError(ui, Text255("Die Kartei ") + shown.view() +
                      " l\x84\xE1t sich nicht \x94"
                      "ffnen: " +
                      ErrorText(opened.error).view());
    return false;
  }
  // No trainer can save there either: nothing to guard.
  if (opened.without_lock) {
    ShowError(ui, Text255("Im Ordner der Kartei ") + shown.view() +
                      " l\x84\xE1t sich keine Datei anlegen; sie wird ohne Sperre ge\x94"
                      "ffnet.");
  }
  return true;
}

}  // namespace

int OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number, OpenMode mode) {
  const std::string name = StackFileName(index_name, number);
  // Only nothing at all is an empty stack: a folder or a link loop there is
  // reported as the open finds it, with the question for another name.
  if (mode == OpenMode::kRead && ui.files.Stat(Cp437ToUtf8(name)).error == kNoSuchFile)
    return kNoSuchFile;
  return OpenTextFile(ui, file, name, mode);
}

void LoadCardIndex(Tui& ui, CardIndex& index, IndexFiles& files) {
  const std::optional<LoadFailure> failure = LoadStacks(
      ui.files, files, index,
      [&](TextFile& file, int n) {
        return OpenStackFile(ui, file, files.name.view(), n, OpenMode::kRead);
      },
      [&](int n, const ReadReport& report) {
        if (report.Shortened()) {
          const std::string name = StackFileName(files.name.view(), n);
          // The rows of the message box above its "Weiter mit Return.", and
          // no scrolling at the line end after the text.
          const TextWindow& w = ui.tk.windows.message;
          const auto room = static_cast<std::size_t>((w.x2 - w.x1 - 1) * (w.y2 - w.y1 - 2) - 1);
          ShowError(ui, ShortenedMessage(name, report, SideFileName(ui.files, name), room));
        }
        for (const std::string& line : report.lines_without_tab) {
          if (ShowMissingTab(ui, line)) break;
        }
      });
  if (failure) AbortProgram(failure->error);
}

std::optional<SaveFailure> WriteCardIndex(Tui& ui, CardIndex& index, IndexFiles& files) {
  const StackMask changed = ChangedStackFiles(ui.files, files);
  int first = -1;
  for (int n = kStackCount - 1; n >= 0; --n)
    if (changed[n]) first = n;
  if (first >= 0) {
    if (!AskYesNo(ui, ChangedMessage(ui.files, files, changed), /*propose_yes=*/false).yes) {
      SaveFailure declined{first, 0, {}};
      declined.changed_elsewhere = true;
      return declined;
    }
    // The other program's version stays, as a side file.
    for (int n = 0; n < kStackCount; ++n) {
      if (changed[n] && FileExists(ui, StackFileName(files.name.view(), n)))
        files.keep_original[n] = true;
    }
  }
  const SaveOutcome outcome = SaveStacks(ui.files, index, files, [&](TextFile& file, int n) {
    return OpenStackFile(ui, file, files.name.view(), n, OpenMode::kWrite);
  });
  if (!outcome.set_aside.empty())
    ShowError(ui, SetAsideMessage(files.name.view(), outcome.set_aside));
  return outcome.failure;
}

std::optional<SaveFailure> WriteCardIndex(Tui& ui, CardIndex& index, IndexFiles& files,
                                          const HistoryScope& history, int& history_error) {
  const SaveOutcome outcome = SaveWithHistory(
      ui.files, index, files, history,
      [&] {
        SaveOutcome saved;
        saved.failure = WriteCardIndex(ui, index, files);
        return saved;
      },
      history_error);
  return outcome.failure;
}

bool SaveCardIndex(Tui& ui, CardIndex& index, IndexFiles& files) {
  const std::optional<SaveFailure> failure = WriteCardIndex(ui, index, files);
  // A save the learner declined needs no box that says so.
  if (failure && !failure->changed_elsewhere)
    ShowError(ui, NotSavedMessage(files.name.view(), *failure));
  return !failure;
}

bool SaveCardIndex(Tui& ui, CardIndex& index, IndexFiles& files, const HistoryScope& history) {
  int history_error = 0;
  const std::optional<SaveFailure> failure =
      WriteCardIndex(ui, index, files, history, history_error);
  if (failure) {
    // A save the learner declined needs no box that says so.
    if (!failure->changed_elsewhere) ShowError(ui, NotSavedMessage(files.name.view(), *failure));
  } else if (history_error != 0) {
    ShowError(ui, HistoryNotWrittenMessage(files, history_error));
  }
  return !failure;
}

Text255 HistoryNotWrittenMessage(const IndexFiles& files, int error) {
  return Text255("Die Kartei ist gespeichert, ihr Lernverlauf ") +
         ShownFileName(HistoryFileName(files.name.view())).view() +
         " aber nicht: " + ErrorText(error).view();
}

Text255 ChangedMessage(FileSystem& fs, const IndexFiles& files, const StackMask& changed) {
  std::string names;
  std::string side;
  int count = 0;
  for (int n = 0; n < kStackCount; ++n) {
    if (!changed[n]) continue;
    const std::string name = StackFileName(files.name.view(), n);
    if (count++ == 0) {
      names = ShownFileName(name).view();
      side = ShownFileName(SideFileName(fs, name)).view();
    }
  }
  if (count > 1) names += " und " + std::to_string(count - 1) + " weitere";
  return Text255(count > 1 ? "Die Dateien " : "Die Datei ") + names +
         (count > 1 ? " wurden" : " wurde") +
         " seit dem Laden von einem anderen Programm ge\x84ndert. Trotzdem speichern? Die andere "
         "Fassung bleibt dann als " +
         side + (count > 1 ? " usw." : "") + " erhalten.";
}

Text255 SetAsideMessage(std::string_view index_name, std::string_view side) {
  return Text255("Die Datei ") + ShownFileName(SaveRecordName(index_name)).view() +
         " nennt nicht nur Dateien der Kartei und wurde nicht ausgef\x81hrt; sie hei\xE1t jetzt " +
         DisplayForm(side).view() + ".";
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
  if (failure.copying) {
    text += Text255("Fehler ") + std::to_string(failure.error) + " beim Kopieren der alten Datei.";
  } else if (failure.changed_elsewhere) {
    text +=
        "Die Datei wurde von einem anderen Programm ge\x84ndert; mit W l\x84\xE1t sich neu "
        "laden.";
  } else if (failure.error != 0) {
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

void ChooseCardIndex(Tui& ui, CardIndex& index, IndexFiles& files, bool starting_up) {
  Console& con = ui.console;
  Windows& w = ui.tk.windows;
  Text255 name;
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
    // A longer name would be cut in the file names, so that stacks would
    // share a file or read another one; an empty one names the files "-0.kiv".
    name = files.name;
    for (;;) {
      const EditResult edit = EditLine(ui, name, 1, {.replace_initial_text = true});
      if (edit.cancelled) {
        if (starting_up) ExitProgram(0);
        name = files.name;
        break;
      }
      name = edit.text;
      const IndexNameFault fault = CheckIndexName(name);
      if (fault == IndexNameFault::kNone) break;
      con.WriteNewLine();
      ErrorLine(ui, fault == IndexNameFault::kEmpty
                        ? std::string("Der Name darf nicht leer sein.")
                        : "Der Name darf h\x94"
                          "chstens " +
                              std::to_string(kIndexNameLimit) + " Zeichen lang sein.");
    }
  } while (!ClaimCardIndex(ui, files, name.view()));
  LoadCardIndex(ui, index, files);
  CloseWindow(ui, w.work);
  ActivateWindow(ui, w.banner, 1, 1, -1, -1);
  con.ClearToLineEnd();
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("Kartei: ");
  con.SetTextAttribute(ui.tk.colours.highlight);
  WriteDisplayForm(con, files.name);
}

void SwitchCardIndex(Tui& ui, CardIndex& index, IndexFiles& files) {
  FreeCardIndex(index);  // the current card goes with its stack
  files.Close();
  ChooseCardIndex(ui, index, files, false);
}

}  // namespace kiv
