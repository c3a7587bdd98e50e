#include "cards/history.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/processors.h"

namespace kiv {

namespace {

constexpr std::array<std::string_view, 4> kOutcomeNames = {"exact", "near-then-exact", "accepted",
                                                           "given-up"};
constexpr std::array<std::string_view, 3> kRemarkNames = {"-", "remark-yes", "remark-no"};
constexpr std::string_view kDrillKind = "drill";
constexpr std::string_view kSaveKind = "save";
constexpr char kSaveField[] = "save\t";
constexpr char kTab = '\t';
// Lines are read in parts of this size; a longer line is no history line.
constexpr std::size_t kReadChunk = 256 * 1024;
// Room after the last byte read: a line's fields are read a word at a time.
constexpr std::size_t kSlack = 128;
constexpr std::size_t kBufferSize = kReadChunk + kSlack;
// What is read past a part's end for its last line at a time.
constexpr std::size_t kLastLineRead = 4096;
// More digits than a stack size can have.
constexpr std::size_t kMaxSizeDigits = 18;

void AppendTime(std::string& out, const LocalTime& t) {
  const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
  std::array<char, 48> text{};
  const int n = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                              t.year, t.month, t.day, t.hour, t.minute, t.second,
                              t.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
  out.append(text.data(), static_cast<std::size_t>(n));
}

// Eight bytes as one word, the first in the lowest byte.
std::uint64_t Load(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A pattern of eight bytes: 'd' for a digit, any other byte for itself,
// '?' for a byte looked at elsewhere.
struct WordShape {
  std::uint64_t digits = 0;  // 0xFF where a digit goes
  std::uint64_t fixed = 0;   // 0xFF where a literal byte goes
  std::uint64_t literal = 0;
};

constexpr WordShape Shape(std::string_view pattern) {
  WordShape s;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint64_t byte = std::uint64_t{0xFF} << (8 * i);
    if (pattern[i] == 'd') {
      s.digits |= byte;
    } else if (pattern[i] != '?') {
      s.fixed |= byte;
      s.literal |= std::uint64_t{static_cast<unsigned char>(pattern[i])} << (8 * i);
    }
  }
  return s;
}

// True when the word has the shape: a byte is a digit when its high
// nibble is 3 and its low nibble plus 6 stays below 16.
constexpr bool Fits(std::uint64_t w, const WordShape& s) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0F;
  constexpr std::uint64_t kThrees = 0x3030303030303030;
  constexpr std::uint64_t kSixes = 0x0606060606060606;
  constexpr std::uint64_t kSixteens = 0x1010101010101010;
  return (w & s.fixed) == s.literal && (w & s.digits & kHigh) == (kThrees & s.digits) &&
         ((((w & s.digits & kLow) + (kSixes & s.digits)) & kSixteens & s.digits) == 0);
}

constexpr WordShape kDateShape = Shape("dddd-dd-");     // bytes 0..7
constexpr WordShape kDayShape = Shape("ddTdd:dd");      // bytes 8..15
constexpr WordShape kSecondsShape = Shape(":dd?dd:d");  // bytes 16..23
static_assert(Fits(0x2D38302D36323032, kDateShape));    // "2026-08-"

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
int Digit(const char* p) {
  return *p - '0';
}
int TwoDigits(const char* p) {
  return 10 * Digit(p) + Digit(p + 1);
}

constexpr int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The time at the start of the line: "YYYY-MM-DDTHH:MM:SS" and "+HH:MM",
// "-HH:MM" or "Z". Gives the length taken, 0 when there is no such time.
std::size_t ReadTime(const char* p, std::size_t size, LocalTime& t, int& day) {
  constexpr std::size_t kBase = 19;
  constexpr std::size_t kWithOffset = 25;
  if (size < kBase + 1) return 0;
  const bool zulu = p[kBase] == 'Z';
  // The shape of the seconds takes the offset's bytes too.
  if (!zulu && size < kWithOffset) return 0;
  if (!Fits(Load(p), kDateShape) || !Fits(Load(p + 8), kDayShape)) return 0;
  if (!zulu && (!Fits(Load(p + 16), kSecondsShape) || (p[kBase] != '+' && p[kBase] != '-') ||
                p[22] != ':')) {
    return 0;
  }
  if (zulu && (p[16] != ':' || !IsDigit(p[17]) || !IsDigit(p[18]))) return 0;
  t.year = 100 * TwoDigits(p) + TwoDigits(p + 2);
  t.month = TwoDigits(p + 5);
  t.day = TwoDigits(p + 8);
  t.hour = TwoDigits(p + 11);
  t.minute = TwoDigits(p + 14);
  t.second = TwoDigits(p + 17);
  if (t.year == 0 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 60) {
    return 0;
  }
  day = DayNumber(t.year, t.month, t.day);
  if (zulu) {
    t.utc_offset_minutes = 0;
    return kBase + 1;
  }
  const int minutes = TwoDigits(p + 23);
  if (minutes > 59) return 0;
  t.utc_offset_minutes = (p[kBase] == '-' ? -1 : 1) * (60 * TwoDigits(p + 20) + minutes);
  return kWithOffset;
}

// The field's word and its TAB at p, within end.
template <std::size_t N>
bool Takes(const char*& p, const char* end, const char (&field)[N]) {
  constexpr std::size_t kLength = N - 1;
  if (static_cast<std::size_t>(end - p) < kLength || std::memcmp(p, field, kLength) != 0) {
    return false;
  }
  p += kLength;
  return true;
}

// A stack size, then a TAB or, for the last one, the line's end.
bool TakesSize(const char*& p, const char* end, bool last, Count& size) {
  const char* const start = p;
  size = 0;
  while (p != end && IsDigit(*p)) {
    size = size * 10 + (*p - '0');
    ++p;
  }
  const auto digits = static_cast<std::size_t>(p - start);
  if (digits == 0 || digits > kMaxSizeDigits) return false;
  if (last) return p == end;
  if (p == end || *p != kTab) return false;
  ++p;
  return true;
}

// Up to eight bytes of a text as a word, the first in the lowest byte.
template <std::size_t N>
constexpr std::uint64_t Packed(const char (&text)[N]) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i + 1 < N && i < 8; ++i) {
    w |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  }
  return w;
}

