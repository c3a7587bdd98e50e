/*
 * Loads the card index and its history, then writes the report, the table or the picture from one
 * StatsView. Index files are open only while reading; output starts after that. Each failure puts
 * one line on the error stream or leaves that to the function that failed, and ends with the same
 * status.
 */
#include "app/stats_command.h"

#include <ostream>
#include <string_view>

#include "app/command_line.h"
#include "app/import_export.h"
#include "app/stats_output.h"
#include "cards/history_summary.h"
#include "platform/cp437.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace kiv {

namespace {

constexpr int kNothingShown = 2;

// The picture into its file, which is replaced only once it is whole.
int WritePicture(FileSystem& fs, const std::string& path, std::string_view svg) {
  // A folder is refused before a temporary file is made.
  if (fs.Stat(path).is_directory) return EISDIR;
  const std::string temp = TemporaryFor(path);
  FileSystem::Handle handle = -1;
  if (const int e = fs.CreateNew(temp, handle)) return e;
  if (const int e = fs.Write(handle, svg.data(), svg.size())) {
    // A failed write takes the partial temporary file away, and an older picture stays as it was.
    fs.Close(handle);
    fs.Remove(temp);
    return e;
  }
  FileReplacement unit(fs);
  unit.Add(handle, temp, path);
  return unit.Commit().error;
}

}  // namespace

int ShowStats(FileSystem& fs, Clock& clock, const StatsRequest& request, bool colour,
              std::ostream& out, std::ostream& err) {
  const std::string shown = Cp437ToUtf8(request.index_name);
  const LocalTime time = clock.Now();
  const int today = DayNumber(time.year, time.month, time.day);
  CardIndex index;
  HistorySummary summary;
  std::string history;
  {
    // Read as the export reads, beside a trainer that has the index open
    // too, whose appends wait meanwhile.
    IndexFiles files;
    if (!OpenIndex(fs, request.index_name, IndexAccess::kRead, files, "nichts gezeigt", err))
      return kNothingShown;
    int found = 0;
    if (!ReadIndex(fs, files, index, std::nullopt, found, err)) return kNothingShown;
    // A mistyped name must not pass for an index that was never learned.
    if (found == 0) {
      err << "kiv: Die Kartei " << Quoted(shown) << " hat keine ihrer sieben Stapeldateien.\n";
      return kNothingShown;
    }
    // Kept outside the block because the messages below still name the path after `files` is gone.
    history = files.PathOf(kHistoryEnding);
    summary = SummariseHistory(fs, files, today);
  }
  if (summary.read.error != 0) {
    err << "kiv: Der Lernverlauf " << Quoted(history) << " lässt sich nicht lesen ("
        << SystemErrorText(summary.read.error) << ").\n";
    return kNothingShown;
  }
  StackSizes now{};
  for (int n = 0; n < kStackCount; ++n) now[n] = index.stacks[n]->size;
  const StatsView view{summary, today, request.days, now, shown};
  // The picture comes before the table, so when it fails nothing has been written to `out`.
  if (request.svg) {
    if (const int e = WritePicture(fs, *request.svg, StatsSvg(view))) {
      err << "kiv: Das Bild " << Quoted(*request.svg) << " lässt sich nicht schreiben ("
          << SystemErrorText(e) << ").\n";
      return kNothingShown;
    }
  }
  if (request.tsv) out << StatsTsv(view);
  if (!request.tsv && !request.svg) {
    // The report names skipped lines itself; for a table or picture they go to the error stream,
    // which keeps them out of the table's rows.
    out << StatsReport(view, colour);
  } else if (summary.read.skipped > 0) {
    err << "kiv: " << summary.read.skipped << (summary.read.skipped == 1 ? " Zeile" : " Zeilen")
        << " von " << Quoted(history) << " übergangen, beschädigt oder nicht von KIV.\n";
  }
  // Flushed before the test, since a buffered write may fail only now.
  out.flush();
  if (!out) {
    err << "kiv: Die Ausgabe lässt sich nicht schreiben.\n";
    return kNothingShown;
  }
  return 0;
}

}  // namespace kiv
