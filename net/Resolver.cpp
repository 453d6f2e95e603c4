#include "net/Resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

#include "net/SocketError.h"
#include "platform/EventHookup.h"

// What the workers share with the resolver: they post only while it lives.
struct PosixResolver::Shared {
    std::mutex mutex;
    IPoster* poster = nullptr;
};

namespace {

LookupResult Lookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int r = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    LookupResult result;
    if (r != 0) {
        result.error = WsaErrorFromLookup(r, errno);
    } else {
        // The first IPv4 address, as the connection has always taken it.
        result.error = 11004;
        for (const addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_family != AF_INET) continue;
            result.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            result.error = 0;
            break;
        }
        ::freeaddrinfo(list);
    }
    return result;
}

}  // namespace

PosixResolver::PosixResolver(IPoster& poster) : shared_(std::make_shared<Shared>()) { shared_->poster = &poster; }

PosixResolver::~PosixResolver() {
    std::lock_guard lock(shared_->mutex);
    shared_->poster = nullptr;
}

bool PosixResolver::Resolve(const std::string& host, Done done, int& error) {
    try {
        // Detached: a lookup cannot be interrupted, and the program must not
        // wait for a slow name server when it ends.
        std::thread([shared = shared_, host, done = std::move(done)]() mutable {
            const LookupResult result = Lookup(host);
            std::lock_guard lock(shared->mutex);
            if (shared->poster) shared->poster->Post([done = std::move(done), result] { done(result); });
        }).detach();
    } catch (const std::system_error& e) {
        error = WsaErrorFromErrno(e.code().value());
        return false;
    }
    return true;
}
