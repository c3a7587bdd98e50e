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

#include "cards/index_files.h"
#include "platform/file_replacement.h"
#include "platform/text_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/utf16.h"

namespace kiv {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The command goes through a shell, so an argument is put in single quotes, inside which the shell
// changes nothing. A single quote of its own ends the quoted part, adds an escaped one and starts
// again: a'b becomes 'a'\''b'. An empty string becomes '', which still counts as an argument; the
// case of --index with an empty name depends on that.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What a run left behind. A status of -1 means the process did not end by exiting: it was killed
// by a signal, or was not started at all. No test expects -1, so a crash fails the status check.
struct Result {
  // The program itself exits with 0, 1 or 2 in these tests, so the starting value cannot be taken
  // for a real answer.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs kiv with the arguments in the folder; standard output goes to
// `out_path` when one is given (e.g. /dev/full), standard input comes from
// `in_path`.
Result Kiv(const std::string& folder, const std::vector<std::string>& args,
           const std::string& out_path = "", const std::string& in_path = "/dev/null") {
  // Together with the process id this number keeps the output files of two calls, and of two test
  // processes at once, apart.
  static int serial = 0;
  // The outputs go to /tmp and not to the folder of the test, because many tests compare the whole
  // list of names in that folder and would find the files there.
  const std::string base =
      "/tmp/kiv-cli-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  const std::string out = out_path.empty() ? base + ".out" : out_path;
  // The exec puts the program in the place of the shell. A signal that kills it then reaches the
  // caller as a signal and gives -1 below; a shell left in between would turn it into an ordinary
  // exit status above 128.
  std::string command = "cd " + Quote(folder) + " && exec " + Quote(KIV_PROGRAM_BINARY);
  for (const std::string& a : args) command += " " + Quote(a);
  // The redirections belong to the command after cd, so a relative path in them would be looked up
  // in the test's folder.
  command += " < " + Quote(in_path) + " > " + Quote(out) + " 2> " + Quote(base + ".err");
  const int status = std::system(command.c_str());
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // An output that the caller named is not read back: /dev/full, for one, yields zero bytes
  // without end. `out` then stays empty whatever the program wrote.
  if (out_path.empty()) r.out = ReadBytes(out);
  r.err = ReadBytes(base + ".err");
  // With an `out_path` this file was not made; remove() simply returns false for a missing file.
  std::filesystem::remove(base + ".out");
  std::filesystem::remove(base + ".err");
  // Nothing on the command line is for a terminal.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << testing::PrintToString(args);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << testing::PrintToString(args);
  return r;
}

// Splits at line feeds and leaves them out; a carriage return stays in its line. A line feed at
// the very end adds no empty line, so "a\nb" and "a\nb\n" both give two lines, and empty text
// gives none. Tests that take element [0] or [1] need that many lines of output.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // For a last line without an end, `end` is npos and the count is huge; substr cuts it at the
    // end of the text.
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The stack files of index `name` in the folder, by stack; a missing file
// counts as empty.
std::vector<std::string> StackFiles(const TempFolder& folder, const std::string& name = "dp") {
  // Element n is stack n. The name is merely joined into the path, so it may hold a subfolder, as
  // in "b/dp".
  std::vector<std::string> files;
  for (int n = 0; n < 7; ++n)
    files.push_back(ReadBytes(folder / (name + "-" + std::to_string(n) + ".kiv")));
  return files;
}

TEST(CliTest, HelpAndVersionOnStandardOutput) {
  TempFolder here;
  const Result help = Kiv(here.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // "begins with". The same form stands for that throughout these tests.
  EXPECT_EQ(help.out.rfind("Aufruf: kiv [ORDNER]\n", 0), 0u) << help.out;
  for (const char* part : {"kiv import DATEI [--index NAME] [--stack N]", "zweimal", "man kiv"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  EXPECT_EQ(help.err, "");
  const Result version = Kiv(here.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  // The version text is compared whole, with the version number joined in from the build's macro,
  // so a change to the notice needs a change here. The hex escapes are the UTF-8 bytes of Ä and ä.
  EXPECT_EQ(version.out,
            "kiv " KIV_VERSION
            "\nCopyright (c) 2026 the KIV authors\n"
            "Lizenz MIT: Nutzung, \xC3\x84nderung und Weitergabe frei, ohne jede Gew\xC3\xA4hr.\n");
  EXPECT_EQ(version.err, "");
  // Neither call may leave a file in the folder it was started in.
  EXPECT_TRUE(here.Names().empty());
}

// Each wrong call is run in the same folder, which works because none of them may write there. The
// cases compare the beginning of the message, so the usage text after it can grow without a change
// here.
TEST(CliTest, AWrongCallIsOneLineOnStandardErrorAndStatus2) {
  TempFolder here;
  WriteBytes(here / "a.txt", "Haus\thouse\n");
  struct Case {
    std::vector<std::string> args;
    std::string line;  // how the line on standard error begins
  };
  // The name of 74 letters is one over the limit that the message states. The last two cases are
  // well-formed calls that name a folder to start in: one does not exist, the other is the file
  // made above.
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
    // The first line feed is also the last byte, so there is exactly one line and it is ended.
    // Empty output would pass here, with npos on both sides; the check of the line's beginning
    // catches that.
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

// All cases go into one import file. While it is built, the test works out what each stack file
// must hold and on which line each refusal must be reported, then runs a single import and
// compares both.
TEST(CliTest, ImportTakesEachLineOrSaysWhyNot) {
  // The question is 200 long so that the cases sit on the limit of 255 for a card's line: 200 +
  // TAB + 54 is 255 and fits once the TAB before the empty remark is left out. With an answer of
  // 53, a TAB and a remark of one it is 256 and refused.
  const std::string long_q(200, 'q');
  // The last field is a stack when it follows a third TAB: "eins\tzwei\t2" gives stack 2 and a
  // remark that keeps its TAB, an empty last field gives stack 0, and 7 or a word is refused. The
  // case of 265 counts characters and not UTF-8 bytes: 200 + TAB + 63 + TAB, where each umlaut is
  // one.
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
  // One text for each stack, filled in the order of the cases, because cards must be stored in the
  // order of the file.
  std::vector<std::string> expected(7);
  int number = 0;
  int refused = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LineCase& c = cases[i];
    file += c.line;
    // Counts lines of the file from 1, not cases, since the empty lines put in below shift the
    // numbers in the reports.
    ++number;
    if (c.stack < 0) {
      refusals[number] = c.result;
      ++refused;
    } else {
      expected[c.stack] += c.result + "\r\n";
    }
    // Leaving here, before a line end is added, gives the file its unfinished last line.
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
  // Status 1 means that the import was done but some lines were refused; the good lines are stored
  // all the same.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(StackFiles(here), expected);
  const std::vector<std::string> lines = Lines(r.err);
  // This must stop the test when the counts differ, since the loop below moves through `lines`
  // without looking for its end.
  ASSERT_EQ(lines.size(), refusals.size()) << r.err;
  auto line = lines.begin();
  // The map runs by ascending line number, so the reports are also required to come in the order
  // of the file.
  for (const auto& [n, reason] : refusals) {
    const std::string start = "kiv: wörter.txt:" + std::to_string(n) + ": ";
    EXPECT_EQ(line->rfind(start, 0), 0u) << *line << "\nexpected: " << start << reason;
    EXPECT_NE(line->find(reason), std::string::npos) << *line << "\nexpected: " << reason;
    EXPECT_EQ(line->back(), '.');
    ++line;
  }
  // Three cards name a stack of their own (2, 3 and 6), the others go to stack 0, hence the minus
  // 3. A new case with a stack other than 0 needs this line and the expected summary changed.
  const int imported = static_cast<int>(std::size(cases)) - refused;
  EXPECT_EQ(Lines(r.out)[0], "kiv: " + std::to_string(imported) +
                                 " Karten importiert (Stapel 0: " + std::to_string(imported - 3) +
                                 ", Stapel 2: 1, Stapel 3: 1, Stapel 6: 1), " +
                                 std::to_string(refused) + " Zeilen abgewiesen.");
  // A line that is not UTF-8 points to the option that reads the others.
  const std::string hint =
      "kiv: Ist die Datei in einer anderen Kodierung als UTF-8 gespeichert, nennt --encoding sie, "
      "etwa --encoding windows-1252.";
  EXPECT_EQ(Lines(r.out).back(), hint);
  // The counterpart: this file also has a refused line, but valid UTF-8 throughout, so the hint
  // about --encoding must not appear.
  WriteBytes(here / "utf8.txt", "nur eine Frage\nHaus\thouse\n");
  const Result clean = Kiv(here.path(), {"import", "utf8.txt", "--index", "zwei"});
  EXPECT_EQ(clean.status, 1);
  EXPECT_EQ(clean.out.find("--encoding"), std::string::npos) << clean.out;
}

TEST(CliTest, ImportRefusesAnIndexThatATrainerHasOpen) {
  TempFolder here;
  WriteBytes(here / "neu.txt", "neu\tnew\n");
  PosixFileSystem fs;
  IndexFiles trainer;
  // The test process opens the index itself, through the same function for writing, and keeps
  // `trainer` in scope while the program runs, so the program meets an index held by another
  // process.
  ASSERT_EQ(OpenCardIndex(fs, here / "dp", IndexAccess::kWrite, trainer).error, 0);
  const Result r = Kiv(here.path(), {"import", "neu.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kiv: Die Kartei „dp“ ist gerade in einem KIV geöffnet; nichts importiert.\n");
  // The lock file still there is the one held by the test. No stack file was made, so the refusal
  // came before any writing.
  EXPECT_EQ(here.Names(), (std::vector<std::string>{"dp.kiv-lock", "neu.txt"}));
}

// A folder stands where the lock file belongs. Both commands must refuse, each in a fresh folder,
// and name the lock, so that the user knows what to remove.
TEST(CliTest, ALockThatIsNoFileRefusesImportAndExportNamingIt) {
  for (const char* command : {"import", "export"}) {
    TempFolder here;
    WriteBytes(here / "neu.txt", "neu\tnew\n");
    WriteBytes(here / "dp-0.kiv", "alt\told\t\r\n");
    std::filesystem::create_directory(here / "dp.kiv-lock");
    // One side is made a std::string so that the texts are compared; two char pointers would be
    // compared by address.
    const Result r = Kiv(here.path(), command == std::string("import")
                                          ? std::vector<std::string>{"import", "neu.txt"}
                                          : std::vector<std::string>{"export"});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.err, std::string("kiv: An der Stelle der Sperre „dp.kiv-lock“ steht keine Datei; "
                                 "die Kartei „dp“ gilt als geöffnet; nichts ") +
                         (command == std::string("import") ? "importiert" : "ausgegeben") + ".\n")
        << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), "alt\told\t\r\n") << command;
  }
}

TEST(CliTest, APlantedSaveRecordIsSetAsideWithOneLineAndTheImportGoesOn) {
  TempFolder here;
  TempFolder home;
  WriteBytes(home / ".bashrc", "mine");
  WriteBytes(home / "thesis.tex", "thesis");
  WriteBytes(here / "x", "theirs");
  WriteBytes(here / "neu.txt", "neu\tnew\n");
  // The record pairs files that are no stack files of dp: one in this folder and three in another
  // one, of which notes.txt does not even exist. Carrying it out would touch files the index does
  // not own.
  WriteBytes(here / "dp.kiv-save", RecordBytes({{here / "x", home / ".bashrc"},
                                                {home / "notes.txt", home / "thesis.tex"}}));
  const Result r = Kiv(here.path(), {"import", "neu.txt"});
  // Setting the record aside is not a failure of the import, hence status 0 although standard
  // error holds a line.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kiv: Die Datei „dp.kiv-save“ nennt nicht nur Dateien der Kartei und wurde nicht "
            "ausgeführt; sie heißt jetzt „dp.kiv-save.bad“.\n");
  EXPECT_EQ(ReadBytes(home / ".bashrc"), "mine");
  EXPECT_EQ(ReadBytes(home / "thesis.tex"), "thesis");
  EXPECT_EQ(ReadBytes(here / "x"), "theirs");
  // The import went on after the record was dealt with, and the new card is in stack 0.
  EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), "neu\tnew\t\r\n");
}

// Import and export run in the same folder one after the other, because a refusal must leave the
// folder as it was.
TEST(CliTest, AStackFileLinkOfAnotherUserIsNeverFollowed) {
  TempFolder here;
  TempFolder home;
  WriteBytes(home / ".bashrc", "export A=1\n");
  WriteBytes(here / "neu.txt", "neu\tnew\n");
  std::filesystem::create_symlink(home / ".bashrc", here / "dp-3.kiv");
  // lchown changes the link itself and not the file it points to. Giving a file to another user
  // takes root rights on Linux, so without them the test stops here as failed.
  ASSERT_EQ(::lchown((here / "dp-3.kiv").c_str(), ::geteuid() + 1, ::getegid()), 0);
  for (const char* command : {"import", "export"}) {
    SCOPED_TRACE(command);
    const Result r = command == std::string("import") ? Kiv(here.path(), {"import", "neu.txt"})
                                                      : Kiv(here.path(), {"export"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("kiv: Die Stapeldatei „dp-3.kiv“ ist ein symbolischer Link eines "
                                 "anderen Benutzers; nichts ") +
                         (command == std::string("import") ? "importiert" : "ausgegeben") + ".\n");
    EXPECT_EQ(r.out, "");
  }
  // The target of the link keeps its content, and below the list of names shows that neither
  // another stack file nor a lock was left behind.
  EXPECT_EQ(ReadBytes(home / ".bashrc"), "export A=1\n");
  EXPECT_EQ(here.Names(), (std::vector<std::string>{"dp-3.kiv", "neu.txt"}));
}

TEST(CliTest, ExportOfAnIndexWithNoneOfItsFilesSaysSo) {
  TempFolder here;
  const Result r = Kiv(here.path(), {"export", "--index", "en"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kiv: Die Kartei „en“ hat keine ihrer sieben Stapeldateien.\n");
  EXPECT_EQ(r.out, "");
  // Looking for a name that does not exist must not create the index or leave its lock.
  EXPECT_TRUE(here.Names().empty());
}

TEST(CliTest, ImportIntoAnotherIndexAndStackAddsToWhatIsThere) {
  TempFolder here;
  WriteBytes(here / "en-4.kiv", "alt\told\t\r\n");
  WriteBytes(here / "neu.txt", "neu\tnew\nHund\tdog\t\t1\n");
  // Options stand before and after the file, so their order is free. --stack is the default for
  // lines without a stack of their own: "neu" goes to 4, while "Hund" names 1 in its fourth field
  // and goes there.
  const Result r = Kiv(here.path(), {"import", "--index", "en", "neu.txt", "--stack", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "kiv: 2 Karten importiert (Stapel 1: 1, Stapel 4: 1), 0 Zeilen abgewiesen.\n"
            "kiv: Gelesen: Trennzeichen Tabulator, UTF-8.\n");
  // New cards are added after the ones already there.
  EXPECT_EQ(ReadBytes(here / "en-4.kiv"), "alt\told\t\r\nneu\tnew\t\r\n");
  EXPECT_EQ(ReadBytes(here / "en-1.kiv"), "Hund\tdog\t\r\n");
  // The seven stack files are saved as one unit, as the trainer saves them,
  // under the lock that keeps a trainer off the index meanwhile, and which
  // goes with the import.
  EXPECT_EQ(here.Names(),
            (std::vector<std::string>{"en-0.kiv", "en-1.kiv", "en-2.kiv", "en-3.kiv", "en-4.kiv",
                                      "en-5.kiv", "en-6.kiv", "neu.txt"}));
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
  // The names are built from the UTF-8 text of this source, so the comparison fails if the files
  // are named with the single byte of code page 437.
  for (int n = 0; n < 7; ++n) names.push_back("Wörter-" + std::to_string(n) + ".kiv");
  names.push_back("um.txt");
  EXPECT_EQ(here.Names(), names);
  PosixFileSystem fs;
  EXPECT_TRUE(FindFile(fs, here / "W\x94rter-2.kiv"));  // as the trainer looks for it
  EXPECT_EQ(ReadBytes(here / "Wörter-2.kiv"), "Haus\thouse\t\r\n");

  const Result exported = Kiv(here.path(), {"export", "--index=Wörter"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // An export starts with a header line and gives the stack as the fourth field. The empty remark
  // is kept as an empty field, so the stack stays in its place.
  EXPECT_EQ(exported.out, "#kiv:Frage\tAntwort\tBemerkung\tStapel\nHaus\thouse\t\t2\n");
  // Messages name the files as the system does.
  std::filesystem::remove(here / "Wörter-5.kiv");
  // A folder in the place of a stack file forces a message that has to spell the file's name.
  std::filesystem::create_directory(here / "Wörter-5.kiv");
  const Result refused = Kiv(here.path(), {"export", "--index", "Wörter"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "kiv: Die Stapeldatei „Wörter-5.kiv“ ist ein Ordner.\n");
}

TEST(CliTest, TenThousandLinesTwiceGiveEveryCardOnceUnlessDuplicatesAreAdded) {
  TempFolder here;
  std::string file;
  std::vector<std::string> expected(7);
  // 10,000 is 7 × 1428 + 4, so stacks 0 to 3 get 1429 cards and stacks 4 to 6 get 1428; the
  // summary checked below begins with that first number.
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
  // Without the option for duplicates, a question already in the index is skipped. That is a
  // success, with status 0 and the files unchanged.
  const Result second = Kiv(here.path(), {"import", "viele.txt"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Lines(second.out)[1], "kiv: Schon in der Kartei: 10000 Fragen übergangen.");
  EXPECT_EQ(StackFiles(here), expected);
  const Result third = Kiv(here.path(), {"import", "viele.txt", "--duplicates=add"});
  EXPECT_EQ(third.status, 0) << third.err;
  // With the duplicates added, the same cards follow the old ones in the same order, so each stack
  // file is its former content twice.
  for (std::string& stack : expected) stack += stack;
  EXPECT_EQ(StackFiles(here), expected);
}

TEST(CliTest, ALargeFileReadsAsIfItWereReadWholeFirst) {
  // More than the first part of a large file that its cards are made from
  // while the rest is read: a header line with a wrong value, quoted fields
  // over lines, characters to convert, lines refused all the way through.
  std::string file = "#separator:comma\n#html:vielleicht\n";
  // Goes on until the text reaches 6 MiB. In each 50 entries, three are special and 47 are plain
  // cards. Entry 7 has a line break inside its quotes and takes two lines, so the line numbers in
  // the reports do not simply follow `i`.
  for (int i = 0; file.size() < (std::size_t{6} << 20); ++i) {
    const std::string n = std::to_string(i);
    switch (i % 50) {
      case 7:
        file += "\"Frage " + n + "\nüber zwei Zeilen\",„Antwort“ " + n + "\n";
        break;
      case 19:
        file += "nur eine Spalte " + n + "\n";
        break;
      case 33:
        file += "\"nie geschlossen " + n + ",x\n";
        break;
      default:
        file += "Wort " + n + " – " + n + ",word " + n + "…\n";
    }
  }
  TempFolder here;
  WriteBytes(here / "gross.csv", file);
  std::filesystem::create_directory(here / "a");
  std::filesystem::create_directory(here / "b");
  std::filesystem::create_directory(here / "c");
  // Read whole and converted before any card is made: the same UTF-8
  // through iconv.
  const Result whole =
      Kiv(here.path(), {"import", "gross.csv", "--index", "a/dp", "--encoding", "ISO-10646/UTF8/"});
  // Each run imports into an index in its own subfolder, so all three start empty and their stack
  // files can be compared at the end.
  const Result growing = Kiv(here.path(), {"import", "gross.csv", "--index", "b/dp"});
  const Result input = Kiv(here.path(), {"import", "-", "--index", "c/dp"}, "", here / "gross.csv");
  EXPECT_EQ(whole.status, 1);
  EXPECT_EQ(Lines(whole.out)[0].rfind("kiv: ", 0), 0u);
  // The reports name their source, and standard input has a name of its own. The 9 replaced
  // characters are "gross.csv"; the colon stays. The new text does not contain the old one, so the
  // search goes on to the next place and the loop ends.
  std::string from_input = whole.err;
  for (std::size_t at = 0; (at = from_input.find("gross.csv:", at)) != std::string::npos;)
    from_input.replace(at, 9, "Standardeingabe");
  for (const Result* r : {&growing, &input}) {
    EXPECT_EQ(r->status, whole.status);
    EXPECT_EQ(r->err, r == &input ? from_input : whole.err);
    // All but the line that names the encoding.
    std::vector<std::string> lines = Lines(r->out);
    std::vector<std::string> expected = Lines(whole.out);
    ASSERT_EQ(lines.size(), expected.size());
    // The last two lines are taken off both lists, and the summary lines before them must be the
    // same.
    lines.pop_back();
    lines.pop_back();
    expected.pop_back();
    expected.pop_back();
    EXPECT_EQ(lines, expected);
  }
  EXPECT_EQ(StackFiles(here, "b/dp"), StackFiles(here, "a/dp"));
  EXPECT_EQ(StackFiles(here, "c/dp"), StackFiles(here, "a/dp"));
  // Again into the index it made: every card a duplicate.
  const Result again = Kiv(here.path(), {"import", "gross.csv", "--index", "b/dp"});
  // The second run reports the same refusals with the same line numbers, since a refused line is
  // never stored and so cannot become a duplicate.
  EXPECT_EQ(again.err, whole.err);
  EXPECT_EQ(StackFiles(here, "b/dp"), StackFiles(here, "a/dp"));
}

// Of the eight notes, g1 to g5 and g7 become cards, g6 is refused for its emoji, and the question
// of g8 is already in stack 2. A duplicate is thus looked for in the whole index, not just in the
// stack a card would go to.
TEST(CliTest, AnAnkiDeckComesOverWithItsHeadersQuotesHtmlAndCharacters) {
  // Anki's "Notes in Plain Text" with everything included: its header
  // lines, then GUID, note type and deck before the fields, tags last.
  const std::string deck =
      "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n"
      "#tags column:7\n"
      "g1\tBasic\tDeutsch\tmehlig&nbsp;schmecken\tto taste mealy<br>\t<i>Adjektiv</i>\tEssen\n"
      "g2\tBasic\tDeutsch\t\"das \"\"Haus\"\"\"\t\"the house<div>das Geb&auml;ude</div>\"\t\t\n"
      "g3\tBasic\tDeutsch\t#1\tnumber one\t\t\n"
      "g4\tBasic\tDeutsch\t„Zitat“ – kurz\t“quote” — short…\t€ 5\t\n"
      "g5\tBasic\tDeutsch\t\"zwei\nZeilen\"\ttwo lines\t\t\n"
      "g6\tBasic\tDeutsch\tLächeln 😀\tsmile 🎉\t\t\n"
      "g7\tBasic\tDeutsch\tDvořák\tErdős, Łódź\t\t\n"
      "g8\tBasic\tDeutsch\tHaus\thouse (again)\t\t\n";
  // The expected bytes are code page 437. A hex escape takes every hex digit that follows it, so a
  // literal is split where the next letter is one, as between \xA2 and "dz". Tags become a space
  // or vanish, and a line break inside quotes becomes a space, since a card is a single line.
  const std::string cards =
      "mehlig schmecken\tto taste mealy\tAdjektiv\r\n"
      "das \"Haus\"\tthe house das Geb\x84ude\t\r\n"
      "#1\tnumber one\t\r\n"
      "\"Zitat\" - kurz\t\"quote\" -- short...\tEUR 5\r\n"
      "zwei Zeilen\ttwo lines\t\r\n"
      "Dvor\xA0k\tErdos, L\xA2"
      "dz\t\r\n";
  TempFolder here;
  WriteBytes(here / "anki.txt", deck);
  WriteBytes(here / "dp-2.kiv", "Haus\thouse\t\r\n");
  const std::string refusal =
      "kiv: anki.txt:13: „😀“ (U+1F600), „🎉“ (U+1F389) haben keine Form in Codepage 437.\n";
  struct Run {
    std::vector<std::string> args;
    std::vector<std::string> out;  // the summary's first two lines
    std::string stack0;
  };
  // The runs share one folder and depend on their order. The first skips one question, "Haus"; the
  // second skips seven, the six cards just stored and "Haus" again.
  const Run runs[] = {
      {{"import", "anki.txt"},
       {"kiv: 6 Karten importiert (Stapel 0: 6), 1 Zeile abgewiesen.",
        "kiv: Schon in der Kartei: 1 Frage übergangen."},
       cards},
      // The same file again adds nothing.
      {{"import", "anki.txt"},
       {"kiv: 0 Karten importiert, 1 Zeile abgewiesen.",
        "kiv: Schon in der Kartei: 7 Fragen übergangen."},
       cards},
  };
  for (const Run& run : runs) {
    const Result r = Kiv(here.path(), run.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, refusal);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), run.out) << r.out;
    // The sign “ stands twice in note g4, after Zitat and before quote. The second run must show
    // the same count, so conversions are counted for skipped cards too.
    EXPECT_NE(r.out.find("kiv: Umgewandelt: 2 × „““ (U+201C) zu „\"“, 1 × "), std::string::npos)
        << r.out;
    // The four columns that the file's headers set apart are not imported, and the summary has to
    // say so. Columns 4 to 6 become question, answer and remark.
    EXPECT_NE(r.out.find("nicht übernommen: Spalte 1 (GUID), Spalte 2 (Notiztyp), Spalte 3 "
                         "(Deck), Spalte 7 (Schlagwörter)."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), run.stack0);
    EXPECT_EQ(ReadBytes(here / "dp-2.kiv"), "Haus\thouse\t\r\n");
  }
  // Updated, each card keeps its place and its stack.
  const Result update = Kiv(here.path(), {"import", "anki.txt", "--duplicates", "update"});
  EXPECT_EQ(update.status, 1);
  EXPECT_EQ(Lines(update.out)[1],
            "kiv: Schon in der Kartei: 7 Karten mit neuer Antwort und Bemerkung (Stapel 0: 6, "
            "Stapel 2: 1).");
  EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), cards);
  EXPECT_EQ(ReadBytes(here / "dp-2.kiv"), "Haus\thouse (again)\t\r\n");
}

TEST(CliTest, ADictionaryFileRefusesOnlyLinesWithCharactersThatHaveNoForm) {
  // 2,000 lines with typographic characters and letters of other alphabets,
  // every 40th with an emoji, under Anki's headers.
  struct Piece {
    const char* utf8;
    const char* cp437;
  };
  // The right-hand texts are what the stack file must hold. One sign may become several
  // characters, as … becomes three dots, or a single byte of code page 437, as ä does.
  const Piece pieces[] = {{"…", "..."}, {"‘", "'"}, {"€", "EUR"}, {"–", "-"},   {"—", "--"},
                          {"“", "\""},  {"’", "'"}, {"ő", "o"},   {"Č", "C"},   {"„", "\""},
                          {"Ł", "L"},   {"ř", "r"}, {"ź", "z"},   {"ä", "\x84"}};
  std::string file = "#separator:tab\n#html:false\n#columns:Front\tBack\n";
  std::string stack0;
  std::vector<std::size_t> refused;
  for (int i = 0; i < 2000; ++i) {
    const Piece& a = pieces[i % std::size(pieces)];
    const Piece& b = pieces[(i * 5 + 3) % std::size(pieces)];
    const std::string n = std::to_string(i);
    // True for 7, 47, 87 and so on up to 1967: 50 of the 2000 lines, which leaves the 1950 cards
    // of the summary.
    const bool emoji = i % 40 == 7;
    file +=
        "Wort" + std::string(a.utf8) + n + "\tword" + b.utf8 + n + (emoji ? " 🙂" : "") + "\n";
    if (emoji) {
      refused.push_back(static_cast<std::size_t>(i) + 4);
    } else {
      stack0 += "Wort" + std::string(a.cp437) + n + "\tword" + b.cp437 + n + "\t\r\n";
    }
  }
  TempFolder here;
  WriteBytes(here / "woerter.txt", file);
  const Result r = Kiv(here.path(), {"import", "woerter.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), stack0);
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), refused.size()) << r.err;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "kiv: woerter.txt:" + std::to_string(refused[i]) +
                            ": „🙂“ (U+1F642) hat keine Form in Codepage 437.");
  EXPECT_EQ(Lines(r.out)[0], "kiv: 1950 Karten importiert (Stapel 0: 1950), 50 Zeilen abgewiesen.");
  // Besides a report for each line, the summary groups the refusals by their reason, with the
  // count in brackets.
  EXPECT_EQ(Lines(r.out)[2], "kiv: Abgewiesen: Zeichen ohne Form in Codepage 437 (50).");
}

using test::Utf16;

// Each case imports one small file in a fresh folder and compares stack 0. Two of them are refused
// as a whole, with status 2, because the encoding is not settled; the strict case refuses one line
// and stores the other.
TEST(CliTest, ImportReadsEachEncodingSeparatorAndStandardInput) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
    int status;
    std::string stack0;       // "-": no stack file at all
    std::string report = "";  // how standard error begins
  };
  // The second argument of Utf16 chooses big-endian when true; the mark before it is written by
  // hand to match. In the decomposed case an o followed by a combining diaeresis must end up as
  // the single code \x94. The CSV case is split at semicolons without an option, and its quotes
  // protect the one inside.
  const Case cases[] = {
      {"UTF-16LE",
       "u.txt",
       "\xFF\xFE" + Utf16(u"Größe\t“size”\r\n", false),
       {},
       0,
       "Gr\x94\xE1"
       "e\t\"size\"\t\r\n"},
      {"UTF-16BE",
       "u.txt",
       "\xFE\xFF" + Utf16(u"Größe\tsize\n", true),
       {},
       0,
       "Gr\x94\xE1"
       "e\tsize\t\r\n"},
      {"windows-1252",
       "w.txt",
       "Gr\xF6\xDF"
       "e\t\x93size\x94\n",
       {"--encoding", "windows-1252"},
       0,
       "Gr\x94\xE1"
       "e\t\"size\"\t\r\n"},
      {"letters stored decomposed",
       "d.txt",
       "Gro\xCC\x88\xC3\x9F"
       "e\tsize\n",
       {},
       0,
       "Gr\x94\xE1"
       "e\tsize\t\r\n"},
      {"a spreadsheet's CSV",
       "w.csv",
       "Haus;\"house; home\"\r\nBaum;tree\r\n",
       {},
       0,
       "Haus\thouse; home\t\r\nBaum\ttree\t\r\n"},
      {"comma by option", "w.txt", "\"a, b\",c\n", {"--separator", "comma"}, 0, "a, b\tc\t\r\n"},
      {"HTML by option", "w.txt", "a&lt;b<br>\tc\n", {"--html"}, 0, "a<b\tc\t\r\n"},
      {"strict",
       "w.txt",
       "Euro\t€\nok\tja\n",
       {"--strict"},
       1,
       "ok\tja\t\r\n",
       "kiv: w.txt:1: „€“ (U+20AC) bräuchte eine Umwandlung in Codepage 437 (--strict).\n"},
      {"UTF-16 without its mark",
       "u.txt",
       Utf16(u"Haus\thouse\n", false),
       {},
       2,
       "-",
       "kiv: „u.txt“ sieht nach UTF-16 ohne Byte-Order-Mark aus"},
      {"an encoding iconv lacks",
       "w.txt",
       "x\ty\n",
       {"--encoding=klingonisch"},
       2,
       "-",
       "kiv: „w.txt“ die Kodierung „klingonisch“ kennt iconv nicht"},
  };
  for (const Case& c : cases) {
    TempFolder here;
    WriteBytes(here / c.name, c.bytes);
    std::vector<std::string> args = {"import", c.name};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = Kiv(here.path(), args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.rfind(c.report, 0), 0u) << c.what << ": " << r.err;
    // An empty report matches the beginning of anything, so a case that expects no message needs
    // this stricter check as well.
    if (c.report.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    }
    if (c.stack0 == "-") {
      // The list of names holds the import file alone, so a refused file leaves no lock behind
      // either.
      EXPECT_EQ(here.Names(), std::vector<std::string>{c.name}) << c.what;
    } else {
      EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), c.stack0) << c.what;
    }
  }
  // Standard input, and a trial run that writes nothing at all.
  TempFolder here;
  WriteBytes(here / "in.txt", "Haus\thouse\n");
  // The trial run comes first, while the folder holds just the input, so that anything it wrote
  // would show in the list of names. The real import after it uses the same input.
  const Result trial = Kiv(here.path(), {"import", "-", "--dry-run"}, "", here / "in.txt");
  EXPECT_EQ(trial.status, 0) << trial.err;
  EXPECT_EQ(Lines(trial.out)[0],
            "kiv: Probelauf, nichts geschrieben: 1 Karte importiert (Stapel 0: 1), 0 Zeilen "
            "abgewiesen.");
  EXPECT_EQ(here.Names(), std::vector<std::string>{"in.txt"});
  const Result piped = Kiv(here.path(), {"import", "-"}, "", here / "in.txt");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), "Haus\thouse\t\r\n");
}

