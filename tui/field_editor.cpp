#include "tui/field_editor.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace kiv {

namespace {
constexpr int kCapacity = static_cast<int>(Text255::kCapacity);
constexpr int kScrollMargin = 4;
constexpr int kWordStep = 6;
constexpr int kRecallSlots = 3;
constexpr std::size_t kPromptLimit = 72;
// Escape table entries: two key characters, "=", the result, one blank.
constexpr std::size_t kEntryStride = 5;

// The keys the editor always takes, whatever the accepted characters.
constexpr Key kEditKeys[] = {key::kBackspace, key::kEnter, key::kEsc,      key::kF1,
                             key::kHome,      key::kLeft,  key::kRight,    key::kEnd,
                             key::kIns,       key::kDel,   key::kCtrlLeft, key::kCtrlRight};
// Keys that work only while the accepted characters hold their codes, as the
// whole upper half of code page 437 does: a narrower input (a number, the
// toolkit's default letters) refuses them.
constexpr Key kFurtherKeys[] = {key::kF3, key::kShiftF3, key::kF7,   key::kF8,
                                key::kF9, key::kUp,      key::kDown, key::kShiftF10};

bool Holds(std::span<const Key> keys, Key k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

// Every extended key and the control keys that edit are keys; anything else
// that arrives is a character.
bool IsKey(Key k) {
  return k.extended || Holds(kEditKeys, k);
}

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

FieldEditor::FieldEditor(Tui& ui, const Text255& text, int start, const EditLineOptions& options,
                         CodeReader read_code)
    : ui_(ui),
      read_code_(read_code),
      entry_(text),
      text_(text),
      help_(options.help),
      refused_(options.refused),
      max_length_(std::clamp(options.max_length, 0, kCapacity)),
      replace_(options.replace_initial_text.value_or(ui.tk.editor.replace_initial_text)),
      upper_is_standing_(!options.upper_case_input.has_value()),
      upper_(options.upper_case_input.value_or(ui.tk.editor.upper_case_input)) {
  EditorSettings& ed = ui.tk.editor;
  Console& con = ui.console;
  x_ = options.column.value_or(ed.field_column);
  y_ = options.row.value_or(ed.field_row);
  if (text.empty()) ed.insert_mode = true;
  if (x_ < 0) x_ = con.CursorColumn();
  if (y_ < 0) y_ = con.CursorRow();
  // A field outside the window would draw nowhere; keep it inside.
  x_ = std::clamp(x_, 1, con.WindowWidth());
  y_ = std::clamp(y_, 1, con.WindowHeight());
  const int width = options.width.value_or(ed.field_width);
  width_ = std::clamp(std::min(width, con.WindowWidth() - x_), 0, kCapacity);
  pos_ = start;
  Redraw();
}

bool FieldEditor::Step() {
  Key k = ReadKey(ui_);
  if (upper_) k = UpperCase(k);
  Handle(k);
  if (!ui_.tk.editor.insert_mode && static_cast<int>(text_.size()) < pos_)
    Place(static_cast<int>(text_.size()));
  if (done_) {
    ui_.console.SetCursorShape(true);
    ui_.console.SetTextAttribute(ui_.tk.colours.normal);
    return false;
  }
  return true;
}

bool FieldEditor::Accepts(Key k) const {
  if (Holds(kEditKeys, k)) return true;
  if (!k.extended) return ui_.tk.allowed_chars.test(k.code);
  if (k == key::kF7 && read_code_ == nullptr) return false;
  return Holds(kFurtherKeys, k) && ui_.tk.allowed_chars.test(k.code);
}

void FieldEditor::Handle(Key k) {
  if (Accepts(k)) {
    Act(k);
  } else {
    Beep(ui_.console, tone::kRefused);
  }
}

void FieldEditor::Act(Key k) {
  if (k.extended) {
    ActOnExtended(k.code);
    return;
  }
  switch (k.code) {
    case key::kEnter.code:
      done_ = true;
      break;
    case key::kEsc.code:
      text_ = entry_;
      cancelled_ = true;
      done_ = true;
      Redraw();  // the field shows the text that the caller gets back
      break;
    case key::kBackspace.code:
      Backspace();
      break;
    default:
      Type(k.code);
      break;
  }
}

void FieldEditor::ActOnExtended(KeyCode k) {
  EditorSettings& ed = ui_.tk.editor;
  Console& con = ui_.console;
  const int len = static_cast<int>(text_.size());
  switch (k) {
    case key::kRight.code:
      if (pos_ <= len) {
        Place(pos_ + 1);
      } else {
        Beep(con, tone::kCannotMove);
      }
      EndUntouched();
      break;
    case key::kLeft.code:
      if (pos_ > 1) {
        Place(pos_ - 1);
      } else {
        Beep(con, tone::kCannotMove);
      }
      EndUntouched();
      break;
    case key::kCtrlRight.code:
      if (pos_ < len - (kWordStep - 1)) {
        Place(pos_ + kWordStep);
      } else {
        Beep(con, tone::kCannotMove);
        Place(len + 1);
      }
      EndUntouched();
      break;
    case key::kCtrlLeft.code:
      if (pos_ > kWordStep) {
        Place(pos_ - kWordStep);
      } else {
        Beep(con, tone::kCannotMove);
        Place(1);
      }
      EndUntouched();
      break;
    case key::kHome.code:
      Place(1);
      EndUntouched();
      break;
    case key::kEnd.code:
      Place(len + (ed.insert_mode ? 1 : 0));
      EndUntouched();
      break;
    case key::kDel.code:
      Delete();
      break;
    case key::kIns.code:
      if (text_.empty() && ed.insert_mode) {
        Beep(con, tone::kInsertLocked);
      } else {
        ed.insert_mode = !ed.insert_mode;
        con.SetCursorShape(ed.insert_mode);
      }
      break;
    case key::kF1.code:
      Help();
      break;
    case key::kF3.code:
    case key::kShiftF3.code:
      UpperCaseText(text_);
      Redraw();
      break;
    case key::kF8.code:
    case key::kUp.code:
      Recall(1);
      break;
    case key::kDown.code:
      Recall(kRecallSlots - 1);
      break;
    case key::kF9.code:
      upper_ = !upper_;
      if (upper_is_standing_) ed.upper_case_input = upper_;
      break;
    case key::kF7.code:
      CodeEntry();
      break;
    case key::kShiftF10.code:
      // Clears the window; the field comes back at the next redraw, but the
      // cursor goes back at once to where the next character will go.
      con.SetTextAttribute(ui_.tk.colours.normal);
      con.ClearWindow();
      con.WriteText("Hallo \x01! ");
      con.MoveCursor(x_ - 1 - offset_ + pos_, y_);
      break;
  }
}

void FieldEditor::Backspace() {
  Console& con = ui_.console;
  if (!ui_.tk.editor.insert_mode) {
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
}

void FieldEditor::Delete() {
  Console& con = ui_.console;
  if (!ui_.tk.editor.insert_mode) {
    Beep(con, tone::kOverwriteDelete);
  } else if (ReplaceIfUntouched()) {
  } else if (pos_ <= static_cast<int>(text_.size())) {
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
}

bool FieldEditor::ReplaceIfUntouched() {
  if (!(untouched_ && ui_.tk.editor.insert_mode && replace_)) return false;
  text_.clear();
  untouched_ = false;
  Redraw();
  Place(1);
  return true;
}

// A character that leads an entry of the escape table takes the next key
// along: the pair gives the table's character. A character the table does
// not pair with the lead sounds the tone and stands for itself; so does a
// key, which then acts as a key.
Key FieldEditor::Escape(KeyCode c) {
  const std::string_view table = ui_.tk.editor.escape_table;
  auto leads = [&](std::size_t i) { return static_cast<KeyCode>(table[i]) == c; };
  bool lead = false;
  for (std::size_t i = 0; i + 3 < table.size(); i += kEntryStride) lead = lead || leads(i);
  if (!lead) return Key::Char(c);
  // The second key is taken as it comes: no upper-casing, no set.
  const Key d = ReadKey(ui_);
  if (!IsKey(d)) {
    for (std::size_t i = 0; i + 3 < table.size(); i += kEntryStride)
      if (leads(i) && static_cast<KeyCode>(table[i + 1]) == d.code)
        return Key::Char(static_cast<KeyCode>(table[i + 3]));
  }
  Beep(ui_.console, tone::kNoEscape);
  return d;
}

void FieldEditor::Type(KeyCode c) {
  const Snapshot before{text_, untouched_, pos_};
  ReplaceIfUntouched();
  const Key k = Escape(c);
  if (IsKey(k)) {
    // The lead is dropped as if it had not been typed.
    text_ = before.text;
    untouched_ = before.untouched;
    pos_ = before.pos;
    Redraw();
    Handle(k);
    return;
  }
  Put(k.code, before);
}

// Places c at the cursor, or refuses it with the tone and goes back to the
// state before, even an initial text that it would have replaced.
void FieldEditor::Put(KeyCode c, const Snapshot& before) {
  const int len = static_cast<int>(text_.size());
  bool placed = false;
  if (refused_.test(c)) {
    placed = false;
  } else if (ui_.tk.editor.insert_mode) {
    // A text with a room of its own (a card text) takes nothing once the
    // room is full, so nothing it holds is ever cut; a full text of 255
    // characters keeps its length: its last character drops.
    const bool room_full = max_length_ < kCapacity && len >= max_length_;
    if (pos_ <= max_length_ && !room_full) {
      const std::size_t cap = static_cast<std::size_t>(std::max(len, max_length_));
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
    Beep(ui_.console, tone::kRefused);
    text_ = before.text;
    untouched_ = before.untouched;
    pos_ = before.pos;
  }
  Redraw();
}

void FieldEditor::CodeEntry() {
  Console& con = ui_.console;
  con.MoveCursor(1, y_);
  con.WriteNewLine();
  const std::optional<std::uint8_t> code = read_code_(ui_);
  con.MoveCursor(1, con.CursorRow() - 1);
  con.ClearToLineEnd();
  // The row above the prompt's, so that the field follows a scrolled window.
  y_ = std::max(1, con.CursorRow() - 1);
  con.MoveCursor(1, y_);
  // Esc abandons only the code entry; the edit goes on. The code is placed
  // as the character it names: it leads no escape and acts as no key.
  if (code) {
    const Snapshot before{text_, untouched_, pos_};
    ReplaceIfUntouched();
    Put(*code, before);
  }
  untouched_ = false;
  Redraw();
}

void FieldEditor::Help() {
  Console& con = ui_.console;
  con.SetTextAttribute(ui_.tk.colours.normal);
  con.WriteNewLine();
  con.WriteText(help_.empty() ? std::string_view("Keine Hilfe Verf\x81gbar") : help_.view());
  con.WriteNewLine();
  Place(1);
}

void FieldEditor::Recall(int step) {
  recall_ = (recall_ + step) % kRecallSlots;
  text_ = ui_.tk.editor.recall_slots[static_cast<std::size_t>(recall_)];
  Redraw();
}

void FieldEditor::Redraw() {
  Console& con = ui_.console;
  const Colours& colours = ui_.tk.colours;
  con.SetTextAttribute(colours.normal);
  con.MoveCursor(x_, y_);
  con.ClearToLineEnd();
  con.SetTextAttribute(untouched_ && replace_ ? colours.accent : colours.highlight);
  Place(pos_);
  con.SetCursorShape(ui_.tk.editor.insert_mode);
}

int FieldEditor::ScrollFor(int p) const {
  if (width_ == 0) return p - 1;
  const int greatest = std::max(0, static_cast<int>(text_.size()) - width_);
  const int margin = std::min(kScrollMargin, (width_ - 1) / 2);
  int offset = offset_;
  offset = std::min(offset, p - 1 - margin);
  offset = std::max(offset, p - width_ + margin);
  return std::clamp(offset, 0, greatest);
}

// Writes the visible part in the current attribute and puts the cursor on p.
void FieldEditor::Place(int p) {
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

void FieldEditor::EndUntouched() {
  if (!untouched_) return;
  untouched_ = false;
  Redraw();
}

EditResult EditField(Tui& ui, const Text255& text, int start, const EditLineOptions& options,
                     CodeReader read_code) {
  FieldEditor editor(ui, text, start, options, read_code);
  while (editor.Step()) {
  }
  return editor.result();
}

EditResult PromptField(Tui& ui, std::string_view prompt, const Text255& text, std::string_view help,
                       CodeReader read_code) {
  Console& con = ui.console;
  const Toolkit& tk = ui.tk;
  con.SetTextAttribute(tk.colours.prompt);
  con.MoveCursor(1, con.CursorRow());
  con.WriteText(prompt.substr(0, kPromptLimit));
  // The row the prompt ends on: a prompt that wraps takes the field along.
  EditLineOptions options{.column = tk.answer_column,
                          .row = con.CursorRow(),
                          .replace_initial_text = true,
                          .help = help};
  if (tk.answer_column < 1 || tk.answer_column > con.WindowWidth())
    options.column = con.CursorColumn();
  const EditResult result = EditField(ui, text, 1, options, read_code);
  con.SetTextAttribute(tk.colours.normal);
  con.WriteNewLine();
  return result;
}

}  // namespace kiv
