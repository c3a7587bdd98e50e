// Import and export when a file step fails (the command line itself is
// tested as a process in tests/cli): real files, with faults put in through
// the file services.

#include "app/import_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "cards/index_files.h"
#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"

namespace kiv {
namespace {

using test::FaultyFileSystem;
using test::FileStep;
using test::ReadBytes;
using test::Strings;
using test::TempFolder;
using test::WriteBytes;

// An import of the file into the index with every setting at its default.
ImportRequest Request(const std::string& file, const std::string& index) {
  ImportRequest request;
  request.file = file;
  request.index_name = index;
  return request;
}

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
    const int status = ImportCards(fs, Request(here / "in.txt", here / "dp"), index, out, err);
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
      EXPECT_EQ(here.Names(), (test::Strings{"dp-3.kiv", "in.txt"})) << where;
      continue;
    }
    // The next open finishes the save: every card is there, once.
    PosixFileSystem plain;
    IndexFiles files;
    EXPECT_EQ(OpenCardIndex(plain, here / "dp", IndexAccess::kWrite, files).error, 0) << where;
    EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "alt\told\t\r\nHund\tdog\t\r\n") << where;
    const std::string zero = ReadBytes(here / "dp-0.kiv");
    EXPECT_EQ(std::count(zero.begin(), zero.end(), '\n'), 5000) << where;
  }
}

// About 6 MiB of card lines for stack 0, then one for stack 3: enough that
// the cards are made, and saved, while the rest is read.
std::string LargeInput() {
  std::string input;
  for (int i = 0; input.size() < (std::size_t{6} << 20); ++i)
    input += "Wort " + std::to_string(i) + "\tword\tBemerkung\t0\n";
  return input + "Hund\tdog\t\t3\n";
}

TEST(ImportExportTest, ALargeFileIsSavedWhileItIsReadAndAFailureOnTheWayChangesNothing) {
  const std::string input = LargeInput();
  struct Case {
    FileStep step;
    int nth;
    int error;
    std::string report;
    bool saved_while_read = true;
  };
  // Reads 1 and 2 are stack 3's file's; the input's come in pieces of a
  // MiB from read 3 on, several at once, its cards made once five are in,
  // and read 10 finds its end.
  const Case cases[] = {
      {FileStep::kRead, 0, 0, ""},
      {FileStep::kRead, 10, EIO,
       "kiv: „in.txt“ lässt sich nicht zu Ende lesen (Fehler 5, Input/output error); nichts "
       "importiert.\n"},
      {FileStep::kRead, 5, EIO,
       "kiv: „in.txt“ lässt sich nicht zu Ende lesen (Fehler 5, Input/output error); nichts "
       "importiert.\n",
       false},
      {FileStep::kWrite, 1, ENOSPC,
       "kiv: Die Stapeldatei „dp-0.kiv“ wurde nicht geschrieben (Fehler 28, No space left on "
       "device); nichts importiert.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TempFolder here;
    WriteBytes(here / "in.txt", input);
    WriteBytes(here / "dp-3.kiv", "alt\told\t\r\n");
    FaultyFileSystem fs;
    if (c.nth > 0) fs.FailAt(c.step, c.nth, c.error);
    int reads = 0;
    bool saving_while_reading = false;
    fs.before_step = [&](FileStep step) {
      if (step != FileStep::kRead) return;
      ++reads;
      // Time for the threads to make the first stretches, which the turns
      // after the last pieces hand on (time enough under the sanitizers).
      if (reads == 8 || reads == 9) std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (reads >= 9) saving_while_reading = saving_while_reading || here.Names().size() > 2;
    };
    CardIndex index;
    std::ostringstream out, err;
    const int status = ImportCards(fs, Request(here / "in.txt", here / "dp"), index, out, err);
    EXPECT_TRUE(saving_while_reading || !c.saved_while_read);
    if (c.nth == 0) {
      EXPECT_EQ(status, kAllDone) << err.str();
      std::string zero;
      for (std::size_t at = 0, end = 0; at < input.size(); at = end + 1) {
        end = input.find('\n', at);
        if (input.compare(at, 4, "Hund") == 0) continue;
        zero += input.substr(at, end - 2 - at) + "\r\n";  // without the stack
      }
      EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), zero);
      EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "alt\told\t\r\nHund\tdog\t\r\n");
      continue;
    }
    EXPECT_EQ(status, kNothingDone);
    std::string report = c.report;
    for (const char* name : {"in.txt", "dp-0.kiv"}) {
      const std::size_t at = report.find(name);
      if (at != std::string::npos) report.replace(at, std::string(name).size(), here / name);
    }
    EXPECT_EQ(err.str(), report);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "alt\told\t\r\n");
    EXPECT_EQ(here.Names(), (test::Strings{"dp-3.kiv", "in.txt"}));
  }
}

