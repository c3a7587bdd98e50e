#include "cards/index_save.h"

#include <array>
#include <string>

#include "cards/stack_file.h"
#include "platform/cp437.h"
#include "platform/file_replacement.h"
#include "platform/side_file.h"
#include "platform/text_file.h"

namespace kiv {

std::string SaveRecordName(std::string_view index_name) {
  return std::string(index_name) + ".kiv-save";
}

int RecoverInterruptedSave(FileSystem& fs, std::string_view index_name) {
  std::array<std::string, kStackCount> files;
  // The replacement works in the system's names.
  for (int n = 0; n < kStackCount; ++n) files[n] = Cp437ToUtf8(StackFileName(index_name, n));
  return RecoverReplacement(fs, Cp437ToUtf8(SaveRecordName(index_name)), files);
}

std::optional<SaveFailure> SaveStacks(FileSystem& fs, const CardIndex& index,
                                      const OpenStackFileForSave& open) {
  // What an earlier save left goes first, so that its temporaries cannot
  // stand in the way of this one's.
  if (const int e = RecoverInterruptedSave(fs, index.index_name)) {
    return SaveFailure{-1, e, {}, false};
  }
  for (int n = 0; n < kStackCount; ++n) {
    const std::string name = StackFileName(index.index_name, n);
    if (!index.keep_original[n] || !FindFile(fs, name)) continue;
    std::string side;
    if (const int e = CopyToSideFile(fs, name, side)) return SaveFailure{n, e, {}, true, true};
  }
  FileReplacement unit(fs);
  for (const auto& stack : index.stacks) {
    const int n = stack->number;
    TextFile file(fs);
    if (const int e = open(file, n)) return SaveFailure{n, e, {}};
    const WriteReport written = WriteStack(file, *stack);
    if (written.error != 0 || written.unfit_question) {
      return SaveFailure{n, written.error, written.unfit_question};
    }
    if (const int e = file.HandOver(unit)) return SaveFailure{n, e, {}};
  }
  const FileReplacement::Outcome outcome =
      unit.Commit(Cp437ToUtf8(SaveRecordName(index.index_name)));
  if (outcome.error != 0) return SaveFailure{outcome.file, outcome.error, {}, !outcome.recorded};
  return std::nullopt;
}

std::optional<SaveFailure> SaveStacks(FileSystem& fs, const CardIndex& index) {
  return SaveStacks(fs, index, [&](TextFile& file, int n) {
    return file.Open(StackFileName(index.index_name, n), OpenMode::kWrite);
  });
}

}  // namespace kiv
