// Cards made on several threads, stretch by stretch: the same cards,
// refused lines and conversions as one reader going through the text once,
// wherever the stretches begin (inside quoted fields and records too).

#include "app/import_chunks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/record_reader.h"

namespace kiv {
namespace {

struct Made {
  std::vector<std::string> cards;    // question TAB answer TAB remark TAB stack
  std::vector<std::string> refused;  // line: why
  ConversionCounts conversions;
  friend bool operator==(const Made&, const Made&) = default;
};

std::string CardText(std::string_view q, std::string_view a, std::string_view r, int stack) {
  return std::string(q) + "\t" + std::string(a) + "\t" + std::string(r) + "\t" +
         std::to_string(stack);
}

struct Case {
  std::string text;
  ImportHeaders headers;
  ImportFormat format;
  ImportSettings settings;
};

Case Prepare(std::string text, ImportSettings settings = {}) {
  Case setup;
  setup.text = std::move(text);
  const HeaderBlock block = ReadHeaderBlock(setup.text);
  setup.headers = block.headers;
  const std::string_view cards = std::string_view(setup.text).substr(block.end);
  setup.format = ChooseImportFormat(settings, block.headers, cards.substr(0, cards.find('\n')));
  setup.settings = settings;
  setup.text.erase(0, block.end);
  return setup;
}

// What one RecordReader and one CardMaker make of the text.
Made OneReader(const Case& setup) {
  Made made;
  CardMaker maker(setup.format, setup.settings, setup.headers);
  RecordReader reader(setup.text, setup.format.separator, setup.format.quoting, 1);
  for (Record r; reader.Next(r);) {
    if (r.raw.empty()) continue;
    ImportedCard card;
    if (const auto refused = maker.Make(r, card)) {
      made.refused.push_back(std::to_string(r.line) + ": " + refused->why);
    } else {
      made.cards.push_back(CardText(card.question, card.answer, card.remark, card.stack));
    }
  }
  made.conversions = maker.conversions();
  return made;
}

Made InStretches(const Case& setup, unsigned threads, std::size_t stretch, bool hashed = false) {
  Made made;
  CardSource source{setup.text,     1,      setup.format, setup.settings,
                    &setup.headers, hashed, threads,      stretch};
  MakeCards(source, made.conversions, [&](const MadeStretch& part) {
    for (const MadeCard& card : part.cards) {
      made.cards.push_back(
          CardText(part.Question(card), part.Answer(card), part.Remark(card), card.stack));
      EXPECT_EQ(card.hash, hashed ? QuestionHash(part.Question(card)) : 0);
    }
    for (const RefusedRecord& r : part.refused)
      made.refused.push_back(std::to_string(r.line) + ": " + r.refusal.why);
  });
  return made;
}

// Records of every kind a stretch may begin inside: quoted fields over
// several lines with separators and quotes in them, quotes that are never
// closed, empty lines, CR LF, characters to convert and without a form.
std::string MixedRecords(char separator, unsigned seed, int count) {
  std::mt19937 random(seed);
  const std::vector<std::string> pieces = {"Wort", "„Zitat“", "a\"b", "\"", "\"\"", "—",
                                           "€ 5",  "Łódź",    "😀",    "x",  "",     "#1"};
  const std::string sep(1, separator);
  const auto piece = [&] { return pieces[random() % pieces.size()]; };
  std::string text;
  for (int i = 0; i < count; ++i) {
    switch (random() % 8) {
      case 0:  // a quoted field over lines, with separators and quotes
        text += "\"" + piece() + "\n" + piece() + sep + "\"\"" + piece() + "\n\"" + sep + piece() +
                "\n";
        break;
      case 1:  // a quote never closed
        text += "\"" + piece() + sep + piece() + "\n";
        break;
      case 2:
        text += "\n";
        break;
      case 3:
        text += piece() + sep + piece() + "\r\n";
        break;
      case 4:  // a quote opening the second field, closed lines later
        text += piece() + sep + "\"" + piece() + "\n\n" + piece() + "\"" + sep + piece() + "\n";
        break;
      default:
        text += piece() + sep + piece() + sep + piece() + "\n";
        break;
    }
  }
  return text;
}

TEST(ImportChunks, EveryStretchingGivesWhatOneReaderMakes) {
  std::vector<Case> setups;
  for (unsigned seed = 1; seed <= 2; ++seed) {
    setups.push_back(Prepare(MixedRecords(',', seed, 400), {.separator = ','}));
    setups.push_back(
        Prepare("#separator:tab\n#columns:Front\tBack\n" + MixedRecords('\t', seed + 10, 400)));
  }
  // KIV's own lines, with a stack column; and a file without quoting.
  setups.push_back(
      Prepare("#kiv:Frage\tAntwort\tBemerkung\tStapel\n" + MixedRecords('\t', 30, 400)));
  setups.push_back(Prepare(MixedRecords('\t', 31, 400)));
  for (const Case& setup : setups) {
    const Made expected = OneReader(setup);
    ASSERT_FALSE(expected.cards.empty());
    for (const std::size_t stretch :
         {std::size_t{5}, std::size_t{64}, std::size_t{1000}, std::size_t{256 * 1024}}) {
      for (const unsigned threads : {1U, 3U}) {
        SCOPED_TRACE(testing::Message() << "stretch " << stretch << ", threads " << threads);
        EXPECT_EQ(InStretches(setup, threads, stretch), expected);
      }
    }
    EXPECT_EQ(InStretches(setup, 4, 64, true), expected);
  }
}

TEST(ImportChunks, AQuoteNeverClosedOverManyStretches) {
  // The record runs on for more than the longest quoted record.
  std::string lines;
  while (lines.size() < RecordReader::kLongestQuoted + 5000) lines += "\"frage\",\"ant\nwort\"\n";
  const Case setup =
      Prepare("a,b\n\"open," + std::string(1000, 'x') + "\n" + lines + "\"end\"\"\",z\n",
              {.separator = ','});
  const Made expected = OneReader(setup);
  for (const std::size_t stretch : {std::size_t{1000}, std::size_t{30000}})
    EXPECT_EQ(InStretches(setup, 3, stretch), expected) << stretch;
}

// The text as a file being read has it: growing by pieces, the threads
// reading what is there, some stretches before the rest has come.
Made Growing(const Case& setup, unsigned threads, std::size_t stretch, std::size_t piece) {
  Made made;
  const std::string_view whole = setup.text;
  const auto take = [&](const MadeStretch& part) {
    for (const MadeCard& card : part.cards)
      made.cards.push_back(
          CardText(part.Question(card), part.Answer(card), part.Remark(card), card.stack));
    for (const RefusedRecord& r : part.refused)
      made.refused.push_back(std::to_string(r.line) + ": " + r.refusal.why);
  };
  CardSource source{whole.substr(0, piece), 1,     setup.format, setup.settings,
                    &setup.headers,         false, threads,      stretch};
  CardMaking making(source, true);
  for (std::size_t size = piece; size < whole.size(); size += piece) {
    // Every other piece only grows the text; then what is ready goes on.
    if (size / piece % 2 == 0) {
      making.Grow(whole.substr(0, size));
    } else {
      making.TakeReady(whole.substr(0, size), made.conversions, take);
    }
    // As a read takes its time: the threads read what is there.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  making.Finish(whole, made.conversions, take);
  return made;
}

TEST(ImportChunks, AGrowingTextGivesWhatTheWholeGives) {
  // Stretches read before the text reaches past them far enough: a line
  // longer than the longest quoted record, a quote never closed, quoted
  // fields over several lines.
  std::string quoted;
  while (quoted.size() < RecordReader::kLongestQuoted + 5000) quoted += "\"frage\",\"ant\nwort\"\n";
  const Case setup =
      Prepare(MixedRecords(',', 41, 3000) + "lang," +
                  std::string(RecordReader::kLongestQuoted + 3000, 'x') + "\n" +
                  MixedRecords(',', 42, 3000) + "\"open,x\n" + quoted + MixedRecords(',', 43, 3000),
              {.separator = ','});
  const Made expected = OneReader(setup);
  for (const std::size_t piece : {std::size_t{4000}, std::size_t{50000}})
    for (const std::size_t stretch : {std::size_t{700}, std::size_t{20000}})
      EXPECT_EQ(Growing(setup, 3, stretch, piece), expected) << piece << " " << stretch;
}

TEST(ImportChunks, TheLineNumbersFollowTheHeaderBlock) {
  const Case setup = Prepare("a\tb\n\"x\n\"\n😀\tc\n");
  Made made;
  CardSource source{setup.text, 5, setup.format, setup.settings, &setup.headers, false, 2, 2};
  MakeCards(source, made.conversions, [&](const MadeStretch& part) {
    for (const RefusedRecord& r : part.refused) made.refused.push_back(std::to_string(r.line));
  });
  EXPECT_EQ(made.refused, (std::vector<std::string>{"6", "7", "8"}));
}

TEST(ImportChunks, NoTextNoStretch) {
  const Case setup = Prepare("");
  int stretches = 0;
  ConversionCounts conversions;
  CardSource source{setup.text, 1, setup.format, setup.settings, &setup.headers, false, 4, 16};
  MakeCards(source, conversions, [&](const MadeStretch&) { ++stretches; });
  EXPECT_EQ(stretches, 0);
}

}  // namespace
}  // namespace kiv
