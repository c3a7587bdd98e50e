/*
 * Drives loading, saving, choosing and switching of a card index through a scripted terminal and
 * checks the screen, the cards in memory and the bytes on disk. A Desk joins the session, file
 * services that fail on request and a fresh folder. Keys are queued before Session::Run, which
 * gives kReturned when the call came back, kScriptExhausted when it still waited for a key, or the
 * code the program ended with. An exhausted script after kReturned therefore proves that the
 * expected boxes and questions came, and no more of them. The save tests hold one rule throughout:
 * the seven stack files change together or not at all.
 */
#include "app/card_index_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "cards/index_save.h"
#include "cards/stack_file.h"
#include "platform/file_replacement.h"
#include "tests/support/card_strings.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/session.h"

namespace kiv::test {
namespace {

// A learner at the scripted terminal with a card index in a fresh folder, on
// file services that can be made to fail.
struct Desk {
  // Sets the index name to "dp" in the desk's own folder, so File(0) is dp-0.kiv there. Nothing is
  // opened yet; LoadAll or ChooseCardIndex does that.
  Desk() {
    ToolkitDefaults(s.tk());
    index_files.name.Assign(dir / "dp");
  }

  // Reads the index name at each call, so a test that assigns another name gets the paths of that
  // index from then on.
  std::string File(int n) const { return StackFileName(index_files.name, n); }
  // The folder's names but the lock's, which is there while the index is
  // open.
  Strings FileNames() const {
    Strings names = dir.Names();
    // Drops the lock of an index called "dp" and no other. Tests that care about the lock, or use
    // another name, list dir.Names() instead.
    std::erase(names, "dp.kiv-lock");
    return names;
  }
  // Opens the index, as the trainer does before it loads it, and loads it.
  void LoadAll() {
    // Skips the opening when the index is open already. A failed ASSERT returns from LoadAll
    // alone, so nothing is loaded from an index that did not open, but the calling test runs on.
    if (!index_files.IsOpen()) {
      ASSERT_EQ(OpenCardIndex(files, index_files.name, IndexAccess::kWrite, index_files).error, 0);
    }
    LoadCardIndex(ui, index, index_files);
  }
  // Everything on the screen, rows joined: a text that the console wrapped
  // across full-width rows is found whole.
  std::string ScreenText() const {
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += s.Row(row);
    return all;
  }
  // What the message box shows, its interior rows joined.
  std::string MessageText() const {
    // Nine rows of 29 characters, joined without a separator: the box breaks its text at the row's
    // edge, even inside a word, and a sentence is found whole only this way. Blanks at a row's end
    // stay in the text.
    std::string all;
    for (int row = 15; row <= 23; ++row) all += s.Text(row, 51, 29);
    return all;
  }

