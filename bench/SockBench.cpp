// CPU cost of the connection's output: 220 000 small frames (a first load's
// worth of requests) through TSock and a real loopback socket to a reader on
// another thread. Each batch is what one drain of received frames sends
// before the flush posted behind it runs; a batch of one is a send per
// frame, for comparison. Only the sending thread's CPU time is counted
// (user and system, the kernel's part of send included).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/PosixSocket.h"
#include "net/Sock.h"
#include "platform/Clock.h"
#include "platform/EventHookup.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr int kFrames = 220000;
constexpr std::size_t kBody = 21;  // a typical request letter

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The event loop reduced to what the sender needs: posted tasks run when
// the bench says, and writability waited for with poll.
class BenchLoop final : public IPoster, public ISocketHookup {
public:
    void Post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    void PostFirst(std::function<void()> task) override { tasks_.insert(tasks_.begin(), std::move(task)); }
    std::size_t Waiting() const override { return tasks_.size(); }
    void SetWatcher(ISocketWatcher* watcher) override { watcher_ = watcher; }
    void Watch(int fd, bool, bool write) override {
        fd_ = fd;
        write_ = write;
    }
    void Unwatch() override { fd_ = -1; }
    void StartTimer(int) override {}
    void StopTimer() override {}

    void RunPosted() {
        while (!tasks_.empty()) {
            std::vector<std::function<void()>> now;
            now.swap(tasks_);
            for (auto& task : now) task();
        }
    }
    //! Waits while the socket cannot take more, then tells the watcher.
    void WaitWritable() {
        while (fd_ >= 0 && write_) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0) watcher_->SocketWritable();
        }
    }

private:
    std::vector<std::function<void()>> tasks_;
    ISocketWatcher* watcher_ = nullptr;
    int fd_ = -1;
    bool write_ = false;
};

class NoLookup final : public IResolver {
public:
    bool Resolve(const std::string&, Done, int& error) override {
        error = 11001;
        return false;
    }
};

class Ignore final : public ISockListener {
public:
    void SockEvent(int, TData*) override {}
    void SockLookupFailed() override {}
    void SockProxyFailed(int) override {}
    void SockSslFailed(const std::string&) override {}
    bool SockContinue() override { return false; }
};

// Accepts one connection and reads everything until it closes.
class Sink {
public:
    Sink() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("the sink cannot listen on 127.0.0.1");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            const int c = ::accept(listener_, nullptr, nullptr);
            std::vector<char> buffer(1 << 16);
            for (ssize_t n; (n = ::recv(c, buffer.data(), buffer.size(), 0)) > 0;) received += std::size_t(n);
            ::close(c);
        });
    }
    ~Sink() {
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t Port() const { return port_; }
    std::atomic<std::size_t> received = 0;

private:
    int listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

void BM_SendFrames(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    std::string body(kBody, 'r');
    const TData frame = TData::FromBody(body.data(), body.size());
    double cpu = 0;
    // The socket's log folder is made in a data home of the bench's own.
    testenv::DataHome home;
    for (auto _ : state) {
        Sink sink;
        PosixSocket api;
        BenchLoop loop;
        NoLookup resolver;
        Ignore listener;
        {
            TSock sock({api, loop, loop, resolver, Clock()}, listener);
            if (sock.Open(std::to_string(sink.Port()), "127.0.0.1", true) != 0) {
                state.SkipWithError("no connection");
                return;
            }
            loop.WaitWritable();
            loop.RunPosted();
            if (!sock.IsConnected()) {
                state.SkipWithError("not connected");
                return;
            }
            const double start = ThreadCpuSeconds();
            for (int sent = 0; sent < kFrames;) {
                for (int i = 0; i < batch && sent < kFrames; ++i, ++sent) sock.Send(frame);
                loop.RunPosted();
                loop.WaitWritable();
            }
            while (sock.QueuedBytes() != 0) loop.WaitWritable();
            const double used = ThreadCpuSeconds() - start;
            state.SetIterationTime(used);
            cpu += used;
            sock.Close();
        }
    }
    state.counters["cpu_s_per_220k"] = cpu / double(state.iterations());
    state.counters["frames_per_send"] = batch;
}
BENCHMARK(BM_SendFrames)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