// Stack files with every code from 0 to 255 in each text that may hold it,
// as the trainer writes them; stack 5 is empty.
std::vector<std::string> EveryCodeIndex() {
  // Stack 5 is missing from this list and so stays empty. Codes are dealt out by their remainder:
  // code 5 goes to stack 6, code 6 to stack 0 again.
  constexpr int kUsed[] = {0, 1, 2, 3, 4, 6};
  std::vector<std::string> stacks(7);
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    // TAB separates the fields, so a question or an answer cannot hold it, whereas a remark, being
    // the last field, can. Carriage return and code 0x1A are kept out of all three. A lone line
    // feed is allowed in each, since a card's line ends with CR LF.
    const bool in_question = code != '\t' && code != '\r' && code != 0x1A;
    const bool in_remark = code != '\r' && code != 0x1A;
    std::string q = "Frage ";
    std::string a = "Antwort ";
    std::string r;
    // The comma puts both additions under the one condition. Codes 9, 13 and 26 add nothing here,
    // so the question "Frage " occurs three times, in stacks 3, 1 and 2.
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
  // The codes below 0x20 must come out as glyphs, so the exported text holds no control bytes but
  // its own TABs and line feeds. The bytes are looked at as unsigned because those of UTF-8 would
  // be negative in a signed char.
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
  // The files must be the same byte for byte. That includes the three cards with the same
  // question, so an import of the program's own export may not drop duplicates within the file.
  EXPECT_EQ(StackFiles(to), index);
  EXPECT_EQ(Kiv(to.path(), {"export"}).out, exported.out);

  const Result one = Kiv(from.path(), {"export", "--stack", "3"});
  EXPECT_EQ(one.status, 0);
  std::string only_three = lines[0] + "\n";
  // The stack is the last field of an exported line, so its ending tells which cards belong to
  // stack 3. The header line does not end that way and is put in first.
  for (const std::string& line : lines)
    if (line.ends_with("\t3")) only_three += line + "\n";
  EXPECT_EQ(one.out, only_three);
}

