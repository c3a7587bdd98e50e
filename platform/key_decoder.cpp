#include "platform/key_decoder.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

constexpr char kEsc = 0x1B;
// Longer "sequences" are noise, not keys; they end as one unmapped key.
constexpr std::size_t kMaxSequence = 32;

// The keys that terminals send as sequences.
enum Key : std::uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kCentre,
  kBackTab,
  kKeyCount
};

// PC scan codes of a key alone and with Shift, Ctrl and Alt.
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<Scans, kKeyCount> kScans = {{
    {59, 84, 94, 104},  // F1, and so on up to F10
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {71, 71, 119, 151},    // Home
    {72, 72, 141, 152},    // Up
    {73, 73, 132, 153},    // PgUp
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {79, 79, 117, 159},    // End
    {80, 80, 145, 160},    // Down
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    // The keypad's middle key gives nothing on a PC keyboard; its scan + 128
    // would type a character.
    {kUnmappedScan, kUnmappedScan, kUnmappedScan, kUnmappedScan},
    {15, 15, 15, 15},  // Shift-Tab
}};

struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

// The modifier parameter of xterm-style sequences: 1 + a bit set of Shift 1,
// Alt 2, Ctrl 4, Meta 8 (taken as Alt).
Mods ModsFromParameter(int m) {
  if (m <= 1) return {};
  const int bits = m - 1;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// A PC keyboard gives Alt before Ctrl before Shift.
RawKey KeyWith(Key key, Mods mods) {
  const Scans& s = kScans[key];
  return RawKey::Extended(mods.alt ? s.alt : mods.ctrl ? s.ctrl : mods.shift ? s.shift : s.plain);
}

RawKey Unmapped() {
  return RawKey::Extended(kUnmappedScan);
}

// Final bytes of CSI and SS3 sequences that name a key the same way in both.
std::optional<Key> LetterKey(char final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
      return kCentre;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    case 'Z':
      return kBackTab;
    default:
      return std::nullopt;
  }
}

// rxvt's lower-case arrows: shifted after CSI, with Ctrl after SS3.
std::optional<Key> RxvtArrow(char final) {
  switch (final) {
    case 'a':
      return kUp;
    case 'b':
      return kDown;
    case 'c':
      return kRight;
    case 'd':
      return kLeft;
    default:
      return std::nullopt;
  }
}

// The numbers of vt220-style "CSI n ~" keys. The Linux console and rxvt send
// Shift-F3 to Shift-F10 as the numbers of F13 to F20.
struct NumberedKey {
  Key key;
  bool shifted;
};

std::optional<NumberedKey> VtNumberKey(int n) {
  constexpr std::array<std::pair<int, NumberedKey>, 28> kTable = {{
      {1, {kHome, false}}, {2, {kIns, false}},  {3, {kDel, false}},  {4, {kEnd, false}},
      {5, {kPgUp, false}}, {6, {kPgDn, false}}, {7, {kHome, false}}, {8, {kEnd, false}},
      {11, {kF1, false}},  {12, {kF2, false}},  {13, {kF3, false}},  {14, {kF4, false}},
      {15, {kF5, false}},  {17, {kF6, false}},  {18, {kF7, false}},  {19, {kF8, false}},
      {20, {kF9, false}},  {21, {kF10, false}}, {23, {kF11, false}}, {24, {kF12, false}},
      {25, {kF3, true}},   {26, {kF4, true}},   {28, {kF5, true}},   {29, {kF6, true}},
      {31, {kF7, true}},   {32, {kF8, true}},   {33, {kF9, true}},   {34, {kF10, true}},
  }};
  for (const auto& [number, key] : kTable) {
    if (number == n) return key;
  }
  return std::nullopt;
}

// Application keypad keys (SS3 with a lower-case final, and M for Enter)
// are the characters printed on them.
std::optional<char> KeypadChar(char final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'M':
      return '\r';
    case 'X':
      return '=';
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return std::nullopt;
  }
}

// Alt with a printable character: the scan code of the key it is on (US
// layout, as the PC keyboard reports it), upper and lower case alike.
constexpr std::array<std::uint8_t, 128> kAltScans = [] {
  std::array<std::uint8_t, 128> t{};
  const auto row = [&t](std::string_view keys, std::uint8_t first) {
    for (char c : keys) {
      t[static_cast<std::size_t>(c)] = first;
      if (c >= 'a' && c <= 'z') t[static_cast<std::size_t>(c - 'a' + 'A')] = first;
      ++first;
    }
  };
  row("qwertyuiop[]", 16);
  row("asdfghjkl;'`", 30);
  row("\\zxcvbnm,./", 43);
  row("1234567890-=", 120);
  return t;
}();

RawKey AltChar(char c) {
  if (c == ' ') return RawKey::Char(' ');  // the PC keyboard types a blank
  const std::uint8_t scan = kAltScans[static_cast<std::uint8_t>(c) & 0x7F];
  return scan != 0 ? RawKey::Extended(scan) : Unmapped();
}

