// zarq_trade_ask: an outside trading program, linked with libtrade.so as any
// other, that asks the running terminal its blocking questions and prints
// how long each took in microseconds, one a line; or, as the floor beside
// it, the round trip of a wake-up between two processes through shared
// memory (one futex word each way), timed the same way.
//
//   zarq_trade_ask questions <n> <bond id> <bond price> <share id> <share price>
//       the yield of the bond's price, the price of that yield and the
//       volume of 10 shares at the price, in turn, n questions in all;
//   zarq_trade_ask floor <n>
//       n round trips between this process and a forked one.
//
// It exits 1 when an answer is not the terminal's (the library had no slot,
// or the terminal knew no yield for the bond).
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trade/trade.h"

namespace {

double NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

int Questions(int n, int32_t bond, double bondPrice, int32_t share, double sharePrice) {
    double yield = getDohodFromPrice(bond, bondPrice);
    if (yield <= 0 || yield == 1.0) {
        std::fprintf(stderr, "no yield for %d at %g: %g\n", bond, bondPrice, yield);
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        const double start = NowUs();
        double answer = 0;
        switch (i % 3) {
        case 0: answer = getDohodFromPrice(bond, bondPrice); break;
        case 1: answer = getPriceFromDohod(bond, yield); break;
        default: answer = getVolume(share, sharePrice, 10); break;
        }
        const double took = NowUs() - start;
        if (answer <= 0 || answer == 1.0) {
            std::fprintf(stderr, "question %d answered %g\n", i, answer);
            return 1;
        }
        std::printf("%.3f\n", took);
    }
    return 0;
}

long Futex(std::atomic<uint32_t>* word, int op, uint32_t value) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}

// Waits until the word holds `value`.
void WaitFor(std::atomic<uint32_t>* word, uint32_t value) {
    for (uint32_t seen = word->load(); seen != value; seen = word->load()) Futex(word, FUTEX_WAIT, seen);
}

void Set(std::atomic<uint32_t>* word, uint32_t value) {
    word->store(value);
    Futex(word, FUTEX_WAKE, 1);
}

int Floor(int n) {
    void* shared = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 1;
    auto* ping = new (shared) std::atomic<uint32_t>(0);
    auto* pong = new (static_cast<char*>(shared) + 64) std::atomic<uint32_t>(0);
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
        for (uint32_t i = 1; i <= uint32_t(n); ++i) {
            WaitFor(ping, i);
            Set(pong, i);
        }
        ::_exit(0);
    }
    for (uint32_t i = 1; i <= uint32_t(n); ++i) {
        const double start = NowUs();
        Set(ping, i);
        WaitFor(pong, i);
        std::printf("%.3f\n", NowUs() - start);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "questions" && argc == 7)
        return Questions(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]), std::atoi(argv[5]),
                         std::atof(argv[6]));
    if (mode == "floor" && argc == 3) return Floor(std::atoi(argv[2]));
    std::fprintf(stderr,
                 "usage: %s questions <n> <bond id> <bond price> <share id> <share price>\n"
                 "       %s floor <n>\n",
                 argv[0], argv[0]);
    return 2;
}
