// The server's side of the protocol as a raw client sees it: the login
// exchange for every user kind and its refusals, the standard groups
// refreshed to their end, numbered requests with their answers, item
// requests, super updates, the clock and the trade-account download.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/engine/Control.h"
#include "sim/engine/Membership.h"
#include "tests/sim/SimFixture.h"

namespace {

using raw::Body;
using raw::Field;
using simtest::SimTest;

// Refreshes the twenty standard root groups, then the market tree below
// group 2, as the terminal would after registration.
void RefreshAll(raw::Client& c) {
    // ASSERT_EQ returns from this helper and not from the test that called it, so a group that
    // fails is reported while the calling test carries on with whatever groups it has.
    for (std::int64_t gid : {19, 20, 3, 4, 5, 6, 8, 2, 7, 9, 11, 12, 10, 22, 13, 14, 15, 16, 17, 23})
        ASSERT_EQ(c.Refresh(gid), 7) << "group " << gid;
    // Markets, sectors and groups carry their child group as their first
    // full-object field; follow them down to the instruments.
    std::vector<std::int64_t> level = {2};
    // Three rounds match the depth of the tree. Starting from group 2, the first round refreshes
    // the group below each market, the second the group below each sector, the third the
    // instrument groups' own children. After the third, the instruments themselves are in the
    // client's copy.
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::int64_t> next;
        for (std::int64_t gid : level)
            for (const auto& [id, h] : c.groups[gid]) {
                // Position 0 of the full-object fields is the link to the child group, so this
                // walk depends on the order of that list and on the parent group having been
                // refreshed first.
                const std::int64_t child = h.fields.at(0).i;
                ASSERT_EQ(c.Refresh(child), 7);
                next.push_back(child);
            }
        level = next;
    }
}

// The full-object fields of a limit order, by the class's list: the
// positions the tests look at.
enum LimitOrderFull { kNumber = 0, kUserId = 1, kTrdAccId = 3, kDirection = 4, kPrice = 5, kQuantity = 6, kRest = 7, kState = 8, kRegDate = 10, kQuotId = 22, kFullFieldCount = 34 };

// Nothing is sent before the read, so the letter must come on connection alone. Its first field,
// 19, is the letter code, as in the other letters these tests read.
TEST_F(SimTest, VersionLetterComesFirst) {
    raw::Client c;
    c.Connect(port);
    const auto v = c.Letter();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].i, 19);
    EXPECT_EQ(v[1].s, "Test server");
    EXPECT_EQ(v[2].i, 2);
    EXPECT_EQ(v[3].i, 53);
    EXPECT_EQ(v[4].i, 0);
    EXPECT_EQ(v[5].i, 1);
}

// Runs the login test once for each entry of kUserKinds, with a new fixture each time, so no
// session carries over from one user to the next.
class LoginKinds : public SimTest, public ::testing::WithParamInterface<simtest::UserCase> {};

TEST_P(LoginKinds, LogsInAndRefreshesEveryStandardGroupToItsEnd) {
    const auto& u = GetParam();
    raw::Client c;
    c.Connect(port);
    const raw::Login l = c.LogIn(u.nick, u.password);
    EXPECT_EQ(l.kind, u.kind);
    EXPECT_NE(l.session, 0);
    EXPECT_EQ(l.date, simtest::kTradeDate);
    EXPECT_EQ(l.passwordSet, 1);
    // The login answer has a single owner field: the firm's id for kinds 3, 6 and 7, the
    // organisation's id for kind 4, and 0 for the rest. A new user kind has to be placed in one of
    // these three branches.
    if (u.kind == 3 || u.kind == 6 || u.kind == 7) EXPECT_EQ(l.firmOrOrgan, Key("firm"));
    else if (u.kind == 4) EXPECT_EQ(l.firmOrOrgan, Key("org"));
    else EXPECT_EQ(l.firmOrOrgan, 0);
    // The client can have its login answer in hand before the server's own state is looked at, so
    // the test waits for that state before it asks for groups.
    WaitForState(u.nick, sim::SessionState::LoggedIn);
    RefreshAll(c);
    EXPECT_EQ(c.groups[5].size(), 12u);  // every user of the scenario
    EXPECT_EQ(c.groups[19].size(), 2u);
    EXPECT_EQ(c.groups[2].size(), 1u);
    EXPECT_TRUE(c.groups[22].empty());
    EXPECT_TRUE(c.groups[23].empty());
    EXPECT_EQ(c.groups[2].begin()->second.type, 17);
}

// The nick becomes part of the test name, so nicks in the table must be unique and made of
// characters googletest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryUserKind, LoginKinds, ::testing::ValuesIn(simtest::kUserKinds),
                         [](const auto& info) { return std::string(info.param.nick); });

// One login attempt and what should come back. Kind and notice are checked separately because one
// attempt can yield both: the expired user gets notice 1 and is then logged in as kind 3.
struct Refused {
    const char* name;
    const char* nick;
    const char* password;
    int kind;    // login answer kind, -1 when a notice comes instead
    int notice;  // notice type, -1 for none
    bool closes;
};

class LoginRefusals : public SimTest, public ::testing::WithParamInterface<Refused> {};

