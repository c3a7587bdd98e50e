// Records and fields, with RFC 4180's examples and the cases around them.

#include "app/record_reader.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct Expected {
  std::size_t line;
  std::vector<std::string> fields;
  bool unclosed = false;
};

std::vector<Expected> ReadAll(std::string_view text, char separator, bool quoting,
                              std::vector<std::string>* raws = nullptr) {
  RecordReader reader(text, separator, quoting);
  std::vector<Expected> out;
  for (Record r; reader.Next(r);) {
    out.push_back({r.line, {r.fields.begin(), r.fields.end()}, r.unclosed});
    if (raws != nullptr) raws->emplace_back(r.raw);
  }
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.line == b.line && a.fields == b.fields && a.unclosed == b.unclosed;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.line << ":" << testing::PrintToString(e.fields) << (e.unclosed ? " unclosed" : "");
}

struct Case {
  std::string text;
  char separator;
  bool quoting;
  std::vector<Expected> records;
};

TEST(RecordReaderTest, ReadsRecordsAsRfc4180Says) {
  const Case cases[] = {
      // 2.1 and 2.2: records end with CR LF, the last one may not.
      {"aaa,bbb,ccc\r\nzzz,yyy,xxx\r\n",
       ',',
       true,
       {{1, {"aaa", "bbb", "ccc"}}, {2, {"zzz", "yyy", "xxx"}}}},
      {"aaa,bbb,ccc\r\nzzz,yyy,xxx",
       ',',
       true,
       {{1, {"aaa", "bbb", "ccc"}}, {2, {"zzz", "yyy", "xxx"}}}},
      // 2.4: blanks belong to the field.
      {" aaa , bbb\n", ',', true, {{1, {" aaa ", " bbb"}}}},
      // 2.5: fields in quotes, or not.
      {"\"aaa\",\"bbb\",\"ccc\"\r\nzzz,yyy,xxx\r\n",
       ',',
       true,
       {{1, {"aaa", "bbb", "ccc"}}, {2, {"zzz", "yyy", "xxx"}}}},
      // 2.6: line breaks and separators inside quotes; the next record is
      // numbered by its line.
      {"\"aaa\",\"b\r\nbb\",\"ccc\"\r\nzzz,yyy,xxx\r\n",
       ',',
       true,
       {{1, {"aaa", "b\r\nbb", "ccc"}}, {3, {"zzz", "yyy", "xxx"}}}},
      {"\"a,b\";\"c;d\"\n", ';', true, {{1, {"a,b", "c;d"}}}},
      // 2.7: a quote inside quotes is doubled.
      {"\"aaa\",\"b\"\"bb\",\"ccc\"\n", ',', true, {{1, {"aaa", "b\"bb", "ccc"}}}},
      {"\"\"\"\",\"\"\n", ',', true, {{1, {"\"", ""}}}},
      // Empty fields and lines.
      {"a,,\n\nb\n", ',', true, {{1, {"a", "", ""}}, {2, {""}}, {3, {"b"}}}},
      // A quote inside a field, and what follows a closing quote, stand as
      // they are.
      {"say \"hi\",x\n", ',', true, {{1, {"say \"hi\"", "x"}}}},
      {"\"a\"b,c\n", ',', true, {{1, {"ab", "c"}}}},
      // A quote never closed: its first line alone, marked; then on.
      {"\"abc,d\nx,y\n", ',', true, {{1, {"\"abc", "d"}, true}, {2, {"x", "y"}}}},
      {"ok,1\n\"nie zu\n", ',', true, {{1, {"ok", "1"}}, {2, {"\"nie zu"}, true}}},
      // Without quoting, quotes are text and a line is a record.
      {"\"a\"\tb\n\"c\n", '\t', false, {{1, {"\"a\"", "b"}}, {2, {"\"c"}}}},
      {"\"a\tb\"\tc\n", '\t', true, {{1, {"a\tb", "c"}}}},
      // A CR is a line end only before LF.
      {"a\rb\tc\r\n", '\t', false, {{1, {"a\rb", "c"}}}},
      {"\"a\"\r,b\r\n", ',', true, {{1, {"a\r", "b"}}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadAll(c.text, c.separator, c.quoting), c.records) << testing::PrintToString(c.text);
}

TEST(RecordReaderTest, RawIsTheRecordWithoutItsLineEnd) {
  std::vector<std::string> raws;
  ReadAll("\"a\nb\",c\r\nd\r\n\"e\n", ',', true, &raws);
  EXPECT_EQ(raws, (std::vector<std::string>{"\"a\nb\",c", "d", "\"e"}));
}

TEST(RecordReaderTest, AQuoteOpenOverTheLongestRecordTakesOnlyItsLine) {
  std::string text = "\"offen,x\n";
  for (int i = 0; i < 10000; ++i) text += "Zeile " + std::to_string(i) + ",y\n";
  text += "zu\",z\n";
  const std::vector<Expected> records = ReadAll(text, ',', true);
  ASSERT_EQ(records.size(), 10002u);
  EXPECT_EQ(records[0], (Expected{1, {"\"offen", "x"}, true}));
  EXPECT_EQ(records[1], (Expected{2, {"Zeile 0", "y"}}));
  EXPECT_EQ(records.back(), (Expected{10002, {"zu\"", "z"}}));
}

}  // namespace
}  // namespace kiv
