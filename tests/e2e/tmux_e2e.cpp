// The built programs on a real tty: each test starts one in a detached tmux
// session of its own (own server socket, killed at the end), types keys,
// sends signals and reads back the screen, its colours, the exit status and
// the tty modes before and after. A wrapper script in the session records
// `stty -a` before and after the run and the exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Puts the text in single quotes so that a shell takes it as one word, blanks and special
// characters included. A quote inside closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'. An empty text gives '', which still counts as an argument. Where a
// command passes through two shells, it is quoted once for each.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CommandResult {
  std::string out;
  int status = -1;  // as pclose gives it; -1 when the command could not start
};

// popen hands the command to sh and catches its standard output only; a caller that wants the
// error text as well must add 2>&1, as TmuxMayFail does. The output is read to its end before
// pclose, so a child with much to write is neither blocked nor cut off.
CommandResult Run(const std::string& command) {
  CommandResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // pclose waits for the child and gives a wait status, not the plain exit code: exit 1 arrives as
  // 256. Tmux therefore only asks whether it is 0.
  r.status = pclose(pipe);
  return r;
}

// The status is dropped, so a command that fails shows up just as missing text in the comparison
// that follows.
std::string Output(const std::string& command) {
  return Run(command).out;
}

// Binary mode keeps CR LF and code page bytes as they are. A file that does not exist yet reads as
// an empty string, which the polling in Pid counts on.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `stty -a` without its first line, which holds the speed and the size.
std::string Modes(const std::string& stty) {
  // The text kept starts with the line break itself. Without one, find gives npos; min turns that
  // into the size, so the result is empty, where substr would throw for npos.
  return stty.substr(std::min(stty.find('\n'), stty.size()));
}

// Polls until the condition holds; gives up after ten seconds so that a
// broken program fails the test instead of hanging it.
template <class Condition>
bool Eventually(Condition condition) {
  // The steady clock does not jump when the system time is set. The condition is called many
  // times, so it must be harmless to repeat.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One more look after the deadline, in case the condition came true during the last sleep.
  return condition();
}

// What a run starts with besides the program.
struct TmuxRunOptions {
  // (name, bytes) put into the work folder before the program starts.
  std::vector<std::pair<std::string, std::string>> files = {};
  // Goes into the wrapper script as it stands, unquoted, after the script has unset the colour
  // variables; so it can set them again for one test. A limit such as `ulimit -f 64` is inherited
  // by the program too.
  std::string before = {};             // shell commands run just before the program
  // A shared folder outlives the run: the destructor does not remove it, so the test that made it
  // has to.
  fs::path folder = {};                // a work folder to share; empty: one of its own
  std::vector<std::string> args = {};  // the program's arguments
};

// One program in one tmux session on a server of its own. The program runs
// in a work folder, its own or one that several runs share; what the
// wrapper records lies apart from it.
class TmuxRun {
 public:
  using Options = TmuxRunOptions;

