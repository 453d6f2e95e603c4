#include "platform/Terminate.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
std::vector<std::function<void()>>& Hooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void AddTerminateHook(std::function<void()> hook) { Hooks().push_back(std::move(hook)); }

void TerminateProcessNow(int code) {
    auto& hooks = Hooks();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            // Ending is what matters now; a failing hook must not stop it.
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}
