/*
 * Builds and takes down the session model behind the account and command tests, and makes the
 * items they work on. SetUp swaps in the fixture's own command list, registers the item classes
 * and creates the root groups, and the item builders rely on all three. Trade accounts, positions
 * and commands are written as object frames and go through Apply, while instruments are
 * constructed directly and added to their group. A position needs its trade account first, because
 * the account brings the position group. TearDown undoes SetUp and checks that no group or command
 * is left.
 */
#include "tests/admin/AccountModel.h"

#include <algorithm>

#include "core/ItemReg.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "tests/support/SessionState.h"

namespace accounttest {

namespace {

constexpr std::pair<std::uint32_t, int> kRoots[] = {
    {19, wtTrdAccounts}, {21, wtCashAccounts}, {20, wtPosAccOpers}, {7, wtCommands},
    {4, wtFirms},        {3, wtOrgans},        {2, wtMarkets},
};
// Tests also write this id as a literal 900 when they change or delete an instrument, so the two
// must change together.
constexpr std::uint32_t kInstrumentsGid = 900;

void RegisterForAccounts() {
    RegisterReferenceClasses();
    RegisterInstrumentClasses();
    RegisterAccountClasses();
    RegisterCommandClasses();
}

}  // namespace

void AccountModel::SetUp() {
    testenv::SetUserType(utNone);
    previousCommands_ = InstallPart(&TSessionParts::CommandList, &commands);
    const TItemClassUnit units[] = {RegisterForAccounts};
    RegisterItemClasses(units, {});
    TItemReg::DefineAllOptions();
    for (const auto& [gid, wndType] : kRoots) roots_.push_back(new TItemGroup(gid, wndType, nullptr));
    instruments_ = new TItemGroup(kInstrumentsGid, wtInstruments, nullptr);
}

void AccountModel::TearDown() {
    // The groups go before the window table and the class registry are released, and the fixture's
    // command list stays installed until the checks below have looked at it.
    for (TItemGroup* group : roots_) delete group;
    roots_.clear();
    delete instruments_;
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    ClearGroupPaths();
    EXPECT_TRUE(GroupMap().empty());
    EXPECT_TRUE(commands.Items().empty());
    InstallPart(&TSessionParts::CommandList, previousCommands_);
    testenv::SetUserType(utNone);
}

TTrdAcc* AccountModel::TradeAccount(std::uint32_t id, const std::string& name, std::uint32_t positionsGid,
                                    char reqConfirm, std::int32_t stat, char showPos) {
    ObjectFrame f = ObjectFrame::Create(19, id, TTrdAcc::Type);
    f.Long(static_cast<std::int32_t>(positionsGid)).Long(0).Text(name).Char(reqConfirm);
    f.Char(0).Char(0).Char(0).Char(0);                   // ChkObj, Avtomat, Blocked, ChkLim
    f.Long(1).Long(0).Long(2).Long(1).Long(1).Long(1);   // ACCKIND .. MarktType
    f.Char(showPos).Char(0).Char(0).Char(0).Long(stat);  // ShowPos, Own, ChkPos, MngPos, STAT
    f.Char(0).Char(0).Char(1);                           // ChkPosInstr, posMSPD, Status
    return dynamic_cast<TTrdAcc*>(Apply(f));
}

TPosAcc* AccountModel::Position(std::uint32_t gid, std::uint32_t id, const std::string& code, double planRest,
                                char kzt, double a, double b, double c) {
    // Values follow the class's field order, so one more or one fewer shifts those after it. Tests
    // read the fixed numbers back: 10 bought for 1000, 4 sold for 500, and rests of 1, 2 and 3 for
    // T0, T1 and T2.
    ObjectFrame f = ObjectFrame::Create(gid, id, TPosAcc::Type);
    f.Text(code).Double(0).Double(0).Double(0).Double(0).Double(planRest);
    f.Double(10).Double(1000).Double(0).Double(0).Double(4).Double(500).Double(0).Double(0);
    f.Char(kzt).Char(0).Text("").Double(0).Double(0).Char(0).Char(0);
    f.Double(1).Double(2).Double(3).Double(a).Double(0).Double(0).Double(b).Double(c);
    return dynamic_cast<TPosAcc*>(Apply(f));
}

TInstrument* AccountModel::Instrument(std::uint32_t id, const std::string& extCode, double settle,
                                      double firstMargin, bool tplus, double swiftDiv) {
    TItemPtr item = TItemReg::NewItem(TCurInstr::Type, id, instruments_);
    auto* instrument = dynamic_cast<TInstrument*>(item.get());
    instrument->ExtCode = extCode;
    instrument->SettlePrice = settle;
    instrument->FirstMargin = firstMargin;
    instrument->Params.Tplus = tplus ? 1 : 0;
    instrument->Params.SwiftDiv = swiftDiv;
    // On a refusal the smart pointer still owns the instrument and destroys it on return. Release
    // comes only after a successful Add, or the item would have two owners.
    if (instruments_->Add(instrument) != 0) return nullptr;
    (void)item.release();  // the group owns it now
    return instrument;
}

TItem* AccountModel::Command(std::uint16_t type, std::uint32_t id, std::uint32_t target, std::int32_t time,
                             int action, int auctionType, char disabled) {
    ObjectFrame f = ObjectFrame::Create(7, id, type);
    f.Long(static_cast<std::int32_t>(target)).Long(time).Char(0).Char(static_cast<char>(action)).Char(disabled);
    f.Char(static_cast<char>(auctionType)).Char(0).Long(0).Long(50).Char(0).Long(0).Char(0).Char(0).Char(0);
    f.Long(2).Char(0).Char(0);
    return Apply(f);
}

// The old kind is read in the initialiser, before the body replaces it, so nested scopes unwind in
// order.
AsUser::AsUser(std::uint8_t kind) : previous_(UserType()) { testenv::SetUserType(kind); }
AsUser::~AsUser() { testenv::SetUserType(previous_); }

}  // namespace accounttest
