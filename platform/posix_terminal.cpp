#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "base/program_exit.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/terminal_profile.h"

namespace kiv {

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
constexpr unsigned kLongestToneMs = 120;

// Signal handlers can reach nothing but statics, so what they need lives
// here, filled in before they are installed: the one state of the program
// outside its objects, and in use only while a terminal is open.
struct SignalShared {
  volatile std::sig_atomic_t open = 0;  // set up, so it must be restored
  volatile std::sig_atomic_t end_signal = 0;
  volatile std::sig_atomic_t ending = 0;  // an end signal has been acted on
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
  int wake = -1;  // write end of the self-pipe that interrupts a wait
  termios found{};
  std::array<char, 256> leave{};
  std::size_t leave_size = 0;
  bool exit_hook = false;
};

SignalShared shared;

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Every other signal whose default action ends the process, the real-time
// ones included: none may leave the terminal raw.
std::vector<int> FatalSignals() {
  std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGXFSZ, SIGSYS,  SIGTRAP,   SIGIO};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

// Async-signal-safe: write(2) until done or failed.
void WriteRaw(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(kOutput, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: the bytes and the modes the terminal was found with.
void RestoreFound() {
  if (shared.open == 0) return;
  WriteRaw(shared.leave.data(), shared.leave_size);
  tcsetattr(kInput, TCSANOW, &shared.found);
}

void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(shared.wake, &byte, 1);
  errno = saved;
}

void OnEndSignal(int sig) {
  shared.end_signal = sig;
  Wake();
}

void OnResize(int) {
  shared.resized = 1;
  Wake();
}

void OnContinue(int) {
  shared.continued = 1;
  Wake();
}

// Installed with SA_RESETHAND: raising again ends the process the way the
// signal would have, core dump included.
void OnFatal(int sig) {
  RestoreFound();
  shared.open = 0;
  raise(sig);
}

// A stop from outside: the terminal is restored, the process stops as the
// default action would, and OnContinue has the set-up redone.
void OnStop(int) {
  const int saved = errno;
  RestoreFound();
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  raise(SIGTSTP);  // held while this handler runs; unblocking stops here
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  errno = saved;
}

void RestoreAtExit() {
  RestoreFound();
}

[[noreturn]] void EndBy(int sig) {
  shared.ending = 1;
  throw EndSignalExit(sig);
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(TerminalProfile profile, const termios& found, int wake_read);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Present(const ScreenImage& screen) override;
  RawKey ReadKey() override;
  void Tone(unsigned hz, unsigned ms) override;

 private:
  void InstallHandlers();
  void SetUp();
  void MeasureSize();
  void Redraw();
  void HandleSignals();
  void Send(std::string_view bytes);
  void Sleep(unsigned ms);
  void DrainWake();
  bool InputPending();

  TerminalProfile profile_;
  termios raw_{};
  ScreenRenderer renderer_;
  KeyDecoder decoder_;
  ScreenImage image_;
  bool presented_ = false;
  bool too_small_ = false;
  int columns_ = kScreenColumns;
  int rows_ = kScreenRows;
  int wake_read_;
  // A tone has sounded since the program last waited for keys with none
  // there: in a burst of keys, only the first refused one rings.
  bool toned_since_wait_ = false;
  std::unique_ptr<char[]> signal_stack_;
  std::vector<std::pair<int, struct sigaction>> old_actions_;
};

PosixTerminal::PosixTerminal(TerminalProfile profile, const termios& found, int wake_read)
    : profile_(std::move(profile)),
      renderer_(profile_.render),
      decoder_(profile_.keys),
      wake_read_(wake_read) {
  shared.found = found;
  shared.leave_size = std::min(profile_.leave.size(), shared.leave.size());
  std::memcpy(shared.leave.data(), profile_.leave.data(), shared.leave_size);
  shared.end_signal = 0;
  shared.ending = 0;
  shared.continued = 0;
  shared.resized = 0;

  // Keys arrive byte by byte and unechoed; Ctrl-C, Ctrl-Z, Ctrl-\, Ctrl-S,
  // Ctrl-Q, Ctrl-V and Ctrl-O are keys like any other, CR stays CR.
  raw_ = found;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;

  InstallHandlers();
  SetUp();
  MeasureSize();
  if (too_small_) Send(SizeNotice(columns_, rows_));
}

PosixTerminal::~PosixTerminal() {
  Send(profile_.leave);
  tcsetattr(kInput, TCSADRAIN, &shared.found);
  shared.open = 0;
  for (const auto& [sig, old] : old_actions_) sigaction(sig, &old, nullptr);
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  close(wake_read_);
  close(shared.wake);
  shared.wake = -1;
}

void PosixTerminal::InstallHandlers() {
  // Crash handlers run on their own stack so that a stack overflow can
  // still restore the terminal.
  constexpr std::size_t kStackSize = 64 * 1024;
  signal_stack_ = std::make_unique<char[]>(kStackSize);
  stack_t stack{};
  stack.ss_sp = signal_stack_.get();
  stack.ss_size = kStackSize;
  sigaltstack(&stack, nullptr);

  const auto install = [&](int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // Whoever started the program meant it (nohup, a background job; the
    // file services ignore SIGXFSZ so that a write gives EFBIG instead).
    if (old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    old_actions_.emplace_back(sig, old);
  };
  constexpr int kFatalFlags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (int sig : kEndSignals) install(sig, OnEndSignal, SA_RESTART);
  for (int sig : kCrashSignals) install(sig, OnFatal, kFatalFlags);
  for (int sig : FatalSignals()) install(sig, OnFatal, kFatalFlags);
  install(SIGTSTP, OnStop, SA_RESTART);
  install(SIGCONT, OnContinue, SA_RESTART);
  install(SIGWINCH, OnResize, SA_RESTART);
  if (!shared.exit_hook) {
    // A stray exit() skips the destructor; this restores even then.
    shared.exit_hook = std::atexit(RestoreAtExit) == 0;
  }
}

void PosixTerminal::SetUp() {
  shared.open = 1;
  tcsetattr(kInput, TCSAFLUSH, &raw_);
  Send(profile_.enter);
}

void PosixTerminal::MeasureSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  } else {  // a terminal that does not tell is taken to fit
    columns_ = kScreenColumns;
    rows_ = kScreenRows;
  }
  too_small_ = columns_ < kScreenColumns || rows_ < kScreenRows;
}

void PosixTerminal::Redraw() {
  renderer_.Invalidate();
  if (too_small_) {
    Send(SizeNotice(columns_, rows_));
  } else if (presented_) {
    Send(renderer_.Render(image_));
  }
}

void PosixTerminal::HandleSignals() {
  ThrowOnEndSignal();
  bool redraw = false;
  if (shared.continued != 0) {
    shared.continued = 0;
    SetUp();
    redraw = true;
  }
  if (shared.resized != 0) {
    shared.resized = 0;
    redraw = true;
  }
  if (redraw) {
    MeasureSize();
    Redraw();
  }
}

void PosixTerminal::Present(const ScreenImage& screen) {
  image_ = screen;
  presented_ = true;
  HandleSignals();
  if (!too_small_) Send(renderer_.Render(image_));
}

RawKey PosixTerminal::ReadKey() {
  for (;;) {
    HandleSignals();
    if (const std::optional<RawKey> key = decoder_.Next()) {
      // While the screen cannot be shown, keys typed blind are dropped;
      // the ones that end the program still work.
      const bool ends = *key == RawKey::Char(3) || *key == RawKey::Extended(3) ||
                        key->kind == RawKey::Kind::kBreak;
      if (too_small_ && !ends) continue;
      return *key;
    }
    const bool escape = decoder_.NeedsMore();
    if (!escape && !InputPending()) toned_since_wait_ = false;
    std::array<pollfd, 2> fds = {{{kInput, POLLIN, 0}, {wake_read_, POLLIN, 0}}};
    const int ready = poll(fds.data(), fds.size(), escape ? profile_.escape_delay_ms : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      EndBy(SIGHUP);
    }
    if (ready == 0) {
      decoder_.TimeOut();
      continue;
    }
    if ((fds[1].revents & POLLIN) != 0) DrainWake();
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::array<char, 512> buffer;
      const ssize_t n = read(kInput, buffer.data(), buffer.size());
      if (n > 0) {
        decoder_.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone, as after a hang-up.
        EndBy(SIGHUP);
      }
    }
  }
}

