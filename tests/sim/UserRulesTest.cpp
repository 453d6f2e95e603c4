// Who may make, change and remove users and set their passwords, the nicks
// a user or a firm may take, and what the server stamps: the day a password
// was set and a new user's registration.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/engine/AccountRules.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/UserRules.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

// Packs year, month and day into one number, high bits first, and the time as hour, minute and
// second in the same way: 11:15:30 is 11 * 65536 + 15 * 256 + 30 = 724766. Later dates therefore
// compare greater.
constexpr std::int32_t kUsersDate = (2026 << 16) | (12 << 8) | 14;
constexpr std::int32_t kUsersTime = (11 << 16) | (15 << 8) | 30;

using simtest::NullStoreListener;

// Builds a small world of organisations, firms and users for each test, then lets the tests act as
// one of those users. The fixture itself is laid down with Put, which takes no requester, while
// New and Change go through the calls that name one and answer a code.
class Users : public ::testing::Test {
protected:
    // The clock answers the time first and the date second. It stands still, so a stamp can be
    // compared exactly.
    Users() : store(Catalogue::Builtin()), exchange(store, listener, [] { return std::make_pair(kUsersTime, kUsersDate); }) {
        const std::uint32_t alfaOrg = Make(44, 3, {{"Name", "Alfa"}});
        const std::uint32_t betaOrg = Make(44, 3, {{"Name", "Beta"}});
        // Organisations come before firms and firms before users, because each later object
        // carries the id of an earlier one and firms.at throws on a nick not yet entered.
        firms["ALFA"] = Make(34, 4, {{"NickName", "ALFA"}}, {{"OrganId", alfaOrg}});
        firms["BETA"] = Make(34, 4, {{"NickName", "BETA"}}, {{"OrganId", betaOrg}});
        // GAMMA shares BETA's organisation though it is another firm. That lets the broker of BETA
        // be tried on a user outside its firm but inside its organisation.
        firms["GAMMA"] = Make(34, 4, {{"NickName", "GAMMA"}}, {{"OrganId", betaOrg}});
        // A client organisation: it names BETA as its broker.
        const std::uint32_t clientOrg =
            Make(44, 3, {{"Name", "Client"}}, {{"Internet", 1}, {"BrokerFirmId", firms.at("BETA")}});
        // CLIENT has an organisation of its own, tied to BETA only through BrokerFirmId, so it
        // covers the client rule apart from the same-organisation rule.
        firms["CLIENT"] = Make(34, 4, {{"NickName", "CLIENT"}}, {{"OrganId", clientOrg}});
        User(5, "root", "", 1);
        User(6, "oper", "", 2);
        User(6, "oper2", "", 2);
        User(10, "admin", "", 8);
        User(7, "trader", "ALFA", 3);
        User(88, "broker", "BETA", 6);
        User(87, "itrader", "GAMMA", 7);
        User(87, "itrader2", "ALFA", 7);
    }

