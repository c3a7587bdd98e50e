/*
 * Holds short text inline in a 255-byte array plus a one-byte length, so copying a Text255 copies
 * its text and nothing is allocated. Text enters through Assign and the appends, which cut it to
 * fit, and is read back through view(), on which the comparisons rest. Only the first len_ bytes
 * count; what lies behind them may be left over from earlier text.
 */
#pragma once
// Text255: the program's one string type, a fixed-capacity run of at most 255
// code page 437 bytes. Appending beyond the capacity cuts silently.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv {

class Text255 {
 public:
  // The largest value len_ can hold, so the casts to uint8_t lose nothing once a length is capped
  // here.
  static constexpr std::size_t kCapacity = 255;

  constexpr Text255() = default;
  constexpr Text255(std::string_view s) { Assign(s); }                // NOLINT: implicit by design
  constexpr Text255(const char* s) : Text255(std::string_view(s)) {}  // NOLINT

  constexpr void Assign(std::string_view s) {
    len_ = static_cast<std::uint8_t>(std::min(s.size(), kCapacity));
    std::copy_n(s.data(), len_, data_.data());
  }
  constexpr Text255& operator+=(std::string_view s) {
    // With 250 bytes held and 10 given, n is 5.
    const std::size_t n = std::min(s.size(), kCapacity - len_);
    std::copy_n(s.data(), n, data_.data() + len_);
    len_ = static_cast<std::uint8_t>(len_ + n);
    return *this;
  }
  constexpr Text255& operator+=(char c) { return *this += std::string_view(&c, 1); }
  friend constexpr Text255 operator+(Text255 a, std::string_view b) { return a += b; }

  constexpr std::size_t size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr bool full() const { return len_ == kCapacity; }
  // No terminating NUL is kept, so pair this with size().
  constexpr const char* data() const { return data_.data(); }
  constexpr char* data() { return data_.data(); }
  constexpr std::string_view view() const { return {data_.data(), len_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT

  // Byte access, 0-based; byte(i) gives the unsigned code.
  constexpr char& operator[](std::size_t i) { return data_[i]; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  constexpr std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(data_[i]); }

  constexpr void clear() { len_ = 0; }
  // Growing writes no bytes: the added ones keep what data_ held there.
  constexpr void resize(std::size_t n) { len_ = static_cast<std::uint8_t>(std::min(n, kCapacity)); }
  // Inserts c before 0-based index i; a full text loses its last byte.
  constexpr void Insert(std::size_t i, char c) {
    if (i > len_ || i >= kCapacity) return;
    // A full text gives keep = 254, so the shift overwrites byte 254 and the length stays 255.
    const std::size_t keep = std::min<std::size_t>(len_, kCapacity - 1);
    for (std::size_t k = keep; k > i; --k) data_[k] = data_[k - 1];
    data_[i] = c;
    len_ = static_cast<std::uint8_t>(keep + 1);
  }
  constexpr void Erase(std::size_t i) {
    if (i >= len_) return;
    for (std::size_t k = i; k + 1 < len_; ++k) data_[k] = data_[k + 1];
    --len_;
  }

  friend constexpr bool operator==(const Text255& a, const Text255& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const Text255& a, std::string_view b) { return a.view() == b; }
  // Without this overload a literal would convert equally well to Text255 and string_view, making
  // the comparison ambiguous.
  friend constexpr bool operator==(const Text255& a, const char* b) {
    return a.view() == std::string_view(b);
  }

 private:
  std::array<char, kCapacity> data_{};
  std::uint8_t len_ = 0;
};

}  // namespace kiv
