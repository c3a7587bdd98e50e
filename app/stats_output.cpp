/*
 * Turns a StatsView into a terminal report, a tab-separated table or an SVG picture, each returned
 * as one string. Report and picture first settle an inclusive span of days with DaysShown and fill
 * its gaps with EveryDay; the table goes through the history's own days instead. The index name
 * and the questions pass through SafeText, in the picture by way of Xml, before they are output.
 * The summary's days must be in ascending order, because the code searches them by halves and
 * takes the first and last as the limits.
 */
#include "app/stats_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "platform/utf8.h"

namespace kiv {

// Appends x with one decimal. The quick way turns 12.34 into 123.4 tenths, rounds to 123 and
// writes "12", "." and "3".
void AppendTenths(std::string& out, double x) {
  // The tenths as a whole number, when rounding them cannot come out
  // otherwise than on the exact value: x * 10 is off by far less than a
  // millionth below 1e9, so only a value near a tie goes the long way.
  constexpr double kLargest = 1e9;
  constexpr double kNearTie = 0.4999;
  // Negative zero passes x >= 0, so the sign is tested too; to_chars then writes its minus. NaN
  // fails the comparison and also goes the long way.
  if (x >= 0 && x < kLargest && !std::signbit(x)) {
    const double tenths = x * 10;
    const auto n = static_cast<std::uint64_t>(tenths + 0.5);
    // 0.25 gives 2.5 tenths and n = 3, a distance of 0.5, so it is left to to_chars, which rounds
    // the exact value.
    if (std::abs(tenths - static_cast<double>(n)) < kNearTie) {
      std::array<char, 24> text{};
      auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), n / 10);
      *end++ = '.';
      *end++ = static_cast<char>('0' + n % 10);
      out.append(text.data(), static_cast<std::size_t>(end - text.data()));
      return;
    }
  }
  // Room for the largest double's 309 digits.
  std::array<char, 320> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, 1);
  out.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