// A field's word and its TAB as up to sixteen bytes to compare, two words
// with their masks, its length and the value it stands for; the default
// one never matches.
struct FieldForm {
  std::uint64_t first = 1;
  std::uint64_t first_mask = 0;
  std::uint64_t second = 0;
  std::uint64_t second_mask = 0;
  std::uint8_t length = 0;
  std::uint8_t value = 0;
};

template <std::size_t N>
constexpr FieldForm Form(const char (&field)[N], std::uint8_t value) {
  constexpr std::size_t kLength = N - 1;
  static_assert(kLength <= 16);
  FieldForm f;
  f.first = 0;
  for (std::size_t i = 0; i < kLength; ++i) {
    const std::uint64_t byte = static_cast<unsigned char>(field[i]);
    const unsigned shift = 8 * static_cast<unsigned>(i % 8);
    (i < 8 ? f.first : f.second) |= byte << shift;
    (i < 8 ? f.first_mask : f.second_mask) |= std::uint64_t{0xFF} << shift;
  }
  f.length = static_cast<std::uint8_t>(kLength);
  f.value = value;
  return f;
}

// The forms by the byte that tells them apart: an outcome's first letter,
// a remark answer's first byte or, after "remark-", its eighth.
using FormTable = std::array<FieldForm, 256>;

constexpr FormTable kOutcomeForms = [] {
  FormTable t{};
  t['e'] = Form("exact\t", static_cast<std::uint8_t>(DrillOutcome::kExact));
  t['n'] = Form("near-then-exact\t", static_cast<std::uint8_t>(DrillOutcome::kNearThenExact));
  t['a'] = Form("accepted\t", static_cast<std::uint8_t>(DrillOutcome::kAccepted));
  t['g'] = Form("given-up\t", static_cast<std::uint8_t>(DrillOutcome::kGivenUp));
  return t;
}();

constexpr FormTable kRemarkForms = [] {
  FormTable t{};
  t['-'] = Form("-\t", static_cast<std::uint8_t>(RemarkAnswer::kNotAsked));
  t['y'] = Form("remark-yes\t", static_cast<std::uint8_t>(RemarkAnswer::kYes));
  t['n'] = Form("remark-no\t", static_cast<std::uint8_t>(RemarkAnswer::kNo));
  return t;
}();

constexpr std::uint64_t kDrillWord = Packed("\tdrill\t");
constexpr std::uint64_t kSevenBytes = 0xFFFFFFFFFFFFFF;

// True, and p past it, when the field at p has the form; without a branch
// on which form it is, since drills come in any order.
bool TakesForm(const char*& p, const FieldForm& f) {
  const bool first = (Load(p) & f.first_mask) == f.first;
  const bool second = (Load(p + 8) & f.second_mask) == f.second;
  p += f.length;
  return first && second;
}

