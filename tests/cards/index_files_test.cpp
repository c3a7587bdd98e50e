// Opening a card index's files: the lock, and what a save record found
// there may do. Real files in fresh folders.

#include "cards/index_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "platform/file_replacement.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

namespace fs = std::filesystem;
using Renames = std::vector<std::pair<std::string, std::string>>;

// An index "dp" with a card in each stack file, another index "en" beside
// it, and a home folder outside with files of the learner's.
struct Planted {
  // Each stack gets its old card and, beside it, a temporary with another one, so a rename that is
  // carried out shows at once: stack 0 would read "neu" instead of "alt 0". The home files hold
  // their own names as bytes, so checking them needs only the name.
  Planted() {
    for (int n = 0; n < kStackCount; ++n) {
      WriteBytes(Stack(n), Old(n));
      WriteBytes(Stack(n) + ".tmp", "neu\tnew\t\r\n");
    }
    WriteBytes(dir / "en-0.kiv", "en\ten\t\r\n");
    for (const char* name : {"bashrc", "notes.txt", "thesis.tex"}) WriteBytes(home / name, name);
  }
  std::string Stack(int n) const { return dir / StackFileName("dp", n); }
  static std::string Old(int n) { return "alt " + std::to_string(n) + "\told\t\r\n"; }
  std::string Record() const { return dir / "dp.kiv-save"; }
  // The renames a save of this index would have to do: bare names, temporary first and target
  // second, such as dp-0.kiv.tmp to dp-0.kiv, in stack order. Many cases below take these seven
  // good pairs and spoil one thing.
  Renames OwnRenames() const {
    Renames own;
    for (int n = 0; n < kStackCount; ++n)
      own.push_back({StackFileName("dp", n) + ".tmp", StackFileName("dp", n)});
    return own;
  }
  // Every stack file holds its old card, and nothing outside changed.
  bool IndexAndHomeWhole() const {
    for (int n = 0; n < kStackCount; ++n)
      if (ReadBytes(Stack(n)) != Old(n)) return false;
    for (const char* name : {"bashrc", "notes.txt", "thesis.tex"})
      if (ReadBytes(home / name) != name) return false;
    return ReadBytes(dir / "en-0.kiv") == "en\ten\t\r\n" && fs::is_regular_file(Stack(0));
  }

  TempFolder dir;
  TempFolder home;
  FaultyFileSystem files;
};