// A question may begin with # or a quote. The export must come back as the same cards, so the
// import may not take such a line for a header or strip its quotes.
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
  // Empty stacks get no file here; StackFiles reads a missing file as empty, so the comparison
  // below works whether or not the import creates one.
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
  // After skipping and after updating, the index still holds what it began with.
  EXPECT_EQ(StackFiles(from), index);
}

TEST(CliTest, WhatCannotBeReadOrWrittenChangesNothingAndGives2) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string folder;  // made in the folder, where a file should be
    std::string report;
    std::string out_path = "";  // standard output, when not to a file of the test's
  };
  // The numbers and English texts in the messages come from the system; 2 is ENOENT. Writing to
  // /dev/full fails with "no space left", which shows that even --help reports a lost output.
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
       "kiv: Die Stapeldatei „dp-5.kiv“ ist ein Ordner.\n"},
      {"export, stack file a folder",
       {"export"},
       "dp-5.kiv",
       "kiv: Die Stapeldatei „dp-5.kiv“ ist ein Ordner.\n"},
      {"no folder for the index",
       {"import", "a.txt", "--index", "fehlt/dp"},
       "",
       "kiv: Die Kartei „fehlt/dp“ lässt sich nicht öffnen (Fehler 2, No such file or "
       "directory); nichts importiert.\n"},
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
    // Taken after the obstacle is in place, so that it belongs to what must stay unchanged.
    const std::vector<std::string> before = here.Names();
    const Result r = Kiv(here.path(), c.args, c.out_path);
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_EQ(r.err, c.report) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(here.Names(), before) << c.what;
    // Stack 0 comes before the damaged stack 5, so an import that wrote file by file would already
    // have changed it.
    EXPECT_EQ(ReadBytes(here / "dp-0.kiv"), "alt\told\t\r\n") << c.what;
  }
}