TEST(ImportExportTest, AFileChangedAsItIsReadImportsAsOneReaderWouldHaveSeenIt) {
  // Read by several threads at once, a piece each: a file that grew after
  // its size was taken is read to its new end, and one cut short to its
  // new end, as if one reader had read it after the change.
  const std::string input = LargeInput();
  const std::string more = "Katze\tcat\t\t3\n";
  const std::size_t cut = (std::size_t{5} << 20) + 100;  // within a line
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    std::string seen;
  };
  const Case cases[] = {
      {"grown", [&](const std::string& path) { std::ofstream(path, std::ios::app) << more; },
       input + more},
      {"cut short", [&](const std::string& path) { std::filesystem::resize_file(path, cut); },
       input.substr(0, cut)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder here;
    WriteBytes(here / "in.txt", input);
    WriteBytes(here / "seen.txt", c.seen);
    std::filesystem::create_directory(here / "a");
    std::filesystem::create_directory(here / "b");
    FaultyFileSystem fs;
    bool changed = false;
    fs.before_step = [&](FileStep step) {
      if (step == FileStep::kRead && !std::exchange(changed, true)) c.change(here / "in.txt");
    };
    CardIndex changing, seen;
    std::ostringstream out, err, seen_out, seen_err;
    const int status = ImportCards(fs, Request(here / "in.txt", here / "a/dp"), changing, out, err);
    PosixFileSystem plain;
    EXPECT_EQ(status, ImportCards(plain, Request(here / "seen.txt", here / "b/dp"), seen, seen_out,
                                  seen_err));
    EXPECT_EQ(out.str(), seen_out.str());
    for (int n = 0; n < kStackCount; ++n) {
      const std::string name = StackFileName("dp", n);
      EXPECT_EQ(ReadBytes(here / ("a/" + name)), ReadBytes(here / ("b/" + name))) << name;
    }
  }
}

TEST(ImportExportTest, FromAPipeTheSaveBeginsOnlyOnceTheInputIsWhole) {
  // A pipe may take its time: until it ends, the folder's lock stays free
  // for a reader beside, and no temporary is begun.
  TempFolder here;
  struct Input : std::streambuf {
    int_type underflow() override {
      if (at == text.size()) return traits_type::eof();
      if (at > (std::size_t{4} << 20)) {
        // The stretches read so far are made by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        folder_free = folder_free && ::flock(held, LOCK_SH | LOCK_NB) == 0;
        ::close(held);
        nothing_begun = nothing_begun && !std::filesystem::exists(folder + "/dp-0.kiv.tmp");
      }
      const std::size_t n = std::min(text.size() - at, std::size_t{1} << 20);
      setg(text.data() + at, text.data() + at, text.data() + at + n);
      at += n;
      return traits_type::to_int_type(*gptr());
    }
    std::string folder;
    std::string text = LargeInput();
    std::size_t at = 0;
    bool folder_free = true, nothing_begun = true;
  } input;
  input.folder = here.path();
  std::istream in(&input);
  ImportRequest request = Request("-", here / "dp");
  request.input = &in;
  PosixFileSystem plain;
  CardIndex index;
  std::ostringstream out, err;
  EXPECT_EQ(ImportCards(plain, request, index, out, err), kAllDone) << err.str();
  EXPECT_TRUE(input.folder_free);
  EXPECT_TRUE(input.nothing_begun);
  EXPECT_EQ(ReadBytes(here / "dp-3.kiv"), "Hund\tdog\t\r\n");
}