// Both fields are compared in every case, with -1 standing for the part that did not come. For
// closing cases the missing frame must also go with eof, which tells an ended connection from a
// mere lack of data.
TEST_P(LoginRefusals, AnswerAsTheUserDeserves) {
    const auto& r = GetParam();
    raw::Client c;
    c.Connect(port);
    const raw::Login l = c.LogIn(r.nick, r.password, false);
    EXPECT_EQ(l.kind, r.kind);
    EXPECT_EQ(l.notice, r.notice);
    if (r.closes) {
        EXPECT_FALSE(c.Frame().has_value());
        EXPECT_TRUE(c.eof);
    }
}

// A wrong password and an unknown nick give the same result, kind 0 without a notice, so the
// answer does not tell which of the two was wrong. "Trader" is sent with the password that works
// for "trader", so case alone causes that refusal.
INSTANTIATE_TEST_SUITE_P(Cases, LoginRefusals,
                         ::testing::Values(Refused{"wrong_password", "trader", "nope", 0, -1, true},
                                           Refused{"unknown_nick", "nobody", "tr", 0, -1, true},
                                           Refused{"nick_case_matters", "Trader", "tr", 0, -1, true},
                                           Refused{"locked", "locked", "x", -1, 9, true},
                                           Refused{"ssl_only", "sslonly", "x", -1, 0, true},
                                           Refused{"organisation_blocked", "blocked", "x", -1, 7, true},
                                           Refused{"expired_notice_then_login", "expired", "x", 3, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the check in LoginKinds, where the same field is 1 for the ordinary users.
TEST_F(SimTest, InitialPasswordIsReportedUnset) {
    raw::Client c;
    c.Connect(port);
    EXPECT_EQ(c.LogIn("fresh", "x").passwordSet, 0);
}

// The first client is kept in a variable to the end of the test, so its session is still open when
// the second login arrives. The newcomer is the one turned away, with notice 2.
TEST_F(SimTest, SecondLoginOfTheSameUserIsToldAlreadyIn) {
    auto first = Trader();
    raw::Client second;
    second.Connect(port);
    EXPECT_EQ(second.LogIn("trader", "tr").notice, 2);
    EXPECT_TRUE(second.WaitClosed());
}

TEST_F(SimTest, SslSessionKindIsToldToUseTcp) {
    raw::Client c;
    c.Connect(port);
    // Session kind 1 is announced without any login after it, so the refusal has to come at this
    // stage: letter 24 with 6 in its second field, then the close.
    c.Start(1);
    const auto n = c.Letter();
    EXPECT_EQ(n.at(0).i, 24);
    EXPECT_EQ(n.at(1).i, 6);
    EXPECT_TRUE(c.WaitClosed());
}

// Walks by hand the path RefreshAll took, from market to sector to instrument group to instrument.
// Each size is asserted before begin() is dereferenced, since an empty group has no first element
// to read.
TEST_F(SimTest, SubGroupIdsMatchTheLinkFields) {
    auto c = Trader();
    RefreshAll(*c);
    const auto& market = c->groups[2].begin()->second;
    const std::int64_t sectors = market.fields.at(0).i;
    ASSERT_EQ(c->groups[sectors].size(), 1u);
    const auto& instrGroup = c->groups[c->groups[sectors].begin()->second.fields.at(0).i];
    ASSERT_EQ(instrGroup.size(), 1u);
    const std::int64_t instruments = instrGroup.begin()->second.fields.at(0).i;
    ASSERT_EQ(c->groups[instruments].size(), 1u);
    const auto& instr = c->groups[instruments].begin()->second;
    EXPECT_EQ(instr.type, 48);
    // Six sub-group links, then the names: every link names a group of its own.
    std::set<std::int64_t> links;
    // A set drops duplicates, so six entries can remain only if all six links differ. The check
    // after it ties one of them to the order group id that the server side reports.
    for (int i = 0; i < 6; ++i) links.insert(instr.fields.at(i).i);
    EXPECT_EQ(links.size(), 6u);
    EXPECT_TRUE(links.count(OrderGroup()));
}

// The update letters that follow an answer, up to the reply to a clock tick.
std::vector<std::vector<Field>> UpdatesAfterAnswer(raw::Client& c) {
    // The clock letter serves as an end marker. Its reply comes back behind the updates already
    // queued, so reading up to letter 15 collects them without a timeout. Callers must have read
    // their request's answer first, or that answer would turn up here and fail the code check.
    c.Send(Body().C(15).D(0));
    std::vector<std::vector<Field>> out;
    for (auto l = c.Letter(); l.at(0).i != 15; l = c.Letter()) {
        EXPECT_EQ(l.at(0).i, 4);
        // The client's own copy is kept in step as the letters are read; later checks on
        // c->groups, such as the empty quotation group after a withdrawal, rely on this.
        c.Apply(l);
        out.push_back(l);
    }
    return out;
}

// The first update of an object with a code, or an empty letter.
std::vector<Field> UpdateOf(const std::vector<std::vector<Field>>& updates, std::int64_t gid, int code) {
    // Positions in an update letter: 1 is the group, 2 the object id, 3 the version and 4 the
    // code, where 1 is a full object, 2 a change and 3 a deletion. Position 5 holds the type for a
    // full object and the field mask for a change; the values start at 6.
    for (const auto& u : updates)
        if (u.at(1).i == gid && u.at(4).i == code) return u;
    return {};
}

// One order is followed through its whole life, and the steps build on each other: the change and
// the deletion use the id learned from the create, and the answers are numbered 1, 2 and 3 in the
// order of the requests.
TEST_F(SimTest, CreateChangeAndDeleteAnOrder) {
    auto c = Trader();
    RefreshAll(*c);
    const std::int32_t og = OrderGroup();
    const std::int64_t quotes = OnServer([&](sim::Server& s) { return s.store().Find(keys.at("instr"))->Int("QuotGroup"); });

    Body create = c->Header(10, og);
    create.W(53);
    c->Send(simtest::LimitOrderFields(create, Key("acc"), 0, 99.5, 10));
    // An answer is a pair of request number and result code, with 0 for accepted. It tells nothing
    // of the new order's id, which has to be read from the update that follows.
    EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{1, 0}}));
    // The order follows its answer as an ordinary full object, after the
    // quotation line of its price.
    auto updates = UpdatesAfterAnswer(*c);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.front().at(1).i, quotes) << "the line comes first";
    const auto update = UpdateOf(updates, og, 1);
    ASSERT_FALSE(update.empty());
    EXPECT_EQ(update.at(5).i, 53);
    // The six leading fields are the letter's head, so full[kNumber] is position 6 of the letter.
    // The size check comes before the enum's positions are used with operator[], which does no
    // bounds check.
    const std::vector<Field> full(update.begin() + 6, update.end());
    ASSERT_EQ(full.size(), static_cast<std::size_t>(kFullFieldCount));
    EXPECT_EQ(full[kNumber].i, 1);
    EXPECT_EQ(full[kUserId].i, Key("trader"));
    EXPECT_EQ(full[kTrdAccId].i, Key("acc"));
    EXPECT_EQ(full[kDirection].i, 0);
    EXPECT_EQ(full[kPrice].d, 99.5);
    EXPECT_EQ(full[kQuantity].i, 10);
    EXPECT_EQ(full[kRest].i, 10);
    EXPECT_EQ(full[kState].i, 1);
    EXPECT_EQ(full[kRegDate].i, simtest::kTradeDate);
    // The order points at its quotation line by object id, so the line has to reach the terminal
    // before the order does. That is why the first update must be the line.
    EXPECT_EQ(full[kQuotId].i, updates.front().at(2).i);
    // The line is created first and gets its volume in a separate change. Mask {4} means one value
    // follows, at position 6: the 10 of the only order at 99.5.
    const auto line = UpdateOf(updates, quotes, 2);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.at(5).bits, (std::set<int>{4}));
    EXPECT_EQ(line.at(6).i, 10) << "bid volume of the line";
    const std::int32_t id = static_cast<std::int32_t>(update.at(2).i);

    // A change carries its mask; the order dialog always forces bit 9.
    Body change = c->Header(11, og);
    // Values follow the mask in bit order: 99.75 for bit 7, 10 for bit 9. These are field bits,
    // not positions in the full list, where the price stands at 5. As 10 is what the order already
    // holds, bit 9 is missing from the change sent back, while bit 25 appears because the order
    // moved to another line.
    change.L(id).M({7, 9}).D(99.75).L(10);
    c->Send(change);
    EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{2, 0}}));
    updates = UpdatesAfterAnswer(*c);
    const auto changed = UpdateOf(updates, og, 2);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.at(5).bits, (std::set<int>{7, 25})) << "the new price and its line; the rest did not change";
    EXPECT_EQ(changed.at(6).d, 99.75);
    // The order was alone at 99.5, so moving it to 99.75 leaves that line without orders and it is
    // deleted.
    EXPECT_FALSE(UpdateOf(updates, quotes, 3).empty()) << "the old price's line goes";

    c->Send(c->Header(6, og).L(id));
    EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{3, 0}}));
    updates = UpdatesAfterAnswer(*c);
    const auto gone = UpdateOf(updates, og, 3);
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.at(2).i, id);
    // The withdrawn order reappears in its removed form among the inactive orders.
    const std::int64_t inactive = OnServer([&](sim::Server& s) { return s.store().Find(keys.at("instr"))->Int("InactiveOrderGroup"); });
    const auto removed = UpdateOf(updates, inactive, 1);
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed.at(5).i, 59);
    EXPECT_TRUE(c->groups[quotes].empty()) << "no order, no line";
}

