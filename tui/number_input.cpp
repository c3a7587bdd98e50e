/*
 * Reads a whole number by running an edit field until its text parses and lies within the bounds.
 * The parser reports a status, the bounds check may replace it, and the loop repeats while it is
 * not 0. The character code input is the same loop with fixed bounds.
 */
#include "tui/number_input.h"

#include <initializer_list>
#include <string>

#include "tui/dialogs.h"
#include "tui/field_editor.h"

namespace kiv {

namespace {
constexpr long long kLargestMagnitude = 2147483647;
constexpr std::int16_t kProposedCode = 159;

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
    // Checked after each digit, so magnitude cannot overflow however long the text is: 2147483648
    // stops at its tenth digit with status 10.
    if (magnitude > kLargestMagnitude) return {static_cast<int>(i) + 1, 0};
  }
  // No digit at all is a fault too: an empty text gives 1, a lone "-" gives 2.
  if (i == first_digit) return {static_cast<int>(i) + 1, 0};
  return {0, negative ? -magnitude : magnitude};
}

CharSet SignsAndDigits() {
  CharSet s;
  for (char c : {'+', '-', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'})
    s.set(static_cast<unsigned char>(c));
  return s;
}
}  // namespace

NumberResult ReadNumber(Tui& ui, std::string_view prompt, std::int16_t initial, NumberBounds bounds,
                        std::string_view help) {
  const AllowedCharsScope digits(ui.tk, SignsAndDigits());
  Text255 typed(std::to_string(initial));
  std::int16_t value = initial;
  int status = 0;
  do {
    // The field has no code entry: F7 would be refused under the digits
    // anyway, and the code entry reads its code with this very function.
    const EditResult edit = PromptField(ui, prompt, typed, help, nullptr);
    if (edit.cancelled) return {value, true};
    typed = edit.text;
    const ParsedNumber parsed = ParseNumber(typed);
    long long number = parsed.value;
    status = parsed.status;
    if (status == 0) {
      // Typing 40000 without bounds therefore gives -25536.
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
    } else {
      ErrorLine(ui, "Das ist keine g\x81ltige Zahleneingabe.");
      // With number at min the check below adds no second error line, and status stays nonzero, so
      // the prompt returns. Esc there gives this value.
      value = static_cast<std::int16_t>(bounds.min);
      number = bounds.min;
    }
    if (bounds.max >= bounds.min) {
      if (number < bounds.min) {
        status = -1;
        ErrorLine(ui, "Die Eingabe darf nicht kleiner als " + std::to_string(bounds.min) + " sein");
      } else if (number > bounds.max) {
        status = -2;
        ErrorLine(ui,
                  "Die Eingabe darf nicht gr\x94\xE1"
                  "er als " +
                      std::to_string(bounds.max) + " sein");
      }
    }
  } while (status != 0);
  return {value, false};
}

std::optional<std::uint8_t> ReadCharCode(Tui& ui) {
  const NumberResult code =
      ReadNumber(ui, "Gib den ASCII-Code ein", kProposedCode, NumberBounds{1, 255}, "");
  if (code.cancelled) return std::nullopt;
  // The bounds keep an accepted code within 1 to 255, so the cast loses nothing.
  return static_cast<std::uint8_t>(code.value);
}

}  // namespace kiv