RawKey ControlKey(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return RawKey::Extended(3);  // the NUL key, Ctrl-2
    case 0x08:
    case 0x7F:
      return RawKey::Char(8);
    case 0x0A:
    case 0x0D:
      return RawKey::Char(13);
    case 0x1C:
      return RawKey::Break();  // Ctrl-backslash stands in for Ctrl-Break
    default:
      return RawKey::Char(b);
  }
}

// A character typed as Unicode. Glyphs of the control range and of code 127
// are no typed characters on a PC (they would act as Ctrl keys), so they are
// unmapped like every character outside code page 437.
RawKey CharKey(char32_t u) {
  const std::optional<std::uint8_t> c = UnicodeToCp437(u);
  if (!c || *c < 0x20 || *c == 0x7F) return Unmapped();
  return RawKey::Char(*c);
}

// The numeric parameters of a sequence; sub-parameters after ':' are
// dropped, a private marker ('<', '=', '>', '?') makes it no key.
struct Parameters {
  std::array<int, 4> values{};
  std::size_t count = 0;
  bool marked = false;

  int operator[](std::size_t i) const { return i < count ? values[i] : 0; }
};

Parameters ParseParameters(std::string_view s) {
  Parameters p;
  if (s.empty()) return p;
  p.count = 1;
  bool sub = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (!sub && p.count <= p.values.size()) {
        int& v = p.values[p.count - 1];
        if (v < 10000) v = v * 10 + (c - '0');
      }
    } else if (c == ';') {
      ++p.count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= 0x3C && c <= 0x3F) {
      p.marked = true;
    }
  }
  if (p.count > p.values.size()) p.count = p.values.size();
  return p;
}

// The modifiers of "CSI 1;m X" and also of the older "CSI m X".
Mods LetterMods(const Parameters& p) {
  if (p.count >= 2) return ModsFromParameter(p[1]);
  return ModsFromParameter(p[0]);
}

RawKey CsiKey(std::string_view parameters, char final, bool alt) {
  const Parameters p = ParseParameters(parameters);
  if (p.marked) return Unmapped();
  Mods mods;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const std::optional<NumberedKey> k = VtNumberKey(p[0]);
    if (!k) return Unmapped();
    if (final == '~') mods = ModsFromParameter(p[1]);
    mods.ctrl = mods.ctrl || final == '^' || final == '@';  // rxvt's forms
    mods.shift = mods.shift || final == '$' || final == '@' || k->shifted;
    mods.alt = mods.alt || alt;
    return KeyWith(k->key, mods);
  }
  if (const std::optional<Key> k = RxvtArrow(final)) return KeyWith(*k, {true, false, alt});
  const std::optional<Key> k = LetterKey(final);
  if (!k) return Unmapped();
  mods = LetterMods(p);
  mods.alt = mods.alt || alt;
  return KeyWith(*k, mods);
}

RawKey Ss3Key(std::string_view parameters, char final, bool alt) {
  const Parameters p = ParseParameters(parameters);
  if (p.marked) return Unmapped();
  if (const std::optional<char> c = KeypadChar(final))
    return RawKey::Char(static_cast<std::uint8_t>(*c));
  if (const std::optional<Key> k = RxvtArrow(final)) return KeyWith(*k, {false, true, alt});
  const std::optional<Key> k = LetterKey(final);
  if (!k) return Unmapped();
  Mods mods = LetterMods(p);
  mods.alt = mods.alt || alt;
  return KeyWith(*k, mods);
}

// What a decoding step found: the bytes it used and their key; no bytes
// used means the key is not complete yet.
struct Step {
  std::size_t length = 0;
  RawKey key{};
};

constexpr Step kWait{};

// A CSI or SS3 sequence at the start of s (ESC, '[' or 'O', more).
Step DecodeSequence(std::string_view s, bool at_end, bool alt) {
  const bool csi = s[1] == '[';
  if (csi && s.size() > 2 && s[2] == '[') {  // the Linux console's F1 to F5: CSI [ A..E
    if (s.size() == 3) return at_end ? Step{3, Unmapped()} : kWait;
    const char f = s[3];
    if (f >= 'A' && f <= 'E')
      return {4, KeyWith(static_cast<Key>(kF1 + (f - 'A')), {false, false, alt})};
    return {f >= 0x40 && f <= 0x7E ? 4u : 3u, Unmapped()};
  }
  std::size_t i = 2;
  for (; i < s.size() && i < kMaxSequence; ++i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b >= 0x20 && b <= 0x3F && b != '$') continue;  // parameters and intermediates
    const bool final = (b >= 0x40 && b <= 0x7E) || (csi && b == '$');  // rxvt ends on '$'
    if (!final) break;
    const std::string_view parameters = s.substr(2, i - 2);
    const char f = static_cast<char>(b);
    return {i + 1, csi ? CsiKey(parameters, f, alt) : Ss3Key(parameters, f, alt)};
  }
  if (i == s.size() && i < kMaxSequence && !at_end) return kWait;
  // A byte that no sequence holds, the end of the input or sheer length cut
  // the sequence short; right after the introducer it was Alt-[ or Alt-O.
  if (i == 2) return {2, AltChar(s[1])};
  return {i, Unmapped()};
}

