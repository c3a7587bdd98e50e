/*
 * Turns a file's bytes into UTF-8 in two steps: it settles the encoding, from the caller's name or
 * the first bytes, then either points into the input or runs it through iconv. The result is a
 * view, so the input, or the converted string for other encodings, must outlive it unchanged. A
 * returned string is a message saying why decoding was refused; nullopt means success.
 */
#include "platform/text_decoding.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <vector>

namespace kiv {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Zero bytes in every other place of the start: UTF-16 without its mark.
bool LooksLikeUtf16(std::string_view text) {
  // Rounded down to an even count, so that text[i + 1] stays inside the text.
  const std::size_t n = std::min<std::size_t>(text.size(), 512) & ~std::size_t{1};
  if (n < 4) return false;
  std::size_t even = 0;
  std::size_t odd = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    even += text[i] == '\0' ? 1 : 0;
    odd += text[i + 1] == '\0' ? 1 : 0;
  }
  // n / 2 is the number of byte pairs; a quarter of them with a zero on the same side is enough,
  // so 64 of the 256 pairs in 512 bytes.
  return std::max(even, odd) * 4 >= n / 2;
}

// Through iconv from `from` to UTF-8; nullopt when iconv does not know it.
std::optional<std::string> Convert(std::string_view text, const std::string& from, std::size_t step,
                                   std::size_t& undecodable) {
  const iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.resize(text.size() * 2 + 16);
  char* in_at = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::size_t done = 0;
  while (in_left > 0) {
    // Taken anew in each round, since a resize may move the string.
    char* out_at = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t r = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    done = static_cast<std::size_t>(out_at - out.data());
    if (r != static_cast<std::size_t>(-1)) break;
    // iconv has already moved in_at past what it converted, and done counts what it wrote, so the
    // next round carries on from there.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ, or EINVAL at the end: the bytes that are no character.
    if (out.size() - done < kReplacement.size()) out.resize(out.size() * 2);
    std::copy(kReplacement.begin(), kReplacement.end(), out.begin() + static_cast<long>(done));
    done += kReplacement.size();
    ++undecodable;
    // One code unit is skipped, which keeps UTF-16 and UTF-32 input aligned. A tail shorter than a
    // unit, such as one odd byte after UTF-16 text, is skipped whole and ends the loop.
    const std::size_t skip = std::min(step, in_left);
    in_at += skip;
    in_left -= skip;
  }
  iconv_close(cd);
  out.resize(done);
  return out;
}

}  // namespace

std::optional<std::string> DecodeInput(std::string_view text, std::string_view encoding,
                                       DecodedInput& decoded, std::string& converted,
                                       std::string_view& utf8) {
  decoded = DecodedInput();
  std::string from(encoding);
  std::string_view start = text;
  if (from.empty()) {
    if (start.starts_with(kUtf8Mark)) {
      from = "UTF-8";
    } else if (start.starts_with(kUtf16LeMark)) {
      from = "UTF-16LE";
    } else if (start.starts_with(kUtf16BeMark)) {
      from = "UTF-16BE";
    } else if (LooksLikeUtf16(start)) {
      return "sieht nach UTF-16 ohne Byte-Order-Mark aus; mit --encoding UTF-16LE oder "
             "--encoding UTF-16BE lässt sie sich lesen";
    } else {
      from = "UTF-8";
    }
  }
  decoded.encoding = from;
  std::string upper = from;
  // Only ASCII letters change, whatever the locale; iconv and the error message get the name as it
  // was given.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  if (upper == "UTF-8" || upper == "UTF8") {
    utf8 = text;
    if (utf8.starts_with(kUtf8Mark)) {
      utf8.remove_prefix(kUtf8Mark.size());
      decoded.byte_order_mark = true;
    }
    return std::nullopt;
  }
  const bool utf16 = upper.starts_with("UTF-16") || upper.starts_with("UTF16");
  const bool utf32 = upper.starts_with("UTF-32") || upper.starts_with("UTF32");
  // iconv's "UTF-16" takes the mark itself; the others give it as U+FEFF.
  decoded.byte_order_mark =
      utf16 && (start.starts_with(kUtf16LeMark) || start.starts_with(kUtf16BeMark));
  std::optional<std::string> out = Convert(text, from,
                                           utf16   ? 2
                                           : utf32 ? 4
                                                   : 1,
                                           decoded.undecodable);
  if (!out) return "die Kodierung " + std::string("„") + from + "“ kennt iconv nicht";
  converted = std::move(*out);
  utf8 = converted;
  // This catches a mark that came through the conversion, such as that of UTF-32, which the check
  // of the raw bytes above does not cover.
  if (utf8.starts_with(kUtf8Mark)) {
    utf8.remove_prefix(kUtf8Mark.size());
    decoded.byte_order_mark = true;
  }
  return std::nullopt;
}

}  // namespace kiv
