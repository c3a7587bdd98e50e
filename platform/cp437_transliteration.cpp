#include "platform/cp437_transliteration.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

// The characters whose compatibility form is a question mark: iconv's "?"
// for them is their form, not its mark for the unknown.
constexpr std::array<char32_t, 3> kQuestionMarks = {0xFE16, 0xFE56, 0xFF1F};

struct Preferred {
  char32_t u;
  std::string_view form;
};

// Where iconv's form reads wrong: the low quotation marks open a quotation
// as “ and ‘ do, and take their forms rather than commas.
constexpr std::array<Preferred, 2> kPreferred = {{{0x201E, "\""}, {0x201A, "'"}}};

struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

#include "platform/unicode_compositions.inc"

// The composition of a character and a combining mark, if there is one.
std::optional<char32_t> Compose(char32_t base, char32_t mark) {
  const Composition* const end = std::end(kCompositions);
  const Composition* it = std::lower_bound(
      std::begin(kCompositions), end, std::pair(base, mark),
      [](const Composition& c, auto key) { return std::pair(c.base, c.mark) < key; });
  if (it == end || it->base != base || it->mark != mark) return std::nullopt;
  return it->composed;
}

// The text with each character and the combining marks after it (U+0300 to
// U+036F) composed where Unicode composes them: text from a system that
// stores letters decomposed ("a" and U+0308 for "ä") keeps its letters.
// Bytes that are not UTF-8 stay as they are.
void ComposeMarks(std::string_view utf8, std::string& out) {
  out.clear();
  std::size_t last = std::string::npos;  // where the last character begins in out
  char32_t last_code = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const Utf8 u = b < 0x80 ? Utf8{Utf8::kComplete, 1, b} : DecodeUtf8(utf8.substr(i));
    if (u.status != Utf8::kComplete) {
      out.append(utf8.substr(i, u.length));
      last = std::string::npos;
      i += u.length;
      continue;
    }
    if (u.code >= 0x300 && u.code <= 0x36F && last != std::string::npos) {
      if (const std::optional<char32_t> composed = Compose(last_code, u.code)) {
        out.resize(last);
        AppendCodePoint(out, *composed);
        last_code = *composed;
        i += u.length;
        continue;
      }
    }
    last = out.size();
    last_code = u.code;
    out.append(utf8.substr(i, u.length));
    i += u.length;
  }
}

}  // namespace

struct Cp437Transliterator::Impl {
  locale_t locale = static_cast<locale_t>(nullptr);
  iconv_t to_cp437 = reinterpret_cast<iconv_t>(-1);
  // Each character asked so far, and its form (nullopt: none).
  std::unordered_map<char32_t, std::optional<std::string>> forms;
  // The last character asked for by its low byte, ahead of the map: a text
  // repeats few of them. (0 is never asked: it is ASCII.)
  std::array<std::pair<char32_t, const std::optional<std::string>*>, 256> recent{};
  std::string composed;  // the text with its marks composed, reused

  // What ConvertShort makes of a character that is not ASCII, by its low
  // byte: the last one seen there (0: none yet).
  struct Known {
    char32_t u = 0;
    bool common = false;  // false: only Convert takes it
    bool converted = false;
    std::uint8_t length = 0;
    std::array<char, 6> bytes{};
  };
  std::array<Known, 256> known{};