  // Writes the files and the wrapper script, then starts the session detached. It comes back
  // without waiting for the program to draw, so a test has to wait with Shows for a known text
  // before it types or sends a signal.
  TmuxRun(const std::string& program, int columns, int rows, const std::string& term,
          Options options = {}) {
    // Process id and serial number together keep runs apart, also two that are alive at once in
    // one test.
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("kiv-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    // A folder of its own lies inside dir_ and goes with it.
    work_ = options.folder.empty() ? dir_ / "work" : options.folder;
    fs::create_directories(dir_);
    fs::create_directories(work_);
    // The files must be in place before the session starts. Each stream is a temporary, closed at
    // the end of its statement, so its bytes are written out by then.
    for (const auto& [name, bytes] : options.files)
      std::ofstream(work_ / name, std::ios::binary) << bytes;
    // The inner sh writes its own process id and then becomes the program through exec, so the id
    // in `pid` is the program's and signals miss the wrapper. The order afterwards matters: the
    // modes are recorded before the status, and the status is renamed into place, so whoever sees
    // `status` finds both files complete. The final sleep keeps the pane open, so the screen can
    // still be read after the program has ended.
    std::ofstream(dir_ / "run.sh") << "ctl=" << Quote(dir_.string()) << "\n"
                                   << "stty -a > \"$ctl/stty_before\"\n"
                                   << "unset NO_COLOR KIV_COLORS ESCDELAY\n"
                                   << options.before << "\n"
                                   << "program=$1; shift\n"
                                      "sh -c 'p=$1; shift; echo $$ > \"$p\"; exec \"$0\" \"$@\"' "
                                      "\"$program\" \"$ctl/pid\" \"$@\"\n"
                                      "code=$?\n"
                                      "stty -a > \"$ctl/stty_after\"\n"
                                      "echo $code > \"$ctl/status.tmp\" && "
                                      "mv \"$ctl/status.tmp\" \"$ctl/status\"\n"
                                      "exec sleep 600\n";
    // The paths are quoted here for the shell in the pane, and the whole command is quoted again
    // below for the shell that starts tmux. TERM is set in the command itself so that it overrides
    // what tmux would give. It goes in unquoted and must be a plain name.
    std::string command = "cd " + Quote(work_.string()) + " && TERM=" + term + " exec sh " +
                          Quote((dir_ / "run.sh").string()) + " " + Quote(program);
    for (const std::string& arg : options.args) command += " " + Quote(arg);
    // Nobody is attached to the session, so its size comes from -x and -y alone.
    Tmux("new-session -d -s e2e -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + Quote(command));
  }
  // A short form for tests that bring only files.
  TmuxRun(const std::string& program, int columns, int rows, const std::string& term,
          const std::vector<std::pair<std::string, std::string>>& files)
      : TmuxRun(program, columns, rows, term, Options{.files = files}) {}
  // The server goes first, while its socket is still there to reach it by; that also ends a
  // program or a sleep left in the pane. A server already gone is no failure here, and neither is
  // a folder that can't be removed, since a destructor must not throw.
  ~TmuxRun() {
    TmuxMayFail("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A copy would kill the same server and delete the same folder a second time.
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  std::string Screen() const { return Tmux("capture-pane -p -t e2e"); }
  // The option -e keeps the colour sequences in the text, in the form ParseCapture reads.
  std::string ScreenWithColours() const { return Tmux("capture-pane -p -e -t e2e"); }
  // Lets tmux fill in a format such as #{cursor_x}. The line break it prints after the answer is
  // cut off, so that the result can be compared with a plain "1" or "2,4".
  std::string Format(const std::string& format) const {
    std::string s = Tmux("display-message -p -t e2e " + Quote(format));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // The program draws in its own time, so the screen is read again until the text turns up. A text
  // that was there before the key proves nothing about the key; tests therefore wait for one that
  // changes, such as the probe's count.
  bool Shows(const std::string& text) const {
    return Eventually([&] { return Screen().find(text) != std::string::npos; });
  }
  // Takes tmux key names, several at a time if need be: "t t t" is three keys. They are not quoted
  // here, so a name with characters special to the shell has to bring its own quotes.
  void Keys(const std::string& keys) const { Tmux("send-keys -t e2e " + keys); }
  // With -l tmux types the text letter by letter: "Enter" would be five letters, not the key.
  void Literal(const std::string& text) const { Tmux("send-keys -t e2e -l " + Quote(text)); }
  // The tty behind the window gets the new size, and the kernel tells the program with SIGWINCH.
  void Resize(int columns, int rows) const {
    Tmux("resize-window -t e2e -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // Goes to the program alone. The wrapper must live on to record the modes and the status.
  void Signal(int sig) const { kill(Pid(), sig); }
  int Pid() const {
    int pid = 0;
    // The file may be missing, or made but still empty, when it is first looked at; both read as 0
    // and are tried again.
    Eventually([&] { return (pid = std::atoi(ReadFile(dir_ / "pid").c_str())) > 0; });
    return pid;
  }
  // Waits for the program to end. The status is the shell's: the exit code, or 128 plus the signal
  // number for a program killed by a signal. If nothing comes in time the result is empty, which
  // equals no number, so a comparison with an expected status fails.
  std::optional<int> Status() const {
    if (!Eventually([&] { return fs::exists(dir_ / "status"); })) return std::nullopt;
    return std::atoi(ReadFile(dir_ / "status").c_str());
  }
  // Written before the program starts, so it is complete once the program has shown anything.
  std::string SttyBefore() const { return Modes(ReadFile(dir_ / "stty_before")); }
  // Only to be read after Status() has returned; before that the file may be missing or half
  // written.
  std::string SttyAfter() const { return Modes(ReadFile(dir_ / "stty_after")); }
  // The modes of the session's tty (without speed and size) before and
  // after the run, and as they are now, read from outside.
  std::string SttyNow() const { return Modes(Output("stty -a -F " + Format("#{pane_tty}"))); }
  // Tells whether the pane shows the alternate screen, which a full-screen program switches to and
  // has to leave again when it ends.
  bool AlternateScreen() const { return Format("#{alternate_on}") == "1"; }
  // The work folder.
  const fs::path& Dir() const { return work_; }
  // Sends what the program writes to the terminal from now on to a file as
  // well; gives its path.
  fs::path RecordOutput() const {
    // Lies beside the script and not in the work folder, so it doesn't mix with the files a test
    // looks at.
    const fs::path out = dir_ / "output";
    // The path is quoted for the shell that runs cat, and the whole command once more for the
    // shell that runs tmux. With -O only what the program writes is passed on.
    Tmux("pipe-pane -O -t e2e " + Quote("cat > " + Quote(out.string())));
    return out;
  }

 private:
  // A tmux command that fails (no server, no session, a refused key) fails
  // the test: a run that silently did nothing must not pass.
  std::string Tmux(const std::string& args) const {
    // ADD_FAILURE marks the test as failed and goes on; an ASSERT would not compile in a method
    // that returns a value. The text in r.out includes tmux's own error message.
    const CommandResult r = TmuxMayFail(args);
    if (r.status != 0) ADD_FAILURE() << "tmux " << args << ": status " << r.status << ": " << r.out;
    return r.out;
  }
  // The socket of its own keeps the run away from a tmux the user has open, and /dev/null as the
  // configuration keeps the user's settings out.
  CommandResult TmuxMayFail(const std::string& args) const {
    // The server's socket lies in the run's directory, which goes with it.
    return Run("tmux -S " + Quote((dir_ / "tmux").string()) + " -f /dev/null " + args + " 2>&1");
  }

  // Holds the socket, the script and its records; removed by the destructor.
  fs::path dir_;
  // Inside dir_, or the shared folder from the options.
  fs::path work_;
};

// A cell of a captured pane: its character (UTF-8), the palette indices it
// is shown in, bold counted as bright for 0-7 (0x1000000 + RGB for a direct
// colour, -1 for the default), and its attributes.
struct ShownCell {
  std::string glyph;
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
};

// Reads `capture-pane -e` output back into cells.
std::vector<std::vector<ShownCell>> ParseCapture(const std::string& capture) {
  // Begins with one row and adds one for each line break, so a capture that ends in a line break
  // gives an empty row at the end.
  std::vector<std::vector<ShownCell>> rows(1);
  // Colours and attributes stay in force from cell to cell and across line breaks until a sequence
  // changes them, so they live outside the loop.
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
  // The loop itself does not advance i: a line break, a sequence and a character each take a
  // different number of bytes.
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      // A sequence runs up to its final byte, which lies between 0x40 and 0x7E; digits and
      // semicolons lie below that. In ESC [38;5;227m the search stops at the m.
      std::size_t end = i + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
      // A sequence cut off by the end of the capture has nothing after it to read.
      if (end == capture.size()) break;
      // Sequences with another final byte do not change colours and are stepped over.
      if (capture[end] == 'm') {
        std::vector<int> codes;
        // Splits at the semicolons: "1;33" gives 1 and 33. An empty parameter counts as 0.
        std::stringstream parameters(capture.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(parameters, p, ';');)
          codes.push_back(p.empty() ? 0 : std::stoi(p));
        // ESC [m has no parameters at all and means a reset, like ESC [0m.
        if (codes.empty()) codes.push_back(0);
        // The codes take effect in order, so "0;1" first resets and then switches bold on.
        for (std::size_t k = 0; k < codes.size(); ++k) {
          const int code = codes[k];
          if (code == 0) fg = bg = -1, bold = underline = reverse = false;
          if (code == 1) bold = true;
          if (code == 22) bold = false;
          if (code == 4) underline = true;
          if (code == 24) underline = false;
          if (code == 7) reverse = true;
          if (code == 27) reverse = false;
          if (code >= 30 && code <= 37) fg = code - 30;
          // The bright colours follow the eight normal ones: 93 gives 93 - 90 + 8 = 11, bright
          // yellow.
          if (code >= 90 && code <= 97) fg = code - 90 + 8;
          if (code == 39) fg = -1;
          if (code >= 40 && code <= 47) bg = code - 40;
          if (code >= 100 && code <= 107) bg = code - 100 + 8;
          if (code == 49) bg = -1;
          // 38 and 48 take the codes after them as their arguments, and k steps past these.
          // Otherwise the 4 in 38;5;4 would also be read as underline. The size check keeps a
          // short sequence from being read beyond its end.
          if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
            (code == 38 ? fg : bg) = codes[k + 2];
            k += 2;
          } else if ((code == 38 || code == 48) && k + 4 < codes.size() && codes[k + 1] == 2) {
            (code == 38 ? fg : bg) =
                0x1000000 + (codes[k + 2] << 16) + (codes[k + 3] << 8) + codes[k + 4];
            // For 38;2;255;255;85 the colour is 0x1000000 + 0xFFFF55 = 0x1FFFF55. The bit above
            // the RGB value keeps direct black, 0x1000000, apart from palette index 0.
            k += 4;
          }
        }
      }
      i = end + 1;
    } else {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so E2 95 94 becomes one cell. The
      // index in a row is therefore the screen column as long as each character is one column
      // wide, whatever its length in bytes.
      std::size_t n = 1;
      while (i + n < capture.size() && (static_cast<unsigned char>(capture[i + n]) & 0xC0) == 0x80)
        ++n;
      // A terminal with eight colours shows bright ones as bold: bold with 3 is stored as 11.
      // Indices from 8 up and the default -1 stay as they are, and bold itself is kept as well.
      rows.back().push_back({capture.substr(i, n), bold && fg >= 0 && fg < 8 ? fg + 8 : fg, bg,
                             bold, underline, reverse});
      i += n;
    }
  }
  return rows;
}

std::string ProbeBinary() {
  return KIV_PROBE_BINARY;
}

// --- The terminal layer through the probe --------------------------------

TEST(TmuxProbeTest, KeysArriveAsPcKeys) {
  // One run takes all the keys in turn. The probe's count is part of the text waited for, so a key
  // that is lost or arrives twice shifts the number and is noticed.
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  struct Case {
    std::string keys;  // send-keys arguments, or text after "-l "
    std::string shown;
  };
  // "scan" stands for an extended key, "char" for a character code. Characters beyond ASCII are
  // expected in code page 437: ä (C3 A4) as 132 and ß (C3 9F) as 225. The euro sign is not in that
  // page and is expected as scan 255.
  const Case cases[] = {
      {"F1", "scan 59"},           {"F3", "scan 61"},           {"F7", "scan 65"},
      {"F9", "scan 67"},           {"S-F3", "scan 86"},         {"S-F10", "scan 93"},
      {"C-F4", "scan 97"},         {"F12", "scan 134"},         {"Home", "scan 71"},
      {"End", "scan 79"},          {"Up", "scan 72"},           {"Down", "scan 80"},
      {"Left", "scan 75"},         {"Right", "scan 77"},        {"C-Left", "scan 115"},
      {"C-Right", "scan 116"},     {"IC", "scan 82"},           {"DC", "scan 83"},
      {"PPage", "scan 73"},        {"C-PPage", "scan 132"},     {"C-Up", "scan 141"},
      {"M-q", "scan 16"},          {"M-t", "scan 20"},          {"M-1", "scan 120"},
      {"BSpace", "char 8"},        {"Enter", "char 13"},        {"Escape", "char 27"},
      {"C-z", "char 26"},          {"Tab", "char 9"},           {"a", "char 97"},
      {"-l \xC3\xA4", "char 132"}, {"-l \xC3\x9F", "char 225"}, {"-l \xE2\x82\xAC", "scan 255"},
  };
  int count = 0;
  for (const Case& c : cases) {
    // The marker is taken off, as Literal adds the option itself and quotes the text.
    if (c.keys.starts_with("-l ")) {
      run.Literal(c.keys.substr(3));
    } else {
      run.Keys(c.keys);
    }
    ++count;
    // The blank after the number is needed: without it "char 9" would also be found in "char 97".
    // The probe writes blanks after the key, so it is there.
    EXPECT_TRUE(run.Shows("Taste " + std::to_string(count) + ": " + c.shown + " "))
        << c.keys << "\n"
        << run.Screen();
  }
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
}

// Runs the probe once for each terminal type and colour setting and compares a cell of the frame,
// of the title and of the text with the colours expected there.
TEST(TmuxProbeTest, ColoursAndCursorReachTheTerminal) {
  struct Colours {
    int fg, bg;
  };
  struct Case {
    const char* term;
    std::string before;  // the environment
    // Frame bright yellow on blue, title white on red, text grey on black.
    Colours frame, title, text;
  };
  // The probe's attributes count blue as 1 and red as 4, the terminal's palette the other way
  // round: 0x1E becomes 11 on 4, 0x4F becomes 15 on 1. In the 256-colour cube yellow is 227 = 16 +
  // 36*5 + 6*5 + 1 and blue 19 = 16 + 3, the entries close to the RGB values FFFF55 and 0000AA of
  // the third case.
  const Case cases[] = {
      // 256 colours: the fixed palette, which no theme changes.
      {"tmux-256color", "", {227, 19}, {231, 124}, {248, 16}},
      {"tmux-256color", "export KIV_COLORS=16", {11, 4}, {15, 1}, {7, 0}},
      {"tmux-256color",
       "export KIV_COLORS=rgb",
       {0x1FFFF55, 0x10000AA},
       {0x1FFFFFF, 0x1AA0000},
       {0x1AAAAAA, 0x1000000}},
      {"screen", "", {11, 4}, {15, 1}, {7, 0}},  // 8 colours, bright as bold
      {"tmux-256color", "export NO_COLOR=1", {-1, -1}, {-1, -1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    // Added to the checks below, since the line number alone doesn't tell which case failed.
    const std::string where = std::string(c.term) + " " + c.before;
    TmuxRun run(ProbeBinary(), 80, 25, c.term, {.before = c.before});
    ASSERT_TRUE(run.Shows("Taste 0: -"));
    // One capture serves all the cells, so they come from the same picture.
    const auto rows = ParseCapture(run.ScreenWithColours());
    ASSERT_GE(rows.size(), 3u);
    ASSERT_GE(rows[0].size(), 80u);
    // The corner ╔ in UTF-8; the probe puts it in the image as byte C9 of code page 437.
    EXPECT_EQ(rows[0][0].glyph, "\xE2\x95\x94") << where;
    EXPECT_EQ(rows[0][0].foreground, c.frame.fg) << where;
    EXPECT_EQ(rows[0][0].background, c.frame.bg) << where;
    // The title begins in column 3 with a blank, so its T stands in column 4, index 3.
    EXPECT_EQ(rows[0][3].glyph, "T") << where;
    EXPECT_EQ(rows[0][3].foreground, c.title.fg) << where;
    EXPECT_EQ(rows[0][3].background, c.title.bg) << where;
    // The T of "Taste", written at row 3, column 3.
    EXPECT_EQ(rows[2][2].glyph, "T") << where;
    EXPECT_EQ(rows[2][2].foreground, c.text.fg) << where;
    EXPECT_EQ(rows[2][2].background, c.text.bg) << where;
    EXPECT_EQ(rows[24][79].glyph, "\xE2\x95\x9D") << where;  // bottom-right written, no scroll
    // The probe sets column 3, row 5, counted from 1; tmux counts from 0.
    EXPECT_EQ(run.Format("#{cursor_x},#{cursor_y}"), "2,4") << where;
    if (c.frame.fg == -1) {  // without colour the title on red is reversed
      EXPECT_TRUE(rows[0][3].reverse) << where;
      EXPECT_FALSE(rows[2][2].reverse || rows[2][2].bold || rows[2][2].underline) << where;
    }
  }
}

TEST(TmuxProbeTest, RawModeWhileRunningAndTheFoundModesAfterwards) {
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  // Read from outside through the tty's own name, as the wrapper records nothing while the program
  // runs.
  const std::string raw = run.SttyNow();
  // The blank after "-echo" matters: stty also prints names such as -echonl, in which "-echo"
  // alone would be found even with echo switched on.
  for (const char* flag : {"-icanon", "-echo ", "-isig", "-ixon", "-icrnl", "-iexten"}) {
    EXPECT_NE(raw.find(flag), std::string::npos) << flag << "\n" << raw;
  }
  EXPECT_TRUE(run.AlternateScreen());
  run.Keys("C-c");
  // An ASSERT, because the modes afterwards are only worth comparing once the wrapper has recorded
  // them.
  ASSERT_EQ(run.Status(), 0);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  EXPECT_FALSE(run.AlternateScreen());
}

TEST(TmuxProbeTest, BreakKeyEndsWith255) {
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  // The inner quotes keep the backslash from the shell, as Keys passes its text on unquoted. On a
  // tty in its usual modes this key would send SIGQUIT; with -isig it reaches the probe as a key.
  run.Keys("'C-\\'");
  EXPECT_EQ(run.Status(), 255);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
}

// A signal ends its program, so each one gets a fresh run. The terminal has to be as it was found,
// and the status must still name the signal.
TEST(TmuxProbeTest, EveryWayOutRestoresTheTerminal) {
  struct Case {
    int sig;
    // SIGTERM is 15, so the shell reports 143.
    int status;  // as the shell reports it
  };
  std::vector<Case> cases = {
      {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP},   {SIGINT, 128 + SIGINT},
      {SIGQUIT, 128 + SIGQUIT}, {SIGPIPE, 128 + SIGPIPE}, {SIGSEGV, 128 + SIGSEGV},
      {SIGBUS, 128 + SIGBUS},   {SIGFPE, 128 + SIGFPE},   {SIGILL, 128 + SIGILL},
      {SIGABRT, 128 + SIGABRT},
  };
  // Every other signal whose default action ends the process.
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP,
                  SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX})
    cases.push_back({sig, 128 + sig});
  for (const Case& c : cases) {
    TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
    ASSERT_TRUE(run.Shows("Taste 0: -"));
    run.Signal(c.sig);
    EXPECT_EQ(run.Status(), c.status) << strsignal(c.sig);
    EXPECT_EQ(run.SttyAfter(), run.SttyBefore()) << strsignal(c.sig);
    EXPECT_FALSE(run.AlternateScreen()) << strsignal(c.sig);
  }
}

TEST(TmuxProbeTest, StopFromOutsideRestoresAndContinueRedraws) {
  // The program is stopped and continued with one key already counted, so there is a state that
  // the redrawn screen has to show again.
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  run.Keys("x");
  ASSERT_TRUE(run.Shows("Taste 1: char 120"));
  run.Signal(SIGTSTP);
  // The signal is handled some time after kill returns, hence the wait.
  EXPECT_TRUE(Eventually([&] { return !run.AlternateScreen(); }));
  // The program is stopped, not ended: the wrapper has recorded no modes afterwards yet, so they
  // are read from the tty directly.
  EXPECT_EQ(run.SttyNow(), run.SttyBefore());
  run.Signal(SIGCONT);
  EXPECT_TRUE(Eventually([&] { return run.AlternateScreen(); }));
  // The same count as before the stop: continuing has redrawn the screen and added no key.
  EXPECT_TRUE(run.Shows("Taste 1: char 120"));
  run.Keys("y");
  EXPECT_TRUE(run.Shows("Taste 2: char 121"));
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
}

TEST(TmuxProbeTest, ToneReturns) {
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  // Three tones in a row; only if control comes back after each does the count reach 3. 116 is the
  // code of "t".
  run.Keys("t t t");
  EXPECT_TRUE(run.Shows("Taste 3: char 116"));
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
}

// Counts the BEL bytes recorded so far. The file grows while the program runs, so a later call may
// give more.
std::size_t Bells(const fs::path& output) {
  const std::string bytes = ReadFile(output);
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\a'));
}

TEST(TmuxProbeTest, PastedKeysThatToneRingOnceAndHoldNothingUp) {
  TmuxRun run(ProbeBinary(), 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  // Recording starts after the first screen, so only what the keys cause is counted.
  const fs::path output = run.RecordOutput();
  run.Literal(std::string(3000, 't'));  // each sounds a tone
  // All 3000 keys have to be counted within the ten seconds Shows allows. At 120 ms a tone,
  // waiting for each would take 360 seconds.
  ASSERT_TRUE(run.Shows("Taste 3000: char 116")) << run.Screen();
  // A burst rings once, give or take the pieces the paste arrives in; one
  // bell a key would be 3000.
  const std::size_t burst = Bells(output);
  EXPECT_GE(burst, 1u);
  EXPECT_LE(burst, 100u);
  run.Keys("t");  // on its own again: it rings
  ASSERT_TRUE(run.Shows("Taste 3001: char 116"));
  // The bytes reach the file by way of tmux and cat, a little after the screen shows the key; so
  // the count is polled. It must grow by exactly one.
  EXPECT_TRUE(Eventually([&] { return Bells(output) == burst + 1; })) << Bells(output);
  run.Keys("C-c");  // not held up behind tones either
  EXPECT_EQ(run.Status(), 0);
}

// Starts below the 80 by 25 the program needs, so the first thing on the screen is the notice and
// not the probe's frame.
TEST(TmuxProbeTest, KeysTypedWhileTooSmallAreDropped) {
  TmuxRun run(ProbeBinary(), 70, 20, "tmux-256color");
  ASSERT_TRUE(run.Shows("mindestens 80"));
  run.Keys("a");
  run.Resize(65, 20);  // the key has come and gone by the time the notice changes
  ASSERT_TRUE(run.Shows("Dieses hat 65"));
  run.Resize(80, 25);
  // Still 0: the "a" typed under the notice was not kept for later.
  ASSERT_TRUE(run.Shows("Taste 0: -"));
  run.Keys("b");
  // 98 is "b", counted as the first key.
  EXPECT_TRUE(run.Shows("Taste 1: char 98"));
  // Too small again, this time with the program already under way.
  run.Resize(60, 25);
  EXPECT_TRUE(run.Shows("Dieses hat 60"));
  run.Keys("C-c");  // still ends the program
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
}

// --- The program and the probe alike -------------------------------------

struct Program {
  const char* name;
  std::string path;
  std::string ready;  // text on its first screen

  // googletest finds this by the argument's type and prints the name when a test fails, instead of
  // the bytes of the structure.
  friend void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }
};

class TmuxProgramTest : public testing::TestWithParam<Program> {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so a program that was not built is
  // reported by its path and not by a wait that runs out.
  void SetUp() override { ASSERT_TRUE(fs::exists(GetParam().path)) << GetParam().path; }
};

TEST_P(TmuxProgramTest, CtrlCEndsWithZeroAndTheModesAsFound) {
  TmuxRun run(GetParam().path, 80, 25, "tmux-256color");
  // The first screen has to be there before the key is sent: until the program has switched the
  // tty to raw mode, Ctrl-C would become SIGINT and the status 130 instead of 0.
  ASSERT_TRUE(run.Shows(GetParam().ready)) << run.Screen();
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  EXPECT_FALSE(run.AlternateScreen());
}

TEST_P(TmuxProgramTest, SigtermEndsIt) {
  TmuxRun run(GetParam().path, 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows(GetParam().ready)) << run.Screen();
  // The signal takes another way out than the key, yet the terminal must be left the same; only
  // the status differs, 128 + 15 = 143.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Status(), 128 + SIGTERM);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  EXPECT_FALSE(run.AlternateScreen());
}

TEST_P(TmuxProgramTest, TooSmallTerminalShowsANoticeUntilResized) {
  TmuxRun run(GetParam().path, 60, 20, "tmux-256color");
  // The text is split after \x97 because a hex escape takes in all the hex digits that follow, and
  // "25" would become part of it. The bytes C3 97 are the sign ×.
  ASSERT_TRUE(
      run.Shows("mindestens 80\xC3\x97"
                "25"))
      << run.Screen();
  EXPECT_TRUE(
      run.Shows("Dieses hat 60\xC3\x97"
                "20"));
  run.Resize(80, 25);
  EXPECT_TRUE(run.Shows(GetParam().ready)) << run.Screen();
  // The notice must be gone, not just drawn over in part.
  EXPECT_EQ(run.Screen().find("mindestens"), std::string::npos);
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
}

// Runs without tmux: input from /dev/null and both outputs into files, so none of the three is a
// terminal.
TEST_P(TmuxProgramTest, WithoutATerminalOneLineAndNoEscapes) {
  const fs::path dir = fs::temp_directory_path() / ("kiv-e2e-notty-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string command =
      "cd " + Quote(dir.string()) + " && " + Quote(GetParam().path) + " < /dev/null > out 2> err";
  // system gives a wait status like pclose, so the exit code has to be taken out of it with the
  // macros.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  const std::string err = ReadFile(dir / "err");
  EXPECT_FALSE(err.empty());
  // The first line break must be the last byte. For an empty text both sides would be npos and
  // equal, which is why emptiness is checked before.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // exactly one line
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  // The message belongs on the error output; the standard output stays empty.
  EXPECT_EQ(ReadFile(dir / "out"), "");
  fs::remove_all(dir);
}

// --- The program itself ---------------------------------------------------

class TmuxKivTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(KIV_PROGRAM_BINARY)) << KIV_PROGRAM_BINARY; }
};

// Rows of the screen with their trailing blanks removed.
std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::stringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole row is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(TmuxKivTest, BannerWindowExactly) {
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  const std::vector<std::string> lines = Lines(run.Screen());
  ASSERT_GE(lines.size(), 4u);
  // 47 bars and two corners make the window 49 columns wide. The title row fits that: "KIV =
  // Kivado" has 12 characters, and 12 + 35 = 47.
  const std::string bar = [] {
    std::string b;
    for (int i = 0; i < 47; ++i) b += "\xE2\x95\x90";  // ═
    return b;
  }();
  EXPECT_EQ(lines[0], "\xE2\x95\x94" + bar + "\xE2\x95\x97");
  EXPECT_EQ(lines[1], "\xE2\x95\x91KIV = Kivado" + std::string(35, ' ') + "\xE2\x95\x91");
  // rfind with position 0 asks whether the row begins with the text. The rest of the row, which
  // depends on the version, is left open.
  EXPECT_EQ(lines[2].rfind("\xE2\x95\x91Version 1", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "\xE2\x95\x9A" + bar + "\xE2\x95\x9D");
  const auto cells = ParseCapture(run.ScreenWithColours());
  // Light blue on blue, frame and text alike, in the fixed 256-colour
  // palette; the screen beside it black.
  for (int column : {0, 1, 20, 48}) {
    EXPECT_EQ(cells[1][column].foreground, 63) << column;
    EXPECT_EQ(cells[1][column].background, 19) << column;
  }
  // The window ends at index 48, its right frame; 49 is the first cell beside it.
  EXPECT_NE(cells[1][49].background, 19);
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
}

TEST_F(TmuxKivTest, WithoutColourTheMenuKeysAndTheProposalAreReversed) {
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.before = "export NO_COLOR=1"});
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  // Enter on the untouched field takes the name proposed there.
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("(Gib Return ein f")) << run.Screen();
  const auto cells = ParseCapture(run.ScreenWithColours());
  ASSERT_GE(cells.size(), 24u);
  for (const auto& row : cells) {
    for (const ShownCell& cell : row) {
      // An ASSERT, so that the first coloured cell ends the test; otherwise a wrongly coloured
      // screen could report up to 2000 cells.
      ASSERT_EQ(cell.foreground, -1) << cell.glyph;
      ASSERT_EQ(cell.background, -1) << cell.glyph;
    }
  }
  // "0...6: Stapel abfragen": the keys reversed, the rest as it is.
  const std::vector<std::string> lines = Lines(run.Screen());
  // Gives the index of the first row with the text, or the number of rows if there is none; the
  // ASSERT_LT after each use catches that before cells is indexed. Rows in lines and cells match,
  // since both come from the same screen at rest.
  const auto row_with = [&lines](const std::string& text) {
    for (std::size_t r = 0; r < lines.size(); ++r)
      if (lines[r].find(text) != std::string::npos) return r;
    return lines.size();
  };
  const std::size_t keys = row_with("Stapel abfragen");
  ASSERT_LT(keys, cells.size()) << run.Screen();
  ASSERT_GE(cells[keys].size(), 60u);
  // "0" is at index 50, the dots at 51 to 53, "6" at 54, and the words begin at 57 after the colon
  // and a blank.
  EXPECT_EQ(cells[keys][50].glyph, "0");
  EXPECT_TRUE(cells[keys][50].reverse);
  EXPECT_FALSE(cells[keys][51].reverse);
  EXPECT_EQ(cells[keys][54].glyph, "6");
  EXPECT_TRUE(cells[keys][54].reverse);
  EXPECT_FALSE(cells[keys][57].reverse);
  // "(Gib Return ein für: E)": the proposal reversed.
  const std::size_t proposal = row_with("(Gib Return ein f");
  ASSERT_LT(proposal, cells.size());
  ASSERT_GE(cells[proposal].size(), 80u);
  // The index counts characters, so the ü before it is one cell although it has two bytes.
  EXPECT_EQ(cells[proposal][71].glyph, "E") << run.Screen();
  EXPECT_TRUE(cells[proposal][71].reverse);
  EXPECT_FALSE(cells[proposal][70].reverse);
  run.Keys("C-c");
  EXPECT_EQ(run.Status(), 0);
}

