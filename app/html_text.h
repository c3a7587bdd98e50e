#pragma once
// The text of an HTML fragment, as flashcard programs store their fields:
// tags and comments are removed (the content of <script> and <style> with
// them); a line-breaking element (<br>, <div>, <p>, <li>, <tr>, <td>, <th>,
// <h1> to <h6>, <hr>, opening or closing) stands for a blank; every
// character reference, named (the HTML standard's whole list, "&amp" and
// the others that may go without ";" included) or numeric, is decoded as
// the standard says. Then white space, a no-break space among it, becomes
// one blank between words and nothing at either end: what a learner types.
// A "<" that begins no tag (no letter, "/", "!" or "?" after it, or no ">"
// to close it) is text. Pure: UTF-8 in, UTF-8 out.

#include <string>
#include <string_view>

namespace kiv {

// Writes the text of `html` to `out` (cleared first).
void HtmlToText(std::string_view html, std::string& out);

}  // namespace kiv