  // The order of the members matters. ui is built from s and files, so both stand before it;
  // index_files comes after dir and is therefore destroyed first, while the folder still exists.
  Session s;
  FaultyFileSystem files;
  Tui ui{s.console(), s.tk(), files};
  TempFolder dir;
  CardIndex index;
  IndexFiles index_files;
};

// Each TEST_F gets a fresh desk as its base. Tests that run several cases make a further Desk d
// for each, so that neither files nor queued keys carry over.
struct CardIndexFilesTest : ::testing::Test, Desk {};

// Loads from an empty folder. The screen must be the same cell by cell, and loading must not
// create the missing stack files.
TEST_F(CardIndexFilesTest, AMissingFileGivesAnEmptyStackSilently) {
  const ScreenImage before = s.Screen();
  EXPECT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  const Stack& stack = *index.stacks[5];
  EXPECT_EQ(stack.number, 5);
  EXPECT_EQ(stack.size, 0);
  EXPECT_EQ(stack.current, nullptr);
  EXPECT_EQ(s.Screen().cells, before.cells);
  EXPECT_TRUE(FileNames().empty());
}

TEST_F(CardIndexFilesTest, ALineWithoutTabIsReportedAndKeptAsTheQuestion) {
  WriteBytes(File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  // The first box waits for Return.
  EXPECT_EQ(s.Run([&] { LoadAll(); }), kScriptExhausted);
  // The texts are in code page 437: \x84 is ä and \x9A is Ü. The literal is split after \x9A
  // because the b that follows is a hex digit and would be read as part of the escape.
  EXPECT_NE(MessageText().find("Die Zeile ohne Tabulator enh\x84lt keine \x9A"
                               "bersetzung (Tabulator fehlt!)."),
            std::string::npos)
      << MessageText();
  // Esc, which the box offers, and Return end it.
  EXPECT_EQ(s.Text(21, 51, 29), "Esc: keine weiteren Meldungen");
  EXPECT_EQ(s.Text(22, 51, 16), "zu dieser Datei.");
  EXPECT_EQ(s.Text(23, 51, 18), "Weiter mit Return.");

  // The first run stopped in the middle of its load, so the same file is loaded again on a new
  // desk, now with one Return for each box.
  Desk d;
  WriteBytes(d.File(0), "Haus\thouse\t\r\nohne Tabulator\r\n\r\nBaum\ttree\t\r\n");
  d.s.Press({key::kEnter, key::kEnter});
  EXPECT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
  EXPECT_TRUE(d.s.terminal.Exhausted());
  // The trailing blank line's box: the line itself is empty.
  EXPECT_NE(d.MessageText().find("Die Zeile  enh\x84lt keine"), std::string::npos);
  // Cards() shows a card as question|answer|remark. A line without TAB becomes a question with
  // both other parts empty, and the blank line becomes a card with three empty parts.
  EXPECT_EQ(Cards(*d.index.stacks[0]),
            (Strings{"Haus|house|", "ohne Tabulator||", "||", "Baum|tree|"}));
  EXPECT_FALSE(d.index_files.keep_original[0]);  // nothing was dropped
}

// Esc is remembered for one file, not for the whole load: the next file's boxes come again.
TEST_F(CardIndexFilesTest, EscLeavesOutTheRestOfAFilesBoxes) {
  // A damaged file of thousands of lines without TAB, and a second file
  // whose boxes come all the same.
  std::string damaged;
  for (int i = 0; i < 5000; ++i) damaged += "Zeile " + std::to_string(i) + "\r\n";
  WriteBytes(File(0), damaged);
  WriteBytes(File(1), "eins\r\nzwei\r\n");
  // Return closes the box of "Zeile 0", Esc the one of "Zeile 1" and with it the other 4998. The
  // last two Returns are for "eins" and "zwei" of the second file.
  s.Press({key::kEnter, key::kEsc, key::kEnter, key::kEnter});
  EXPECT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Zeile zwei enh"), std::string::npos) << MessageText();
  // Leaving out the boxes does not leave out the lines: each still becomes a card.
  EXPECT_EQ(index.stacks[0]->size, 5000);
  EXPECT_EQ(index.stacks[1]->size, 2);
}

TEST_F(CardIndexFilesTest, ALongLineWithoutTabIsShownByItsStart) {
  // Binary data: long lines without TAB. First the box about the cut lines,
  // then the first line's box, whose message stays whole.
  std::string binary;
  // Each line has 300 characters, so it is both cut at 255 and without a TAB. The letter changes
  // from line to line, which shows below that the box is about the first one.
  for (int i = 0; i < 2000; ++i)
    binary += std::string(300, static_cast<char>('A' + i % 26)) + "\r\n";
  WriteBytes(File(2), binary);
  s.Press({key::kEnter, key::kEsc});
  EXPECT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  // The box quotes 116 characters and three dots. With the 10 characters before them and the 45
  // after, the message has 174, exactly six rows of 29, so rows 21 to 23 stay free for the hint
  // about the keys.
  EXPECT_NE(MessageText().find("Die Zeile " + std::string(116, 'A') +
                               "... enh\x84lt keine \x9A"
                               "bersetzung (Tabulator fehlt!)."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(s.Text(21, 51, 29), "Esc: keine weiteren Meldungen");
  EXPECT_EQ(index.stacks[2]->size, 2000);
}

TEST_F(CardIndexFilesTest, ControlBytesOfALineWithoutTabAreShownAsGlyphs) {
  // The file has a CR as well as an LF, so the LF inside the line is an ordinary character and the
  // whole is one line without TAB.
  WriteBytes(File(0),
             "a\x07"
             "b\nc\x08"
             "d\r\n");
  s.Press(key::kEnter);
  EXPECT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  // On the screen 0x07 and 0x08 become \xB1 and the LF becomes \x14. A raw control byte would ring
  // or move the cursor and tear the message apart.
  EXPECT_NE(MessageText().find("Die Zeile a\xB1"
                               "b\x14"
                               "c\xB1"
                               "d enh"),
            std::string::npos)
      << MessageText();
  EXPECT_TRUE(s.Tones().empty());  // the bell byte did not ring
  // The glyphs are for the box alone; the card keeps the bytes of the file, so that a save can
  // write them back.
  EXPECT_EQ(HeapTextView(index.stacks[0]->current->question),
            "a\x07"
            "b\nc\x08"
            "d");
}

TEST_F(CardIndexFilesTest, AReadErrorEndsTheProgramWithItsCode) {
  WriteBytes(File(1), "q\ta\t\r\n");
  // Stack 1 has the only file in the folder, so the first read is the one of that file.
  files.FailAt(FileStep::kRead, 1, EIO);
  // Run gives the code with which the program ended. LoadAll does not come back from a read error,
  // unlike from a missing file.
  EXPECT_EQ(s.Run([&] { LoadAll(); }), EIO);
  EXPECT_FALSE(s.report.empty());
}

TEST_F(CardIndexFilesTest, LinesWithoutTabBeforeAReadErrorAreStillReported) {
  // The error comes with the second buffer of the file, after the box's line.
  std::string bytes = "ohne Tabulator\r\n";
  while (bytes.size() < 100'000) bytes += "q\ta\t\r\n";
  WriteBytes(File(1), bytes);
  files.FailAt(FileStep::kRead, 2, EIO);
  s.Press(key::kEnter);
  // The box comes first and takes the Return; then the program ends with the error's code. A box
  // put off until the end of the file would be lost here.
  EXPECT_EQ(s.Run([&] { LoadAll(); }), EIO);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Zeile ohne Tabulator enh"), std::string::npos) << MessageText();
}

// What the reader drops is told once per file, and the first save keeps the
// old bytes in a side file before it replaces the stack file.
TEST(CardIndexFilesDrops, AreToldAndKeptInASideFileAtTheFirstSave) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* told;  // what the box says between the file and the side file
    Count cards;
  };
  // 302 characters before the line end: q, TAB and 300 x. The reader keeps 255 of them, that is
  // 253 x.
  const std::string cut = "q\t" + std::string(300, 'x') + "\r\n";
  const std::vector<Case> cases = {
      {"LF file", "q1\ta1\t\nq2\ta2\t\n", nullptr, 2},
      {"CR LF file with a bare LF inside", "q1\ta\nb\t\r\nq2\ta2\t\r\n", nullptr, 2},
      {"Ctrl-Z at the end", "q\ta\t\r\n\x1A\r\n", nullptr, 1},
      {"a long line", "q\ta\t\r\n" + cut, "Zeile 2 ist l\x84nger als 255 Zeichen", 2},
      {"two long lines", cut + cut, "die Zeilen 1 und 2 sind l\x84nger als 255 Zeichen", 2},
      {"many long lines", cut + "q\ta\t\r\n" + cut + cut + cut,
       "die Zeilen 1, 3, 4 und 1 weitere sind l\x84nger als 255 Zeichen", 5},
      {"Ctrl-Z in the middle", "q\ta\t\r\n\x1Aq2\ta2\t\r\n",
       "nach dem Strg-Z in Zeile 2 fehlt der Rest", 1},
      {"both", cut + "q2\ta2\x1A\r\nq3\ta3\t\r\n",
       "Zeile 1 ist l\x84nger als 255 Zeichen; nach dem Strg-Z in Zeile 2 fehlt der Rest", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    WriteBytes(d.File(0), c.bytes);
    // The key is queued only where a box is due. An unexpected box would find no key, and the run
    // would end with kScriptExhausted in place of kReturned.
    if (c.told != nullptr) d.s.Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());  // one box at most
    EXPECT_EQ(d.index.stacks[0]->size, c.cards);
    const std::string box = d.MessageText();
    if (c.told == nullptr) {
      EXPECT_EQ(box.find("gelesen"), std::string::npos) << box;
    } else {
      EXPECT_NE(box.find(std::string("Von dp-0.kiv wurde nicht alles gelesen: ") + c.told +
                         ". Beim Speichern bleibt die alte Datei als dp-0.kiv.orig erhalten."),
                std::string::npos)
          << box;
    }
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    if (c.told == nullptr) {
      // One file for each of the seven stacks, the six empty ones included, and no side file.
      EXPECT_EQ(d.FileNames().size(), 7u);
      continue;
    }
    const std::string side = d.File(0) + ".orig";
    // The side file must hold the file byte for byte, with the part that the reader skipped. The
    // stack file next to it now has the cards as they were read, so it differs.
    EXPECT_EQ(ReadBytes(side), c.bytes);
    EXPECT_NE(ReadBytes(d.File(0)), c.bytes);
    // The next save is over the program's own file: no further copy.
    MakeCard(*d.index.stacks[0], "neu", "new", "");
    // A new card makes the second save really write stack 0. The count stays at eight, seven stack
    // files and one side file, and the side file still has the bytes from before the first save.
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    EXPECT_EQ(d.FileNames().size(), 8u);
    EXPECT_EQ(ReadBytes(side), c.bytes);
  }
}

// With a long index name the usual list of cut lines would not fit in the box. The message then
// gives their number, "4 Zeilen", and keeps the side file's name whole, which the learner needs to
// find it.
TEST_F(CardIndexFilesTest, ABoxTooSmallForTheLineNumbersCountsThem) {
  index_files.name.Assign(dir / "englisch-deutsch-grundwortschatz");
  const std::string cut = "q\t" + std::string(300, 'x') + "\r\n";
  // Four cut lines, then a fifth that ends at the Ctrl-Z. The word behind it is what went unread,
  // hence "Zeile 5".
  WriteBytes(File(0), cut + cut + cut + cut + "q\ta\t\x1Arest");
  s.Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  EXPECT_NE(MessageText().find("gelesen: 4 Zeilen sind l\x84nger als 255 Zeichen; nach dem "
                               "Strg-Z in Zeile 5 fehlt der Rest. Beim Speichern bleibt die "
                               "alte Datei als englisch-deutsch-grundwortschatz-0.kiv.orig "
                               "erhalten."),
            std::string::npos)
      << MessageText();
}

// Goes through RunProgram, from the name prompt to the save at quitting, where the other tests
// call the loading and saving directly.
TEST(CardIndexFilesRun, AUnixFileAndACutOneSurviveARunAndItsQuit) {
  TempFolder dir;
  Session s;
  std::string unix_file, saved;
  // Thirty lines of 15 bytes are 450 bytes. The kind of line end is settled by the first 256
  // bytes, so this also covers the lines beyond them.
  for (int i = 10; i < 40; ++i) {
    const std::string n = std::to_string(i);
    unix_file += "wort" + n + "\tword" + n + "\t\n";
    saved += "wort" + n + "\tword" + n + "\t\r\n";
  }
  const std::string cut = "q\ta\t\r\nq\t" + std::string(300, 'x') + "\r\n";
  WriteBytes(dir / "dp-0.kiv", unix_file);
  WriteBytes(dir / "dp-1.kiv", cut);
  s.Type(dir / "dp").Press(key::kEnter);
  s.Press(key::kEnter);                   // the box about dp-1.kiv
  s.Press(key::kEsc).Press(key::kEnter);  // quit, yes
  EXPECT_EQ(s.Run([&] { RunProgram(s.program); }), 0);
  // The cards and their order are unchanged; only the LF ends have become CR LF. Nothing was
  // dropped from this file, so it needs no side file.
  EXPECT_EQ(ReadBytes(dir / "dp-0.kiv"), saved);
  EXPECT_EQ(ReadBytes(dir / "dp-1.kiv.orig"), cut);
  // 255 characters less the q and the TAB leave 253 x. The 47 others survive in the side file
  // alone.
  EXPECT_EQ(ReadBytes(dir / "dp-1.kiv"), "q\ta\t\r\nq\t" + std::string(253, 'x') + "\r\n");
}

TEST_F(CardIndexFilesTest, ASideFileIsNeverOverwritten) {
  const std::string bytes = "q\ta\t\r\n\x1Arest";
  WriteBytes(File(3), bytes);
  // .orig is taken by a file and .orig-2 by a folder. Either kind of entry makes a name unusable,
  // so the next free one is .orig-3.
  WriteBytes(File(3) + ".orig", "older copy");
  std::filesystem::create_directory(File(3) + ".orig-2");
  s.Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  // The box promises a name at load, before the copy exists, and the save must use that same name.
  EXPECT_NE(MessageText().find("als dp-3.kiv.orig-3 erhalten."), std::string::npos)
      << MessageText();
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  EXPECT_EQ(ReadBytes(File(3) + ".orig"), "older copy");
  EXPECT_EQ(ReadBytes(File(3) + ".orig-3"), bytes);
  EXPECT_EQ(ReadBytes(File(3)), "q\ta\t\r\n");
}

TEST_F(CardIndexFilesTest, AFailedCopyKeepsTheStackFileUntilACopyIsMade) {
  const std::string bytes = "q\ta\t\r\n\x1Arest";
  // Copying the old file reads, writes, syncs and closes. Each of these steps fails once in turn,
  // and the outcome must be the same.
  for (FileStep step : {FileStep::kRead, FileStep::kWrite, FileStep::kSync, FileStep::kClose}) {
    SCOPED_TRACE(kFileStepNames[static_cast<std::size_t>(step)]);
    Desk d;
    WriteBytes(d.File(0), bytes);
    d.s.Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    MakeCard(*d.index.stacks[0], "neu", "new", "");
    MakeCard(*d.index.stacks[1], "gut", "good", "");
    // The load has already used some of these steps. After the reset, the first call counted is
    // the first one of the save.
    d.files.ResetCounts();
    d.files.FailAt(step, 1, ENOSPC);
    d.s.Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());
    // 28 is the number of ENOSPC on Linux. The error is blamed on the copy and not on the stack
    // file, which has not been touched at that point.
    EXPECT_NE(d.MessageText().find("Stapel 0 wurde nicht gespeichert (" + d.File(0) +
                                   "): Fehler 28 beim Kopieren der alten Datei."),
              std::string::npos)
        << d.MessageText();
    EXPECT_EQ(ReadBytes(d.File(0)), bytes);
    // The stacks are saved as one unit: none is, and no side file is left.
    EXPECT_EQ(d.FileNames(), std::vector<std::string>{"dp-0.kiv"});
    // The next save tries again.
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    // The fault strikes one call and is then used up. The copy is still owed after the failed
    // save, so this one makes it before it replaces the stack file. No key is queued, so no box
    // may come.
    EXPECT_EQ(ReadBytes(d.File(0) + ".orig"), bytes);
    EXPECT_EQ(ReadBytes(d.File(0)), "q\ta\t\r\nneu\tnew\t\r\n");
  }
}

TEST_F(CardIndexFilesTest, AnEmptyStackIsSavedAsAnEmptyFile) {
  WriteBytes(File(4), "");
  ASSERT_EQ(s.Run([&] {
    LoadAll();
    SaveCardIndex(ui, index, index_files);
  }),
            Session::kReturned);
  // Stack 4 had an empty file and the others none. After a save both are alike: an empty regular
  // file for each stack.
  for (int n = 0; n < kStackCount; ++n) {
    EXPECT_TRUE(std::filesystem::is_regular_file(File(n))) << n;
    EXPECT_EQ(ReadBytes(File(n)), "") << n;
  }
}

// Every file has n + 2 cards; in memory the mark has moved on by one, so a
// save changes every file.
std::string OldStackBytes(int n) {
  std::string bytes;
  // Counting to n + 1 gives n + 2 cards: stack 0 holds "Frage 0" and "Frage 1". With at least two
  // cards, moving the mark always changes the order in the file.
  for (int i = 0; i <= n + 1; ++i) bytes += "Frage " + std::to_string(i) + "\tAntwort\t\r\n";
  return bytes;
}
// A stack file ends with the current card. Loaded from the old bytes, the mark is on the last
// card; NextCard takes it round to the first, which the save then writes last. So the first line
// moves to the end: for stack 0, "Frage 0, Frage 1" becomes "Frage 1, Frage 0".
std::string NewStackBytes(int n) {
  const std::string old = OldStackBytes(n);
  const std::size_t first = old.find("\r\n") + 2;
  return old.substr(first) + old.substr(0, first);
}

// A desk with the old index on disk, loaded, and the marks moved on.
void LoadMovedIndex(Desk& d) {
  for (int n = 0; n < kStackCount; ++n) WriteBytes(d.File(n), OldStackBytes(n));
  ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
  // From here memory and disk differ in all seven stacks, so a save that replaced just some of the
  // files would be noticed.
  for (auto& stack : d.index.stacks) NextCard(*stack);
}

// Whether every stack file holds what `bytes` gives for it.
template <class Bytes>
bool IndexIs(const Desk& d, Bytes bytes) {
  // One file that differs makes the answer false. When this is false for the old bytes and for the
  // new ones, the index on disk is a mixture.
  for (int n = 0; n < kStackCount; ++n)
    if (ReadBytes(d.File(n)) != bytes(n)) return false;
  return true;
}

Strings StackFileNames() {
  Strings names;
  // Names without their folder, as a folder listing gives them.
  for (int n = 0; n < kStackCount; ++n) names.push_back(StackFileName("dp", n));
  return names;
}
// The same while the index is open.
Strings StackFileNamesAndLock() {
  Strings names = StackFileNames();
  // The lock goes last since the lists are compared element by element and '-' sorts before '.':
  // dp-6.kiv comes before dp.kiv-lock.
  names.push_back("dp.kiv-lock");
  return names;
}

// First one undisturbed save counts how often each file step is called. Then the save is repeated
// on a new desk for each of those calls, with that one failing. A step added to the save is
// covered without a change here.
TEST(CardIndexFilesFaults, AFaultAtAnyStepOfASaveLeavesTheWholeOldOrTheWholeNewIndex) {
  std::array<int, kFileStepCount> calls{};
  {
    Desk d;
    LoadMovedIndex(d);
    // Leaves out the calls that the load made. The same reset in the loop below makes the nth call
    // there the nth one here.
    d.files.ResetCounts();
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    ASSERT_TRUE(IndexIs(d, NewStackBytes));
    for (std::size_t st = 0; st < kFileStepCount; ++st)
      calls[st] = d.files.Calls(static_cast<FileStep>(st));
  }
  for (std::size_t st = 0; st < kFileStepCount; ++st) {
    for (int nth = 1; nth <= calls[st]; ++nth) {
      SCOPED_TRACE(std::string(kFileStepNames[st]) + " #" + std::to_string(nth));
      Desk d;
      LoadMovedIndex(d);
      d.files.ResetCounts();
      d.files.FailAt(static_cast<FileStep>(st), nth, ENOSPC);
      d.s.Press(key::kEnter);  // for the box, if one comes
      bool saved = false;
      ASSERT_EQ(d.s.Run([&] { saved = SaveCardIndex(d.ui, d.index, d.index_files); }),
                Session::kReturned);
      const std::string box = d.MessageText();
      // A fault need not make the save fail. Where it does, the learner must be told, with the
      // reason in words.
      if (!saved) {
        EXPECT_NE(box.find(" wurde nicht gespeichert ("), std::string::npos) << box;
        EXPECT_NE(box.find("Der Datentr\x84ger ist voll."), std::string::npos) << box;
      }
      // This sentence in the box is a promise, checked at once and again after the recovery.
      // Without it the save had passed the point of return or succeeded, and the new index must
      // come out.
      const bool unchanged = box.find("Keine Datei wurde ge\x84ndert.") != std::string::npos;
      if (unchanged) {
        EXPECT_TRUE(IndexIs(d, OldStackBytes));
      }
      // The next start finishes or undoes whatever the save left.
      ASSERT_EQ(RecoverInterruptedSave(d.files, d.index_files).error, 0);
      // The recovery may leave no mixture: the old index where the box said that nothing changed,
      // otherwise the new one, even if the save reported an error.
      EXPECT_TRUE(IndexIs(d, unchanged ? OldStackBytes : NewStackBytes));
      // Lists the folder with its lock, so a temporary file or a save record left behind would
      // show up.
      EXPECT_EQ(d.dir.Names(), StackFileNamesAndLock());
      // The cards are all still there to be saved once the disk has room.
      ASSERT_EQ(d.s.Run([&] { saved = SaveCardIndex(d.ui, d.index, d.index_files); }),
                Session::kReturned);
      EXPECT_TRUE(saved);
      EXPECT_TRUE(IndexIs(d, NewStackBytes));
      EXPECT_EQ(d.dir.Names(), StackFileNamesAndLock());
    }
  }
}

// The same walk through a save, but the process ends on the spot, with no chance to tidy up or to
// show a box. Recovery is then up to the next start alone.
TEST(CardIndexFilesFaults, AKillAtAnyStepOfASaveLeavesTheWholeOldOrTheWholeNewIndex) {
  // Tells a child that died at its step from one whose save ran to its end, which exits with 0.
  constexpr int kKilled = 77;
  int steps = 0;
  {
    Desk d;
    LoadMovedIndex(d);
    // The hook is called before each file step, of whatever kind, so steps becomes the number of
    // places where the save can be cut off.
    d.files.before_step = [&](FileStep) { ++steps; };
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned);
    // Taken off before the desk goes, so that file steps made while closing are not counted as
    // part of the save.
    d.files.before_step = nullptr;
  }
  // With a hook that is not called, the loop below would have nothing to do and the test would
  // pass without testing.
  ASSERT_GT(steps, 40);
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("killed before step " + std::to_string(k));
    Desk d;
    LoadMovedIndex(d);
    // The child starts with a copy of the loaded index in memory but works on the same folder as
    // the parent, which looks at the result afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int step = 0;
      d.files.before_step = [&](FileStep) {
        // Ends the child before its kth step is carried out. _exit runs no destructors, so the
        // temporary files stay as a kill would leave them, and the folder is not removed under the
        // parent.
        if (++step == k) _exit(kKilled);
      };
      d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); });
      // The child must not return from the test: it would go on with the remaining tests and its
      // desk would delete the shared folder.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Each k up to steps must really be reached; a 0 here would mean that the save took fewer
    // steps than were counted.
    ASSERT_EQ(WEXITSTATUS(status), kKilled);
    // The next start: the prompt proposes the same name.
    d.index_files.Close();
    Desk next;
    // The next desk has a folder of its own, but opens the index in the killed one's. The parent
    // closed its copy above, or the index would count as open in another trainer.
    next.index_files.name = d.index_files.name;
    next.s.Press(key::kEnter);
    ASSERT_EQ(next.s.Run([&] { ChooseCardIndex(next.ui, next.index, next.index_files, true); }),
              Session::kReturned);
    const bool old = IndexIs(d, OldStackBytes);
    EXPECT_TRUE(old || IndexIs(d, NewStackBytes));
    // Either index gives stack n its n + 2 cards. The current card tells which was loaded: "Frage
    // 1" for the old stack 0, "Frage 0" for the new.
    for (int n = 0; n < kStackCount; ++n) {
      EXPECT_EQ(next.index.stacks[n]->size, n + 2);
      // The current card is the one the old file or the new one ends with.
      EXPECT_EQ(HeapTextView(next.index.stacks[n]->current->question),
                "Frage " + std::to_string(old ? n + 1 : 0));
    }
    EXPECT_EQ(d.dir.Names(), StackFileNamesAndLock());
  }
}

