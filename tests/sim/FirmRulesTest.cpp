// Who may change the exchange's members: organisations are the staff's,
// but anyone may send the central depository's query; firms are the staff's
// and a broker's for its clients; a new firm's nick is taken once and its
// organisation must exist; a firm deleted takes its users and cash
// accounts with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/FirmRules.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"

namespace {

using namespace sim;

constexpr int kRoot = 1, kOperator = 2, kTrader = 3, kBroker = 6, kAdministrator = 8;

enum class Request { Create, Change, Delete };
// The two client targets belong to the broker BETA and the other two do not, so a broker's case is
// decided by the target alone. For the creation of a firm the target picks the organisation it
// joins, not an existing firm.
enum class Target { Organisation, ClientOrganisation, ClientFirm, OtherFirm };

struct MemberCase {
    const char* what;
    int kind;  // the login answer's user kind; 0 the simulator's own callers
    Request request;
    Target target;
    //! A new firm's nick, or the fields a change carries.
    std::vector<std::string> fields;
    // The error code the rule must return; 0 means that the request is allowed.
    std::uint16_t refusal;
};

// The store of a plain organisation with firms ALFA and the broker BETA,
// and BETA's client organisation with its firm GAMMA.
class FirmRulesFixture : public ::testing::Test {
protected:
    // The order of creation matters: the client organisation stores the id of the broker's firm,
    // so BETA must exist before it, and GAMMA needs the id of that organisation in turn.
    FirmRulesFixture() : store(Catalogue::Builtin()) {
        plainOrgan = Organ(0, 0);
        Object& broker = Firm("BETA", plainOrgan);
        brokerFirm = broker.id;
        clientOrgan = Organ(1, brokerFirm);
        clientFirm = Firm("GAMMA", clientOrgan).id;
        otherFirm = Firm("ALFA", plainOrgan).id;
    }
    // An organisation becomes a broker's client through two fields together: Internet set to 1 and
    // BrokerFirmId naming the broker's firm. The plain one has 0 in both.
    std::uint32_t Organ(int internet, std::uint32_t brokerFirmId) {
        const TypeDef& t = *Catalogue::Builtin().Find(44);
        Values v = Catalogue::Blank(t);
        v.SetInt(t, t.Find("Internet"), internet);
        v.SetInt(t, t.Find("BrokerFirmId"), brokerFirmId);
        return store.Create(44, 3, v).id;
    }
    // Creates the firm straight in the store, so the rules under test play no part in setting up
    // the fixture and a duplicate nick would not be refused here.
    Object& Firm(const std::string& nick, std::uint32_t organ) {
        const TypeDef& t = *Catalogue::Builtin().Find(34);
        Values v = Catalogue::Blank(t);
        v.SetStr(t, t.Find("NickName"), nick);
        v.SetInt(t, t.Find("OrganId"), organ);
        return store.Create(34, 4, v);
    }
    std::uint32_t Id(Target target) const {
        switch (target) {
        case Target::Organisation: return plainOrgan;
        case Target::ClientOrganisation: return clientOrgan;
        case Target::ClientFirm: return clientFirm;
        case Target::OtherFirm: return otherFirm;
        }
        // Not reached for the four named targets; it gives the function a value on every path. The
        // 0 is also what the id fields hold before the constructor fills them.
        return 0;
    }

