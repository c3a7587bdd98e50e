#include "platform/text_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/byte_scan.h"
#include "platform/cp437.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace kiv {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Room past the buffer for what RoomToWrite gives, so that every write but
// the last is of kBufferSize bytes, whole pages.
constexpr std::size_t kWriteRoom = 4096;
// How much of a temporary is written before its data starts to the disk.
constexpr std::size_t kSyncAhead = std::size_t{8} << 20;
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';
constexpr char kTab = '\t';

// The start of a file that tells its line ends: room for a card line of 255
// characters and its CR.
constexpr std::size_t kLineEndWindow = Text255::kCapacity + 1;

enum class LineEnds : std::uint8_t { kUnknown, kDos, kUnix };

// A CR among the first bytes makes a CR LF file (a bare LF is then a
// character, as the format has it), else an LF there makes an LF file; with
// neither, the first line end further on decides. Every line the program
// writes ends within these bytes, so its own files never read as LF files.
LineEnds LineEndsOf(std::string_view start) {
  start = start.substr(0, kLineEndWindow);
  if (start.find(kCr) != std::string_view::npos) return LineEnds::kDos;
  if (start.find(kLf) != std::string_view::npos) return LineEnds::kUnix;
  return LineEnds::kUnknown;
}

}  // namespace

struct TextFile::Impl {
  explicit Impl(FileSystem& f) : fs(f), buffer(kBufferSize + kWriteRoom) {}

  FileSystem& fs;
  std::vector<char> buffer;
  // Reading: where the bytes go, buffer or room, with room for capacity.
  ReadRoom* room = nullptr;
  char* data = nullptr;
  std::size_t capacity = 0;
  bool open = false;
  OpenMode mode = OpenMode::kRead;
  FileSystem::Handle handle = -1;

  // Reading: data[pos, end) is what has been read but not used yet; a
  // Ctrl-Z that ended the file stands at data[end], what followed it up to
  // data[filled).
  std::size_t pos = 0;
  std::size_t end = 0;
  std::size_t filled = 0;
  bool started = false;
  bool ended = false;        // nothing beyond data[pos, end): physical end or Ctrl-Z
  bool past_ctrl_z = false;  // the bytes after that Ctrl-Z are still to be looked at
  bool text_after_ctrl_z = false;
  LineEnds line_ends = LineEnds::kUnknown;
  std::size_t lines_read = 0;
  bool line_ended = true;  // the last line read ended at a line end (true before the first)
  bool last_cut = false;
  // The first TABs of the line being read, by their offsets in it.
  std::array<std::size_t, 2> tabs{};
  std::size_t tabs_found = 0;
  // The last line ended at a CR that was the last byte read: an LF that
  // comes next belongs to that line end. It is looked for only once the
  // line has been used, since reading on may overwrite the buffer.
  bool lf_pending = false;
  int read_error = 0;  // kept for the next ReadLine

  // Writing: buffer[0, end) waits to be written; the text goes to `temp`
  // and replaces `target` at Close.
  std::string target;
  std::string temp;
  int write_error = 0;       // sticky: once a write failed, nothing is committed
  std::size_t unsynced = 0;  // writing: bytes written since the data last started out

  // Moves the `keep` bytes at pos to the start of the buffer and reads after
  // them as much as the buffer takes: at least one byte, the first time
  // enough to tell the line ends. In a room nothing moves: the next piece
  // goes right after those bytes. A Ctrl-Z counts as the end: the usable
  // bytes stop before it. Nothing happens once the end or an error came.
  void Refill(std::size_t keep) {
    if (ended || read_error != 0) return;
    if (room != nullptr) {
      data = data == nullptr ? room->Start() : data + pos;
      capacity = keep + kBufferSize;
      room->Reach(data + keep, kBufferSize);
    } else {
      std::memmove(buffer.data(), buffer.data() + pos, keep);
      data = buffer.data();
      capacity = buffer.size();
    }
    pos = 0;
    end = filled = keep;
    const std::size_t want = started ? keep + 1 : kLineEndWindow;
    bool physical_end = false;
    while (filled < want) {
      std::size_t got = 0;
      read_error = fs.Read(handle, data + filled, capacity - filled, got);
      if (read_error != 0) {
        end = filled = 0;
        return;
      }
      if (got == 0) {
        physical_end = true;
        break;
      }
      filled += got;
    }
    end = filled;
    ended = physical_end;
    if (const void* z = std::memchr(data + keep, kCtrlZ, filled - keep)) {
      end = static_cast<std::size_t>(static_cast<const char*>(z) - data);
      ended = past_ctrl_z = true;
    }
    if (!started) line_ends = LineEndsOf({data, end});
    started = true;
  }