    // Starts from a blank object, so a field not listed keeps its blank value. The type must be in
    // the catalogue and the names must be fields of it.
    std::uint32_t Make(int type, std::uint32_t gid, const std::vector<std::pair<const char*, std::string>>& texts,
                       const std::vector<std::pair<const char*, std::int64_t>>& numbers = {}) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        for (const auto& [name, value] : texts) v.SetStr(*t, t->Find(name), value);
        for (const auto& [name, value] : numbers) v.SetInt(*t, t->Find(name), value);
        return exchange.Put(type, gid, std::move(v)).id;
    }
    // The kind goes into the Requester alone and is not written to the stored user, so type and
    // kind must be given to match: 7 with 3 for a trader, 87 with 7 for an internet trader.
    void User(int type, const std::string& nick, const std::string& firm, int kind) {
        const std::uint32_t firmId = firm.empty() ? 0 : firms.at(firm);
        // The password date starts at 1 January 2026, well before the clock's 14 December, so a
        // fresh stamp can be told from the old value.
        std::vector<std::pair<const char*, std::int64_t>> numbers{{"PwdDate", (2026 << 16) | (1 << 8) | 1}};
        if (firmId) numbers.push_back({"FirmId", firmId});
        const std::uint32_t id = Make(type, 5, {{"NickName", nick}}, numbers);
        // Kept by nick, so the same entry serves as the one who asks and as the target whose id is
        // looked up.
        users[nick] = Requester{id, nick, firmId, kind, 0};
    }
    //! A new user or firm as the terminal asks for it.
    std::uint16_t New(const std::string& by, int type, const std::string& nick, const std::string& firm) {
        const TypeDef* t = store.catalogue().Find(type);
        Values v = Catalogue::Blank(*t);
        v.SetStr(*t, t->Find("NickName"), nick);
        if (!firm.empty()) v.SetInt(*t, t->Find("FirmId"), firms.at(firm));
        // A new firm belongs to an organisation the server holds: ALFA's.
        if (type == 34) v.SetInt(*t, t->Find("OrganId"), store.Find(firms.at("ALFA"))->Int("OrganId"));
        // Starts at zero and is copied to made whatever the answer, so a refused request shows
        // there as zero unless the exchange filled in an id.
        std::uint32_t id = 0;
        // Firms go to group 4 and users to group 5, the same groups the fixture filled, so a nick
        // meets those already taken.
        const std::uint16_t code = exchange.Create(users.at(by), type, type == 34 ? 4 : 5, std::move(v), &id);
        made = id;
        return code;
    }
    //! A change of a user's fields, each given a new value.
    std::uint16_t Change(const std::string& by, const std::string& target, const std::vector<const char*>& fields) {
        Object& o = *store.Find(users.at(target).userId);
        // Works on a copy: the stored object must keep its old values until the exchange has
        // decided.
        Values v = o.values;
        Mask mask;
        for (const char* f : fields) {
            const int i = o.def->Find(f);
            // The first part of the field's layout decides how it is altered. Text becomes
            // "changed" and anything else goes up by one, so a PwdDate of 1 January 2026 becomes 2
            // January and differs from what was stored.
            if (o.def->fields[static_cast<std::size_t>(i)].layout.front() == Prim::Text)
                v.SetStr(*o.def, i, "changed");
            else
                v.SetInt(*o.def, i, o.values.Int(*o.def, i) + 1);
            // Only marked fields belong to the request; the rest of the copy merely repeats what
            // is stored.
            mask.Set(i);
        }
        return exchange.Change(users.at(by), 5, o.id, v, mask);
    }
    const Object& Of(const std::string& nick) { return *store.Find(users.at(nick).userId); }

    NullStoreListener listener;
    // The listener and the store are declared before the exchange because it is constructed from
    // them, and members are built in this order and destroyed in reverse.
    Store store;
    Exchange exchange;
    std::map<std::string, std::uint32_t> firms;
    std::map<std::string, Requester> users;
    std::uint32_t made = 0;
};

// One request and the answer expected, where 0 means accepted. The text in what becomes the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct NewCase {
    const char* what;
    const char* by;
    int type;
    const char* nick;
    const char* firm;
    std::uint16_t code;
};

// Users already derives from ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class NewUsers : public Users, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewUsers, AreMadeByThoseWhoMayWithANickOfTheirOwn) {
    const NewCase& c = GetParam();
    EXPECT_EQ(New(c.by, c.type, c.nick, c.firm), c.code);
    // An id must come back exactly when the request is accepted.
    EXPECT_EQ(made != 0, c.code == 0);
}

// Each case gets a fresh fixture, so "petr" and "client" can be used again. The broker of BETA may
// add an internet trader to GAMMA (same organisation) and to CLIENT (its client) but not to ALFA.
// Nicks are compared with case: "trader" is taken and "system" reserved, while "Trader" and
// "System" pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewUsers,
    ::testing::Values(NewCase{"OperatorTrader", "oper", 7, "petr", "ALFA", 0},
                      NewCase{"OperatorRoot", "oper", 5, "root2", "", kErrNoRights},
                      NewCase{"RootRoot", "root", 5, "root2", "", 0},
                      NewCase{"AdministratorBroker", "admin", 88, "broker2", "BETA", 0},
                      NewCase{"BrokerOwnOrganisationsInternetTrader", "broker", 87, "client", "GAMMA", 0},
                      NewCase{"BrokerOtherOrganisationsInternetTrader", "broker", 87, "client", "ALFA", kErrNoRights},
                      NewCase{"BrokerItsClientsInternetTrader", "broker", 87, "client", "CLIENT", 0},
                      NewCase{"OperatorInternetTraderOfAClient", "oper", 87, "client", "CLIENT", 0},
                      NewCase{"BrokerTrader", "broker", 7, "petr", "GAMMA", kErrNoRights},
                      NewCase{"TraderTrader", "trader", 7, "petr", "ALFA", kErrNoRights},
                      NewCase{"TakenNick", "oper", 7, "trader", "ALFA", kErrDuplicateName},
                      NewCase{"TakenNickOtherCase", "oper", 7, "Trader", "ALFA", 0},
                      NewCase{"ReservedUserNick", "oper", 7, "system", "ALFA", kErrReservedUserNick},
                      NewCase{"ReservedFirmNick", "oper", 34, "system", "", kErrReservedFirmNick},
                      NewCase{"ReservedNickOtherCase", "oper", 34, "System", "", 0}),
    [](const auto& info) { return std::string(info.param.what); });

struct ChangeCase {
    const char* what;
    const char* by;
    const char* target;
    std::vector<const char*> fields;
    std::uint16_t code;
};

