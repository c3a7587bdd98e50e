#pragma once
// A copy of a file next to it, under a name that a user finds: "<name>.orig",
// or "<name>.orig-2", "-3", … when that is taken; an existing file is never
// overwritten. Names are the program's, in code page 437 (text_file.h).

#include <string>
#include <string_view>

namespace kiv {

class FileSystem;

// The name a copy of the file would get now.
std::string SideFileName(FileSystem& fs, std::string_view name);
// Copies the file byte for byte, with its permission bits, to a side file
// that did not exist before, and syncs it; gives 0 and the side file's name,
// or the error, and then no side file is left.
int CopyToSideFile(FileSystem& fs, std::string_view name, std::string& side);

}  // namespace kiv