// Seven files are expected even though there are no cards.
TEST_F(TmuxKivTest, QuitInAnEmptyFolderWritesSevenEmptyStackFiles) {
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]")) << run.Screen();
  // Split after \xA4 because the "c" that follows is a hex digit and would be taken into the
  // escape.
  EXPECT_TRUE(
      run.Shows("tats\xC3\xA4"
                "chlich beenden?"));
  run.Keys("Enter");
  EXPECT_EQ(run.Status(), 0);
  EXPECT_FALSE(run.AlternateScreen());
  for (int n = 0; n < 7; ++n) {
    const fs::path file = run.Dir() / ("dp-" + std::to_string(n) + ".kiv");
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::file_size(file), 0u) << file;
  }
}

TEST_F(TmuxKivTest, StatisticsShowTheSizesOfTheStackFiles) {
  // Two cards for stack 3 and one for stack 6, so the rows below must show 2 and 1, and the total
  // 3.
  std::string three = "Hund\tdog\t\r\nKatze\tcat\t\r\n";
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color",
              {{"en-3.kiv", three}, {"en-6.kiv", "Haus\thouse\t\r\n"}});
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Literal("en");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Kartei: en")) << run.Screen();
  ASSERT_TRUE(run.Shows("Was tun?"));
  const std::vector<std::string> lines = Lines(run.Screen());
  // Stack 6 is the topmost row of the table and the others follow downwards, so stack 3 is three
  // rows below it. The total is at index 11.
  EXPECT_NE(lines[3].find("6:       1       0       0"), std::string::npos) << lines[3];
  EXPECT_NE(lines[6].find("3:       2       0       0"), std::string::npos) << lines[6];
  EXPECT_NE(lines[11].find(":       3       0       0"), std::string::npos) << lines[11];
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]"));
  run.Keys("n");  // declined: the loop goes on
  ASSERT_TRUE(run.Shows("Was tun?"));
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]"));
  run.Keys("Enter");
  EXPECT_EQ(run.Status(), 0);
  EXPECT_EQ(ReadFile(run.Dir() / "en-3.kiv"), three);  // written back as read
}

