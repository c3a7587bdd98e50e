// The text of HTML fields: tags, breaks, white space and references.

#include "app/html_text.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Each call starts from a fresh empty string, so no text from an earlier case can reach the
// result.
std::string Text(std::string_view html) {
  std::string out;
  HtmlToText(html, out);
  return out;
}

// Block tags and breaks separate words, inline tags do not: "Haus<li>Hof" gives two words,
// "mehr<b>lig</b>" one. A tag or comment that never ends stays as text.
TEST(HtmlTextTest, TagsGoBreaksBecomeOneBlankReferencesAreDecoded) {
  // A name without its semicolon matches by its known beginning: "&notit;" gives "¬" and leaves
  // "it;". Numbers 128 and 150 are read as Windows-1252, giving "€" and "–"; zero, surrogates and
  // values past 0x10FFFF become U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"to taste mealy<br>", "to taste mealy"},
      {"mehlig&nbsp;schmecken", "mehlig schmecken"},
      {"<div>eins</div><div>zwei</div>", "eins zwei"},
      {"a<br><br/><BR />b", "a b"},
      {"<p>Absatz</p>\n<p>noch einer</p>", "Absatz noch einer"},
      {"Haus<li>Hof", "Haus Hof"},
      {"<b>fett</b> und <i>schräg</i>", "fett und schräg"},
      {"mehr<b>lig</b>", "mehrlig"},
      {"<span style=\"color: red\">rot</span>", "rot"},
      {"<a href=\"x>y\" title='>'>Link</a>", "Link"},
      {"  viel   Raum\t\n ", "viel Raum"},
      {"&lt;b&gt; bleibt &amp; steht", "<b> bleibt & steht"},
      {"&AMP; &amp &copy &notit; &notin;", "& & © ¬it; ∉"},
      {"&hellip;&ndash;&mdash;&euro;&bdquo;&ldquo;", "…–—€„“"},
      {"&#65;&#x42;&#X43;&#0068", "ABCD"},
      {"&#128;&#x96;&#150;", "€––"},
      {"&#0;&#xD800;&#x110000;&#99999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&#x1F600;", "😀"},
      {"&unbekannt; & &; &# &#x;", "&unbekannt; & &; &# &#x;"},
      {"a < b, c <3 d", "a < b, c <3 d"},
      {"offen <b", "offen <b"},
      {"x<!-- Kommentar <b> -->y", "xy"},
      {"x<!-- ohne Ende", "x<!-- ohne Ende"},
      {"<!DOCTYPE html><?xml version='1.0'?>z", "z"},
      {"vor<script>if (a < b) x();</script>nach", "vornach"},
      {"<style>p { color: red }</STYLE>Text", "Text"},
      {"&Tab;Tab&NewLine;Zeile", "Tab Zeile"},
      {"", ""},
  };
  // EXPECT lets the remaining cases run after a failure; the input is printed because all cases
  // share this line.
  for (const auto& [html, text] : cases) EXPECT_EQ(Text(html), text) << html;
}

}  // namespace
}  // namespace kiv
