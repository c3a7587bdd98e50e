#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/cp437_transliteration.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

// Code page 437 glyphs by byte, eight to a line.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Utf8Glyph {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

constexpr Utf8Glyph EncodeGlyph(char32_t u) {
  Utf8Glyph g;
  if (u < 0x80) {
    g.bytes[0] = static_cast<char>(u);
    g.size = 1;
  } else if (u < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
    g.size = 2;
  } else {  // every glyph of the table lies in the Basic Multilingual Plane
    g.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
    g.size = 3;
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = EncodeGlyph(kGlyphs[i]);
  return table;
}();

using Reverse = std::pair<char32_t, std::uint8_t>;

// Characters outside printable ASCII that stand for a code page byte: every
// glyph of the control range and the upper half, plus look-alikes.
constexpr std::size_t kReverseSize = 31 + 129 + 5;

constexpr std::array<Reverse, kReverseSize> kReverse = [] {
  std::array<Reverse, kReverseSize> table{};
  std::size_t n = 0;
  for (int c = 1; c < 0x20; ++c) table[n++] = {kGlyphs[c], static_cast<std::uint8_t>(c)};
  for (int c = 0x7F; c < 0x100; ++c) table[n++] = {kGlyphs[c], static_cast<std::uint8_t>(c)};
  table[n++] = {0x03B2, 0xE1};  // Greek beta for sharp s
  table[n++] = {0x03BC, 0xE6};  // Greek mu for the micro sign
  table[n++] = {0x2126, 0xEA};  // ohm sign for omega
  table[n++] = {0x2205, 0xED};  // empty set for phi
  table[n++] = {0x2208, 0xEE};  // element of for epsilon
  std::sort(table.begin(), table.end());
  return table;
}();

// The highest character that stands for a code page byte.
constexpr char32_t kHighestReverse = 0x266B;
static_assert(std::all_of(kReverse.begin(), kReverse.end(),
                          [](const Reverse& r) { return r.first <= kHighestReverse; }));

// The codes of U+0080 to kHighestReverse, plus one (0: none), looked up
// directly: text from elsewhere asks for every character it has.
constexpr std::array<std::uint8_t, kHighestReverse - 0x7F> kDirect = [] {
  std::array<std::uint8_t, kHighestReverse - 0x7F> table{};
  for (const Reverse& r : kReverse)
    if (r.first >= 0x80 && r.second != 0xFF && table[r.first - 0x80] == 0)
      table[r.first - 0x80] = static_cast<std::uint8_t>(r.second + 1);
  return table;
}();

// Code 0 in UTF-8: the screen's blank would come back as 0x20.
constexpr char32_t kNullSymbolCode = 0x2400;
constexpr std::string_view kNullSymbol = "\xE2\x90\x80";

// Each byte's lowest and highest bit, for eight bytes at once.
constexpr std::uint64_t kOneBits = 0x0101010101010101;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

// True when none of the eight bytes is a control, DEL or above 127: each is
// its own glyph. (x - k) & ~x has the top bit of a byte set where x < k.
bool AllPrintable(std::uint64_t v) {
  const std::uint64_t del = v ^ (0x7F * kOneBits);
  return ((((v - 0x20 * kOneBits) & ~v) | ((del - kOneBits) & ~del) | v) & kTopBits) == 0;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t c) {
  return kGlyphs[c];
}

std::string_view Cp437Utf8(std::uint8_t c) {
  const Utf8Glyph& g = kUtf8Glyphs[c];
  return {g.bytes.data(), g.size};
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  if (u == 0) return std::nullopt;
  if (u == kGlyphs[0xFF]) return std::uint8_t{0xFF};  // its code plus one is no byte
  if (u < 0x80 || u > kHighestReverse || kDirect[u - 0x80] == 0) return std::nullopt;
  return static_cast<std::uint8_t>(kDirect[u - 0x80] - 1);
}

char* AppendUtf8(char* out, std::string_view text) {
  std::size_t i = 0;
  // Most of a text is printable ASCII: eight bytes at a time.
  for (std::uint64_t v; i + 8 <= text.size(); i += 8) {
    std::memcpy(&v, text.data() + i, 8);
    if (!AllPrintable(v)) break;
    std::memcpy(out, &v, 8);
    out += 8;
  }
  for (; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      *out++ = static_cast<char>(b);
      continue;
    }
    const std::string_view glyph = b == 0 ? kNullSymbol : Cp437Utf8(b);
    std::memcpy(out, glyph.data(), glyph.size());
    out += glyph.size();
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out(3 * text.size(), '\0');
  out.resize(static_cast<std::size_t>(AppendUtf8(out.data(), text) - out.data()));
  return out;
}

namespace {

// The conversion under a rule, or with the nearest forms when `nearest` is
// given (then `rule` is kRefuse for what has none).
std::optional<Cp437Fault> Convert(std::string_view utf8, Cp437Form form, NoCodeRule rule,
                                  Cp437Transliterator* nearest, std::vector<char32_t>* converted,
                                  std::string& out) {
  const bool text = form == Cp437Form::kText;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    if (b < 0x80) {
      std::size_t n = 1;
      if (text) {
        // ASCII, most of a card, stands for itself, the control codes
        // included: eight bytes at a time while none is above 127.
        for (std::uint64_t v; i + n + 8 <= utf8.size(); n += 8) {
          std::memcpy(&v, utf8.data() + i + n, 8);
          if ((v & kTopBits) != 0) break;
        }
        while (i + n < utf8.size() && static_cast<std::uint8_t>(utf8[i + n]) < 0x80) ++n;
        out += utf8.substr(i, n);
      } else if (b >= 0x20 && b != 0x7F) {
        out += utf8[i];
      } else if (rule == NoCodeRule::kRefuse) {
        return Cp437Fault{Cp437Fault::Kind::kNoCode, i, 1, b};
      } else {
        out += '?';
      }
      i += n;
      continue;
    }
    const Utf8 u = DecodeUtf8(utf8.substr(i));
    std::optional<std::uint8_t> code;
    if (u.status == Utf8::kComplete)
      code = text && u.code == kNullSymbolCode ? std::optional<std::uint8_t>(0)
                                               : UnicodeToCp437(u.code);
    if (code) {
      out += static_cast<char>(*code);
      i += u.length;
      continue;
    }
    if (nearest != nullptr && u.status == Utf8::kComplete) {
      if (const std::optional<std::string_view> f = nearest->NearestForm(u.code)) {
        out += *f;
        converted->push_back(u.code);
        i += u.length;
        continue;
      }
    }
    if (rule == NoCodeRule::kRefuse) {
      return u.status == Utf8::kComplete
                 ? Cp437Fault{Cp437Fault::Kind::kNoCode, i, u.length, u.code}
                 : Cp437Fault{Cp437Fault::Kind::kNotUtf8, i, u.length, 0};
    } else {
      out += '?';
    }
    i += u.length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Cp437Fault> Utf8ToCp437(std::string_view utf8, Cp437Form form, NoCodeRule rule,
                                      std::string& out) {
  return Convert(utf8, form, rule, nullptr, nullptr, out);
}

std::optional<Cp437Fault> Utf8ToCp437(std::string_view utf8, Cp437Form form,
                                      Cp437Transliterator& nearest, std::string& out,
                                      std::vector<char32_t>& converted) {
  return Convert(utf8, form, NoCodeRule::kRefuse, &nearest, &converted, out);
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8ToCp437(utf8, Cp437Form::kName, NoCodeRule::kMark, out);
  return out;
}

}  // namespace kiv
