// An import file's text through the header block, the record reader, HTML
// and the conversion into code page 437: every card made fits a card line
// and reads back, every reason given is free of control codes (it goes to a
// terminal), and the records cover the text in order.
//
// Input: a byte that sets the format (bits: HTML, strict, quoting on, a
// comma separator), then the file's text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/import_text.h"
#include "cards/card_line.h"

namespace {

// No C0 control, DEL or C1 control (UTF-8 C2 80 to C2 9F) in a report.
void CheckShown(std::string_view why) {
  for (std::size_t i = 0; i < why.size(); ++i) {
    const auto b = static_cast<unsigned char>(why[i]);
    if (b < 0x20 || b == 0x7F) std::abort();
    if (b == 0xC2 && i + 1 < why.size() && static_cast<unsigned char>(why[i + 1]) < 0xA0)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  kiv::ImportSettings settings;
  settings.html = (mode & 1) != 0;
  settings.strict = (mode & 2) != 0;
  if ((mode & 8) != 0) settings.separator = ',';
  const kiv::HeaderBlock block = kiv::ReadHeaderBlock(text);
  if (block.end > text.size()) std::abort();
  for (const kiv::HeaderProblem& problem : block.problems) CheckShown(problem.why);
  const std::string_view cards = text.substr(block.end);
  kiv::ImportFormat format =
      kiv::ChooseImportFormat(settings, block.headers, cards.substr(0, cards.find('\n')));
  format.quoting = format.quoting || (mode & 4) != 0;
  kiv::CardMaker maker(format, settings, block.headers);
  kiv::RecordReader reader(cards, format.separator, format.quoting, block.next_line);
  std::size_t last_line = 0;
  for (kiv::Record record; reader.Next(record);) {
    if (record.line <= last_line) std::abort();
    last_line = record.line;
    kiv::ImportedCard card;
    if (const auto refused = maker.Make(record, card)) {
      CheckShown(refused->why);
      continue;
    }
    if (card.question.size() + card.answer.size() + card.remark.size() > kiv::kCardLineCapacity ||
        !kiv::CardLineReadsBack(card.question, card.answer, card.remark))
      std::abort();
  }
  return 0;
}
