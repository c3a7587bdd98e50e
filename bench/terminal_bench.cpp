// What the real terminal costs: bytes sent for one typed character and for
// a whole first screen, and the time to decode keys.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/key_decoder.h"
#include "platform/renderer.h"

namespace kiv {
namespace {

// The program's layout: banner, work, statistics and menu windows, each
// framed and filled with text in its colours.
ScreenImage ProgramLikeScreen() {
  ScreenImage image;
  // Corners are 1-based and inclusive, hence the - 1 on both indices when a cell is stored.
  const auto window = [&image](int x1, int y1, int x2, int y2, std::uint8_t frame,
                               std::uint8_t text) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        const bool top = y == y1, bottom = y == y2, left = x == x1, right = x == x2;
        std::uint8_t ch = ' ';
        // The order matters: a corner cell is also on an edge and a side, so its own code has to
        // be assigned last to win.
        if (top || bottom) ch = 0xCD;
        if (left || right) ch = 0xBA;
        if (top && left) ch = 0xC9;
        if (top && right) ch = 0xBB;
        if (bottom && left) ch = 0xC8;
        if (bottom && right) ch = 0xBC;
        const bool inside = !top && !bottom && !left && !right;
        // Words of up to seven letters with two blanks between them; the letter depends on column
        // and row. In the first window x = 2, y = 2 gives (14 + 2) % 26 = 16, a 'q'.
        if (inside && (x - x1) % 9 < 7) ch = static_cast<std::uint8_t>('a' + (x * 7 + y) % 26);
        image.cells[y - 1][x - 1] = {ch, inside ? text : frame};
      }
    }
  };
  // The four windows tile columns 1 to 80 and rows 1 to 24 without overlapping.
  window(1, 1, 49, 4, 0x1E, 0x1F);
  window(1, 5, 49, 24, 0x17, 0x1E);
  window(50, 1, 80, 13, 0x3F, 0x30);
  window(50, 14, 80, 24, 0x4E, 0x4F);
  image.cursor_column = 10;
  image.cursor_row = 7;
  return image;
}

void TypedCharacter(benchmark::State& state) {
  ScreenRenderer renderer({static_cast<ColourMode>(state.range(0)), false});
  ScreenImage image = ProgramLikeScreen();
  // Rendered before the loop and not counted, so that bytes holds only the updates that follow the
  // first screen.
  renderer.Render(image);
  std::size_t bytes = 0;
  char c = 'a';
  for (auto _ : state) {
    // Typing into a field: the character at the cursor, the cursor one on.
    image.cells[image.cursor_row - 1][image.cursor_column - 1] = {static_cast<std::uint8_t>(c),
                                                                  0x1E};
    // The cursor cycles through columns 3 to 45, inside the second window's frame. That is 43
    // cells against 26 letters, so a cell gets a different letter on each return: column 10 gets
    // 'a' first and 'r' next.
    image.cursor_column = image.cursor_column < 45 ? image.cursor_column + 1 : 3;
    c = c < 'z' ? static_cast<char>(c + 1) : 'a';
    bytes += renderer.Render(image).size();
  }
  // kAvgIterations divides the sum by the number of iterations.
  state.counters["bytes_per_char"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(TypedCharacter)->ArgName("colour_mode")->DenseRange(0, 4);

void FullFirstScreen(benchmark::State& state) {
  const ScreenImage image = ProgramLikeScreen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new renderer for each iteration, so that each render is a first one; making it is part of
    // the measured time.
    ScreenRenderer renderer({static_cast<ColourMode>(state.range(0)), false});
    // Assigned, not summed: the counter shows the size of one screen and needs no averaging.
    bytes = renderer.Render(image).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(FullFirstScreen)->ArgName("colour_mode")->DenseRange(0, 4);

void DecodeKeys(benchmark::State& state, std::string bytes) {
  KeyDecoder decoder;
  std::size_t keys = 0;
  for (auto _ : state) {
    decoder.Feed(bytes);
    // Drains the decoder before the next Feed; one decoder serves all iterations, so its state
    // carries over.
    while (const auto key = decoder.Next()) {
      benchmark::DoNotOptimize(*key);
      ++keys;
    }
  }
  // kIsRate divides by the elapsed time, which gives keys per second.
  state.counters["keys"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(DecodeKeys, ctrl_left, std::string("\x1b[1;5D"));
BENCHMARK_CAPTURE(DecodeKeys, shift_f10, std::string("\x1b[21;2~"));
BENCHMARK_CAPTURE(DecodeKeys, typed_umlaut, std::string("\xc3\xa4"));
// The literal is split after \xbc and \x9f because a hex escape takes in every hex digit that
// follows, and 'b' and 'e' are such digits.
BENCHMARK_CAPTURE(DecodeKeys, pasted_line,
                  std::string("Der Hund l\xc3\xa4uft \xc3\xbc"
                              "ber die Stra\xc3\x9f"
                              "e.\r"));

}  // namespace
}  // namespace kiv

BENCHMARK_MAIN();