TEST_F(CardIndexFilesTest, AWriteErrorNamesTheStackAndWhyAndTheProgramGoesOn) {
  struct Case {
    int code;
    const char* why;
  };
  // Three codes have a sentence of their own. EIO stands for the rest, which are shown by number.
  for (const Case& c :
       {Case{ENOSPC, "Der Datentr\x84ger ist voll."},
        Case{EDQUOT, "Der zugeteilte Platz auf dem Datentr\x84ger ist aufgebraucht."},
        Case{EFBIG, "Die Datei w\x81rde zu gro\xE1."}, Case{EIO, "Fehler 5."}}) {
    Desk d;
    LoadMovedIndex(d);
    // The stacks go out in order, and each of these files is short enough for one write, so the
    // third write is the one of stack 2.
    d.files.FailAt(FileStep::kWrite, 3, c.code);  // stack 2
    d.s.Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned)
        << c.code;
    EXPECT_TRUE(d.s.terminal.Exhausted());
    EXPECT_NE(d.MessageText().find("Stapel 2 wurde nicht gespeichert (" + d.File(2) +
                                   "): " + c.why + " Keine Datei wurde ge\x84ndert."),
              std::string::npos)
        << d.MessageText();
    EXPECT_TRUE(IndexIs(d, OldStackBytes)) << c.code;
    // The temporaries of stacks 0 and 1 were complete when stack 2 failed. They must be gone as
    // well.
    EXPECT_EQ(d.FileNames(), StackFileNames()) << c.code;
  }
}