// The longest terminal key string at the start of s; waiting when s may
// still grow into a longer one.
std::optional<Step> DecodeTerminalKey(std::string_view s, bool at_end,
                                      const std::vector<KeyString>& keys) {
  std::optional<Step> best;
  for (const KeyString& k : keys) {
    const std::string_view b = k.bytes;
    if (s.starts_with(b)) {
      if (!best || b.size() > best->length) best = Step{b.size(), k.key};
    } else if (!at_end && b.size() > s.size() && b.starts_with(s)) {
      return kWait;
    }
  }
  return best;
}

Step DecodeEscape(std::string_view s, bool at_end, const std::vector<KeyString>& keys) {
  if (const std::optional<Step> t = DecodeTerminalKey(s, at_end, keys)) return *t;
  if (s.size() == 1) return at_end ? Step{1, RawKey::Char(27)} : kWait;
  const char b = s[1];
  if (b == '[' || b == 'O') {
    if (s.size() == 2 && !at_end) return kWait;
    return DecodeSequence(s, at_end, false);
  }
  if (b == kEsc) {
    // ESC ESC and a sequence is that key with Alt (rxvt, and xterm's
    // metaSendsEscape); otherwise the first ESC is the Esc key.
    if (s.size() == 2) return at_end ? Step{1, RawKey::Char(27)} : kWait;
    const std::string_view rest = s.substr(1);
    if (const std::optional<Step> t = DecodeTerminalKey(rest, at_end, keys)) {
      return t->length == 0 ? kWait : Step{t->length + 1, t->key};
    }
    if (rest[1] == '[' || rest[1] == 'O') {
      if (rest.size() == 2 && !at_end) return kWait;
      const Step inner = DecodeSequence(rest, at_end, true);
      if (inner.length == 0) return kWait;
      if (inner.length > 2) return {inner.length + 1, inner.key};
    }
    return {1, RawKey::Char(27)};
  }
  const auto u = static_cast<std::uint8_t>(b);
  if (u >= 0x20 && u <= 0x7E) return {2, AltChar(b)};
  switch (u) {
    case 0x08:
    case 0x7F:
      return {2, RawKey::Extended(14)};  // Alt-Backspace
    case 0x0A:
    case 0x0D:
      return {2, RawKey::Extended(28)};  // Alt-Enter
    case 0x09:
      return {2, RawKey::Extended(165)};  // Alt-Tab
    default:
      break;
  }
  if (u >= 0x80) {  // Alt with a non-ASCII character: no PC key
    const Utf8 c = DecodeUtf8(s.substr(1));
    if (c.status == Utf8::kIncomplete && !at_end) return kWait;
    return {c.status == Utf8::kIncomplete ? s.size() : 1 + c.length, Unmapped()};
  }
  return {1, RawKey::Char(27)};  // Esc, then the control character on its own
}

Step DecodeOne(std::string_view s, bool at_end, const std::vector<KeyString>& keys) {
  const auto b = static_cast<std::uint8_t>(s[0]);
  if (b == 0x1B) return DecodeEscape(s, at_end, keys);
  if (b < 0x20 || b == 0x7F) return {1, ControlKey(b)};
  if (b < 0x80) return {1, RawKey::Char(b)};
  const Utf8 c = DecodeUtf8(s);
  switch (c.status) {
    case Utf8::kComplete:
      return {c.length, CharKey(c.code)};
    case Utf8::kIncomplete:
      return at_end ? Step{s.size(), Unmapped()} : kWait;
    case Utf8::kInvalid:
      break;
  }
  return {c.length, Unmapped()};
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeyString> terminal_keys) {
  // Strings that do not start with ESC would take plain bytes away (some
  // entries give Delete as 127, which arrives for Backspace).
  for (KeyString& k : terminal_keys) {
    if (k.bytes.size() >= 2 && k.bytes[0] == kEsc) terminal_keys_.push_back(std::move(k));
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  if (start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  pending_.append(bytes);
}

std::optional<RawKey> KeyDecoder::Next() {
  if (!ready_.empty()) {
    const RawKey key = ready_.front();
    ready_.pop_front();
    return key;
  }
  if (start_ == pending_.size()) return std::nullopt;
  const Step step = DecodeOne(std::string_view(pending_).substr(start_), false, terminal_keys_);
  if (step.length == 0) return std::nullopt;
  start_ += step.length;
  return step.key;
}

void KeyDecoder::TimeOut() {
  while (start_ < pending_.size()) {
    const Step step = DecodeOne(std::string_view(pending_).substr(start_), true, terminal_keys_);
    ready_.push_back(step.key);
    start_ += step.length;
  }
  pending_.clear();
  start_ = 0;
}

}  // namespace kiv
