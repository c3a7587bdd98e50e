/*
 * Asks and reports through the console, either in the message window or at the cursor of the
 * active one. The yes/no functions narrow the toolkit's allowed characters, let ChoicePrompt wait
 * for a key and turn that key into an answer. ChoicePrompt reads the allowed characters at each
 * key, so they must be set before the call. Esc is reported apart from the answer, and callers
 * have to check both.
 */
#include "tui/dialogs.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "tui/windows.h"

namespace kiv {

namespace {
constexpr std::size_t kPromptLimit = 72;
// Enter stands for itself when the prompt names no default, so it ends the prompt only where the
// allowed characters hold it.
constexpr Key kNoDefault = key::kEnter;

CharSet YesNoKeys() {
  CharSet s;
  for (char c : {'0', '1', 'J', 'N', 'Y', 'j', 'n', 'y'}) s.set(static_cast<unsigned char>(c));
  return s;
}

// Knows capitals only; callers pass the key through UpperCase first.
bool IsYes(Key k) {
  return k == Key::Char('1') || k == Key::Char('J') || k == Key::Char('Y');
}

// The key that Enter stands for: x when the prompt ends in "[x]".
Key DefaultKey(std::string_view prompt) {
  const std::size_t n = prompt.size();
  if (n >= 3 && prompt[n - 3] == '[' && prompt[n - 1] == ']')
    return Key::Char(static_cast<KeyCode>(prompt[n - 2]));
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
  // The rows inside the frame number y2 - y1 - 1: a box from row 14 to row 20 has 5, so the line
  // goes on row 5.
  con.MoveCursor(1, w.y2 - w.y1 - 1);
  con.WriteText("Weiter mit Return.");
  while (ReadKey(ui) != key::kEnter) {
  }
}

void ShowError(Tui& ui, std::string_view text) {
  ShowMessage(ui, " Fehler ", text);
}

KeyChoice ChoicePrompt(Tui& ui, std::string_view prompt, std::string_view help,
                       std::initializer_list<Key> keys) {
  Console& con = ui.console;
  Toolkit& tk = ui.tk;
  // The cut comes before DefaultKey, so a closing "[x]" beyond character 72 gives no default.
  prompt = prompt.substr(0, kPromptLimit);
  con.SetTextAttribute(tk.colours.prompt);
  con.WriteText(prompt);
  const Key default_key = DefaultKey(prompt);
  // Extended keys count only when listed in keys; their codes are not looked up among the allowed
  // characters.
  auto accepted = [&](Key k) {
    if (!k.extended) return tk.allowed_chars.test(k.code);
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  KeyChoice choice;
  do {
    // Ignored by the console when the column lies outside the window: the
    // answer then follows the prompt directly.
    con.MoveCursor(tk.answer_column, con.CursorRow());
    con.SetTextAttribute(tk.colours.highlight);
    choice.key = ReadKey(ui);
    if (choice.key == key::kEnter) {
      // Without a default, an Enter that is not allowed is ignored without a beep.
      choice.key = default_key;
    } else if (choice.key == key::kF1) {
      con.SetTextAttribute(tk.colours.normal);
      con.WriteNewLine();
      con.WriteText(help);
      con.WriteNewLine();
      con.WriteText(" F1  --> diese Info ");
      con.WriteNewLine();
    } else if (choice.key == key::kEsc) {
      // The mark stays set: where Esc is not accepted the loop goes on, and the key that ends it
      // is returned with cancelled true.
      choice.cancelled = true;
    } else if (!accepted(choice.key)) {
      Beep(con, tone::kRefused);
    }
  } while (!accepted(choice.key));
  con.WriteChar(choice.key.code);
  con.WriteNewLine();
  con.SetTextAttribute(tk.colours.normal);
  return choice;
}

YesNoAnswer YesNoPrompt(Tui& ui, std::string_view prompt, std::string_view help) {
  const AllowedCharsScope yes_no(ui.tk, YesNoKeys());
  const KeyChoice choice = ChoicePrompt(ui, prompt, help);
  ui.console.SetTextAttribute(ui.tk.colours.normal);
  return {IsYes(UpperCase(choice.key)), choice.cancelled};
}

YesNoAnswer YesNoDefaultPrompt(Tui& ui, std::string_view prompt, bool default_yes,
                               std::string_view help) {
  Toolkit& tk = ui.tk;
  CharSet extra;
  // Allowing Esc lets it end the prompt as a yes. Enter is normally replaced by the "j" in
  // brackets, but if the 72-character cut removes that, it arrives as itself and still means yes.
  // With default no, neither is added.
  if (default_yes) extra.set(key::kEnter.code).set(key::kEsc.code);
  const AllowedCharsScope yes_no(tk, YesNoKeys() | extra);
  std::string full(prompt);
  full += default_yes ? " [j]" : " [n]";
  const KeyChoice choice = ChoicePrompt(ui, full, help, {key::kShiftF10});
  const Key k = UpperCase(choice.key);
  // Starts from the default, which the Shift-F10 branch leaves as it is.
  YesNoAnswer answer{default_yes, choice.cancelled};
  if (IsYes(k) || (!k.extended && extra.test(k.code))) {
    answer.yes = true;
  } else if (k == key::kShiftF10) {
    ui.console.SetTextAttribute(tk.colours.normal);
    ui.console.ClearWindow();
  } else {
    answer.yes = false;
  }
  ui.console.SetTextAttribute(tk.colours.normal);
  return answer;
}

YesNoAnswer AskYesNo(Tui& ui, std::string_view question, bool propose_yes) {
  TextWindow& w = ui.tk.windows.message;
  SetTitle(w, " Frage ");
  OpenWindow(ui, w);
  ui.console.WriteText(question);
  ui.console.WriteNewLine();
  return YesNoDefaultPrompt(ui, "(j/n): ", propose_yes, "");
}

// The prompt is 28 characters long, so the window must be wider than that: DeleteLine removes just
// the cursor's row, and a wrapped prompt would leave its first part behind.
Key PressAnyKey(Tui& ui) {
  Console& con = ui.console;
  con.SetTextAttribute(ui.tk.colours.normal);
  con.WriteText("weiter --> irgendeine Taste ");
  const Key k = ReadKey(ui);
  con.DeleteLine();
  con.MoveCursor(1, con.CursorRow());
  return k;
}

void ErrorLine(Tui& ui, std::string_view text) {
  Console& con = ui.console;
  const std::uint8_t keep = con.TextAttribute();
  con.SetTextAttribute(ui.tk.colours.error);
  // Clears in the error colour first, so the rest of the row is coloured beyond the end of the
  // text.
  con.ClearToLineEnd();
  con.WriteText(text);
  con.WriteNewLine();
  con.SetTextAttribute(keep);
}

bool QuitQuestion(Tui& ui) {
  const YesNoAnswer answer = AskYesNo(ui,
                                      "Willst Du das Programm\r\ntats\x84"
                                      "chlich beenden?",
                                      /*propose_yes=*/true);
  // With yes proposed, Esc comes back as yes and cancelled; the second test is what turns it into
  // a no.
  return answer.yes && !answer.cancelled;
}

}  // namespace kiv
