#pragma once
// The lenient comparison that decides whether a near miss is accepted: it
// forgives punctuation and spacing only, never case, accents or letters.

#include <string_view>

#include "base/text255.h"
#include "matcher/matcher.h"

namespace kiv {

// s with ? ! : , ; and the control characters as blanks and = as -; while
// the matcher collapses blanks, with leading and trailing blanks dropped and
// inner runs of blanks shrunk to one.
Text255 LenientNormalise(const Matcher& m, std::string_view s);

// Whether the two texts are equal after LenientNormalise.
bool LenientEqual(const Matcher& m, std::string_view typed, std::string_view expected);

}  // namespace kiv