namespace {

constexpr int kReportDays = 14;
constexpr int kBarCells = 38;
constexpr std::size_t kQuestionsListed = 20;
constexpr std::size_t kQuestionGlyphs = 72;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr std::string_view kKnownBlock = "█";
constexpr std::string_view kGivenUpBlock = "▒";
constexpr std::string_view kOtherBlock = "░";

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kReset = "\x1b[0m";

// Starts with Sunday, the order that Weekday's index counts in.
constexpr std::array<std::string_view, 7> kWeekdays = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

// The first and last day shown.
struct Span {
  // Both ends belong to the span, so it holds to - from + 1 days and is never empty.
  int from;
  int to;
};

// A positive count reaches back from today: 14 days up to day 100 are 87 to 100. Zero or less
// means the whole history, stretched where needed so that today is in it; without a history it is
// today alone.
Span DaysShown(const StatsView& v, int default_days) {
  if (const int n = v.days.value_or(default_days); n > 0) return {v.today - n + 1, v.today};
  const std::vector<HistoryDay>& days = v.summary.days;
  if (days.empty()) return {v.today, v.today};
  return {std::min(days.front().day, v.today), std::max(days.back().day, v.today)};
}

// Day 0 is a Thursday, index 4. Adding 7 after the first remainder keeps days before it in range:
// day -1 gives (-1 + 7 + 4) % 7 = 3, "Mi".
std::string Weekday(int day) {
  return std::string(kWeekdays[static_cast<std::size_t>(((day % 7) + 7 + 4) % 7)]);
}

// Text from the history or the command line, safe for a terminal and for
// XML: a byte that is not UTF-8 and every control character become U+FFFD;
// at most `glyphs` characters, a longer text ends in "…".
std::string SafeText(std::string_view s, std::size_t glyphs = std::string::npos) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Tested before the next character is taken, so a text of exactly `glyphs` characters gets no
    // "…". The "…" itself comes on top of the limit.
    if (count == glyphs) {
      out += "…";
      break;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    ++count;
    if (c < 0x80) {
      // This covers ESC, so a question cannot send colour or cursor codes to the terminal, and
      // also tab and line feed, which would break the layout.
      if (c < 0x20 || c == 0x7F) {
        out += kReplacement;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const Utf8 u = DecodeUtf8(s.substr(i));
    // The control characters U+0080 to U+009F are well-formed UTF-8, so they need this test
    // besides the decoder's status.
    if (u.status != Utf8::kComplete || (u.code >= 0x80 && u.code < 0xA0)) {
      out += kReplacement;
      // At least one byte is skipped, or a reported length of 0 would keep the loop in place for
      // ever.
      i += u.status == Utf8::kComplete ? u.length : std::max<std::size_t>(u.length, 1);
      continue;
    }
    out += s.substr(i, u.length);
    i += u.length;
  }
  return out;
}

// Width is counted in characters: UTF-8 continuation bytes (10xxxxxx) are left out, so "–" with
// its three bytes counts as one. A text wider than the column is not cut.
std::string Padded(std::string_view text, std::size_t width, bool right) {
  std::size_t glyphs = 0;
  for (const char c : text) glyphs += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  const std::string pad(width > glyphs ? width - glyphs : 0, ' ');
  return right ? pad + std::string(text) : std::string(text) + pad;
}

std::string Number(Count n, std::size_t width) {
  return Padded(std::to_string(n), width, true);
}

std::string Days(Count n) {
  return std::to_string(n) + (n == 1 ? " Tag" : " Tage");
}

// The days of the span, with the days the history has no line for as
// empty days.
std::vector<HistoryDay> EveryDay(const HistorySummary& summary, Span span) {
  std::vector<HistoryDay> out;
  out.reserve(static_cast<std::size_t>(span.to - span.from + 1));
  // Finds the first history day not before the span. From there `it` moves on only when its day is
  // reached: with history days 5 and 8, the span 5 to 8 gives four entries, 6 and 7 empty.
  auto it = std::lower_bound(summary.days.begin(), summary.days.end(), span.from,
                             [](const HistoryDay& h, int d) { return h.day < d; });
  for (int d = span.from; d <= span.to; ++d) {
    if (it != summary.days.end() && it->day == d) {
      out.push_back(*it++);
    } else {
      out.push_back(HistoryDay{.day = d});
    }
  }
  return out;
}

// The bar of a day: its drills in cells of the longest bar, known, given
// up and the rest each as its own block.
std::string Bar(const HistoryDay& day, Count most, bool colour) {
  if (day.drilled == 0 || most == 0) return {};
  // Rounded to the nearest cell, but a day with drills gets at least one: with 200 as the most,
  // 100 drills give 19 cells, and a single drill gives 1 instead of 0.
  const Count cells = std::max<Count>(1, (day.drilled * kBarCells + most / 2) / most);
  const auto share = [&](Count n) { return (n * cells + day.drilled / 2) / day.drilled; };
  const Count known = share(day.known);
  // Rounding the running total, not each part, makes the parts add up to the bar. With 38 cells
  // and 3 drills, one known and one given up, the shares are 13 and 25, so the parts are 13, 12
  // and 13.
  const Count given_up = share(day.known + day.not_known) - known;
  const Count other = cells - known - given_up;
  std::string bar;
  const auto run = [&](Count n, std::string_view block, std::string_view code) {
    if (n <= 0) return;
    if (colour) bar += code;
    for (Count i = 0; i < n; ++i) bar += block;
    if (colour) bar += kReset;
  };
  run(known, kKnownBlock, kGreen);
  run(given_up, kGivenUpBlock, kRed);
  run(other, kOtherBlock, kYellow);
  return bar;
}

// Without sizes the row shows a dash in each column, which keeps "not known" apart from an empty
// stack's 0.
std::string StacksRow(std::string_view label, const std::optional<StackSizes>& sizes) {
  std::string row = Padded(label, 14, false);
  for (int n = 0; n < kStackCount; ++n) {
    row += sizes ? Number((*sizes)[n], 8) : Padded("–", 8, true);
  }
  return row + "\n";
}

}  // namespace

std::string StatsReport(const StatsView& v, bool colour) {
  const Span span = DaysShown(v, kReportDays);
  const int count = span.to - span.from + 1;
  const std::string_view bold = colour ? kBold : "";
  const std::string_view reset = colour ? kReset : "";
  std::string out;
  out += bold;
  out += "Lernverlauf der Kartei „" + SafeText(v.index_name) + "“: ";
  out +=
      count == 1 ? std::string("heute, ") : "die letzten " + std::to_string(count) + " Tage bis ";
  out += Weekday(span.to) + " " + DateText(span.to);
  out += reset;
  out += "\n\n";
  out += bold;
  out += Padded("Tag", 13, false) + " Abfragen  gewußt  n.gew.";
  out += reset;
  out += "\n";

  const std::vector<HistoryDay> days = EveryDay(v.summary, span);
  Count most = 0;
  int learned = 0;
  for (const HistoryDay& d : days) {
    // The busiest day of the span sets the scale, so the same day can have a longer or shorter bar
    // in another span.
    most = std::max(most, d.drilled);
    learned += d.drilled > 0;
  }
  for (const HistoryDay& d : days) {
    // The widths 9, 8 and 8 match the heading's " Abfragen", "  gewußt" and "  n.gew.".
    std::string line = Weekday(d.day) + " " + DateText(d.day) + Number(d.drilled, 9) +
                       Number(d.known, 8) + Number(d.not_known, 8);
    if (d.drilled > 0) line += "  " + Bar(d, most, colour);
    out += line + "\n";
  }
  out += "\n";
  const auto legend = [&](std::string_view block, std::string_view code, std::string_view text) {
    if (colour) out += code;
    out += block;
    if (colour) out += kReset;
    out += " ";
    out += text;
  };
  legend(kKnownBlock, kGreen, "gewußt   ");
  legend(kGivenUpBlock, kRed, "aufgegeben   ");
  legend(kOtherBlock, kYellow, "Bemerkung nicht gewußt");
  out += "\n\n";
  // The streak is worked out from the whole summary, so it does not depend on how many days are
  // shown.
  out += "Tage gelernt: " + std::to_string(learned) + " von " + std::to_string(count) +
         "    Serie: " + Days(Streak(v.summary, v.today)) + " in Folge\n\n";

  out += bold;
  out += Padded("Stapel", 14, false);
  for (int n = 0; n < kStackCount; ++n) out += Number(n, 8);
  out += reset;
  out += "\n";
  // Sizes passed in the view come first; the history's last known ones stand in when there are
  // none.
  out += StacksRow("jetzt", v.now ? v.now : StacksAt(v.summary, v.today));
  // Compares with the state before the span began: for 14 days up to day 100 that is the end of
  // day 86, 14 days ago.
  out += StacksRow(count == 1 ? "vor 1 Tag" : "vor " + std::to_string(count) + " Tagen",
                   StacksAt(v.summary, span.from - 1));
  out += "\n";

  const std::vector<GivenUpQuestion>& given_up = v.summary.given_up_today;
  if (given_up.empty()) {
    out += "Heute keine Frage aufgegeben.\n";
  } else {
    out += bold;
    out += "Heute aufgegeben (" + std::to_string(given_up.size()) +
           (given_up.size() == 1 ? " Frage):" : " Fragen):");
    out += reset;
    out += "\n";
    for (std::size_t i = 0; i < given_up.size() && i < kQuestionsListed; ++i) {
      out += "  " + SafeText(given_up[i].question, kQuestionGlyphs);
      if (given_up[i].times > 1) out += " (" + std::to_string(given_up[i].times) + " Mal)";
      out += "\n";
    }
    // The heading has the full number, so a cut list says how many are left out: 23 questions list
    // 20 and then "3 weitere".
    if (given_up.size() > kQuestionsListed)
      out += "  … und " + std::to_string(given_up.size() - kQuestionsListed) + " weitere\n";
  }
  const HistoryReadReport& read = v.summary.read;
  if (!read.found) out += "\nNoch kein Lernverlauf: der Trainer schreibt ihn beim Speichern.\n";
  if (read.skipped > 0) {
    out += "\nÜbergangen: " + std::to_string(read.skipped) +
           (read.skipped == 1 ? " Zeile" : " Zeilen") +
           " des Verlaufs, beschädigt oder nicht von KIV.\n";
  }
  return out;
}

std::string StatsTsv(const StatsView& v) {
  std::string out = "date\tdrilled\tknown\tnot_known\ts0\ts1\ts2\ts3\ts4\ts5\ts6\n";
  // Without a number of days the limits are those of int, so no day is filtered out, not even one
  // dated after today.
  const Span span = v.days ? DaysShown(v, 0)
                           : Span{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  // About the length of a line.
  out.reserve(out.size() + 64 * v.summary.days.size());
  const auto count = [&out](Count n) {
    std::array<char, 24> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), n);
    out += '\t';
    out.append(text.data(), static_cast<std::size_t>(end - text.data()));
  };
  for (const HistoryDay& d : v.summary.days) {
    // Days without a drill get no row, even when the index was saved on them.
    if (d.drilled == 0 || d.day < span.from || d.day > span.to) continue;
    AppendDateText(out, d.day);
    count(d.drilled);
    count(d.known);
    count(d.not_known);
    if (const std::optional<StackSizes> sizes = StacksOfDay(v.summary, d.day)) {
      for (const Count size : *sizes) count(size);
    } else {
      // One tab for each stack leaves the fields empty, so the row keeps the header's number of
      // columns.
      out.append(kStackCount, '\t');
    }
    out += '\n';
  }
  return out;
}

