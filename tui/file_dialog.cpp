/*
 * Opens a text file in a loop that ends with an open file or with Esc. Each pass completes the
 * current name, tries it, reports a failure where the mode calls for it, and then either falls
 * back from appending to writing or asks for another name. The first name stays unchanged
 * throughout, since it supplies both the default extension and the prompt's proposal.
 */
#include "tui/file_dialog.h"

#include "base/program_exit.h"
#include "platform/path.h"
#include "tui/keys.h"
#include "tui/line_editor.h"

namespace kiv {

namespace {
constexpr std::size_t kNameLimit = 79;

Text255 CutName(std::string_view name) {
  return Text255(name.substr(0, kNameLimit));
}
}  // namespace

int OpenTextFile(Tui& ui, TextFile& file, std::string_view name, OpenMode mode) {
  Console& con = ui.console;
  const Text255 first = CutName(name);
  const std::string extension = SplitPath(first).extension;
  Text255 current = first;
  for (;;) {
    // The dot is looked for in the whole name, folders included, so "..\cards" counts as complete
    // and gets no extension.
    if (current.view().find('.') == std::string_view::npos) current = CutName(current + extension);
    const int code = file.Open(current, mode);
    if (code == 0) return 0;
    // A missing file is no error when reading (the learner is simply asked
    // for another name) nor when appending; a missing folder when writing is.
    if ((code != kNoSuchFile || mode == OpenMode::kWrite) && mode != OpenMode::kAppend) {
      Beep(con, tone::kFileErrorHigh);
      Beep(con, tone::kFileErrorLow);
      con.WriteText("Fehler ");
      con.WriteInt(code);
      con.WriteText(
          " beim \x99"
          "ffnen von Datei ");
      WriteDisplayForm(con, ExpandPath(ui.files, current));
      con.WriteNewLine();
    }
    // This branch runs at most once: mode is now kWrite, so a second failure is reported and
    // prompted for.
    if (mode == OpenMode::kAppend) {
      mode = OpenMode::kWrite;
      current = first;
      continue;
    }
    const bool reading = mode == OpenMode::kRead;
    const EditResult edited =
        PromptEdit(ui, reading ? "Eingabe-Datei-Name" : "Ausgabe-Datei-Name", first, "");
    if (edited.cancelled) {
      if (reading) AbortProgram(code);
      return code;
    }
    current = CutName(edited.text);
  }
}

bool FileExists(FileSystem& fs, std::string_view name) {
  return FindFile(fs, name);
}
bool FileExists(Tui& ui, std::string_view name) {
  return FindFile(ui.files, name);
}

}  // namespace kiv
