#pragma once
// Opening a text file with the dialog that asks for another name until the
// file is open, and the existence test of the card files.

#include <string_view>

#include "platform/text_file.h"
#include "tui/toolkit.h"

namespace kiv {

// Opens file under name (at most 79 characters; a name without a dot gets
// the extension of the first name). A failure other than a missing file is
// reported with two beeps and "Fehler <code> beim Öffnen von Datei <full
// path>" (not in append mode); then
//   read:   "Eingabe-Datei-Name" asks for another name; Esc ends the program
//           with the error code (AbortProgram);
//   write:  "Ausgabe-Datei-Name" asks for another name; Esc returns with the
//           file not open;
//   append: the next attempt creates the file, without a prompt.
// The prompts propose the name first passed in. Gives the result of the
// last attempt: 0 when the file is open, otherwise (only after Esc in write
// mode) its error code.
int OpenTextFile(Tui& ui, TextFile& file, std::string_view name, OpenMode mode);

// True when a file (not a folder) of that name exists; hidden files count.
bool FileExists(FileSystem& fs, std::string_view name);
bool FileExists(Tui& ui, std::string_view name);

}  // namespace kiv