// A small file system of its own, where the disk really fills up; needs the
// right to mount.
class SmallDisk {
 public:
  // Makes the mount point and tries to mount 256 KB of memory there. The shell's complaint is
  // dropped because a refusal is expected where the rights are missing; the caller has to ask
  // mounted() before using path().
  SmallDisk() {
    std::filesystem::create_directory(mount_point_);
    const std::string command =
        "mount -t tmpfs -o size=256k kiv-test " + mount_point_ + " 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
  }
  // The body runs before the members are destroyed, so the file system is unmounted before dir_
  // removes the folder it is mounted in.
  ~SmallDisk() {
    if (mounted_ && std::system(("umount " + mount_point_).c_str()) != 0)
      ADD_FAILURE() << "cannot unmount " << mount_point_;
  }
  // A copy would unmount the same place a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return mount_point_; }

 private:
  // Must stay before mount_point_, whose initialiser uses it; members are initialised in the order
  // of their declaration.
  TempFolder dir_;
  std::string mount_point_ = dir_ / "disk";
  bool mounted_ = false;
};

TEST_F(CardIndexFilesTest, AFullDiskKeepsTheOldFilesUntilThereIsRoomAgain) {
  SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  index_files.name.Assign(disk.path() + "/dp");
  // Lines of 16 bytes up to 60,000. With the filler's 150,000 that leaves about 52,000 of the
  // 262,144 bytes: too little for a second copy of the stack file, which a save needs beside the
  // old one.
  std::string old;
  while (old.size() < 60'000) old += "Frage\tAntwort\t\r\n";
  WriteBytes(File(6), old);
  WriteBytes(disk.path() + "/filler", std::string(150'000, 'x'));
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  MakeCard(*index.stacks[6], "neu", "new", "");
  s.Press(key::kEnter);
  // Starts as true so that the false checked below can come only from the save. The second save
  // starts from false for the same reason.
  bool saved = true;
  ASSERT_EQ(s.Run([&] { saved = SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  EXPECT_FALSE(saved);
  EXPECT_NE(MessageText().find("Stapel 6 wurde nicht gespeichert (" + File(6) +
                               "): Der Datentr\x84ger ist voll."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(ReadBytes(File(6)), old);
  std::filesystem::remove(disk.path() + "/filler");
  ASSERT_EQ(s.Run([&] { saved = SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  EXPECT_TRUE(saved);
  // Once the filler is gone the same cards are saved, the new one last. It was kept in memory
  // through the failed attempt.
  EXPECT_EQ(ReadBytes(File(6)), old + "neu\tnew\t\r\n");
  // disk is a local variable and goes before the fixture's index_files. A file still open on the
  // mount would keep umount from succeeding.
  index_files.Close();  // before the disk goes
}

TEST_F(CardIndexFilesTest, AFileThatCannotBeWrittenIsAskedForByName) {
  // What a link may lead to that a save must not replace lies apart.
  TempFolder elsewhere;
  const std::string fifo = elsewhere / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = elsewhere / "null";
  // Making a device takes rights that a test run may not have. Without them its case is left out,
  // and the count at the end expects one name fewer.
  const bool devices = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  struct Case {
    const char* what;
    int code;
  };
  for (const Case& c : {Case{"read-only file", EACCES}, Case{"folder in its place", EISDIR},
                        Case{"folder without write permission", EACCES},
                        Case{"link to a FIFO", kNotAFile}, Case{"link to a device", kNotAFile}}) {
    const std::string what = c.what;
    if (what == "link to a device" && !devices) continue;  // mknod needs root
    Desk d;
    WriteBytes(d.File(0), "q\ta\t\r\n");
    // The refusal comes from the file services and not from permission bits, which would not stop
    // a run as root.
    if (what == "read-only file") d.files.refused = {d.File(0)};
    if (what == "folder without write permission") d.files.refused = {d.dir.path()};
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned) << c.what;
    // Put there once the index is open: at load it would have been reported.
    if (what == "folder in its place") {
      std::filesystem::remove(d.File(0));
      std::filesystem::create_directory(d.File(0));
    }
    if (what.starts_with("link")) {
      std::filesystem::remove(d.File(0));
      // The stack file itself becomes a link, and a save writes through links. It must not do so
      // when the target is not a plain file.
      std::filesystem::create_symlink(what == "link to a FIFO" ? fifo : device, d.File(0));
    }
    // As if it had been so when loaded: no change to ask about.
    StampStackFile(d.files, d.index_files, 0);
    // The question waits for a name.
    EXPECT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), kScriptExhausted)
        << c.what;
    const std::string screen = d.ScreenText();
    // The literal is split after \x99, the Ö, because the f of "ffnen" is a hex digit.
    EXPECT_NE(screen.find("Fehler " + std::to_string(c.code) +
                          " beim \x99"
                          "ffnen von Datei " +
                          d.File(0)),
              std::string::npos)
        << c.what << "\n"
        << screen;
    EXPECT_NE(screen.find("Ausgabe-Datei-Name"), std::string::npos) << c.what;
    EXPECT_EQ(d.s.Tones(), (std::vector<unsigned>{tone::kFileErrorHigh, tone::kFileErrorLow}))
        << c.what;
    // In these two cases the plain file is still in place and must be untouched. In the others a
    // folder or a link has taken its place.
    if (what == "read-only file" || what == "folder without write permission") {
      EXPECT_EQ(ReadBytes(d.File(0)), "q\ta\t\r\n") << c.what;
    }
    // The entry that stood in the way is the only one: no temporary file is left after the refused
    // save.
    EXPECT_EQ(d.FileNames().size(), 1u) << c.what;
  }
  // The link's targets are still a FIFO and a device, and nothing new lies beside them.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  if (devices) {
    EXPECT_TRUE(std::filesystem::is_character_file(device));
  }
  EXPECT_EQ(elsewhere.Names().size(), devices ? 2u : 1u);
}

TEST_F(CardIndexFilesTest, EscAtTheOutputNameTellsWhichStackWasNotSaved) {
  for (int n = 0; n < kStackCount; ++n) WriteBytes(File(n), OldStackBytes(n));
  // The load still reads this file; the refusal is felt only when the save wants to replace it.
  files.refused = {File(3)};
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  for (auto& stack : index.stacks) NextCard(*stack);
  // Esc answers the question for another output name and gives the save up; Return closes the box
  // that follows.
  s.Press({key::kEsc, key::kEnter});
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  // 13 is the number of EACCES on Linux. It has no sentence of its own, so the box shows the
  // number.
  EXPECT_NE(MessageText().find("Stapel 3 wurde nicht gespeichert (" + File(3) +
                               "): Fehler 13. Keine Datei wurde ge\x84ndert."),
            std::string::npos)
      << MessageText();
  // The stacks before and after it stay as well: a card that moved between
  // them would otherwise be doubled or lost.
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(ReadBytes(File(n)), OldStackBytes(n)) << n;
  EXPECT_EQ(FileNames(), StackFileNames());
}

// A card is checked against the reader's rules before it is written, since a file that reads back
// differently would lose cards without a word.
TEST_F(CardIndexFilesTest, ACardThatWouldNotReadBackKeepsTheIndexUnsaved) {
  struct Case {
    const char* what;
    std::string q, a, r;
    const char* shown;  // the question as the box names it
  };
  // What would come back: 200 + 60 characters and two TABs make 262, so the line would be cut at
  // 255. A TAB in the answer would turn the b into the remark. A CR would end the line and make s
  // a card of its own. A Ctrl-Z would end the file there, with the cards after it.
  for (const Case& c : {Case{"over 255", std::string(200, 'q'), std::string(60, 'a'), "",
                             "qqqqqqqqqqqqqqqqqqqq...\""},
                        Case{"TAB in the answer", "q", "a\tb", "", "\"q\""},
                        Case{"CR in the remark", "q", "a", "r\rs", "\"q\""},
                        Case{"Ctrl-Z in the question", "q\x1A", "a", "", "\"q\x1A\""}}) {
    Desk d;
    WriteBytes(d.File(1), "alt\told\t\r\n");
    WriteBytes(d.File(2), "");
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    MakeCard(*d.index.stacks[1], c.q, c.a, c.r);
    MakeCard(*d.index.stacks[2], "gut", "good", "");
    d.s.Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), Session::kReturned)
        << c.what;
    EXPECT_TRUE(d.s.terminal.Exhausted()) << c.what;
    const std::string box = d.MessageText();
    EXPECT_NE(box.find("Stapel 1 wurde nicht gespeichert"), std::string::npos) << c.what;
    EXPECT_NE(box.find(c.shown), std::string::npos) << c.what << "\n" << box;
    EXPECT_NE(box.find("Keine Datei wurde ge\x84ndert."), std::string::npos) << c.what;
    EXPECT_EQ(ReadBytes(d.File(1)), "alt\told\t\r\n") << c.what;
    // Stack 2 has a good card waiting, but it is not written either: one bad card holds back the
    // whole index.
    EXPECT_EQ(ReadBytes(d.File(2)), "") << c.what;
    EXPECT_EQ(d.FileNames(), (Strings{"dp-1.kiv", "dp-2.kiv"})) << c.what;
    // The refused card stays in memory, where the learner can still correct it.
    EXPECT_EQ(d.index.stacks[1]->size, 2) << c.what;
  }
}

// Another program (an editor, a sync tool) writes a stack file while the
// index is open, as a new file in its place.
void ChangeElsewhere(const std::string& path, std::string_view bytes) {
  // The bytes go to a file of another name first. The rename then puts a different file under the
  // old name, which a check has to notice as well as a rewrite in place.
  WriteBytes(path + ".editor", bytes);
  std::filesystem::rename(path + ".editor", path);
}

TEST_F(CardIndexFilesTest, AStackFileChangedElsewhereIsReplacedOnlyWhenTheLearnerSaysSo) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool saved;
  };
  // Return takes the answer that is proposed, which is no: the other program's version is not
  // replaced by a careless key.
  const Case cases[] = {
      {"Return takes the proposal: no", {key::kEnter}, false},
      {"n", {Key::Char('n')}, false},
      {"j", {Key::Char('j')}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk d;
    WriteBytes(d.File(0), "Hund\tdog\t\r\n");
    WriteBytes(d.File(1), "Katze\tcat\t\r\n");
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    // Only stack 1 changes in memory while stack 0 changes on disk, so a refusal has to protect
    // the file of one stack and hold back the other.
    MakeCard(*d.index.stacks[1], "neu", "new", "");
    ChangeElsewhere(d.File(0), "Hund\tdog\tvom Editor\r\n");
    // The question waits, naming the file.
    EXPECT_EQ(d.s.Run([&] { SaveCardIndex(d.ui, d.index, d.index_files); }), kScriptExhausted);
    EXPECT_NE(d.MessageText().find("Die Datei dp-0.kiv wurde seit dem Laden von einem anderen "
                                   "Programm ge\x84ndert. Trotzdem speichern? Die andere Fassung "
                                   "bleibt dann als dp-0.kiv.orig erhalten."),
              std::string::npos)
        << d.MessageText();
    for (const Key k : c.keys) d.s.Press(k);
    // Starts as the opposite of what is expected, so the check fails if the save does not set it.
    bool saved = !c.saved;
    ASSERT_EQ(d.s.Run([&] { saved = SaveCardIndex(d.ui, d.index, d.index_files); }),
              Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());
    EXPECT_EQ(saved, c.saved);
    if (!c.saved) {
      // Nothing written at all.
      EXPECT_EQ(ReadBytes(d.File(0)), "Hund\tdog\tvom Editor\r\n");
      // A no stops the whole save: the new card of stack 1 is not on disk, although its file was
      // not in dispute.
      EXPECT_EQ(ReadBytes(d.File(1)), "Katze\tcat\t\r\n");
      EXPECT_EQ(d.FileNames(), (Strings{"dp-0.kiv", "dp-1.kiv"}));
      continue;
    }
    // Neither version is lost: the other one stays beside, as a cut file's
    // old bytes do.
    EXPECT_EQ(ReadBytes(d.File(0)), "Hund\tdog\t\r\n");
    EXPECT_EQ(ReadBytes(d.File(0) + ".orig"), "Hund\tdog\tvom Editor\r\n");
    EXPECT_EQ(ReadBytes(d.File(1)), "Katze\tcat\t\r\nneu\tnew\t\r\n");
    // The next save finds the file as it left it and asks nothing.
    ASSERT_EQ(d.s.Run([&] { saved = SaveCardIndex(d.ui, d.index, d.index_files); }),
              Session::kReturned);
    EXPECT_TRUE(saved);
  }
}

TEST_F(CardIndexFilesTest, AStackFileMadeOrRemovedElsewhereCountsAsChanged) {
  // Being there or not is part of what is remembered at load. A file that appears would otherwise
  // be overwritten unasked, and one that vanished would be made again unasked.
  for (const bool made : {true, false}) {
    Desk d;
    if (!made) WriteBytes(d.File(2), "Hund\tdog\t\r\n");
    ASSERT_EQ(d.s.Run([&] { d.LoadAll(); }), Session::kReturned);
    if (made) {
      ChangeElsewhere(d.File(2), "Maus\tmouse\t\r\n");
    } else {
      std::filesystem::remove(d.File(2));
    }
    d.s.Press(key::kEnter);
    bool saved = true;
    ASSERT_EQ(d.s.Run([&] { saved = SaveCardIndex(d.ui, d.index, d.index_files); }),
              Session::kReturned);
    EXPECT_FALSE(saved) << made;
    // After the no, the made file is left alone and the removed one is not brought back.
    EXPECT_EQ(d.FileNames(), made ? Strings{"dp-2.kiv"} : Strings{}) << made;
  }
}

TEST_F(CardIndexFilesTest, AFolderOrALinkLoopInPlaceOfAStackFileIsReportedAtLoad) {
  struct Case {
    const char* what;
    int code;
  };
  for (const Case& c : {Case{"folder", EISDIR}, Case{"link loop", ELOOP}}) {
    Desk d;
    if (c.code == EISDIR) {
      std::filesystem::create_directory(d.File(4));
    } else {
      // A link that points to itself, so following it ends in ELOOP.
      std::filesystem::create_symlink(d.File(4), d.File(4));
    }
    d.s.Press(key::kEsc);  // at the question for another name
    // Esc at the question ends the program with the code of the failed opening. A missing file is
    // an empty stack, but an entry that cannot be read must not pass for one: the next save would
    // replace it.
    EXPECT_EQ(d.s.Run([&] { d.LoadAll(); }), c.code) << c.what;
    const std::string screen = d.ScreenText();
    EXPECT_NE(screen.find("Fehler " + std::to_string(c.code) +
                          " beim \x99"
                          "ffnen von Datei " +
                          d.File(4)),
              std::string::npos)
        << c.what << "\n"
        << screen;
    EXPECT_NE(screen.find("Eingabe-Datei-Name"), std::string::npos) << c.what;
  }
}

TEST_F(CardIndexFilesTest, AFifoOrADeviceInPlaceOfAStackFileIsReportedAndNotRead) {
  TempFolder elsewhere;
  const std::string fifo = elsewhere / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string target;  // a link to it stands in place of the stack file; empty: a FIFO itself
  };
  // Opening a FIFO to read waits for a writer, and /dev/zero has no end, so a load that went ahead
  // with either would hang. They are tried directly and through a link.
  std::vector<Case> cases = {
      {"FIFO", ""}, {"link to a FIFO", fifo}, {"link to /dev/zero", "/dev/zero"}};
  const std::string device = elsewhere / "zero";
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0)
    cases.push_back({"device", device});
  for (const Case& c : cases) {
    Desk d;
    if (c.target.empty()) {
      ASSERT_EQ(::mkfifo(d.File(2).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(c.target, d.File(2));
    }
    d.s.Press(key::kEsc);  // at the question for another name
    // kNotAFile stands in for a system error number here: such an entry can be opened, so the
    // system itself reports nothing wrong.
    EXPECT_EQ(d.s.Run([&] { d.LoadAll(); }), kNotAFile) << c.what;
    const std::string screen = d.ScreenText();
    EXPECT_NE(screen.find("Fehler " + std::to_string(kNotAFile) +
                          " beim \x99"
                          "ffnen von Datei " +
                          d.File(2)),
              std::string::npos)
        << c.what << "\n"
        << screen;
    EXPECT_NE(screen.find("Eingabe-Datei-Name"), std::string::npos) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(CardIndexFilesTest, ASecondTrainerOnTheSameIndexIsToldAndAskedForAnotherName) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  WriteBytes(dir / "en-0.kiv", "Haus\thouse\t\r\n");
  s.Press(key::kEnter);
  // From here the first trainer holds the lock, and keeps it while the second one starts.
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);

  // Has a folder of its own, but takes the first desk's index name, so both want the same lock.
  Desk second;
  second.index_files.name = index_files.name;
  second.s.Press(key::kEnter);  // the same name
  second.s.Press(key::kEnter);  // the box
  second.s.Type(dir / "en").Press(key::kEnter);
  ASSERT_EQ(
      second.s.Run([&] { ChooseCardIndex(second.ui, second.index, second.index_files, true); }),
      Session::kReturned);
  EXPECT_TRUE(second.s.terminal.Exhausted());
  // Taking the 6 characters of "-0.kiv" off the stack file's path leaves the index name as the box
  // shows it.
  EXPECT_NE(second.MessageText().find("Die Kartei " + File(0).substr(0, File(0).size() - 6) +
                                      " ist gerade in einem anderen KIV ge\x94"
                                      "ffnet."),
            std::string::npos)
      << second.MessageText();
  EXPECT_EQ(HeapTextView(second.index.stacks[0]->current->question), "Haus");
  // The refused trainer has not disturbed the cards that the first one has loaded.
  EXPECT_EQ(HeapTextView(index.stacks[0]->current->question), "Hund");

  // Once the first trainer has switched to another index, the second may
  // have this one.
  s.Type(dir / "fr").Press(key::kEnter);
  // Switching gives up the lock on dp. No fr files exist, so the first trainer goes on with seven
  // empty stacks.
  ASSERT_EQ(s.Run([&] { SwitchCardIndex(ui, index, index_files); }), Session::kReturned);
  second.s.Type(dir / "dp").Press(key::kEnter);
  ASSERT_EQ(second.s.Run([&] { SwitchCardIndex(second.ui, second.index, second.index_files); }),
            Session::kReturned);
  EXPECT_TRUE(second.s.terminal.Exhausted());
  EXPECT_EQ(HeapTextView(second.index.stacks[0]->current->question), "Hund");
  // Each trainer holds the lock of the index it has open, and no other.
  EXPECT_EQ(dir.Names(), (Strings{"dp-0.kiv", "dp.kiv-lock", "en-0.kiv", "fr.kiv-lock"}));
}

// The lock's name is taken by something that a trainer would not have put there. It is treated
// like a lock in use: box, then the question for another name.
TEST_F(CardIndexFilesTest, ALockThatIsNoPlainFileCountsAsHeld) {
  for (const char* what : {"folder", "FIFO", "link"}) {
    SCOPED_TRACE(what);
    Desk d;
    WriteBytes(d.File(0), "Hund\tdog\t\r\n");
    WriteBytes(d.dir / "en-0.kiv", "Haus\thouse\t\r\n");
    const std::string lock = d.dir / "dp.kiv-lock";
    // what is a const char*, so one side is made a std::string; comparing two pointers would not
    // compare the texts.
    if (what == std::string("folder")) std::filesystem::create_directory(lock);
    if (what == std::string("FIFO")) {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    }
    // This lock leads to a stack file. Opening it through the link could write into the cards, so
    // the bytes of dp-0.kiv are checked at the end.
    if (what == std::string("link")) std::filesystem::create_symlink(d.File(0), lock);
    d.s.Press(key::kEnter);  // the proposed name
    d.s.Press(key::kEnter);  // the box
    d.s.Type(d.dir / "en").Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, d.index_files, true); }),
              Session::kReturned);
    EXPECT_TRUE(d.s.terminal.Exhausted());
    EXPECT_NE(d.MessageText().find("ist gerade in einem anderen KIV ge\x94"
                                   "ffnet."),
              std::string::npos)
        << d.MessageText();
    EXPECT_EQ(HeapTextView(d.index.stacks[0]->current->question), "Haus");
    EXPECT_EQ(ReadBytes(d.dir / "dp-0.kiv"), "Hund\tdog\t\r\n");
  }
}

