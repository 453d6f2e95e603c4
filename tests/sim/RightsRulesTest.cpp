// Who may grant rights: root any owner's; the operators and administrators
// those of the trading users, the confirming users and the firms; a broker
// those of its own organisation's users and firms; nobody his own rights;
// an owner holds one right per object; and a rights byte holds only what
// its owner's kind may hold on its object's kind, a change judged on the
// parts it changes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sim/engine/Catalogue.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/RightsRules.h"
#include "sim/engine/Store.h"

namespace {

using namespace sim;

constexpr int kRight = 36;
constexpr int kOrgan = 44;

// One request: who asks, for whose rights group, and the refusal expected, 0 meaning granted.
// `kind` and the store's type numbers are separate numberings: a broker asks as kind 6, while the
// owner made with type 6 is the operator.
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

// Owners of every kind, two organisations' firms and a right of the trader
// on the market 21.
class RightsStore : public ::testing::Test {
protected:
    // Order matters: a firm's OrganId and a user's FirmId take ids that an earlier Make has
    // returned or put into `ids`. The trader reaches alfaOrg through the firm alfa, the confirmer
    // names it directly, and the internet trader hangs on beta, so a broker's rows have an own and
    // a foreign side.
    RightsStore() : store(Catalogue::Builtin()) {
        const std::uint32_t alfaOrg = Make(kOrgan, 3, {}, "alfaOrg");
        Make(34, 4, {{"OrganId", alfaOrg}}, "alfa");
        Make(34, 4, {{"OrganId", Make(kOrgan, 3, {}, "betaOrg")}}, "beta");
        Make(5, 5, {}, "root");
        Make(6, 5, {}, "oper");
        Make(10, 5, {}, "admin");
        Make(7, 5, {{"FirmId", ids["alfa"]}}, "trader");
        Make(87, 5, {{"FirmId", ids["beta"]}}, "itrader");
        Make(9, 5, {{"OrganId", alfaOrg}}, "conf");
        // The one right already in the store, on object 21 of kind 1. The rows about a second
        // right and about the same number of another kind depend on this pair.
        Values right = Catalogue::Blank(Def(kRight));
        right.SetInt(Def(kRight), Def(kRight).Find("ObjectId"), 21);
        right.SetInt(Def(kRight), Def(kRight).Find("ObjWndType"), 1);
        store.Create(kRight, RightsGid("trader"), right);
    }
    const TypeDef& Def(int type) const { return *Catalogue::Builtin().Find(type); }
    std::uint32_t Make(int type, std::uint32_t gid, const std::map<std::string, std::int64_t>& fields, const std::string& key) {
        const TypeDef& t = Def(type);
        Values v = Catalogue::Blank(t);
        for (const auto& [name, value] : fields) v.SetInt(t, t.Find(name), value);
        return ids[key] = store.Create(type, gid, v).id;
    }
    // The gid of the owner's rights group, which is how a request says whose rights it concerns.
    // An unknown key throws from at(), and the owner must be of a type that has a RightsGroupId
    // group.
    std::uint32_t RightsGid(const std::string& key) {
        return store.SubGroup(*store.Find(ids.at(key)), "RightsGroupId")->gid;
    }
    Store store;
    std::map<std::string, std::uint32_t> ids;
};

class RightsRules : public RightsStore, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(RightsRules, OfARequestOnARight) {
    const RightsCase& c = GetParam();
    Requester who;
    who.kind = c.kind;
    // With no item named the id is 1, for a requester who is none of the owners. That keeps the
    // own-rights refusal out of rows such as RootHoldsNone, which expects kErrNoRights.
    who.userId = *c.me ? ids.at(c.me) : 1;
    who.firmId = *c.firm ? ids.at(c.firm) : 0;
    const TypeDef& t = Def(kRight);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("ObjectId"), c.object);
    v.SetInt(t, t.Find("ObjWndType"), c.wnd);
    // Without values the rules have only the requester and the owner to judge, and the row's
    // `object` and `wnd` don't reach them. So AChangeOfTheRightOnIt passes on (21, 1), where a
    // create is refused with kErrRightsExist.
    EXPECT_EQ(RightsRefusal(store, who, kRight, RightsGid(c.owner), c.create ? &v : nullptr), c.refusal);
}

// An object is told apart by number and kind together: the trader holds (21, 1), so a create on
// (21, 1) is refused and one on (21, 4) passes. The broker of alfa reaches the trader through the
// firm's OrganId and the confirmer through his own, both alfaOrg; the firm beta has another
// organisation and is refused.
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

// A right's byte for its owner and object, root asking: `before` < 0 a
// create, else a change of a right that held it.
struct RightsSetCase {
    const char* what;
    const char* owner;
    int wnd;
    std::int64_t object;
    // One long with a byte per kind of owner: the lowest for operators and administrators, then
    // the traders', the confirmer's and, highest, the firm's. In a byte, bits 0-1 and 2-3 are two
    // levels and bits 5 and 6 are flags: the trader's 0x6A00 gives 0x6A, both levels 2 and both
    // flags set.
    std::int64_t rights;
    std::int64_t before;
    std::uint16_t refusal;
};

class RightsSets : public RightsStore, public ::testing::WithParamInterface<RightsSetCase> {};