TEST(CliTest, StartsInTheNamedFolderOnlyIfItIsThere) {
  // The trainer itself needs a terminal: without one it says so, after the
  // folder was found, and writes nothing there.
  TempFolder here;
  std::filesystem::create_directory(here / "karten");
  const Result r = Kiv(here.path(), {"karten"});
  // Status 1 and not 2: the call was right and the folder exists, but Kiv gives the program
  // /dev/null as its standard input. A folder that does not exist gives status 2, as the test of
  // wrong calls shows.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("kiv: KIV braucht ein Terminal", 0), 0u) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(here / "karten"));
}

// What the program writes to a terminal of type `term` until it ends, and
// its status.
Result OnTerminal(const std::string& term) {
  Result r;
  int master = -1;
  // The child gets a new pseudo-terminal as its standard input, output and error. Both outputs
  // therefore arrive mixed in `out`, and `err` stays empty.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", term.c_str(), 1);
    execl(KIV_PROGRAM_BINARY, "kiv", static_cast<char*>(nullptr));
    // Reached if the program could not be started. _exit leaves without running the exit handlers
    // or flushing the buffers that the child copied from the test process.
    _exit(127);
  }
  if (pid < 0) return r;
  char buffer[4096];
  // The output has to be read before waiting: a child that fills the terminal's buffer would
  // block, and waitpid would not return. When the child's side is closed, Linux gives an error
  // (EIO) rather than an end of file; both end the loop.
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
  // The text is compared whole. The program writes a plain line feed, and the terminal turns it
  // into CR LF.
  EXPECT_EQ(r.out,
            "kiv: KIV braucht ein Terminal mit Cursorsteuerung; TERM=dumb hat keine (etwa "
            "TERM=xterm-256color oder TERM=linux setzen).\r\n");
}