// The lines of a stack file, each with its CR LF.
std::vector<std::string> FileLines(const std::string& bytes) {
  // The bytes must be empty or end in CR LF: "a\r\nb\r\n" moves at from 0 to 3 to 6, the size, and
  // the loop ends. The line ends stay on, so Joined gives the same bytes back.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end + 2 - at));
    at = end + 2;
  }
  return lines;
}

// Puts lines from FileLines together again, for the contents expected in a file after cards have
// moved.
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  return bytes;
}

// Plays through one card that is known and one that is given up, then checks where both lie after
// quitting. It works on copies of the demo index in the run's own folder.
TEST_F(TmuxKivTest, DrillsOnTheDemoIndexMoveCardsAndQuittingSavesThem) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int n = 0; n < 7; ++n) {
    const std::string name = "dp-" + std::to_string(n) + ".kiv";
    files.emplace_back(name, ReadFile(fs::path(KIV_DEMO_DIR) / name));
  }
  const std::vector<std::string> zero = FileLines(files[0].second);
  const std::vector<std::string> one = FileLines(files[1].second);
  // The steps below rely on the first two cards of the demo index. If these change, the test stops
  // here and not at some later screen.
  ASSERT_GE(zero.size(), 10u);
  ASSERT_EQ(zero[0].rfind("der Apfel\tthe apple\t", 0), 0u);
  ASSERT_EQ(zero[1],
            "die Br\x81"
            "cke\tthe bridge\t\r\n");

  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", files);
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  // Stack 0 holds more than its limit: the proposal is to drill it.
  ASSERT_TRUE(run.Shows("(Gib Return ein f\xC3\xBCr: 0)")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Karte aus Stapel 0")) << run.Screen();
  ASSERT_TRUE(run.Shows("\"der Apfel\""));
  run.Literal("the apple");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("gewu\xC3\x9Ft?")) << run.Screen();
  run.Keys("j");
  ASSERT_TRUE(run.Shows("Gut gemacht!")) << run.Screen();
  // The statistics: stack 0 lost a card and counts it as known.
  const std::string after = std::to_string(zero.size() - 1);
  // The count is set to the right in 8 columns: a two-digit number gets 6 blanks before it. The 1
  // beside it is the card just answered.
  ASSERT_TRUE(run.Shows("0:" + std::string(8 - after.size(), ' ') + after + "       1       0"))
      << run.Screen();
  run.Keys("Enter");  // the proposal again: stack 0
  ASSERT_TRUE(
      run.Shows("\"die Br\xC3\xBC"
                "cke\""))
      << run.Screen();
  run.Keys("Enter");  // given up on the empty field
  ASSERT_TRUE(run.Shows("the bridge")) << run.Screen();
  ASSERT_TRUE(run.Shows("(Gib Return ein f\xC3\xBCr: 0)")) << run.Screen();
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]")) << run.Screen();
  run.Keys("Enter");
  EXPECT_EQ(run.Status(), 0);

  // Stack 0 is written from the card after its current one: the given-up
  // card went in right after the current card and became current, so it
  // comes last; the known card follows the old lines of stack 1.
  std::vector<std::string> zero_after(zero.begin() + 2, zero.end());
  // With cards A B C D in stack 0, A answered and B given up, the file holds C D B.
  zero_after.push_back(zero[1]);
  std::vector<std::string> one_after = one;
  // A goes to the end of stack 1, behind the cards that were there.
  one_after.push_back(zero[0]);
  EXPECT_EQ(ReadFile(run.Dir() / "dp-0.kiv"), Joined(zero_after));
  EXPECT_EQ(ReadFile(run.Dir() / "dp-1.kiv"), Joined(one_after));
  // The other stacks took no part and must be the same byte for byte.
  for (int n = 2; n < 7; ++n) EXPECT_EQ(ReadFile(run.Dir() / files[n].first), files[n].second) << n;
}

