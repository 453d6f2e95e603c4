// Protocol letters: every builder writes its golden frame; the guards of
// direction, reuse, login and the block's size; the dispatch over incoming
// oper codes; and the handlers of the server's letters, fed their golden
// frames.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "tests/net/ProtocolFixture.h"

using namespace prototest;
using namespace protomodel;

namespace {

class LetterProtocolTest : public ProtocolTest {
protected:
    void SetUp() override {
        LangRus = 0;
        LogIn();
        protocol.State().SuperUpdateStamp = 57;
        // The standard groups' first requests are not these tests' business.
        protocol.Session().Refresh.Idle();
    }
    //! A currency of group 8, as the server sent it.
    Currency& Currency1010(int32_t version = 12) {
        Receive(Create(8, 1010, version, Currency::TypeCode, {"Tenge", "KZT", 3, 0}));
        return static_cast<Currency&>(*FindGroup(gidCurrencies)->FindById(1010));
    }
    //! Makes n the number of the group's request out now (as if sent).
    void Requested(uint32_t gid, uint32_t n) { FindGroup(gid)->Refresh.requestNumber = n; }
    //! What the name of the exception raised by fn is, "" when none.
    static std::string Raised(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

class Builders;

struct BuilderCase {
    const char* golden;
    std::function<void(Builders&, TProtocol&)> build;
};

void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.golden; }

class Builders : public LetterProtocolTest, public ::testing::WithParamInterface<BuilderCase> {
public:
    using LetterProtocolTest::Currency1010;
    using LetterProtocolTest::Requested;
    FakeClock& Clock() { return clock; }
    protofakes::FakeProtocolHost& Host() { return host; }
};

TEST_P(Builders, WriteTheGoldenFrame) {
    clock.Advance(2000);
    GetParam().build(*this, protocol);
    ASSERT_FALSE(host.sent.empty());
    EXPECT_EQ(host.sent.back(), Golden(GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Builders,
    ::testing::Values(
        BuilderCase{"client_session_kind_tcp", [](auto&, TProtocol& p) { TLetter(p).ProcSessionKind(); }},
        BuilderCase{"client_session_kind_ssl",
                    [](auto& t, TProtocol& p) {
                        t.Host().ssl = true;
                        TLetter(p).ProcSessionKind();
                    }},
        BuilderCase{"client_hello", [](auto&, TProtocol& p) { p.ProcHello("trader"); }},
        BuilderCase{"client_bare_nick", [](auto&, TProtocol& p) { p.ProcBareNick("trader"); }},
        BuilderCase{"client_password_digest",
                    [](auto& t, TProtocol& p) {
                        t.Host().password = SecretBytes("trader");
                        const std::vector<uint8_t> request = Golden("server_password_request");
                        TData frame = TData::FromBody(request.data(), request.size());
                        p.Dispatch(frame);
                    }},
        BuilderCase{"client_login_confirm", [](auto&, TProtocol& p) { TLetter(p).ProcLoginConfirm(); }},
        BuilderCase{"client_group_request",
                    [](auto& t, TProtocol& p) {
                        t.Requested(8, 3);
                        TLetter(p).ProcGetGroup(*FindGroup(8), 12);
                    }},
        BuilderCase{"client_trade_account_request",
                    [](auto& t, TProtocol& p) {
                        t.Requested(19, 1);
                        TLetter(p).ProcGetTrdAccGroup(*FindGroup(19), 0);
                    }},
        BuilderCase{"client_item_request", [](auto&, TProtocol& p) { TLetter(p).ProcGetItem(8, 1010, 0); }},
        BuilderCase{"client_delete_request", [](auto& t, TProtocol& p) { TLetter(p).ProcDelAction(t.Currency1010()); }},
        BuilderCase{"client_shut_down", [](auto&, TProtocol& p) { TLetter(p).ProcShutDown(); }},
        BuilderCase{"client_ask_for_answers",
                    [](auto&, TProtocol& p) {
                        TLetter(p).ProcShutDown();
                        TLetter(p).ProcAskAnswer();
                    }},
        BuilderCase{"client_clock_tick", [](auto&, TProtocol& p) { TLetter(p).ProcRefresh(); }},
        BuilderCase{"client_super_update", [](auto&, TProtocol& p) { TLetter(p).ProcSuperUpdate(); }},
        BuilderCase{"client_update_calendar", [](auto&, TProtocol& p) { TLetter(p).ProcUpdCalendar(); }},
        BuilderCase{"client_disconnect_user", [](auto&, TProtocol& p) { p.ProcDisconnectUser(1005); }},
        BuilderCase{"client_chart_data_start", [](auto&, TProtocol& p) { p.ProcGraf(true, 2001); }},
        BuilderCase{"client_chart_history", [](auto&, TProtocol& p) { TLetter(p).ProcGrafHist(2001, 1, 30); }},
        BuilderCase{"client_traffic", [](auto&, TProtocol& p) { TLetter(p).ProcTraffic(12.5); }},
        BuilderCase{"client_round_trip", [](auto&, TProtocol& p) { TLetter(p).ProcRoundTrip(0.5); }},
        BuilderCase{"client_clear_accounts", [](auto&, TProtocol& p) { TLetter(p).ProcClearAccounts(); }},
        BuilderCase{"client_private_data_all", [](auto&, TProtocol& p) { TLetter(p).ProcPrivateData(0); }},
        BuilderCase{"client_file_list", [](auto&, TProtocol& p) { TLetter(p).GetFileList("/docs/"); }},
        BuilderCase{"client_file_section",
                    [](auto&, TProtocol& p) { TLetter(p).GetFileSection("x.pdf", 3, 4, 1); }},
        BuilderCase{"client_transit_report", [](auto&, TProtocol& p) { p.GetTransitReport(77); }},
        BuilderCase{"client_deal_report",
                    [](auto&, TProtocol& p) { TLetter(p).GetDealReport(5, false, {{17, 3}, {17, 4}}); }}),
    [](const auto& info) { return std::string(info.param.golden); });

TEST_F(LetterProtocolTest, HelloSetsTheLoginNickAndGoesInAnyState) {
    protocol.ClearLoggedIn();
    protocol.ProcHello("trader");
    EXPECT_EQ(LastSent(), Golden("client_hello"));
    EXPECT_EQ(protocol.LoginNick(), "trader");
}

TEST_F(LetterProtocolTest, ALetterIsUsedOnceAndOnlyOutward) {
    TLetter out(protocol);
    out.ProcRefresh();
    EXPECT_EQ(Raised([&] { out.ProcRefresh(); }), "ReUse of Outgoing Letter");
    EXPECT_EQ(Raised([&] { out.ProcClearAccounts(); }), "ReUse of Outgoing Letter");
    std::vector<uint8_t> body = Golden("server_nothing");
    TData frame = TData::FromBody(body.data(), body.size());
    TLetter in(protocol, &frame);
    EXPECT_EQ(Raised([&] { in.ProcRefresh(); }), "Wrong LetDir in TLetter");
    EXPECT_EQ(Raised([&] { in.ProcGraf(true, 1); }), "Wrong LetDir in TLetter");
    EXPECT_EQ(Raised([&] { TLetter(protocol).Dispatch(); }), "Wrong LetDir in TLetter");
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(body, Golden("server_nothing"));  // the received block untouched
}

// A request that needs a login, made while nobody is logged in, returns
// without a word: nothing sent, no action, no waiting form, the letter left
// unused. Whoever waits for its outcome hears that no answer will come.
TEST_F(LetterProtocolTest, RequestsWhileLoggedOutReturnSilentlyAndSendNothing) {
    Currency& item = Currency1010();
    protocol.ClearLoggedIn();
    TMask changed;
    changed.SetPos(2);
    changed.Set();
    std::vector<std::optional<uint16_t>> told;
    TChangeRequest change;
    change.outcome = [&](std::optional<uint16_t> code) { told.push_back(code); };
    const std::vector<std::pair<const char*, std::function<void(TLetter&)>>> requests = {
        {"ProcGetGroup", [&](TLetter& l) { l.ProcGetGroup(*FindGroup(gidCurrencies), 0); }},
        {"ProcGetTrdAccGroup", [&](TLetter& l) { l.ProcGetTrdAccGroup(*FindGroup(gidCurrencies), 0); }},
        {"ProcGetItem", [&](TLetter& l) { l.ProcGetItem(8, 1, 0); }},
        {"ProcDelAction", [&](TLetter& l) { l.ProcDelAction(item); }},
        {"ProcCrtAction", [&](TLetter& l) { l.ProcCrtAction(item); }},
        {"ProcCrtAction kept",
         [&](TLetter& l) {
             l.ProcCrtAction(TItemReg::NewItem(Currency::TypeCode, 0, FindGroup(gidCurrencies)), false, false, 0,
                             false, change.outcome);
         }},
        {"ProcChgAction", [&](TLetter& l) { l.ProcChgAction(item, changed, change); }},
        {"ProcAskAnswer", [&](TLetter& l) { l.ProcAskAnswer(); }},
        {"ProcLoginConfirm", [&](TLetter& l) { l.ProcLoginConfirm(); }},
        {"ProcShutDown", [&](TLetter& l) { l.ProcShutDown(); }},
        {"ProcRefresh", [&](TLetter& l) { l.ProcRefresh(); }},
        {"ProcUpdCalendar", [&](TLetter& l) { l.ProcUpdCalendar(); }},
        {"ProcDisconnectUser", [&](TLetter& l) { l.ProcDisconnectUser(1); }},
        {"ProcSuperUpdate", [&](TLetter& l) { l.ProcSuperUpdate(); }},
        {"ProcGraf", [&](TLetter& l) { l.ProcGraf(false, 1); }},
        {"ProcGrafHist", [&](TLetter& l) { l.ProcGrafHist(1, 2, 3); }},
        {"ProcTraffic", [&](TLetter& l) { l.ProcTraffic(1); }},
        {"ProcRoundTrip", [&](TLetter& l) { l.ProcRoundTrip(1); }},
        {"ProcClearAccounts", [&](TLetter& l) { l.ProcClearAccounts(); }},
        {"ProcPrivateData", [&](TLetter& l) { l.ProcPrivateData(0); }},
    };
    for (const auto& [name, request] : requests) {
        TLetter letter(protocol);
        const auto& send = request;
        EXPECT_EQ(Raised([&] { send(letter); }), "") << name;
        EXPECT_FALSE(letter.Used()) << name;
    }
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(protocol.Actions().Count(), 0);
    EXPECT_EQ(waiting.shown, 0);
    EXPECT_EQ(told, (std::vector<std::optional<uint16_t>>{std::nullopt, std::nullopt}));
    EXPECT_FALSE(protocol.State().SuperUpdatePending);
}

// The server reports 200 deals at most: a longer list is not asked for, and
// nobody is told.
TEST_F(LetterProtocolTest, ADealReportListOverTwoHundredSendsNothing) {
    std::vector<std::pair<int32_t, int32_t>> deals(201, {17, 3});
    TLetter over(protocol);
    EXPECT_EQ(Raised([&] { over.GetDealReport(5, false, deals); }), "");
    EXPECT_FALSE(over.Used());
    EXPECT_TRUE(host.sent.empty());
    deals.pop_back();
    TLetter(protocol).GetDealReport(5, false, deals);
    EXPECT_EQ(host.sent.size(), 1u);
}

// The outgoing block holds the length word and 31 996 bytes of body: a
// builder that would write past it raises before anything is sent.
TEST_F(LetterProtocolTest, TheOutgoingBlockIsNeverPassed) {
    TLetter fits(protocol);
    fits.SendFile(6, "", "", std::string(31855, 'x'));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].size(), 31996u);
    TLetter tooLong(protocol);
    EXPECT_THROW(tooLong.SendFile(6, "", "", std::string(31856, 'x')), EPacketOutOfSpace);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(tooLong.Block()->Size(), TLetter::OutBlockSize);
}

// Letters share the protocol's block one after the other: each starts empty,
// whatever the one before wrote, and two alive at once never share one.
TEST_F(LetterProtocolTest, AReusedBlockStartsEmptyAndLettersAliveTogetherHaveTheirOwn) {
    LogIn();
    TLetter(protocol).SendFile(6, "", "", std::string(3000, 'x'));
    TLetter(protocol).ProcGetItem(8, 1010, 7);
    Body expected;
    expected.Char(4).Long(8).Long(1010).Long(7);
    EXPECT_EQ(LastSent(), expected.Bytes());

    TLetter outer(protocol);
    TLetter inner(protocol);
    EXPECT_NE(outer.Block(), inner.Block());
    inner.ProcGetItem(8, 1, 0);
    outer.ProcGetItem(8, 2, 0);
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Body().Char(4).Long(8).Long(1).Long(0).Bytes());
    EXPECT_EQ(sent[1], Body().Char(4).Long(8).Long(2).Long(0).Bytes());
}

// The item and group requests take their fields in one step into an empty
// letter; one that holds fields already gets the request after them.
TEST_F(LetterProtocolTest, ARequestFollowsTheFieldsALetterHoldsAlready) {
    LogIn();
    TLetter letter(protocol);
    letter.Packet().PutWord(5);
    letter.ProcGetItem(8, 1010, 7);
    EXPECT_EQ(LastSent(), Body().Word(5).Char(4).Long(8).Long(1010).Long(7).Bytes());
}

TEST_F(LetterProtocolTest, ChangeRequestsCarryTheirMaskAndRefuseAnEmptyOne) {
    Currency& item = Currency1010();
    Dialog().name.text = "Tenge «KZT»";
    TMask mask;
    mask.SetPos(2);
    mask.Set();
    TLetter(protocol).ProcChgAction(item, mask, {});
    Body expected;
    expected.Char(11).Long(0x53000001).Word(1).Word(1).Long(8).Long(1010).Mask({2}).Text("Tenge «KZT»");
    EXPECT_EQ(LastSent(), expected.Bytes());
    EXPECT_EQ(Raised([&] { TLetter(protocol).ProcChgAction(item, TMask(), {}); }),
              "Empty mask in TLetter::ProcChgAction()");
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(protocol.Actions().Count(), 1);
}

TEST_F(LetterProtocolTest, CreateRequestsCarryTheCreateFieldsWithoutAMask) {
    TItemPtr item = TItemReg::NewItem(Currency::TypeCode, 0, FindGroup(gidCurrencies));
    Dialog().name.text = "Euro";
    Dialog().code.text = "EUR";
    Dialog().value = 4;
    Dialog().flags = 0;
    TLetter(protocol).ProcCrtAction(*item);
    Body expected;
    expected.Char(10).Long(0x53000001).Word(1).Word(1).Long(8).Word(Currency::TypeCode);
    expected.Text("Euro").Text("EUR").Long(4).Char(0);
    EXPECT_EQ(LastSent(), expected.Bytes());
}

struct ChoiceCase {
    const char* name;
    uint16_t type;
    bool order, repo;
    int32_t key;
    const char* status;  // the trade library's call at the answer, "" none
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class CreateChoice : public LetterProtocolTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Which action a create makes is seen in what the trade library hears.
TEST_P(CreateChoice, MakesTheAction) {
    const ChoiceCase& c = GetParam();
    TItemPtr item = TItemReg::NewItem(c.type, 0, FindGroup(gidCurrencies));
    TLetter(protocol).ProcCrtAction(*item, c.order, c.repo, c.key);
    Receive(Body().Char(13).Long(0).Word(1).Word(0).Word(0));
    if (*c.status) {
        ASSERT_EQ(library.calls.size(), 1u);
        EXPECT_EQ(library.calls[0].name, c.status);
        EXPECT_EQ(library.calls[0].key, c.key);
    } else {
        EXPECT_TRUE(library.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Creates, CreateChoice,
                         ::testing::Values(ChoiceCase{"plain", Currency::TypeCode, false, false, 0, ""},
                                           ChoiceCase{"order", Order::TypeCode, true, false, 5, "Order"},
                                           ChoiceCase{"orderOverRepo", Order::TypeCode, true, true, 6, "Order"},
                                           ChoiceCase{"repo", Order::TypeCode, false, true, 7, "Order"},
                                           ChoiceCase{"transit", Transit::TypeCode, false, false, 8, "Transit"},
                                           ChoiceCase{"transitOverOrder", Transit::TypeCode, true, false, 9, "Transit"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LetterProtocolTest, ChangeChoices) {
    Currency& item = Currency1010();
    TMask mask;
    mask.SetPos(9);  // only the forced bit
    mask.Set();
    const std::vector<std::pair<TChangeRequest, const char*>> cases = {
        {{.setPassword = true, .value = 3}, ""},       // a password change answers nobody
        {{.repoInfo = true, .value = 3}, "RepoConfirm"},
        {{.repoInfo = true}, ""},                      // without a key: a plain change
        {{.value = 4}, "DelOrder"},
        {{.deal = true}, "DealConfirm"},
        // An outside program's confirmation of an order and withdrawal of a
        // transit order hear the server's answer in their own queues.
        {{.orderConfirmation = true, .value = 5}, "ConfOrder"},
        {{.orderConfirmation = true}, ""},
        {{.transitConfirmation = true, .value = 6}, "TransitConfirm"},
    };
    for (const auto& [request, status] : cases) {
        library.calls.clear();
        TLetter(protocol).ProcChgAction(item, mask, request);
        const uint16_t number = protocol.Actions().LastIndex();
        Receive(Body().Char(13).Long(0).Word(number).Word(0).Word(0));
        EXPECT_EQ(library.calls.empty() ? "" : library.calls[0].name, std::string(status));
    }
}

// A server code of 1 or 2 would read in a queue as "posted" or "taken" for
// ever: whatever request it answers, the outside program hears "not
// carried out" instead.
TEST_F(LetterProtocolTest, ServerCodesThatWouldReadAsPendingReachNoQueue) {
    Currency& item = Currency1010();
    TItemGroup& transits = *FindGroup(gidTransits);
    TItemPtr transit = TItemReg::NewItem(Transit::TypeCode, 900, &transits);
    static_cast<Transit&>(*transit).value = 901;  // the transit order's key
    ASSERT_EQ(transits.Add(transit.get()), 0);
    (void)transit.release();  // the group owns it now
    TMask mask;
    mask.SetPos(9);
    mask.Set();
    auto newItem = [](uint16_t type) { return TItemReg::NewItem(type, 0, FindGroup(gidCurrencies)); };
    struct Request {
        std::vector<std::string> queues;  // the answers the library hears
        std::function<void()> send;
    };
    const std::vector<Request> requests = {
        {{"Order", "TransitConfirm"},
         [&] {
             TItemPtr order = newItem(Order::TypeCode);
             static_cast<Order&>(*order).value = 900;  // entered for transit order 900
             TLetter(protocol).ProcCrtAction(std::move(order), true, false, 5);
         }},
        {{"Transit"}, [&] { TLetter(protocol).ProcCrtAction(newItem(Transit::TypeCode), false, false, 8); }},
        {{"RepoConfirm"}, [&] { TLetter(protocol).ProcChgAction(item, mask, {.repoInfo = true, .value = 3}); }},
        {{"DelOrder"}, [&] { TLetter(protocol).ProcChgAction(item, mask, {.value = 4}); }},
        {{"DealConfirm"}, [&] { TLetter(protocol).ProcChgAction(item, mask, {.deal = true}); }},
    };
    for (uint16_t code : {1, 2}) {
        for (const Request& request : requests) {
            library.calls.clear();
            request.send();
            const uint16_t number = protocol.Actions().LastIndex();
            Receive(Body().Char(13).Long(0).Word(number).Word(code).Word(0));
            ASSERT_EQ(library.calls.size(), request.queues.size()) << request.queues[0];
            for (std::size_t i = 0; i < library.calls.size(); ++i) {
                EXPECT_EQ(library.calls[i].name, request.queues[i]);
                EXPECT_EQ(library.calls[i].status, 2001) << request.queues[i] << " answered " << code;
            }
        }
    }
}

// ---- dispatch

TEST_F(LetterProtocolTest, OperCodesWithoutAHandlerRaise) {
    for (int oper : {0, 3, 10, 14, 17, 24, 30, 35, 0x7F}) {
        EXPECT_EQ(Raised([&] { Receive(Body().Char(oper)); }), "Wrong OperCode in Incoming Letter") << oper;
    }
    EXPECT_EQ(Raised([&] { Receive("server_nothing"); }), "");
    EXPECT_EQ(Raised([&] { Receive(Body().Char(0x84).Long(8).Long(1).Word(1)); }),
              "Wrong OperCode in TLetter::ProcInError()");
    EXPECT_EQ(Raised([&] { Receive(std::vector<uint8_t>{}); }), "No more bytes in the packet! (char expected)");
}

TEST_F(LetterProtocolTest, LaterLettersGoToTheirHandlers) {
    std::vector<int> seen;
    protocol.SetLetterHandler(24, [&](TLetter& l) { seen.push_back(l.Packet().GetChar()); });
    protocol.SetFileHandler(13, [&](TLetter& l) { seen.push_back(100 + l.OperCode()); });
    Receive(Body().Char(24).Char(9));
    Receive(Body().Char(23).Char(13));
    Receive(Body().Char(23).Char(15));  // known, nobody serves it yet
    EXPECT_EQ(seen, (std::vector<int>{9, 123}));
    EXPECT_TRUE(Logged("Incoming file operation 15 is not served"));
    EXPECT_EQ(Raised([&] { Receive(Body().Char(23).Char(14)); }), "Unknown incoming file operation.");
}

TEST_F(LetterProtocolTest, GroupRequestRefusedEndsTheGroupsPass) {
    TItemGroup& group = *FindGroup(gidCurrencies);
    Requested(8, 4);
    Receive(Body().Char(0x83).Long(8).Long(3).Word(1001));  // an older request
    EXPECT_EQ(group.Refresh.requestNumber, 4u);
    Receive(Body().Char(0x83).Long(8).Long(4).Word(1001));
    EXPECT_EQ(group.Refresh.requestNumber, 0u);
    Receive("server_group_request_refused");  // an unknown group: nothing
}

// ---- the login exchange

TEST_F(LetterProtocolTest, VersionAcceptedAnswersTheSessionKindAndLogsIn) {
    Receive("server_version");
    EXPECT_EQ(LastSent(), Golden("client_session_kind_tcp"));
    EXPECT_EQ(host.TakeEvents(), std::vector<std::string>{"CC2"});
    EXPECT_FALSE(protocol.LoggedIn());
    EXPECT_EQ(UserType(), utNone);
    EXPECT_EQ(protocol.State().ServerVersionText, "Zarq 2.53");
    EXPECT_TRUE(protocol.State().TestSystem);
}

TEST_F(LetterProtocolTest, VersionOfANewerTerminalNoticeForAUserOfThisRun) {
    Receive(Body().Char(19).Text("Zarq 2.53").Char(2).Char(53).Char(2).Char(0));
    EXPECT_EQ(host.TakeEvents(), (std::vector<std::string>{"ShowUpdateOpt", "CC2"}));
    Receive(Body().Char(19).Text("Zarq 2.53").Char(2).Char(53).Char(2).Char(0));  // nobody logged in now
    EXPECT_EQ(host.TakeEvents(), std::vector<std::string>{"CC2"});
}

TEST_F(LetterProtocolTest, VersionRefusedDisconnects) {
    for (const auto& version : {Body().Char(19).Text("Zarq 2.52").Char(2).Char(52).Char(0).Char(0).Bytes(),
                                Body().Char(19).Long(5).Bytes()}) {
        Receive(version);
        EXPECT_EQ(host.TakeEvents(), (std::vector<std::string>{"ShowUpdateOpt", "CC1"}));
        EXPECT_TRUE(host.Take().empty());
    }
}

struct LoginCase {
    const char* golden;
    uint8_t kind;
    uint32_t firm, organ;
    bool passwordSet;
};

void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.golden; }

class LoginAnswers : public LetterProtocolTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginAnswers, SetTheSessionConfirmAndRegister) {
    const LoginCase& c = GetParam();
    protocol.State().SuperUpdateStamp = 0;
    protocol.State().SuperUpdatePending = true;
    protocol.ClearLoggedIn();
    SetCursorHandler([this](bool wait) {
        if (wait) host.events.push_back("WaitCursor");
    });
    Receive(c.golden);
    SetCursorHandler(nullptr);
    const TSessionState& s = protocol.State();
    EXPECT_TRUE(s.LoggedIn);
    EXPECT_EQ(UserType(), c.kind);
    EXPECT_EQ(s.SuperUpdateStamp, 1000);
    EXPECT_EQ(s.TradeDate, 132779020);
    EXPECT_EQ(s.PasswordIsSet, c.passwordSet);
    EXPECT_EQ(s.UserFirmId, c.firm);
    EXPECT_EQ(s.UserOrganId, c.organ);
    EXPECT_FALSE(s.SuperUpdatePending);
    EXPECT_EQ(LastSent(), Golden("client_login_confirm"));
    EXPECT_TRUE(Logged("Session TCP: need OpenSSL 0.9.8k, using: OpenSSL 3"));
    // The initial password: the windows close, the welcome box is answered
    // and the hourglass shown before the registration is posted.
    std::vector<std::string> events{"CC3"};
    if (!c.passwordSet) events.insert(events.begin(), {"CloseAllWindows", "WelcomeBox", "WaitCursor"});
    EXPECT_EQ(host.TakeEvents(), events);
    // The run's first stamp stays.
    Receive(c.golden);
    EXPECT_EQ(protocol.State().SuperUpdateStamp, 1000);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoginAnswers,
                         ::testing::Values(LoginCase{"server_login_trader", utTrader, 1010, 0, true},
                                           LoginCase{"server_login_confirming", utConfirming, 0, 1020, true},
                                           LoginCase{"server_login_root_initial_password", utRoot, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.golden); });

// A connection lost while the welcome box was up has no registration to
// confirm.
TEST_F(LetterProtocolTest, NoRegistrationAfterAWelcomeBoxThatOutlivedItsConnection) {
    protocol.ClearLoggedIn();
    host.welcomeKeepsConnection = false;
    Receive("server_login_root_initial_password");
    EXPECT_EQ(host.TakeEvents(), (std::vector<std::string>{"CloseAllWindows", "WelcomeBox"}));
    EXPECT_FALSE(protocol.State().SuperUpdatePending);
}

TEST_F(LetterProtocolTest, LoginRefusedForgetsTheNickAndConnectsAgain) {
    protocol.ProcHello("trader");
    host.Take();
    Receive("server_login_refused");
    EXPECT_FALSE(protocol.LoggedIn());
    EXPECT_EQ(protocol.LoginNick(), "");
    EXPECT_EQ(host.TakeEvents(), std::vector<std::string>{"LoginRefused"});
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(LetterProtocolTest, SslLoginWithoutKeysOpensTheKeyForm) {
    protocol.SetSessionKind(skSslNoKeys);
    protocol.State().LoginNick = "newbie";
    Receive("server_login_trader");
    EXPECT_EQ(host.TakeEvents(), (std::vector<std::string>{"SetCaption", "CreateGenerateKeysForm newbie"}));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(LetterProtocolTest, EachRegistrationRunsTheHookBeforeTheStandardGroupsAreMade) {
    TRootGroups& roots = protocol.Session().RootGroups;
    std::vector<int> rootsThen;
    protocol.SetRegistrationHook([&] { rootsThen.push_back(roots.Count()); });
    for (int login = 0; login < 2; ++login) {
        protocol.ClearRootGroups();
        protocol.CreateStandard();
        EXPECT_EQ(roots.Count(), static_cast<int>(TRootGroups::StandardGroups().size()));
    }
    EXPECT_EQ(rootsThen, (std::vector<int>{0, 0}));
}

TEST_F(LetterProtocolTest, BadLoginAnswersChangeNothing) {
    EXPECT_EQ(Raised([&] { Receive(Body().Char(2).Char(9)); }), "Wrong User Type in TLetter::ProcInLogin()");
    protocol.ClearLoggedIn();
    EXPECT_THROW(Receive(Body().Char(2).Char(3).Long(1).Long(2).Long(3).Char(1)), EPacketBadLong);
    EXPECT_FALSE(protocol.LoggedIn());
    EXPECT_EQ(UserType(), utNone);
    EXPECT_TRUE(host.Take().empty());
}

// ---- objects

TEST_F(LetterProtocolTest, UpdatesCreateChangeAndDelete) {
    Currency& item = Currency1010();
    EXPECT_EQ(item.name, "Tenge");
    Receive("server_update_version");
    EXPECT_EQ(item.Version(), 12);
    Receive(Body().Char(4).Long(8).Long(1010).Long(14).Char(2).Mask({2, 4}).Text("Тенге").Long(9));
    EXPECT_EQ(item.name, "Тенге");
    EXPECT_EQ(item.value, 9);
    EXPECT_EQ(item.Version(), 14);
    Receive(Create(8, 1011, 3, 300, {}));  // a type without a class: nothing
    EXPECT_EQ(FindGroup(8)->GetCount(), 1);
    Receive("server_update_delete");
    EXPECT_EQ(FindGroup(8)->FindById(1010), nullptr);
    EXPECT_EQ(Raised([&] { Receive(Body().Char(4).Long(99).Long(1).Long(1).Char(0)); }),
              "Wrong GrpID in ProcInUpdate()");
    EXPECT_EQ(Raised([&] { Receive(Body().Char(4).Long(8).Long(5).Long(1).Char(0)); }),
              "Wrong ObjID in ProcInUpdate()");
    EXPECT_EQ(Raised([&] { Receive(Body().Char(4).Long(8).Long(5).Long(1).Char(5)); }),
              "Wrong UpdateCode in ProcInUpdate()");
}

// B-orders live in order groups beside the orders: changed and deleted by
// their number like any order.
TEST_F(LetterProtocolTest, BOrdersAreFoundChangedAndDeleted) {
    Receive(Create(2, 500, 1, Market::TypeCode, {"M", "A", 0, 0, 600}, true));
    Receive(Create(600, 2001, 1, Instrument::TypeCode, {"KZTK", "", 0, 0, 700}, true));
    Receive(Create(700, 31, 1, BOrder::TypeCode, {"b"}));
    Receive(Create(700, 32, 1, Order::TypeCode, {"o"}));
    TItemGroup& orders = *FindGroup(700);
    Receive(Body().Char(4).Long(700).Long(31).Long(2).Char(2).Mask({2}).Text("b2"));
    EXPECT_EQ(static_cast<BOrder*>(orders.FindBOrder(31))->name, "b2");
    Receive(Body().Char(4).Long(700).Long(31).Long(3).Char(3));
    EXPECT_EQ(orders.FindBOrder(31), nullptr);
    EXPECT_NE(orders.FindById(32), nullptr);
}

TEST_F(LetterProtocolTest, RefreshAnswersFetchWhatChangedAndAskForTheNext) {
    Currency& item = Currency1010(12);
    item.Stale = true;
    Requested(8, 3);
    Receive("server_refresh_item");  // 1010 at version 12: the same
    EXPECT_FALSE(item.Stale);
    EXPECT_EQ(host.Take(), std::vector<std::vector<uint8_t>>{Golden("client_group_request")});
    EXPECT_EQ(FindGroup(8)->Refresh.stamp, 12);
    Receive(Body().Char(5).Long(8).Long(3).Long(1010).Long(13));  // a newer version
    EXPECT_EQ(host.Take()[0], Body().Char(4).Long(8).Long(1010).Long(12).Bytes());
    Receive(Body().Char(5).Long(8).Long(3).Long(1099).Long(14));  // one we do not have
    EXPECT_EQ(host.Take()[0], Body().Char(4).Long(8).Long(1099).Long(0).Bytes());
    Receive(Body().Char(5).Long(8).Long(2).Long(1099).Long(15));  // an older request
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(Raised([&] { Receive(Body().Char(5).Long(99).Long(3).Long(1).Long(1)); }),
              "Wrong GrpID in ProcInRefresh()");
}

TEST_F(LetterProtocolTest, RefreshDeletionAsksForTheNextThenDeletes) {
    Currency1010();
    Receive(Create(8, 1011, 3, Currency::TypeCode, {}));
    Requested(8, 3);
    Receive("server_refresh_deleted");
    EXPECT_EQ(host.Take(), std::vector<std::vector<uint8_t>>{Body().Char(3).Long(8).Long(3).Long(14).Bytes()});
    EXPECT_EQ(FindGroup(8)->FindById(1011), nullptr);
    EXPECT_EQ(FindGroup(8)->Refresh.stamp, 14);
    EXPECT_EQ(Raised([&] { Receive(Body().Char(6).Long(99).Long(3).Long(1).Long(1)); }),
              "Wrong GrpID in ProcInDelete()");
}

TEST_F(LetterProtocolTest, RefreshEndAndRestart) {
    Currency& item = Currency1010();
    TItemGroup& group = *FindGroup(8);
    Requested(8, 2);
    Receive("server_refresh_end");  // not the current request
    EXPECT_EQ(group.Refresh.requestNumber, 2u);
    Requested(8, 3);
    Receive("server_refresh_restart");
    EXPECT_TRUE(item.Stale);
    EXPECT_EQ(group.Refresh.stamp, 0);
    // Nothing is asked until the group is scheduled again; the items wait, stale.
    EXPECT_TRUE(host.Take().empty());
    EXPECT_FALSE(group.Refresh.inFlight);
    EXPECT_EQ(group.FindById(1010), &item);
    protocol.ScheduleRefresh(group);
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Body().Char(3).Long(8).Long(group.Refresh.requestNumber).Long(0).Bytes());
    Requested(8, 3);
    Receive("server_refresh_end");
    EXPECT_EQ(group.FindById(1010), nullptr);  // not confirmed by the new pass
    EXPECT_EQ(Raised([&] { Receive(Body().Char(7).Long(99).Long(1)); }), "Wrong GrpID in ProcInRefresh()");
    EXPECT_EQ(Raised([&] { Receive(Body().Char(8).Long(99).Long(1).Long(0)); }), "Wrong GrpID in ProcInRefresh()");
}

TEST_F(LetterProtocolTest, SuperUpdateSchedulesTheGroupsAndAsksAgain) {
    protocol.Session().Refresh.Idle();
    host.Take();
    Receive("server_super_update");
    EXPECT_EQ(protocol.State().SuperUpdateStamp, 57);
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0][1], 3);  // group 8
    EXPECT_EQ(sent[1][1], 3);  // group 2
    EXPECT_EQ(sent[2], Golden("client_super_update"));
    EXPECT_TRUE(protocol.State().SuperUpdatePending);
    Receive("server_super_update_empty");
    EXPECT_FALSE(protocol.State().SuperUpdatePending);
    EXPECT_EQ(protocol.State().SuperUpdateStamp, 58);
    EXPECT_TRUE(host.Take().empty());
    Receive(Body().Char(22).Long(59).Word(1).Long(4242));  // no such group
    EXPECT_EQ(host.Take(), std::vector<std::vector<uint8_t>>{Body().Char(22).Long(59).Bytes()});
    EXPECT_EQ(Raised([&] { Receive(Body().Char(22).Long(60).Word(2).Long(8)); }),
              "Not enough GIDs in TLetter::ProcInSuperUpdate()");
    EXPECT_EQ(Raised([&] { Receive(Body().Char(22).Long(61).Word(1).Word(8)); }),
              "Bad UInt (GID) in TLetter::ProcInSuperUpdate()");
}

// A super update longer than a step: the ids are scheduled in their order,
// a step now and the rest in the steps the connection runs later, and the
// server is asked again after the last; a letter that comes while steps are
// left finds them all done first.
TEST_F(LetterProtocolTest, ALongSuperUpdateIsScheduledInStepsBeforeTheNextLetter) {
    protocol.Session().Refresh.Idle();
    host.Take();
    // Markets first, currencies last, ids of no group between them.
    const auto longList = [](int32_t stamp, uint32_t first, uint32_t last) {
        const std::size_t n = 2 * TProtocol::SuperUpdateStep + 10;
        Body b;
        b.Char(22).Long(stamp).Word(static_cast<uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            b.Long(static_cast<int32_t>(i == 0 ? first : i + 1 == n ? last : 100000 + i));
        return b;
    };
    const auto inFlight = [](uint32_t gid) { return FindGroup(gid)->Refresh.requestNumber != 0; };
    Receive(longList(70, gidMarkets, gidCurrencies));
    EXPECT_EQ(protocol.State().SuperUpdateStamp, 70);
    EXPECT_EQ(host.unfinished, 1);
    EXPECT_TRUE(inFlight(gidMarkets));
    EXPECT_FALSE(inFlight(gidCurrencies));
    ASSERT_EQ(host.Take().size(), 1u) << "the markets' request only";
    EXPECT_FALSE(protocol.State().SuperUpdatePending);
    EXPECT_TRUE(protocol.ContinueLetter());
    EXPECT_TRUE(host.Take().empty());
    EXPECT_FALSE(protocol.ContinueLetter()) << "the last step";
    EXPECT_TRUE(inFlight(gidCurrencies));
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][1], 3);
    EXPECT_EQ(sent[1], Body().Char(22).Long(70).Bytes());
    EXPECT_TRUE(protocol.State().SuperUpdatePending);
    EXPECT_FALSE(protocol.ContinueLetter()) << "nothing left";

    protocol.Session().Refresh.Idle();
    Receive(longList(71, gidFirms, gidUsers));
    EXPECT_EQ(host.unfinished, 2);
    host.Take();
    Receive("server_super_update_empty");
    EXPECT_TRUE(inFlight(gidUsers));
    sent = host.Take();
    ASSERT_EQ(sent.size(), 2u) << "the rest of the long letter, then nothing of the empty one";
    EXPECT_EQ(sent[0][1], 3);
    EXPECT_EQ(sent[1], Body().Char(22).Long(71).Bytes());
    EXPECT_FALSE(protocol.State().SuperUpdatePending) << "the empty letter came after the long one's request";
    EXPECT_FALSE(protocol.ContinueLetter());
}

// A malformed long list has the groups before its fault scheduled, and the
// fault raised, in the one letter.
TEST_F(LetterProtocolTest, AMalformedLongSuperUpdateSchedulesWhatCameBeforeItsFault) {
    protocol.Session().Refresh.Idle();
    host.Take();
    const std::size_t n = TProtocol::SuperUpdateStep + 10;
    Body b;
    b.Char(22).Long(80).Word(static_cast<uint16_t>(n + 2));
    b.Long(gidMarkets);
    for (std::size_t i = 1; i < n; ++i) b.Long(static_cast<int32_t>(100000 + i));
    b.Long(gidCurrencies);
    EXPECT_EQ(Raised([&] { Receive(b); }), "Not enough GIDs in TLetter::ProcInSuperUpdate()");
    EXPECT_EQ(host.unfinished, 0);
    EXPECT_EQ(host.Take().size(), 2u) << "markets and currencies, no new super update";
    EXPECT_FALSE(protocol.State().SuperUpdatePending);
    Body bad;
    bad.Char(22).Long(81).Word(static_cast<uint16_t>(n));
    for (std::size_t i = 0; i + 1 < n; ++i) bad.Long(i == 0 ? static_cast<int32_t>(gidFirms) : static_cast<int32_t>(100000 + i));
    bad.Word(8);
    EXPECT_EQ(Raised([&] { Receive(bad); }), "Bad UInt (GID) in TLetter::ProcInSuperUpdate()");
    EXPECT_EQ(host.Take().size(), 1u) << "firms";
    EXPECT_FALSE(protocol.ContinueLetter());
}

TEST_F(LetterProtocolTest, TradeAccountsArriveWithTheirPositions) {
    TItemGroup& accounts = *FindGroup(gidTrdAccounts);
    Requested(19, 1);
    Body b;
    b.Char(34).Long(2);
    b.Long(19).Long(1).Long(3001).Long(20).Word(TradeAccount::TypeCode).Object({"A1", "", 0, 0, 3100}, true);
    b.Long(2);
    b.Long(0).Long(3101).Long(21).Word(PosAccount::TypeCode).Object({"P1"}, false);
    b.Long(0).Long(3102).Long(22).Word(PosAccount::TypeCode).Object({"P2"}, false);
    b.Long(19).Long(1).Long(3002).Long(23).Word(TradeAccount::TypeCode).Object({"A2", "", 0, 0, 3200}, true);
    b.Long(0);
    b.Char(8).Long(19);
    Receive(b);
    ASSERT_EQ(accounts.GetCount(), 2);
    EXPECT_EQ(FindGroup(3100)->GetCount(), 2);
    EXPECT_EQ(accounts.Refresh.stamp, 23);
    EXPECT_EQ(LastSent(), Body().Char(33).Long(19).Long(1).Long(23).Bytes());
    // The end switches to the plain group request.
    Receive("server_trade_accounts_end");
    EXPECT_EQ(LastSent(), Body().Char(3).Long(19).Long(1).Long(23).Bytes());
}

TEST_F(LetterProtocolTest, TradeAccountsOfAnOldRequestAreLeftAlone) {
    Requested(19, 2);
    Body b;
    b.Char(34).Long(1);
    b.Long(19).Long(1).Long(3001).Long(20).Word(TradeAccount::TypeCode).Object({"A1", "", 0, 0, 3100}, true);
    b.Long(0).Char(8).Long(19);
    Receive(b);
    EXPECT_EQ(FindGroup(gidTrdAccounts)->GetCount(), 0);
    EXPECT_TRUE(host.Take().empty());
}

// An account the group refuses (its number is held already) still reads
// its positions, so the letter stays in step and the next account arrives.
TEST_F(LetterProtocolTest, ARefusedTradeAccountKeepsTheLetterInStep) {
    Requested(19, 1);
    Body b;
    b.Char(34).Long(2);
    b.Long(19).Long(1).Long(3001).Long(20).Word(TradeAccount::TypeCode).Object({"A1", "", 0, 0, 3100}, true);
    b.Long(0);
    b.Long(19).Long(1).Long(3001).Long(21).Word(TradeAccount::TypeCode).Object({"dup", "", 0, 0, 3300}, true);
    b.Long(1).Long(0).Long(3301).Long(22).Word(PosAccount::TypeCode).Object({"P"}, false);
    b.Char(7).Long(19).Long(0);
    Receive(b);
    EXPECT_EQ(FindGroup(gidTrdAccounts)->GetCount(), 1);
    EXPECT_EQ(FindGroup(3300), nullptr);  // went with the refused account
    EXPECT_EQ(LastSent(), Body().Char(3).Long(19).Long(1).Long(21).Bytes());
}

// A record of a type without a class cannot be skipped (its fields are
// unknown): the letter ends there, the accounts before it kept, nothing
// after it read and nothing asked for.
TEST_F(LetterProtocolTest, AnUnknownTypeEndsTheTradeAccountLetter) {
    Requested(19, 1);
    Body b;
    b.Char(34).Long(3);
    b.Long(19).Long(1).Long(3001).Long(20).Word(TradeAccount::TypeCode).Object({"A1", "", 0, 0, 3100}, true);
    b.Long(0);
    b.Long(19).Long(1).Long(3002).Long(21).Word(9999).Text("fields nobody knows");
    b.Long(19).Long(1).Long(3003).Long(22).Word(TradeAccount::TypeCode).Object({"A3", "", 0, 0, 3300}, true);
    b.Long(0).Char(8).Long(19);
    Receive(b);
    TItemGroup& accounts = *FindGroup(gidTrdAccounts);
    ASSERT_EQ(accounts.GetCount(), 1);
    EXPECT_NE(accounts.FindById(3001), nullptr);
    EXPECT_EQ(accounts.FindById(3003), nullptr);
    EXPECT_TRUE(host.Take().empty());
}

// ---- clock and notices

TEST_F(LetterProtocolTest, TimeSetsTheClockAndAnswersTheRoundTrip) {
    clock.Advance(3000);
    Receive("server_time");
    EXPECT_EQ(host.TakeEvents(), std::vector<std::string>{"SetTime 132779020 663055"});
    EXPECT_EQ(LastSent(), Golden("client_round_trip"));
}

// The server echoes each refresh request's tick in its time letter, in
// order: an echo answers that refresh and every one before it. A refresh
// the connection dropped is owed nothing, and a new login forgets the old
// one's.
TEST_F(LetterProtocolTest, TheTimeLetterAnswersTheRefreshesUpToItsEcho) {
    auto echo = [&](double tick) {
        Receive(Body().Char(15).Long(663055).Long(132779020).Double(tick));
        host.Take();
    };
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), -1);
    const std::int64_t first = clock.MonotonicMs();
    for (int i = 0; i < 3; ++i) {
        TLetter(protocol).ProcRefresh();
        clock.Advance(1000);
    }
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), first);
    echo(static_cast<double>(first + 1000));
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), first + 2000);
    echo(static_cast<double>(first));  // a repeated echo of an answered one
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), first + 2000);
    echo(static_cast<double>(first + 2000));
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), -1);
    host.connected = false;
    TLetter(protocol).ProcRefresh();
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), -1);
    host.connected = true;
    TLetter(protocol).ProcRefresh();
    EXPECT_NE(protocol.UnansweredRefreshSinceMs(), -1);
    Receive(Body().Char(2).Char(utTrader).Long(1000).Long(0x53000002).Long(132779020).Char(1).Long(1010));
    EXPECT_EQ(protocol.UnansweredRefreshSinceMs(), -1);
}

