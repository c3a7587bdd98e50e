/*
 * Turns the records of an import text into cards in code page 437, or into a reason for refusing
 * them. ChooseImportFormat settles how lines are split; a CardMaker built from that format then
 * takes one record at a time. Make sorts the fields into question, answer, remark and stack,
 * converts the three texts, checks that they fit a card line and only then counts the conversions.
 * Buffers and counters are members reused from call to call, so one CardMaker cannot serve two
 * calls at once.
 */
#include "app/import_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/html_text.h"
#include "cards/card_line.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace kiv {

namespace {

// Bytes of a record that are read: a longer one holds more than 1,000
// characters, far too many for a card line, and is refused as too long.
constexpr std::size_t kLongestKept = 4096;
constexpr std::uint64_t kOneBits = 0x0101010101010101;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

// Indexed by the value of Refusal, so the order has to follow that enum; a missing name would
// leave an empty one at the end without a compile error.
constexpr std::array<std::string_view, kRefusalKinds> kRefusalNames = {
    "Kopfzeile mit falschem Wert",
    "Anführungszeichen ohne Ende",
    "zu lang",
    "kein Trennzeichen",
    "kein Stapel",
    "kein UTF-8",
    "Zeichen ohne Form in Codepage 437",
    "Umwandlung nötig (--strict)",
    "Steuerzeichen",
    "Kartenzeile zu lang",
};

constexpr std::array<std::string_view, 3> kFieldNames = {"die Frage", "die Antwort",
                                                         "die Bemerkung"};
constexpr std::array<CardField, 3> kFields = {CardField::kQuestion, CardField::kAnswer,
                                              CardField::kRemark};

std::string CodeName(std::uint8_t code) {
  switch (code) {
    case '\t':
      return "Tabulator";
    case '\r':
      return "Wagenrücklauf";
    case '\x1A':
      return "Strg-Z";
  }
  return "Steuerzeichen";
}

// Where the first byte that is not UTF-8 stands, if one does.
std::optional<std::size_t> FirstNotUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Skips ASCII eight bytes at a time; a block with a top bit set is left to the byte steps
    // below. memcpy reads at any alignment.
    for (std::uint64_t v; i + 8 <= text.size(); i += 8) {
      std::memcpy(&v, text.data() + i, 8);
      if ((v & kTopBits) != 0) break;
    }
    // The skip can stop exactly at the end of the text, where text[i] would be out of range.
    if (i == text.size()) break;
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8 c = DecodeUtf8(text.substr(i));
    if (c.status != Utf8::kComplete) return i;
    i += c.length;
  }
  return std::nullopt;
}

// True when no byte of the text is a control code: then it holds none that
// a card line cannot keep. Eight bytes at a time, (x - k) & ~x having the
// top bit of a byte set where x < k.
bool NoControlCodes(std::string_view text) {
  std::size_t i = 0;
  for (std::uint64_t v; i + 8 <= text.size(); i += 8) {
    std::memcpy(&v, text.data() + i, 8);
    // 0x09 - 0x20 gives 0xE9 and ~0x09 is 0xF6, both with the top bit, so a TAB is found; 0x20
    // gives 0 and passes, and ~v masks out bytes from 0x80 up. A borrow reaches a higher byte only
    // from one under 0x20, so the answer for the block stays right.
    if (((v - 0x20 * kOneBits) & ~v & kTopBits) != 0) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<std::uint8_t>(text[i]) < 0x20) return false;
  return true;
}

