// trade_worker: a helper process for the trade library's multi-process tests.
// It loads libtrade.so with dlopen, as outside programs do, and plays one
// role; a role that runs until told ends when its stdin closes.
//
//   session               answers one command line per input line (see Session)
//   terminal [publish]    serves queues, questions and quote lists (and
//                         publishes table rows)
//   poster I COUNT SECS   posts requests of every kind and checks each answer
//   reader                reads table rows and checks their checksums
//   quoter SEED COUNT SECS asks quote lists and checks every line
//   hold AREA             takes an area's busy byte and keeps it (to be killed)
//   writer SEED           puts and clears table rows for ever (to be killed)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeApi.h"
#include "trade/TradeLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

// True once stdin has closed (never blocks).
bool InputClosed() {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char buf[256];
    return ::read(0, buf, sizeof buf) <= 0;
}

void WaitForInputEnd() {
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
}

void Nap() { ::usleep(100); }

// A run bounded by a count, or by seconds when the count is 0.
struct Budget {
    long count;
    Clock::time_point end;
    Budget(long c, long seconds) : count(c), end(Clock::now() + std::chrono::seconds(seconds)) {}
    bool more(long done) const { return count > 0 ? done < count : Clock::now() < end; }
};

int Session(const TradeApi& a) {
    std::string line;
    char buf[4096];
    std::string pending;
    for (;;) {
        std::size_t nl;
        while ((nl = pending.find('\n')) == std::string::npos) {
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) return 0;
            pending.append(buf, static_cast<std::size_t>(n));
        }
        line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        std::istringstream in(line);
        std::string cmd;
        long x = 0, y = 0;
        in >> cmd >> x >> y;
        const auto k = static_cast<std::int32_t>(x);
        if (cmd == "attach-error") {
            std::printf("%s\n", a.tradeAttachError()[0] ? a.tradeAttachError() : "ok");
        } else if (cmd == "cwd") {
            char cwd[4096];
            std::printf("%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
        } else if (cmd == "put-order") {
            std::printf("%d\n", a.putOrder(faketerm::OrderRequest(k, 1)));
        } else if (cmd == "order-status") {
            std::printf("%d\n", a.getOrderStatus(k));
        } else if (cmd == "put-row") {
            std::printf("%d\n", a.putOrderARM(faketerm::OrderRow(k, 1)));
        } else if (cmd == "row") {
            std::printf("%d\n", a.getOrderById(k).exchangeOrderNo);
        } else if (cmd == "order-count") {
            std::printf("%d\n", a.getOrderCount());
        } else if (cmd == "put-instrument") {
            std::printf("%d\n", a.putInstrument(faketerm::InstrumentRow(k, 1)));
        } else if (cmd == "instrument-count") {
            std::printf("%d\n", a.getInstrumentCount());
        } else if (cmd == "quot-list") {
            std::int32_t n = a.getQuotList(k);
            bool whole = true;
            for (std::int32_t i = 0; i < n; ++i) whole = whole && faketerm::LineIsWhole(k, i, a.getQuot(i));
            std::printf("%d %s\n", n, whole ? "whole" : "torn");
        } else if (cmd == "volume") {
            std::printf("%.2f\n", a.getVolume(k, 10.5, static_cast<std::int32_t>(y)));
        } else {
            std::printf("unknown %s\n", cmd.c_str());
        }
    }
}

int Terminal(const TradeApi& a, bool publish) {
    faketerm::FakeTerminal terminal(a);
    long served = terminal.ServePass();
    std::printf("ready\n");
    for (std::int32_t pass = 1; !InputClosed(); ++pass) {
        served += terminal.ServePass();
        if (publish) terminal.PublishRows(pass);
        Nap();
    }
    std::printf("served %ld\n", served);
    return 0;
}