TEST_F(LetterProtocolTest, NoticesShowTheirBoxes) {
    Receive("server_debug_question");
    Receive("server_error_notice");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "Reply on the debug Question: 7");
    EXPECT_EQ(boxes.shown[0].caption, "New Debug Feature!");
    EXPECT_EQ(boxes.shown[1].text, "You need to close all trades before shutdown");
    EXPECT_EQ(boxes.shown[1].caption, "Server disconnected from you");
    EXPECT_TRUE(Logged("Server disconnected from you"));
    EXPECT_TRUE(Logged("- You need to close all trades before shutdown"));
    EXPECT_TRUE(host.TakeEvents().empty());  // no protocol-log record
}

TEST_F(LetterProtocolTest, ObjectLettersWaitForALogin) {
    Currency& item = Currency1010();
    protocol.ClearLoggedIn();
    Requested(8, 3);
    for (const char* name : {"server_update_delete", "server_refresh_item", "server_refresh_end", "server_time",
                             "server_super_update", "server_answers", "server_ask_for_answers",
                             "server_error_notice", "server_debug_question"})
        Receive(name);
    EXPECT_EQ(FindGroup(8)->FindById(1010), &item);
    EXPECT_EQ(FindGroup(8)->Refresh.requestNumber, 3u);
    EXPECT_TRUE(host.Take().empty());
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
