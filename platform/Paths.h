#pragma once
// Where the program keeps its files. Every path here ends in "/" when it
// names a folder, as the rest of the program composes names by appending.
#include <string>
#include <string_view>

//! $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string AppDataBase();

//! The program's data folder: AppDataBase() + "/Zarq Terminal/", created
//! (mode 0700, parents first) when missing.
std::string AppDataDir();

//! The current folder followed by "/".
std::string CurrentDir();

//! Creates one folder with the given mode; true when it exists afterwards.
bool MakeDir(const std::string& path, unsigned mode = 0755);

//! Deletes every plain file of a folder (not sub-folders); missing folder is fine.
void DeleteAllFiles(const std::string& folder);

//! Overwrites a whole file with "-", flushes it to the disk and removes
//! it (a link is removed, never followed); true when every byte was
//! overwritten and nothing is left under the name. A file that could not be
//! overwritten is removed all the same. A best effort on journalling file
//! systems and flash: the real protection is the 0700 folders, the 0600
//! files and the key's encryption.
bool WipeFile(const std::string& path);
//! Wipes every plain file of a folder (not sub-folders); missing folder is fine.
void WipeAllFiles(const std::string& folder);

//! Reduces a name that came from outside (the server, a file) to a bare file
//! name: no folder part, no "." or "..", no NUL. Empty when nothing is left.
std::string BareFileName(std::string_view name);

//! Writes a whole file through a temporary file in the same folder and a
//! rename, so that a crash leaves either the old or the new contents. The
//! first write into a folder in a run removes the temporary files
//! ("<name>.tmp<pid>") that writers killed before their rename left there.
//! `durable`: the contents are on the disk before the rename (fsync); without
//! it the write is much cheaper and only the program's crash is covered.
bool WriteFileAtomically(const std::string& path, std::string_view contents, bool durable = true);

//! Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);
