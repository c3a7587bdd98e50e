#include "cards/stack_file.h"

#include <array>
#include <span>

#include "cards/card_line.h"

namespace kiv {

std::string StackFileName(std::string_view index_name, int number) {
  std::string name(index_name);
  name += '-';
  name += static_cast<char>('0' + number);
  name += ".kiv";
  return name;
}

ReadReport ReadStack(TextFile& file, Stack& stack) {
  ReadReport report;
  std::string_view line;  // in the file's buffer: the card takes its texts from there
  std::size_t number = 0;
  while (!file.AtEnd()) {
    report.error = file.ReadLine(line);
    if (report.error != 0) return report;
    ++number;
    if (file.LastLineCut()) report.cut_lines.push_back(number);
    const LineTabs tabs = file.LastLineTabs();
    const CardTexts t = SplitCardLineAt(line, tabs.first, tabs.second);
    if (!t.has_tab) report.lines_without_tab.emplace_back(line);
    MakeCard(stack, t.question, t.answer, t.remark);
  }
  report.ctrl_z_line = file.CtrlZLineWithTextAfter();
  report.error = file.Close();
  return report;
}

WriteReport WriteStack(TextFile& file, const Stack& stack) {
  WriteReport report;
  std::array<char, kCardLineCapacity + 2> line;  // a card line and its CR LF
  const std::span<char, kCardLineCapacity> text(line.data(), kCardLineCapacity);
  FindInStack(stack, [&](const Card& card) {
    const std::optional<std::size_t> n = JoinCardLine(
        HeapTextView(card.question), HeapTextView(card.answer), HeapTextView(card.remark), text);
    if (!n) {
      if (!report.unfit_question) report.unfit_question = HeapTextValue(card.question);
      return false;  // go on: a write error further on counts as well
    }
    line[*n] = '\r';
    line[*n + 1] = '\n';
    report.error = file.Write({line.data(), *n + 2});
    return report.error != 0;
  });
  if (report.error != 0 || report.unfit_question) file.Discard();
  return report;
}

}  // namespace kiv
