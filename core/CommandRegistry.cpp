#include "core/CommandRegistry.h"

#include <utility>

void TCommandRegistry::Register(const std::string& name, Handler handler) {
    if (handler)
        handlers_[name] = std::move(handler);
    else
        handlers_.erase(name);
}

bool TCommandRegistry::Has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

bool TCommandRegistry::Run(std::string_view name) const {
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    // A handler may run a modal loop in which commands are registered again:
    // it runs from a copy of its own.
    const Handler handler = it->second;
    handler();
    return true;
}

void TCommandRegistry::HandOver(const std::function<void(const std::string& name, Handler handler)>& take) {
    auto handlers = std::exchange(handlers_, {});
    for (auto& [name, handler] : handlers) take(name, std::move(handler));
}
