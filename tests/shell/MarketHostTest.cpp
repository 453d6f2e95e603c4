// The session as the trading objects see it: in the context while it lives,
// one rebuild of the valuation table for a batch of letters however many of
// them ask, and nothing from a rebuild that outlived it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

    //! A host whose work after the letters waits in `queued`.
    std::unique_ptr<TSessionMarketHost> MakeHost(std::function<TWorkDLL*()> library = {}) {
        return std::make_unique<TSessionMarketHost>(
            TSessionMarketHost::Parts{context.session, list, keys, std::move(library),
                                      [this](std::function<void()> work) { queued.push_back(std::move(work)); }});
    }
    //! The batch of letters is over.
    void EndOfLetters() {
        std::vector<std::function<void()>> work;
        work.swap(queued);
        for (auto& w : work) w();
    }

    testenv::ContextSession context;
    TMpriceList list;
    KeyState keys;
    std::vector<std::function<void()>> queued;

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

TEST_F(SessionMarketHostTest, RebuildsTheValuationTableOnceAfterTheBatchThatAsked) {
    auto host = MakeHost();
    const std::uint64_t before = list.Generation();
    for (int i = 0; i < 3; ++i) host->RebuildValuationTable();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(list.Generation(), before) << "rebuilt before the batch was over";
    EndOfLetters();
    EXPECT_EQ(list.Generation(), before + 1);
    // The next batch asks again.
    host->RebuildValuationTable();
    EXPECT_EQ(queued.size(), 1u);
}

TEST_F(SessionMarketHostTest, ARebuildQueuedByAHostThatHasGoneDoesNothing) {
    auto host = MakeHost();
    host->RebuildValuationTable();
    host.reset();
    const std::uint64_t before = list.Generation();
    EndOfLetters();
    EXPECT_EQ(list.Generation(), before);
}

TEST_F(SessionMarketHostTest, HasNoWriterWithoutATradeLibrary) {
    EXPECT_EQ(MakeHost()->TradeWriter(), nullptr);
    EXPECT_EQ(MakeHost([] { return nullptr; })->TradeWriter(), nullptr);
}

}  // namespace
