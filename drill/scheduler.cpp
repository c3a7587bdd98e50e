#include "drill/scheduler.h"

namespace kiv {

namespace {

__extension__ using Wide = __int128;

// Fullness as the exact fraction size / limit, so that 10 of 10 ties with 30
// of 30; the cross products are taken wide enough for any 64-bit size.
struct Fullness {
  Count size;
  Count limit;
  friend bool operator>(const Fullness& a, const Fullness& b) {
    return Wide{a.size} * b.limit > Wide{b.size} * a.limit;
  }
};

}  // namespace

char ChooseNextStack(std::span<const Count, kStackCount> sizes, const InputMode& input_mode,
                     char choice) {
  const bool automatic = HasFeature(input_mode, 'A');
  if (choice == 'E' && !automatic) return 'E';
  Fullness best{0, 1};
  int best_stack = -1;
  for (int i = 0; i < kStackCount; ++i) {
    if (automatic && sizes[i] < kStackLimit[i]) continue;
    const Fullness f{sizes[i], kStackLimit[i]};
    if (f > best) {
      best = f;
      best_stack = i;
    }
  }
  return best_stack < 0 ? 'E' : static_cast<char>('0' + best_stack);
}

}  // namespace kiv
