#pragma once
// A terminal emulator (libvterm) to feed the terminal layer's bytes to and
// read back what a learner would see: cells, colours, cursor and modes.

#include <vterm.h>

#include <string>
#include <string_view>
#include <vector>

namespace kiv::test {

class VtermEmulator {
 public:
  VtermEmulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &VtermEmulator::OnProperty;
    callbacks_.bell = &VtermEmulator::OnBell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    fallbacks_.csi = &VtermEmulator::OnUnknownCsi;
    vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermEmulator() { vterm_free(vt_); }
  VtermEmulator(const VtermEmulator&) = delete;
  VtermEmulator& operator=(const VtermEmulator&) = delete;

  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // 0-based positions.
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  char32_t CharAt(int row, int column) const {
    const char32_t c = CellAt(row, column).chars[0];
    return c == 0 ? U' ' : c;  // a cell never written holds no character
  }
  // The palette index a cell shows its foreground in: bold lifts 0-7 to
  // 8-15, as on terminals that show bold as bright. -1 for the default.
  int ShownForeground(int row, int column) const {
    const VTermScreenCell cell = CellAt(row, column);
    if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
    const int index = cell.fg.indexed.idx;
    return cell.attrs.bold != 0 && index < 8 ? index + 8 : index;
  }
  int Background(int row, int column) const {
    const VTermScreenCell cell = CellAt(row, column);
    if (!VTERM_COLOR_IS_INDEXED(&cell.bg) || VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return -1;
    return cell.bg.indexed.idx;
  }
  // A direct (RGB) colour as 0xRRGGBB; -1 for an indexed or default one.
  static int Rgb(const VTermColor& colour) {
    if (!VTERM_COLOR_IS_RGB(&colour) || VTERM_COLOR_IS_DEFAULT_FG(&colour) ||
        VTERM_COLOR_IS_DEFAULT_BG(&colour))
      return -1;
    return (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
  }
  std::u32string RowText(int row, int from, int to) const {
    std::u32string s;
    for (int c = from; c < to; ++c) s += CharAt(row, c);
    return s;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursor_blink = true;
  bool alternate_screen = false;
  int bells = 0;
  // Sequences the emulator does not know, as "CSI" + leader + arguments
  // separated by ';' + final.
  std::vector<std::string> unknown;

 private:
  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermEmulator*>(user);
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursor_blink = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen = value->boolean != 0;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<VtermEmulator*>(user)->bells;
    return 1;
  }
  static int OnUnknownCsi(const char* leader, const long args[], int argcount, const char*,
                          char command, void* user) {
    std::string s = "CSI";
    if (leader != nullptr) s += leader;
    for (int i = 0; i < argcount; ++i) {
      if (i > 0) s += ';';
      if (!CSI_ARG_IS_MISSING(args[i])) s += std::to_string(CSI_ARG(args[i]));
    }
    s += command;
    static_cast<VtermEmulator*>(user)->unknown.push_back(s);
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  VTermParserCallbacks fallbacks_{};
};

}  // namespace kiv::test
