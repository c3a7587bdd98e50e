#include "cards/card_line.h"

#include <algorithm>
#include <array>

#include "base/byte_scan.h"

namespace kiv {

namespace {

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kCtrlZ = '\x1A';

}  // namespace

int CardLineTabs(std::string_view question, std::string_view answer, std::string_view remark) {
  const std::size_t n = question.size() + answer.size() + remark.size();
  if (n + 2 <= kCardLineCapacity) return 2;
  if (!remark.empty()) return -1;
  if (n + 1 <= kCardLineCapacity) return 1;
  if (answer.empty() && n <= kCardLineCapacity) return 0;
  return -1;
}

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
  const std::size_t t1 = v.find(kTab);
  return SplitCardLineAt(v, t1, t1 == std::string_view::npos ? t1 : v.find(kTab, t1 + 1));
}

CardTexts SplitCardLineAt(std::string_view v, std::size_t first_tab, std::size_t second_tab) {
  CardTexts t;
  if (first_tab == std::string_view::npos) {
    t.question = v;
    return t;
  }
  t.has_tab = true;
  t.question = v.substr(0, first_tab);
  if (second_tab == std::string_view::npos) {
    t.answer = v.substr(first_tab + 1);
  } else {
    t.answer = v.substr(first_tab + 1, second_tab - first_tab - 1);
    t.remark = v.substr(second_tab + 1);
  }
  return t;
}

std::optional<std::size_t> JoinCardLine(std::string_view question, std::string_view answer,
                                        std::string_view remark,
                                        std::span<char, kCardLineCapacity> out) {
  // Every card passes through here when it is saved, so the line is checked
  // as it comes out, in one pass: no CR or Ctrl-Z, and split where it was
  // joined (no TAB in the question or the answer).
  const int tabs = CardLineTabs(question, answer, remark);
  if (tabs < 0) return std::nullopt;
  const std::size_t answer_end = question.size() + 1 + answer.size();
  if (tabs == 2 && !question.empty() && !answer.empty() &&
      answer.data() == question.data() + question.size() + 1 &&
      remark.data() == answer.data() + answer.size() + 1) {
    // Texts that lie one byte apart, as a card's in the card memory do, go
    // in one copy, the bytes between them becoming the TABs. They are
    // checked where they lie: reading the line just written back in
    // sixteen-byte pieces would wait for the writes to land.
    const std::size_t n = answer_end + 1 + remark.size();
    if (!LineSplitsAt({question.data(), n}, kCr, kCtrlZ, kTab, question.size(), answer_end))
      return std::nullopt;
    std::copy_n(question.data(), n, out.data());
    out[question.size()] = kTab;
    out[answer_end] = kTab;
    return n;
  }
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
  if (tabs == 2) {
    if (!LineSplitsAt(line, kCr, kCtrlZ, kTab, question.size(), answer_end)) return std::nullopt;
    return line.size();
  }
  const LineScan scan = ScanLine(line, kCr, kCtrlZ, kTab);
  const std::size_t none = LineScan::kNone;
  if (scan.stop != none || scan.first_mark != (tabs == 1 ? question.size() : none) ||
      scan.second_mark != none) {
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
