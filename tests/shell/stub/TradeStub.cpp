// A stand-in of the trade library that exports every function the terminal
// binds and nothing more: each answers 1, which the checking wrappers read
// as a full table. A build of it can rename one function away (a definition
// "name=name_absent") to make a library that lacks it.
#include "shell/WorkDLLNames.h"

#define ZARQ_STUB(name) \
    extern "C" __attribute__((visibility("default"))) int name() { return 1; }
ZARQ_WORKDLL_FUNCTIONS(ZARQ_STUB, ZARQ_STUB)
