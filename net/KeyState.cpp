/*
 * Rereads KeysStore per call: zero gives DISK_DIR, anything else Protocol/ssl.
 */
#include "net/KeyState.h"

#include "core/Folders.h"
#include "core/Str.h"

std::string KeyFolder() { return KeysStore == 0 ? DISK_DIR : DataFolderPath(DF_ProtocolSsl); }
