#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

std::vector<std::size_t> Found(std::string_view text, char a, char b, char c,
                               std::size_t stop_after = 1000) {
  std::vector<std::size_t> at;
  ScanForBytes(text, a, b, c, [&](std::size_t i) {
    at.push_back(i);
    return at.size() < stop_after;
  });
  return at;
}

// Every length around the 16-byte steps, the set's bytes at the start, in
// the middle, at the end, and just before and after each step, against a
// plain look at every byte.
TEST(ByteScanTest, FindsEveryByteOfTheSetAtEveryLength) {
  for (std::size_t n = 0; n <= 50; ++n) {
    for (std::size_t at : {std::size_t{0}, n / 2, n - 1, std::size_t{15}, std::size_t{16},
                           std::size_t{31}, std::size_t{32}}) {
      std::string text(n, 'x');
      if (at < n) text[at] = '\t';
      if (n > 3) text[n - 3] = '\r';
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < n; ++i)
        if (text[i] == '\t' || text[i] == '\r' || text[i] == '\n') expected.push_back(i);
      EXPECT_EQ(Found(text, '\r', '\n', '\t'), expected) << "length " << n << ", TAB at " << at;
    }
  }
}

TEST(ByteScanTest, StopsWhenTold) {
  const std::string text = "a\tb\tc\td\re\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp";
  EXPECT_EQ(Found(text, '\t', '\t', '\r', 3), (std::vector<std::size_t>{1, 3, 5}));
  EXPECT_EQ(Found(text, '\r', '\r', '\r').size(), 1u);
  EXPECT_TRUE(Found(text, 'z', 'y', 'q').empty());
}

// High bytes (code page 437 letters) are bytes like any other.
TEST(ByteScanTest, HighBytesAreFoundAndNotMistaken) {
  const std::string text = "\x84\x94\x81 \xE1\xFF\x80 and more than sixteen \x1A bytes";
  EXPECT_EQ(Found(text, '\x1A', '\xE1', '\xE1'), (std::vector<std::size_t>{4, 30}));
}

}  // namespace
}  // namespace kiv
