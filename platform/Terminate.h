#pragma once
// Ending the process at once, as the program does after a settings import,
// a failed reconnection or the exit check: no static destructors run while
// windows still exist.
#include <functional>

//! Registers work to do before the process ends at once (flush and close
//! logs, detach the trade library). Runs last-registered first.
void AddTerminateHook(std::function<void()> hook);

//! Runs the hooks, flushes the standard streams and ends the process with
//! the code (-1 arrives as 255).
[[noreturn]] void TerminateProcessNow(int code);