bool IsStack(char c) {
  return static_cast<unsigned char>(c - '0') < kStackCount;
}

// A stack digit: 0..6, or 255 for another byte.
unsigned StackDigit(char c) {
  const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
  return d < kStackCount ? d : 255;
}

// The fields after the time of a drill line as the trainer writes them,
// "drill", stack, outcome, remark answer, stack, each with its TAB, read a
// word at a time; `from` is the TAB after the time. The line's buffer has
// room to read two words beyond any byte of the line. Gives the question's
// start, or nullptr when the line has another form.
const char* DrillFields(const char* from, const char* end, HistoryLine& h) {
  if (end - from < 19 || (Load(from) & kSevenBytes) != (kDrillWord & kSevenBytes)) {
    return nullptr;
  }
  const char* p = from + 7;
  const unsigned stack = StackDigit(p[0]);
  bool fits = stack != 255 && p[1] == kTab;
  p += 2;
  const FieldForm& outcome = kOutcomeForms[static_cast<unsigned char>(*p)];
  fits &= TakesForm(p, outcome);
  const unsigned char remark_key = static_cast<unsigned char>(*p == 'r' ? p[7] : *p);
  const FieldForm& remark = kRemarkForms[remark_key];
  fits &= TakesForm(p, remark);
  if (!fits || end - p < 2) return nullptr;
  const unsigned to = StackDigit(p[0]);
  if (to == 255 || p[1] != kTab) return nullptr;
  h.stack = static_cast<int>(stack);
  h.outcome = static_cast<DrillOutcome>(outcome.value);
  h.remark = static_cast<RemarkAnswer>(remark.value);
  h.to = static_cast<int>(to);
  return p + 2;
}

// The line (without its LF) into h; false when it is no history line. The
// buffer that holds the line has room to read a word beyond its end.
bool ReadLine(std::string_view line, HistoryLine& h) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const char* p = line.data();
  const char* const end = p + line.size();
  const std::size_t time = ReadTime(p, line.size(), h.time, h.day);
  if (time == 0 || time == line.size() || p[time] != kTab) return false;
  if (const char* question = DrillFields(p + time, end, h)) {
    h.kind = HistoryLine::kDrill;
    // The question counts for nothing: what is no glyph in it is replaced
    // when it is shown.
    h.question = std::string_view(question, static_cast<std::size_t>(end - question));
    return true;
  }
  p += time + 1;
  if (!Takes(p, end, kSaveField)) return false;
  h.kind = HistoryLine::kSave;
  for (int n = 0; n < kStackCount; ++n) {
    if (!TakesSize(p, end, n == kStackCount - 1, h.sizes[n])) return false;
  }
  return true;
}

// What a run of the trainer's drill lines shares with the line it began
// with: the date, the distance from UTC and "drill" after the time. Within
// a run, a line is read without its date: only the time of day, the fields
// and the end of the line are looked at.
struct RunMemo {
  bool valid = false;
  std::uint64_t date = 0;    // bytes 0..7
  std::uint64_t day_of = 0;  // bytes 8..15, of which 8..10 count ("DDT")
  std::uint64_t offset = 0;  // bytes 16..23, of which 19..23 count
  std::uint64_t kind = 0;    // bytes 24..31: the offset's last digit, TAB, "drill", TAB
  LocalTime time;            // the date and the offset
  int day = 0;
  bool tallied = false;  // the run's drills are counted, not given one by one
};

constexpr std::uint64_t kDayBytes = 0xFFFFFF;
constexpr std::uint64_t kOffsetBytes = 0xFFFFFFFFFF000000;
// The time of day, "HH:MM:SS" at byte 11, taken apart with each digit byte
// xor '0' and each colon xor ':': every byte must come out no higher than
// its largest value (what they allow together is looked at after).
constexpr std::uint64_t kClockXor = Packed("00:00:00");
constexpr std::uint64_t kClockHighest = Packed("\x02\x09\x00\x05\x09\x00\x06\x09");
constexpr std::uint64_t kLowSevens = 0x7F7F7F7F7F7F7F7F;
constexpr std::uint64_t kTopBits = 0x8080808080808080;

// The time of day in the trainer's form: its bytes, taken apart.
struct TimeOfDay {
  std::uint64_t values;  // a byte a digit
  bool fits;
};

