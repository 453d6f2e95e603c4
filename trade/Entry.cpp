// Loading and unloading the library: the process attaches every area when the
// library is loaded, and gives up its presence when it is unloaded or exits.
// A failed attach leaves an unattached library behind: every function then
// answers "no room" or zeros and tradeAttachError() tells why.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "trade/AreaNames.h"
#include "trade/TradeLibrary.h"

namespace {

trade::Library* gLibrary = nullptr;

// Programs written for the exchange find their files next to the areas' by
// relative names: loading enters the folder, making its last level when the
// attach could not. A folder that cannot be made or entered leaves the
// working folder as it was.
void EnterDataFolder(const std::string& folder) {
    if (folder.empty()) return;
    ::mkdir(folder.c_str(), 0700);
    const int entered = ::chdir(folder.c_str());
    static_cast<void>(entered);
}

__attribute__((constructor)) void LoadTradeLibrary() {
    const std::string folder = trade::DataFolder();
    const char* shortWaits = std::getenv("ZARQ_TRADE_SHORT_WAITS");
    trade::Waits waits = shortWaits && std::strcmp(shortWaits, "1") == 0 ? trade::Waits::Short() : trade::Waits{};
    gLibrary = new (std::nothrow) trade::Library(std::move(waits));
    if (gLibrary) {
        gLibrary->Attach(folder);
        trade::SetCurrent(gLibrary);
    }
    // Entered after the attach, which makes the levels of the folder's path
    // that a fresh account lacks: the folder is there to enter then.
    EnterDataFolder(folder);
}

// The views stay mapped and the library object stays alive: other threads
// of the process may still be inside a call, and the kernel unmaps at exit.
__attribute__((destructor)) void UnloadTradeLibrary() {
    if (gLibrary) gLibrary->areas().Leave();
}

}  // namespace
