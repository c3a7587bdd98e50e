/*
 * Binds the field editor to ReadCharCode as its code reader, so that F7 works in each input
 * started through these functions.
 */
#include "tui/line_editor.h"

#include "tui/number_input.h"

namespace kiv {

EditResult EditLine(Tui& ui, const Text255& text, int start, const EditLineOptions& options) {
  return EditField(ui, text, start, options, ReadCharCode);
}

EditResult PromptEdit(Tui& ui, std::string_view prompt, const Text255& text,
                      std::string_view help) {
  return PromptField(ui, prompt, text, help, ReadCharCode);
}

}  // namespace kiv