constexpr TimeOfDay ReadClock(std::uint64_t w) {
  const std::uint64_t v = w ^ kClockXor;
  const bool wrong = (((v & kLowSevens) + (kLowSevens - kClockHighest)) | v) & kTopBits;
  // Tens and ones of the hour and of the second, the tens in the high byte:
  // compared as numbers, since each byte is a digit.
  const auto hour = std::rotl(static_cast<std::uint16_t>(v), 8);
  const auto second = std::rotl(static_cast<std::uint16_t>(v >> 48), 8);
  return {v, !wrong && hour <= 0x0203 && second <= 0x0600};
}
static_assert(ReadClock(Packed("23:59:60")).fits && ReadClock(Packed("00:00:00")).fits);
static_assert(!ReadClock(Packed("24:00:00")).fits && !ReadClock(Packed("12:60:00")).fits);
static_assert(!ReadClock(Packed("12:00:61")).fits && !ReadClock(Packed("1a:00:00")).fits);
static_assert(!ReadClock(Packed("12.00:00")).fits && !ReadClock(Packed("12:00:0\n")).fits);

// The run that a line read in full begins, when its time has the trainer's
// form (with an offset, not "Z"): the line's buffer has its 32 bytes.
void BeginRun(const char* p, const HistoryLine& h, bool tallied, RunMemo& memo) {
  memo.valid = p[19] != 'Z';
  memo.date = Load(p);
  memo.day_of = Load(p + 8);
  memo.offset = Load(p + 16);
  memo.kind = static_cast<unsigned char>(p[24]) | (kDrillWord << 8);
  memo.time = h.time;
  memo.day = h.day;
  memo.tallied = tallied;
}

// The bytes of the time, "drill" and the stack, which a drill line of a
// run has before its question.
constexpr std::ptrdiff_t kRunLine = 33;

// A drill line of the run as read.
struct RunDrill {
  const char* question = nullptr;  // nullptr: not a line of the run in this form
  std::uint64_t clock = 0;         // as ReadClock gives it
  const char* stack = nullptr;     // the stack drilled; the stack the card went to is
                                   // the question's second byte before
  std::uint8_t outcome = 0;
  std::uint8_t remark = 0;
};

// The fields of a drill line in the run at p, the LF at or before limit.
// Every byte before the question is compared with one that is no LF, so
// that a line cut short never passes; the loads go up to 66 bytes past p.
// A line of another form, or not of the run, is for ReadLine.
RunDrill ReadRunDrill(const char* p, const RunMemo& memo) {
  RunDrill d;
  const TimeOfDay clock = ReadClock(Load(p + 11));
  const bool run =
      ((Load(p) ^ memo.date) | ((Load(p + 8) ^ memo.day_of) & kDayBytes) |
       ((Load(p + 16) ^ memo.offset) & kOffsetBytes) | (Load(p + 24) ^ memo.kind)) == 0;
  bool fits = run & clock.fits & IsStack(p[32]) & (p[33] == kTab);
  const char* f = p + 34;
  const FieldForm& outcome = kOutcomeForms[static_cast<unsigned char>(*f)];
  fits &= TakesForm(f, outcome);
  const FieldForm& remark = kRemarkForms[static_cast<unsigned char>(f[7 * (f[0] == 'r')])];
  fits &= TakesForm(f, remark);
  fits &= IsStack(f[0]) & (f[1] == kTab);
  d.question = fits ? f + 2 : nullptr;
  d.stack = p + kRunLine - 1;
  d.clock = clock.values;
  d.outcome = outcome.value;
  d.remark = remark.value;
  return d;
}

// The LFs from a line's start on, one after the other, the last at limit,
// which has kSlack readable bytes after it. They are found 64 bytes at a
// time, so that where a line begins does not wait for the fields of the
// line before it.
class LineEnds {
 public:
  LineEnds(const char* p, const char* limit) : at_(p), limit_(limit) {
#ifdef __SSE2__
    bits_ = Mask(p);
#endif
  }

  // The next LF, at or before limit.
  const char* Next() {
#ifdef __SSE2__
    while (bits_ == 0) {
      at_ += 64;
      bits_ = Mask(at_);
    }
    const char* const lf = at_ + std::countr_zero(bits_);
    bits_ &= bits_ - 1;
    return lf;
#else
    const auto* lf = static_cast<const char*>(
        std::memchr(at_, '\n', static_cast<std::size_t>(limit_ - at_) + 1));
    at_ = lf + 1;
    return lf;
#endif
  }

 private:
#ifdef __SSE2__
  // Bit i: the byte at p + i is an LF.
  static std::uint64_t Mask(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    const auto piece = [&](int i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
             << (16 * i);
    };
    return piece(0) | piece(1) | piece(2) | piece(3);
  }
  std::uint64_t bits_ = 0;  // the LFs of the 64 bytes at at_ not yet handed out
#endif
  const char* at_;
  [[maybe_unused]] const char* limit_;
};