// Posts one request of a kind chosen by `seq` and polls it to its end.
// Returns an empty text when the final answer is the expected one.
std::string PostAndPoll(const TradeApi& a, std::int32_t key, long seq) {
    using namespace faketerm;
    const std::int32_t instrument = static_cast<std::int32_t>(1 + seq % 8);
    std::int32_t expected = ServerAnswer(key);
    std::int8_t posted = 1;
    int32_t (*poll)(int32_t) = nullptr;
    RequestRecord req{instrument, key, key, 0};
    switch (seq % 9) {
    case 0:
        posted = a.putOrder(OrderRequest(key, instrument));
        poll = a.getOrderStatus;
        break;
    case 1:
        posted = a.putDelOrderPtr(&req);
        if (posted == 0 && req.status != 1) return "putDelOrderPtr left status " + std::to_string(req.status);
        poll = a.getDelOrderStatus;
        break;
    case 2:
        posted = a.putConfOrder(req);
        poll = a.getConfOrderStatus;
        break;
    case 3: {
        SatisfyRecord s{};
        s.exchangeOrderNo = key;
        s.direction = 2;
        s.price = 99.5;
        s.quantity = 3;
        posted = a.putSatisfyOrder(s);
        poll = a.getSatisfyOrderStatus;
        break;
    }
    case 4:
        posted = a.putRepoConfirm(req);
        poll = a.getRepoConfirmStatus;
        break;
    case 5:
        posted = a.putDealConfirm(req);
        poll = a.getDealConfirmStatus;
        break;
    case 6:
        posted = a.putTransitConfirm(req);
        poll = a.getTransitConfirmStatus;
        break;
    case 7: {
        TransitRecord t{};
        t.id = key;
        t.instrumentId = instrument;
        t.direction = 1;
        t.price = seq % 5 == 0 ? 0.0 : 55.5;  // a price of 0.0 is refused with 2000
        t.quantity = 7;
        if (t.price == 0.0) expected = 2000;
        posted = a.putTransitPtr(&t);
        poll = a.getTransitStatus;
        break;
    }
    default: {
        OrderRecord o = OrderRequest(key, instrument);
        o.kind = 0;  // taken like any other request and refused with 1401
        expected = 1401;
        posted = a.putOrder(o);
        poll = a.getOrderStatus;
        break;
    }
    }
    if (posted != 0) return "post refused for key " + std::to_string(key);
    for (;;) {
        std::int32_t status = poll(key);
        if (status == 1 || status == 2) {
            Nap();
            continue;
        }
        if (status != expected)
            return "key " + std::to_string(key) + " answered " + std::to_string(status) + ", expected " +
                   std::to_string(expected);
        return {};
    }
}

// Blocking questions with values from ranges that never meet: yields given
// are below 1, prices given are 1000 and above.
std::string AskQuestions(const TradeApi& a, int index, long seq) {
    const std::int32_t instrument = static_cast<std::int32_t>(1 + seq % 8);
    const double price = 1000.0 + index * 100000.0 + static_cast<double>(seq);
    const double yield = (index * 100000.0 + static_cast<double>(seq)) * 1e-7;
    const std::int32_t quantity = static_cast<std::int32_t>(seq % 50 + 1);
    double v = a.getVolume(instrument, price, quantity);
    if (v != faketerm::VolumeAnswer(price, quantity)) return "volume " + std::to_string(v);
    double p = a.getPriceFromDohod(instrument, yield);
    if (p != faketerm::PriceForYield(yield)) return "price " + std::to_string(p);
    double y = a.getDohodFromPrice(instrument, price);
    if (y != faketerm::YieldForPrice(price)) return "yield " + std::to_string(y);
    return {};
}

int Poster(const TradeApi& a, int index, long count, long seconds) {
    Budget budget(count, seconds);
    long done = 0;
    for (; budget.more(done); ++done) {
        const long seq = done + 1;
        std::string bad = PostAndPoll(a, static_cast<std::int32_t>(index * 1000000 + seq), seq);
        if (bad.empty() && seq % 10 == 0) bad = AskQuestions(a, index, seq);
        if (!bad.empty()) {
            std::printf("bad %s\n", bad.c_str());
            return 1;
        }
    }
    std::printf("ok %ld\n", done);
    return 0;
}

