#pragma once
// What stands in for a part of the program that is not built yet: the first
// time each of its works is asked for, one line in the system log says so;
// nothing else happens. The part's own unit replaces it when it is built.
#include <set>
#include <string>

class TNotBuilt {
public:
    //! The part, as the log line names it ("Messages").
    explicit TNotBuilt(std::string part) : part_(std::move(part)) {}
    //! Logs "<part> not built yet: <work>" once per work.
    void Asked(const std::string& work) const;

private:
    std::string part_;
    mutable std::set<std::string> said_;
};