    Store store;
    std::uint32_t plainOrgan = 0, clientOrgan = 0, brokerFirm = 0, clientFirm = 0, otherFirm = 0;
};

class FirmRules : public FirmRulesFixture, public ::testing::WithParamInterface<MemberCase> {};

// Calls the rule functions directly and compares the code they return. They only judge the
// request: the test itself creates, changes or deletes nothing, so each case sees the fixture's
// store as it was built.
TEST_P(FirmRules, OfARequest) {
    const MemberCase& c = GetParam();
    Requester who;
    who.kind = c.kind;
    // A broker's rights depend on which firm it acts for, so it gets BETA's id. The other kinds
    // are judged with firm 0, which shows that their answers come from the kind alone.
    who.firmId = c.kind == kBroker ? brokerFirm : 0;
    const bool firm = c.target == Target::ClientFirm || c.target == Target::OtherFirm;
    if (c.request == Request::Create) {
        // A new firm of the target's organisation (a firm target: its own).
        const TypeDef& t = *Catalogue::Builtin().Find(firm ? 34 : 44);
        Values v = Catalogue::Blank(t);
        if (firm) {
            const std::uint32_t organ = c.target == Target::ClientFirm ? clientOrgan : plainOrgan;
            // A second field overrides the organisation: {"DELTA", "999"} asks for organisation
            // 999, which the fixture never creates, while {"DELTA"} falls back to the target's own
            // organisation.
            v.SetInt(t, t.Find("OrganId"), c.fields.size() > 1 ? std::stoi(c.fields[1]) : organ);
            // A case that creates a firm must carry a nick, since at(0) throws on an empty list.
            // Cases that create an organisation may leave the fields empty.
            v.SetStr(t, t.Find("NickName"), c.fields.at(0));
        }
        EXPECT_EQ(MemberCreateRefusal(store, who, t, v), c.refusal);
        return;
    }
    const Object& o = *store.Find(Id(c.target));
    if (c.request == Request::Delete) {
        EXPECT_EQ(MemberDeleteRefusal(store, who, o), c.refusal);
        return;
    }
    Mask mask;
    // A change is judged by which fields it touches, so the case gives names without values and
    // the mask is all that the rule sees. SearchName alone passes for a trader, but SearchName
    // with Name is refused: one forbidden field is enough.
    for (const std::string& field : c.fields) mask.Set(o.def->Find(field));
    EXPECT_EQ(MemberChangeRefusal(store, who, o, mask), c.refusal);
}

using R = Request;
using T = Target;

// The same kind can get different answers to different requests: the administrator may create and
// rename an organisation but not delete it, while the operator may delete. Kind 0 passes the
// rename that a trader is refused.
INSTANTIATE_TEST_SUITE_P(
    Organisations, FirmRules,
    ::testing::Values(MemberCase{"OperatorCreates", kOperator, R::Create, T::Organisation, {}, 0},
                      MemberCase{"AdministratorCreates", kAdministrator, R::Create, T::Organisation, {}, 0},
                      MemberCase{"BrokerCreates", kBroker, R::Create, T::Organisation, {}, kErrNoRights},
                      MemberCase{"TraderCreates", kTrader, R::Create, T::Organisation, {}, kErrNoRights},
                      MemberCase{"TraderQueries", kTrader, R::Change, T::Organisation, {"SearchName"}, 0},
                      MemberCase{"TraderRenames", kTrader, R::Change, T::Organisation, {"Name"}, kErrNoRights},
                      MemberCase{"TraderQueriesAndRenames", kTrader, R::Change, T::Organisation,
                                 {"SearchName", "Name"}, kErrNoRights},
                      MemberCase{"BrokerMakesAClient", kBroker, R::Change, T::ClientOrganisation, {"Internet"},
                                 kErrNoRights},
                      MemberCase{"AdministratorRenames", kAdministrator, R::Change, T::Organisation, {"Name"}, 0},
                      MemberCase{"OperatorDeletes", kOperator, R::Delete, T::Organisation, {}, 0},
                      MemberCase{"AdministratorDeletes", kAdministrator, R::Delete, T::Organisation, {},
                                 kErrNoRights},
                      MemberCase{"SimulatorRenames", 0, R::Change, T::Organisation, {"Name"}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The nick check compares case, so "beta" is free while "BETA" is taken. It binds root as well,
// which shows that it is a rule about the data and not about rights; the simulator's own callers
// skip it and may take a nick again.
INSTANTIATE_TEST_SUITE_P(
    Firms, FirmRules,
    ::testing::Values(MemberCase{"OperatorCreates", kOperator, R::Create, T::OtherFirm, {"DELTA"}, 0},
                      MemberCase{"AdministratorCreates", kAdministrator, R::Create, T::OtherFirm, {"DELTA"}, 0},
                      MemberCase{"TraderCreates", kTrader, R::Create, T::OtherFirm, {"DELTA"}, kErrNoRights},
                      MemberCase{"BrokerCreatesForItsClient", kBroker, R::Create, T::ClientFirm, {"DELTA"}, 0},
                      MemberCase{"BrokerCreatesForAnother", kBroker, R::Create, T::OtherFirm, {"DELTA"},
                                 kErrNoRights},
                      MemberCase{"ANickTaken", kOperator, R::Create, T::OtherFirm, {"BETA"}, kErrDuplicateName},
                      MemberCase{"ANickTakenByRoot", kRoot, R::Create, T::OtherFirm, {"BETA"}, kErrDuplicateName},
                      MemberCase{"ANickInOtherCase", kOperator, R::Create, T::OtherFirm, {"beta"}, 0},
                      MemberCase{"NoSuchOrganisation", kOperator, R::Create, T::OtherFirm, {"DELTA", "999"},
                                 kErrWrongOrganisation},
                      MemberCase{"SimulatorTakesANick", 0, R::Create, T::OtherFirm, {"BETA"}, 0},
                      MemberCase{"BrokerChangesItsClient", kBroker, R::Change, T::ClientFirm, {"LongCode"}, 0},
                      MemberCase{"BrokerChangesAnother", kBroker, R::Change, T::OtherFirm, {"LongCode"},
                                 kErrNoRights},
                      MemberCase{"TraderChanges", kTrader, R::Change, T::OtherFirm, {"LongCode"}, kErrNoRights},
                      MemberCase{"AdministratorChanges", kAdministrator, R::Change, T::OtherFirm, {"TradeKinds"}, 0},
                      MemberCase{"BrokerDeletesItsClient", kBroker, R::Delete, T::ClientFirm, {}, 0},
                      MemberCase{"BrokerDeletesAnother", kBroker, R::Delete, T::OtherFirm, {}, kErrNoRights},
                      MemberCase{"AdministratorDeletes", kAdministrator, R::Delete, T::OtherFirm, {},
                                 kErrNoRights},
                      MemberCase{"RootDeletes", kRoot, R::Delete, T::OtherFirm, {}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// A firm deleted takes its users and cash accounts; those of other firms
// stay, and nothing goes with an organisation.
TEST_F(FirmRulesFixture, AFirmTakesItsUsersAndCashAccounts) {
    // Makes an object that belongs to a firm through its FirmId field. It works for both user
    // types, 7 and 87, and for the cash account type 21, because each has a field of that name.
    auto make = [&](int type, std::uint32_t gid, std::uint32_t firm) {
        const TypeDef& t = *Catalogue::Builtin().Find(type);
        Values v = Catalogue::Blank(t);
        v.SetInt(t, t.Find("FirmId"), firm);
        return store.Create(type, gid, v).id;
    };
    const std::uint32_t trader = make(7, 5, clientFirm), itrader = make(87, 5, clientFirm);
    const std::uint32_t account = make(21, 21, clientFirm);
    // The same kinds of objects under another firm: if the search went by type without comparing
    // FirmId, their ids would turn up in the result.
    make(7, 5, otherFirm);
    make(21, 21, otherFirm);
    std::vector<std::uint32_t> gone = GoesWith(store, *store.Find(clientFirm));
    // Sorted so that the test does not depend on the order in which GoesWith finds the objects.
    // The expected list is in order of creation, which relies on the store giving out rising ids.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::uint32_t>{trader, itrader, account}));
    EXPECT_TRUE(GoesWith(store, *store.Find(clientOrgan)).empty());
}

}  // namespace