// Each case plants one spoiled record in a fresh index and opens it for writing. The opening must
// still succeed, clear the record's name, leave stacks and home as they were, and let the index
// load afterwards.
TEST(PlantedSaveRecords, AreNeverCarriedOutAndTouchNothingOutsideTheFolder) {
  struct Case {
    const char* what;
    std::function<void(Planted&)> plant;
    bool set_aside;  // false: torn, dropped like one a crash cut short
  };
  const auto record = [](Planted& p, const Renames& renames) {
    WriteBytes(p.Record(), RecordBytes(renames));
  };
  const Case cases[] = {
      {"outside paths",
       [&](Planted& p) {
         record(p,
                {{p.dir / "x", p.home / "bashrc"}, {p.home / "notes.txt", p.home / "thesis.tex"}});
       },
       true},
      {"..",
       [&](Planted& p) {
         const std::string up = "../" + fs::path(p.home.path()).filename().string() + "/";
         record(p, {{up + "notes.txt", up + "thesis.tex"}});
       },
       true},
      {"a temporary that is not the target's",
       [&](Planted& p) {
         // Both names are the index's own and both files exist; only the pairing is wrong. Carried
         // out, stack 0 would get the cards meant for stack 1.
         record(p, {{"dp-1.kiv.tmp", "dp-0.kiv"}});
       },
       true},
      {"another index's name",
       [&](Planted& p) {
         WriteBytes(p.dir / "en-0.kiv.tmp", "fremd\tforeign\t\r\n");
         record(p, {{"en-0.kiv.tmp", "en-0.kiv"}});
       },
       true},
      {"a stack file named twice",
       [&](Planted& p) {
         record(p, {{"dp-0.kiv.tmp", "dp-0.kiv"}, {"dp-0.kiv.tmp", "dp-0.kiv"}});
       },
       true},
      {"a link as the temporary",
       [&](Planted& p) {
         // Planted has already put a plain file there, and create_symlink fails on a taken name.
         // Renaming the link would make stack 0 a way to bashrc.
         fs::remove(p.Stack(0) + ".tmp");
         fs::create_symlink(p.home / "bashrc", p.Stack(0) + ".tmp");
         record(p, p.OwnRenames());
       },
       true},
      {"a folder as the temporary",
       [&](Planted& p) {
         fs::remove(p.Stack(0) + ".tmp");
         fs::create_directory(p.Stack(0) + ".tmp");
         record(p, p.OwnRenames());
       },
       true},
      {"a temporary of another user",
       [&](Planted& p) {
         // Giving a file to another user needs the rights of root on the usual systems. The
         // spoiled pair is the fourth, and stacks 0 to 2 have good ones; since they too must keep
         // their old cards, one bad pair voids the whole record.
         ASSERT_EQ(::chown((p.Stack(3) + ".tmp").c_str(), ::geteuid() + 1, ::getegid()), 0);
         record(p, p.OwnRenames());
       },
       true},
      {"a temporary that is another name of a file outside",
       [&](Planted& p) {
         fs::remove(p.Stack(0) + ".tmp");
         // By type and owner a hard link is a plain file of the learner's; its link count tells
         // that it has another name elsewhere.
         fs::create_hard_link(p.home / "bashrc", p.Stack(0) + ".tmp");
         record(p, p.OwnRenames());
       },
       true},
      {"a record of another user",
       [&](Planted& p) {
         record(p, p.OwnRenames());
         ASSERT_EQ(::chown(p.Record().c_str(), ::geteuid() + 1, ::getegid()), 0);
       },
       true},
      {"eight pairs",
       [&](Planted& p) {
         Renames renames = p.OwnRenames();
         // One pair more than there are stacks, and it aims at the lock. The seven good pairs
         // before it must not be carried out either.
         renames.push_back({"dp.kiv-lock.tmp", "dp.kiv-lock"});
         record(p, renames);
       },
       true},
      {"a name with a folder in it",
       [&](Planted& p) {
         fs::create_directory(p.dir / "sub");
         WriteBytes(p.dir / "sub/dp-0.kiv.tmp", "fremd\tforeign\t\r\n");
         record(p, {{"sub/dp-0.kiv.tmp", "dp-0.kiv"}});
       },
       true},
      {"a link as the record",
       [&](Planted& p) {
         WriteBytes(p.dir / "elsewhere", RecordBytes(p.OwnRenames()));
         fs::create_symlink(p.dir / "elsewhere", p.Record());
       },
       true},
      {"torn",
       [&](Planted& p) {
         const std::string whole = RecordBytes(p.OwnRenames());
         WriteBytes(p.Record(), whole.substr(0, whole.size() - 5));
       },
       false},
      {"wrong checksum",
       [&](Planted& p) {
         std::string bytes = RecordBytes(p.OwnRenames());
         // A '0' turns into '1' and any other byte into '0', so the byte differs from before
         // whatever it was.
         bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == '0' ? '1' : '0';
         WriteBytes(p.Record(), bytes);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planted p;
    c.plant(p);
    IndexFiles files;
    const OpenOutcome opened = OpenCardIndex(p.files, p.dir / "dp", IndexAccess::kWrite, files);
    EXPECT_EQ(opened.error, 0);
    EXPECT_EQ(opened.set_aside, c.set_aside ? "dp.kiv-save.bad" : "");
    EXPECT_TRUE(p.IndexAndHomeWhole());
    // Asks about the name itself: plain fs::exists follows links and would say no to a link whose
    // target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(p.Record())));
    EXPECT_EQ(fs::exists(fs::symlink_status(p.dir / "dp.kiv-save.bad")), c.set_aside);
    // The index loads whole and saves as before.
    CardIndex index;
    ASSERT_FALSE(LoadStacks(p.files, files, index, [](int, const ReadReport&) {}));
    MakeCard(*index.stacks[6], "neu", "new", "");
    // Looked up before the save, which needs this name for its temporary. Only the folder case
    // finds one here, and there the save has to fail.
    const bool folder_in_the_way = fs::is_directory(p.Stack(0) + ".tmp");
    EXPECT_EQ(SaveStacks(p.files, index, files).failure.has_value(), folder_in_the_way);
    if (!folder_in_the_way) {
      EXPECT_EQ(ReadBytes(p.Stack(6)), Planted::Old(6) + "neu\tnew\t\r\n");
    }
    // Checked again after the save, since a link or a second name left at the temporary could have
    // carried the new bytes out to bashrc.
    for (const char* name : {"bashrc", "notes.txt", "thesis.tex"})
      EXPECT_EQ(ReadBytes(p.home / name), name);
  }
}

TEST(PlantedStackLinks, NeverMakeTheProgramRemoveAFileOutsideTheFolder) {
  // A stack file that is a link to a file outside: what a save cut off
  // beside the link's target ("thesis.tmp") is removed only when both are
  // the learner's own and the temporary has no other name.
  struct Case {
    const char* what;
    std::function<void(Planted&)> plant;
    bool removed;
  };
  const auto other = ::geteuid() + 1;
  // The first case changes nothing and expects the removal; without it the others would also pass
  // if leftovers were never cleared.
  const Case cases[] = {
      {"the learner's link and leftover", [](Planted&) {}, true},
      {"a link of another user",
       [&](Planted& p) { ASSERT_EQ(::lchown(p.Stack(0).c_str(), other, ::getegid()), 0); }, false},
      {"a leftover of another user",
       [&](Planted& p) {
         ASSERT_EQ(::chown((p.home / "thesis.tmp").c_str(), other, ::getegid()), 0);
       },
       false},
      {"a leftover with another name",
       [&](Planted& p) { fs::create_hard_link(p.home / "thesis.tmp", p.home / "kept"); }, false},
      {"a leftover that is a link",
       [&](Planted& p) {
         fs::rename(p.home / "thesis.tmp", p.home / "kept");
         fs::create_symlink(p.home / "kept", p.home / "thesis.tmp");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planted p;
    fs::remove(p.Stack(0));
    fs::remove(p.Stack(0) + ".tmp");
    // No file named thesis is made, so the link points at nothing. What counts is the name beside
    // its target: thesis plus .tmp gives the thesis.tmp written next.
    fs::create_symlink(p.home / "thesis", p.Stack(0));
    WriteBytes(p.home / "thesis.tmp", "precious");
    c.plant(p);
    // Refused with a link of another user (OfAnotherUserAreNeverFollowed).
    for (const IndexAccess access : {IndexAccess::kRead, IndexAccess::kWrite}) {
      // Closed at the end of each round, so the reading and the writing opening do not meet. Their
      // outcomes are not looked at, because one case is refused; the files are judged after both.
      IndexFiles files;
      OpenCardIndex(p.files, p.dir / "dp", access, files);
    }
    EXPECT_EQ(!fs::exists(fs::symlink_status(p.home / "thesis.tmp")), c.removed);
    if (fs::exists(p.home / "kept")) {
      EXPECT_EQ(ReadBytes(p.home / "kept"), "precious");
    }
  }
}

TEST(PlantedStackLinks, OfAnotherUserAreNeverFollowed) {
  Planted p;
  // Turns stack 2 into a link to bashrc that belongs to the given user. lchown sets the owner of
  // the link itself; chown would follow it and change bashrc.
  const auto plant = [&](uid_t owner) {
    fs::remove(p.Stack(2));
    fs::create_symlink(p.home / "bashrc", p.Stack(2));
    ASSERT_EQ(::lchown(p.Stack(2).c_str(), owner, ::getegid()), 0);
  };
  plant(::geteuid() + 1);
  for (const IndexAccess access : {IndexAccess::kRead, IndexAccess::kWrite}) {
    IndexFiles files;
    const OpenOutcome opened = OpenCardIndex(p.files, p.dir / "dp", access, files);
    EXPECT_EQ(opened.error, kForeignLink);
    EXPECT_EQ(opened.foreign_link, 2);
    EXPECT_FALSE(files.IsOpen());
    EXPECT_FALSE(fs::exists(p.dir / "dp.kiv-lock"));
  }
  plant(::geteuid());
  {
    // The same link in the learner's own hands is accepted, so the owner decides and not the link
    // as such. The block ends this opening, which frees the lock for the next one.
    IndexFiles files;
    EXPECT_EQ(OpenCardIndex(p.files, p.dir / "dp", IndexAccess::kWrite, files).error, 0);
  }
  // Planted while the index is open: the save does not write through it,
  // and replaces none of the other files either.
  fs::remove(p.Stack(2));
  // The link had to go first, otherwise these bytes would have been written through it into
  // bashrc.
  WriteBytes(p.Stack(2), Planted::Old(2));
  IndexFiles files;
  ASSERT_EQ(OpenCardIndex(p.files, p.dir / "dp", IndexAccess::kWrite, files).error, 0);
  CardIndex index;
  ASSERT_FALSE(LoadStacks(p.files, files, index, [](int, const ReadReport&) {}));
  MakeCard(*index.stacks[6], "neu", "new", "");
  // Comes after LoadStacks, so only a check made by the save itself can notice the link.
  plant(::geteuid() + 1);
  const SaveOutcome saved = SaveStacks(p.files, index, files);
  ASSERT_TRUE(saved.failure.has_value());
  EXPECT_EQ(saved.failure->stack, 2);
  EXPECT_EQ(saved.failure->error, kForeignLink);
  EXPECT_TRUE(saved.failure->unchanged);
  EXPECT_EQ(ReadBytes(p.home / "bashrc"), "bashrc");
  // Stack 6 has a new card waiting, yet keeps its old bytes: the refusal at stack 2 holds back the
  // whole set.
  EXPECT_EQ(ReadBytes(p.Stack(6)), Planted::Old(6));
}

TEST(PlantedSaveRecords, TheIndexsOwnRecordIsFinished) {
  Planted p;
  WriteBytes(p.Record(), RecordBytes(p.OwnRenames()));
  IndexFiles files;
  const OpenOutcome opened = OpenCardIndex(p.files, p.dir / "dp", IndexAccess::kWrite, files);
  EXPECT_EQ(opened.error, 0);
  EXPECT_EQ(opened.set_aside, "");
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(p.Stack(n)), "neu\tnew\t\r\n") << n;
  EXPECT_EQ(p.dir.Names(), (Strings{"dp-0.kiv", "dp-1.kiv", "dp-2.kiv", "dp-3.kiv", "dp-4.kiv",
                                    "dp-5.kiv", "dp-6.kiv", "dp.kiv-lock", "en-0.kiv"}));
}

TEST(IndexLock, AnythingButAPlainFileThereCountsAsHeldAndTheFileGoesAtTheClose) {
  for (const char* what : {"folder", "FIFO", "link to a plain file", "plain file held"}) {
    SCOPED_TRACE(what);
    TempFolder dir;
    FaultyFileSystem files;
    const std::string lock = dir / "dp.kiv-lock";
    IndexFiles holder;
    if (what == std::string("folder")) fs::create_directory(lock);
    if (what == std::string("FIFO")) {
      // Opening a FIFO can wait for someone at its other end, so the lock has to be judged without
      // getting stuck there.
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    }
    if (what == std::string("link to a plain file")) {
      WriteBytes(dir / "plain", "");
      fs::create_symlink(dir / "plain", lock);
    }
    if (what == std::string("plain file held")) {
      // Holder and second opening are in one process, so the lock must keep them apart there too,
      // not just between programs.
      ASSERT_EQ(OpenCardIndex(files, dir / "dp", IndexAccess::kWrite, holder).error, 0);
    }
    IndexFiles files_of_import;
    const OpenOutcome opened =
        OpenCardIndex(files, dir / "dp", IndexAccess::kWrite, files_of_import);
    EXPECT_EQ(opened.error, kIndexInUse);
    EXPECT_EQ(opened.lock_not_a_file, what != std::string("plain file held"));
    EXPECT_FALSE(files_of_import.IsOpen());
    // An export reads beside a trainer, never beside a lock that is no file.
    IndexFiles files_of_export;
    EXPECT_EQ(OpenCardIndex(files, dir / "dp", IndexAccess::kRead, files_of_export).error,
              what == std::string("plain file held") ? 0 : kIndexInUse);
  }
  TempFolder dir;
  FaultyFileSystem files;
  {
    // The destructor at the end of the block is the only close here, and it must take the lock
    // file with it.
    IndexFiles index_files;
    ASSERT_EQ(OpenCardIndex(files, dir / "dp", IndexAccess::kWrite, index_files).error, 0);
    EXPECT_EQ(dir.Names(), Strings{"dp.kiv-lock"});
  }
  EXPECT_TRUE(dir.Names().empty());
}

TEST(IndexLock, OnlyAFolderWhereNoFileCanBeMadeOpensWithoutOne) {
  TempFolder dir;
  FaultyFileSystem files;
  // Stands for a folder where the lock file cannot be made. Opening for writing then goes on and
  // tells of it through without_lock, so the caller can know that no lock is held.
  files.no_lock_file = true;
  IndexFiles index_files;
  const OpenOutcome opened = OpenCardIndex(files, dir / "dp", IndexAccess::kWrite, index_files);
  EXPECT_EQ(opened.error, 0);
  EXPECT_TRUE(opened.without_lock);
  EXPECT_TRUE(index_files.IsOpen());
  EXPECT_FALSE(index_files.Locked());
  // Reading needs no lock and says nothing of it.
  IndexFiles reader;
  const OpenOutcome read = OpenCardIndex(files, dir / "dp", IndexAccess::kRead, reader);
  EXPECT_EQ(read.error, 0);
  EXPECT_FALSE(read.without_lock);
}

}  // namespace
}  // namespace kiv::test
