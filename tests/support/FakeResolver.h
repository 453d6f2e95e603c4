#pragma once
// A fake host lookup: it keeps every request, and the test answers them in
// any order; the answer reaches the caller through the poster, as the real
// lookup's does.
#include <string>
#include <vector>

#include "net/Resolver.h"

class IPoster;

namespace testenv {

class FakeResolver final : public IResolver {
public:
    explicit FakeResolver(IPoster& poster) : poster_(poster) {}
    bool Resolve(const std::string& host, Done done, int& error) override;

    //! Posts the answer to request i.
    void Answer(std::size_t i, const LookupResult& result);

    struct Request {
        std::string host;
        Done done;
    };
    std::vector<Request> requests;
    int startError = 0;  //!< while set, lookups cannot be started (a WSA code)

private:
    IPoster& poster_;
};

}  // namespace testenv
