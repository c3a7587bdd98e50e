#pragma once
// Text files over the file-services seam. Lines are written with CR LF and
// read by the card-file rules: a line ends at CR (an LF right after it is
// skipped, a bare LF is an ordinary character), the file ends at its physical
// end or at the first Ctrl-Z, bytes after the 255th of a line are skipped,
// and the last line needs no end. A file from a Unix editor, with LF line
// ends, reads as its lines: when the file's first 256 bytes hold an LF and no
// CR (or, with neither there, its first line end is an LF), an LF ends a line
// as well as a CR. What the rules drop is told (LastLineCut,
// CtrlZLineWithTextAfter), so that the caller can keep the original.
//
// Names are the program's, in code page 437; the system gets them in its own
// encoding, UTF-8 (cp437.h), so the seam below works in the system's names.
//
// Opening for writing never destroys the old file: the text goes to a
// temporary file in the same folder (platform/file_replacement.h), which
// Close() flushes to disk and renames over the target, or which HandOver()
// gives to a FileReplacement that puts several files in place at once. A
// symbolic link is written through to its target when that is a plain file
// or does not exist yet; the new file keeps the old one's permission bits
// and, where the system allows, its owner and group. Until then, and after
// any error, the old file is untouched and no temporary file remains.
//
// Every operation gives 0 or an error code: 2 when the file does not exist,
// otherwise the system's error number.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/text255.h"

namespace kiv {

class FileSystem;
class FileReplacement;

// Where the first two TABs of a line stand, as offsets in the line; npos
// where it has fewer.
struct LineTabs {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};

enum class OpenMode : std::uint8_t { kRead = 0, kWrite = 1, kAppend = 2 };

// Memory that a file being read goes into in place of the TextFile's own
// buffer, piece after piece with nothing moved: every line given then stays
// where it lies until the room is let go of, and the caller may change its
// bytes and the byte before it, which the file no longer looks at. Lines
// cut at 255 characters lose the rest there too, so the room grows by
// little more than the lines kept.
class ReadRoom {
 public:
  // Where the file's first byte goes.
  virtual char* Start() = 0;
  // Makes the size bytes from `at` (at or after Start()) usable; throws
  // std::bad_alloc where there is no such room.
  virtual void Reach(char* at, std::size_t size) = 0;
  // Reading ended: no byte from `end` on is needed any more.
  virtual void Finish(char* end) = 0;

 protected:
  ~ReadRoom() = default;
};

inline constexpr int kNoSuchFile = 2;

class TextFile {
 public:
  explicit TextFile(FileSystem& fs);
  ~TextFile();  // an open write is discarded, never committed half-written
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int Open(std::string_view name, OpenMode mode);
  bool IsOpen() const;
  // Reading, before the first line: the bytes go to room, which the file
  // uses until it is closed or discarded.
  void ReadInto(ReadRoom& room);
  // Reading: true at the physical end or at the first Ctrl-Z.
  bool AtEnd();
  // One line, its first 255 characters, as a part of the file's buffer that
  // holds until the next call on the file (in a ReadRoom: for good): no copy
  // where none is needed.
  int ReadLine(std::string_view& line);
  int ReadLine(Text255& line);
  // Reading: true when the last line read had more than 255 characters.
  bool LastLineCut() const;
  // Reading: the first two TABs of the last line read (within its first 255
  // characters), found by the same pass that found its end.
  LineTabs LastLineTabs() const;
  // Reading, once AtEnd(): the line (1-based, counting the lines read) that
  // holds the Ctrl-Z where the file ended, when more than line ends and
  // Ctrl-Z followed it, all of which went unread; 0 otherwise.
  std::size_t CtrlZLineWithTextAfter() const;
  int Write(std::string_view text);
  // Writing: room for `size` bytes (at most 4096) right after the text
  // waiting to be written, for the caller to fill and then add with
  // Wrote(n), n up to size: no copy on the way. Nothing (nullptr) after a
  // write error, which Write and Close give, and for more than 4096.
  char* RoomToWrite(std::size_t size);
  void Wrote(std::size_t n);
  int WriteLine(std::string_view text);  // text, CR LF
  // Reading: closes. Writing: flushes, syncs and replaces the target.
  int Close();
  // Writing: flushes and gives the temporary, still open, to `into`, which
  // replaces the target together with its other files; the TextFile is
  // closed after it. On an error the temporary is dropped.
  int HandOver(FileReplacement& into);
  // Writing: starts what has gone out so far on its way to the disk, so
  // that a temporary still open for more travels while other files are
  // written. (What waits in the buffer goes out later, in whole pieces.)
  void StartSync();
  // Writing: drops what was written; the old file stays as it was.
  void Discard();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when a file (not a directory) of that name exists.
bool FindFile(FileSystem& fs, std::string_view name);
// The full path of a name, relative names taken from the current directory,
// for the screen: in code page 437, where a character of the current
// directory's name that has none shows as '?'.
std::string ExpandPath(FileSystem& fs, std::string_view name);

}  // namespace kiv
