#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv {
namespace {

// What a plain look at every byte finds.
LineScan Plainly(std::string_view text, char stop_a, char stop_b, char mark) {
  LineScan s;
  s.stop = std::min(text.find(stop_a), text.find(stop_b));
  const std::string_view before = text.substr(0, s.stop);
  s.first_mark = before.find(mark);
  if (s.first_mark != LineScan::kNone) s.second_mark = before.find(mark, s.first_mark + 1);
  return s;
}

void ExpectSame(std::string_view text, char stop_a, char stop_b, char mark) {
  const LineScan got = ScanLine(text, stop_a, stop_b, mark);
  const LineScan want = Plainly(text, stop_a, stop_b, mark);
  EXPECT_EQ(got.stop, want.stop) << text.size() << ": " << text;
  EXPECT_EQ(got.first_mark, want.first_mark) << text.size() << ": " << text;
  EXPECT_EQ(got.second_mark, want.second_mark) << text.size() << ": " << text;
}

// Every length around the 16-byte steps, with the stop and the marks at the
// start, in the middle, at the end, and just before and after each step.
TEST(ByteScanTest, FindsTheStopAndTheFirstTwoMarksAtEveryLength) {
  for (std::size_t n = 0; n <= 50; ++n) {
    for (std::size_t a : {std::size_t{0}, n / 3, std::size_t{15}, std::size_t{16}, n - 1}) {
      for (std::size_t b : {std::size_t{1}, n / 2, std::size_t{17}, std::size_t{31}, n - 2}) {
        for (std::size_t stop : {std::size_t{2}, n - 1, std::size_t{32}, std::size_t{100}}) {
          std::string text(n, 'x');
          if (a < n) text[a] = '\t';
          if (b < n) text[b] = '\t';
          if (n > 5) text[n - 5] = '\t';
          if (stop < n) text[stop] = stop % 2 == 0 ? '\r' : '\n';
          ExpectSame(text, '\r', '\n', '\t');
          ExpectSame(text, '\r', '\r', '\t');
        }
      }
    }
  }
}

// The one-pass check of a line split at two marks says what ScanLine says
// of the line with the marks put there, at every length, with stray marks
// and stops anywhere and whatever the two places held before.
TEST(ByteScanTest, TheSplitCheckAgreesWithTheScanAtEveryLength) {
  for (std::size_t n = 2; n <= 50; ++n) {
    for (std::size_t first : {std::size_t{0}, n / 3, std::size_t{15}, std::size_t{16}, n - 2}) {
      for (std::size_t second : {first + 1, n / 2, std::size_t{17}, std::size_t{31}, n - 1}) {
        if (first >= n - 1 || second <= first || second >= n) continue;
        for (std::size_t stray : {std::size_t{0}, first + 1, second - 1, second + 1, n - 1,
                                  std::size_t{16}, std::size_t{99}}) {
          for (const char what : {'\t', '\r', '\x1A'}) {
            std::string line(n, 'x');
            if (stray < n) line[stray] = what;
            line[first] = '\t';
            line[second] = '\t';
            const LineScan scan = ScanLine(line, '\r', '\x1A', '\t');
            const bool want = scan.stop == LineScan::kNone && scan.first_mark == first &&
                              scan.second_mark == second;
            for (const char before : {'\t', '\r', '\x1A', 'y'}) {
              std::string text = line;
              text[first] = text[second] = before;
              EXPECT_EQ(LineSplitsAt(text, '\r', '\x1A', '\t', first, second), want)
                  << n << " " << first << " " << second << " " << stray << " " << int{what} << " "
                  << int{before};
            }
          }
        }
      }
    }
  }
}

// High bytes (code page 437 letters) are bytes like any other.
TEST(ByteScanTest, HighBytesAreFoundAndNotMistaken) {
  const std::string text = "\x84\x94\x81 \xE1\xFF\x80 and more than sixteen \x1A bytes \xE1";
  const LineScan s = ScanLine(text, '\x1A', '\x1A', '\xE1');
  EXPECT_EQ(s.stop, 30u);
  EXPECT_EQ(s.first_mark, 4u);
  EXPECT_EQ(s.second_mark, LineScan::kNone);
}

}  // namespace
}  // namespace kiv
