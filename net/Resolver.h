#pragma once
// Host-name lookup off the UI thread. The answer comes back on the UI thread
// as a posted task; whoever asked decides there whether it still wants it
// (TSock numbers its lookups and drops the answer to an abandoned one).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IPoster;

//! The outcome of one lookup.
struct LookupResult {
    int error = 0;              //!< 0, or the Windows Sockets code of the failure (11001 ...)
    std::uint32_t address = 0;  //!< the first IPv4 address, host byte order
};

class IResolver {
public:
    virtual ~IResolver() = default;
    using Done = std::function<void(const LookupResult&)>;
    //! Starts looking up the first IPv4 address of `host`; `done` runs later
    //! on the UI thread, never inside this call. False, with the Windows
    //! Sockets code in `error`, when the lookup could not be started.
    virtual bool Resolve(const std::string& host, Done done, int& error) = 0;
};

//! IResolver over getaddrinfo (IPv4, stream sockets), one worker thread per
//! lookup; the answer is posted through the poster. Destroy it before the
//! poster: answers of lookups still running afterwards are dropped.
class PosixResolver final : public IResolver {
public:
    explicit PosixResolver(IPoster& poster);
    ~PosixResolver() override;
    PosixResolver(const PosixResolver&) = delete;
    PosixResolver& operator=(const PosixResolver&) = delete;
    bool Resolve(const std::string& host, Done done, int& error) override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};
