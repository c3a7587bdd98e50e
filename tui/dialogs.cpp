#include "tui/dialogs.h"

#include <initializer_list>

#include "tui/windows.h"

namespace kiv {

namespace {
constexpr std::size_t kPromptLimit = 72;
constexpr KeyCode kNoDefault = key::kEnter;

CharSet YesNoKeys() {
  CharSet s;
  for (char c : {'0', '1', 'J', 'N', 'Y', 'j', 'n', 'y'}) s.set(static_cast<unsigned char>(c));
  return s;
}

bool IsYes(KeyCode k) {
  return k == '1' || k == 'J' || k == 'Y';
}

// The key that Enter stands for: x when the prompt ends in "[x]".
KeyCode DefaultKey(std::string_view prompt) {
  const std::size_t n = prompt.size();
  if (n >= 3 && prompt[n - 3] == '[' && prompt[n - 1] == ']')
    return static_cast<KeyCode>(prompt[n - 2]);
  return kNoDefault;
}
}  // namespace

void ShowMessage(Tui& ui, std::string_view title, std::string_view text) {
  TextWindow& w = ui.tk.windows.message;
  SetTitle(w, title);
  OpenWindow(ui, w);
  Console& con = ui.console;
  con.WriteText(text);
  con.WriteNewLine();
  con.MoveCursor(1, w.y2 - w.y1 - 1);
  con.WriteText("Weiter mit Return.");
  while (ReadKey(ui) != key::kEnter) {
  }
}

void ShowError(Tui& ui, std::string_view text) {
  ShowMessage(ui, " Fehler ", text);
}

bool AskYesNo(Tui& ui, std::string_view question) {
  TextWindow& w = ui.tk.windows.message;
  SetTitle(w, " Frage ");
  OpenWindow(ui, w);
  ui.console.WriteText(question);
  ui.console.WriteNewLine();
  return YesNoDefaultPrompt(ui, "(j/n): ", true, "");
}

KeyCode ChoicePrompt(Tui& ui, std::string_view prompt, std::string_view help) {
  Console& con = ui.console;
  Toolkit& tk = ui.tk;
  prompt = prompt.substr(0, kPromptLimit);
  tk.cancelled = false;
  con.SetTextAttribute(tk.colours.prompt);
  con.WriteText(prompt);
  const KeyCode default_key = DefaultKey(prompt);
  KeyCode k = 0;
  do {
    // Ignored by the console when the column lies outside the window: the
    // answer then follows the prompt directly.
    con.MoveCursor(tk.answer_column, con.CursorRow());
    con.SetTextAttribute(tk.colours.highlight);
    k = ReadKey(ui);
    if (k == key::kEnter) {
      k = default_key;
    } else if (k == key::kF1) {
      con.SetTextAttribute(tk.colours.normal);
      con.WriteNewLine();
      con.WriteText(help);
      con.WriteNewLine();
      con.WriteText(" F1  --> diese Info ");
      con.WriteNewLine();
    } else if (k == key::kEsc) {
      tk.cancelled = true;
    } else if (!tk.allowed_chars.test(k)) {
      Beep(con, tone::kRefused);
    }
  } while (!tk.allowed_chars.test(k));
  con.WriteChar(k);
  con.WriteNewLine();
  con.SetTextAttribute(tk.colours.normal);
  return k;
}

bool YesNoPrompt(Tui& ui, std::string_view prompt, std::string_view help) {
  Toolkit& tk = ui.tk;
  PushAllowedChars(tk);
  tk.allowed_chars = YesNoKeys();
  const bool yes = IsYes(UpperCase(ChoicePrompt(ui, prompt, help)));
  ui.console.SetTextAttribute(tk.colours.normal);
  PopAllowedChars(tk);
  return yes;
}

bool YesNoDefaultPrompt(Tui& ui, std::string_view prompt, bool default_yes, std::string_view help) {
  Toolkit& tk = ui.tk;
  PushAllowedChars(tk);
  bool answer = default_yes;
  CharSet extra;
  if (default_yes) extra.set(key::kEnter).set(key::kEsc);
  tk.allowed_chars = YesNoKeys() | extra;
  tk.allowed_chars.set(key::kShiftF10);
  std::string full(prompt);
  full += default_yes ? " [j]" : " [n]";
  const KeyCode k = UpperCase(ChoicePrompt(ui, full, help));
  if (IsYes(k) || extra.test(k)) {
    answer = true;
  } else if (k == key::kShiftF10) {
    ui.console.SetTextAttribute(tk.colours.normal);
    ui.console.ClearWindow();
  } else {
    answer = false;
  }
  ui.console.SetTextAttribute(tk.colours.normal);
  PopAllowedChars(tk);
  return answer;
}

KeyCode PressAnyKey(Tui& ui) {
  Console& con = ui.console;
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("weiter --> irgendeine Taste ");
  const KeyCode k = ReadKey(ui);
  con.DeleteLine();
  con.MoveCursor(1, con.CursorRow());
  return k;
}

void ErrorLine(Tui& ui, std::string_view text) {
  Console& con = ui.console;
  const std::uint8_t keep = con.TextAttribute();
  con.SetTextAttribute(ui.tk.colours.error);
  con.ClearToLineEnd();
  con.WriteText(text);
  con.WriteNewLine();
  con.SetTextAttribute(keep);
}

void PushAllowedChars(Toolkit& tk) {
  if (tk.allowed_depth < static_cast<int>(tk.allowed_stack.size()))
    tk.allowed_stack[static_cast<std::size_t>(tk.allowed_depth)] = tk.allowed_chars;
  ++tk.allowed_depth;
}

void PopAllowedChars(Toolkit& tk) {
  if (tk.allowed_depth <= 0) return;
  --tk.allowed_depth;
  if (tk.allowed_depth < static_cast<int>(tk.allowed_stack.size()))
    tk.allowed_chars = tk.allowed_stack[static_cast<std::size_t>(tk.allowed_depth)];
}

bool QuitQuestion(Tui& ui) {
  const bool yes = AskYesNo(ui,
                            "Willst Du das Programm\r\ntats\x84"
                            "chlich beenden?");
  return yes && !ui.tk.cancelled;
}

}  // namespace kiv
