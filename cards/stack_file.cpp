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

namespace {

// The file is read straight into the part of the stack's card memory that
// texts are cut from, one byte after its last block: so every non-empty
// text of a line lies after a byte of no other text (the line end before
// it, that spare byte, or a TAB), which becomes its length byte, and the
// cards take their texts where the file put them, with no copy. What no
// text holds (line ends, the rest of a cut line) is wasted, 2 bytes a line
// against a copy and a read buffer. However reading ends, the file lets go
// of the memory, which keeps what the cards hold.
class CardTextRoom final : public ReadRoom {
 public:
  CardTextRoom(TextFile& file, CardMemory& memory) : file_(file), memory_(memory) {
    file_.ReadInto(*this);
  }
  ~CardTextRoom() { file_.Discard(); }
  CardTextRoom(const CardTextRoom&) = delete;
  CardTextRoom& operator=(const CardTextRoom&) = delete;

  char* Start() override {
    memory_.TakeTextsUpTo(memory_.FreeTexts() + 1);
    return reinterpret_cast<char*>(memory_.FreeTexts());
  }
  void Reach(char* at, std::size_t size) override {
    memory_.TakeTextsUpTo(reinterpret_cast<std::uint8_t*>(at) + size);
  }
  void Finish(char* end) override { memory_.GiveTextsFrom(reinterpret_cast<std::uint8_t*>(end)); }

 private:
  TextFile& file_;
  CardMemory& memory_;
};

}  // namespace

ReadReport ReadStack(TextFile& file, Stack& stack) {
  ReadReport report;
  const CardTextRoom room(file, *stack.memory);
  std::string_view line;  // in the card memory, where the card's texts stay
  std::size_t number = 0;
  while (!file.AtEnd()) {
    report.error = file.ReadLine(line);
    if (report.error != 0) return report;
    ++number;
    if (file.LastLineCut()) report.cut_lines.push_back(number);
    const LineTabs tabs = file.LastLineTabs();
    const CardTexts t = SplitCardLineAt(line, tabs.first, tabs.second);
    if (!t.has_tab) report.lines_without_tab.emplace_back(line);
    PlaceCard(stack, t.question, t.answer, t.remark);
  }
  report.ctrl_z_line = file.CtrlZLineWithTextAfter();
  report.error = file.Close();
  return report;
}

WriteReport WriteStack(TextFile& file, const Stack& stack) {
  WriteReport report;
  FindInStack(stack, [&](const Card& card) {
    // Each line is joined where the file's buffer takes it, with its CR LF.
    char* const line = file.RoomToWrite(kCardLineCapacity + 2);
    if (line == nullptr) {
      report.error = file.Write({});
      return true;
    }
    const std::optional<std::size_t> n = JoinCardLine(
        HeapTextView(card.question), HeapTextView(card.answer), HeapTextView(card.remark),
        std::span<char, kCardLineCapacity>(line, kCardLineCapacity));
    if (!n) {
      if (!report.unfit_question) report.unfit_question = HeapTextValue(card.question);
      return false;  // go on: a write error further on counts as well
    }
    line[*n] = '\r';
    line[*n + 1] = '\n';
    file.Wrote(*n + 2);
    return false;
  });
  // An error of a flush on the way; that of the last shows at HandOver.
  if (report.error == 0) report.error = file.Write({});
  if (report.error != 0 || report.unfit_question) file.Discard();
  return report;
}

}  // namespace kiv
