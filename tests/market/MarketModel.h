#pragma once
// The model the trading-object tests run on: the classes registered and
// their field lists built over fake dialogs, the root groups of a session,
// the recorders of the main window, the session and the protocol, and the
// arrival of items as the server writes them (golden frames or frames built
// in the test).
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Commands.h"
#include "market/Valuation.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/OrderFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"
#include "tests/support/SessionState.h"

namespace markettest {

using marketletters::ApplyObject;
using marketletters::GoldenBody;
using marketletters::GoldenFrame;
using marketletters::InstrumentBody;
using marketletters::ObjectFrame;

class MarketModel : public ::testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    void SetUp() override;
    void TearDown() override;

    //! The item of a golden or built frame, applied.
    TItem* Apply(const std::string& goldenName) { return ApplyObject(GoldenBody(goldenName)); }
    TItem* Apply(const ObjectFrame& frame) { return ApplyObject(frame.Body()); }
    template <class T>
    T* As(TItem* item) {
        auto* t = dynamic_cast<T*>(item);
        EXPECT_NE(t, nullptr);
        return t;
    }

    //! A root group of the session.
    TItemGroup* Root(std::uint32_t gid) const { return FindGroup(gid); }
    //! Frees a root group with its items, as if the server never sent it.
    void FreeRoot(std::uint32_t gid);

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    accountfakes::Dialogs accountDialogs;
    TCommandList commands;
    TMpriceList mprices;
    orderfakes::Dialogs orderDialogs;
    marketfakes::Host host;
    marketfakes::Main main;
    marketfakes::Protocol protocol;
    marketfakes::Desk desk;
    marketfakes::TradeLibrary library;
    TTradeWriter writer{library};

private:
    std::vector<TItemGroup*> roots_;
    int langRus_ = 1;
    TCommandList* previousCommands_ = nullptr;
    TMpriceList* previousMprices_ = nullptr;
};

//! Sets the logged-in user's kind for a scope.
class AsUser {
public:
    explicit AsUser(std::uint8_t kind) : previous_(UserType()) { testenv::SetUserType(kind); }
    ~AsUser() { testenv::SetUserType(previous_); }
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    std::uint8_t previous_;
};

}  // namespace markettest
