#pragma once
// Where the trade library lives and what its shared objects are called:
// the folder, made canonical, and the names made from it, so that every
// process that works out the same folder (the terminal, outside programs,
// the library's own tests) meets the others in the same areas.
#include <string>

namespace trade {

//! "$XDG_DATA_HOME/Zarq Terminal TEST/" (XDG_DATA_HOME defaults to
//! ~/.local/share), ending in "/". Empty when no home folder can be found.
std::string DataFolder();

//! The folder with every link resolved, ending in "/": what the names are
//! made from. Creates the folders that are missing (the last ones private
//! to the user). Empty when it cannot be had; errno then tells why.
std::string CanonicalFolder(const std::string& folder);

//! Name of a memory object for a canonical folder path.
std::string MemoryAreaName(const std::string& folder, const char* mapping);

//! The library's folder under a data home ($XDG_DATA_HOME).
inline constexpr char kDataFolderName[] = "Zarq Terminal TEST";

//! What the name of every memory object of a canonical folder begins with,
//! after its "/": "zarq-trade-<uid>-<FNV-1a 64 of the folder, 16 hex
//! digits>-", the user's and the folder's, so that no one else's meet them.
std::string MemoryAreaPrefix(const std::string& canonicalFolder);

}  // namespace trade
