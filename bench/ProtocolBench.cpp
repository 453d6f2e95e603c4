// Costs of the protocol client on its hot paths: the trade-library test that
// every order or deal read asks (the user found by number while the users'
// group is unchanged, against the walk of the group it replaces), a change
// letter dispatched into its item, an outgoing letter built and sent, and the
// logout's teardown of a market of 10 000 instruments with 10 orders each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/CurrentUser.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/ProtocolModel.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace protomodel;

// A trader logged in over fakes, with the standard groups and nothing in flight.
struct Terminal {
    Terminal() {
        host.connected = false;  // what is sent goes nowhere
        Body login;
        login.Char(2).Char(3).Long(1000).Long(0x53000001).Long(132779020).Char(1).Long(1010);
        Receive(login);
        protocol.CreateStandard();
        protocol.Session().Refresh.Idle();
    }
    ~Terminal() {
        protocol.ClearRootGroups();
        ClearGroupPaths();
    }
    void Receive(const Body& body) {
        TData frame = body.Frame();
        protocol.Dispatch(frame);
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    Registered kinds;
    FakeClock clock;
    protofakes::FakeProtocolHost host;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
};

// 5 000 users; the logged-in one is the last by nick.
void Users(Terminal& t) {
    for (int i = 0; i < 5000; ++i) {
        const std::string nick = "user" + std::to_string(10000 + i);
        t.Receive(Create(gidUsers, static_cast<uint32_t>(100000 + i), 1, Trader::TypeCode, {nick, nick}));
    }
    t.protocol.State().LoginNick = "user14999";
}

void BM_IsDllUser(benchmark::State& state) {
    Terminal t;
    Users(t);
    for (auto _ : state) benchmark::DoNotOptimize(IsDllUser());
}
BENCHMARK(BM_IsDllUser);

// What every call did before: the walk of the users' group.
void BM_IsDllUserByWalk(benchmark::State& state) {
    Terminal t;
    Users(t);
    const TRootGroups& roots = t.protocol.Session().RootGroups;
    for (auto _ : state) {
        const auto* flags = dynamic_cast<const IUserFlags*>(roots.FindUserByNick("user14999"));
        benchmark::DoNotOptimize(!flags || flags->DllFlag());
    }
}
BENCHMARK(BM_IsDllUserByWalk);

void BM_DispatchChange(benchmark::State& state) {
    Terminal t;
    t.Receive(Create(gidCurrencies, 1010, 1, Currency::TypeCode, {"Tenge", "KZT"}));
    int32_t version = 2;
    for (auto _ : state) {
        ++version;
        Body change;
        change.Char(4).Long(gidCurrencies).Long(1010).Long(version).Char(2).Mask({4}).Long(version);
        TData frame = change.Frame();
        t.protocol.Dispatch(frame);
    }
}
BENCHMARK(BM_DispatchChange);

void BM_OutgoingLetter(benchmark::State& state) {
    Terminal t;
    for (auto _ : state) TLetter(t.protocol).ProcGetItem(8, 1010, 0);
}
BENCHMARK(BM_OutgoingLetter);

void BM_LogoutTeardown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Terminal>();
        t->Receive(Create(gidMarkets, 500, 1, Market::TypeCode, {"M", "A", 0, 0, 600}, true));
        for (uint32_t i = 0; i < 10000; ++i) {
            const uint32_t orders = 100000 + i;
            t->Receive(Create(600, 2000 + i, 1, Instrument::TypeCode, {"I" + std::to_string(i), "", 0, 0,
                                                                         static_cast<int32_t>(orders)},
                              true));
            for (uint32_t k = 0; k < 10; ++k) t->Receive(Create(orders, 1000000 + i * 10 + k, 1, Order::TypeCode, {"o"}));
        }
        state.ResumeTiming();
        t->protocol.ClearRootGroups();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogoutTeardown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
