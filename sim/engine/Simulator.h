#pragma once
// The simulator in-process: a Server driven by a thread of its own, with
// calls handed over to that thread. Tests start one on a free port of
// 127.0.0.1 and talk to it over a real socket.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sim/engine/Server.h"

namespace sim {

class Simulator {
public:
    explicit Simulator(ServerConfig config = {}, const Catalogue& catalogue = Catalogue::Builtin());
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    //! Listens and starts the thread; answers the port (0 picks a free one).
    std::uint16_t Start(std::uint16_t port = 0, const std::string& host = "127.0.0.1");
    //! Stops the thread; sockets stay until destruction.
    void Stop();
    bool Running() const { return thread_.joinable(); }

    //! The server itself; only while the thread does not run (before Start).
    Server& server() { return *server_; }

    //! Runs fn(server) on the server's thread and waits for its result;
    //! exceptions come back to the caller.
    template <class F>
    auto Call(F&& fn) -> std::invoke_result_t<F, Server&> {
        using R = std::invoke_result_t<F, Server&>;
        if (!Running() || std::this_thread::get_id() == thread_.get_id()) return fn(*server_);
        std::packaged_task<R()> task([&] { return fn(*server_); });
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

private:
    void Post(std::function<void()> job);
    void Loop();

    std::unique_ptr<Server> server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::function<void()>> jobs_;
    std::atomic<bool> stop_{false};
};

}  // namespace sim
