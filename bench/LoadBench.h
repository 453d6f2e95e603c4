#pragma once
// What the benchmarks that load a market through a real socket from the
// simulator share: the simulator started on its own thread with the
// transcript off, the program's application, the item classes registered, and the
// client thread's CPU split into user and system time with its waits.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include <QApplication>
#include <memory>
#include <utility>

#include "core/ItemReg.h"
#include "core/WndInfo.h"
#include "market/MarketClasses.h"
#include "sim/engine/Simulator.h"

namespace loadbench {

//! How long a load may take before a benchmark gives up (under valgrind
//! too); never a measure.
constexpr int kLoadWaitMs = 600000;

//! The program's one application, made once: a widgets application on the
//! offscreen platform, since some benchmarks of the program make widgets and
//! Qt allows one application object per process.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "zarq_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
    return *QCoreApplication::instance();
}

//! The item classes, registered unless another benchmark of the program
//! holds them already; released by whoever registered them.
class ItemClasses {
public:
    ItemClasses() {
        if (TItemReg::Find(53)) return;
        RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
        TItemReg::DefineAllOptions();
        mine_ = true;
    }
    ~ItemClasses() {
        if (!mine_) return;
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
    }
    ItemClasses(const ItemClasses&) = delete;
    ItemClasses& operator=(const ItemClasses&) = delete;

private:
    bool mine_ = false;
};

//! The simulator with the market `build(server)` makes, started; its port
//! in `port`.
template <class Build>
std::unique_ptr<sim::Simulator> StartSimulator(Build&& build, std::uint16_t& port) {
    sim::ServerConfig config;
    config.transcript = false;
    auto simulator = std::make_unique<sim::Simulator>(config);
    std::forward<Build>(build)(simulator->server());
    port = simulator->Start();
    return simulator;
}

//! The client thread's user and system CPU, its waits in the kernel and its
//! minor page faults, to tell the item model's work from the system calls',
//! the sleeps' and the first touch of a growing heap.
struct ThreadUsage {
    double user = 0, system = 0, waits = 0, faults = 0;
    static ThreadUsage Now() {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6,
                double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6, double(u.ru_nvcsw),
                double(u.ru_minflt)};
    }
    double Cpu() const { return user + system; }
    ThreadUsage operator-(const ThreadUsage& o) const {
        return {user - o.user, system - o.system, waits - o.waits, faults - o.faults};
    }
    ThreadUsage& operator+=(const ThreadUsage& o) {
        user += o.user;
        system += o.system;
        waits += o.waits;
        faults += o.faults;
        return *this;
    }
    ThreadUsage& operator/=(double d) {
        user /= d;
        system /= d;
        waits /= d;
        faults /= d;
        return *this;
    }
};

//! The process's resident memory in bytes (statm), to tell what a load
//! leaves held against the bytes it received.
inline double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

//! The usage as counters per iteration: CPU, user and system seconds, waits
//! and page faults.
inline void Report(benchmark::State& state, const ThreadUsage& total) {
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["cpu_s"] = benchmark::Counter(total.Cpu(), perIteration);
    state.counters["user_s"] = benchmark::Counter(total.user, perIteration);
    state.counters["sys_s"] = benchmark::Counter(total.system, perIteration);
    state.counters["waits"] = benchmark::Counter(total.waits, perIteration);
    state.counters["faults"] = benchmark::Counter(total.faults, perIteration);
}

}  // namespace loadbench