int Reader(const TradeApi& a, unsigned seed) {
    std::mt19937 rng(seed);
    long reads = 0;
    auto check = [&](bool whole, const char* what) {
        ++reads;
        if (whole) return true;
        std::printf("torn %s\n", what);
        return false;
    };
    while (!InputClosed()) {
        std::int32_t n = a.getOrderCount();
        if (n > 0) {
            OrderRecord o = a.getOrderByNum(static_cast<std::int32_t>(rng() % static_cast<unsigned>(n)));
            if (o.instrumentId && !check(faketerm::RowIsWhole(o), "order by number")) return 1;
        }
        OrderRecord next = a.getNextOrder(static_cast<std::int32_t>(rng() % 300));
        if (next.instrumentId && !check(faketerm::RowIsWhole(next), "next order")) return 1;
        DealRecord d = a.getDealById(static_cast<std::int32_t>(1 + rng() % 250));
        if (d.instrumentId && !check(faketerm::RowIsWhole(d), "deal")) return 1;
        InstrumentRecord i = a.getInstrumentById(static_cast<std::int32_t>(1 + rng() % 40));
        if (i.id && !check(faketerm::RowIsWhole(i), "instrument")) return 1;
        if (i.id) {
            InstrumentRecord byName = a.getInstrumentByName(i.name);
            if (byName.id && !check(faketerm::RowIsWhole(byName), "instrument by name")) return 1;
        }
    }
    std::printf("ok %ld\n", reads);
    return 0;
}

int Quoter(const TradeApi& a, unsigned seed, long count, long seconds) {
    std::mt19937 rng(seed);
    Budget budget(count, seconds);
    long done = 0;
    for (; budget.more(done); ++done) {
        const auto id = static_cast<std::int32_t>(1 + rng() % 30);
        std::int32_t n = a.getQuotList(id);
        if (n != faketerm::QuotLineCount(id)) {
            std::printf("bad list of %d has %d lines\n", id, n);
            return 1;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            if (!faketerm::LineIsWhole(id, i, a.getQuot(i))) {
                std::printf("bad line %d of %d\n", i, id);
                return 1;
            }
        }
    }
    std::printf("ok %ld\n", done);
    return 0;
}

// Puts deals, orders and instruments of random keys and versions, and now
// and then clears the deals or orders below a version, until it is killed.
// The rows' registration time is their version.
int Writer(const TradeApi& a, unsigned seed) {
    std::mt19937 rng(seed);
    std::printf("ready\n");
    auto version = [&] { return static_cast<std::int32_t>(1 + rng() % 5); };
    for (;;) {
        const unsigned what = rng() % 32;
        if (what < 18)
            a.putDealARM(faketerm::DealRow(static_cast<std::int32_t>(1 + rng() % 3000), version()));
        else if (what < 24)
            a.putOrderARM(faketerm::OrderRow(static_cast<std::int32_t>(1 + rng() % 1000), version()));
        else if (what < 30)
            a.putInstrument(faketerm::InstrumentRow(static_cast<std::int32_t>(1 + rng() % 200), version()));
        else if (what == 30)
            a.clearDealList(version());
        else
            a.clearOrderList(version());
    }
}

// Takes a busy byte the way the library does and never gives it back, as a
// process that dies inside a call would.
int Hold(int area) {
    if (area < 0 || area >= trade::kAreaCount) return 64;
    trade::Library lib(trade::Waits::Short());
    if (!lib.Attach(trade::DataFolder())) {
        std::printf("error %s\n", lib.areas().error().c_str());
        return 2;
    }
    const trade::Area held = lib.area(static_cast<trade::AreaId>(area));
    new trade::AreaLock(held);  // deliberately never released
    std::printf("held\n");
    WaitForInputEnd();
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) return 64;
    const std::string role = argv[1];
    auto arg = [&](int i) { return i < argc ? std::atol(argv[i]) : 0L; };
    if (role == "hold") return Hold(static_cast<int>(arg(2)));

    void* handle = ::dlopen(TRADE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::printf("dlopen %s\n", ::dlerror());
        return 2;
    }
    TradeApi api;
    std::string missing;
    if (!api.Load(handle, &missing)) {
        std::printf("missing %s\n", missing.c_str());
        return 2;
    }
    if (role == "session") return Session(api);
    if (role == "terminal") return Terminal(api, argc > 2 && std::strcmp(argv[2], "publish") == 0);
    if (role == "poster") return Poster(api, static_cast<int>(arg(2)), arg(3), arg(4));
    if (role == "reader") return Reader(api, static_cast<unsigned>(::getpid()));
    if (role == "quoter") return Quoter(api, static_cast<unsigned>(arg(2)), arg(3), arg(4));
    if (role == "writer") return Writer(api, static_cast<unsigned>(arg(2)));
    return 64;
}
