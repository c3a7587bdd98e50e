// The pattern matcher against the plain recursion on arbitrary patterns,
// texts and class tables: no crash, the same result wherever the recursion
// finishes, always the same result as its own memoised search without the
// greedy star runs and as the pattern prepared on its own, and never more
// work than the memo allows.
//
// Input: a configuration byte, a byte that splits the rest, then (for the
// hand-set configuration) four pairs of character and class, then pattern
// and text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "matcher/matcher.h"
#include "tests/matcher/matcher_configs.h"
#include "tests/matcher/reference_matcher.h"

namespace {

constexpr long kStepLimit = 100'000;

kiv::Matcher Configuration(std::uint8_t choice, std::string_view& rest) {
  switch (choice % 4) {
    case 0:
      return kiv::test::StartupMatcher();
    case 1:
      return kiv::test::InitialMatcher();
    case 2:
      return kiv::test::EveryClassMatcher();
    default:
      break;
  }
  kiv::Matcher m = kiv::test::EveryClassMatcher();
  SetFoldLevel(m, static_cast<std::uint8_t>(choice >> 2));
  for (int k = 0; k < 4 && rest.size() >= 2; ++k) {
    SetCharClass(m,
                 kiv::CharClass{static_cast<std::uint8_t>(static_cast<std::uint8_t>(rest[1]) % 32)},
                 rest[0]);
    rest.remove_prefix(2);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0];
  const std::uint8_t split = data[1];
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const kiv::Matcher m = Configuration(choice, rest);
  const bool normalise = (choice & 0x80) == 0;
  const std::size_t at = rest.empty() ? 0 : split % (rest.size() + 1);
  const std::string_view pattern = rest.substr(0, at);
  const std::string_view text = rest.substr(at);

  kiv::MatchCounts counts;
  const bool fast = kiv::MatchesPatternCounted(m, pattern, text, normalise, counts);
  const std::uint64_t n = pattern.size() < 255 ? pattern.size() : 255;
  const std::uint64_t len = text.size() < 255 ? text.size() : 255;
  if (counts.steps > 3 * (n + 1) * (len + 3) || counts.unmemoised != 0) __builtin_trap();
  if (fast != kiv::MatchesPatternSearched(m, pattern, text, normalise)) __builtin_trap();
  if (fast != kiv::MatchesPrepared(kiv::PreparePattern(m, pattern, normalise), text)) {
    __builtin_trap();
  }

  kiv::test::ReferenceMatcher reference(m, kStepLimit);
  const kiv::test::Verdict expected = reference.Matches(pattern, text, normalise);
  if (expected != kiv::test::Verdict::kGaveUp && fast != (expected == kiv::test::Verdict::kMatch)) {
    __builtin_trap();
  }
  return 0;
}
