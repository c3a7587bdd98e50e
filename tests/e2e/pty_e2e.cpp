// The terminal layer's bytes on a pseudo-terminal: the probe runs on the
// slave side with a chosen environment, and the test reads everything it
// writes from the master side, from the set-up to the last byte of the
// restore, and shows it on a terminal emulator (libvterm) to know when the
// probe has drawn what a step waits for. So the sequences are checked as a terminal receives them:
// the keypad mode, the colour form, and the clear before the normal screen.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/terminal/sgr.h"
#include "tests/terminal/vterm_emulator.h"

namespace kiv {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The probe on a pseudo-terminal of 80x25 with TERM and the given variables;
// the variables that change the terminal layer are unset unless given.
class PtyRun {
 public:
  explicit PtyRun(const Environment& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      for (const char* name : {"NO_COLOR", "KIV_COLORS", "ESCDELAY", "COLORTERM"}) unsetenv(name);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      execl(KIV_PROBE_BINARY, KIV_PROBE_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads until the screen shows the (ASCII) text; gives up after ten
  // seconds.
  bool ReadUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Shows(text)) {
      if (std::chrono::steady_clock::now() > end || !ReadSome(100)) return false;
    }
    return true;
  }
  void Write(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  void Signal(int sig) const { kill(pid_, sig); }
  // Reads to the end of the output and gives the probe's status as the
  // shell would report it.
  int Finish() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end && ReadSome(100)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& output() const { return out_; }

 private:
  bool Shows(const std::string& text) const {
    for (int r = 0; r < 25; ++r) {
      std::string row;
      for (const char32_t c : screen_.RowText(r, 0, 80))
        row += c < 0x80 ? static_cast<char>(c) : '?';
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // False once the slave side is closed (EIO) or an error comes; a time-out
  // with nothing read is not the end.
  bool ReadSome(int ms) {
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    out_.append(buffer, static_cast<std::size_t>(n));
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string out_;
  test::VtermEmulator screen_{25, 80};
};

using test::Sgrs;

// Whether an SGR sets a colour of the terminal's own palette (30-37, 40-47,
// 90-97, 100-107), as opposed to a fixed or direct one (38 and 48 with
// their arguments) or an attribute.
bool SetsThemeColour(const std::vector<int>& sgr) {
  for (std::size_t k = 0; k < sgr.size(); ++k) {
    const int p = sgr[k];
    if (p == 38 || p == 48) {
      k += k + 1 < sgr.size() && sgr[k + 1] == 5 ? 2 : 4;
      continue;
    }
    if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97) ||
        (p >= 100 && p <= 107))
      return true;
  }
  return false;
}

bool SetsAnyColour(const std::vector<int>& sgr) {
  for (const int p : sgr) {
    if (p == 38 || p == 48 || (p >= 30 && p <= 49) || (p >= 90 && p <= 107)) return true;
  }
  return false;
}

std::string Printable(const std::string& bytes) {
  return testing::PrintToString(bytes);
}

// xterm-256color's strings: smcup, smkx; and rmkx, clear, rmcup.
constexpr std::string_view kXtermEnter = "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[?7l";
constexpr std::string_view kXtermLeave =
    "\x1b[?7h\x1b[?1l\x1b>\x1b[H\x1b[2J\x1b[?1049l\x1b[23;0;0t";

TEST(PtyProbeTest, KeypadModeFixedPaletteAndAClearBeforeTheNormalScreen) {
  PtyRun run(Environment{{"TERM", "xterm-256color"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.ReadUntil("Taste 0: -")) << Printable(run.output());
  // Alternate screen and keypad-transmit mode before anything is drawn.
  EXPECT_TRUE(run.output().starts_with(kXtermEnter)) << Printable(run.output());
  // Frame yellow on blue, title white on red, text light grey on black, all
  // as fixed entries of the 256-colour palette; none from the theme.
  for (const char* pen : {"\x1b[0;38;5;227;48;5;19m", "38;5;231;48;5;124m", "38;5;248;48;5;16m"})
    EXPECT_NE(run.output().find(pen), std::string::npos) << pen << Printable(run.output());
  for (const std::vector<int>& sgr : Sgrs(run.output()))
    EXPECT_FALSE(SetsThemeColour(sgr)) << testing::PrintToString(sgr);
  // In keypad mode st sends Delete as ESC [ 3 ~ and Insert as ESC [ 2 ~.
  run.Write("\x1b[3~");
  EXPECT_TRUE(run.ReadUntil("Taste 1: scan 83"));
  run.Write("\x1b[2~");
  EXPECT_TRUE(run.ReadUntil("Taste 2: scan 82"));
  run.Write("\x03");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_TRUE(run.output().ends_with(kXtermLeave)) << Printable(run.output());
}

TEST(PtyProbeTest, EveryWayOutLeavesKeypadModeAndClearsFirst) {
  struct Case {
    const char* how;
    int sig;  // 0: Ctrl-C
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C", 0, 0},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
      {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
  };
  for (const Case& c : cases) {
    PtyRun run(Environment{{"TERM", "xterm-256color"}});
    ASSERT_TRUE(run.ReadUntil("Taste 0: -")) << c.how;
    if (c.sig == 0) {
      run.Write("\x03");
    } else {
      run.Signal(c.sig);
    }
    EXPECT_EQ(run.Finish(), c.status) << c.how;
    EXPECT_TRUE(run.output().ends_with(kXtermLeave)) << c.how << Printable(run.output());
  }
}

TEST(PtyProbeTest, ColourFormsByTerminalAndEnvironment) {
  struct Case {
    Environment env;
    std::string frame_pen;  // yellow on blue, as the first pen of the screen
  };
  const Case cases[] = {
      {{{"TERM", "xterm-256color"}}, "\x1b[0;38;5;227;48;5;19m"},
      {{{"TERM", "xterm-256color"}, {"KIV_COLORS", "16"}}, "\x1b[0;93;44m"},
      {{{"TERM", "xterm-256color"}, {"KIV_COLORS", "rgb"}}, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
      {{{"TERM", "xterm"}}, "\x1b[0;1;33;44m"},
      {{{"TERM", "screen"}}, "\x1b[0;1;33;44m"},
      {{{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}}, "\x1b[0;1m"},
  };
  for (const Case& c : cases) {
    const std::string where = testing::PrintToString(c.env);
    PtyRun run(c.env);
    ASSERT_TRUE(run.ReadUntil("Taste 0: -")) << where;
    EXPECT_NE(run.output().find("\x1b[H\x1b[2J" + c.frame_pen), std::string::npos)
        << where << Printable(run.output());
    run.Write("\x03");
    EXPECT_EQ(run.Finish(), 0) << where;
  }
}

TEST(PtyProbeTest, NoColorSendsNoColourAndShowsTheTitleReversed) {
  PtyRun run({{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}});
  ASSERT_TRUE(run.ReadUntil("Taste 0: -"));
  run.Write("\x03");
  EXPECT_EQ(run.Finish(), 0);
  bool reverse = false;
  for (const std::vector<int>& sgr : Sgrs(run.output())) {
    EXPECT_FALSE(SetsAnyColour(sgr)) << testing::PrintToString(sgr);
    reverse = reverse || std::find(sgr.begin(), sgr.end(), 7) != sgr.end();
  }
  EXPECT_TRUE(reverse) << Printable(run.output());  // the title, white on red
}

TEST(PtyProbeTest, GnuScreenIsClearedBeforeItsNormalScreen) {
  PtyRun run(Environment{{"TERM", "screen"}});
  ASSERT_TRUE(run.ReadUntil("Taste 0: -"));
  EXPECT_TRUE(run.output().starts_with("\x1b[?1049h\x1b[?1h\x1b=\x1b[?7l"))
      << Printable(run.output());
  run.Write("\x03");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_TRUE(run.output().ends_with("\x1b[?1l\x1b>\x1b[H\x1b[J\x1b[?1049l"))
      << Printable(run.output());
}

TEST(PtyProbeTest, EscDelayGivesTheRestOfASequenceMoreTime) {
  {
    // The default: an ESC alone for 40 ms is the Esc key.
    PtyRun run(Environment{{"TERM", "xterm-256color"}});
    ASSERT_TRUE(run.ReadUntil("Taste 0: -"));
    run.Write("\x1b");
    ASSERT_TRUE(run.ReadUntil("Taste 1: char 27"));
    run.Write("OP");
    EXPECT_TRUE(run.ReadUntil("Taste 3: char 80"));
    run.Write("\x03");
    EXPECT_EQ(run.Finish(), 0);
  }
  {
    // Ten seconds, as for a slow link: the rest that comes a little later
    // still makes the key (F1).
    PtyRun run({{"TERM", "xterm-256color"}, {"ESCDELAY", "10000"}});
    ASSERT_TRUE(run.ReadUntil("Taste 0: -"));
    run.Write("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.Write("OP");
    EXPECT_TRUE(run.ReadUntil("Taste 1: scan 59")) << Printable(run.output());
    run.Write("\x03");
    EXPECT_EQ(run.Finish(), 0);
  }
}

}  // namespace
}  // namespace kiv
