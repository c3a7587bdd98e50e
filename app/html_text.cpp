/*
 * Turns an HTML fragment into plain text in one pass from left to right. HtmlToText copies runs of
 * ordinary bytes and stops at each "<" or "&", where SkipMarkup or DecodeReference reports how
 * many bytes it took, 0 meaning that the character is text. Text from both paths goes through one
 * TextOut, whose pending blank carries over from call to call, so white space collapses across
 * tags and references too. Decoded text goes straight to the output and is not scanned again:
 * "&lt;b&gt;" comes out as "<b>" and is not taken for a tag.
 */
#include "app/html_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/utf8.h"

namespace kiv {

namespace {

struct NamedEntity {
  std::string_view name;
  std::string_view text;
};

struct NumericReplacement {
  char32_t code;
  char32_t replacement;
};

#include "app/html_entities.inc"

constexpr char32_t kReplacementCharacter = 0xFFFD;
// Letters and digits read after "&" before the search for a name stops; it bounds the prefixes
// tried when a long word follows.
constexpr std::size_t kLongestName = 32;

// In lower case, since SkipMarkup lowers a tag's name before it looks here.
constexpr std::array<std::string_view, 14> kBreakingElements = {
    "br", "div", "p", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6", "hr"};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAlnum(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Letter case is ignored in text only, so word must be lower case; at must not lie past the end of
// text, or the subtraction wraps.
bool StartsWithLetters(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(text[at + i]) != word[i]) return false;
  return true;
}

// The binary search needs kNamedEntities sorted by name in byte order. An empty result means not
// found. Names that end in ";" are looked up with it, as entries of their own.
std::string_view FindEntity(std::string_view name) {
  const NamedEntity* const end = std::end(kNamedEntities);
  const NamedEntity* it =
      std::lower_bound(std::begin(kNamedEntities), end, name,
                       [](const NamedEntity& e, std::string_view n) { return e.name < n; });
  return it != end && it->name == name ? it->text : std::string_view();
}

// Text out with white space made single blanks between words.
class TextOut {
 public:
  // Clears the output at once, so the HTML being read must not be a view into that same string.
  explicit TextOut(std::string& out) : out_(out) { out_.clear(); }

  void Blank() { blank_ = true; }
  void Add(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        blank_ = true;
        continue;
      }
      if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {  // no-break space
        blank_ = true;
        ++i;
        continue;
      }
      // A blank is written only when a further character follows and something stands before it,
      // which keeps both ends of the text free of blanks.
      if (blank_ && !out_.empty()) out_ += ' ';
      blank_ = false;
      out_ += c;
    }
  }
  void Add(char32_t u) {
    std::string utf8;
    AppendCodePoint(utf8, u);
    // By way of the other Add, so that a reference to a space or a no-break space collapses like a
    // literal one.
    Add(std::string_view(utf8));
  }

 private:
  std::string& out_;
  bool blank_ = false;
};

// The character reference at html[at] == '&': what it stands for, and the
// bytes it takes; 0 bytes when it is no reference and "&" stays as text.
std::size_t DecodeReference(std::string_view html, std::size_t at, TextOut& out) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    bool over = false;
    for (; i < html.size(); ++i) {
      const int d =
          hex ? HexValue(html[i]) : (html[i] >= '0' && html[i] <= '9' ? html[i] - '0' : -1);
      if (d < 0) break;
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
      over = over || value > 0x10FFFF;
      // Holding the value here also keeps the 32-bit product from wrapping round to a valid code:
      // 0x110000 * 16 still fits.
      if (over) value = 0x110000;  // stays beyond, however many digits follow
    }
    // No digits, as in "&#;" or "&#x;": not a reference.
    if (i == digits) return 0;
    if (i < html.size() && html[i] == ';') ++i;
    char32_t code = value;
    const auto* replaced =
        std::find_if(std::begin(kNumericReplacements), std::end(kNumericReplacements),
                     [&](const NumericReplacement& r) { return r.code == code; });
    if (replaced != std::end(kNumericReplacements)) {
      code = replaced->replacement;
    } else if (over || (code >= 0xD800 && code <= 0xDFFF)) {
      code = kReplacementCharacter;
    }
    out.Add(code);
    // "&#x41;" gives 4, then 4 * 16 + 1 = 65, an "A", and takes 6 bytes; without the ";" it takes
    // 5.
    return i - at;
  }
  while (i < html.size() && i - (at + 1) < kLongestName && IsAlnum(html[i])) ++i;
  const std::string_view run = html.substr(at + 1, i - (at + 1));
  if (run.empty()) return 0;
  if (i < html.size() && html[i] == ';') {
    const std::string_view text = FindEntity(html.substr(at + 1, run.size() + 1));
    if (!text.empty()) {
      out.Add(text);
      // The run, the "&" and the ";": 5 bytes for "&amp;".
      return run.size() + 2;
    }
  }
  // The longest name at the start of the run that may go without ";"
  // ("&notit;" is "¬it;").
  for (std::size_t n = run.size(); n >= 2; --n) {
    const std::string_view text = FindEntity(run.substr(0, n));
    if (!text.empty()) {
      out.Add(text);
      return n + 1;
    }
  }
  return 0;
}