// A history as the trainer writes it, on two days long past, each save's
// lines after an empty line, and a line of another program.
constexpr std::string_view kHistory =
    "2026-03-01T10:00:00+01:00\tdrill\t0\texact\t-\t1\tHund\n"
    "2026-03-01T10:00:05+01:00\tdrill\t0\tgiven-up\t-\t0\tKatze\n"
    "2026-03-01T10:01:00+01:00\tsave\t1\t1\t0\t0\t0\t0\t0\n"
    "Notiz: morgen weiter\n"
    "\n"
    "2026-03-01T10:05:00+01:00\tdrill\t1\taccepted\tremark-yes\t2\tWie geht's?\n"
    "\n"
    "2026-03-02T09:00:00+01:00\tdrill\t0\tnear-then-exact\t-\t1\tKatze\n"
    "2026-03-02T09:00:09+01:00\tdrill\t1\texact\tremark-no\t1\tMaus\n"
    "2026-03-02T09:01:00+01:00\tsave\t0\t2\t0\t0\t0\t0\t0\n";

TEST(CliTest, StatsReadTheHistoryAndSkipWhatIsNoHistoryLine) {
  TempFolder here;
  WriteBytes(here / "dp-1.kiv", "Katze\tcat\t\r\nMaus\tmouse\t\r\n");
  std::string history(kHistory);
  // The line of 10:05 was cut off by a crash in the middle of its save's
  // write; the next save's empty line ends it.
  const std::string cut = "\taccepted\tremark-yes\t2\tWie geht's?\n";
  // The replacement also takes away the line's own end. The empty line that the next save begins
  // with then supplies the line feed, so the fragment is one broken line and the entry after it
  // stays whole.
  history.replace(history.find(cut), cut.size(), "\tacc");
  WriteBytes(here / "dp.kiv-history", history);
  const Result tsv = Kiv(here.path(), {"stats", "--tsv"});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  // An answer given up counts as not known, while near-then-exact counts as drilled but as neither
  // known nor not known, hence 2, 1, 0 on the second day. The cut entry of the first day is not
  // counted. The stack columns come from the save line of the day.
  EXPECT_EQ(tsv.out,
            "date\tdrilled\tknown\tnot_known\ts0\ts1\ts2\ts3\ts4\ts5\ts6\n"
            "2026-03-01\t2\t1\t1\t1\t1\t0\t0\t0\t0\t0\n"
            "2026-03-02\t2\t1\t0\t0\t2\t0\t0\t0\t0\t0\n");
  EXPECT_EQ(tsv.err,
            "kiv: 2 Zeilen von „dp.kiv-history“ übergangen, beschädigt oder nicht von KIV.\n");

  // The report, plain: standard output is no terminal (Kiv checks that no
  // escape code comes).
  const Result report = Kiv(here.path(), {"stats", "--days", "3"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.out.rfind("Lernverlauf der Kartei „dp“: die letzten 3 Tage bis ", 0), 0u)
      << report.out;
  for (const char* part : {"Tage gelernt: 0 von 3", "jetzt                0       2",
                           "Übergangen: 2 Zeilen des Verlaufs"})
    EXPECT_NE(report.out.find(part), std::string::npos) << part << "\n" << report.out;
  EXPECT_EQ(report.err, "");

  // The picture is XML, and replaces its file only whole.
  const Result svg = Kiv(here.path(), {"stats", "--svg", "bild.svg"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_EQ(svg.out, "");
  // xmllint must be installed where the tests run; its status 0 means that the picture is
  // well-formed XML.
  EXPECT_EQ(std::system(("xmllint --noout " + here / "bild.svg").c_str()), 0);
  std::filesystem::create_directory(here / "ordner.svg");
  // Error 21 is EISDIR: the picture cannot take the place of a folder.
  const Result folder = Kiv(here.path(), {"stats", "--svg", "ordner.svg"});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err.rfind("kiv: Das Bild „ordner.svg“ lässt sich nicht schreiben (Fehler 21", 0),
            0u)
      << folder.err;
  EXPECT_EQ(ReadBytes(here / "dp.kiv-history"), history);  // never written by stats
}

TEST(CliTest, StatsWithoutHistoryAndImportWritesNone) {
  TempFolder here;
  WriteBytes(here / "in.txt", "Haus\thouse\n");
  ASSERT_EQ(Kiv(here.path(), {"import", "in.txt"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(here / "dp.kiv-history"));
  const Result r = Kiv(here.path(), {"stats"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The counts for now come from the stack files and so are there without a history: one card in
  // stack 0 after the import.
  EXPECT_NE(r.out.find("jetzt                1       0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Noch kein Lernverlauf"), std::string::npos) << r.out;
  const Result tsv = Kiv(here.path(), {"stats", "--tsv"});
  // For a program that reads the table, no history is still a valid answer: the header line
  // without rows.
  EXPECT_EQ(tsv.out, "date\tdrilled\tknown\tnot_known\ts0\ts1\ts2\ts3\ts4\ts5\ts6\n");
  // A name with no stack file at all is a mistake, not an empty history.
  for (const char* option : {"--tsv", "--days=3"}) {
    const Result typo = Kiv(here.path(), {"stats", "--index", "pd", option});
    EXPECT_EQ(typo.status, 2) << option;
    EXPECT_EQ(typo.out, "") << option;
    EXPECT_EQ(typo.err, "kiv: Die Kartei „pd“ hat keine ihrer sieben Stapeldateien.\n") << option;
  }
  // Asking for a wrong name must not create an index under it.
  EXPECT_FALSE(std::filesystem::exists(here / "pd-0.kiv"));
}

// What "kiv stats" in `folder` writes to a terminal, with NO_COLOR as given
// (nullptr: unset).
std::string StatsOnTerminal(const std::string& folder, const char* no_color) {
  // Set up like OnTerminal, and read before waiting for the same reason. Just the text is
  // returned, which is empty if no process could be started.
  std::string out;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    // The variables are set in the child, so the environment of the test process stays as it is.
    // NO_COLOR is removed explicitly because the child would otherwise inherit it from whoever
    // runs the tests.
    if (no_color != nullptr) {
      setenv("NO_COLOR", no_color, 1);
    } else {
      unsetenv("NO_COLOR");
    }
    // The program looks for the index in its current folder; a failed change must not let it run
    // elsewhere.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(KIV_PROGRAM_BINARY, "kiv", "stats", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return out;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(master);
  int status = 0;
  // Collects the ended child so that it does not stay as a zombie; its status is not looked at.
  waitpid(pid, &status, 0);
  return out;
}

// The same index is shown twice on a terminal that can do colour. The first run must put the title
// in bold, and the second, with NO_COLOR set to 1, must show the same title.
TEST(CliTest, StatsOnATerminalAreColouredUnlessNoColorIsSet) {
  TempFolder here;
  WriteBytes(here / "dp-1.kiv", "Katze\tcat\t\r\n");
  WriteBytes(here / "dp.kiv-history", kHistory);
  const std::string coloured = StatsOnTerminal(here.path(), nullptr);
  EXPECT_NE(coloured.find("\x1b[1mLernverlauf der Kartei"), std::string::npos) << coloured;
  const std::string plain = StatsOnTerminal(here.path(), "1");
  EXPECT_NE(plain.find("Lernverlauf der Kartei"), std::string::npos) << plain;
  // Not one escape character may remain, so NO_COLOR switches off bold as well as the colours.
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
}

}  // namespace
}  // namespace kiv
