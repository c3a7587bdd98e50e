#include "cards/card_line.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kiv {

namespace {

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';

// How many TABs the card's line takes: two, as the format has them; where
// that would pass 255 characters, an empty remark and then an empty answer
// go without their TAB, which reads back the same (a line the reader cut
// thus keeps fitting). -1 when no form fits.
int LineTabs(std::string_view question, std::string_view answer, std::string_view remark) {
  const std::size_t n = question.size() + answer.size() + remark.size();
  if (n + 2 <= kCardLineCapacity) return 2;
  if (!remark.empty()) return -1;
  if (n + 1 <= kCardLineCapacity) return 1;
  if (answer.empty() && n <= kCardLineCapacity) return 0;
  return -1;
}

}  // namespace

std::size_t CardLineLength(std::string_view question, std::string_view answer,
                           std::string_view remark) {
  return question.size() + answer.size() + remark.size() + 2;
}

std::size_t CardLineRoom(std::string_view question, std::string_view answer,
                         std::string_view remark) {
  const std::size_t used = CardLineLength(question, answer, remark);
  return used < kCardLineCapacity ? kCardLineCapacity - used : 0;
}

CharSet CardTextForbidden(CardField field) {
  CharSet s;
  s.set(static_cast<std::size_t>(kCr));
  s.set(static_cast<std::size_t>(kCtrlZ));
  if (field != CardField::kRemark) s.set(static_cast<std::size_t>(kTab));
  return s;
}

bool CardLineReadsBack(std::string_view question, std::string_view answer,
                       std::string_view remark) {
  std::array<char, kCardLineCapacity> scratch;
  return JoinCardLine(question, answer, remark, scratch).has_value();
}

CardTexts SplitCardLine(std::string_view v) {
  CardTexts t;
  const std::size_t t1 = v.find(kTab);
  if (t1 == std::string_view::npos) {
    t.question = v;
    return t;
  }
  t.has_tab = true;
  t.question = v.substr(0, t1);
  const std::string_view rest = v.substr(t1 + 1);
  const std::size_t t2 = rest.find(kTab);
  if (t2 == std::string_view::npos) {
    t.answer = rest;
  } else {
    t.answer = rest.substr(0, t2);
    t.remark = rest.substr(t2 + 1);
  }
  return t;
}

std::optional<std::size_t> JoinCardLine(std::string_view question, std::string_view answer,
                                        std::string_view remark,
                                        std::span<char, kCardLineCapacity> out) {
  const int tabs = LineTabs(question, answer, remark);
  if (tabs < 0) return std::nullopt;
  char* end = std::copy(question.begin(), question.end(), out.data());
  if (tabs >= 1) {
    *end++ = kTab;
    end = std::copy(answer.begin(), answer.end(), end);
  }
  if (tabs == 2) {
    *end++ = kTab;
    end = std::copy(remark.begin(), remark.end(), end);
  }
  const std::string_view line(out.data(), static_cast<std::size_t>(end - out.data()));
  // Every card passes through here when it is saved, so the line is checked
  // as it stands, with memchr: no CR or Ctrl-Z, and split where it was
  // joined (no TAB in the question or the answer).
  auto holds = [&line](char c) { return std::memchr(line.data(), c, line.size()) != nullptr; };
  if (holds(kCr) || holds(kCtrlZ)) return std::nullopt;
  const CardTexts back = SplitCardLine(line);
  if (back.question.size() != question.size() || back.answer.size() != answer.size()) {
    return std::nullopt;
  }
  return line.size();
}

std::optional<Text255> JoinCardLine(std::string_view question, std::string_view answer,
                                    std::string_view remark) {
  Text255 line;
  const std::optional<std::size_t> n = JoinCardLine(
      question, answer, remark, std::span<char, kCardLineCapacity>(line.data(), kCardLineCapacity));
  if (!n) return std::nullopt;
  line.resize(*n);
  return line;
}

}  // namespace kiv
