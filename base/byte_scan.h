#pragma once
// Finding where a line ends and where its first two TABs are in one pass
// over its bytes, or whether a card line holds a byte it must not. Sixteen
// bytes are compared at once where the processor has SSE2; no byte outside
// the text is read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kiv {

struct LineScan {
  static constexpr std::size_t kNone = std::string_view::npos;
  std::size_t stop = kNone;  // the first stop byte
  // The first two mark bytes before the stop (or in the whole text).
  std::size_t first_mark = kNone;
  std::size_t second_mark = kNone;
};

namespace byte_scan_detail {

#ifdef __SSE2__
// The stop and mark bytes of a scan, sixteen at a time: a piece's bits of
// each (bit i: the byte at p + i).
struct Pieces {
  Pieces(char stop_a, char stop_b, char mark)
      : a(_mm_set1_epi8(stop_a)), b(_mm_set1_epi8(stop_b)), m(_mm_set1_epi8(mark)) {}
  void At(const char* p, std::uint32_t& stops, std::uint32_t& marks) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    stops = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
    marks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, m)));
  }
  __m128i a, b, m;
};
#endif

// Takes the marks of one piece (bit i: the byte at from + i) until two are
// known.
inline void TakeMarks(LineScan& s, std::uint32_t marks, std::size_t from) {
  if (marks == 0 || s.second_mark != LineScan::kNone) return;
  if (s.first_mark == LineScan::kNone) {
    s.first_mark = from + static_cast<std::size_t>(__builtin_ctz(marks));
    marks &= marks - 1;
    if (marks == 0) return;
  }
  s.second_mark = from + static_cast<std::size_t>(__builtin_ctz(marks));
}

}  // namespace byte_scan_detail

// The first byte equal to stop_a or stop_b (give one twice for one), and
// the first two bytes equal to mark before it.
inline LineScan ScanLine(std::string_view text, char stop_a, char stop_b, char mark) {
  using byte_scan_detail::TakeMarks;
  LineScan s;
  const char* const p = text.data();
  const std::size_t n = text.size();
#ifdef __SSE2__
  if (n >= 16) {
    const byte_scan_detail::Pieces pieces(stop_a, stop_b, mark);
    // One piece of sixteen bytes from `at`, its first `skip` bits dropped
    // (bytes already looked at); true once the stop is found.
    const auto piece = [&](std::size_t at, unsigned skip) {
      std::uint32_t stops = 0;
      std::uint32_t marks = 0;
      pieces.At(p + at, stops, marks);
      stops = stops >> skip << skip;
      marks = marks >> skip << skip;
      if (stops != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(stops));
        TakeMarks(s, marks & ((1u << bit) - 1), at);
        s.stop = at + bit;
        return true;
      }
      TakeMarks(s, marks, at);
      return false;
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      if (piece(i, 0)) return s;
    }
    if (i < n) piece(n - 16, static_cast<unsigned>(16 - (n - i)));
    return s;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const char x = p[i];
    if (x == stop_a || x == stop_b) {
      s.stop = i;
      return s;
    }
    if (x == mark) TakeMarks(s, 1, i);
  }
  return s;
}

// True when the text, with the bytes at first and second (first < second <
// text.size()) taken as marks whatever they hold, has neither stop byte and
// its first two marks there: ScanLine's answer for the line that has marks
// put there, checked in one pass without a branch per piece. So a card's
// texts that lie with their length bytes between them are checked for the
// line they join to without a look at the line.
inline bool LineSplitsAt(std::string_view text, char stop_a, char stop_b, char mark,
                         std::size_t first, std::size_t second) {
  const char* const p = text.data();
  const std::size_t n = text.size();
#ifdef __SSE2__
  if (n >= 16) {
    const byte_scan_detail::Pieces pieces(stop_a, stop_b, mark);
    std::uint32_t bad = 0;
    // A piece of sixteen bytes from `at`: any stop, and any mark before
    // `second`, but at the two places. A piece that overlaps the one before
    // looks at some bytes twice, which changes nothing.
    const auto piece = [&](std::size_t at) {
      std::uint32_t stops = 0;
      std::uint32_t marks = 0;
      pieces.At(p + at, stops, marks);
      const std::size_t to_first = first - at;  // wraps when first < at
      const std::size_t to_second = second - at;
      const std::uint32_t places =
          (to_first < 16 ? 1u << to_first : 0) | (to_second < 16 ? 1u << to_second : 0);
      const std::uint32_t before_second =
          second <= at ? 0 : (to_second >= 16 ? 0xFFFFu : (1u << to_second) - 1);
      bad |= (stops | (marks & before_second)) & ~places;
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) piece(i);
    if (i < n) piece(n - 16);
    return bad == 0;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    if (i == first || i == second) continue;
    if (p[i] == stop_a || p[i] == stop_b || (p[i] == mark && i < second)) return false;
  }
  return true;
}

}  // namespace kiv
