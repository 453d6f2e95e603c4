// The session as the trading objects see it: in the context while it lives,
// and the valuation table rebuilt at every call, at once.
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/SessionContext.h"
#include "market/MarketHost.h"
#include "market/Valuation.h"
#include "net/KeyState.h"
#include "shell/MarketBindings.h"
#include "tests/support/ContextSession.h"

namespace {

class SessionMarketHostTest : public ::testing::Test {
protected:
    SessionMarketHostTest() : previousList_(InstallPart(&TSessionParts::MpriceList, &list)) {}
    ~SessionMarketHostTest() override { InstallPart(&TSessionParts::MpriceList, previousList_); }

    std::unique_ptr<TSessionMarketHost> MakeHost(std::function<TWorkDLL*()> library = {}) {
        return std::make_unique<TSessionMarketHost>(
            TSessionMarketHost::Parts{context.session, list, keys, std::move(library)});
    }

    testenv::ContextSession context;
    TMpriceList list;
    KeyState keys;

private:
    TMpriceList* previousList_;
};

TEST_F(SessionMarketHostTest, IsTheContextsHostWhileItLivesAndPutsBackTheOneBefore) {
    IMarketHost* before = &MarketHost();
    {
        auto host = MakeHost();
        EXPECT_EQ(&MarketHost(), host.get());
    }
    EXPECT_EQ(&MarketHost(), before);
}

// Each call rebuilds the table before it returns: a read that asks for it
// finds the table made again when the read is over.
TEST_F(SessionMarketHostTest, RebuildsTheValuationTableAtEveryCall) {
    auto host = MakeHost();
    const std::uint64_t before = list.Generation();
    for (std::uint64_t i = 1; i <= 3; ++i) {
        host->RebuildValuationTable();
        EXPECT_EQ(list.Generation(), before + i);
    }
}

TEST_F(SessionMarketHostTest, HasNoWriterWithoutATradeLibrary) {
    EXPECT_EQ(MakeHost()->TradeWriter(), nullptr);
    EXPECT_EQ(MakeHost([] { return nullptr; })->TradeWriter(), nullptr);
}

}  // namespace