TEST_F(TmuxKivTest, EnterTwoCardsFindOneMoveItToStackSixAndQuit) {
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color");
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  // An empty index: the proposal is to enter cards.
  ASSERT_TRUE(run.Shows("(Gib Return ein f\xC3\xBCr: E)")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Wie soll die Frage lauten?")) << run.Screen();
  run.Literal("der Hund");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Wie soll die Antwort lauten?")) << run.Screen();
  run.Literal("the dog");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("(Gib Return ein f\xC3\xBCr: E)")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("2te neue Eingabe")) << run.Screen();
  run.Literal(
      "die Stra\xC3\x9F"
      "e");  // typed as UTF-8, stored as code page 437
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Wie soll die Antwort lauten?")) << run.Screen();
  run.Literal("the street");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("(Gib Return ein f\xC3\xBCr: E)")) << run.Screen();
  // A menu key works at once, without Enter.
  run.Literal("f");
  ASSERT_TRUE(run.Shows("Suche nach Frage:")) << run.Screen();
  // Small letters and a star for the beginning have to find "der Hund".
  run.Literal("*hund");
  run.Keys("Enter");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Gefunden in Stapel 0")) << run.Screen();
  run.Literal("@");
  ASSERT_TRUE(run.Shows("nach Stapel")) << run.Screen();
  run.Literal("6");
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("6:       1       0       0")) << run.Screen();
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]")) << run.Screen();
  run.Keys("Enter");
  EXPECT_EQ(run.Status(), 0);
  // The ß typed as C3 9F is stored as the single byte E1, 225 in code page 437. The literal is
  // split because "e" is a hex digit. The moved card must no longer be in this file.
  EXPECT_EQ(ReadFile(run.Dir() / "dp-0.kiv"),
            "die Stra\xE1"
            "e\tthe street\t\r\n");
  EXPECT_EQ(ReadFile(run.Dir() / "dp-6.kiv"), "der Hund\tthe dog\t\r\n");
  for (int n = 1; n < 6; ++n)
    EXPECT_EQ(fs::file_size(run.Dir() / ("dp-" + std::to_string(n) + ".kiv")), 0u) << n;
}

