#pragma once
// The model the account and command tests run on: the reference,
// instrument, account and command classes registered over fake dialogs,
// the root groups a session makes, recorders of the main window and the
// protocol, and items built field by field as the server writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "market/Commands.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/ContextSession.h"

class TInstrument;
class TTrdAcc;
class TPosAcc;

namespace accounttest {

using marketletters::ObjectFrame;

class AccountModel : public ::testing::Test {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
    void SetUp() override;
    void TearDown() override;

    TItem* Apply(const ObjectFrame& frame) { return marketletters::ApplyObject(frame.Body()); }
    //! A trade account in group 19 with its position group.
    TTrdAcc* TradeAccount(std::uint32_t id, const std::string& name, std::uint32_t positionsGid, char reqConfirm = 0,
                          std::int32_t stat = 0, char showPos = 1);
    //! A position of a trade account's position group.
    TPosAcc* Position(std::uint32_t gid, std::uint32_t id, const std::string& code, double planRest,
                      char kzt = 0, double a = 0, double b = 0, double c = 0);
    //! A current instrument in the instruments group, listed.
    TInstrument* Instrument(std::uint32_t id, const std::string& extCode, double settle, double firstMargin,
                            bool tplus, double swiftDiv = 0);
    //! A command of a type in group 7.
    TItem* Command(std::uint16_t type, std::uint32_t id, std::uint32_t target, std::int32_t time, int action,
                   int auctionType = 255, char disabled = 0);

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Dialogs dialogs;
    marketfakes::Main main;
    marketfakes::Protocol protocol;
    TCommandList commands;

private:
    std::vector<TItemGroup*> roots_;
    TItemGroup* instruments_ = nullptr;
    TCommandList* previousCommands_ = nullptr;
};

//! The logged-in user's kind for a scope.
class AsUser {
public:
    explicit AsUser(std::uint8_t kind);
    ~AsUser();
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

private:
    std::uint8_t previous_;
};

}  // namespace accounttest