// Where the tag that begins at html[at] == '<' ends (after its '>'), or 0;
// a quoted attribute value may hold '>'.
std::size_t TagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  bool after_equals = false;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') return i + 1;
    // A quote opens a value only after "=", with white space allowed between; an apostrophe
    // elsewhere in the tag does not hide the ">" that ends it.
    if ((c == '"' || c == '\'') && after_equals) {
      quote = c;
      after_equals = false;
      continue;
    }
    if (c == '=') {
      after_equals = true;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
      after_equals = false;
    }
  }
  return 0;
}

// Past the markup at html[at] == '<' (a tag, comment, declaration, or a
// whole script or style element), giving a blank for a breaking element;
// 0 when the '<' is text.
std::size_t SkipMarkup(std::string_view html, std::size_t at, TextOut& out) {
  const std::size_t left = html.size() - at;
  if (left < 2) return 0;
  const char next = html[at + 1];
  // Tested before the other declarations, because a comment may hold a ">" and ends only at "-->".
  if (html.substr(at, 4) == "<!--") {
    const std::size_t end = html.find("-->", at + 4);
    return end == std::string_view::npos ? 0 : end + 3 - at;
  }
  if (next == '!' || next == '?') {
    const std::size_t end = html.find('>', at);
    return end == std::string_view::npos ? 0 : end + 1 - at;
  }
  const bool closing = next == '/';
  const std::size_t name_at = at + (closing ? 2 : 1);
  if (name_at >= html.size() || !IsLetter(html[name_at])) return 0;
  std::size_t name_end = name_at;
  while (name_end < html.size() && IsAlnum(html[name_end])) ++name_end;
  std::string name(html.substr(name_at, name_end - name_at));
  std::transform(name.begin(), name.end(), name.begin(), Lower);
  std::size_t end = TagEnd(html, at);
  if (end == 0) return 0;
  // Only once the tag is known to end, so a "<" that stays text leaves no blank behind. "a<br>b"
  // becomes "a b", while "a<b>b</b>" becomes "ab".
  if (std::find(kBreakingElements.begin(), kBreakingElements.end(), name) !=
      kBreakingElements.end())
    out.Blank();
  if (!closing && (name == "script" || name == "style")) {
    // Their text is code, not words: up to the closing tag, or the end.
    std::size_t close = end;
    // A "</" that begins another name is part of the content; the search goes on one byte further.
    for (;; ++close) {
      close = html.find("</", close);
      if (close == std::string_view::npos) return html.size() - at;
      if (StartsWithLetters(html, close + 2, name)) break;
    }
    const std::size_t close_end = TagEnd(html, close);
    end = close_end == 0 ? html.size() : close_end;
  }
  return end - at;
}

}  // namespace

void HtmlToText(std::string_view html, std::string& out) {
  TextOut text(out);
  std::size_t plain = 0;  // start of the text not yet given out
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c != '<' && c != '&') {
      ++i;
      continue;
    }
    text.Add(html.substr(plain, i - plain));
    const std::size_t taken = c == '<' ? SkipMarkup(html, i, text) : DecodeReference(html, i, text);
    if (taken == 0) {
      // Only this one character is given out as text; what follows it is scanned afresh, so markup
      // or a reference right after it is still found.
      text.Add(html.substr(i, 1));
      ++i;
    } else {
      i += taken;
    }
    plain = i;
  }
  text.Add(html.substr(plain));
}

}  // namespace kiv