TEST_F(CardIndexFilesTest, AStackFileLinkOfAnotherUserIsToldAndAnotherNameAsked) {
  TempFolder home;
  WriteBytes(home / "bashrc", "export A=1\n");
  WriteBytes(dir / "en-0.kiv", "Haus\thouse\t\r\n");
  std::filesystem::create_symlink(home / "bashrc", File(4));
  // lchown changes the owner of the link itself and not of the file it leads to. Giving it to
  // another user needs the right to do so.
  ASSERT_EQ(::lchown(File(4).c_str(), ::geteuid() + 1, ::getegid()), 0);
  s.Press(key::kEnter);  // the name
  s.Press(key::kEnter);  // the box
  s.Type(dir / "en").Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("dp-4.kiv ist eine Verkn\x81pfung eines anderen Benutzers."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(HeapTextView(index.stacks[0]->current->question), "Haus");
  // A save writes through links, so opening the index would have put this file within reach of the
  // next save.
  EXPECT_EQ(ReadBytes(home / "bashrc"), "export A=1\n");
}

TEST_F(CardIndexFilesTest, AFolderWhereNoFileCanBeMadeOpensWithoutALockAndSaysSoOnce) {
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  // The lock cannot be created, as in a folder without write permission. The index opens all the
  // same, so that its cards can be learnt; the second Return is for the one box about it.
  files.no_lock_file = true;
  s.Press(key::kEnter);  // the name
  s.Press(key::kEnter);  // the box
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("ohne Sperre ge\x94"
                               "ffnet."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(HeapTextView(index.stacks[0]->current->question), "Hund");
}

TEST_F(CardIndexFilesTest, APlantedSaveRecordIsSetAsideAndTold) {
  TempFolder home;
  WriteBytes(home / "thesis.tex", "thesis");
  WriteBytes(File(0), "Hund\tdog\t\r\n");
  WriteBytes(dir / "x", "planted");
  // The record names a file in another folder as one to be replaced by x. Carried out, it would
  // overwrite a file that has nothing to do with the index.
  WriteBytes(dir / "dp.kiv-save", RecordBytes({{dir / "x", home / "thesis.tex"}}));
  s.Press(key::kEnter);  // the name
  s.Press(key::kEnter);  // the box
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  EXPECT_TRUE(s.terminal.Exhausted());
  EXPECT_NE(MessageText().find("Die Datei dp.kiv-save nennt nicht nur Dateien der Kartei und "
                               "wurde nicht ausgef\x81hrt; sie hei\xE1t jetzt "
                               "dp.kiv-save.bad."),
            std::string::npos)
      << MessageText();
  EXPECT_EQ(ReadBytes(home / "thesis.tex"), "thesis");
  // The record is renamed, not deleted, and x is still there: nothing in it was carried out, not
  // even in part.
  EXPECT_EQ(dir.Names(), (Strings{"dp-0.kiv", "dp.kiv-lock", "dp.kiv-save.bad", "x"}));
  // One planted while the index is open is set aside at the next save.
  WriteBytes(dir / "dp.kiv-save", RecordBytes({{dir / "x", home / "thesis.tex"}}));
  s.Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  // .bad is taken by the first record, so the second gets a number. A save looks for a record too,
  // not just the opening.
  EXPECT_NE(MessageText().find("dp.kiv-save.bad-2."), std::string::npos) << MessageText();
  EXPECT_EQ(ReadBytes(home / "thesis.tex"), "thesis");
  EXPECT_EQ(ReadBytes(File(0)), "Hund\tdog\t\r\n");
}

TEST_F(CardIndexFilesTest, AFolderDeletedWhileTheIndexIsOpenIsNamedByItsOwnPath) {
  const std::filesystem::path start = std::filesystem::current_path();
  const std::string folder = dir / "kartei";
  std::filesystem::create_directory(folder);
  // The current directory belongs to the whole process, so the test has to put back the one it
  // started in, kept in start.
  std::filesystem::current_path(folder);
  // A relative name. Once the folder is gone the system can no longer tell its path, so the full
  // name must have been worked out while it still existed.
  index_files.name = "dp";
  s.Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  std::filesystem::remove_all(folder);
  // The question for another name waits.
  EXPECT_EQ(s.Run([&] { SaveCardIndex(ui, index, index_files); }), kScriptExhausted);
  std::filesystem::current_path(start);
  // The message's start has scrolled away; its end names the folder.
  EXPECT_NE(ScreenText().find("/kartei/dp-0.kiv "), std::string::npos) << ScreenText();
}

TEST_F(CardIndexFilesTest, ChoosingShowsThePromptWithTheNameProposed) {
  index_files.name = "dp";
  EXPECT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), kScriptExhausted);
  EXPECT_NE(s.Row(5).find(" Eingabedateien "), std::string::npos) << s.Row(5);
  EXPECT_EQ(s.Text(6, 2, 29), "Gib den Namen der Kartei ein.");
  EXPECT_EQ(s.Text(7, 2, 36),
            "(\x9A"
            "blicherweise die Anfangsbuchstaben");
  EXPECT_EQ(s.Text(8, 2, 20), "der beiden Sprachen)");
  EXPECT_EQ(s.Text(9, 2, 2), "dp");
  // The proposal stands in the accent colour until it is edited, which shows that typing will
  // replace it.
  EXPECT_EQ(s.Attr(9, 2), s.tk().windows.work.accent);
}

