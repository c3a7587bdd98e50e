#include "tui/line_editor.h"

#include <algorithm>
#include <cstdint>

#include "tui/number_input.h"

namespace kiv {

namespace {
constexpr int kCapacity = static_cast<int>(Text255::kCapacity);
constexpr int kScrollMargin = 4;
constexpr int kWordStep = 6;
constexpr int kRecallSlots = 3;
constexpr std::int16_t kProposedCode = 159;
// Escape table entries: two key characters, "=", the result, one blank.
constexpr std::size_t kEntryStride = 5;

void UpperCaseText(Text255& t) {
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>(UpperCase(t.byte(i)));
}
}  // namespace

std::uint8_t DisplayChar(std::uint8_t c) {
  switch (c) {
    case 7:
    case 8:
    case 13:
    case 27:
    case 127:
      return 0xB1;
    case 10:
      return 0x14;
    default:
      return c;
  }
}

Text255 DisplayForm(std::string_view text) {
  Text255 out(text);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(DisplayChar(out.byte(i)));
  return out;
}

void WriteDisplayForm(Console& console, std::string_view text) {
  for (char c : text) console.WriteChar(DisplayChar(static_cast<std::uint8_t>(c)));
}

LineEditor::LineEditor(Tui& ui, Text255& text, int start) : ui_(ui), text_(text), entry_(text) {
  EditorSettings& ed = ui.tk.editor;
  Console& con = ui.console;
  x_ = ed.field_column;
  y_ = ed.field_row;
  if (text.empty()) ed.insert_mode = true;
  if (x_ < 0) x_ = con.CursorColumn();
  if (y_ < 0) y_ = con.CursorRow();
  // A field outside the window would draw nowhere; keep it inside.
  x_ = std::clamp(x_, 1, con.WindowWidth());
  y_ = std::clamp(y_, 1, con.WindowHeight());
  width_ = std::clamp(std::min(ed.field_width, con.WindowWidth() - x_), 0, kCapacity);
  ui.tk.cancelled = false;
  pos_ = start;
  Redraw();
}

bool LineEditor::Step() {
  EditorSettings& ed = ui_.tk.editor;
  KeyCode k = ReadKey(ui_);
  if (ed.upper_case_input) k = UpperCase(k);
  if (!ui_.tk.allowed_chars.test(k) && !ed.edit_keys.test(k)) {
    Beep(ui_.console, tone::kRefused);
  } else {
    Act(k);
  }
  if (!ed.insert_mode && static_cast<int>(text_.size()) < pos_)
    Place(static_cast<int>(text_.size()));
  if (done_ || ui_.tk.cancelled) {
    ui_.console.SetCursorShape(true);
    ui_.console.SetTextAttribute(ui_.tk.colours.normal);
    done_ = true;
    return false;
  }
  return true;
}

void LineEditor::Act(KeyCode k) {
  EditorSettings& ed = ui_.tk.editor;
  Console& con = ui_.console;
  const int len = static_cast<int>(text_.size());
  switch (k) {
    case key::kEnter:
      done_ = true;
      break;
    case key::kEsc:
      text_ = entry_;
      ui_.tk.cancelled = true;
      done_ = true;
      Redraw();  // the field shows the text that the caller gets back
      break;
    case key::kRight:
      if (pos_ <= len) {
        Place(pos_ + 1);
      } else {
        Beep(con, tone::kCannotMove);
      }
      EndUntouched();
      break;
    case key::kLeft:
      if (pos_ > 1) {
        Place(pos_ - 1);
      } else {
        Beep(con, tone::kCannotMove);
      }
      EndUntouched();
      break;
    case key::kCtrlRight:
      if (pos_ < len - (kWordStep - 1)) {
        Place(pos_ + kWordStep);
      } else {
        Beep(con, tone::kCannotMove);
        Place(len + 1);
      }
      EndUntouched();
      break;
    case key::kCtrlLeft:
      if (pos_ > kWordStep) {
        Place(pos_ - kWordStep);
      } else {
        Beep(con, tone::kCannotMove);
        Place(1);
      }
      EndUntouched();
      break;
    case key::kHome:
      Place(1);
      EndUntouched();
      break;
    case key::kEnd:
      Place(len + (ed.insert_mode ? 1 : 0));
      EndUntouched();
      break;
    case key::kBackspace:
      if (!ed.insert_mode) {
        Beep(con, tone::kOverwriteDelete);
      } else if (ReplaceIfUntouched()) {
      } else if (pos_ > 1) {
        untouched_ = false;
        text_.Erase(static_cast<std::size_t>(pos_ - 2));
        --pos_;
        Redraw();
      } else {
        Beep(con, tone::kCannotMove);
      }
      break;
    case key::kDel:
      if (!ed.insert_mode) {
        Beep(con, tone::kOverwriteDelete);
      } else if (ReplaceIfUntouched()) {
      } else if (pos_ <= len) {
        if (untouched_) {
          text_.clear();
          pos_ = 1;
        } else {
          text_.Erase(static_cast<std::size_t>(pos_ - 1));
        }
        untouched_ = false;
        Redraw();
      } else {
        Beep(con, tone::kCannotMove);
      }
      break;
    case key::kIns:
      if (text_.empty() && ed.insert_mode) {
        Beep(con, tone::kInsertLocked);
      } else {
        ed.insert_mode = !ed.insert_mode;
        con.SetCursorShape(ed.insert_mode);
      }
      break;
    case key::kF1:
      Help();
      break;
    case key::kF3:
    case key::kShiftF3:
      UpperCaseText(text_);
      Redraw();
      break;
    case key::kF8:
    case key::kUp:
      Recall(1);
      break;
    case key::kDown:
      Recall(kRecallSlots - 1);
      break;
    case key::kF9:
      ed.upper_case_input = !ed.upper_case_input;
      break;
    case key::kF7:
      CodeEntry();
      break;
    case key::kShiftF10:
      // Clears the window; the field comes back at the next redraw, but the
      // cursor goes back at once to where the next character will go.
      con.SetTextAttribute(ui_.tk.colours.normal);
      con.ClearWindow();
      con.WriteText("Hallo \x01! ");
      con.MoveCursor(x_ - 1 - offset_ + pos_, y_);
      break;
    default:
      Type(k);
      break;
  }
}

bool LineEditor::ReplaceIfUntouched() {
  const EditorSettings& ed = ui_.tk.editor;
  if (!(untouched_ && ed.insert_mode && ed.replace_initial_text)) return false;
  text_.clear();
  untouched_ = false;
  Redraw();
  Place(1);
  return true;
}

KeyCode LineEditor::Escape(KeyCode c) {
  const std::string_view table = ui_.tk.editor.escape_table;
  auto leads = [&](std::size_t i) { return static_cast<KeyCode>(table[i]) == c; };
  bool lead = false;
  for (std::size_t i = 0; i + 3 < table.size(); i += kEntryStride) lead = lead || leads(i);
  if (!lead) return c;
  // The second key is taken as it comes: no upper-casing, no set.
  const KeyCode d = ReadKey(ui_);
  for (std::size_t i = 0; i + 3 < table.size(); i += kEntryStride)
    if (leads(i) && static_cast<KeyCode>(table[i + 1]) == d)
      return static_cast<KeyCode>(table[i + 3]);
  Beep(ui_.console, tone::kNoEscape);
  return d;
}

void LineEditor::Type(KeyCode c) {
  const EditorSettings& ed = ui_.tk.editor;
  const Text255 before = text_;
  const bool was_untouched = untouched_;
  const int before_pos = pos_;
  ReplaceIfUntouched();
  c = Escape(c);
  const int len = static_cast<int>(text_.size());
  const int limit = std::clamp(ed.max_length, 0, kCapacity);
  bool placed = false;
  if (ed.forbidden.test(c)) {
    placed = false;
  } else if (ed.insert_mode) {
    if (pos_ <= limit) {
      // A full text keeps its length: its last character drops.
      const std::size_t cap = static_cast<std::size_t>(std::max(len, limit));
      text_.Insert(static_cast<std::size_t>(pos_ - 1), static_cast<char>(c));
      if (text_.size() > cap) text_.resize(cap);
      placed = true;
    }
  } else if (pos_ <= len) {
    text_[static_cast<std::size_t>(pos_ - 1)] = static_cast<char>(c);
    placed = true;
  }
  if (placed) {
    ++pos_;
  } else {
    // A refused character leaves the text as it was, even an initial text
    // that it would have replaced.
    Beep(ui_.console, tone::kRefused);
    text_ = before;
    untouched_ = was_untouched;
    pos_ = before_pos;
  }
  Redraw();
}

void LineEditor::CodeEntry() {
  Toolkit& tk = ui_.tk;
  EditorSettings& ed = tk.editor;
  Console& con = ui_.console;
  con.MoveCursor(1, y_);
  con.WriteNewLine();
  tk.number.number_min = 1;
  tk.number.number_max = 255;
  std::int16_t code = kProposedCode;
  // The code prompt is an input of its own: the caller's limits on this
  // text do not apply to the digits.
  const CharSet forbidden = ed.forbidden;
  const int max_length = ed.max_length;
  RestoreEditLimits(ed);
  ReadNumber(ui_, "Gib den ASCII-Code ein", code, "");
  ed.forbidden = forbidden;
  ed.max_length = max_length;
  // Esc abandons only the code entry; the edit goes on.
  const bool abandoned = tk.cancelled;
  tk.cancelled = false;
  con.MoveCursor(1, con.CursorRow() - 1);
  con.ClearToLineEnd();
  // The row above the prompt's, so that the field follows a scrolled window.
  y_ = std::max(1, con.CursorRow() - 1);
  con.MoveCursor(1, y_);
  if (!abandoned) Type(static_cast<KeyCode>(code));
  untouched_ = false;
  Redraw();
}

void LineEditor::Help() {
  Console& con = ui_.console;
  con.SetTextAttribute(ui_.tk.colours.normal);
  con.WriteNewLine();
  const std::string_view help = ui_.tk.editor.help_text;
  con.WriteText(help.empty() ? std::string_view("Keine Hilfe Verf\x81gbar") : help);
  con.WriteNewLine();
  Place(1);
}

void LineEditor::Recall(int step) {
  recall_ = (recall_ + step) % kRecallSlots;
  text_ = ui_.tk.editor.recall_slots[static_cast<std::size_t>(recall_)];
  Redraw();
}

void LineEditor::Redraw() {
  Console& con = ui_.console;
  const Colours& colours = ui_.tk.colours;
  const EditorSettings& ed = ui_.tk.editor;
  con.SetTextAttribute(colours.normal);
  con.MoveCursor(x_, y_);
  con.ClearToLineEnd();
  con.SetTextAttribute(untouched_ && ed.replace_initial_text ? colours.accent : colours.highlight);
  Place(pos_);
  con.SetCursorShape(ed.insert_mode);
}

int LineEditor::ScrollFor(int p) const {
  if (width_ == 0) return p - 1;
  const int greatest = std::max(0, static_cast<int>(text_.size()) - width_);
  const int margin = std::min(kScrollMargin, (width_ - 1) / 2);
  int offset = offset_;
  offset = std::min(offset, p - 1 - margin);
  offset = std::max(offset, p - width_ + margin);
  return std::clamp(offset, 0, greatest);
}

// Writes the visible part in the current attribute and puts the cursor on p.
void LineEditor::Place(int p) {
  Console& con = ui_.console;
  const int len = static_cast<int>(text_.size());
  p = std::max(1, std::min(p, len + (ui_.tk.editor.insert_mode ? 1 : 0)));
  offset_ = ScrollFor(p);
  con.MoveCursor(x_, y_);
  if (offset_ < len) {
    const std::string_view shown = text_.view().substr(static_cast<std::size_t>(offset_));
    con.WriteText(DisplayForm(shown.substr(0, static_cast<std::size_t>(width_))));
  }
  pos_ = p;
  con.MoveCursor(x_ - 1 - offset_ + pos_, y_);
}

void LineEditor::EndUntouched() {
  if (!untouched_) return;
  untouched_ = false;
  Redraw();
}

void EditLine(Tui& ui, Text255& text, int start) {
  LineEditor editor(ui, text, start);
  while (editor.Step()) {
  }
}

}  // namespace kiv