// Reads the lines of a history, whole ones in a buffer at a time, and hands
// them on, or their counts.
class HistoryScanner {
 public:
  HistoryScanner(std::optional<int> whole_day, const std::function<void(const HistoryLine&)>& take,
                 const std::function<void(const DrillTally&)>* tally)
      : whole_day_(whole_day), take_(take), tally_(tally) {}

  // The lines in [p, limit] that begin before stop, limit being an LF; the
  // buffer has kSlack bytes beyond it. `overlong`: the first one's start was
  // dropped. Gives where the next line begins.
  const char* Lines(const char* p, const char* limit, const char* stop, bool& overlong) {
    LineEnds ends(p, limit);
    if (overlong) {
      p = ends.Next() + 1;
      ++report.skipped;
      overlong = false;
    }
    while (p <= limit && p < stop) {
      const char* const lf = ends.Next();
      // A line in the run's form is longer; the loads of ReadRunDrill stay
      // within the buffer's slack.
      if (memo_.valid && lf - p > kRunLine) {
        // None of the bytes before the question is an LF: it begins in the
        // line.
        if (const RunDrill d = ReadRunDrill(p, memo_); d.question != nullptr) {
          ++report.taken;
          if (memo_.tallied) {
            Tally(memo_.day, static_cast<DrillOutcome>(d.outcome),
                  static_cast<RemarkAnswer>(d.remark));
          } else {
            GiveRunDrill(d, lf);
          }
          p = lf + 1;
          continue;
        }
      }
      const std::string_view text(p, static_cast<std::size_t>(lf - p));
      if (!text.empty() && text != "\r") {
        if (ReadLine(text, line_)) {
          ++report.taken;
          const bool tallied = tally_ != nullptr && line_.day != whole_day_;
          BeginRun(p, line_, tallied, memo_);
          if (tallied && line_.kind == HistoryLine::kDrill) {
            Tally(line_.day, line_.outcome, line_.remark);
          } else {
            Give(line_);
          }
        } else {
          ++report.skipped;
        }
      }
      p = lf + 1;
    }
    if (tally_ != nullptr) Finish();
    return p;
  }

  // The counts not yet handed on.
  void Finish() {
    if (counts_ == 0) return;
    const DrillTally tally{counted_day_, static_cast<Count>(counts_ & kEach),
                           static_cast<Count>((counts_ >> kClimbedAt) & kEach),
                           static_cast<Count>(counts_ >> kGivenUpAt)};
    counts_ = 0;
    (*tally_)(tally);
  }

  HistoryReadReport report;

 private:
  // The counts of the day under way in one word, a count in each 21 bits;
  // handed on at the latest at the end of each buffer, which holds far
  // fewer lines.
  static constexpr unsigned kClimbedAt = 21;
  static constexpr unsigned kGivenUpAt = 42;
  static constexpr std::uint64_t kEach = (std::uint64_t{1} << kClimbedAt) - 1;

  void Tally(int day, DrillOutcome outcome, RemarkAnswer remark) {
    if (day != counted_day_) {
      Finish();
      counted_day_ = day;
    }
    counts_ += 1 + (std::uint64_t{Climbed(outcome, remark)} << kClimbedAt) +
               (std::uint64_t{outcome == DrillOutcome::kGivenUp} << kGivenUpAt);
  }

  void GiveRunDrill(const RunDrill& d, const char* lf) {
    HistoryLine& h = line_;
    h.kind = HistoryLine::kDrill;
    h.time = memo_.time;
    const auto digit = [&d](int n) { return static_cast<int>((d.clock >> (8 * n)) & 0xFF); };
    h.time.hour = 10 * digit(0) + digit(1);
    h.time.minute = 10 * digit(3) + digit(4);
    h.time.second = 10 * digit(6) + digit(7);
    h.day = memo_.day;
    h.stack = Digit(d.stack);
    h.outcome = static_cast<DrillOutcome>(d.outcome);
    h.remark = static_cast<RemarkAnswer>(d.remark);
    h.to = Digit(d.question - 2);
    const char* end = lf != d.question && lf[-1] == '\r' ? lf - 1 : lf;
    h.question = std::string_view(d.question, static_cast<std::size_t>(end - d.question));
    Give(h);
  }

  void Give(const HistoryLine& h) {
    if (tally_ != nullptr) Finish();
    take_(h);
  }

