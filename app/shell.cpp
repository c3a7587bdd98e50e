#include "app/shell.h"

#include "app/card_index_files.h"
#include "app/commands.h"
#include "app/main_menu.h"
#include "base/program_exit.h"
#include "drill/scheduler.h"
#include "matcher/matcher.h"
#include "tui/dialogs.h"
#include "tui/windows.h"

namespace kiv {

const std::string_view kStartupEscapeTable =
    "#c=\x87 #C=\x80 #n=\xA4 #N=\xA5 #\x84=\x91 #e=\x89 #i=\x8B #o=\x86 #y=\x98 #A=\x8F #E=\x90 "
    "#J=\xF5 #O=\xEA #U=\xEF #?=\xA8 #!=\xAD #I=\xF4 #S=\xE4 #\x8E=\x92 #(=\xEE #d=\xEB #8=\xEC";

namespace {
constexpr std::string_view kVersion = "Version " KIV_VERSION " (2026)";
constexpr int kMatcherAnswerColumn = 50;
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
  p.starting_up = true;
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
  p.index.index_name = "dp";
  p.new_entry_count = 0;
  p.choice = key::kEsc.code;
  p.index.current_stack = 0;
  p.input_mode = "A#?:";
  ui.tk.editor.replace_initial_text = false;
  ui.tk.allowed_chars.reset();
  for (int c = 32; c <= 255; ++c) ui.tk.allowed_chars.set(static_cast<std::size_t>(c));
  ChooseCardIndex(ui, p.index, p.starting_up);
  ClearSelection(p.index);
  ApplyStartupFolding(p.matcher);
  ui.tk.editor.escape_table = kStartupEscapeTable;
  p.starting_up = false;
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
  SaveCardIndex(p.ui, p.index);
  Console& con = p.console;
  con.SetTextMode();
  con.SetWindow(1, 1, kScreenColumns, kScreenRows - 1);
  con.SetTextAttribute(7);
  ExitProgram(0);
}

void RunProgram(Program& p) {
  InitialiseServices(p);
  StartUp(p);
  while (!RunCycle(p)) {
  }
  ShutDown(p);
}

}  // namespace kiv
