#include "cards/stack_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/program_exit.h"
#include "tui/dialogs.h"
#include "tui/file_dialog.h"
#include "tui/line_editor.h"
#include "tui/windows.h"

namespace kiv {

namespace {

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kQuestionShown = 20;

// How many TABs the card's line takes: two, as the format has them; where
// that would pass 255 characters, an empty remark and then an empty answer
// go without their TAB, which reads back the same (a line the reader cut
// thus keeps fitting). -1 when no form fits.
int LineTabs(std::string_view question, std::string_view answer, std::string_view remark) {
  const std::size_t n = question.size() + answer.size() + remark.size();
  if (n + 2 <= kCardLineCapacity) return 2;
  if (!remark.empty()) return -1;
  if (n + 1 <= kCardLineCapacity) return 1;
  if (answer.empty() && n <= kCardLineCapacity) return 0;
  return -1;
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

std::size_t CardLineLength(std::string_view question, std::string_view answer,
                           std::string_view remark) {
  return question.size() + answer.size() + remark.size() + 2;
}

std::size_t CardLineRoom(std::string_view question, std::string_view answer,
                         std::string_view remark) {
  const std::size_t used = CardLineLength(question, answer, remark);
  return used < kCardLineCapacity ? kCardLineCapacity - used : 0;
}

CharSet CardTextForbidden(CardField field) {
  CharSet s;
  s.set(static_cast<std::size_t>(kCr));
  s.set(static_cast<std::size_t>(kCtrlZ));
  if (field != CardField::kRemark) s.set(static_cast<std::size_t>(kTab));
  return s;
}

bool CardLineReadsBack(std::string_view question, std::string_view answer,
                       std::string_view remark) {
  if (LineTabs(question, answer, remark) < 0) return false;
  // Every card passes through here when it is saved: memchr scans fast.
  auto holds = [](std::string_view text, char c) {
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
  };
  for (std::string_view text : {question, answer, remark})
    if (holds(text, kCr) || holds(text, kCtrlZ)) return false;
  return !holds(question, kTab) && !holds(answer, kTab);
}

std::string StackFileName(std::string_view index_name, int number) {
  std::string name(index_name);
  name += '-';
  name += static_cast<char>('0' + number);
  name += ".kiv";
  return name;
}

bool OpenStackFile(Tui& ui, TextFile& file, std::string_view index_name, int number,
                   OpenMode mode) {
  const std::string name = StackFileName(index_name, number);
  if (mode == OpenMode::kRead && !FileExists(ui, name)) return false;
  OpenTextFile(ui, file, name, mode);
  return true;
}

CardTexts SplitCardLine(std::string_view v) {
  CardTexts t;
  const std::size_t t1 = v.find(kTab);
  if (t1 == std::string_view::npos) {
    t.question = v;
    return t;
  }
  t.has_tab = true;
  t.question = v.substr(0, t1);
  const std::string_view rest = v.substr(t1 + 1);
  const std::size_t t2 = rest.find(kTab);
  if (t2 == std::string_view::npos) {
    t.answer = rest;
  } else {
    t.answer = rest.substr(0, t2);
    t.remark = rest.substr(t2 + 1);
  }
  return t;
}

Text255 MissingTabMessage(const Text255& line) {
  return Text255("Die Zeile ") + DisplayForm(line).view() +
         " enh\x84lt keine \x9A"
         "bersetzung (Tabulator fehlt!).";
}

Card* ReadCard(Tui& ui, TextFile& file, Stack& stack) {
  Text255 line;
  if (const int rc = file.ReadLine(line)) AbortProgram(rc);
  const CardTexts t = SplitCardLine(line);
  if (!t.has_tab) ShowError(ui, MissingTabMessage(line));
  return MakeCard(stack, t.question, t.answer, t.remark);
}

bool WriteCard(TextFile& file, const Card& card) {
  const std::string_view q = HeapTextView(card.question);
  const std::string_view a = HeapTextView(card.answer);
  const std::string_view r = HeapTextView(card.remark);
  if (!CardLineReadsBack(q, a, r)) return false;
  const int tabs = LineTabs(q, a, r);
  char line[kCardLineCapacity];
  char* p = std::copy(q.begin(), q.end(), line);
  if (tabs >= 1) {
    *p++ = kTab;
    p = std::copy(a.begin(), a.end(), p);
  }
  if (tabs == 2) {
    *p++ = kTab;
    p = std::copy(r.begin(), r.end(), p);
  }
  if (const int rc = file.WriteLine(std::string_view(line, static_cast<std::size_t>(p - line))))
    AbortProgram(rc);
  return true;
}

std::unique_ptr<Stack> LoadStack(Tui& ui, std::string_view index_name, int number) {
  std::unique_ptr<Stack> stack = MakeStack(static_cast<std::uint8_t>(number));
  TextFile file(ui.files);
  if (OpenStackFile(ui, file, index_name, number, OpenMode::kRead)) {
    while (!file.AtEnd()) ReadCard(ui, file, *stack);
    if (const int rc = file.Close()) AbortProgram(rc);
  }
  return stack;
}

void SaveStack(Tui& ui, std::string_view index_name, Stack& stack) {
  TextFile file(ui.files);
  OpenStackFile(ui, file, index_name, stack.number, OpenMode::kWrite);
  if (!file.IsOpen()) {
    ShowError(ui, NotSavedMessage(index_name, stack.number) + ".");
    return;
  }
  const Card* unwritable = nullptr;
  ForEachCard(stack, [&](const Card& card) {
    if (!WriteCard(file, card) && unwritable == nullptr) unwritable = &card;
  });
  if (unwritable != nullptr) {
    file.Discard();
    // Enough of the question to find the card, so that the box keeps the
    // stack's name in view.
    const std::string_view q = HeapTextView(unwritable->question);
    const bool cut = q.size() > kQuestionShown;
    ShowError(ui, NotSavedMessage(index_name, stack.number) + ": Die Karte \"" +
                      DisplayForm(q.substr(0, kQuestionShown)).view() + (cut ? "...\"" : "\"") +
                      " pa\xE1t nicht in eine Zeile.");
    return;
  }
  if (const int rc = file.Close()) AbortProgram(rc);
}

void SaveCardIndex(Tui& ui, CardIndex& index) {
  for (auto& stack : index.stacks) SaveStack(ui, index.index_name, *stack);
}

void FreeCardIndex(CardIndex& index) {
  for (auto& stack : index.stacks) stack.reset();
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

void SwitchCardIndex(Tui& ui, CardIndex& index, Card*& current_card) {
  FreeCardIndex(index);
  current_card = nullptr;  // it was freed with its stack
  ChooseCardIndex(ui, index, false);
}

}  // namespace kiv