  std::optional<int> whole_day_;
  const std::function<void(const HistoryLine&)>& take_;
  const std::function<void(const DrillTally&)>* tally_;
  RunMemo memo_;
  HistoryLine line_;
  int counted_day_ = 0;
  std::uint64_t counts_ = 0;
};

// No part ends before the end of the file.
constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};

// Reads the lines that begin in [begin, end) of the open history and gives
// them to the scanner, reading on past end to finish the last of them; the
// bytes before the first line that begins at or after begin belong to the
// part before. The buffer has kBufferSize bytes.
void ScanPart(FileSystem& fs, FileSystem::Handle handle, std::uint64_t begin, std::uint64_t end,
              HistoryScanner& scanner, char* const base) {
  HistoryReadReport& report = scanner.report;
  // From the byte before begin: when it is an LF, a line begins at begin.
  std::uint64_t at = begin == 0 ? 0 : begin - 1;  // where the next read starts
  bool seeking = begin != 0;                      // before the part's first line
  std::size_t filled = 0;  // bytes in the buffer, the start of a line at its front
  std::size_t from = 0;    // where in the buffer the lines not yet handed on begin
  bool overlong = false;   // the line under way did not fit the buffer
  for (;;) {
    if (from > 0) {
      filled -= from;
      std::memmove(base, base + from, filled);
      from = 0;
    }
    // A line that fills the buffer is no history line.
    if (filled == kReadChunk) {
      overlong = true;
      filled = 0;
    }
    // Past the part's end only as far as its last line is likely to go.
    const std::uint64_t left = at < end ? end - at : 0;
    const std::uint64_t wanted = left >= kReadChunk ? kReadChunk : left + kLastLineRead;
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk - filled, wanted));
    std::size_t got = 0;
    if (const int e = fs.ReadAt(handle, at, base + filled, size, got)) {
      report.error = e;
      return;
    }
    if (got == 0) {
      // A last line without its LF was cut off while it was written.
      if (!seeking && (filled > 0 || overlong)) ++report.skipped;
      return;
    }
    at += got;
    filled += got;
    // The file offset of the buffer's first byte.
    const std::uint64_t base_at = at - filled;
    if (seeking) {
      const auto* lf = static_cast<const char*>(std::memchr(base, '\n', filled));
      if (lf == nullptr) {
        filled = 0;
        if (at >= end) return;
        continue;
      }
      seeking = false;
      from = static_cast<std::size_t>(lf + 1 - base);
      if (base_at + from >= end) return;
    }
    // The lines up to the last LF read are whole.
    const char* last = base + filled;
    while (last != base + from && last[-1] != '\n') --last;
    if (last == base + from) continue;
    const std::size_t stop =
        end <= base_at ? 0
                       : static_cast<std::size_t>(std::min<std::uint64_t>(end - base_at, filled));
    const char* const next = scanner.Lines(base + from, last - 1, base + stop, overlong);
    if (base_at + static_cast<std::uint64_t>(next - base) >= end) return;
    from = static_cast<std::size_t>(last - base);
  }
}

// What the reading of one part gives, kept until the parts before it are
// handed on.
struct PartRecord {
  struct Event {
    bool counts = false;  // the tally, else the line
    DrillTally tally;
    HistoryLine line;
    std::size_t question_at = 0;  // the line's question in questions
    std::size_t question_size = 0;
  };
  std::vector<Event> events;
  std::string questions;
  HistoryReadReport report;
  std::exception_ptr failure;
};

void ScanRecorded(FileSystem& fs, FileSystem::Handle handle, std::uint64_t begin, std::uint64_t end,
                  int whole_day, PartRecord& record, char* buffer) {
  const std::function<void(const HistoryLine&)> take = [&record](const HistoryLine& h) {
    PartRecord::Event& e = record.events.emplace_back();
    e.line = h;
    e.line.question = {};  // in questions, which may move as it grows
    e.question_at = record.questions.size();
    e.question_size = h.question.size();
    record.questions += h.question;
  };
  const std::function<void(const DrillTally&)> tally = [&record](const DrillTally& t) {
    PartRecord::Event& e = record.events.emplace_back();
    e.counts = true;
    e.tally = t;
  };
  HistoryScanner scanner(whole_day, take, &tally);
  ScanPart(fs, handle, begin, end, scanner, buffer);
  scanner.Finish();
  record.report = scanner.report;
}