// The folder to work in is given as an argument and differs from the one the program is started
// in, so the two can be told apart afterwards.
TEST_F(TmuxKivTest, StartsInTheFolderNamedOnTheCommandLine) {
  const fs::path folder =
      fs::temp_directory_path() / ("kiv-e2e-folder-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "dp-3.kiv", std::ios::binary) << "Haus\thouse\t\r\n";
  {
    // The inner block ends the run before the folder is removed under it.
    TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.args = {folder.string()}});
    ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
    run.Keys("Enter");
    ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
    EXPECT_NE(Lines(run.Screen())[6].find("3:       1       0       0"), std::string::npos)
        << run.Screen();
    run.Keys("Escape");
    ASSERT_TRUE(run.Shows("(j/n):  [j]")) << run.Screen();
    run.Keys("Enter");
    EXPECT_EQ(run.Status(), 0);
    for (int n = 0; n < 7; ++n) {
      const std::string name = "dp-" + std::to_string(n) + ".kiv";
      // Each file has to be in the named folder and not in the one the program was started in.
      EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
      EXPECT_FALSE(fs::exists(run.Dir() / name)) << name;
    }
    EXPECT_EQ(ReadFile(folder / "dp-3.kiv"), "Haus\thouse\t\r\n");
  }
  fs::remove_all(folder);
}

