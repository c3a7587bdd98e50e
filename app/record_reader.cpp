/*
 * Walks the text once, record by record, and hands out fields as views instead of copies where no
 * quotes had to come off. Next splits a line without quotes by plain searches for the separator; a
 * line with one goes to ReadQuoted, which works byte by byte and may run over several lines. When
 * that finds no closing quote, Next splits the first line alone as plain text.
 */
#include "app/record_reader.h"

#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

constexpr char kQuote = '"';

// The line from `at`: where it ends (at its LF or the text's end) and where
// the next one begins.
struct LineEnd {
  std::size_t end;
  std::size_t next;
};

// For "ab\ncd" it gives {2, 3} from 0 and {5, 5} from 3, where the missing LF makes both the
// text's end.
LineEnd FindLineEnd(std::string_view text, std::size_t at) {
  const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
  if (lf == nullptr) return {text.size(), text.size()};
  const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  return {end, end + 1};
}

std::size_t WithoutCr(std::string_view text, std::size_t begin, std::size_t end) {
  return end > begin && text[end - 1] == '\r' ? end - 1 : end;
}

}  // namespace

RecordReader::RecordReader(std::string_view text, char separator, bool quoting,
                           std::size_t first_line)
    : text_(text), separator_(separator), quoting_(quoting), line_(first_line) {}

bool RecordReader::Next(Record& record) {
  if (pos_ >= text_.size()) return false;
  record.line = line_;
  record.lines = 1;
  record.unclosed = false;
  const std::size_t begin = pos_;
  const LineEnd end = FindLineEnd(text_, begin);
  // Looking at the first line is enough: a record can reach a second line only through a quote
  // opened in the first.
  if (quoting_ && std::memchr(text_.data() + begin, kQuote, end.end - begin) != nullptr) {
    if (ReadQuoted(record)) return true;
    pos_ = begin;
    record.unclosed = true;
  }
  const std::size_t stop = WithoutCr(text_, begin, end.end);
  record.raw = text_.substr(begin, stop - begin);
  SplitLine(record, stop);
  pos_ = end.next;
  ++line_;
  return true;
}

void RecordReader::SplitLine(Record& record, std::size_t end) {
  record.fields.clear();
  // A separator at the end leaves one more, empty field: "a;b;" split at ";" gives "a", "b" and
  // "". An empty line gives one empty field.
  for (std::size_t at = pos_;;) {
    const void* sep = std::memchr(text_.data() + at, separator_, end - at);
    const std::size_t stop =
        sep == nullptr ? end
                       : static_cast<std::size_t>(static_cast<const char*>(sep) - text_.data());
    record.fields.push_back(text_.substr(at, stop - at));
    if (sep == nullptr) break;
    at = stop + 1;
  }
}

bool RecordReader::ReadQuoted(Record& record) {
  const std::size_t begin = pos_;
  const std::size_t limit = std::min(text_.size(), begin + kLongestQuoted);
  // No field grows by taking its quotes off, so the fields in `unquoted`
  // never move while the record is read.
  record.unquoted.clear();
  record.unquoted.reserve(limit - begin);
  record.fields.clear();
  std::size_t lines = 1;
  for (std::size_t at = begin;;) {
    const std::size_t field_at = record.unquoted.size();
    const bool quoted = at < limit && text_[at] == kQuote;
    if (quoted) {
      ++at;
      for (;;) {
        if (at >= limit) return false;
        const char c = text_[at];
        if (c == kQuote) {
          if (at + 1 < text_.size() && text_[at + 1] == kQuote) {
            record.unquoted += kQuote;
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        // Line breaks inside quotes count too, or the next record would carry too low a line
        // number.
        if (c == '\n') ++lines;
        record.unquoted += c;
        ++at;
      }
    }
    // Unquoted, or what follows a closing quote: up to the separator or the
    // line end.
    std::size_t stop = at;
    while (stop < text_.size() && text_[stop] != separator_ && text_[stop] != '\n') ++stop;
    const bool line_ends = stop == text_.size() || text_[stop] == '\n';
    // A CR goes only with a line end; before a separator it stays in the field.
    const std::size_t rest = (line_ends ? WithoutCr(text_, at, stop) : stop) - at;
    if (quoted) {
      record.unquoted.append(text_.data() + at, rest);
      record.fields.push_back(std::string_view(record.unquoted).substr(field_at));
    } else {
      record.fields.push_back(text_.substr(at, rest));
    }
    if (line_ends) {
      record.raw = text_.substr(begin, WithoutCr(text_, begin, stop) - begin);
      pos_ = stop == text_.size() ? stop : stop + 1;
      break;
    }
    at = stop + 1;
  }
  // The line number moves only here, after the last way to fail, so Next can still count the first
  // line by itself.
  line_ += lines;
  record.lines = lines;
  return true;
}

}  // namespace kiv