  // Makes sure a byte is there to look at; false at the end of the file
  // or on an error (kept in read_error).
  bool Fill() {
    if (pos == end) Refill(0);
    if (lf_pending) {
      lf_pending = false;
      if (pos < end && data[pos] == kLf && ++pos == end) Refill(0);
    }
    if (pos < end) return true;
    if (past_ctrl_z) LookPastCtrlZ();
    return false;
  }

  // Once the reader reaches the Ctrl-Z: whether anything but line ends and
  // further Ctrl-Z follows it (the old end-of-file mark may be followed by
  // such padding), which would then go unread. What is read for that goes
  // over the buffer, or in a room after the Ctrl-Z, over no line given.
  void LookPastCtrlZ() {
    past_ctrl_z = false;
    std::string_view rest(data + end + 1, filled - end - 1);
    char* const scratch = room != nullptr ? data + end + 1 : buffer.data();
    if (room != nullptr) room->Reach(scratch, kBufferSize);
    for (;;) {
      if (rest.find_first_not_of("\r\n\x1A") != std::string_view::npos) {
        text_after_ctrl_z = true;
        return;
      }
      std::size_t got = 0;
      read_error = fs.Read(handle, scratch, kBufferSize, got);
      if (read_error != 0 || got == 0) return;
      rest = {scratch, got};
    }
  }

  // The CR or LF that ends the line in [begin, begin + n), if any: in a CR
  // LF file only a CR, otherwise the first of either (a CR never belongs to
  // a card text). The same pass notes the line's first two TABs (at their
  // offsets from line_start), so that a card line is split without another
  // look at its bytes.
  const char* FindLineEnd(const char* line_start, const char* begin, std::size_t n) {
    const LineScan scan = ScanLine({begin, n}, kCr, line_ends == LineEnds::kDos ? kCr : kLf, kTab);
    const auto offset = static_cast<std::size_t>(begin - line_start);
    for (const std::size_t at : {scan.first_mark, scan.second_mark}) {
      if (at != LineScan::kNone && tabs_found < tabs.size()) tabs[tabs_found++] = offset + at;
    }
    return scan.stop != LineScan::kNone ? begin + scan.stop : nullptr;
  }

  // One line as a part of the buffer: see TextFile::ReadLine.
  int ReadLine(std::string_view& line) {
    line = {};
    last_cut = false;
    tabs_found = 0;
    if (!Fill()) return TakeReadError();
    std::size_t searched = 0;  // bytes from pos that hold no line end
    for (;;) {
      const char* const begin = data + pos;
      const std::size_t left = end - pos;
      const char* const stop = FindLineEnd(begin, begin + searched, left - searched);
      const std::size_t n = stop != nullptr ? static_cast<std::size_t>(stop - begin) : left;
      if (n > Text255::kCapacity) last_cut = true;
      if (stop == nullptr && !ended) {
        // The line goes on in the next read: its first 255 characters stay,
        // what lies beyond them is skipped.
        searched = std::min(n, Text255::kCapacity);
        Refill(searched);
        if (read_error != 0) return TakeReadError();
        continue;
      }
      line = {begin, std::min(n, Text255::kCapacity)};
      // TABs past the cut belong to no text.
      while (tabs_found > 0 && tabs[tabs_found - 1] >= line.size()) --tabs_found;
      pos += n;
      ++lines_read;
      line_ended = stop != nullptr;
      if (stop != nullptr) {
        if (line_ends == LineEnds::kUnknown) {
          line_ends = *stop == kLf ? LineEnds::kUnix : LineEnds::kDos;
        }
        ++pos;
        lf_pending = *stop == kCr;
        if (lf_pending && pos < end && data[pos] == kLf) {
          ++pos;
          lf_pending = false;
        }
      }
      return 0;
    }
  }