// Opening a FIFO with no writer blocks, and /dev/zero has no end to read to. A program that took
// either for a stack file would hang, and the wait for the message would run out.
TEST_F(TmuxKivTest, AFifoOrALinkToADeviceInPlaceOfAStackFileIsReportedAtOnce) {
  for (const bool fifo : {true, false}) {
    const fs::path folder = fs::temp_directory_path() /
                            ("kiv-e2e-odd-" + std::to_string(getpid()) + (fifo ? "-f" : "-z"));
    fs::create_directories(folder);
    const fs::path stack = folder / "dp-3.kiv";
    if (fifo) {
      ASSERT_EQ(mkfifo(stack.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", stack);
    }
    {
      TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.folder = folder});
      ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
      run.Keys("Enter");
      EXPECT_TRUE(
          run.Shows("Fehler 22 beim \xC3\x96"
                    "ffnen von Datei /"))
          << run.Screen();
      ASSERT_TRUE(run.Shows("Eingabe-Datei-Name")) << run.Screen();
      run.Keys("Escape");
      // The number from the message is also the exit status.
      EXPECT_EQ(run.Status(), 22);
      EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
    }
    // The odd file must still be what it was, not replaced by a regular one. is_symlink looks at
    // the link itself and not at the device behind it.
    EXPECT_TRUE(fifo ? fs::is_fifo(stack) : fs::is_symlink(stack));
    fs::remove_all(folder);
  }
}

TEST_F(TmuxKivTest, AHangUpDuringADrillSavesTheIndexAndEndsWith129) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int n = 0; n < 7; ++n) {
    const std::string name = "dp-" + std::to_string(n) + ".kiv";
    files.emplace_back(name, ReadFile(fs::path(KIV_DEMO_DIR) / name));
  }
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", files);
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
  run.Keys("0");
  ASSERT_TRUE(run.Shows("\"der Apfel\"")) << run.Screen();
  // The signal a program gets when its terminal is closed. It comes while a card is waiting for
  // its answer, a state in which no menu key could save.
  run.Signal(SIGHUP);
  EXPECT_EQ(run.Status(), 128 + SIGHUP);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  EXPECT_FALSE(run.AlternateScreen());
  // Saved as a quit would: the drill moved stack 0's mark to the card it
  // asked, so the file now begins with the card after it.
  const std::vector<std::string> zero = FileLines(files[0].second);
  std::vector<std::string> zero_after(zero.begin() + 1, zero.end());
  // With cards A B C the file holds B C A: nothing was answered, so no card has left the stack.
  zero_after.push_back(zero[0]);
  EXPECT_EQ(ReadFile(run.Dir() / "dp-0.kiv"), Joined(zero_after));
  for (int n = 1; n < 7; ++n) EXPECT_EQ(ReadFile(run.Dir() / files[n].first), files[n].second) << n;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(run.Dir())) names.push_back(e.path().filename());
  // A folder is listed in no fixed order, so the names are sorted for the comparison, which also
  // catches files that should not be there.
  std::sort(names.begin(), names.end());
  // The lock went with the trainer; the save wrote the history.
  EXPECT_EQ(names,
            (std::vector<std::string>{"dp-0.kiv", "dp-1.kiv", "dp-2.kiv", "dp-3.kiv", "dp-4.kiv",
                                      "dp-5.kiv", "dp-6.kiv", "dp.kiv-history"}));
}

TEST_F(TmuxKivTest, ASecondTrainerOnTheSameIndexIsToldAndChoosesAnother) {
  const fs::path folder = fs::temp_directory_path() / ("kiv-e2e-two-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "dp-0.kiv", std::ios::binary) << "Hund\tdog\t\r\n";
  {
    // The first trainer stays at its menu with the index open while the second one is started in
    // the same folder.
    TmuxRun first(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.folder = folder});
    ASSERT_TRUE(first.Shows("Eingabedateien")) << first.Screen();
    first.Keys("Enter");
    ASSERT_TRUE(first.Shows("Was tun?")) << first.Screen();

    TmuxRun second(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.folder = folder});
    ASSERT_TRUE(second.Shows("Eingabedateien")) << second.Screen();
    second.Keys("Enter");
    ASSERT_TRUE(second.Shows("ist gerade in")) << second.Screen();
    EXPECT_TRUE(second.Shows("anderen KIV")) << second.Screen();
    second.Keys("Enter");  // the box
    second.Literal("en");
    second.Keys("Enter");
    ASSERT_TRUE(second.Shows("Kartei: en")) << second.Screen();
    ASSERT_TRUE(second.Shows("Was tun?"));

    // Pointers, because a list of the runs themselves would need copies. Both must be able to quit
    // normally, whatever the other holds.
    for (TmuxRun* run : {&first, &second}) {
      run->Keys("Escape");
      ASSERT_TRUE(run->Shows("(j/n):  [j]")) << run->Screen();
      run->Keys("Enter");
      EXPECT_EQ(run->Status(), 0);
    }
  }
  EXPECT_EQ(ReadFile(folder / "dp-0.kiv"), "Hund\tdog\t\r\n");
  // The second trainer's files lie beside the first one's, under the name it chose instead.
  EXPECT_TRUE(fs::is_regular_file(folder / "en-6.kiv"));
  fs::remove_all(folder);
}

