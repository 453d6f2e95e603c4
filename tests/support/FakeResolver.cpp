/*
 * Collects lookups and hands each answer to the poster instead of calling back directly.
 */
#include "tests/support/FakeResolver.h"

#include "platform/EventHookup.h"

namespace testenv {

bool FakeResolver::Resolve(const std::string& host, Done done, int& error) {
    if (startError != 0) {
        error = startError;
        return false;
    }
    requests.push_back({host, std::move(done)});
    return true;
}

void FakeResolver::Answer(std::size_t i, const LookupResult& result) {
    // The callback is copied, so the request stays listed and can be answered again.
    poster_.Post([done = requests.at(i).done, result] { done(result); });
}

}  // namespace testenv