TEST_F(CardIndexFilesTest, ATypedNameLoadsItsStacksAndShowsInTheBanner) {
  const std::string en = dir / "en";
  WriteBytes(StackFileName(en, 0), "q\ta\t\r\n");
  WriteBytes(StackFileName(en, 6), "q1\ta\t\r\nq2\ta\t\r\n");
  WriteBytes(File(0), "dp\tdp\t\r\n");
  s.tk().editor.replace_initial_text = false;  // as the start-up leaves it
  // Typed over the proposal without deleting it first. The name that comes out is exactly en, with
  // no "dp" in front.
  s.Type(en).Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  EXPECT_EQ(index_files.name.view(), en);
  EXPECT_EQ(Cards(*index.stacks[0]), Strings{"q|a|"});
  EXPECT_EQ(index.stacks[6]->size, 2);
  // The folder also has a dp-0.kiv, which shows in none of the stacks: just the files of the typed
  // name are loaded.
  for (int n = 1; n < 6; ++n) EXPECT_EQ(index.stacks[n]->size, 0) << n;
  for (int n = 0; n < kStackCount; ++n) EXPECT_EQ(index.stacks[n]->number, n) << n;
  EXPECT_EQ(s.Text(2, 2, 8 + static_cast<int>(en.size())), "Kartei: " + en);
  EXPECT_EQ(s.Attr(2, 2), s.tk().windows.banner.normal);
  // "Kartei: " takes 8 columns from column 2, so the name and its highlight begin at column 10.
  EXPECT_EQ(s.Attr(2, 10), s.tk().windows.banner.highlight);
  // The prompt needs the setting on to have the proposal replaced, and has to leave it off for the
  // editors that come after.
  EXPECT_FALSE(s.tk().editor.replace_initial_text);
}

