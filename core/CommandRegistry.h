#pragma once
// The commands of the menus and tool buttons by name (the entry's object
// name), each with the handler that a part of the program registered for it
// at start-up. A command without a handler has nothing to do yet: its entry
// is disabled, so that whatever a user can click does its work.
#include <functional>
#include <map>
#include <string>
#include <string_view>

class TCommandRegistry {
public:
    using Handler = std::function<void()>;

    //! Registers the handler of a command, in place of an earlier one; an
    //! empty handler leaves the command without one.
    void Register(const std::string& name, Handler handler);
    //! The command has a handler.
    bool Has(std::string_view name) const;
    //! Runs the command's handler; false when it has none.
    bool Run(std::string_view name) const;
    //! Hands every handler, in the order of the names, to `take` (which
    //! registers it where the commands run) and keeps none.
    void HandOver(const std::function<void(const std::string& name, Handler handler)>& take);

private:
    std::map<std::string, Handler, std::less<>> handlers_;
};