  int TakeReadError() {
    const int rc = read_error;
    read_error = 0;
    return rc;
  }

  int Flush() {
    if (write_error != 0) return write_error;
    if (end == 0) return 0;
    Put(buffer.data(), end);
    end = 0;
    return write_error;
  }

  // A write that goes out. A temporary is synced in the end: every few
  // megabytes its data starts on the way to the disk, so that the sync
  // waits for little more than the last of them. (An error in starting
  // shows again in the sync.)
  void Put(const char* bytes, std::size_t size) {
    write_error = fs.Write(handle, bytes, size);
    if (write_error != 0 || mode != OpenMode::kWrite) return;
    unsynced += size;
    if (unsynced < kSyncAhead) return;
    fs.StartSync(handle);
    unsynced = 0;
  }

  // Writes the first kBufferSize bytes and moves what follows them to the
  // start.
  void FlushWhole() {
    if (write_error == 0) Put(buffer.data(), kBufferSize);
    std::memmove(buffer.data(), buffer.data() + kBufferSize, end - kBufferSize);
    end -= kBufferSize;
  }

  void Reset() {
    if (room != nullptr && data != nullptr) room->Finish(data + pos);
    room = nullptr;
    data = nullptr;
    capacity = 0;
    open = false;
    handle = -1;
    pos = end = filled = 0;
    started = ended = past_ctrl_z = text_after_ctrl_z = lf_pending = false;
    line_ends = LineEnds::kUnknown;
    lines_read = 0;
    line_ended = true;
    last_cut = false;
    tabs_found = 0;
    read_error = write_error = 0;
    unsynced = 0;
    target.clear();
    temp.clear();
  }

  // Gives up a write: the temporary file goes, the target stays untouched.
  void DropTemporary() {
    fs.Close(handle);
    fs.Remove(temp);
  }
};

TextFile::TextFile(FileSystem& fs) : impl_(std::make_unique<Impl>(fs)) {}

TextFile::~TextFile() {
  Discard();
}

int TextFile::Open(std::string_view name, OpenMode mode) {
  Discard();
  Impl& f = *impl_;
  const std::string path = Cp437ToUtf8(name);
  int rc = 0;
  switch (mode) {
    case OpenMode::kRead:
      rc = f.fs.OpenForReading(path, f.handle);
      break;
    case OpenMode::kAppend:
      rc = f.fs.OpenForAppending(path, f.handle);
      break;
    case OpenMode::kWrite: {
      // rename() would replace even a read-only file, so the checks that an
      // in-place create would make come first.
      std::string target = f.fs.ResolveLinks(path);
      rc = f.fs.CheckWritable(target);
      if (rc != 0) break;
      const FileInfo old = f.fs.Stat(target);
      std::string temp = TemporaryFor(target);
      rc = f.fs.CreateNew(temp, f.handle);
      if (rc != 0) break;
      f.temp = std::move(temp);
      if (old.exists) {
        // Only root may give a file away; anyone else keeps what is allowed.
        f.fs.SetOwner(f.handle, old.owner, old.group);
        rc = f.fs.SetMode(f.handle, old.mode);
      }
      if (rc != 0) {
        f.DropTemporary();
        break;
      }
      f.target = std::move(target);
      break;
    }
  }
  if (rc != 0) {
    f.Reset();
    return rc;
  }
  f.open = true;
  f.mode = mode;
  return 0;
}

bool TextFile::IsOpen() const {
  return impl_->open;
}

void TextFile::ReadInto(ReadRoom& room) {
  Impl& f = *impl_;
  if (f.open && f.mode == OpenMode::kRead && f.data == nullptr) f.room = &room;
}

bool TextFile::AtEnd() {
  Impl& f = *impl_;
  if (!f.open || f.mode != OpenMode::kRead) return true;
  return !f.Fill() && f.read_error == 0;
}

int TextFile::ReadLine(std::string_view& line) {
  return impl_->ReadLine(line);
}

int TextFile::ReadLine(Text255& line) {
  std::string_view part;
  const int rc = impl_->ReadLine(part);
  line.Assign(part);
  return rc;
}