// An index name of the given length, its folder included.
std::string NameOfLength(const TempFolder& dir, std::size_t length) {
  const std::string folder = dir.path() + "/";
  // length must be more than the folder and its slash take, as the unsigned difference would wrap
  // otherwise. With a folder part of 20 and length 73 it adds 53 n.
  return folder + std::string(length - folder.size(), 'n');
}

TEST(CardIndexFilesNames, ANameThatTheFileNamesWouldCutIsAskedForAgain) {
  // The file dialog takes 79 characters, so the index name may have 73.
  for (std::size_t refused : {74u, 78u, 100u}) {
    SCOPED_TRACE(refused);
    Desk d;
    const std::string fits = NameOfLength(d.dir, 73);
    const std::string too_long = NameOfLength(d.dir, refused);
    // The longer name begins with the one that fits. Cut to 73 characters instead of refused, it
    // would find this file and load it.
    WriteBytes(StackFileName(fits, 0), "q\ta\t\r\n");
    d.index_files.name = "dp";
    d.s.Type(too_long).Press(key::kEnter);
    EXPECT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, d.index_files, true); }),
              kScriptExhausted);
    EXPECT_EQ(d.s.Text(10, 2, 45),
              "Der Name darf h\x94"
              "chstens 73 Zeichen lang sein.");
    EXPECT_EQ(d.s.Attr(10, 2), d.s.tk().colours.error);
    // Asked again below, with the refused name to shorten.
    EXPECT_EQ(d.s.Cursor().row, 11);
    EXPECT_EQ(d.s.Text(11, 2, 10), too_long.substr(0, 10));
    // The refused name has not been taken over; the index still has the name from before the
    // prompt.
    EXPECT_EQ(d.index_files.name.view(), "dp");

    d.s.Type(fits).Press(key::kEnter);
    ASSERT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, d.index_files, true); }),
              Session::kReturned);
    EXPECT_EQ(d.index_files.name.view(), fits);
    EXPECT_EQ(Cards(*d.index.stacks[0]), Strings{"q|a|"});
    // The stack file and the lock on the index: nothing made under a cut name.
    EXPECT_EQ(d.dir.Names(), (Strings{fits.substr(d.dir.path().size() + 1) + "-0.kiv",
                                      fits.substr(d.dir.path().size() + 1) + ".kiv-lock"}));
  }
  // Esc at the question asked again keeps the name of before.
  Desk d;
  d.s.Type(NameOfLength(d.dir, 74)).Press({key::kEnter, key::kEsc});
  // With false as the last argument Esc goes back to the name of before and returns. With true, at
  // the program's first prompt, it ends the program.
  ASSERT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, d.index_files, false); }),
            Session::kReturned);
  EXPECT_EQ(d.index_files.name.view(), d.dir / "dp");
}