// The same valid order is sent for each code, so the refusal comes from the injected fault and not
// from the request's contents.
TEST_F(SimTest, EveryInjectedRefusalCodeComesBackAsTheAnswer) {
    auto c = Trader();
    RefreshAll(*c);
    std::vector<int> codes;
    // Both ends are included: range(1200, 1201) adds two codes. With the single ones inserted
    // below, the list comes to 95.
    auto range = [&](int a, int b) {
        for (int i = a; i <= b; ++i) codes.push_back(i);
    };
    range(1000, 1006), range(1100, 1103), range(1200, 1201), range(1300, 1304), range(1400, 1419), range(1500, 1504);
    range(1550, 1554), range(1600, 1602), range(1700, 1710), range(1800, 1803), range(1900, 1901);
    codes.insert(codes.end(), {2000, 2100, 2200, 2300, 2400, 2401, 2402});
    range(2500, 2504), range(7000, 7011);
    // 0xFFFF is the largest code a 16-bit field can hold. It must come back as 65535 and not as
    // -1, which a signed reading would give.
    codes.insert(codes.end(), {8000, 8001, 0xFFFF});
    const std::int32_t og = OrderGroup();
    const int sid = OnServer([](sim::Server& s) { return s.SessionOfNick("trader"); });
    for (int code : codes) {
        // One refusal is queued per request, before it is sent. If an earlier one were still
        // waiting, the answer would carry the previous code and the comparison would fail.
        OnServer([&](sim::Server& s) { s.FaultsOf(sid).refusals.push_back({static_cast<std::uint16_t>(code), 1, 10, 0, 0}); });
        Body b = c->Header(10, og);
        b.W(53);
        c->Send(simtest::LimitOrderFields(b, Key("acc"), 1, 150, 1));
        EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{c->lastNumber, code}}));
        // Moves the first index past the request just answered, to 2 after request 1, so that the
        // next round expects its own answer alone and not the earlier ones again.
        c->firstIndex = static_cast<std::uint16_t>(c->lastNumber + 1);
    }
    EXPECT_TRUE(c->updates.empty()) << "a refused request changed nothing";
}

