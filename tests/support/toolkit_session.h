#pragma once
// A learner at the scripted terminal: queue what they type, run a piece of
// the program, then look at what they see (rows, attributes, cursor, tones)
// and how it ended. ToolkitSession puts them before the toolkit alone:
// console, settings and, where a test gives one, file services.

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_exit.h"
#include "platform/file_system.h"
#include "platform/key_decoder.h"
#include "platform/scripted_terminal.h"
#include "tui/console.h"
#include "tui/keys.h"
#include "tui/toolkit.h"

namespace kiv {

// How a failing expectation shows a key.
inline void PrintTo(Key k, std::ostream* os) {
  *os << (k.extended ? "extended " : "character ") << int(k.code);
}

}  // namespace kiv

namespace kiv::test {

// The terminal's key that ReadKeyCode turns into k: a character as it is,
// an extended key by the scan code that folds to it (Ctrl-PgUp for 26, a key
// without a PC code for 12). Tests name their keys by Key (key::), as the
// dialogs do.
inline RawKey RawKeyFor(Key k) {
  if (!k.extended) return RawKey::Char(k.code);
  if (k.code >= 128) return RawKey::Extended(static_cast<std::uint8_t>(k.code - 128));
  switch (k.code) {
    case 3:
      return RawKey::Extended(3);  // the NUL key
    case 12:
      return RawKey::Extended(kUnmappedScan);
    case 26:
      return RawKey::Extended(132);  // Ctrl-PgUp
  }
  throw std::logic_error("no terminal key gives the extended code " + std::to_string(k.code));
}

// What the learner does and sees, whatever program part the console and the
// toolkit belong to.
class ScriptedSession {
 public:
  virtual ~ScriptedSession() = default;
  virtual Console& console() = 0;
  virtual const Console& console() const = 0;
  virtual Toolkit& tk() = 0;

  // Queues code page 437 characters, one key each.
  ScriptedSession& Type(std::string_view chars) {
    for (char c : chars) terminal.Push(RawKey::Char(static_cast<std::uint8_t>(c)));
    return *this;
  }
  ScriptedSession& Press(Key key) {
    terminal.Push(RawKeyFor(key));
    return *this;
  }
  ScriptedSession& Press(std::initializer_list<Key> keys) {
    for (Key k : keys) Press(k);
    return *this;
  }

  // Runs `step`; gives the exit status it ended with, or kReturned when it
  // came back normally.
  static constexpr int kReturned = -1;
  int Run(const std::function<void()>& step) {
    try {
      step();
    } catch (const ProgramExit& e) {
      report = e.report;
      return e.code;
    }
    return kReturned;
  }

  // What the screen shows: row and column are 1-based screen coordinates.
  std::string Row(int row) const { return Text(row, 1, kScreenColumns); }
  std::string Text(int row, int column, int length) const {
    std::string s;
    for (int x = column; x < column + length && x <= kScreenColumns; ++x)
      s += static_cast<char>(Screen().cells[row - 1][x - 1].ch);
    return s;
  }
  std::uint8_t Attr(int row, int column) const { return Screen().cells[row - 1][column - 1].attr; }
  const ScreenImage& Screen() const { return console().screen(); }
  // The cursor in 1-based screen coordinates, and whether it is the
  // underline (insert) shape.
  struct CursorState {
    int column, row;
    bool underline;
  };
  CursorState Cursor() {
    console().Present();
    const ScreenImage& s = terminal.presented();
    return {s.cursor_column, s.cursor_row, s.underline_cursor};
  }
  std::vector<unsigned> Tones() const {
    std::vector<unsigned> hz;
    for (const ToneRecord& t : terminal.tones()) hz.push_back(t.hz);
    return hz;
  }

  // The toolkit as the initialisation leaves it before start-up: every
  // default set, Ctrl-C ending the run.
  ScriptedSession& WithToolkitDefaults() {
    tk().break_exits = true;
    ToolkitDefaults(tk());
    return *this;
  }

  ScriptedTerminal terminal;
  std::string report;
};

// File services for tests that need none: every call fails, so no toolkit
// test touches the disk unasked.
class NoFileSystem : public FileSystem {
 public:
  int OpenForReading(const std::string&, Handle&) override { return ENOSYS; }
  int OpenForAppending(const std::string&, Handle&) override { return ENOSYS; }
  int CreateNew(const std::string&, Handle&) override { return ENOSYS; }
  int Read(Handle, char*, std::size_t, std::size_t&) override { return ENOSYS; }
  int ReadAt(Handle, std::uint64_t, char*, std::size_t, std::size_t&) override { return ENOSYS; }
  int Write(Handle, const char*, std::size_t) override { return ENOSYS; }
  int Sync(Handle) override { return ENOSYS; }
  int Close(Handle) override { return ENOSYS; }
  int Rename(const std::string&, const std::string&) override { return ENOSYS; }
  int Remove(const std::string&) override { return ENOSYS; }
  int StartSync(Handle) override { return ENOSYS; }
  int SyncFolderOf(const std::string&) override { return ENOSYS; }
  int SetMode(Handle, std::uint32_t) override { return ENOSYS; }
  int SetOwner(Handle, std::uint32_t, std::uint32_t) override { return ENOSYS; }
  FileInfo Stat(const std::string&) override { return {}; }
  int CheckWritable(const std::string&) override { return ENOSYS; }
  std::string ResolveLinks(const std::string& path) override { return path; }
  std::string CurrentDirectory() override { return "/"; }
  int OpenFolder(const std::string&, Handle&) override { return ENOSYS; }
  FileInfo StatAt(Handle, const std::string&) override { return {}; }
  int OpenAt(Handle, const std::string&, Handle&) override { return ENOSYS; }
  int CreateAt(Handle, const std::string&, Handle&) override { return ENOSYS; }
  int AppendAt(Handle, const std::string&, Handle&) override { return ENOSYS; }
  int RenameAt(Handle, const std::string&, const std::string&) override { return ENOSYS; }
  int RemoveAt(Handle, const std::string&) override { return ENOSYS; }
  int SyncFolder(Handle) override { return ENOSYS; }
  int LockAt(Handle, const std::string&, Handle&) override { return ENOSYS; }
  void UnlockAt(Handle, const std::string&, Handle) override {}
  int LockFolder(Handle, bool) override { return ENOSYS; }
  void UnlockFolder(Handle) override {}
  std::uint32_t CurrentUser() override { return 0; }
};

class ToolkitSession : public ScriptedSession {
 public:
  ToolkitSession() : ui_{console_, toolkit_, no_files_} {}
  explicit ToolkitSession(FileSystem& files) : ui_{console_, toolkit_, files} {}

  Console& console() override { return console_; }
  const Console& console() const override { return console_; }
  Toolkit& tk() override { return toolkit_; }
  Tui& ui() { return ui_; }

 private:
  Console console_{terminal};
  Toolkit toolkit_;
  NoFileSystem no_files_;
  Tui ui_;
};

}  // namespace kiv::test