TEST_F(TmuxKivTest, AFileSizeLimitFailsTheSaveAndTheLearnerDecidesAtQuit) {
  // About 100,000 bytes, well above the limit of 64 * 512 = 32,768. The test writes the file
  // itself, before the wrapper sets the limit, which then binds only the program's own writing.
  std::string big;
  while (big.size() < 100'000) big += "Frage " + std::to_string(big.size()) + "\tAntwort\t\r\n";
  // The limit is in blocks of 512 bytes: about 32 KiB.
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color",
              {.files = {{"dp-6.kiv", big}}, .before = "ulimit -f 64"});
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
  run.Keys("s");
  ASSERT_TRUE(run.Shows("Stapel 6 wurde nicht")) << run.Screen();
  EXPECT_TRUE(run.Shows("gro\xC3\x9F")) << run.Screen();
  run.Keys("Enter");  // the box; the program goes on
  ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
  run.Keys("Escape");
  ASSERT_TRUE(run.Shows("(j/n):  [j]")) << run.Screen();
  run.Keys("Enter");
  // Quitting tries to save again and fails again, so it needs a second answer.
  ASSERT_TRUE(run.Shows("Ohne Speichern beenden?")) << run.Screen();
  run.Keys("j");
  EXPECT_EQ(run.Status(), 1);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  // Shown after the program has left the alternate screen, so the message stays readable on the
  // normal one.
  EXPECT_TRUE(run.Shows("KIV: Stapel 6 wurde nicht gespeichert (dp-6.kiv)")) << run.Screen();
  // The failed saves must leave the old file whole, although it is larger than the limit allows to
  // write.
  EXPECT_EQ(ReadFile(run.Dir() / "dp-6.kiv"), big);
  for (const auto& e : fs::directory_iterator(run.Dir()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A large index: `cards` cards over the seven stacks, the answers known.
std::vector<std::pair<std::string, std::string>> LargeIndex(int cards) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int n = 0; n < 7; ++n) {
    std::string bytes;
    // Card i goes into stack i mod 7: stack 0 gets 0, 7, 14 and so on. "Frage 0" is therefore the
    // first card of stack 0, which the test of the cut-off save relies on.
    for (int i = n; i < cards; i += 7)
      bytes += "Frage " + std::to_string(i) + "\tAntwort " + std::to_string(i) + "\t\r\n";
    files.emplace_back("dp-" + std::to_string(n) + ".kiv", bytes);
  }
  return files;
}

TEST_F(TmuxKivTest, SigtermEndsALongLoadPromptlyAndLeavesTheFiles) {
  // Nearly 43,000 cards a stack, so that loading takes long enough for a signal to arrive during
  // it.
  const auto files = LargeIndex(300'000);
  TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", files);
  ASSERT_TRUE(run.Shows("Eingabedateien")) << run.Screen();
  run.Keys("Enter");
  // Sent right after the key without waiting for a screen; waiting for the menu would let the
  // loading finish first.
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Status(), 128 + SIGTERM);
  EXPECT_EQ(run.SttyAfter(), run.SttyBefore());
  EXPECT_FALSE(run.AlternateScreen());
  // Compared inside EXPECT_TRUE, as EXPECT_EQ would print files of this size if they differed.
  for (const auto& [name, bytes] : files) EXPECT_TRUE(ReadFile(run.Dir() / name) == bytes) << name;
}

TEST_F(TmuxKivTest, AKillDuringASaveLeavesTheWholeOldOrTheWholeNewIndex) {
  const auto old = LargeIndex(150'000);
  // Drilling the first card of stack 0 right moves it to stack 1: both files
  // change, and a save cut between them would double that card.
  const auto drill_and_save = [](TmuxRun& run) {
    // Ends with the key that starts the save, so the caller's clock and delays begin there. An
    // ASSERT in here leaves only this lambda, not the test.
    run.Keys("Enter");
    ASSERT_TRUE(run.Shows("Was tun?")) << run.Screen();
    run.Keys("0");
    ASSERT_TRUE(run.Shows("\"Frage 0\"")) << run.Screen();
    run.Literal("Antwort 0");
    run.Keys("Enter");
    ASSERT_TRUE(run.Shows("Gut gemacht!")) << run.Screen();
    run.Keys("s");
  };
  const auto index = [](const TmuxRun& run) {
    // The seven files in the order of the stacks, so that a whole index can be compared in one
    // step.
    std::vector<std::string> bytes;
    for (int n = 0; n < 7; ++n)
      bytes.push_back(ReadFile(run.Dir() / ("dp-" + std::to_string(n) + ".kiv")));
    return bytes;
  };
  std::vector<std::string> before;
  for (const auto& file : old) before.push_back(file.second);
  std::vector<std::string> after;
  std::chrono::milliseconds save{};
  {
    TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", old);
    ASSERT_TRUE(run.Shows("Eingabedateien"));
    drill_and_save(run);
    const auto start = std::chrono::steady_clock::now();
    // Both conditions are needed: before the save begins there is no dp.kiv-save either, and while
    // it is under way the files may already differ from the old ones.
    ASSERT_TRUE(
        Eventually([&] { return !fs::exists(run.Dir() / "dp.kiv-save") && index(run) != before; }));
    save = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
    after = index(run);
    run.Keys("C-c");
    EXPECT_EQ(run.Status(), 0);
  }
  // If the two files had not changed, the old and the new index could not be told from a mixed
  // one.
  ASSERT_NE(after[0], before[0]);
  ASSERT_NE(after[1], before[1]);
  // Kills spread over the time a save took, from its first moment on.
  for (int k = 0; k < 8; ++k) {
    // For a save of 400 ms the kills come after 0, 50, 100 and so on up to 350 ms.
    const auto delay = save * k / 8;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms");
    // Each round starts again from the old index in a folder of its own.
    TmuxRun run(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", old);
    ASSERT_TRUE(run.Shows("Eingabedateien"));
    drill_and_save(run);
    std::this_thread::sleep_for(delay);
    run.Signal(SIGKILL);
    // SIGKILL can't be caught, so nothing is tidied up. Waiting for the status, 137, makes sure
    // the program is gone before the next one opens the folder.
    EXPECT_EQ(run.Status(), 128 + SIGKILL);
    // The next start finishes or undoes the save before it reads.
    TmuxRun next(KIV_PROGRAM_BINARY, 80, 25, "tmux-256color", {.folder = run.Dir()});
    ASSERT_TRUE(next.Shows("Eingabedateien"));
    next.Keys("Enter");
    ASSERT_TRUE(next.Shows("Was tun?")) << next.Screen();
    // Read only after the next start has shown its menu and so is done with loading. A mixture of
    // old and new files would equal neither.
    const std::vector<std::string> now = index(run);
    EXPECT_TRUE(now == before || now == after);
    for (const auto& e : fs::directory_iterator(run.Dir())) {
      // The second program is still running here, so its lock may be in the folder; any other
      // leftover of the save may not.
      const std::string name = e.path().filename();
      // The history is made before the stack files are replaced.
      EXPECT_TRUE(name.ends_with(".kiv") || name == "dp.kiv-lock" || name == "dp.kiv-history")
          << name;
    }
    next.Keys("C-c");
    EXPECT_EQ(next.Status(), 0);
  }
}

// Runs the tests of TmuxProgramTest once with each program. The last argument puts the program's
// name into the test's name instead of a number; googletest allows only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Programs, TmuxProgramTest,
                         testing::Values(Program{"kiv", KIV_PROGRAM_BINARY, "KIV = Kivado"},
                                         Program{"probe", KIV_PROBE_BINARY, "Taste 0: -"}),
                         [](const testing::TestParamInfo<Program>& p) { return p.param.name; });

}  // namespace
}  // namespace kiv
