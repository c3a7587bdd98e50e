#include "cards/card_line.h"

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
  if (LineTabs(question, answer, remark) < 0) return false;
  // Every card passes through here when it is saved: memchr scans fast.
  auto holds = [](std::string_view text, char c) {
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
  };
  for (std::string_view text : {question, answer, remark})
    if (holds(text, kCr) || holds(text, kCtrlZ)) return false;
  return !holds(question, kTab) && !holds(answer, kTab);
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

std::optional<Text255> JoinCardLine(std::string_view question, std::string_view answer,
                                    std::string_view remark) {
  if (!CardLineReadsBack(question, answer, remark)) return std::nullopt;
  const int tabs = LineTabs(question, answer, remark);
  Text255 line = question;
  if (tabs >= 1) {
    line += kTab;
    line += answer;
  }
  if (tabs == 2) {
    line += kTab;
    line += remark;
  }
  return line;
}

}  // namespace kiv