bool TextFile::LastLineCut() const {
  return impl_->last_cut;
}

LineTabs TextFile::LastLineTabs() const {
  const Impl& f = *impl_;
  LineTabs t;
  if (f.tabs_found > 0) t.first = f.tabs[0];
  if (f.tabs_found > 1) t.second = f.tabs[1];
  return t;
}

std::size_t TextFile::CtrlZLineWithTextAfter() const {
  const Impl& f = *impl_;
  if (!f.text_after_ctrl_z) return 0;
  return f.lines_read + (f.line_ended ? 1 : 0);
}

int TextFile::Write(std::string_view text) {
  Impl& f = *impl_;
  if (!f.open || f.mode == OpenMode::kRead) return EBADF;
  while (!text.empty()) {
    if (f.end >= kBufferSize) f.FlushWhole();
    if (f.write_error != 0) return f.write_error;
    if (f.end == 0 && text.size() >= kBufferSize) {
      // Whole pieces of a long text go straight from it, with no copy.
      const std::size_t whole = text.size() - text.size() % kBufferSize;
      f.Put(text.data(), whole);
      text.remove_prefix(whole);
      continue;
    }
    const std::size_t n = std::min(kBufferSize - f.end, text.size());
    std::memcpy(f.buffer.data() + f.end, text.data(), n);
    f.end += n;
    text.remove_prefix(n);
    if (f.end == kBufferSize) f.Flush();
  }
  return f.write_error;
}

char* TextFile::RoomToWrite(std::size_t size) {
  Impl& f = *impl_;
  if (!f.open || f.mode == OpenMode::kRead) return nullptr;
  if (size > kWriteRoom) return nullptr;
  if (f.end >= kBufferSize) f.FlushWhole();
  return f.write_error != 0 ? nullptr : f.buffer.data() + f.end;
}

void TextFile::Wrote(std::size_t n) {
  impl_->end += n;
}

int TextFile::WriteLine(std::string_view text) {
  const int rc = Write(text);
  return rc != 0 ? rc : Write("\r\n");
}

int TextFile::Close() {
  Impl& f = *impl_;
  if (!f.open) return 0;
  int rc = 0;
  switch (f.mode) {
    case OpenMode::kRead:
      rc = f.fs.Close(f.handle);
      break;
    case OpenMode::kAppend: {
      rc = f.Flush();
      const int closed = f.fs.Close(f.handle);
      if (rc == 0) rc = closed;
      break;
    }
    case OpenMode::kWrite: {
      FileReplacement alone(f.fs);
      rc = HandOver(alone);
      if (rc == 0) rc = alone.Commit().error;
      return rc;
    }
  }
  f.Reset();
  return rc;
}

int TextFile::HandOver(FileReplacement& into) {
  Impl& f = *impl_;
  if (!f.open || f.mode != OpenMode::kWrite) return EBADF;
  const int rc = f.Flush();
  if (rc != 0) {
    f.DropTemporary();
  } else {
    into.Add(f.handle, std::move(f.temp), std::move(f.target));
  }
  f.Reset();
  return rc;
}

void TextFile::StartSync() {
  Impl& f = *impl_;
  if (!f.open || f.mode != OpenMode::kWrite || f.write_error != 0 || f.unsynced == 0) return;
  f.fs.StartSync(f.handle);
  f.unsynced = 0;
}

void TextFile::Discard() {
  Impl& f = *impl_;
  if (!f.open) return;
  if (f.mode == OpenMode::kWrite) {
    f.DropTemporary();
  } else {
    f.fs.Close(f.handle);
  }
  f.Reset();
}

bool FindFile(FileSystem& fs, std::string_view name) {
  const FileInfo info = fs.Stat(Cp437ToUtf8(name));
  return info.exists && !info.is_directory;
}

std::string ExpandPath(FileSystem& fs, std::string_view name) {
  std::vector<std::string_view> parts;
  const std::string base =
      name.starts_with('/') ? std::string() : Utf8ToCp437(fs.CurrentDirectory());
  auto add = [&parts](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  };
  add(base);
  add(name);
  std::string full;
  for (std::string_view part : parts) {
    full += '/';
    full += part;
  }
  return full.empty() ? "/" : full;
}

}  // namespace kiv
