#pragma once
// Fixed framed windows. Activating one makes (part of) its rectangle the
// console's output window and its colours the toolkit's.

#include <string_view>

#include "tui/text_window.h"

namespace kiv {

struct Tui;

void ActivateWindow(Tui& ui, TextWindow& w, int dx1, int dy1, int dx2, int dy2);
void OpenWindow(Tui& ui, TextWindow& w);
void SaveCursor(Tui& ui, TextWindow& w);
void CloseWindow(Tui& ui, TextWindow& w);
void WriteFramedLine(Tui& ui, std::string_view text, TextWindow& w);
void DrawDivider(Tui& ui, int row, TextWindow& w);
// A divider on the row the cursor stands on, whatever part of the window is
// active.
void DrawDividerAtCursor(Tui& ui, TextWindow& w);
// Sets a title, cut to 78 characters.
void SetTitle(TextWindow& w, std::string_view title);

}  // namespace kiv