// The characters, each once, in the order they first come.
std::string CharacterList(const std::vector<char32_t>& characters) {
  std::vector<char32_t> seen;
  std::string list;
  for (const char32_t u : characters) {
    if (std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
    seen.push_back(u);
    list += (list.empty() ? "" : ", ") + ShownCharacter(u);
  }
  return list;
}

std::size_t Distinct(const std::vector<char32_t>& characters) {
  std::vector<char32_t> sorted = characters;
  std::sort(sorted.begin(), sorted.end());
  return static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

std::string SeparatorWord(char separator) {
  return separator == '\t' ? "Tabulator"
                           : "Trennzeichen " + QuotedFromFile(std::string(1, separator));
}

}  // namespace

bool HasCsvName(std::string_view file) {
  if (file.size() < 4) return false;
  std::string end(file.substr(file.size() - 4));
  for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return end == ".csv";
}

ImportFormat ChooseImportFormat(const ImportSettings& settings, const ImportHeaders& headers,
                                std::string_view first_card_line) {
  ImportFormat format;
  if (settings.separator) {
    format.separator = *settings.separator;
  } else if (headers.separator) {
    format.separator = *headers.separator;
  } else if (settings.csv_name) {
    const auto commas = std::count(first_card_line.begin(), first_card_line.end(), ',');
    const auto semicolons = std::count(first_card_line.begin(), first_card_line.end(), ';');
    // A tie goes to the comma. Separators inside quotes count too, as nothing is parsed yet.
    format.separator = semicolons > commas ? ';' : ',';
  }
  // KIV's line outweighs other header lines before it: the stack column stays, and quoting then
  // depends on the separator alone.
  const bool from_elsewhere = headers.any() && !headers.kiv_format;
  format.quoting = format.separator == ',' || format.separator == ';' || from_elsewhere;
  // Either source can switch HTML on; "#html:false" does not undo the command line.
  format.html = settings.html || headers.html.value_or(false);
  format.stack_column = !from_elsewhere;
  return format;
}

std::string_view RefusalName(Refusal kind) {
  return kRefusalNames[static_cast<std::size_t>(kind)];
}

std::string ShownCharacter(char32_t u) {
  // C0 and C1 controls are not shown: a terminal may obey them.
  std::string number = "(";
  number += UnicodeNumber(u);
  number += ')';
  if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return number;
  std::string shown;
  AppendCodePoint(shown, u);
  return Quoted(shown) + " " + number;
}

CardMaker::CardMaker(const ImportFormat& format, const ImportSettings& settings,
                     const ImportHeaders& headers)
    : format_(format), strict_(settings.strict), default_stack_(settings.default_stack) {
  for (const auto& [kind, column] : headers.extra_columns) {
    // Columns are 1-based and at least 1 (ParseColumn); the vector is 0-based and only as long as
    // the highest one named. Make treats fields beyond it as card texts.
    if (extra_.size() < static_cast<std::size_t>(column)) extra_.resize(column);
    extra_[column - 1] = true;
  }
}

ConversionCounts CardMaker::TakeConversions() {
  // The cache points into the nodes of conversions_, which leave with the map. Kept, it would send
  // later counts into the map handed over.
  recent_counts_ = {};
  return std::exchange(conversions_, {});
}

// The first check that fails names the reason. `card` is filled along the way, so its contents
// count only when nullopt comes back. The views in data_ point into the record and are stale once
// it changes.
std::optional<RefusedLine> CardMaker::Make(const Record& record, ImportedCard& card) {
  if (record.unclosed)
    return RefusedLine{Refusal::kUnclosedQuote,
                       "das Anführungszeichen am Anfang eines Feldes wird nicht geschlossen"};
  if (record.raw.size() > kLongestKept)
    return RefusedLine{Refusal::kTooLong, "die Zeile ist länger als " +
                                              std::to_string(kLongestKept) +
                                              " Bytes, eine Kartenzeile hat höchstens " +
                                              std::to_string(kCardLineCapacity) + " Zeichen"};
  // The fields that hold card texts.
  std::vector<std::string_view>& data = data_;
  data.clear();
  for (std::size_t i = 0; i < record.fields.size(); ++i)
    if (i >= extra_.size() || !extra_[i]) data.emplace_back(record.fields[i]);
  const std::size_t n = data.size();
  if (n < 2)
    return RefusedLine{Refusal::kNoSeparator,
                       "kein " + SeparatorWord(format_.separator) + " zwischen Frage und Antwort"};
  card.stack = default_stack_;
  std::string& remark = remark_;
  remark.clear();
  std::size_t remark_end = n;
  // Fields Q, A, R, 5 give remark R and stack 5; Q, A, R, S, 5 give a remark of R and S with the
  // separator between. With three fields the last is the remark, even if it is "5". An empty stack
  // field keeps the default.
  if (format_.stack_column && n >= 4) {
    const std::string_view stack = data[n - 1];
    if (stack.size() > 1 || (stack.size() == 1 && (stack[0] < '0' || stack[0] > '6')))
      return RefusedLine{Refusal::kBadStack, QuotedFromFile(stack) + " nach dem letzten " +
                                                 SeparatorWord(format_.separator) +
                                                 " ist kein Stapel von 0 bis 6"};
    if (!stack.empty()) card.stack = stack[0] - '0';
    remark_end = n - 1;
  }
  std::array<std::string_view, 3> texts = {data[0], data[1], std::string_view()};
  for (std::size_t i = 2; i < remark_end; ++i) {
    if (remark_end == 3) {
      texts[2] = data[2];
    } else if (format_.stack_column) {
      // The remark runs up to the stack, separators and all.
      if (i > 2) remark += format_.separator;
      remark += data[i];
    } else if (!data[i].empty()) {
      // Further fields of a note from elsewhere follow the first.
      if (!remark.empty()) remark += "; ";
      remark += data[i];
    }
  }
  // Set after the loop, since appending can move the buffer that a view would point to.
  if (remark_end > 3) texts[2] = remark;

  std::vector<char32_t>& formless = formless_;
  std::vector<char32_t>& converted = converted_;
  formless.clear();
  converted.clear();
  std::array<Text255*, 3> outs = {&card.question, &card.answer, &card.remark};
  std::array<std::size_t, 3> lengths{};
  // Only a record of more than one line has a line break in a field.
  const bool multiline = format_.quoting && !format_.html && record.lines > 1;
  for (std::size_t f = 0; f < 3; ++f) {
    std::string_view text = texts[f];
    if (multiline && text.find('\n') != std::string_view::npos) {
      // A line break in a quoted field: a card's text is one line. (In HTML
      // it is white space like any other.)
      joined_.clear();
      for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // CR LF counts as one break: "a\r\nb" becomes "a b" with a single '\n' noted. A CR on its
        // own stays in the text.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n') {
          joined_ += ' ';
          converted.push_back('\n');
          continue;
        }
        joined_ += c;
      }
      text = joined_;
    }
    if (format_.html) {
      HtmlToText(text, html_);
      text = html_;
    }
    if (transliterator_.ConvertShort(text, *outs[f], converted)) {
      lengths[f] = outs[f]->size();
      continue;
    }
    transliterator_.Convert(text, conversion_);
    if (conversion_.invalid_at) {
      // Where in the line: HTML and quotes keep the bytes that are not UTF-8.
      const std::size_t at = FirstNotUtf8(record.raw).value_or(0);
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "0x%02X", static_cast<std::uint8_t>(record.raw[at]));
      return RefusedLine{Refusal::kNotUtf8, "kein gültiges UTF-8 (Byte " + std::string(hex.data()) +
                                                " an Stelle " + std::to_string(at + 1) +
                                                " der Zeile)"};
    }
    // Most fields convert nothing.
    if (!conversion_.formless.empty())
      formless.insert(formless.end(), conversion_.formless.begin(), conversion_.formless.end());
    if (!conversion_.converted.empty())
      converted.insert(converted.end(), conversion_.converted.begin(), conversion_.converted.end());
    outs[f]->Assign(conversion_.text);
    // Taken from the full conversion rather than from outs[f], so the length check does not depend
    // on how much a Text255 keeps.
    lengths[f] = conversion_.text.size();
  }
  // Waits until all three fields are converted, so that one message names every formless character
  // of the card.
  if (!formless.empty())
    return RefusedLine{Refusal::kNoForm, CharacterList(formless) +
                                             (Distinct(formless) == 1 ? " hat" : " haben") +
                                             " keine Form in Codepage 437"};
  if (strict_ && !converted.empty()) {
    std::vector<char32_t> shown;
    bool breaks = false;
    for (const char32_t u : converted) {
      if (u == '\n') {
        breaks = true;
      } else {
        shown.push_back(u);
      }
    }
    std::string list = CharacterList(shown);
    if (breaks) list += (list.empty() ? "" : ", ") + std::string("ein Zeilenumbruch");
    return RefusedLine{Refusal::kNeedsConversion,
                       list + " bräuchte eine Umwandlung in Codepage 437 (--strict)"};
  }
  const std::size_t length = lengths[0] + lengths[1] + lengths[2];
  // Texts without control codes that leave room for both TABs always read
  // back; the whole check is for the others.
  const bool plain = length + 2 <= kCardLineCapacity && NoControlCodes(card.question) &&
                     NoControlCodes(card.answer) && NoControlCodes(card.remark);
  // `length` leaves out the two TABs. More than the capacity is refused outright; the capacity
  // itself and one less are left to CardLineReadsBack, as are shorter texts with a control code.
  if (!plain &&
      (length > kCardLineCapacity || !CardLineReadsBack(card.question, card.answer, card.remark))) {
    // Looks for the cause: the first forbidden code, question before answer before remark. If
    // there is none, the length is to blame, so a line with both is reported for its code.
    for (std::size_t f = 0; f < 3; ++f) {
      const CharSet forbidden = CardTextForbidden(kFields[f]);
      for (const char c : outs[f]->view()) {
        const auto code = static_cast<std::uint8_t>(c);
        if (!forbidden[code]) continue;
        return RefusedLine{Refusal::kControlCode, std::string(kFieldNames[f]) + " enthält Code " +
                                                      std::to_string(code) + " (" + CodeName(code) +
                                                      ", Zeichen " + Quoted(Cp437Utf8(code)) +
                                                      "), den eine Karte dort nicht halten kann"};
      }
    }
    return RefusedLine{Refusal::kCardTooLong,
                       "die Kartenzeile hätte " + std::to_string(length + 2) +
                           " Zeichen, mehr als " + std::to_string(kCardLineCapacity)};
  }
  // Only cards that are made get here. U+2013 and U+2213 share slot 0x13: when they alternate, the
  // map is searched again and its counts stay exact. A fresh slot holds 0 and a null pointer,
  // which the first character replaces before use.
  for (const char32_t u : converted) {
    auto& [counted, count] = recent_counts_[u & 0xFF];
    if (counted != u) {
      counted = u;
      count = &conversions_[u];
    }
    ++*count;
  }
  return std::nullopt;
}

}  // namespace kiv
