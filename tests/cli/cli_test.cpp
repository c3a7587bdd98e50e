// The command line of the built program: each test runs it as a process in
// a folder of its own, without a terminal (standard input /dev/null, the
// outputs to files), and looks at the status, both outputs and the files.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cards/index_lock.h"
#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"

namespace kiv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs kiv with the arguments in the folder; standard output goes to
// `out_path` when one is given (e.g. /dev/full).
Result Kiv(const std::string& folder, const std::vector<std::string>& args,
           const std::string& out_path = "") {
  static int serial = 0;
  const std::string base =
      "/tmp/kiv-cli-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  const std::string out = out_path.empty() ? base + ".out" : out_path;
  std::string command = "cd " + Quote(folder) + " && exec " + Quote(KIV_PROGRAM_BINARY);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " < /dev/null > " + Quote(out) + " 2> " + Quote(base + ".err");
  const int status = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (out_path.empty()) r.out = ReadBytes(out);
  r.err = ReadBytes(base + ".err");
  std::filesystem::remove(base + ".out");
  std::filesystem::remove(base + ".err");
  // Nothing on the command line is for a terminal.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << testing::PrintToString(args);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << testing::PrintToString(args);
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The stack files of index `name` in the folder, by stack; a missing file
// counts as empty.
std::vector<std::string> StackFiles(const TempFolder& folder, const std::string& name = "dp") {
  std::vector<std::string> files;
  for (int n = 0; n < 7; ++n)
    files.push_back(ReadBytes(folder / (name + "-" + std::to_string(n) + ".kiv")));
  return files;
}

TEST(CliTest, HelpAndVersionOnStandardOutput) {
  TempFolder here;
  const Result help = Kiv(here.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Aufruf: kiv [ORDNER]\n", 0), 0u) << help.out;
  for (const char* part : {"kiv import DATEI [--index NAME] [--stack N]", "zweimal", "man kiv"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  EXPECT_EQ(help.err, "");
  const Result version = Kiv(here.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kiv " KIV_VERSION "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(here.Names().empty());
}

TEST(CliTest, AWrongCallIsOneLineOnStandardErrorAndStatus2) {
  TempFolder here;
  WriteBytes(here / "a.txt", "Haus\thouse\n");
  struct Case {
    std::vector<std::string> args;
    std::string line;  // how the line on standard error begins
  };
  const Case cases[] = {
      {{"--farbe"}, "kiv: unbekannte Option „--farbe“. Aufruf: kiv [ORDNER] | kiv import"},
      {{"karten", "mehr"}, "kiv: überzähliges Argument „mehr“. Aufruf:"},
      {{"import"}, "kiv: import braucht die Datei, aus der die Karten kommen. Aufruf:"},
      {{"import", "a.txt", "--stack", "7"}, "kiv: „7“ ist kein Stapel von 0 bis 6. Aufruf:"},
      {{"export", "a.txt"}, "kiv: überzähliges Argument „a.txt“. Aufruf:"},
      // An index name keeps to the rules of the trainer's prompt.
      {{"import", "a.txt", "--index", ""}, "kiv: der Name der Kartei ist leer. Aufruf:"},
      {{"export", "--index=" + std::string(74, 'n')},
       "kiv: der Name der Kartei hat 74 Zeichen; er darf höchstens 73 Zeichen lang sein. "
       "Aufruf:"},
      {{"import", "a.txt", "--index", "W€rter"},
       "kiv: im Namen der Kartei: „€“ (U+20AC) hat keinen Code in Codepage 437. Aufruf:"},
      {{"gibtsnicht"}, "kiv: Den Ordner „gibtsnicht“ gibt es nicht."},
      {{"a.txt"}, "kiv: „a.txt“ ist kein Ordner."},
  };
  for (const Case& c : cases) {
    const Result r = Kiv(here.path(), c.args);
    const std::string where = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 2) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << where << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << where << ": " << r.err;
  }
  EXPECT_EQ(here.Names(), std::vector<std::string>{"a.txt"});  // nothing written
}

// A code page 437 text from Unicode glyphs is written here as the bytes the
// stack file must hold.
struct LineCase {
  std::string line;    // in the import file, UTF-8, without its end
  int stack;           // where the card goes; -1: refused
  std::string result;  // the stack file's line without CR LF, or how the report ends
};

TEST(CliTest, ImportTakesEachLineOrSaysWhyNot) {
  const std::string long_q(200, 'q');
  const LineCase cases[] = {
      {"Haus\thouse", 0, "Haus\thouse\t"},
      {"Haus\thouse\tdas Gebäude", 0, "Haus\thouse\tdas Geb\x84ude"},
      {"Größe\tsize\t\t", 0,
       "Gr\x94\xE1"
       "e\tsize\t"},
      {"Katze\tcat\t\t3", 3, "Katze\tcat\t"},
      {"Maus\tmouse\tklein\t6", 6, "Maus\tmouse\tklein"},
      {"Baum\ttree\teins\tzwei\t2", 2, "Baum\ttree\teins\tzwei"},
      {"☺♥\t½ ░▓", 0, "\x01\x03\t\xAB \xB0\xB2\t"},
      {"Tab\tim Text\tvor○nach", 0, "Tab\tim Text\tvor\tnach"},
      {"β\tbeta-ß", 0, "\xE1\tbeta-\xE1\t"},
      {"Glocke \a\tbell", 0, "Glocke \a\tbell\t"},
      {"\tohne Frage", 0, "\tohne Frage\t"},
      {long_q + "\t" + std::string(54, 'a'), 0, long_q + "\t" + std::string(54, 'a')},
      {"nur eine Frage", -1, "kein Tabulator zwischen Frage und Antwort"},
      {"Euro\t€", 0, "Euro\tEUR\t"},
      {"Lächeln\t😀 smile 🎉", -1, "„😀“ (U+1F600), „🎉“ (U+1F389) haben keine Form in Codepage 437"},
      {"Steuer\t\xC2\x85", -1, "(U+0085) hat keine Form in Codepage 437"},
      {"Latin-1 \xE4\tx", -1, "kein gültiges UTF-8 (Byte 0xE4 an Stelle 9 der Zeile)"},
      {"Note ♪\tx", -1,
       "die Frage enthält Code 13 (Wagenrücklauf, Zeichen „♪“), den eine Karte dort "
       "nicht halten kann"},
      {"x\tPfeil →", -1, "die Antwort enthält Code 26 (Strg-Z, Zeichen „→“)"},
      {"x\ty\t♪", -1, "die Bemerkung enthält Code 13"},
      {"a○b\tx", -1, "die Frage enthält Code 9 (Tabulator, Zeichen „○“)"},
      {"roh\rCR\tx", -1, "die Frage enthält Code 13"},
      {long_q + "\t" + std::string(53, 'a') + "\tr", -1,
       "die Kartenzeile hätte 256 Zeichen, mehr als 255"},
      {std::string(200, 'q') + "\täöü" + std::string(60, 'a'), -1,
       "die Kartenzeile hätte 265 Zeichen"},
      {"q\ta\tr\t7", -1, "„7“ nach dem letzten Tabulator ist kein Stapel von 0 bis 6"},
      {"q\ta\teins\tzwei", -1, "„zwei“ nach dem letzten Tabulator ist kein Stapel von 0 bis 6"},
      {std::string(5000, 'x') + "\ty", -1, "die Zeile ist länger als 4096 Bytes"},
      {"\xEF\xBB\xBFmitten\tx", 0, "mitten\tx\t"},
  };
  // A byte-order mark first; CR LF and LF ends by turns, an empty line of
  // each kind now and then, and no end after the last line.
  std::string file = "\xEF\xBB\xBF";
  std::map<int, std::string> refusals;  // by line number
  std::vector<std::string> expected(7);
  int number = 0;
  int refused = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LineCase& c = cases[i];
    file += c.line;
    ++number;
    if (c.stack < 0) {
      refusals[number] = c.result;
      ++refused;
    } else {
      expected[c.stack] += c.result + "\r\n";
    }
    if (i + 1 == std::size(cases)) break;
    file += i % 2 == 0 ? "\r\n" : "\n";
    if (i % 5 == 4) {
      file += i % 2 == 0 ? "\n" : "\r\n";
      ++number;
    }
  }
  TempFolder here;
  WriteBytes(here / "wörter.txt", file);
  const Result r = Kiv(here.path(), {"import", "wörter.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StackFiles(here), expected);
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), refusals.size()) << r.err;
  auto line = lines.begin();
  for (const auto& [n, reason] : refusals) {
    const std::string start = "kiv: wörter.txt:" + std::to_string(n) + ": ";
    EXPECT_EQ(line->rfind(start, 0), 0u) << *line << "\nexpected: " << start << reason;
    EXPECT_NE(line->find(reason), std::string::npos) << *line << "\nexpected: " << reason;
    EXPECT_EQ(line->back(), '.');
    ++line;
  }
  const int imported = static_cast<int>(std::size(cases)) - refused;
  EXPECT_EQ(Lines(r.out)[0], "kiv: " + std::to_string(imported) +
                                 " Karten importiert (Stapel 0: " + std::to_string(imported - 3) +
                                 ", Stapel 2: 1, Stapel 3: 1, Stapel 6: 1), " +
                                 std::to_string(refused) + " Zeilen abgewiesen.");
}

TEST(CliTest, ImportRefusesAnIndexThatATrainerHasOpen) {
  TempFolder here;
  WriteBytes(here / "neu.txt", "neu\tnew\n");
  PosixFileSystem fs;
  IndexLock trainer;
  ASSERT_EQ(LockCardIndex(fs, here / "dp", trainer), 0);
  const Result r = Kiv(here.path(), {"import", "neu.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kiv: Die Kartei „dp“ ist gerade in einem KIV geöffnet; nichts importiert.\n");
  EXPECT_EQ(here.Names(), (std::vector<std::string>{"dp.kiv-lock", "neu.txt"}));
}

TEST(CliTest, ImportIntoAnotherIndexAndStackAddsToWhatIsThere) {
  TempFolder here;
  WriteBytes(here / "en-4.kiv", "alt\told\t\r\n");
  WriteBytes(here / "neu.txt", "neu\tnew\nHund\tdog\t\t1\n");
  const Result r = Kiv(here.path(), {"import", "--index", "en", "neu.txt", "--stack", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "kiv: 2 Karten importiert (Stapel 1: 1, Stapel 4: 1), 0 Zeilen abgewiesen.\n"
            "kiv: Gelesen: Trennzeichen Tabulator, UTF-8.\n");
  EXPECT_EQ(ReadBytes(here / "en-4.kiv"), "alt\told\t\r\nneu\tnew\t\r\n");
  EXPECT_EQ(ReadBytes(here / "en-1.kiv"), "Hund\tdog\t\r\n");
  // The seven stack files are saved as one unit, as the trainer saves them,
  // under the lock that keeps a trainer off the index meanwhile.
  EXPECT_EQ(here.Names(),
            (std::vector<std::string>{"en-0.kiv", "en-1.kiv", "en-2.kiv", "en-3.kiv", "en-4.kiv",
                                      "en-5.kiv", "en-6.kiv", "en.kiv-lock", "neu.txt"}));
}

// A name typed at the trainer's prompt is code page 437, and its files have
// the UTF-8 of its glyphs; the command line takes the name as the prompt
// does, so both name the same files.
TEST(CliTest, ANonAsciiIndexNameNamesTheFilesOfTheTrainersIndex) {
  TempFolder here;
  WriteBytes(here / "um.txt", "Haus\thouse\t\t2\n");
  const Result imported = Kiv(here.path(), {"import", "um.txt", "--index", "Wörter"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  std::vector<std::string> names;
  for (int n = 0; n < 7; ++n) names.push_back("Wörter-" + std::to_string(n) + ".kiv");
  names.push_back("Wörter.kiv-lock");
  names.push_back("um.txt");
  EXPECT_EQ(here.Names(), names);
  PosixFileSystem fs;
  EXPECT_TRUE(FindFile(fs, here / "W\x94rter-2.kiv"));  // as the trainer looks for it
  EXPECT_EQ(ReadBytes(here / "Wörter-2.kiv"), "Haus\thouse\t\r\n");

  const Result exported = Kiv(here.path(), {"export", "--index=Wörter"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "#kiv:Frage\tAntwort\tBemerkung\tStapel\nHaus\thouse\t\t2\n");
  // Messages name the files as the system does.
  std::filesystem::remove(here / "Wörter-5.kiv");
  std::filesystem::create_directory(here / "Wörter-5.kiv");
  const Result refused = Kiv(here.path(), {"export", "--index", "Wörter"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kiv: Die Stapeldatei „Wörter-5.kiv“ ist ein Ordner.\n");
}

TEST(CliTest, TenThousandLinesTwiceGiveEveryCardOnceUnlessDuplicatesAreAdded) {
  TempFolder here;
  std::string file;
  std::vector<std::string> expected(7);
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    file += "Wort " + n + "\tword " + n + "\tÜbung " + n + "\t" + std::to_string(i % 7) + "\n";
    expected[i % 7] += "Wort " + n + "\tword " + n +
                       "\t\x9A"
                       "bung " +
                       n + "\r\n";
  }
  WriteBytes(here / "viele.txt", file);
  const Result first = Kiv(here.path(), {"import", "viele.txt"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("kiv: 10000 Karten importiert (Stapel 0: 1429, ", 0), 0u) << first.out;
  EXPECT_EQ(StackFiles(here), expected);
  const Result second = Kiv(here.path(), {"import", "viele.txt"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Lines(second.out)[1], "kiv: Schon in der Kartei: 10000 Fragen übergangen.");
  EXPECT_EQ(StackFiles(here), expected);
  const Result third = Kiv(here.path(), {"import", "viele.txt", "--duplicates=add"});
  EXPECT_EQ(third.status, 0) << third.err;
  for (std::string& stack : expected) stack += stack;
  EXPECT_EQ(StackFiles(here), expected);
}

// Stack files with every code from 0 to 255 in each text that may hold it,
// as the trainer writes them; stack 5 is empty.
std::vector<std::string> EveryCodeIndex() {
  constexpr int kUsed[] = {0, 1, 2, 3, 4, 6};
  std::vector<std::string> stacks(7);
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const bool in_question = code != '\t' && code != '\r' && code != 0x1A;
    const bool in_remark = code != '\r' && code != 0x1A;
    std::string q = "Frage ";
    std::string a = "Antwort ";
    std::string r;
    if (in_question) q += c, a += c;
    if (in_remark) r = std::string("Bemerkung ") + c + c;
    stacks[kUsed[code % 6]] += q + "\t" + a + "\t" + r + "\r\n";
  }
  stacks[3] += "\t\t\r\n";                           // a card of three empty texts
  stacks[4] += std::string(254, '\xDB') + "\t\r\n";  // full: the remark's TAB is left out
  return stacks;
}

TEST(CliTest, ExportThenImportGivesTheSameStackFiles) {
  TempFolder from;
  const std::vector<std::string> index = EveryCodeIndex();
  for (int n = 0; n < 7; ++n) WriteBytes(from / ("dp-" + std::to_string(n) + ".kiv"), index[n]);
  const Result exported = Kiv(from.path(), {"export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  for (const char c : exported.out) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || c == '\t' || c == '\n') << int(b);  // glyphs only
  }
  const std::vector<std::string> lines = Lines(exported.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "#kiv:Frage\tAntwort\tBemerkung\tStapel");
  EXPECT_EQ(lines[1], "Frage ␀\tAntwort ␀\tBemerkung ␀␀\t0");  // code 0
  EXPECT_EQ(lines[2], "Frage ♠\tAntwort ♠\tBemerkung ♠♠\t0");  // code 6

  TempFolder to;
  WriteBytes(to / "export.txt", exported.out);
  const Result imported = Kiv(to.path(), {"import", "export.txt"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(StackFiles(to), index);
  EXPECT_EQ(Kiv(to.path(), {"export"}).out, exported.out);

  const Result one = Kiv(from.path(), {"export", "--stack", "3"});
  EXPECT_EQ(one.status, 0);
  std::string only_three = lines[0] + "\n";
  for (const std::string& line : lines)
    if (line.ends_with("\t3")) only_three += line + "\n";
  EXPECT_EQ(one.out, only_three);
}

TEST(CliTest, QuestionsThatLookLikeHeadersComeBackAsCards) {
  // Header forms as the first cards of a stack, and quotes that a file
  // from elsewhere would have read as CSV.
  const std::vector<std::string> index = {
      "#html:true\t\t\r\n#separator:comma\tKomma\t\r\n#kiv:x\ty\t\r\n",
      "",
      "#columns:Front\tBack\tTags\r\n\"zitiert\"\t\"\"\t\"\r\n#1\teins\t\r\n",
      "",
      "",
      "",
      ""};
  TempFolder from;
  for (int n = 0; n < 7; ++n)
    if (!index[n].empty()) WriteBytes(from / ("dp-" + std::to_string(n) + ".kiv"), index[n]);
  const Result exported = Kiv(from.path(), {"export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  TempFolder to;
  WriteBytes(to / "export.txt", exported.out);
  const Result imported = Kiv(to.path(), {"import", "export.txt"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(StackFiles(to), index);
  EXPECT_EQ(Kiv(to.path(), {"export"}).out, exported.out);
  // Into the index it came from, every card is already there: skipped, or
  // given the answer and remark it has.
  const Result again = Kiv(from.path(), {"import", to / "export.txt"});
  EXPECT_EQ(Lines(again.out)[1], "kiv: Schon in der Kartei: 6 Fragen übergangen.");
  const Result update = Kiv(from.path(), {"import", to / "export.txt", "--duplicates", "update"});
  EXPECT_EQ(Lines(update.out)[1],
            "kiv: Schon in der Kartei: 6 Karten mit neuer Antwort und Bemerkung (Stapel 0: 3, "
            "Stapel 2: 3).");
  EXPECT_EQ(StackFiles(from), index);
}

TEST(CliTest, WhatCannotBeReadOrWrittenChangesNothingAndGives2) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string folder;  // made in the folder, where a file should be
    std::string report;
    std::string out_path = "";  // standard output, when not to a file of the test's
    // The lock file that an import, which locks the index before it reads
    // it, leaves behind.
    const char* made = nullptr;
  };
  const Case cases[] = {
      {"missing file",
       {"import", "fehlt.txt"},
       "",
       "kiv: „fehlt.txt“ lässt sich nicht lesen (Fehler 2, No such file or directory).\n"},
      {"file is a folder",
       {"import", "ordner"},
       "ordner",
       "kiv: „ordner“ ist ein Ordner, keine Datei.\n"},
      {"stack file is a folder",
       {"import", "a.txt"},
       "dp-5.kiv",
       "kiv: Die Stapeldatei „dp-5.kiv“ ist ein Ordner.\n",
       "",
       "dp.kiv-lock"},
      {"export, stack file a folder",
       {"export"},
       "dp-5.kiv",
       "kiv: Die Stapeldatei „dp-5.kiv“ ist ein Ordner.\n"},
      {"no folder for the index",
       {"import", "a.txt", "--index", "fehlt/dp"},
       "",
       "kiv: Die Stapeldatei „fehlt/dp-0.kiv“ wurde nicht geschrieben (Fehler 2, No such file "
       "or directory); nichts importiert.\n"},
      {"output full",
       {"export"},
       "",
       "kiv: Die Ausgabe lässt sich nicht schreiben.\n",
       "/dev/full"},
      {"help into a full output",
       {"--help"},
       "",
       "kiv: Die Ausgabe lässt sich nicht schreiben.\n",
       "/dev/full"},
  };
  for (const Case& c : cases) {
    TempFolder here;
    WriteBytes(here / "a.txt", "Haus\thouse\n");
    WriteBytes(here / "dp-0.kiv", "alt\told\t\r\n");
    if (!c.folder.empty()) std::filesystem::create_directory(here / c.folder);
    std::vector<std::string> before = here.Names();
    const Result r = Kiv(here.path(), c.args, c.out_path);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, c.report) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    if (c.made != nullptr) {
      before.push_back(c.made);
      std::sort(before.begin(), before.end());
    }
    EXPECT_EQ(here.Names(), before) << c.what;
    EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), "alt\told\t\r\n") << c.what;
  }
}

TEST(CliTest, StartsInTheNamedFolderOnlyIfItIsThere) {
  // The trainer itself needs a terminal: without one it says so, after the
  // folder was found, and writes nothing there.
  TempFolder here;
  std::filesystem::create_directory(here / "karten");
  const Result r = Kiv(here.path(), {"karten"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("kiv: KIV braucht ein Terminal", 0), 0u) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(here / "karten"));
}

// What the program writes to a terminal of type `term` until it ends, and
// its status.
Result OnTerminal(const std::string& term) {
  Result r;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", term.c_str(), 1);
    execl(KIV_PROGRAM_BINARY, "kiv", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return r;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) r.out.append(buffer, n);
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CliTest, ATerminalThatCannotPlaceTheCursorGetsOneLineAndStatus1) {
  const Result r = OnTerminal("dumb");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "kiv: KIV braucht ein Terminal mit Cursorsteuerung; TERM=dumb hat keine (etwa "
            "TERM=xterm-256color oder TERM=linux setzen).\r\n");
}

}  // namespace
}  // namespace kiv