void PosixTerminal::Tone(unsigned hz, unsigned ms) {
  HandleSignals();
  if (hz <= 18) return;
  // Pasted text or keys typed ahead that are refused ring once, not once
  // each, and never hold up the keys behind them.
  const bool keys_waiting = InputPending();
  if (keys_waiting && toned_since_wait_) return;
  toned_since_wait_ = true;
  if (!profile_.render.linux_console) {
    Send("\a");  // a bell has no length to wait for
    return;
  }
  // The console's own speaker, with pitch and length; it plays on by itself.
  Send("\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a");
  // Keeps tones that follow each other apart, as the speaker would.
  if (!keys_waiting) Sleep(std::min(ms, kLongestToneMs));
}

bool PosixTerminal::InputPending() {
  if (decoder_.Holds()) return true;
  pollfd in{kInput, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

void PosixTerminal::Sleep(unsigned ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{wake_read_, POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(left)) > 0) {
      DrainWake();
      HandleSignals();
    }
  }
}

void PosixTerminal::DrainWake() {
  std::array<char, 64> bytes;
  while (read(wake_read_, bytes.data(), bytes.size()) > 0) {
  }
}

void PosixTerminal::Send(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = write(kOutput, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{kOutput, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    if (n <= 0) return;  // the terminal is gone; the next read tells
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void ThrowOnEndSignal() {
  const int sig = shared.end_signal;
  if (sig != 0 && shared.ending == 0) EndBy(sig);
}

std::unique_ptr<Terminal> OpenPosixTerminal(std::string* error) {
  if (isatty(kInput) == 0 || isatty(kOutput) == 0) {
    *error = "KIV braucht ein Terminal: Ein- und Ausgabe d\xC3\xBCrfen nicht umgeleitet sein.";
    return nullptr;
  }
  if (shared.wake >= 0) {
    *error =
        "Das Terminal ist schon ge\xC3\xB6"
        "ffnet.";
    return nullptr;
  }
  const TerminalEnvironment environment = EnvironmentOfProcess();
  TerminalProfile profile = ProfileForTerminal(environment);
  if (!profile.cursor_addressing) {
    *error = std::string("KIV braucht ein Terminal mit Cursorsteuerung; TERM=") + environment.term +
             " hat keine (etwa TERM=xterm-256color oder TERM=linux setzen).";
    return nullptr;
  }
  termios found{};
  if (tcgetattr(kInput, &found) != 0) {
    *error =
        std::string("Das Terminal l\xC3\xA4sst sich nicht einstellen: ") + std::strerror(errno);
    return nullptr;
  }
  std::array<int, 2> wake{};
  if (pipe2(wake.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    *error =
        std::string("Das Terminal l\xC3\xA4sst sich nicht einstellen: ") + std::strerror(errno);
    return nullptr;
  }
  shared.wake = wake[1];
  return std::make_unique<PosixTerminal>(std::move(profile), found, wake[0]);
}

}  // namespace kiv