TEST(CardIndexFilesNames, AnEmptyNameIsAskedForAgain) {
  Desk d;
  // One Backspace clears the whole proposal as long as it is untouched, so Return enters an empty
  // name.
  d.s.Press({key::kBackspace, key::kEnter});  // the untouched name cleared
  EXPECT_EQ(d.s.Run([&] { ChooseCardIndex(d.ui, d.index, d.index_files, true); }),
            kScriptExhausted);
  EXPECT_EQ(d.s.Text(10, 2, 31), "Der Name darf nicht leer sein. ");
  EXPECT_EQ(d.s.Attr(10, 2), d.s.tk().colours.error);
  EXPECT_EQ(d.s.Cursor().row, 11);
  EXPECT_EQ(d.index_files.name.view(), d.dir / "dp");
  // An empty name would have given files called "-0.kiv". The name is checked before anything is
  // opened.
  EXPECT_TRUE(d.dir.Names().empty());  // neither a lock nor a stack file
}

TEST_F(CardIndexFilesTest, FileNamesAreUtf8OnDisk) {
  // "Übung" typed in code page 437 finds the file that a UTF-8 system names
  // "Übung-0.kiv", and saving writes the seven files under such names.
  const std::string utf8 = dir /
                           "\xC3\x9C"
                           "bung";
  WriteBytes(utf8 + "-0.kiv", "Haus\thouse\t\r\n");
  const std::string typed = dir /
                            "\x9A"
                            "bung";
  s.Type(typed).Press(key::kEnter);
  ASSERT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), Session::kReturned);
  EXPECT_EQ(Cards(*index.stacks[0]), Strings{"Haus|house|"});
  // The screen keeps code page 437, byte for byte as typed; just the names given to the system are
  // converted.
  EXPECT_EQ(s.Text(2, 2, 8 + static_cast<int>(typed.size())), "Kartei: " + typed);
  MakeCard(*index.stacks[1], "neu", "new", "");
  ASSERT_EQ(s.Run([&] { SaveCardIndex(ui, index, index_files); }), Session::kReturned);
  Strings names;
  for (int n = 0; n < kStackCount; ++n)
    names.push_back(
        "\xC3\x9C"
        "bung-" +
        std::to_string(n) + ".kiv");
  names.push_back(
      "\xC3\x9C"
      "bung.kiv-lock");  // the lock on the index, named alike
  // A name converted in one place and not in another would show here as a second spelling beside
  // the first.
  EXPECT_EQ(dir.Names(), names);
  EXPECT_EQ(ReadBytes(utf8 + "-1.kiv"), "neu\tnew\t\r\n");
}

TEST_F(CardIndexFilesTest, EscAtTheFirstNameEndsTheProgramWithNothingRead) {
  WriteBytes(File(0), "ohne Tabulator\r\n");
  s.Press(key::kEsc);
  // Leaving at the prompt is no error: the program ends with code 0 and an empty report.
  EXPECT_EQ(s.Run([&] { ChooseCardIndex(ui, index, index_files, true); }), 0);
  EXPECT_TRUE(s.report.empty());
  // Not empty stacks but none at all: the load had not begun, and no box came about the line
  // without TAB.
  for (const auto& stack : index.stacks) EXPECT_EQ(stack, nullptr);
  EXPECT_EQ(dir.Names(), Strings{"dp-0.kiv"});
}

TEST_F(CardIndexFilesTest, EscAfterSwitchingReloadsTheSameIndex) {
  WriteBytes(File(0), "q1\ta\t\r\nq2\ta\t\r\n");
  const std::string name(index_files.name.view());
  ASSERT_EQ(s.Run([&] { LoadAll(); }), Session::kReturned);
  DeleteCurrentCard(index, 0);
  // Leaves a deleted card, a new card and a selection, all unsaved, so that the reload has
  // something to undo in each.
  SelectCard(index, 1, MakeCard(*index.stacks[1], "neu", "new", ""));
  s.Press(key::kEsc);
  ASSERT_EQ(s.Run([&] { SwitchCardIndex(ui, index, index_files); }), Session::kReturned);
  // The selected card was in a stack that the reload has replaced, so the selection must not go on
  // pointing at it.
  EXPECT_EQ(index.selection.card, nullptr);
  EXPECT_EQ(index_files.name.view(), name);
  // The deleted card is back and the new one is gone: switching reads the files again and does not
  // save first, as the unchanged bytes below confirm.
  EXPECT_EQ(Cards(*index.stacks[0]), (Strings{"q1|a|", "q2|a|"}));
  EXPECT_EQ(index.stacks[1]->size, 0);
  EXPECT_EQ(ReadBytes(File(0)), "q1\ta\t\r\nq2\ta\t\r\n");
  EXPECT_EQ(dir.Names(), (Strings{"dp-0.kiv", "dp.kiv-lock"}));
  EXPECT_EQ(s.Text(2, 2, 8), "Kartei: ");
}

}  // namespace
}  // namespace kiv::test
