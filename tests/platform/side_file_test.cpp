/*
 * Checks on real files in a temporary folder which name a side copy gets and what the copy holds.
 * SideFileName only proposes a free name; CopyToSideFile takes one and reports it, after which the
 * next proposal moves on.
 */
#include "platform/side_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faulty_file_system.h"

namespace kiv::test {
namespace {

using Names = std::vector<std::string>;

TEST(SideFile, IsAByteCopyWithTheModeOfTheFile) {
  TempFolder dir;
  // Ctrl-Z and CR LF as the last bytes would show a copy that stops at a text end or changes line
  // ends.
  const std::string bytes = std::string(100'000, 'x') + "\x1A\r\n";
  WriteBytes(dir / "dp-0.kiv", bytes);
  ASSERT_EQ(::chmod((dir / "dp-0.kiv").c_str(), 0600), 0);
  PosixFileSystem fs;
  EXPECT_EQ(SideFileName(fs, dir / "dp-0.kiv"), dir / "dp-0.kiv.orig");
  std::string side;
  ASSERT_EQ(CopyToSideFile(fs, dir / "dp-0.kiv", side), 0);
  EXPECT_EQ(side, dir / "dp-0.kiv.orig");
  EXPECT_EQ(ReadBytes(side), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(side.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The copy now holds .orig, so the next free name counts on from 2.
  EXPECT_EQ(SideFileName(fs, dir / "dp-0.kiv"), dir / "dp-0.kiv.orig-2");
}

TEST(SideFile, TakesNoNameThatSomethingHas) {
  TempFolder dir;
  WriteBytes(dir / "dp-0.kiv", "neu");
  // A link that leads nowhere has its name all the same.
  std::filesystem::create_symlink(dir / "nirgends", dir / "dp-0.kiv.orig");
  PosixFileSystem fs;
  EXPECT_EQ(SideFileName(fs, dir / "dp-0.kiv"), dir / "dp-0.kiv.orig-2");
  std::string side;
  ASSERT_EQ(CopyToSideFile(fs, dir / "dp-0.kiv", side), 0);
  EXPECT_EQ(side, dir / "dp-0.kiv.orig-2");
  // Still a link: the copy neither replaced it nor wrote through it.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dp-0.kiv.orig"));
  EXPECT_EQ(ReadBytes(side), "neu");
  EXPECT_EQ(dir.Names(), (Names{"dp-0.kiv", "dp-0.kiv.orig", "dp-0.kiv.orig-2"}));
}

}  // namespace
}  // namespace kiv::test