  Impl() {
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
      locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (locale != static_cast<locale_t>(nullptr)) break;
    }
    const locale_t old = Use();
    to_cp437 = iconv_open("CP437//TRANSLIT", "UTF-8");
    Restore(old);
  }
  ~Impl() {
    if (to_cp437 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_cp437);
    if (locale != static_cast<locale_t>(nullptr)) freelocale(locale);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The transliteration tables are the thread's locale's: C.UTF-8 while
  // iconv runs, whatever the process's is.
  locale_t Use() const {
    return locale != static_cast<locale_t>(nullptr) ? uselocale(locale)
                                                    : static_cast<locale_t>(nullptr);
  }
  static void Restore(locale_t old) {
    if (old != static_cast<locale_t>(nullptr)) uselocale(old);
  }

  std::optional<std::string> Ask(char32_t u) const {
    for (const Preferred& p : kPreferred)
      if (p.u == u) return std::string(p.form);
    if (to_cp437 == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in;
    AppendCodePoint(in, u);
    std::array<char, 32> out{};
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    const locale_t old = Use();
    iconv(to_cp437, nullptr, nullptr, nullptr, nullptr);
    const std::size_t done = iconv(to_cp437, &in_at, &in_left, &out_at, &out_left);
    Restore(old);
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    std::string form(out.data(), static_cast<std::size_t>(out_at - out.data()));
    if (form == "?" &&
        std::find(kQuestionMarks.begin(), kQuestionMarks.end(), u) == kQuestionMarks.end())
      return std::nullopt;
    return form;
  }
};

Cp437Transliterator::Cp437Transliterator() : impl_(std::make_unique<Impl>()) {}
Cp437Transliterator::~Cp437Transliterator() = default;

std::optional<std::string_view> Cp437Transliterator::NearestForm(char32_t u) {
  auto& [asked, form] = impl_->recent[u & 0xFF];
  if (asked != u) {
    auto it = impl_->forms.find(u);
    if (it == impl_->forms.end()) it = impl_->forms.emplace(u, impl_->Ask(u)).first;
    asked = u;
    form = &it->second;  // map nodes stay where they are
  }
  if (!*form) return std::nullopt;
  return std::string_view(**form);
}

void Cp437Transliterator::Convert(std::string_view utf8, Cp437Conversion& result) {
  ConvertAsItIs(utf8, result);
  // A combining mark of U+0300 to U+036F among the conversions: once more,
  // composed. (Rare, so the common text is gone through once.)
  if (std::none_of(result.converted.begin(), result.converted.end(),
                   [](char32_t u) { return u >= 0x300 && u <= 0x36F; }) &&
      std::none_of(result.formless.begin(), result.formless.end(),
                   [](char32_t u) { return u >= 0x300 && u <= 0x36F; }))
    return;
  ComposeMarks(utf8, impl_->composed);
  ConvertAsItIs(impl_->composed, result);
}

bool Cp437Transliterator::ConvertShort(std::string_view utf8, Text255& out,
                                       std::vector<char32_t>& converted) {
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  constexpr std::size_t kRoom = Text255::kCapacity;
  const std::size_t before = converted.size();
  const auto give_up = [&] {
    converted.resize(before);
    return false;
  };
  char* const to = out.data();
  const char* const from = utf8.data();
  const std::size_t size = utf8.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < size;) {
    // ASCII, most of a text, eight bytes at a time.
    for (std::uint64_t v; i + 8 <= size && n + 8 <= kRoom; i += 8, n += 8) {
      std::memcpy(&v, from + i, 8);
      if ((v & kTopBits) != 0) break;
      std::memcpy(to + n, &v, 8);
    }
    if (i == size) break;
    const auto b = static_cast<std::uint8_t>(from[i]);
    if (b < 0x80) {
      if (n == kRoom) return give_up();
      to[n++] = static_cast<char>(b);
      ++i;
      continue;
    }
    const Utf8 c = DecodeUtf8(utf8.substr(i));
    if (c.status != Utf8::kComplete) return give_up();
    Impl::Known& known = impl_->known[c.code & 0xFF];
    if (known.u != c.code) {
      // The character as Convert takes it, on its own; a combining mark
      // may compose with what stands before it.
      known = Impl::Known{c.code};
      std::string form;
      std::vector<char32_t> took;
      if ((c.code < 0x300 || c.code > 0x36F) &&
          !Utf8ToCp437(utf8.substr(i, c.length), Cp437Form::kText, *this, form, took) &&
          form.size() <= known.bytes.size()) {
        known.common = true;
        known.converted = !took.empty();
        known.length = static_cast<std::uint8_t>(form.size());
        std::copy(form.begin(), form.end(), known.bytes.begin());
      }
    }
    if (!known.common || n + known.length > kRoom) return give_up();
    for (std::size_t k = 0; k < known.length; ++k) to[n++] = known.bytes[k];
    if (known.converted) converted.push_back(c.code);
    i += c.length;
  }
  out.resize(n);
  return true;
}

void Cp437Transliterator::ConvertAsItIs(std::string_view utf8, Cp437Conversion& result) {
  result.text.clear();
  result.converted.clear();
  result.formless.clear();
  result.invalid_at.reset();
  // On past each character that has no form, to find them all.
  for (std::size_t from = 0; from < utf8.size();) {
    const std::optional<Cp437Fault> fault =
        Utf8ToCp437(utf8.substr(from), Cp437Form::kText, *this, result.text, result.converted);
    if (!fault) return;
    if (fault->kind == Cp437Fault::Kind::kNotUtf8) {
      result.invalid_at = from + fault->at;
      return;
    }
    result.formless.push_back(fault->code);
    from += fault->at + fault->length;
  }
}

std::string UnicodeNumber(char32_t u) {
  std::array<char, 16> number{};
  std::snprintf(number.data(), number.size(), "U+%04X", static_cast<unsigned>(u));
  return number.data();
}

}  // namespace kiv
