/*
 * Exercises the replacement of several files as one unit, and its completion or undoing after an
 * interruption. New contents go through a TextFile and are handed over to a FileReplacement, which
 * is then committed or dropped; the folder listing and the contents of the targets show whether
 * all of them changed or none. A crash is played by throwing from the file system's step hook just
 * before a rename, after which RecoverReplacement works on what lies in the folder.
 */
#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

using Names = std::vector<std::string>;

// Three files "a", "b", "c" in a fresh folder, holding "old"; a replacement
// gives each "new".
struct Three {
  Three() {
    for (const char* name : {"a", "b", "c"}) {
      targets.push_back(dir / name);
      WriteBytes(dir / name, "old");
    }
    // The folder is held by handle as well as by path, so a test can move it away and the handle
    // still leads to it.
    EXPECT_EQ(fs.OpenFolder(dir.path(), place.folder), 0);
    place.prefix = dir.path() + "/";
    place.record = "record";
    place.names = {"a", "b", "c"};
  }
  // This body runs before the members are destroyed, so fs is still there to close the handle.
  ~Three() { fs.Close(place.folder); }
  // A copy would close the same handle a second time.
  Three(const Three&) = delete;
  Three& operator=(const Three&) = delete;
  // A failed ASSERT only leaves this helper; the calling test goes on and fails at its own checks.
  void Add(FileReplacement& r) {
    for (const std::string& t : targets) {
      TextFile file(fs);
      ASSERT_EQ(file.Open(t, OpenMode::kWrite), 0);
      ASSERT_EQ(file.Write("new"), 0);
      ASSERT_EQ(file.HandOver(r), 0);
    }
  }
  // "old" or "new" when all three hold it, otherwise "mixed".
  std::string State() const {
    const std::string first = ReadBytes(targets[0]);
    for (const std::string& t : targets)
      if (ReadBytes(t) != first) return "mixed";
    return first;
  }
  std::string record() const { return dir / "record"; }

  TempFolder dir;
  FaultyFileSystem fs;
  std::vector<std::string> targets;
  FileReplacement::Place place;
};

TEST(FileReplacement, CommitPutsEveryFileInPlaceAndLeavesNothingBehind) {
  Three t;
  {
    FileReplacement r(t.fs);
    t.Add(r);
    EXPECT_EQ(t.dir.Names(), (Names{"a", "a.tmp", "b", "b.tmp", "c", "c.tmp"}));
    EXPECT_EQ(t.State(), "old");
    EXPECT_EQ(r.Commit(t.place).error, 0);
  }
  // Checked after the scope has closed, so that the destructor of a committed replacement is
  // covered too.
  EXPECT_EQ(t.State(), "new");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
}

TEST(FileReplacement, ADroppedReplacementLeavesEveryFileAsItWas) {
  Three t;
  {
    FileReplacement r(t.fs);
    // Without a Commit, the destructor at the end of the scope has to remove the three
    // temporaries.
    t.Add(r);
  }
  EXPECT_EQ(t.State(), "old");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
}

TEST(FileReplacement, APathThatNoLongerLeadsToTheHeldFolderReplacesNothing) {
  // The folder moves away while its descriptor is held, and a new one takes
  // its path: the temporaries are made there, and one planted in the moved
  // folder under a temporary's name must not be renamed into place.
  Three t;
  TempFolder elsewhere;
  const std::string moved = elsewhere / "moved";
  std::filesystem::rename(t.dir.path(), moved);
  std::filesystem::create_directory(t.dir.path());
  for (const char* name : {"a", "b", "c"}) WriteBytes(t.dir / name, "old");
  WriteBytes(moved + "/a.tmp", "planted");
  {
    FileReplacement r(t.fs);
    t.Add(r);
    const FileReplacement::Outcome outcome = r.Commit(t.place);
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_FALSE(outcome.recorded);
  }
  EXPECT_EQ(t.State(), "old");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
  EXPECT_EQ(ReadBytes(moved + "/a"), "old");
  EXPECT_EQ(ReadBytes(moved + "/a.tmp"), "planted");
  EXPECT_FALSE(std::filesystem::exists(moved + "/record"));
}

// The state a crash leaves just before the renames: every temporary whole,
// and the record complete; its bytes are kept for the cases below.
std::string CrashBeforeTheRenames(Three& t) {
  std::string record;
  t.fs.before_step = [&](FileStep step) {
    if (step == FileStep::kRename) {
      record = ReadBytes(t.record());
      throw 0;
    }
  };
  // Destroyed when the function returns. The callers rename the temporaries or recover from the
  // record afterwards, so both must outlast it.
  FileReplacement r(t.fs);
  t.Add(r);
  try {
    r.Commit(t.place);
  } catch (int) {
  }
  // The hook refers to the local record and would also stop the renames of a recovery, so it must
  // be gone before the function returns.
  t.fs.before_step = nullptr;
  return record;
}

