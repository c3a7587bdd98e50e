#pragma once
// The records of an import file's text, each split into its fields at a
// separator. A record is a line (ending at LF, a CR before it going with the
// end; the last line needs no end), unless quoting is on: then fields follow
// RFC 4180, a field that begins with a double quote runs to the next lone
// double quote, "" in it stands for one, and separators and line breaks in
// it are part of the field. A quote elsewhere in a field is an ordinary
// character, and so is what follows a closing quote up to the separator.
// A quote that is not closed within the longest record, or before the end,
// makes its record only the line it began in, marked so that the caller can
// refuse that line; reading goes on with the next line. Pure.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct Record {
  // Parts of the text, or of `unquoted` for a field whose quotes and
  // doubled quotes were taken off.
  std::vector<std::string_view> fields;
  std::string unquoted;
  std::string_view raw;   // the record's text without its line end
  std::size_t line = 0;   // 1-based number of the line it begins in
  std::size_t lines = 1;  // the lines it spans
  bool unclosed = false;  // a quote with no end: `raw` is its first line
};

class RecordReader {
 public:
  // The longest record a quoted field may stretch over, in bytes.
  static constexpr std::size_t kLongestQuoted = 64 * 1024;

  RecordReader(std::string_view text, char separator, bool quoting, std::size_t first_line = 1);

  // The next record; false at the end of the text. The record's storage is
  // reused from call to call.
  bool Next(Record& record);
  // Where the next record begins in the text, and its line number.
  std::size_t position() const { return pos_; }
  std::size_t line() const { return line_; }

 private:
  // Splits the unquoted line from pos_ to `end` into `record`.
  void SplitLine(Record& record, std::size_t end);
  // Reads a record with quoting from pos_; false when a quote is not closed.
  bool ReadQuoted(Record& record);

  std::string_view text_;
  char separator_;
  bool quoting_;
  std::size_t pos_ = 0;
  std::size_t line_;
};

}  // namespace kiv
