// Random terminal input in random chunks, with time-outs in between: the
// decoder must not crash, must give only well-formed keys, never more keys
// than bytes, and must hold nothing back once the time-out has passed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_decoder.h"

namespace {

bool WellFormed(kiv::RawKey key) {
  switch (key.kind) {
    case kiv::RawKey::Kind::kChar:
    case kiv::RawKey::Kind::kExtended:
      return key.code != 0;
    case kiv::RawKey::Kind::kBreak:
      return key.code == 0;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Strings such as a terminfo entry gives, some overlapping the built-in
  // forms.
  kiv::KeyDecoder decoder({{"\x1b[M", kiv::RawKey::Extended(59)},
                           {"\x1bOP", kiv::RawKey::Extended(59)},
                           {"\x1b[2J~", kiv::RawKey::Extended(82)},
                           {"\x1b\t", kiv::RawKey::Extended(15)}});
  std::size_t fed = 0;
  std::size_t keys = 0;
  const auto drain = [&] {
    while (const auto key = decoder.Next()) {
      if (!WellFormed(*key)) __builtin_trap();
      ++keys;
    }
    if (keys > fed) __builtin_trap();
  };
  // Each chunk is led by a control byte: its low four bits give the
  // chunk's length, bit 4 lets the time-out pass after it.
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t control = data[i++];
    const std::size_t n = std::min<std::size_t>(control & 15u, size - i);
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + i), n));
    fed += n;
    i += n;
    drain();
    if ((control & 0x10) != 0 && decoder.NeedsMore()) {
      decoder.TimeOut();
      drain();
    }
  }
  decoder.TimeOut();
  drain();
  if (decoder.NeedsMore()) __builtin_trap();
  return 0;
}