namespace {

// SVG geometry, in pixels.
constexpr double kWidth = 900;
constexpr double kHeight = 600;
constexpr double kLeft = 70;
constexpr double kRight = 20;
// The bars take y 60 to 250 and the areas 310 to 500. Date labels stand 18 below each panel, at
// 268 and 518, and the legend follows at 545; moving one of these means checking the others.
constexpr double kBarsTop = 60;
constexpr double kBarsHeight = 190;
constexpr double kAreasTop = 310;
constexpr double kAreasHeight = 190;
constexpr double kLegendTop = 545;

constexpr std::string_view kKnownColour = "#2e7d32";
constexpr std::string_view kGivenUpColour = "#c62828";
constexpr std::string_view kOtherColour = "#f9a825";
// Indexed by stack number, so there must be a colour for each stack.
constexpr std::array<std::string_view, 7> kStackColours = {
    "#d73027", "#fc8d59", "#fee08b", "#d9ef8b", "#91cf60", "#1a9850", "#006837"};

std::string Px(double x) {
  std::string text;
  AppendTenths(text, x);
  return text;
}

// SafeText runs first because XML forbids most control characters even when escaped. Escaping must
// happen once only, so callers pass plain text.
std::string Xml(std::string_view s) {
  std::string out;
  for (const char c : SafeText(s)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A step of 1, 2 or 5 times a power of ten that divides 0..most into at most
// about five parts.
Count NiceStep(Count most) {
  // For 23 the steps 1 and 2 give 23 and 11 parts, and 5 gives 4, so the step is 5. The division
  // drops the remainder: 11 passes with step 2, though its axis then runs to 12 in six parts.
  Count step = 1;
  for (;;) {
    for (const Count f : {1, 2, 5}) {
      if (most / (step * f) <= 5) return step * f;
    }
    step *= 10;
  }
}

// The top of a value axis that holds most.
Count AxisEnd(Count most) {
  const Count step = NiceStep(most);
  // Rounds up to a whole step: 23 with step 5 ends at 25. With nothing to show the end is still
  // one step, which keeps the scales from dividing by zero.
  return std::max<Count>(step, (most + step - 1) / step * step);
}

// Days between the date labels: a handful across the picture.
int DateStep(int days) {
  // 30 days give 30, 15 and then 4 whole steps, so every seventh day is labelled. From 7 up the
  // steps are whole weeks, and the labels stay on one weekday.
  for (const int step : {1, 2, 7, 14, 28, 56, 91, 182, 364}) {
    if (days / step <= 7) return step;
  }
  // Longer spans take multiples of 364 days: 2912 days are 8 steps of 364, too many, so the step
  // becomes 728 and four labels remain.
  return 364 * ((days / 364 + 6) / 7);
}

// The fill goes into the attribute unescaped, so it must be a fixed colour and not text from
// outside.
void Rect(std::string& out, double x, double y, double w, double h, std::string_view fill) {
  out += "<rect x=\"";
  AppendTenths(out, x);
  out += "\" y=\"";
  AppendTenths(out, y);
  out += "\" width=\"";
  AppendTenths(out, w);
  out += "\" height=\"";
  AppendTenths(out, h);
  out += "\" fill=\"";
  out += fill;
  out += "\"/>\n";
}

// Only `text` is escaped here; `anchor` and `extra` are written as they are, the latter as
// ready-made attributes with a leading space.
void Text(std::string& out, double x, double y, std::string_view anchor, std::string_view text,
          std::string_view extra = "") {
  out += "<text x=\"" + Px(x) + "\" y=\"" + Px(y) + "\" text-anchor=\"" + std::string(anchor) +
         "\"" + std::string(extra) + ">" + Xml(text) + "</text>\n";
}

void Line(std::string& out, double x1, double y1, double x2, double y2, std::string_view stroke) {
  out += "<line x1=\"" + Px(x1) + "\" y1=\"" + Px(y1) + "\" x2=\"" + Px(x2) + "\" y2=\"" + Px(y2) +
         "\" stroke=\"" + std::string(stroke) + "\"/>\n";
}

// The value axis of a panel, with its grid lines and its title.
void ValueAxis(std::string& out, double top, double height, Count most, std::string_view title) {
  const Count step = NiceStep(most);
  const Count end = AxisEnd(most);
  // The end is a multiple of the step, so the last grid line lies exactly on the panel's top.
  for (Count v = 0; v <= end; v += step) {
    // SVG's y grows downwards, so a value's height is taken off the bottom edge: 0 lies at top +
    // height and the axis end at top.
    const double y = top + height - height * static_cast<double>(v) / static_cast<double>(end);
    Line(out, kLeft, y, kWidth - kRight, y, v == 0 ? "#000000" : "#dddddd");
    Text(out, kLeft - 6, y + 4, "end", std::to_string(v));
  }
  Line(out, kLeft, top, kLeft, top + height, "#000000");
  Text(out, kLeft, top - 10, "start", title, " font-weight=\"bold\"");
}

}  // namespace

std::string StatsSvg(const StatsView& v) {
  const Span span = DaysShown(v, 0);
  const std::vector<HistoryDay> days = EveryDay(v.summary, span);
  const double plot = kWidth - kLeft - kRight;
  // The span has at least one day, so this does not divide by zero. The 810 pixels of the plot
  // give 14 days about 57.9 each.
  const double slot = plot / static_cast<double>(days.size());
  const auto x_of = [&](std::size_t i) { return kLeft + slot * static_cast<double>(i); };

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(kWidth) + "\" height=\"" +
         Px(kHeight) + "\" viewBox=\"0 0 " + Px(kWidth) + " " + Px(kHeight) +
         "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // The name goes in raw, since both uses of the title escape it themselves.
  const std::string title = "Lernverlauf der Kartei „" + std::string(v.index_name) + "“, " +
                            DateText(span.from) + " bis " + DateText(span.to);
  out += "<title>" + Xml(title) + "</title>\n";
  Rect(out, 0, 0, kWidth, kHeight, "#ffffff");
  Text(out, kWidth / 2, 24, "middle", title, " font-size=\"16\" font-weight=\"bold\"");

  // Drills per day.
  Count most = 0;
  for (const HistoryDay& d : days) most = std::max(most, d.drilled);
  ValueAxis(out, kBarsTop, kBarsHeight, most, "Abfragen je Tag");
  const Count bars_end = AxisEnd(most);
  // Gaps between bars are left only while a slot is wider than 3 pixels, that is below 270 days;
  // beyond that the bars touch.
  const double bar = slot > 3 ? slot * 0.8 : slot;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const HistoryDay& d = days[i];
    if (d.drilled == 0) continue;
    // Starts at the base line; each part moves it up by its own height, so the known drills lie at
    // the bottom and the next part sits on them.
    double y = kBarsTop + kBarsHeight;
    const auto part = [&](Count n, std::string_view fill) {
      if (n <= 0) return;
      const double h = kBarsHeight * static_cast<double>(n) / static_cast<double>(bars_end);
      y -= h;
      Rect(out, x_of(i) + (slot - bar) / 2, y, bar, h, fill);
    };
    part(d.known, kKnownColour);
    part(d.not_known, kGivenUpColour);
    part(d.drilled - d.known - d.not_known, kOtherColour);
  }

  // The stacks over time: each day's sizes as the last save up to its end
  // left them, stacked from stack 0 up.
  std::vector<std::optional<StackSizes>> sizes(days.size());
  Count tallest = 0;
  // The state before the span, so that days ahead of its first save already have sizes. It stays
  // empty when the history knows none.
  std::optional<StackSizes> carried = StacksAt(v.summary, span.from - 1);
  for (std::size_t i = 0; i < days.size(); ++i) {
    // A day without a save keeps the sizes of the day before.
    if (days[i].saved) carried = days[i].sizes;
    sizes[i] = carried;
    if (carried) {
      Count sum = 0;
      for (const Count s : *carried) sum += s;
      tallest = std::max(tallest, sum);
    }
  }
  ValueAxis(out, kAreasTop, kAreasHeight, tallest, "Karten in den Stapeln");
  // Must come from the same maximum as the axis above, or the bands would not fit its grid lines.
  const Count areas_end = AxisEnd(tallest);
  const auto y_of = [&](Count n) {
    return kAreasTop + kAreasHeight -
           kAreasHeight * static_cast<double>(n) / static_cast<double>(areas_end);
  };
  // Each stack's band is a step line over the days, its top and its bottom,
  // with a point only where a size changes: each day fills its slot.
  for (int k = 0; k < kStackCount; ++k) {
    std::vector<std::pair<double, double>> top;
    std::vector<std::pair<double, double>> bottom;
    double last_top = 0;
    double last_bottom = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
      // Days before the first known sizes get no points, so the band begins later and not at
      // height 0.
      if (!sizes[i]) continue;
      Count below = 0;
      for (int n = 0; n < k; ++n) below += (*sizes[i])[n];
      const double y_top = y_of(below + (*sizes[i])[k]);
      const double y_bottom = y_of(below);
      // Comparing doubles for equality works here because equal counts go through the same
      // calculation and give the same height.
      if (top.empty() || y_top != last_top || y_bottom != last_bottom) {
        if (!top.empty()) {
          // The old height is repeated at the new day's left edge before the new one follows at
          // the same x. That draws an upright step; without it the edge would slope across the
          // days between.
          top.emplace_back(x_of(i), last_top);
          bottom.emplace_back(x_of(i), last_bottom);
        }
        top.emplace_back(x_of(i), y_top);
        bottom.emplace_back(x_of(i), y_bottom);
        last_top = y_top;
        last_bottom = y_bottom;
      }
    }
    if (top.empty()) continue;
    // x_of of the number of days is the plot's right edge, so the last day fills its slot as well.
    top.emplace_back(x_of(days.size()), last_top);
    bottom.emplace_back(x_of(days.size()), last_bottom);
    std::string points;
    const auto point = [&points](double x, double y) {
      AppendTenths(points, x);
      points += ',';
      AppendTenths(points, y);
      points += ' ';
    };
    for (const auto& [x, y] : top) point(x, y);
    // The bottom runs back from right to left, which closes the outline; in the same direction as
    // the top, the polygon would cross itself.
    for (auto it = bottom.rbegin(); it != bottom.rend(); ++it) point(it->first, it->second);
    points.pop_back();
    out += "<polygon fill=\"" + std::string(kStackColours[static_cast<std::size_t>(k)]) +
           "\" points=\"" + points + "\"><title>Stapel " + std::to_string(k) +
           "</title></polygon>\n";
  }

