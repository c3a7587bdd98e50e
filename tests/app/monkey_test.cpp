// A learner who presses keys at random: menu keys, editing keys, text, Esc
// and Return, in long streams, on a small index. After every command the
// card index must still be whole (every card on exactly one ring, the sizes
// right, the current card on its stack), and what is saved must load back
// as the same index.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "app/card_index_files.h"
#include "tests/support/card_strings.h"
#include "tests/support/learner.h"

namespace kiv::test {
namespace {

void ExpectWhole(const CardIndex& index) {
  std::set<const Card*> seen;
  for (int n = 0; n < kStackCount; ++n) {
    const Stack& stack = *index.stacks[n];
    Count count = 0;
    if (stack.current != nullptr) {
      const Card* c = stack.current;
      do {
        ASSERT_EQ(c->next->prev, c) << "stack " << n;
        ASSERT_TRUE(seen.insert(c).second) << "a card on two rings, stack " << n;
        c = c->next;
        ++count;
      } while (c != stack.current && count <= stack.size);
    }
    ASSERT_EQ(count, stack.size) << "stack " << n;
  }
  const Selection& sel = index.selection;
  if (sel.card == nullptr) return;
  const Stack& holder = *index.stacks[sel.stack];
  bool on_it = false;
  ForEachCard(holder, [&](const Card& c) { on_it = on_it || &c == sel.card; });
  EXPECT_TRUE(on_it) << "the current card is not on stack " << sel.stack;
}

// Saves into a folder of its own and loads it back.
void ExpectSavedAsItIs(const CardIndex& index, int round) {
  TempFolder copy;
  Session quiet;
  CardIndex saved;
  IndexFiles files;
  ASSERT_EQ(OpenCardIndex(quiet.ui().files, copy / "dp", IndexAccess::kWrite, files).error, 0);
  Tui& ui = quiet.ui();
  for (int n = 0; n < kStackCount; ++n) {
    saved.stacks[n] = MakeStack(static_cast<std::uint8_t>(n));
    ForEachCard(*index.stacks[n], [&](const Card& c) {
      MakeCard(*saved.stacks[n], HeapTextView(c.question), HeapTextView(c.answer),
               HeapTextView(c.remark));
    });
  }
  ASSERT_EQ(quiet.Run([&] { SaveCardIndex(ui, saved, files); }), Session::kReturned) << round;
  CardIndex back;
  ASSERT_EQ(quiet.Run([&] { LoadCardIndex(ui, back, files); }), Session::kReturned)
      << "round " << round;
  for (int n = 0; n < kStackCount; ++n) {
    EXPECT_EQ(Cards(*back.stacks[n]), Cards(*index.stacks[n]))
        << "round " << round << ", stack " << n;
  }
}

// The current folder for as long as it lives: a monkey that types a name of
// its own at "W" or at a file-name question writes there, not where the
// tests were started.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// One key of the stream, weighted towards what a learner does most.
Key RandomKey(std::mt19937& random) {
  static constexpr std::string_view kMenu = "0123456EABF@LZOSW!";
  static constexpr std::string_view kText =
      "abcdefghijklmnopqrstuvwxyz ?*.,;()&\\\x81\x84\x94\xE1#";
  static constexpr Key kEditing[] = {key::kEnter,     key::kEnter, key::kEnter, key::kEsc,
                                     key::kBackspace, key::kDel,   key::kLeft,  key::kRight,
                                     key::kHome,      key::kEnd,   key::kIns,   key::kCtrlLeft,
                                     key::kCtrlRight, key::kUp,    key::kDown,  key::kF1,
                                     key::kF3,        key::kF7,    key::kF9,    key::kShiftF10};
  const int kind = std::uniform_int_distribution<int>(0, 9)(random);
  auto pick = [&](auto&& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, std::size(from) - 1)(random)];
  };
  if (kind < 3) return Key::Char(static_cast<std::uint8_t>(pick(kMenu)));
  if (kind < 7) return Key::Char(static_cast<std::uint8_t>(pick(kText)));
  return pick(kEditing);
}

TEST(Monkey, RandomKeysNeverBreakTheIndex) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Learner l;
    l.StackFile(0, "Hund\tdog\t\r\nKatze\tcat\tdie Katze\r\n");
    l.StackFile(1,
                "Haus\thouse\t\r\nBaum\ttree\t\r\nStra\xE1"
                "e\tstreet\t\r\n");
    l.StackFile(3, "sch\x94n\tbeautiful\tauch: nice\r\n");
    l.StackFile(6, "eins\tone\t\r\n");
    const InFolder inside(l.dir.path());
    l.Start();
    std::mt19937 random(seed);
    for (int i = 0; i < 4000; ++i) l.s.Press(RandomKey(random));
    Program& p = l.s.program;
    int cycles = 0;
    const int status = l.s.Run([&] {
      InitialiseServices(p);
      StartUp(p);
      // A confirmed quit question does not end the stream: the monkey goes
      // on, as if it had started again.
      for (;; ++cycles) {
        RunCycle(p);
        ExpectWhole(p.index);
        if (cycles % 25 == 0) ExpectSavedAsItIs(p.index, cycles);
        if (::testing::Test::HasFatalFailure()) return;
      }
    });
    EXPECT_TRUE(status == kScriptExhausted || status == Session::kReturned)
        << seed << ": " << status;
    // Keys that ran out while "W" asked for the next index leave none loaded.
    if (p.index.stacks[0] != nullptr) {
      ExpectWhole(p.index);
      ExpectSavedAsItIs(p.index, cycles);
    }
    EXPECT_GT(cycles, 50) << seed;  // the stream reached many commands
  }
}

}  // namespace
}  // namespace kiv::test