// Root may grant to the owner in each row, so a refusal here comes from the byte and the object,
// not from who asks.
TEST_P(RightsSets, OfTheOwnerOnTheObject) {
    const RightsSetCase& c = GetParam();
    Requester root;
    root.kind = 1;
    root.userId = ids.at("root");
    const TypeDef& t = Def(kRight);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("ObjectId"), c.object);
    v.SetInt(t, t.Find("ObjWndType"), c.wnd);
    if (c.before < 0) {
        v.SetInt(t, t.Find("Rights"), c.rights);
        EXPECT_EQ(RightsRefusal(store, root, kRight, RightsGid(c.owner), &v), c.refusal);
        return;
    }
    v.SetInt(t, t.Find("Rights"), c.before);
    // Put into the store directly, without asking the rules, so a row can begin from a byte that a
    // create would be refused, such as 0x2500 for a trader on an instrument.
    const Object& right = store.Create(kRight, RightsGid(c.owner), v);
    Values change = Catalogue::Blank(t);
    change.SetInt(t, t.Find("Rights"), c.rights);
    // Only Rights is marked as changed and the change's other values are blank, so the object and
    // its kind have to be read from `right`.
    Mask mask;
    mask.Set(t.Find("Rights"));
    EXPECT_EQ(RightsChangeRefusal(store, root, right, change, mask), c.refusal);
}

constexpr std::int64_t kNew = -1;

// A change is judged on what differs. From 0x2500 to 0x2900 the trader's flag 0x20 stays and bits
// 2-3 go from 1 to 2, so it passes although a create with that flag is refused. From 0x0500 to
// 0x4500 the flag 0x40 is new and refused. From 0x0F00 to 0x0E00 bits 0-1 go from 3 to 2, and an
// old bad level doesn't excuse another one the account doesn't take.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RightsSets,
    ::testing::Values(
        RightsSetCase{"OperatorAddOnlyAndTransitOnTheFirms", "oper", 0, 4, 0x65, kNew, 0},
        RightsSetCase{"OperatorTransitOnTheMainBoard", "oper", 0, 1, 0x45, kNew, kErrRightsSet},
        RightsSetCase{"OperatorOnAnAreaThatIsNone", "oper", 0, 2, 0x01, kNew, kErrRightsSet},
        RightsSetCase{"OperatorNotVisibleOnASector", "oper", 2, 30, 0x0A, kNew, 0},
        RightsSetCase{"OperatorDisabledOnAMarket", "oper", 1, 22, 0x08, kNew, kErrRightsSet},
        RightsSetCase{"OperatorAddOnlyOnAnInstrument", "oper", 4, 2001, 0x21, kNew, kErrRightsSet},
        RightsSetCase{"AdministratorOnASector", "admin", 2, 30, 0, kNew, kErrRightsSet},
        RightsSetCase{"AdministratorNotVisibleOnAnInstrument", "admin", 4, 2001, 0x02, kNew, kErrRightsSet},
        RightsSetCase{"AdministratorOnATradeAccount", "admin", 7, 55, 0x05, kNew, 0},
        RightsSetCase{"TraderManagingAndTransitOnAMarket", "trader", 1, 22, 0x6A00, kNew, 0},
        RightsSetCase{"TraderManagingOnAnInstrument", "trader", 4, 2001, 0x2500, kNew, kErrRightsSet},
        RightsSetCase{"TraderOnTheFirmsArea", "trader", 0, 4, 0x0100, kNew, kErrRightsSet},
        RightsSetCase{"InternetTraderDisabledOnAFirm", "itrader", 10, 40, 0x0800, kNew, 0},
        RightsSetCase{"ConfirmerNotVisibleOnACashAccount", "conf", 6, 77, 0x020000, kNew, kErrRightsSet},
        RightsSetCase{"ConfirmerVisibleOnACashAccount", "conf", 6, 77, 0x050000, kNew, 0},
        RightsSetCase{"FirmCloseAndMarketMakerOnAnInstrument", "alfa", 4, 2001, 0x65000000, kNew, 0},
        RightsSetCase{"FirmMarketMakerOnAMarket", "alfa", 1, 22, 0x45000000, kNew, kErrRightsSet},
        RightsSetCase{"FirmOnAFirm", "alfa", 10, 40, 0, kNew, kErrRightsSet},
        RightsSetCase{"LevelThree", "trader", 1, 22, 0x0300, kNew, kErrRightsSet},
        RightsSetCase{"BitSeven", "trader", 1, 22, 0x8500, kNew, kErrRightsSet},
        RightsSetCase{"BitFourIsCarried", "trader", 7, 55, 0x1500, kNew, 0},
        RightsSetCase{"TheOtherOwnersBytesAreNotLookedAt", "trader", 1, 22, 0x7F0005FF, kNew, 0},
        RightsSetCase{"TheFirmsByteIsTheLast", "alfa", 4, 2001, 0x25FFFFFF, kNew, 0},
        RightsSetCase{"ALeftoverFlagStaysWhileModifyChanges", "trader", 4, 2001, 0x2900, 0x2500, 0},
        RightsSetCase{"LeftoverLevelThreeAndBitSevenStay", "trader", 7, 55, 0x8300, 0x8700, 0},
        RightsSetCase{"ClearingALeftoverFlag", "trader", 4, 2001, 0x0500, 0x2500, 0},
        RightsSetCase{"SettingAFlagTheObjectTakesNot", "trader", 4, 2001, 0x4500, 0x0500, kErrRightsSet},
        RightsSetCase{"ChangingToAThirdLevelOnAnAccount", "trader", 7, 55, 0x0600, 0x0500, kErrRightsSet},
        RightsSetCase{"ChangingALeftoverLevelToAnotherBadOne", "trader", 7, 55, 0x0E00, 0x0F00, kErrRightsSet},
        RightsSetCase{"TheStoredLongsOtherBytes", "trader", 1, 22, 0x0900, 0x7F0005FF, 0},
        RightsSetCase{"ChangingARightOnAKindThatTakesNone", "admin", 2, 30, 0x05, 0x01, kErrRightsSet}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