// The parts, read by several threads at once, then handed on in file order.
void ScanInParts(FileSystem& fs, FileSystem::Handle handle, std::uint64_t size, int whole_day,
                 const HistoryReading& reading, const std::function<void(const HistoryLine&)>& take,
                 const std::function<void(const DrillTally&)>& tally, HistoryReadReport& report) {
  const std::uint64_t part = std::max<std::uint64_t>(reading.part_bytes, 1);
  const auto parts = static_cast<std::size_t>((size + part - 1) / part);
  std::vector<PartRecord> records(parts);
  std::atomic<std::size_t> next{0};
  unsigned threads = reading.threads != 0 ? reading.threads : ProcessorsAvailable();
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, parts));
  // The buffers made here and freed once the threads are done, so that no
  // thread waits on another's changes to the memory map; each thread clears
  // its own.
  const auto buffers = std::make_unique_for_overwrite<char[]>(threads * kBufferSize);
  const auto work = [&](unsigned thread) {
    char* const buffer = buffers.get() + thread * kBufferSize;
    std::memset(buffer, 0, kBufferSize);
    for (std::size_t n = next++; n < parts; n = next++) {
      PartRecord& record = records[n];
      try {
        ScanRecorded(fs, handle, n * part, n + 1 == parts ? kToTheEnd : (n + 1) * part, whole_day,
                     record, buffer);
      } catch (...) {
        record.failure = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    try {
      for (unsigned n = 1; n < threads; ++n) helpers.emplace_back(work, n);
    } catch (const std::system_error&) {
      // Fewer threads read the same parts.
    }
    work(0);
  }
  for (PartRecord& record : records) {
    if (record.failure) std::rethrow_exception(record.failure);
    for (PartRecord::Event& e : record.events) {
      if (e.counts) {
        tally(e.tally);
      } else {
        e.line.question = std::string_view(record.questions).substr(e.question_at, e.question_size);
        take(e.line);
      }
    }
    report.taken += record.report.taken;
    report.skipped += record.report.skipped;
    // A reading by one thread ends at the error.
    if (record.report.error != 0) {
      report.error = record.report.error;
      return;
    }
  }
}

// Reads the history of the index; with tally, in parts when it is long.
HistoryReadReport ScanHistory(FileSystem& fs, const IndexFiles& files, std::optional<int> whole_day,
                              const std::function<void(const HistoryLine&)>& take,
                              const std::function<void(const DrillTally&)>* tally,
                              const HistoryReading& reading) {
  HistoryReadReport report;
  const std::string name = files.BareName(kHistoryEnding);
  const FileInfo info = fs.StatAt(files.folder(), name);
  if (!info.exists) return report;
  report.found = true;
  FileSystem::Handle handle = -1;
  if (const int e = fs.OpenAt(files.folder(), name, handle)) {
    report.error = e;
    return report;
  }
  if (tally != nullptr && whole_day && info.size > reading.part_bytes) {
    ScanInParts(fs, handle, info.size, *whole_day, reading, take, *tally, report);
  } else {
    HistoryScanner scanner(whole_day, take, tally);
    std::vector<char> buffer(kBufferSize);
    ScanPart(fs, handle, 0, kToTheEnd, scanner, buffer.data());
    if (tally != nullptr) scanner.Finish();
    report = scanner.report;
    report.found = true;
  }
  fs.Close(handle);
  return report;
}

}  // namespace

std::string HistoryFileName(std::string_view index_name) {
  return std::string(index_name) + ".kiv-history";
}

void AppendDrillLine(std::string& out, const DrillRecord& drill) {
  AppendTime(out, drill.time);
  out += kTab;
  out += kDrillKind;
  out += kTab;
  out += static_cast<char>('0' + drill.stack);
  out += kTab;
  out += kOutcomeNames[static_cast<std::size_t>(drill.outcome)];
  out += kTab;
  out += kRemarkNames[static_cast<std::size_t>(drill.remark)];
  out += kTab;
  out += static_cast<char>('0' + drill.to);
  out += kTab;
  out += Cp437ToUtf8(drill.question);
  out += '\n';
}

void AppendSaveLine(std::string& out, const LocalTime& time, const StackSizes& sizes) {
  AppendTime(out, time);
  out += kTab;
  out += kSaveKind;
  for (const Count size : sizes) {
    out += kTab;
    out += std::to_string(size);
  }
  out += '\n';
}

