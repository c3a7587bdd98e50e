#pragma once
// One card as one line of a stack file: question, TAB, answer, TAB, remark.
// Pure text: no file, no screen.
//
// A card line holds at most 255 characters, CR and Ctrl-Z end a line or the
// file, and a TAB in the question or the answer would move the field
// boundaries. The entry commands keep new cards within these limits through
// CardLineRoom and CardTextForbidden. The reader can only make cards that can
// be written back: where a line it cut leaves no room for both TABs, the
// empty remark (and then the empty answer) is written without its TAB, which
// reads back the same.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/char_set.h"
#include "base/text255.h"

namespace kiv {

inline constexpr std::size_t kCardLineCapacity = Text255::kCapacity;

// Characters the three texts and the two TABs take on a card line.
std::size_t CardLineLength(std::string_view question, std::string_view answer,
                           std::string_view remark);
// How many characters the card's texts may still grow by; 0 when full or over.
std::size_t CardLineRoom(std::string_view question, std::string_view answer,
                         std::string_view remark);

enum class CardField { kQuestion, kAnswer, kRemark };
// The codes a card text must not hold: CR and Ctrl-Z in every text, TAB in
// the question and the answer (a remark may hold TABs: it runs to the line
// end).
CharSet CardTextForbidden(CardField field);
// True when the card's line reads back as exactly these three texts.
bool CardLineReadsBack(std::string_view question, std::string_view answer, std::string_view remark);

// The three texts of a card line, as parts of the line.
struct CardTexts {
  std::string_view question;
  std::string_view answer;
  std::string_view remark;
  bool has_tab = false;  // false: the whole line went to the question
};
// Splits at the first TAB and the first TAB after it; the remark keeps any
// further TABs.
CardTexts SplitCardLine(std::string_view line);
// The same where the TABs are known already (npos: fewer than two).
CardTexts SplitCardLineAt(std::string_view line, std::size_t first_tab, std::size_t second_tab);
// How many TABs the card's line takes: two, as the format has them; where
// that would pass 255 characters, an empty remark and then an empty answer
// go without their TAB, which reads back the same (a line the reader cut
// thus keeps fitting). -1 when no form fits.
int CardLineTabs(std::string_view question, std::string_view answer, std::string_view remark);
// The card's line, with both TABs unless that would pass 255 characters (see
// above); none when the card would not read back as it is
// (CardLineReadsBack).
std::optional<Text255> JoinCardLine(std::string_view question, std::string_view answer,
                                    std::string_view remark);
// The same line put into out, without a Text255 on the way: its length, or
// none.
std::optional<std::size_t> JoinCardLine(std::string_view question, std::string_view answer,
                                        std::string_view remark,
                                        std::span<char, kCardLineCapacity> out);

}  // namespace kiv
