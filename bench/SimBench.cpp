// How fast the simulator streams a first load over loopback: a market of
// 10 000 instruments and 100 000 orders, refreshed group by group the way
// the terminal does it (one object per request, eight groups in flight),
// by a lean client that only answers. The rate must stay far above what a
// terminal takes, so that the terminal's own benchmarks measure the terminal.

#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/engine/Digest.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"
#include "tests/sim/RawClient.h"

namespace {

// Little-endian pieces of letters, written by hand for speed.
void Long(std::string& b, std::uint32_t v) {
    b.push_back(0);
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>(v >> (8 * k)));
}
// The value of the long field that starts at `fieldStart` (its tag byte);
// a letter too short for it is refused.
std::uint32_t LongAt(const std::string& body, std::size_t fieldStart) {
    if (fieldStart + 5 > body.size())
        throw std::runtime_error("letter of " + std::to_string(body.size()) + " bytes has no long at " + std::to_string(fieldStart));
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[fieldStart + 1 + k])) << (8 * k);
    return v;
}

// A word field's value, bounded the same way.
std::uint16_t WordAt(const std::string& body, std::size_t fieldStart) {
    if (fieldStart + 3 > body.size())
        throw std::runtime_error("letter of " + std::to_string(body.size()) + " bytes has no word at " + std::to_string(fieldStart));
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(body[fieldStart + 1]) | static_cast<std::uint8_t>(body[fieldStart + 2]) << 8);
}

// Answers letters as fast as it can: the tests' raw client makes the
// connection, this one batches its writes and reads.
class LeanClient {
public:
    explicit LeanClient(std::uint16_t port) {
        conn_.Connect(port);
        fd_ = conn_.fd();
    }

    void Queue(const std::string& body) {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<char>(body.size() >> (8 * k)));
        out_ += body;
    }
    void Flush() {
        std::size_t at = 0;
        while (at < out_.size()) {
            const ssize_t n = ::send(fd_, out_.data() + at, out_.size() - at, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send");
            at += static_cast<std::size_t>(n);
        }
        out_.clear();
    }
    //! Reads what is there (waiting for at least something) and hands out
    //! every whole frame.
    template <class F>
    void Read(F&& onFrame) {
        char buf[1 << 16];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) throw std::runtime_error("stream ended");
        in_.append(buf, static_cast<std::size_t>(n));
        std::size_t at = 0;
        while (in_.size() - at >= 4) {
            std::uint32_t len = 0;
            for (int k = 0; k < 4; ++k) len |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in_[at + k])) << (8 * k);
            if (in_.size() - at < 4 + len) break;
            frame_.assign(in_, at + 4, len);
            onFrame(frame_);
            at += 4 + len;
        }
        in_.erase(0, at);
    }
    std::string Next() {
        std::string got;
        while (got.empty()) Read([&](const std::string& f) { got = f; });
        return got;
    }

    void LogIn(const std::string& nick, const std::string& password) {
        Next();  // version
        Queue(std::string("\x01\x00", 2));
        std::string hello("\x01\x01", 2);
        hello.push_back(static_cast<char>(nick.size() + 5));
        hello += nick;
        hello.push_back('\0');
        hello += std::string("\x01\x00", 2);
        Queue(hello);
        Flush();
        Next();  // password request
        const sim::Digest d = sim::PasswordDigestOf(password);
        std::string digest;
        Long(digest, d.first);
        Long(digest, d.second);
        Queue(digest);
        Flush();
        if (Next().substr(0, 4) == std::string("\x01\x02\x01\x00", 4)) throw std::runtime_error("login refused");
        Queue(std::string("\x01\x0e", 2));
        Flush();
    }

private:
    raw::Client conn_;
    int fd_ = -1;
    std::string in_, out_, frame_;
};

