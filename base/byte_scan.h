#pragma once
// Finding the bytes of a small set in a text in one pass: where a line ends
// and where its TABs are, or whether a card line holds a byte it must not.
// Sixteen bytes are compared at once where the processor has SSE2; no byte
// outside the text is read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kiv {

// Calls found(at) for every byte of the text equal to a, b or c (give one
// twice for a set of two), in order, until it gives false.
template <typename Found>
void ScanForBytes(std::string_view text, char a, char b, char c, Found&& found) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    const auto matches = [&](std::size_t at) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                       _mm_cmpeq_epi8(v, vc));
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
    };
    const auto report = [&](std::uint32_t mask, std::size_t from) {
      for (; mask != 0; mask &= mask - 1) {
        if (!found(from + static_cast<std::size_t>(__builtin_ctz(mask)))) return false;
      }
      return true;
    };
    for (; i + 16 <= n; i += 16) {
      if (!report(matches(i), i)) return;
    }
    // The last sixteen bytes, less those already looked at.
    if (i < n) report(matches(n - 16) >> (16 - (n - i)), i);
    return;
  }
#endif
  for (; i < n; ++i) {
    const char x = p[i];
    if ((x == a || x == b || x == c) && !found(i)) return;
  }
}

}  // namespace kiv
