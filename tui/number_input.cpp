#include "tui/number_input.h"

#include <initializer_list>
#include <string>

#include "tui/dialogs.h"
#include "tui/line_editor.h"

namespace kiv {

namespace {
constexpr std::size_t kPromptLimit = 72;
constexpr long long kLargestMagnitude = 2147483647;

struct ParsedNumber {
  int status;  // 0 valid, else the position of the first offending character
  long long value;
};

// An optional sign and one or more decimal digits, at most 2147483647 in
// magnitude.
ParsedNumber ParseNumber(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const std::size_t first_digit = i;
  long long magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return {static_cast<int>(i) + 1, 0};
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > kLargestMagnitude) return {static_cast<int>(i) + 1, 0};
  }
  if (i == first_digit) return {static_cast<int>(i) + 1, 0};
  return {0, negative ? -magnitude : magnitude};
}
}  // namespace

void PromptEdit(Tui& ui, std::string_view prompt, Text255& text, std::string_view help) {
  Console& con = ui.console;
  Toolkit& tk = ui.tk;
  EditorSettings& ed = tk.editor;
  con.SetTextAttribute(tk.colours.prompt);
  const int keep_column = ed.field_column;
  const int keep_row = ed.field_row;
  ed.field_column = tk.answer_column;
  con.MoveCursor(1, con.CursorRow());
  con.WriteText(prompt.substr(0, kPromptLimit));
  // The row the prompt ends on: a prompt that wraps takes the field along.
  ed.field_row = con.CursorRow();
  if (tk.answer_column < 1 || tk.answer_column > con.WindowWidth())
    ed.field_column = con.CursorColumn();
  const bool keep_replace = ed.replace_initial_text;
  ed.replace_initial_text = true;
  const Text255 keep_help = ed.help_text;
  ed.help_text = help;
  EditLine(ui, text, 1);
  ed.help_text = keep_help;
  ed.field_column = keep_column;
  ed.field_row = keep_row;
  con.SetTextAttribute(tk.colours.normal);
  con.WriteNewLine();
  ed.replace_initial_text = keep_replace;
}

void ReadNumber(Tui& ui, std::string_view prompt, std::int16_t& value, std::string_view help) {
  Toolkit& tk = ui.tk;
  PushAllowedChars(tk);
  tk.allowed_chars.reset();
  for (char c : {'+', '-', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'})
    tk.allowed_chars.set(static_cast<unsigned char>(c));
  Text255 typed(std::to_string(value));
  int status = 0;
  do {
    PromptEdit(ui, prompt, typed, help);
    if (tk.cancelled) {
      status = 0;
      break;
    }
    const ParsedNumber parsed = ParseNumber(typed);
    long long number = parsed.value;
    status = parsed.status;
    if (status == 0) {
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
    } else {
      ErrorLine(ui, "Das ist keine g\x81ltige Zahleneingabe.");
      value = static_cast<std::int16_t>(tk.number.number_min);
      number = tk.number.number_min;
    }
    const NumberSettings& n = tk.number;
    if (n.number_max >= n.number_min) {
      if (number < n.number_min) {
        status = -1;
        ErrorLine(ui,
                  "Die Eingabe darf nicht kleiner als " + std::to_string(n.number_min) + " sein");
      } else if (number > n.number_max) {
        status = -2;
        ErrorLine(ui,
                  "Die Eingabe darf nicht gr\x94\xE1"
                  "er als " +
                      std::to_string(n.number_max) + " sein");
      }
    }
  } while (status != 0);
  PopAllowedChars(tk);
}

}  // namespace kiv
