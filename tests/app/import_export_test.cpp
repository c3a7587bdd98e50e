// Import and export when a file step fails (the command line itself is
// tested as a process in tests/cli): real files, with faults put in through
// the file services.

#include "app/import_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "cards/index_save.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"

namespace kiv {
namespace {

using test::FaultyFileSystem;
using test::FileStep;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

TEST(ImportExportTest, AFailingStepLeavesTheStackFilesAsTheyWere) {
  // Cards for stacks 0 and 3, with stack 3's file there before; the input
  // is longer than one read.
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "Wort " + std::to_string(i) + "\tword\tBemerkung\t0\n";
  input += "Hund\tdog\t\t3\n";
  struct Case {
    FileStep step;
    int nth;
    int error;
    std::string report;
    bool finished_later;  // the files were being put in place: the next open finishes
  };
  const Case cases[] = {
      // Stack 3's file takes two reads (the second finds its end), then
      // come the input's.
      {FileStep::kRead, 4, EIO,
       "kiv: „in.txt“ lässt sich nicht zu Ende lesen (Fehler 5, Input/output error); nichts "
       "importiert.\n",
       false},
      {FileStep::kRead, 1, EIO,
       "kiv: Die Stapeldatei „dp-3.kiv“ lässt sich nicht lesen (Fehler 5, Input/output error).\n",
       false},
      // The seven files are written in turn, then put in place together.
      {FileStep::kCreate, 2, ENOSPC,
       "kiv: Die Stapeldatei „dp-1.kiv“ wurde nicht geschrieben (Fehler 28, No space left on "
       "device); nichts "
       "importiert.\n",
       false},
      {FileStep::kSync, 1, EIO,
       "kiv: Die Stapeldatei „dp-0.kiv“ wurde nicht geschrieben (Fehler 5, Input/output error); "
       "nichts "
       "importiert.\n",
       false},
      {FileStep::kRename, 2, ENOSPC,
       "kiv: Die Stapeldatei „dp-1.kiv“ wurde nicht geschrieben (Fehler 28, No space left on "
       "device); der Import "
       "wird beim nächsten Öffnen der Kartei beendet.\n",
       true},
  };
  for (const Case& c : cases) {
    const std::string where = test::kFileStepNames[static_cast<std::size_t>(c.step)];
    TempFolder here;
    WriteBytes(here / "in.txt", input);
    WriteBytes(here / "dp-3.kiv", "alt\told\t\r\n");
    FaultyFileSystem fs;
    fs.FailAt(c.step, c.nth, c.error);
    CardIndex index;
    std::ostringstream out, err;
    const int status = ImportCards(fs, {here / "in.txt", here / "dp"}, index, out, err);
    EXPECT_EQ(status, kNothingDone) << where;
    std::string report = c.report;
    for (const char* name : {"in.txt", "dp-0.kiv", "dp-1.kiv", "dp-3.kiv"}) {
      const std::size_t at = report.find(name);
      if (at != std::string::npos) report.replace(at, std::string(name).size(), here / name);
    }
    EXPECT_EQ(err.str(), report) << where;
    EXPECT_EQ(out.str(), "") << where;
    if (!c.finished_later) {
      EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "alt\told\t\r\n") << where;
      // No temporary file is left, nothing is half put in place.
      EXPECT_EQ(here.Names(), (test::Strings{"dp-3.kiv", "dp.kiv-lock", "in.txt"})) << where;
      continue;
    }
    // The next open finishes the save: every card is there, once.
    PosixFileSystem plain;
    EXPECT_EQ(RecoverInterruptedSave(plain, here / "dp"), 0) << where;
    EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "alt\told\t\r\nHund\tdog\t\r\n") << where;
    const std::string zero = ReadBytes(here / "dp-0.kiv");
    EXPECT_EQ(std::count(zero.begin(), zero.end(), '\n'), 5000) << where;
  }
}

}  // namespace
}  // namespace kiv
