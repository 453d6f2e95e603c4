// Writers that die in the middle of a change: the next caller finds every
// table whole (each row the old one or the new one), its index in step with
// its rows, and the table usable.
//
// Two ways: a forked writer stopped at each step of a change in turn (as a
// kill there would stop it, and once more with the step's copy half done),
// and writer processes killed with SIGKILL at random moments.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TableChecks.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/TableIndex.h"

namespace {

using tradetest::Worker;

// ---- stopping a writer at each step ----

int gStopAt = 0;
int gSteps = 0;
bool gTear = false;

// What a kill in the middle of a step's copy leaves: half of the bytes that
// the journal notes, or an index half changed.
void Tear(trade::AreaControl* c) {
    std::uint8_t* base = trade::AreaOf(c);
    const std::size_t half = static_cast<std::size_t>(c->journalSize / 2);
    switch (c->journalState) {
    case trade::kJournalWrite:
        std::memcpy(base + c->journalTo, trade::JournalBytes(c), half);
        break;
    case trade::kJournalMoveCopy:
        std::memcpy(base + c->journalTo, base + c->journalFrom, half);
        break;
    case trade::kJournalMoveZero:
        std::memset(base + c->journalFrom, 0, half);
        break;
    case trade::kJournalZero:
        std::memset(base + c->journalTo, 0, half);
        break;
    default:
        if (c->dirty) std::memset(trade::JournalBytes(c) + trade::Align64(c->journalCapacity), 0xab, 16);
        break;
    }
}

void StopHere(trade::AreaControl* c) {
    if (++gSteps != gStopAt) return;
    if (gTear) Tear(c);
    ::_exit(9);
}

// Rows 1..20 of deals (version: row id % 5 + 1, which is also the
// registration time), orders 1..10 and instruments 1..8.
void PutStartRows(const TradeApi& api) {
    api.clearDealList(INT32_MAX);
    api.clearOrderList(INT32_MAX);
    for (std::int32_t row = 1; row <= 20; ++row) ASSERT_EQ(api.putDealARM(faketerm::DealRow(row, row % 5 + 1)), 0);
    for (std::int32_t no = 1; no <= 10; ++no) ASSERT_EQ(api.putOrderARM(faketerm::OrderRow(no, 1)), 0);
    for (std::int32_t id = 1; id <= 8; ++id) ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(id, 1)), 0);
}

struct StopCase {
    const char* name;
    std::function<void(const TradeApi&)> change;
    //! After any stop: "" when what the table holds is one of the states
    //! before or after the change (or, for a clean-up, between its steps).
    std::function<std::string(const TradeApi&)> oldOrNew;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

std::string VersionIs(std::int32_t version, std::int32_t oldVersion, std::int32_t newVersion) {
    return version == oldVersion || version == newVersion ? "" : "a row of version " + std::to_string(version);
}

std::string DealVersion(const TradeApi& api, std::int32_t rowId, std::int32_t oldVersion, std::int32_t newVersion) {
    for (std::int32_t n = 0, count = api.getDealCount(); n < count; ++n) {
        const DealRecord d = api.getDealByNum(n);
        if (d.rowId == rowId) return VersionIs(d.quantity, oldVersion, newVersion);
    }
    return oldVersion == 0 ? "" : "deal row " + std::to_string(rowId) + " lost";
}

// A clean-up may stop between its steps, but never loses a row that stays.
std::string KeptDealsThere(const TradeApi& api, std::int32_t threshold) {
    std::vector<bool> seen(21, false);
    for (std::int32_t n = 0, count = api.getDealCount(); n < count; ++n) {
        const DealRecord d = api.getDealByNum(n);
        if (d.rowId >= 1 && d.rowId <= 20) seen[static_cast<std::size_t>(d.rowId)] = true;
    }
    for (std::int32_t row = 1; row <= 20; ++row)
        if (row % 5 + 1 >= threshold && !seen[static_cast<std::size_t>(row)]) return "kept deal " + std::to_string(row) + " lost";
    return {};
}

const StopCase kStops[] = {
    {"NewDeal", [](const TradeApi& a) { a.putDealARM(faketerm::DealRow(21, 4)); },
     [](const TradeApi& a) { return DealVersion(a, 21, 0, 4); }},
    {"ExistingDeal", [](const TradeApi& a) { a.putDealARM(faketerm::DealRow(7, 5)); },
     [](const TradeApi& a) { return DealVersion(a, 7, 3, 5); }},
    {"ExistingOrder", [](const TradeApi& a) { a.putOrderARM(faketerm::OrderRow(4, 2)); },
     [](const TradeApi& a) { return VersionIs(a.getOrderById(4).quantity, 1, 2); }},
    {"ExistingInstrument", [](const TradeApi& a) { a.putInstrument(faketerm::InstrumentRow(5, 2)); },
     [](const TradeApi& a) { return VersionIs(static_cast<std::int32_t>(a.getInstrumentById(5).lastPrice), 1, 2); }},
    {"CleanUpOfSomeDeals", [](const TradeApi& a) { a.clearDealList(3); },
     [](const TradeApi& a) { return KeptDealsThere(a, 3); }},
    {"CleanUpOfEveryDeal", [](const TradeApi& a) { a.clearDealList(INT32_MAX); },
     [](const TradeApi& a) { return KeptDealsThere(a, INT32_MAX); }},
};

class StopTest : public tradetest::LibraryTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, EveryStepLeavesTheTablesWholeAndUsable) {
    int stops = 0;
    for (bool tear : {false, true}) {
        for (int stop = 1;; ++stop) {
            SCOPED_TRACE(testing::Message() << "stopped at step " << stop << (tear ? ", torn" : ""));
            ASSERT_LT(stop, 1000);
            PutStartRows(api);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                gStopAt = stop;
                gTear = tear;
                trade::SetStepHook(&StopHere);
                GetParam().change(api);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(tradetest::IndexProblems(*lib), "");
            ASSERT_EQ(tradetest::DealsAgree(api), "");
            ASSERT_EQ(tradetest::OrdersAgree(api), "");
            ASSERT_EQ(tradetest::InstrumentsAgree(api), "");
            ASSERT_EQ(GetParam().oldOrNew(api), "");
            if (WEXITSTATUS(status) == 0) break;  // the change ran to its end
            ASSERT_EQ(WEXITSTATUS(status), 9);
            ++stops;
        }
    }
    EXPECT_GT(stops, 4);
    // Usable: the change itself, and the checks again.
    GetParam().change(api);
    EXPECT_EQ(tradetest::IndexProblems(*lib), "");
    EXPECT_EQ(tradetest::DealsAgree(api), "");
}