int DayNumber(int year, int month, int day) {
  // The days before the date, counted in eras of 400 years from March of
  // the year 0, so that the leap day ends a year.
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void AppendDateText(std::string& out, int day) {
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
  const int year = int(date.year());
  const auto month = unsigned(date.month());
  const auto day_of_month = unsigned(date.day());
  if (year < 0 || year > 9999) {
    std::array<char, 32> text{};
    const int n =
        std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", year, month, day_of_month);
    out.append(text.data(), static_cast<std::size_t>(n));
    return;
  }
  // A table of a long history has thousands of dates.
  const auto digit = [](unsigned n) { return static_cast<char>('0' + n % 10); };
  const auto y = static_cast<unsigned>(year);
  const std::array<char, 10> text = {digit(y / 1000),
                                     digit(y / 100),
                                     digit(y / 10),
                                     digit(y),
                                     '-',
                                     digit(month / 10),
                                     digit(month),
                                     '-',
                                     digit(day_of_month / 10),
                                     digit(day_of_month)};
  out.append(text.data(), text.size());
}

std::string DateText(int day) {
  std::string text;
  AppendDateText(text, day);
  return text;
}

std::optional<HistoryLine> ParseHistoryLine(std::string_view line) {
  // The reader's buffer has room beyond the line; so has this copy.
  std::string copy(line);
  copy.append(kSlack, '\0');
  HistoryLine h;
  if (!ReadLine(std::string_view(copy).substr(0, line.size()), h)) return std::nullopt;
  // The question is a part of the line given.
  if (h.kind == HistoryLine::kDrill)
    h.question =
        line.substr(static_cast<std::size_t>(h.question.data() - copy.data()), h.question.size());
  return h;
}

HistoryReadReport ReadHistory(FileSystem& fs, const IndexFiles& files,
                              const std::function<void(const HistoryLine&)>& take) {
  return ScanHistory(fs, files, std::nullopt, take, nullptr, HistoryReading{});
}

HistoryReadReport ReadHistory(FileSystem& fs, const IndexFiles& files, int whole_day,
                              const std::function<void(const HistoryLine&)>& take,
                              const std::function<void(const DrillTally&)>& tally,
                              const HistoryReading& reading) {
  return ScanHistory(fs, files, whole_day, take, &tally, reading);
}

void AddDrill(PendingHistory& pending, const DrillRecord& drill) {
  AppendDrillLine(pending.lines, drill);
}

int PrepareHistory(FileSystem& fs, const IndexFiles& files, bool& made) {
  made = false;
  const std::string name = files.BareName(kHistoryEnding);
  if (fs.StatAt(files.folder(), name).exists) return 0;
  FileSystem::Handle handle = -1;
  if (const int e = fs.CreateAt(files.folder(), name, handle)) return e;
  made = true;
  return fs.Close(handle);
}

int AppendHistory(FileSystem& fs, const IndexFiles& files, bool made, PendingHistory& pending,
                  const LocalTime& saved, const StackSizes& sizes) {
  FileSystem::Handle handle = -1;
  if (const int e = fs.AppendAt(files.folder(), files.BareName(kHistoryEnding), handle)) return e;
  std::string text = made ? std::string() : std::string("\n");
  text += pending.lines;
  pending.lines.clear();
  AppendSaveLine(text, saved, sizes);
  int error = fs.LockFolder(files.folder(), true);
  if (error == 0) {
    error = fs.Write(handle, text.data(), text.size());
    fs.UnlockFolder(files.folder());
  }
  if (error == 0) error = fs.Sync(handle);
  const int closed = fs.Close(handle);
  return error != 0 ? error : closed;
}

SaveOutcome SaveWithHistory(FileSystem& fs, const CardIndex& index, const IndexFiles& files,
                            const HistoryScope& history, const std::function<SaveOutcome()>& save,
                            int& history_error) {
  bool made = false;
  const int prepared = PrepareHistory(fs, files, made);
  // A save that does not land, also one that an end signal cuts short,
  // leaves no new file behind.
  struct RemoveUnlessLanded {
    FileSystem& fs;
    const IndexFiles& files;
    bool remove;
    ~RemoveUnlessLanded() {
      if (!remove) return;
      try {
        fs.RemoveAt(files.folder(), files.BareName(kHistoryEnding));
      } catch (...) {  // a test's file services may throw at any step
      }
    }
  } made_file{fs, files, made};
  SaveOutcome outcome = save();
  history_error = 0;
  if (outcome.failure) return outcome;
  // A stack file another program changed kept its place, this session's
  // stack went beside it: the index does not show these drills.
  for (const std::string& beside : outcome.beside) {
    if (!beside.empty()) return outcome;
  }
  made_file.remove = false;
  StackSizes sizes{};
  for (int n = 0; n < kStackCount; ++n) sizes[n] = index.stacks[n]->size;
  history_error = prepared != 0
                      ? prepared
                      : AppendHistory(fs, files, made, history.pending, history.clock.Now(), sizes);
  return outcome;
}

}  // namespace kiv