class UserChanges : public Users, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(UserChanges, AreMadeByThoseWhoMay) {
    const ChangeCase& c = GetParam();
    // A copy, since Of answers the live object and would show the new values after the change.
    const Values before = Of(c.target).values;
    EXPECT_EQ(Change(c.by, c.target, c.fields), c.code);
    const Object& after = Of(c.target);
    // Checks both ways: after a refusal every field asked for must be as before, and after code 0
    // every one of them must differ, so an accepted change that leaves a field out fails too.
    for (const char* f : c.fields)
        EXPECT_EQ(before.Same(*after.def, after.def->Find(f), after.values), c.code != 0)
            << f << ": a refusal changes nothing";
}

// PwdDate is deliberately not among these, so a new date after such a change can only have come
// from the server.
const std::vector<const char*> kPassword{"PwdDigestLo", "PwdDigestHi", "PassStore"};

// The same operator is accepted on a trader and refused on a root or a fellow operator, while the
// administrator may set root's password. Having a right to one's own password does not extend to
// other fields of one's own record, as the Dll and Admin cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserChanges,
    ::testing::Values(ChangeCase{"OwnPassword", "trader", "trader", kPassword, 0},
                      ChangeCase{"AnothersPassword", "trader", "itrader2", kPassword, kErrNoRights},
                      ChangeCase{"OwnTradeLibrary", "trader", "trader", {"Dll"}, kErrNoRights},
                      ChangeCase{"OperatorATradersName", "oper", "trader", {"UserName"}, 0},
                      ChangeCase{"OperatorRootsPassword", "oper", "root", kPassword, kErrNoRights},
                      ChangeCase{"OperatorAnotherOperatorsPassword", "oper", "oper2", kPassword, kErrNoRights},
                      ChangeCase{"OperatorRootsLimits", "oper", "root", {"ChgLim"}, kErrNoRights},
                      ChangeCase{"AdministratorRootsPassword", "admin", "root", kPassword, 0},
                      ChangeCase{"BrokerItsInternetTradersPassword", "broker", "itrader", kPassword, 0},
                      ChangeCase{"BrokerItsInternetTradersWays", "broker", "itrader", {"AccessMask"}, 0},
                      ChangeCase{"BrokerAnotherOrganisationsPassword", "broker", "itrader2", kPassword,
                                 kErrNoRights},
                      ChangeCase{"BrokerOwnAdministratorMark", "broker", "broker", {"Admin"}, kErrNoRights},
                      ChangeCase{"OperatorExtendsAPassword", "oper", "trader", {"PwdDate"}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// The refusals run first, while every user still exists. The trader asks in the first line and is
// removed near the end; its entry in users outlives the stored object, which is how the last line
// still knows the id.
TEST_F(Users, ARemovalIsForThoseWhoMayChangeTheUser) {
    EXPECT_EQ(exchange.Delete(users.at("trader"), 5, users.at("itrader2").userId), kErrNoRights);
    EXPECT_EQ(exchange.Delete(users.at("oper"), 5, users.at("root").userId), kErrNoRights);
    EXPECT_EQ(exchange.Delete(users.at("broker"), 5, users.at("broker").userId), kErrNoRights);
    EXPECT_EQ(exchange.Delete(users.at("broker"), 5, users.at("itrader").userId), 0);
    EXPECT_EQ(exchange.Delete(users.at("oper"), 5, users.at("trader").userId), 0);
    EXPECT_EQ(store.Find(users.at("trader").userId), nullptr);
}

TEST_F(Users, ANewPasswordCarriesTheDayItWasSet) {
    const int pwdDate = Of("trader").def->Find("PwdDate");
    // Changes another field first, to show that the stamp follows the password and not just any
    // change.
    EXPECT_EQ(Change("oper", "trader", {"UserName"}), 0);
    EXPECT_EQ(Of("trader").Int("PwdDate"), (2026 << 16) | (1 << 8) | 1) << "other changes leave it";
    EXPECT_EQ(Change("trader", "trader", kPassword), 0);
    EXPECT_EQ(Of("trader").Int("PwdDate"), kUsersDate);
    // Find answers a negative index for an unknown name, so this makes sure the dates above were
    // read from a real field.
    EXPECT_GE(pwdDate, 0);
}

TEST_F(Users, ANewUserIsRegisteredWhenTheRequestGivesNoDate) {
    // Has to stop the test on failure: made would hold no usable id and the next line dereferences
    // what Find answers.
    ASSERT_EQ(New("oper", 7, "petr", "ALFA"), 0);
    const Object& petr = *store.Find(made);
    EXPECT_EQ(petr.Int("RegDate"), kUsersDate);
    EXPECT_EQ(petr.Int("RegTime"), kUsersTime);
}

}  // namespace
