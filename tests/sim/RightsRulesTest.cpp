// Who may grant rights: root any owner's; the operators and administrators
// those of the trading users, the confirming users and the firms; a broker
// those of its own organisation's users and firms; nobody his own rights;
// and an owner holds one right per object.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sim/core/Catalogue.h"
#include "sim/core/Exchange.h"
#include "sim/core/Protocol.h"
#include "sim/core/RightsRules.h"
#include "sim/core/Store.h"

namespace {

using namespace sim;

constexpr int kRight = 36;
constexpr int kOrgan = 44;

struct RightsCase {
    const char* what;
    int kind;           // the login answer's user kind; 0 the simulator's own callers
    const char* me;     // the requester's user item ("" none of the store's)
    const char* firm;   // the requester's firm ("" none)
    const char* owner;  // whose rights group
    bool create;
    std::int64_t object;
    int wnd;
    std::uint16_t refusal;
};

class RightsRules : public ::testing::TestWithParam<RightsCase> {
protected:
    RightsRules() : store(Catalogue::Builtin()) {
        const std::uint32_t alfaOrg = Make(kOrgan, 3, {}, "alfaOrg");
        Make(34, 4, {{"OrganId", alfaOrg}}, "alfa");
        Make(34, 4, {{"OrganId", Make(kOrgan, 3, {}, "betaOrg")}}, "beta");
        Make(5, 5, {}, "root");
        Make(6, 5, {}, "oper");
        Make(10, 5, {}, "admin");
        Make(7, 5, {{"FirmId", ids["alfa"]}}, "trader");
        Make(87, 5, {{"FirmId", ids["beta"]}}, "itrader");
        Make(9, 5, {{"OrganId", alfaOrg}}, "conf");
        Values right = Catalogue::Blank(Def(kRight));
        right.SetInt(Def(kRight), Def(kRight).Find("ObjectId"), 21);
        right.SetInt(Def(kRight), Def(kRight).Find("ObjWndType"), 1);
        store.Create(kRight, RightsGid("trader"), right);
    }
    const TypeDef& Def(int type) const { return *Catalogue::Builtin().Find(type); }
    std::uint32_t Make(int type, std::uint32_t gid, std::map<std::string, std::int64_t> fields, const std::string& key) {
        const TypeDef& t = Def(type);
        Values v = Catalogue::Blank(t);
        for (const auto& [name, value] : fields) v.SetInt(t, t.Find(name), value);
        return ids[key] = store.Create(type, gid, v).id;
    }
    std::uint32_t RightsGid(const std::string& key) {
        return store.SubGroup(*store.Find(ids.at(key)), "RightsGroupId")->gid;
    }
    Store store;
    std::map<std::string, std::uint32_t> ids;
};

TEST_P(RightsRules, OfARequestOnARight) {
    const RightsCase& c = GetParam();
    Requester who;
    who.kind = c.kind;
    who.userId = *c.me ? ids.at(c.me) : 1;
    who.firmId = *c.firm ? ids.at(c.firm) : 0;
    const TypeDef& t = Def(kRight);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("ObjectId"), c.object);
    v.SetInt(t, t.Find("ObjWndType"), c.wnd);
    EXPECT_EQ(RightsRefusal(store, who, kRight, RightsGid(c.owner), c.create ? &v : nullptr), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RightsRules,
    ::testing::Values(RightsCase{"RootForAnOperator", 1, "root", "", "oper", true, 1, 0, 0},
                      RightsCase{"OperatorForAnotherOperator", 2, "", "", "oper", true, 1, 0, kErrNoRights},
                      RightsCase{"OperatorOwnRights", 2, "oper", "", "oper", false, 0, 0, kErrOwnRights},
                      RightsCase{"OperatorForATrader", 2, "oper", "", "trader", true, 22, 1, 0},
                      RightsCase{"AdministratorForAFirm", 8, "admin", "", "alfa", true, 2001, 4, 0},
                      RightsCase{"AdministratorForAnAdministrator", 8, "", "", "admin", false, 0, 0, kErrNoRights},
                      RightsCase{"BrokerForItsOrganisationsTrader", 6, "", "alfa", "trader", true, 22, 1, 0},
                      RightsCase{"BrokerForItsOrganisationsConfirmer", 6, "", "alfa", "conf", false, 0, 0, 0},
                      RightsCase{"BrokerForAnotherOrganisation", 6, "", "beta", "trader", false, 0, 0, kErrNoRights},
                      RightsCase{"BrokerForAnotherFirm", 6, "", "alfa", "beta", true, 21, 1, kErrNoRights},
                      RightsCase{"BrokerForAnOperator", 6, "", "alfa", "oper", true, 1, 0, kErrNoRights},
                      RightsCase{"TraderForAnother", 3, "trader", "alfa", "itrader", true, 21, 1, kErrNoRights},
                      RightsCase{"TraderOwnRights", 3, "trader", "alfa", "trader", false, 0, 0, kErrOwnRights},
                      RightsCase{"RootHoldsNone", 1, "", "", "root", true, 1, 0, kErrNoRights},
                      RightsCase{"ASecondRightOnAnObject", 2, "oper", "", "trader", true, 21, 1, kErrRightsExist},
                      RightsCase{"TheSameNumberOfAnotherKind", 2, "oper", "", "trader", true, 21, 4, 0},
                      RightsCase{"AChangeOfTheRightOnIt", 2, "oper", "", "trader", false, 21, 1, 0},
                      RightsCase{"TheSimulatorItself", 0, "", "", "oper", true, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