INSTANTIATE_TEST_SUITE_P(Changes, StopTest, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a question's writer killed in the middle of its copy ----

void ExitOnFault(int) { ::_exit(9); }

class QuestionWriterTest : public tradetest::LibraryTest {};

// A blocking question is written into a slot that runs over a page's end,
// and the page after it is made read-only for the writer alone: the writer
// dies where its copy reaches that page, as a kill there would stop it.
// The terminal is then handed the whole question or none, never the part
// before the page's end (whose missing present byte would have the answer
// fill both fields, and the next answer go to another question).
TEST_F(QuestionWriterTest, IsHandedWholeOrNotAtAll) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::uint8_t* base = lib->area(trade::kPriceDohod).base;
    constexpr std::size_t kSize = sizeof(PriceDohodRecord);
    PriceDohodRecord answered{};  // questions before it, answered, whose requesters still poll
    answered.instrumentId = 99;
    answered.yieldPresent = answered.pricePresent = 1;
    PriceDohodRecord question{};
    question.instrumentId = 5;
    question.yield = 7.25;
    question.yieldPresent = 1;
    int cuts = 0;
    for (std::size_t slot = 0, lastCut = 0; slot < 8000 && cuts < 7; ++slot) {
        const std::size_t at = 1 + slot * kSize;
        const std::size_t cut = page - at % page;  // the slot's bytes before the page's end
        if (cut >= kSize || cut == lastCut) continue;
        lastCut = cut;
        ++cuts;
        SCOPED_TRACE(testing::Message() << cut << " bytes before the page's end");
        std::memset(base + 1, 0, 8000 * kSize);
        for (std::size_t i = 0; i < slot; ++i) std::memcpy(base + 1 + i * kSize, &answered, kSize);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGSEGV, &ExitOnFault);
            ::mprotect(base + at + cut, page, PROT_READ);
            api.getPriceFromDohod(5, 7.25);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9);
        const PriceDohodRecord handed = api.getPriceDohod();
        if (handed.instrumentId == 0 && handed.yieldPresent == 0) {
            EXPECT_TRUE(trade::AllZero(base + at, kSize));
            continue;
        }
        EXPECT_EQ(std::memcmp(&handed, &question, kSize), 0)
            << "handed instrument " << handed.instrumentId << ", yield " << double(handed.yield) << ", present "
            << int(handed.yieldPresent) << int(handed.pricePresent);
        api.putPriceOrDohod(handed.instrumentId, 96.0);
        EXPECT_EQ(api.getPriceDohod().instrumentId, 0);
    }
    EXPECT_EQ(cuts, 7);
}

// ---- writer processes killed at random moments ----

// ZARQ_TRADE_KILL_ROUNDS runs that many rounds instead of the default.
int KillRounds() {
    const char* text = std::getenv("ZARQ_TRADE_KILL_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 24;
}

TEST(KilledWriters, LeaveEveryTableWholeAndUsable) {
    tradetest::TempFolder tmp;
    trade::Library watcher(trade::Waits::Short());
    ASSERT_TRUE(watcher.Attach(tmp.folder())) << watcher.areas().error();
    trade::SetCurrent(&watcher);
    const TradeApi api = tradetest::DirectApi();
    std::mt19937 rng(20240315);
    const int rounds = KillRounds();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::vector<std::unique_ptr<Worker>> writers;
        for (int w = 0; w < 2; ++w) {
            writers.push_back(std::make_unique<Worker>(tmp.dataHome(),
                                                       std::vector<std::string>{"writer", std::to_string(rng())}));
            ASSERT_EQ(writers.back()->ReadLine(), "ready");
        }
        for (auto& w : writers) {
            ::usleep(static_cast<useconds_t>(rng() % 4000));
            w->Kill();
            EXPECT_EQ(w->Wait(), 128 + SIGKILL);
        }
        ASSERT_EQ(tradetest::IndexProblems(watcher), "");
        ASSERT_EQ(tradetest::DealsAgree(api), "");
        ASSERT_EQ(tradetest::OrdersAgree(api), "");
        ASSERT_EQ(tradetest::InstrumentsAgree(api), "");
        // Usable: a row of its own, put and found.
        ASSERT_EQ(api.putDealARM(faketerm::DealRow(5000 + round, 1)), 0);
        ASSERT_EQ(api.getDealById((5001 + round) / 2).dealNo, (5001 + round) / 2);
    }
    for (int i = 0; i < trade::kAreaCount; ++i)
        EXPECT_EQ(watcher.area(static_cast<trade::AreaId>(i)).base[0], 0) << trade::kAreas[i].mapping;
    trade::SetCurrent(nullptr);
}

}  // namespace