TEST(FileReplacement, ACompleteRecordIsFinishedWhereverTheRenamesStopped) {
  for (int done = 0; done <= 3; ++done) {
    Three t;
    CrashBeforeTheRenames(t);
    // With done = 1, "a" is already new and only b.tmp and c.tmp are left for the recovery.
    for (int i = 0; i < done; ++i) std::filesystem::rename(t.targets[i] + ".tmp", t.targets[i]);
    EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, 0) << done;
    EXPECT_EQ(t.State(), "new") << done;
    EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"})) << done;
  }
}

TEST(FileReplacement, ARecordCutShortOrChangedCountsAsNeverWritten) {
  Three t;
  const std::string whole = CrashBeforeTheRenames(t);
  // Also keeps whole.size() - 2 below from wrapping around.
  ASSERT_GT(whole.size(), 40u);
  std::vector<std::string> damaged;
  // Every length from empty to one byte short of whole.
  for (std::size_t n = 0; n < whole.size(); ++n) damaged.push_back(whole.substr(0, n));
  // Flipping the lowest bit leaves the length as it was, so the damage shows in the contents
  // alone.
  for (std::size_t i : {std::size_t{0}, whole.size() / 2, whole.size() - 2}) {
    std::string changed = whole;
    changed[i] = static_cast<char>(changed[i] ^ 1);
    damaged.push_back(changed);
  }
  for (const std::string& bytes : damaged) {
    // Each round's recovery clears the temporaries and the record away, so both are put back for
    // the next.
    for (const std::string& target : t.targets) WriteBytes(target + ".tmp", "new");
    WriteBytes(t.record(), bytes);
    EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, 0) << bytes.size();
    EXPECT_EQ(t.State(), "old") << bytes.size();
    EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"})) << bytes.size();
  }
}

// Works in another folder until the end of the scope.
struct InFolder {
  explicit InFolder(const std::string& path) { std::filesystem::current_path(path); }
  ~InFolder() { std::filesystem::current_path(start); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  // Initialised before the constructor's body runs, so it holds the folder from before the change.
  std::filesystem::path start = std::filesystem::current_path();
};

TEST(FileReplacement, TheRecordIsFinishedFromAnotherFolderToo) {
  Three t;
  t.fs.before_step = [&](FileStep step) {
    if (step == FileStep::kRename) throw 0;
  };
  {
    const InFolder there(t.dir.path());  // the save names its files relative to it
    FileReplacement r(t.fs);
    for (const char* name : {"a", "b", "c"}) {
      TextFile file(t.fs);
      ASSERT_EQ(file.Open(name, OpenMode::kWrite), 0);
      ASSERT_EQ(file.Write("new"), 0);
      ASSERT_EQ(file.HandOver(r), 0);
    }
    FileReplacement::Place here = t.place;
    // The files were opened by bare name, so an empty prefix plus "a" gives the path that was
    // used.
    here.prefix = "";
    try {
      r.Commit(here);
    } catch (int) {
    }
  }
  t.fs.before_step = nullptr;
  {
    // From "/" the bare name "a" does not lead to the target; the prefix or the held folder has
    // to.
    const InFolder elsewhere("/");
    EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, 0);
  }
  EXPECT_EQ(t.State(), "new");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
}

TEST(FileReplacement, WithoutARecordTheTemporariesGo) {
  Three t;
  for (const std::string& target : t.targets) WriteBytes(target + ".tmp", "half");
  EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, 0);
  EXPECT_EQ(t.State(), "old");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
}

TEST(FileReplacement, ARenameThatFailsOnRecoveryKeepsTheRecordForAnotherTry) {
  Three t;
  CrashBeforeTheRenames(t);
  // The failure strikes once: the second recovery needs no reset, and has to cope with renames the
  // first one got done.
  t.fs.FailAt(FileStep::kRename, 2, EIO);
  EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, EIO);
  EXPECT_TRUE(FindFile(t.fs, t.record()));
  EXPECT_EQ(RecoverReplacement(t.fs, t.place).error, 0);
  EXPECT_EQ(t.State(), "new");
  EXPECT_EQ(t.dir.Names(), (Names{"a", "b", "c"}));
}

TEST(FileReplacement, EveryTemporaryIsOnItsWayBeforeTheFirstIsWaitedFor) {
  // The order of the calls that reach the disk: every start before any wait.
  struct Recording : FaultyFileSystem {
    int StartSync(Handle h) override {
      calls += 'S';
      return FaultyFileSystem::StartSync(h);
    }
    int Sync(Handle h) override {
      calls += 'W';
      return FaultyFileSystem::Sync(h);
    }
    std::string calls;
  };
  Three t;
  // The folder handle in t.place was opened through t.fs but is used through this object.
  Recording fs;
  {
    FileReplacement r(fs);
    for (const std::string& target : t.targets) {
      TextFile file(fs);
      ASSERT_EQ(file.Open(target, OpenMode::kWrite), 0);
      ASSERT_EQ(file.HandOver(r), 0);
    }
    ASSERT_EQ(r.Commit(t.place).error, 0);
  }
  // Three starts, then a wait for each of the three files; the record adds a wait without a start.
  EXPECT_EQ(fs.calls, "SSSWWWW");  // the last wait is the record's
}

}  // namespace
}  // namespace kiv::test