// An index with a card in each stack file, and an import file with a card
// for each stack.
struct SevenStacks {
  SevenStacks() {
    std::string input;
    for (int n = 0; n < kStackCount; ++n) {
      WriteBytes(Stack(n), "alt " + std::to_string(n) + "\told\t\r\n");
      input += "neu " + std::to_string(n) + "\tnew\t\t" + std::to_string(n) + "\n";
    }
    WriteBytes(here / "in.txt", input);
    WriteBytes(here / "zwei.txt", "zwei\ttwo\n");
  }
  std::string Stack(int n) const { return here / StackFileName("dp", n); }
  std::string Old(int n) const { return "alt " + std::to_string(n) + "\told\t\r\n"; }
  std::string New(int n) const { return Old(n) + "neu " + std::to_string(n) + "\tnew\t\r\n"; }
  // Imports the file, or dies as kill -9 would before the nth rename.
  int Import(const std::string& file, int killed_before_rename = 0) {
    FaultyFileSystem fs;
    int renames = 0;
    fs.before_step = [&](FileStep step) {
      if (step == FileStep::kRename && ++renames == killed_before_rename) throw 9;
    };
    CardIndex index;
    std::ostringstream out, err;
    try {
      return ImportCards(fs, Request(here / file, here / "dp"), index, out, err);
    } catch (int) {
      return -9;
    }
  }
  std::string Export() {
    PosixFileSystem fs;
    std::ostringstream out, err;
    EXPECT_EQ(ExportCards(fs, here / "dp", std::nullopt, out, err), kAllDone) << err.str();
    return out.str();
  }

  TempFolder here;
};

TEST(ImportExportTest, AnImportCutOffAfterTwoRenamesIsFinishedByTheNextOne) {
  SevenStacks t;
  ASSERT_EQ(t.Import("in.txt", 3), -9);  // stacks 0 and 1 are new, 2 to 6 old
  ASSERT_EQ(ReadBytes(t.Stack(1)), t.New(1));
  ASSERT_EQ(ReadBytes(t.Stack(2)), t.Old(2));
  ASSERT_EQ(t.Import("zwei.txt"), kAllDone);
  EXPECT_EQ(ReadBytes(t.Stack(0)), t.New(0) + "zwei\ttwo\t\r\n");
  for (int n = 1; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(t.Stack(n)), t.New(n)) << n;
  EXPECT_EQ(t.here.Names(), (Strings{"dp-0.kiv", "dp-1.kiv", "dp-2.kiv", "dp-3.kiv", "dp-4.kiv",
                                     "dp-5.kiv", "dp-6.kiv", "in.txt", "zwei.txt"}));
}

TEST(ImportExportTest, ASaveCompleteButNotYetInPlaceIsKeptByTheNextImport) {
  SevenStacks t;
  ASSERT_EQ(t.Import("in.txt", 1), -9);  // the record is complete, no rename done
  ASSERT_EQ(ReadBytes(t.Stack(0)), t.Old(0));
  ASSERT_EQ(t.Import("zwei.txt"), kAllDone);
  EXPECT_EQ(ReadBytes(t.Stack(0)), t.New(0) + "zwei\ttwo\t\r\n");
  for (int n = 1; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(t.Stack(n)), t.New(n)) << n;
}

TEST(ImportExportTest, ExportBesideATrainerShowsItsWholeLastSaveNeverAMix) {
  for (int killed : {1, 3, 7}) {
    SCOPED_TRACE(killed);
    SevenStacks t;
    ASSERT_EQ(t.Import("in.txt", killed), -9);  // the record complete, the renames cut off
    // A trainer has the index open now; the export reads beside it, writing
    // nothing.
    PosixFileSystem fs;
    IndexFiles trainer;
    ASSERT_EQ(OpenCardIndex(fs, t.here / "dp", IndexAccess::kWrite, trainer).error, 0);
    const std::vector<std::string> names = t.here.Names();
    std::string expected = "#kiv:Frage\tAntwort\tBemerkung\tStapel\n";
    for (int n = 0; n < kStackCount; ++n) {
      expected += "alt " + std::to_string(n) + "\told\t\t" + std::to_string(n) + "\n";
      expected += "neu " + std::to_string(n) + "\tnew\t\t" + std::to_string(n) + "\n";
    }
    EXPECT_EQ(t.Export(), expected);
    EXPECT_EQ(t.here.Names(), names);
  }
}

