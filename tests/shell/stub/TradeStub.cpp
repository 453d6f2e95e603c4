// A stand-in of the trade library that exports every function the terminal
// binds and nothing more: each answers 1, which the checking wrappers read
// as a full table. A build of it can rename one function away (a definition
// "name=name_absent") to make a library that lacks it, or (ZARQ_STUB_NO_ROOM)
// be one that could not map its areas and says why.
#include "shell/WorkDLLNames.h"

#define ZARQ_STUB(name) \
    extern "C" __attribute__((visibility("default"))) int name() { return 1; }
ZARQ_WORKDLL_FUNCTIONS(ZARQ_STUB, ZARQ_STUB)

#ifdef ZARQ_STUB_NO_ROOM
extern "C" __attribute__((visibility("default"))) const char* tradeAttachError() {
    return "posix_fallocate /data/Zarq Terminal TEST/deal.map: No space left on device";
}
#endif