// A request the server must refuse by its own rules, with no fault injected. The function fills in
// the Body it is given and may also alter the client before it does so.
struct NaturalRefusal {
    const char* name;
    int code;
    std::function<void(SimTest&, raw::Client&, Body&)> request;
};

class ServerRefusals : public SimTest, public ::testing::WithParamInterface<NaturalRefusal> {};

// Every case gets its own fixture and login, so the refused request is the first of its session
// and its answer is numbered 1.
TEST_P(ServerRefusals, ComeBackAsAnswers) {
    auto c = Trader();
    RefreshAll(*c);
    Body b;
    GetParam().request(*this, *c, b);
    c->Send(b);
    EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{1, GetParam().code}}));
}

// Assigning to b inside the call makes the order fields go into b itself, the body the test then
// sends. The bare type 200 is answered 7002 and not 8000, so the type is judged before missing
// fields are. A known type with too few fields, as in short_create, gives 8000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerRefusals,
    ::testing::Values(
        NaturalRefusal{"unknown_group", 1001,
                       [](SimTest&, raw::Client& c, Body& b) { simtest::LimitOrderFields(b = c.Header(10, 999999).W(53), 0, 0, 1, 1); }},
        NaturalRefusal{"zero_quantity", 1402,
                       [](SimTest& t, raw::Client& c, Body& b) { simtest::LimitOrderFields(b = c.Header(10, t.OrderGroup()).W(53), 0, 0, 1, 0); }},
        NaturalRefusal{"unknown_trade_account", 1700,
                       [](SimTest& t, raw::Client& c, Body& b) { simtest::LimitOrderFields(b = c.Header(10, t.OrderGroup()).W(53), 424242, 0, 1, 1); }},
        NaturalRefusal{"unknown_type", 7002, [](SimTest& t, raw::Client& c, Body& b) { b = c.Header(10, t.OrderGroup()).W(200); }},
        NaturalRefusal{"order_in_a_market_group", 1001,
                       [](SimTest&, raw::Client& c, Body& b) { simtest::LimitOrderFields(b = c.Header(10, 2).W(53), 0, 0, 1, 1); }},
        NaturalRefusal{"unknown_object", 1002, [](SimTest&, raw::Client& c, Body& b) { b = c.Header(11, 4).L(999999).M({5}).T("X"); }},
        // A firm's nick (bit 4) is sent in creates only.
        NaturalRefusal{"constant_field", 7001,
                       [](SimTest& t, raw::Client& c, Body& b) { b = c.Header(11, 4).L(t.Key("firm")).M({4}).T("NEW"); }},
        NaturalRefusal{"delete_unknown", 1002, [](SimTest&, raw::Client& c, Body& b) { b = c.Header(6, 4).L(999999); }},
        NaturalRefusal{"wrong_session", 8000,
                       [](SimTest&, raw::Client& c, Body& b) {
                           // Flipping the lowest bit gives an id that is sure to differ from the
                           // real one. It has to be done before the header is built, or the letter
                           // would still carry the right session.
                           c.session ^= 1;
                           b = c.Header(6, 4).L(1);
                       }},
        NaturalRefusal{"short_create", 8000,
                       [](SimTest& t, raw::Client& c, Body& b) { b = c.Header(10, t.OrderGroup()).W(53).T("").L(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Both orders are answered once in the normal way; the asks afterwards send no new request and can
// only bring back answers the server has stored.
TEST_F(SimTest, StoredAnswersComeAgainOnRequestFromTheFirstIndex) {
    auto c = Trader();
    const std::int32_t og = OrderGroup();
    for (int i = 0; i < 2; ++i) {
        Body b = c->Header(10, og);
        b.W(53);
        c->Send(simtest::LimitOrderFields(b, Key("acc"), 0, 90 + i, 1));
        c->Answers();
    }
    // Letter 13 carries the session and a first index, which both selects and discards. Asking
    // from 1 returns answers 1 and 2, asking from 2 drops answer 1, and asking from 1 again finds
    // just answer 2. The order of the three asks is therefore part of the test.
    auto ask = [&](std::uint16_t first) {
        c->Send(Body().C(13).L(c->session).W(first));
        return c->Answers();
    };
    EXPECT_EQ(ask(1), (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(ask(2), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(ask(1), (std::vector<std::pair<int, int>>{{2, 0}})) << "answers below a first index are gone";
}

TEST_F(SimTest, ItemRequestAnswersByTheVersionHeld) {
    auto c = Trader();
    RefreshAll(*c);
    const std::int32_t market = Key("market");
    // The version is taken from the client's copy before the change, so it can later stand for a
    // terminal that is one change behind.
    const std::int64_t v1 = c->groups[2][market].version;
    OnServer([&](sim::Server& s) { sim::RunCommand(s, "change " + std::to_string(market) + " FullNameEng=\"Shares market\""); });
    // The push must be read here. Left in the stream, it would be taken for the reply to the first
    // request below.
    const auto pushed = c->Letter();  // the holder gets the change pushed
    EXPECT_EQ(pushed.at(4).i, 2);
    // The reply depends on the version passed: 0 brings the full object, the current version
    // brings code 0, and the earlier one brings a change with the differing field alone.
    auto request = [&](std::int64_t version) {
        c->Send(Body().C(4).L(2).L(market).L(static_cast<std::int32_t>(version)));
        return c->Letter();
    };
    const auto full = request(0);
    EXPECT_EQ(full.at(4).i, 1);
    const std::int64_t v2 = full.at(3).i;
    EXPECT_GT(v2, v1);
    EXPECT_EQ(request(v2).at(4).i, 0);
    const auto delta = request(v1);
    ASSERT_EQ(delta.at(4).i, 2);
    EXPECT_EQ(delta.at(5).bits, (std::set<int>{4}));
    EXPECT_EQ(delta.at(6).s, "Shares market");
    // A version this server never gave the object (one of an earlier run):
    // every field of the full object, as a change, since the terminal holds
    // the object and a create would be refused there.
    const auto foreign = request(v2 + 100000);
    ASSERT_EQ(foreign.at(4).i, 2);
    EXPECT_EQ(foreign.at(3).i, v2);
    ASSERT_EQ(foreign.size(), full.size());
    // Comparison starts after the head because the two letters differ there on purpose: code 1
    // with a type against code 2 with a mask. From position 6 on, the values must agree one for
    // one.
    for (std::size_t i = 6; i < full.size(); ++i) {
        EXPECT_EQ(foreign[i].i, full[i].i) << i;
        EXPECT_EQ(foreign[i].s, full[i].s) << i;
    }
    // The expected mask is built from the type's own definition, so it follows the catalogue if
    // the full-object list changes.
    const std::set<int> fullBits = OnServer([&](sim::Server& s) {
        const auto bits = s.store().Find(static_cast<std::uint32_t>(market))->def->full.Bits();
        return std::set<int>(bits.begin(), bits.end());
    });
    EXPECT_EQ(foreign.at(5).bits, fullBits);
    // The removal is told twice, first as a push to the holder and then as the reply to a request.
    // The push is read first to keep the two apart.
    OnServer([&](sim::Server& s) { s.exchange().Remove(static_cast<std::uint32_t>(market)); });
    EXPECT_EQ(c->Letter().at(4).i, 3);  // pushed deletion
    EXPECT_EQ(request(v2).at(4).i, 3);
}

// The server remembers which objects a terminal holds however large their
// ids: changes and deletions of a currency with an id far above the ones
// it hands out reach the holder as those of an ordinary one do.
TEST_F(SimTest, HoldersGetUpdatesWhateverTheObjectsIds) {
    // 3000000000 is above the signed 32-bit maximum of 2147483647, so the client sees it as
    // -1294967296. Hence the casts wherever an id is compared with what the client holds.
    const std::uint32_t ids[] = {3000000000u, 5000u};
    // The currencies are put in before the login, so the refresh of group 8 delivers them and
    // makes this session a holder of both.
    OnServer([&](sim::Server& s) {
        const sim::TypeDef& t = *s.store().catalogue().Find(50);
        for (std::uint32_t id : ids) s.exchange().Put(50, 8, sim::Catalogue::Blank(t), id);
    });
    auto c = Trader();
    ASSERT_EQ(c->Refresh(8), 7);
    for (const std::uint32_t id : ids) {
        ASSERT_TRUE(c->groups[8].count(static_cast<std::int32_t>(id))) << id;
        OnServer([&](sim::Server& s) { sim::RunCommand(s, "change " + std::to_string(id) + " Name=\"XAU\""); });
        const auto changed = c->Letter();
        EXPECT_EQ(changed.at(2).i, static_cast<std::int32_t>(id));
        EXPECT_EQ(changed.at(4).i, 2) << id;
        OnServer([&](sim::Server& s) { s.exchange().Remove(id); });
        const auto deleted = c->Letter();
        EXPECT_EQ(deleted.at(2).i, static_cast<std::int32_t>(id));
        EXPECT_EQ(deleted.at(4).i, 3) << id;
    }
}

TEST_F(SimTest, SuperUpdateListsChangedGroupsAndConverges) {
    auto c = Trader();
    const std::int32_t stamp0 = OnServer([](sim::Server& s) { return static_cast<std::int32_t>(s.store().Version()); });
    // Letters other than 22 are skipped, so a pushed update in between does no harm. The reply
    // holds the new stamp at 1, the number of changed groups at 2, and their ids from 3 on.
    auto ask = [&](std::int32_t stamp) {
        c->Send(Body().C(22).L(stamp));
        auto a = c->Letter();
        while (a.at(0).i != 22) a = c->Letter();
        return a;
    };
    EXPECT_EQ(ask(stamp0).at(2).i, 0);
    OnServer([&](sim::Server& s) { sim::RunCommand(s, "change " + std::to_string(Key("firm")) + " LongCode=\"R-1\""); });
    const auto a = ask(stamp0);
    ASSERT_EQ(a.at(2).i, 1);
    EXPECT_EQ(a.at(3).i, 4);
    // Passing back the stamp just received must give no groups. Otherwise a terminal would be told
    // of the same change at each super update.
    EXPECT_EQ(ask(static_cast<std::int32_t>(a.at(1).i)).at(2).i, 0);
    // A stamp from a later run of some server: every group that has anything.
    EXPECT_GT(ask(stamp0 + 100000).at(2).i, 5);
}

TEST_F(SimTest, ClockTickIsEchoedBitForBit) {
    auto c = Trader();
    const double tick = 123456789.125;
    c->Send(Body().C(15).D(tick));
    const auto t = c->Letter();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].i, 15);
    EXPECT_EQ(t[1].i, simtest::kTime);
    EXPECT_EQ(t[2].i, simtest::kTradeDate);
    // Comparing the bytes is stricter than comparing values: the double must come back with the
    // same representation, without a detour through text or another type.
    EXPECT_EQ(std::memcmp(&t[3].d, &tick, sizeof tick), 0);
}

TEST_F(SimTest, TradeAccountsComeWithTheirPositionsInBatches) {
    // A limit of one account per letter forces a second letter, which brings both the "more
    // follows" ending and the final one into the test.
    OnServer([](sim::Server& s) { s.config().tradeAccountsPerLetter = 1; });
    auto c = Trader();
    // After the letter code come the group, a request number that the reply repeats, and the stamp
    // to continue from, with 0 for the start.
    c->Send(Body().C(33).L(19).L(7).L(0));
    const auto first = c->Letter();
    ASSERT_EQ(first.at(0).i, 34);
    ASSERT_EQ(first.at(1).i, 1);
    EXPECT_EQ(first.at(2).i, 19);
    EXPECT_EQ(first.at(3).i, 7);
    EXPECT_EQ(first.at(4).i, Key("acc"));
    const std::int64_t stamp = first.at(5).i;
    EXPECT_EQ(first.at(6).i, 23);
    // The account's full fields: the position group first, then 21 more.
    std::size_t at = 7 + 22;
    ASSERT_EQ(first.at(at).i, 2) << "two positions";
    at += 1;
    // Each position takes 33 fields, a head of 4 and then 29. The count sits at 29, so the
    // positions begin at 30 and 63 and the ending at 96, for a letter of 98 fields.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(first.at(at + 3).i, 25);
        at += 4 + 29;
    }
    ASSERT_EQ(first.size(), at + 2);
    EXPECT_EQ(first.at(at).i, 8);
    EXPECT_EQ(first.at(at + 1).i, 19);

    // The stamp of the last account received is the place to continue from, so this request brings
    // the next account and not the first again.
    c->Send(Body().C(33).L(19).L(8).L(static_cast<std::int32_t>(stamp)));
    const auto second = c->Letter();
    ASSERT_EQ(second.at(1).i, 1);
    EXPECT_EQ(second.at(4).i, Key("acc2"));
    // Counted from the back, so the test need not know how many positions the second account has.
    // The final ending is 7, the group and 0, one field longer than the ending that announces
    // more.
    const std::size_t tail = second.size() - 3;
    EXPECT_EQ(second.at(tail).i, 7);
    EXPECT_EQ(second.at(tail + 1).i, 19);
    EXPECT_EQ(second.at(tail + 2).i, 0);
}

// Accounts with a few hundred positions each: a letter must stop before the
// account that would take it past what the terminal can receive, and every
// account must still arrive whole, batch after batch.
TEST_F(SimTest, TradeAccountLettersStayWithinTheReceiveBuffer) {
    // The expected totals come from the server's own visibility rule, applied for the asking user.
    // Counting whole group 19 could include accounts this user is not shown.
    const auto [accounts, positions] = OnServer([](sim::Server& s) {
        sim::MarketSize size;
        size.instruments = 0;
        size.orders = 0;
        size.tradeAccounts = 3;
        // At this size two accounts come to about 116 000 bytes and fit in a letter, while a third
        // would make about 174 000 and exceed the 160 996 checked below.
        size.positionsPerAccount = 240;  // about 58 000 bytes an account
        sim::GenerateMarket(s, size);
        // Of the accounts, those shown to the user who asks.
        const sim::Object& user = *s.UserByNick("bench");
        const auto firmId = static_cast<std::uint32_t>(user.Int("FirmId"));
        const sim::Member bench{firmId, 0, sim::UserKindOfType(user.Type())};
        std::size_t shown = 0, held = 0;
        for (std::uint32_t id : s.store().FindGroup(19)->members) {
            const sim::Object& account = *s.store().Find(id);
            if (!sim::SeesAccount(s.store(), account, bench)) continue;
            ++shown;
            held += s.store().SubGroup(account, "PosAccGroup")->members.size();
        }
        return std::make_pair(shown, held);
    });
    auto c = LoggedIn("bench", "bench");
    std::int32_t stamp = 0;
    std::size_t seen = 0, seenPositions = 0;
    for (std::int32_t req = 1;; ++req) {
        c->Send(Body().C(33).L(19).L(req).L(stamp));
        // The raw frame is read because its size in bytes is what is under test; it is parsed
        // afterwards.
        const auto body = c->Frame();
        ASSERT_TRUE(body) << "no answer to request " << req;
        ASSERT_LE(body->size(), 160996u);
        const auto l = raw::Parse(*body);
        ASSERT_EQ(l.at(0).i, 34);
        const std::int64_t n = l.at(1).i;
        std::size_t at = 2;
        for (std::int64_t k = 0; k < n; ++k) {
            // Overwritten for each account, so after the loop it holds the last one's stamp, from
            // which the next request continues.
            stamp = static_cast<std::int32_t>(l.at(at + 3).i);
            at += 5 + 22;  // record head, then the account's full fields
            const auto m = static_cast<std::size_t>(l.at(at).i);
            // Steps over the count and all positions. An account with 240 of them takes 27 + 1 +
            // 240 * 33 = 7948 fields in all, and a wrong step would make the ending check below
            // read some other field.
            at += 1 + m * (4 + 29);
            seenPositions += m;
            ++seen;
        }
        if (l.at(at).i == 7) break;
        ASSERT_EQ(l.at(at).i, 8);
        // This also guarantees that the loop ends: an empty letter announcing more would leave the
        // stamp where it was, and the same request would be repeated without limit.
        ASSERT_GT(n, 0) << "a letter that says more follow carries at least one account";
    }
    EXPECT_EQ(seen, accounts);
    EXPECT_EQ(seenPositions, positions);
}

// An account whose positions no letter can carry goes with those that fit,
// and the transcript says what was left out.
TEST_F(SimTest, TradeAccountTooBigForAnyLetterGoesWithThePositionsThatFit) {
    OnServer([](sim::Server& s) {
        s.config().tradeAccountsPerLetter = 1;
        sim::MarketSize size;
        size.instruments = 0;
        size.orders = 0;
        size.tradeAccounts = 1;
        // One account alone is now over the limit, so splitting the download between accounts
        // cannot help.
        size.positionsPerAccount = 800;  // about 190 000 bytes
        sim::GenerateMarket(s, size);
    });
    auto c = LoggedIn("bench", "bench");
    std::int32_t stamp = 0;
    std::int64_t positions = -1;
    // The number of requests is bounded, so a server that kept offering the oversized account
    // could not hang the test. With one account per letter, the record starts at position 2 each
    // time and the fixed offsets below hold.
    for (std::int32_t req = 1; req < 10; ++req) {
        c->Send(Body().C(33).L(19).L(req).L(stamp));
        const auto body = c->Frame();
        ASSERT_TRUE(body);
        ASSERT_LE(body->size(), 160996u);
        const auto l = raw::Parse(*body);
        ASSERT_EQ(l.at(1).i, 1);
        stamp = static_cast<std::int32_t>(l.at(2 + 3).i);
        positions = l.at(2 + 5 + 22).i;
        if (l.at(2 + 5 + 22 + 1 + static_cast<std::size_t>(positions) * (4 + 29)).i == 7) break;
    }
    // At about 237 bytes a position, some 670 fit into a letter. The lower bound catches a server
    // that drops far more than it has to, the upper one a server that claims to have sent them
    // all.
    EXPECT_GT(positions, 500);
    EXPECT_LT(positions, 800);
    const bool noted = OnServer([](sim::Server& s) {
        for (const auto& line : s.Transcript())
            if (line.find("positions left out") != std::string::npos) return true;
        return false;
    });
    EXPECT_TRUE(noted);
}

TEST_F(SimTest, UnknownGroupGetsTheGroupErrorReply) {
    auto c = Trader();
    // 0x83 stands where a completed refresh gives 7, so the client can tell an unknown group from
    // an empty one.
    EXPECT_EQ(c->Refresh(777777), 0x83);
}

TEST_F(SimTest, DeletionsReachTheRefreshAndForgottenOnesRestartIt) {
    auto c = Trader();
    ASSERT_EQ(c->Refresh(4), 7);
    ASSERT_EQ(c->groups[4].size(), 2u);
    OnServer([&](sim::Server& s) { s.exchange().Remove(static_cast<std::uint32_t>(Key("blockedFirm"))); });
    c->Letter();  // the pushed deletion
    c->groups[4][Key("blockedFirm")] = {};  // as if the push had been missed
    // The refresh continues from the stamp the client holds, so the server has to name the
    // deletion again for the re-added entry to disappear.
    ASSERT_EQ(c->Refresh(4), 7);
    EXPECT_EQ(c->groups[4].size(), 1u);
    OnServer([&](sim::Server& s) {
        sim::RunCommand(s, "create TFirm 4 NickName=NEWCO");
        s.store().ForgetDeletions(4);
    });
    c->Letter();
    // From so old a stamp the server can no longer say what was deleted since, and a plain
    // continuation could leave dead objects with the client. The reply is 8 instead of 7.
    c->stamps[4] = 1;  // older than the forgotten deletions
    EXPECT_EQ(c->Refresh(4), 8);
}

TEST_F(SimTest, UpdatesReachOtherSessionsThatHoldTheObject) {
    auto a = Trader();
    auto b = LoggedIn("broker", "br0k");
    RefreshAll(*a);
    RefreshAll(*b);
    const std::int32_t og = OrderGroup();
    Body sell = a->Header(10, og);
    sell.W(53);
    a->Send(simtest::LimitOrderFields(sell, Key("acc"), 1, 100, 5));
    // Waiting for the seller's answer makes sure the order has been handled before the other
    // session sends its clock tick; otherwise the tick's reply could overtake the update.
    a->Answers();
    const auto seen = UpdateOf(UpdatesAfterAnswer(*b), og, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.at(5).i, 53);
    // A crossing buy from the second session makes a deal pair.
    Body buy = b->Header(10, og);
    buy.W(53);
    b->Send(simtest::LimitOrderFields(buy, Key("acc2"), 0, 101, 3));
    b->Answers();
    b->updates = UpdatesAfterAnswer(*b);
    const std::int64_t dealGroup = OnServer([&](sim::Server& s) { return s.store().Find(keys.at("instr"))->Int("DealGroup"); });
    int deals = 0;
    // The deal group must receive two full objects of type 27, one for each side of the trade.
    for (const auto& u : b->updates)
        if (u.at(1).i == dealGroup && u.at(4).i == 1 && u.at(5).i == 27) ++deals;
    EXPECT_EQ(deals, 2);
    // The sell of 5 at 100 meets a buy of 3 at 101, so 2 must remain on it. If no sell order is
    // left, -1 is returned, which cannot pass for a remaining quantity.
    const auto rest = OnServer([&](sim::Server& s) {
        for (std::uint32_t id : s.store().FindGroup(static_cast<std::uint32_t>(og))->members)
            if (s.store().Find(id)->Int("Direction") == 1) return s.store().Find(id)->Int("RestQuantity");
        return std::int64_t{-1};
    });
    EXPECT_EQ(rest, 2);
}

TEST_F(SimTest, UnknownLettersAreCountedNotFatal) {
    auto c = Trader();
    c->Send(Body().C(99).L(1));
    // The clock reply shows that the connection survived and that the unknown letter before it has
    // been dealt with, so the error counter can be read without a race.
    c->Send(Body().C(15).D(1.0));
    EXPECT_EQ(c->Letter().at(0).i, 15);
    const int errors = OnServer([](sim::Server& s) { return s.Session(s.SessionOfNick("trader"))->counters.protocolErrors; });
    EXPECT_EQ(errors, 1);
}

}  // namespace

namespace {

// Letter 17 is a numbered request and gets an answer; 29, 28, 20 and 31 get none. The clock letter
// at the end confirms that they have been taken before the counters are looked at.
TEST_F(SimTest, ShutDownIsAnsweredAndOtherLettersAreTaken) {
    auto c = Trader();
    c->Send(c->Header(17, 0));
    EXPECT_EQ(c->Answers(), (std::vector<std::pair<int, int>>{{1, 0}}));
    c->Send(Body().C(29).D(0.25));
    c->Send(Body().C(28).D(12.5));
    c->Send(Body().C(20));
    c->Send(Body().C(31));
    c->Send(Body().C(15).D(0));
    EXPECT_EQ(c->Letter().at(0).i, 15);
    // The session is copied while the server is at hand, so the checks below do not touch its live
    // state. 0.25 and 12.5 have exact binary forms, which makes plain equality fit.
    const auto info = OnServer([](sim::Server& s) { return *s.Session(s.SessionOfNick("trader")); });
    EXPECT_EQ(info.counters.lastRoundTrip, 0.25);
    EXPECT_EQ(info.counters.lastTraffic, 12.5);
    EXPECT_EQ(info.counters.protocolErrors, 0);
}

TEST_F(SimTest, DisconnectUserClosesThatUsersSession) {
    auto boss = LoggedIn("oper", "0per");
    auto victim = Trader();
    boss->Send(Body().C(21).L(Key("trader")));
    EXPECT_TRUE(victim->WaitClosed());
    // A reply to the tick proves that the asker's connection is still served, which the victim's
    // close alone would not show.
    boss->Send(Body().C(15).D(0));
    EXPECT_EQ(boss->Letter().at(0).i, 15) << "the asker stays";
}

TEST_F(SimTest, SeveralListenersServeTheSameMarket) {
    // Port 0 lets the system pick a free port, and the returned number is the one to connect to.
    // This avoids clashes with other listeners on the machine.
    const std::uint16_t second = OnServer([](sim::Server& s) { return s.Listen("127.0.0.1", 0); });
    raw::Client c;
    c.Connect(second);
    EXPECT_EQ(c.LogIn("admin", "adm1n").kind, 8);
}

}  // namespace