TEST(ImportExportTest, ExportReadsUnderTheFoldersSharedLockAndWritesOnlyOnceItIsReleased) {
  struct Recording : FaultyFileSystem {
    int LockFolder(Handle folder, bool exclusive) override {
      calls += exclusive ? "X" : "S";
      return FaultyFileSystem::LockFolder(folder, exclusive);
    }
    void UnlockFolder(Handle folder) override {
      calls += "U";
      FaultyFileSystem::UnlockFolder(folder);
    }
    int Read(Handle h, char* buffer, std::size_t size, std::size_t& got) override {
      if (!calls.ends_with("R")) calls += "R";
      return FaultyFileSystem::Read(h, buffer, size, got);
    }
    std::string calls;
  };
  SevenStacks t;
  PosixFileSystem plain;
  IndexFiles trainer;
  ASSERT_EQ(OpenCardIndex(plain, t.here / "dp", IndexAccess::kWrite, trainer).error, 0);
  Recording fs;
  std::ostringstream out, err;
  // The output is written once the folder is released: its first byte goes
  // out after the "U".
  struct Watch : std::stringbuf {
    explicit Watch(Recording& r) : fs(r) {}
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      if (calls_at_output.empty()) calls_at_output = fs.calls;
      return std::stringbuf::xsputn(s, n);
    }
    Recording& fs;
    std::string calls_at_output;
  } watch(fs);
  std::ostream watched(&watch);
  ASSERT_EQ(ExportCards(fs, t.here / "dp", std::nullopt, watched, err), kAllDone) << err.str();
  EXPECT_EQ(fs.calls, "SRU");
  EXPECT_EQ(watch.calls_at_output, "SRU");
}

TEST(ImportExportTest, ADryRunHoldsNeitherTheIndexNorItsFolderWhileItWaitsForItsInput) {
  // Standard input may take its time (a terminal, a slow pipe): a trainer
  // beside must neither be kept from opening the index nor wait to save.
  for (const bool trainer_there : {false, true}) {
    SCOPED_TRACE(trainer_there);
    SevenStacks t;
    PosixFileSystem plain;
    IndexFiles trainer;
    if (trainer_there) {
      ASSERT_EQ(OpenCardIndex(plain, t.here / "dp", IndexAccess::kWrite, trainer).error, 0);
    }
    struct Input : std::streambuf {
      int_type underflow() override {
        if (!asked) {
          asked = true;
          if (!trainer_there) {
            IndexFiles other;
            index_free = OpenCardIndex(fs, folder + "/dp", IndexAccess::kWrite, other).error == 0;
          }
          const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
          folder_free = ::flock(held, LOCK_EX | LOCK_NB) == 0;
          ::close(held);
          setg(text.data(), text.data(), text.data() + text.size());
        }
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
      }
      PosixFileSystem fs;
      std::string folder;
      bool trainer_there = false;
      std::string text = "Haus\thouse\n";
      bool asked = false, index_free = false, folder_free = false;
    } input;
    input.folder = t.here.path();
    input.trainer_there = trainer_there;
    std::istream in(&input);
    ImportRequest request = Request("-", t.here / "dp");
    request.dry_run = true;
    request.input = &in;
    CardIndex index;
    std::ostringstream out, err;
    EXPECT_EQ(ImportCards(plain, request, index, out, err), kAllDone) << err.str();
    EXPECT_TRUE(input.asked);
    EXPECT_EQ(input.index_free, !trainer_there);
    EXPECT_TRUE(input.folder_free);
  }
}

TEST(ImportExportTest, ExportOfAnIndexWithoutStackFilesSaysSo) {
  TempFolder here;
  PosixFileSystem fs;
  std::ostringstream out, err;
  EXPECT_EQ(ExportCards(fs, here / "dp", std::nullopt, out, err), kNothingDone);
  EXPECT_EQ(err.str(),
            "kiv: Die Kartei „" + (here / "dp") + "“ hat keine ihrer sieben Stapeldateien.\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(here.Names().empty());
}

}  // namespace
}  // namespace kiv
