#include "app/shell.h"

#include <optional>
#include <string>

#include "app/card_index_files.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "base/program_exit.h"
#include "cards/stack_file.h"
#include "drill/scheduler.h"
#include "matcher/matcher.h"
#include "platform/cp437.h"
#include "tui/dialogs.h"
#include "tui/windows.h"

namespace kiv {

const std::string_view kStartupEscapeTable =
    "#c=\x87 #C=\x80 #n=\xA4 #N=\xA5 #\x84=\x91 #e=\x89 #i=\x8B #o=\x86 #y=\x98 #A=\x8F #E=\x90 "
    "#J=\xF5 #O=\xEA #U=\xEF #?=\xA8 #!=\xAD #I=\xF4 #S=\xE4 #\x8E=\x92 #(=\xEE #d=\xEB #8=\xEC";

namespace {
constexpr std::string_view kVersion = "Version " KIV_VERSION " (2026)";
constexpr int kMatcherAnswerColumn = 50;
// The status after the learner chose to end with the index not saved.
constexpr int kEndedUnsaved = 1;

// An index whose loading was cut off holds only some of its stacks: saving
// it would empty the others' files.
bool FullyLoaded(const CardIndex& index) {
  for (const auto& stack : index.stacks)
    if (!stack) return false;
  return true;
}

// The one line for the normal screen that names the stack not saved.
std::string NotSavedReport(const IndexFiles& files, const SaveFailure& failure) {
  return "KIV: " + Cp437ToUtf8(NotSavedMessage(files.name.view(), failure));
}

// The one line for the normal screen that tells the history was not
// written.
std::string HistoryNotWrittenReport(const Program& p, int error) {
  return "KIV: " + Cp437ToUtf8(HistoryNotWrittenMessage(p.index_files, error));
}

// Proposes "n": a Return typed ahead must not drop the session.
bool EndWithoutSaving(Tui& ui, const Text255& why) {
  constexpr std::string_view kQuestion = "\r\nOhne Speichern beenden?";
  const YesNoAnswer answer =
      AskYesNo(ui, Text255(why.view().substr(0, Text255::kCapacity - kQuestion.size())) + kQuestion,
               /*propose_yes=*/false);
  return answer.yes && !answer.cancelled;
}

// A hang-up or a shutdown keeps the learner's work: the index is saved as
// at a confirmed quit, with no one left to ask, so a stack that cannot be
// written is named on the normal screen instead, and the program ends as
// one that ended unsaved.
[[noreturn]] void SaveAndEnd(Program& p, int code) {
  if (FullyLoaded(p.index)) {
    // A stack file that another program changed is not replaced: this
    // session's version goes beside it.
    int history_error = 0;
    const SaveOutcome saved = SaveWithHistory(
        p.ui.files, p.index, p.index_files, HistoryOf(p),
        [&] {
          return SaveStacks(p.ui.files, p.index, p.index_files,
                            ChangedStackFiles(p.ui.files, p.index_files));
        },
        history_error);
    if (saved.failure)
      throw ProgramExit{kEndedUnsaved, NotSavedReport(p.index_files, *saved.failure)};
    std::string report;
    if (!saved.set_aside.empty()) {
      report = "KIV: " + Cp437ToUtf8(SetAsideMessage(p.index_files.name.view(), saved.set_aside));
    }
    for (int n = 0; n < kStackCount; ++n) {
      if (saved.beside[n].empty()) continue;
      if (!report.empty()) report += '\n';
      report += "KIV: " + Cp437ToUtf8(StackFileName(p.index_files.name.view(), n)) +
                " wurde von einem anderen Programm ge\xC3\xA4ndert; die Fassung dieser Sitzung "
                "steht in " +
                Cp437ToUtf8(saved.beside[n]) + ".";
    }
    if (history_error != 0) {
      if (!report.empty()) report += '\n';
      report += HistoryNotWrittenReport(p, history_error);
    }
    if (!report.empty()) throw ProgramExit{code, report};
  }
  ExitProgram(code);
}
}  // namespace

void InitialiseServices(Program& p) {
  // Console first; it is ready from construction. Then the key reader:
  // from now on Ctrl-C at a key read ends the program.
  p.toolkit.break_exits = true;
  ToolkitDefaults(p.toolkit);
  // The matcher's own defaults run after the toolkit's, and with them the
  // answer column that goes with the matcher replaces the toolkit's.
  InitMatcher(p.matcher);
  p.toolkit.answer_column = kMatcherAnswerColumn;
}

void StartUp(Program& p) {
  Tui& ui = p.ui;
  Console& con = p.console;
  con.SetWindow(1, 1, kScreenColumns, kScreenRows);
  con.SetBackground(0);
  con.ClearWindow();
  TextWindow& banner = ui.tk.windows.banner;
  OpenWindow(ui, banner);
  con.WriteText("KIV = Kivado");
  con.WriteNewLine();
  SaveCursor(ui, banner);
  con.WriteText(kVersion);
  ConfigureMatcher(p.matcher);
  // The program's values (the index name, the choice, the options, the entry
  // count) start as Program sets them up.
  ui.tk.editor.replace_initial_text = false;
  ui.tk.allowed_chars.reset();
  for (int c = 32; c <= 255; ++c) ui.tk.allowed_chars.set(static_cast<std::size_t>(c));
  ChooseCardIndex(ui, p.index, p.index_files, /*starting_up=*/true);
  ClearSelection(p.index);
  ApplyStartupFolding(p.matcher);
  ui.tk.editor.escape_table = kStartupEscapeTable;
}

void Dispatch(Program& p) {
  const Command* command = FindCommand(p.choice);
  if (command == nullptr) {
    ShowError(p.ui, "Mit dieser Antwort kann ich nichts anfangen.");
  } else if (command->run != nullptr) {
    command->run(p);
  }
}

bool RunCycle(Program& p) {
  p.prev_choice = p.choice;
  std::array<Count, kStackCount> sizes;
  for (int n = 0; n < kStackCount; ++n) sizes[n] = p.index.stacks[n]->size;
  p.choice =
      static_cast<std::uint8_t>(ChooseNextStack(sizes, p.input_mode, static_cast<char>(p.choice)));
  MainMenu(p);
  Dispatch(p);
  return p.choice == key::kEsc.code && QuitQuestion(p.ui);
}

void ShutDown(Program& p) {
  int history_error = 0;
  const std::optional<SaveFailure> failure =
      WriteCardIndex(p.ui, p.index, p.index_files, HistoryOf(p), history_error);
  if (failure && !EndWithoutSaving(p.ui, NotSavedMessage(p.index_files.name.view(), *failure)))
    return;
  Console& con = p.console;
  con.SetTextMode();
  con.SetWindow(1, 1, kScreenColumns, kScreenRows - 1);
  con.SetTextAttribute(7);
  if (failure) throw ProgramExit{kEndedUnsaved, NotSavedReport(p.index_files, *failure)};
  if (history_error != 0) throw ProgramExit{0, HistoryNotWrittenReport(p, history_error)};
  ExitProgram(0);
}

void RunProgram(Program& p) {
  InitialiseServices(p);
  // The process ends without destroying the program: the lock goes here.
  struct CloseAtEnd {
    IndexFiles& files;
    ~CloseAtEnd() {
      try {
        files.Close();
      } catch (...) {  // a test's file services may throw at any step
      }
    }
  } const close_at_end{p.index_files};
  try {
    StartUp(p);
    for (;;) {
      while (!RunCycle(p)) {
      }
      ShutDown(p);
    }
  } catch (const ProgramExit& e) {
    if (!e.save_first) throw;
    SaveAndEnd(p, e.code);
  }
}

}  // namespace kiv