// Refreshes every group the client learns of, `inFlight` at a time (the
// terminal keeps eight); answers the number of full objects received.
std::size_t FirstLoad(LeanClient& c, std::size_t inFlight) {
    struct InFlight {
        std::uint32_t req = 0;
    };
    std::deque<std::uint32_t> waiting = {19, 20, 3, 4, 5, 6, 8, 2, 7, 9, 11, 12, 10, 22, 13, 14, 15, 16, 17, 23};
    std::unordered_map<std::uint32_t, InFlight> flying;
    std::uint32_t counter = 0;
    std::size_t objects = 0;
    auto request = [&](std::uint32_t gid, std::uint32_t req, std::uint32_t stamp) {
        std::string b("\x01\x03", 2);
        Long(b, gid);
        Long(b, req);
        Long(b, stamp);
        c.Queue(b);
    };
    auto start = [&] {
        while (flying.size() < inFlight && !waiting.empty()) {
            const std::uint32_t gid = waiting.front();
            waiting.pop_front();
            flying[gid].req = ++counter;
            request(gid, counter, 0);
        }
    };
    start();
    c.Flush();
    while (!flying.empty()) {
        c.Read([&](const std::string& f) {
            if (f.size() < 2) throw std::runtime_error("empty letter");
            const auto oper = static_cast<std::uint8_t>(f[1]);
            if (oper == 4) {
                ++objects;
                // Owners name their sub-groups in their first fields: markets,
                // sectors and groups one, instruments six (orders second).
                const std::uint16_t type = WordAt(f, 19);
                if (type == 17 || type == 15 || type == 46) waiting.push_back(LongAt(f, 22));
                else if (type == 48) waiting.push_back(LongAt(f, 27));
                return;
            }
            const std::uint32_t gid = LongAt(f, 2);
            if (oper == 5) {
                std::string item("\x01\x04", 2);
                Long(item, gid);
                Long(item, LongAt(f, 12));
                Long(item, 0);
                c.Queue(item);
                request(gid, LongAt(f, 7), LongAt(f, 17));
            } else if (oper == 7 || oper == 8 || oper == (0x80 | 3)) {
                flying.erase(gid);
            }
        });
        start();
        c.Flush();
    }
    return objects;
}

void BM_SimFirstLoad(benchmark::State& state) {
    sim::ServerConfig config;
    config.transcript = state.range(0) != 0;
    config.transcriptLimit = 1000;
    sim::Simulator simulator(config);
    sim::MarketSize size;
    size.instruments = 10000;
    size.orders = 100000;
    sim::GenerateMarket(simulator.server(), size);
    const std::uint16_t port = simulator.Start();
    std::size_t objects = 0;
    std::uint64_t writes = 0, reads = 0;
    for (auto _ : state) {
        LeanClient c(port);
        c.LogIn("bench", "bench");
        objects += FirstLoad(c, static_cast<std::size_t>(state.range(1)));
        const auto counters = simulator.Call([](sim::Server& s) { return s.Session(s.LastSession())->counters; });
        writes += counters.writes;
        reads += counters.reads;
    }
    // How many objects each wake-up of the server carries.
    state.counters["objects/write"] = benchmark::Counter(static_cast<double>(objects) / static_cast<double>(writes));
    state.counters["objects/read"] = benchmark::Counter(static_cast<double>(objects) / static_cast<double>(reads));
    state.counters["objects"] = benchmark::Counter(static_cast<double>(objects) / static_cast<double>(state.iterations()));
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
}

// Eight groups in flight is the terminal's way and bounds what it can take
// (every round trip wakes both sides); sixty-four shows what the simulator
// itself can stream. objects/read and objects/write show how many objects a
// server wake-up carries.
BENCHMARK(BM_SimFirstLoad)
    ->Args({0, 8})
    ->Args({0, 64})
    ->Args({1, 8})
    ->ArgNames({"transcript", "inflight"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SimGenerate(benchmark::State& state) {
    for (auto _ : state) {
        sim::Server server;
        sim::MarketSize size;
        size.instruments = 10000;
        size.orders = 100000;
        sim::GenerateMarket(server, size);
        benchmark::DoNotOptimize(server.store().ObjectCount());
    }
}

BENCHMARK(BM_SimGenerate)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