  // The dates, under both panels.
  const int step_days = DateStep(static_cast<int>(days.size()));
  for (std::size_t i = 0; i < days.size(); i += static_cast<std::size_t>(step_days)) {
    // The label belongs to the middle of the day's slot, where its bar stands too.
    const double x = x_of(i) + slot / 2;
    for (const double base : {kBarsTop + kBarsHeight, kAreasTop + kAreasHeight}) {
      Line(out, x, base, x, base + 5, "#000000");
      Text(out, x, base + 18, "middle", DateText(days[i].day));
    }
  }

  // The legend.
  struct Entry {
    std::string_view colour;
    std::string text;
  };
  std::vector<Entry> entries = {{kKnownColour, "gewußt"},
                                {kGivenUpColour, "aufgegeben"},
                                {kOtherColour, "Bemerkung nicht gewußt"}};
  for (int k = 0; k < kStackCount; ++k)
    entries.push_back({kStackColours[static_cast<std::size_t>(k)], "Stapel " + std::to_string(k)});
  double x = kLeft;
  double y = kLegendTop;
  for (const Entry& e : entries) {
    // An estimate, as no font is measured here: 24 for the box and the gaps, 7.5 for each byte.
    // "gewußt" has 7 bytes because of the ß, which makes 76.5.
    const double width = 24 + 7.5 * static_cast<double>(e.text.size());
    // With the present entries "Stapel 4" ends at 862, and "Stapel 5" would pass the limit of 880,
    // so it begins a second row at y 567.
    if (x + width > kWidth - kRight) {
      x = kLeft;
      y += 22;
    }
    Rect(out, x, y - 10, 12, 12, e.colour);
    Text(out, x + 16, y, "start", e.text);
    x += width;
  }
  out += "</svg>\n";
  return out;
}

}  // namespace kiv
