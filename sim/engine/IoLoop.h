#pragma once
// The simulator's I/O loop: listening sockets, a wake-up descriptor and
// timers around one poll call. It knows sockets and time, not the protocol:
// the server names the connections to watch and hears which are ready.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;

class IoLoop {
public:
    //! A connection to watch: for reading always, for writing when asked.
    struct Watch {
        int id = 0;
        int fd = -1;
        bool write = false;
    };
    //! A watched connection with events.
    struct Ready {
        int id = 0;
        short events = 0;
    };

    IoLoop();
    ~IoLoop();
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    //! Listens on host:port (port 0: a free one) with the system's largest
    //! backlog; answers the port. Several listeners may run at once.
    std::uint16_t Listen(const std::string& host, std::uint16_t port);
    //! Closes every listener (the ports are free again).
    void CloseListeners();
    //! Makes a Wait that sleeps return early (any thread may call it).
    void Wake();

    //! Waits at most `maxWaitMs` (less when a timer is due) for the watched
    //! connections, the listeners or a wake-up. New connections go to
    //! `accepted` (their sockets non-blocking, without delay); answers the
    //! watched connections that have events. The answer lives until the
    //! next call.
    const std::vector<Ready>& Wait(const std::vector<Watch>& watch, int maxWaitMs,
                                   const std::function<void(int fd)>& accepted);

    //! Runs `fn` from RunTimers once `ms` milliseconds have passed.
    void After(int ms, std::function<void()> fn);
    //! Runs the timers that are due, in the order of their times.
    void RunTimers();

private:
    void Accept(int listener, const std::function<void(int fd)>& accepted);

    std::vector<int> listeners_;
    int wakeFd_ = -1;
    std::multimap<Clock::time_point, std::function<void()>> timers_;
    // Kept between turns so that a turn allocates nothing.
    std::vector<pollfd> fds_;
    std::vector<Ready> ready_;
    bool active_ = false;  // the last turn had something to do
};

}  // namespace sim
