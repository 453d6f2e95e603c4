// Pending requests: numbers that never reach 0, answers completed strictly
// in number order, the server's errors as the user and the trade library
// see them, a completion that outlives a relogin inside its own error box,
// and a waiting form that always closes.
#include "net/Actions.h"

#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "net/ServerError.h"
#include "tests/net/ProtocolFixture.h"

using namespace prototest;
using namespace protomodel;

namespace {

class ActionsTest : public ProtocolTest {
protected:
    void SetUp() override {
        LangRus = 0;
        LogIn();
    }
    TActList& list = protocol.Actions();

    //! A plain action without a waiting form, added as if sent.
    uint16_t AddQuiet() {
        auto action = std::make_unique<TAction1>(list, 6);
        action->Waiting = false;
        action->SessionId = protocol.State().SessionId;
        const uint16_t number = action->Number();
        list.Add(std::move(action));
        return number;
    }
    void Answer(uint16_t number, uint16_t code = 0) {
        list.Answer(number, code);
        list.CompleteFirst();
    }
    //! The server's answer letter with its pairs.
    void Answers(std::initializer_list<std::pair<int, int>> pairs) {
        Body b;
        b.Char(13).Long(0x53000001);
        for (auto [n, c] : pairs) b.Word(static_cast<unsigned>(n)).Word(static_cast<unsigned>(c));
        b.Word(0);
        Receive(b);
    }
    //! A currency of the currencies' root group.
    Currency& NewCurrency(uint32_t id = 1010) {
        TItemPtr item = TItemReg::NewItem(Currency::TypeCode, id, FindGroup(gidCurrencies));
        FindGroup(gidCurrencies)->Add(item.get());
        return static_cast<Currency&>(*item.release());
    }
};

TEST_F(ActionsTest, NumbersRunFromOneAfterEachLogin) {
    EXPECT_EQ(AddQuiet(), 1);
    EXPECT_EQ(AddQuiet(), 2);
    EXPECT_EQ(list.FirstIndex(), 1);
    EXPECT_EQ(list.LastIndex(), 2);
    Receive("server_login_trader");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FirstIndex(), 1);
    EXPECT_EQ(list.LastIndex(), 0);
    EXPECT_EQ(AddQuiet(), 1);
    // Dropped without a message, but not without a trace.
    EXPECT_TRUE(Logged("Action 1 dropped unanswered"));
    EXPECT_TRUE(Logged("Action 2 dropped unanswered"));
    EXPECT_TRUE(boxes.shown.empty());
}

// A word 0 ends the server's answer list: after 65535 comes 1, and the
// waiting form still closes.
TEST_F(ActionsTest, NumbersWrapPastZero) {
    for (int i = 1; i < 65535; ++i) Answer(AddQuiet());
    EXPECT_EQ(list.FirstIndex(), 65535);
    EXPECT_EQ(list.NextNumber(), 65535);
    Currency& item = NewCurrency();
    std::vector<uint8_t> asked;
    waiting.whileOpen = [&] {
        TLetter(protocol).ProcDelAction(item);  // a second one, from inside the form
        // The answers' timer asks while anything is pending, though the last
        // number is now below the first.
        host.Take();
        protocol.PollAnswers();
        asked = LastSent();
        Answers({{65535, 0}, {1, 0}});
    };
    TLetter(protocol).ProcDelAction(item);
    EXPECT_EQ(asked, Body().Char(13).Long(0x53000001).Word(65535).Bytes());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FirstIndex(), 2);
    EXPECT_EQ(list.LastIndex(), 1);
    EXPECT_EQ(waiting.shown, 1);
    EXPECT_EQ(waiting.closed, 1);
    EXPECT_EQ(waiting.stuck, 0);
    // Serial order across the wrap: 65534 is old, 2 is beyond.
    Answer(65534);
    EXPECT_TRUE(Logged("Action Index (65534) < TAction1::FirstIndex (2)"));
    EXPECT_THROW(list.Answer(3, 0), Exception);
}

TEST_F(ActionsTest, AnswersCompleteInNumberOrder) {
    AddQuiet();
    AddQuiet();
    AddQuiet();
    Answers({{2, 0}, {1, 0}});
    EXPECT_EQ(list.Count(), 2);  // 1 completed; 2 waits with its answer
    EXPECT_TRUE(list.Action(0).Answered());
    Answers({{3, 0}});
    EXPECT_EQ(list.Count(), 1);  // one completion per answer: 2
    EXPECT_EQ(list.Action(0).Number(), 3);
    // The poll's answer completes the last.
    Receive("server_ask_for_answers");
    Body ask;
    ask.Char(13).Long(0x53000001).Word(3);
    EXPECT_EQ(LastSent(), ask.Bytes());
}

TEST_F(ActionsTest, AnswersThatDoNotFit) {
    AddQuiet();
    AddQuiet();
    Answer(1, 0xFFFF);  // the unanswered sentinel
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Action(0).Answered());
    Answer(1);
    Answer(1);  // a repeat
    EXPECT_TRUE(Logged("Action Index (1) < TAction1::FirstIndex (2)"));
    try {
        list.Answer(3, 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong Action Index (3) in TActList::Answer()");
    }
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ActionsTest, NonFirstActionReconnects) {
    // Made before the list moved on: its number is one the list already used.
    auto stale = std::make_unique<TAction1>(list, 6);
    stale->Waiting = false;
    Answer(AddQuiet());
    stale->SetError(0);  // its answer came, under a number that is old now
    list.Add(std::move(stale));
    try {
        list.CompleteFirst();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Non-first Action in TAction1::Answer() 2, 1");
    }
    EXPECT_EQ(host.TakeEvents(), std::vector<std::string>{"Reconnect"});
    EXPECT_EQ(list.Count(), 1);  // it stays
}

// The server asking with nothing pending reaches the builder, which raises
// for the first pending request; the timer's poll asks nothing then.
TEST_F(ActionsTest, AskingWithNothingPendingRaisesAndSendsNothing) {
    try {
        Receive("server_ask_for_answers");
        FAIL() << "the server's question with nothing pending must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong Index in TActList::Action() 0,0");
    }
    protocol.PollAnswers();
    EXPECT_TRUE(host.sent.empty());
}

struct ErrorCase {
    const char* name;
    uint16_t code;
    bool dllUser, mo;
    bool box, failed;
    std::vector<protofakes::FakeTradeLibraryStatus::Call> library;
    int32_t key = 77;  //!< 0: the user's own order, entered in the dialog
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class AnswerCodes : public ActionsTest, public ::testing::WithParamInterface<ErrorCase> {};

// An order the trade library queued under key 77 (or the user's own, key 0),
// answered with a code: what the user sees, what the order hears, what the
// library is told. A trade-library user sees no refusal, of his own orders
// either, and the order hears of none, unless the MO setting is on.
TEST_P(AnswerCodes, BoxFailureAndTradeLibrary) {
    const ErrorCase& c = GetParam();
    protocol.State().LoginNick = "me";
    TItemPtr me = TItemReg::NewItem(Trader::TypeCode, 500, FindGroup(gidUsers));
    static_cast<Trader&>(*me).code = "me";
    static_cast<Trader&>(*me).flags = c.dllUser ? fDll : 0;
    ASSERT_EQ(FindGroup(gidUsers)->Add(me.get()), 0);
    (void)me.release();  // the group owns it now
    host.mo = c.mo;
    TItemPtr made = TItemReg::NewItem(Order::TypeCode, 0, FindGroup(gidCurrencies));
    Order& order = static_cast<Order&>(*made);
    waiting.whileOpen = [&] { Answers({{1, c.code}}); };
    TLetter(protocol).ProcCrtAction(order, true, false, c.key);
    ASSERT_EQ(boxes.shown.size(), c.box ? 1u : 0u);
    if (c.box) {
        EXPECT_EQ(boxes.shown[0].caption, "The order is not admitted!");
        EXPECT_EQ(boxes.shown[0].text, ServerErrorText(c.code) + (c.code >= 8000 ? Str(903) : ""));
        EXPECT_EQ(boxes.shown[0].flags, MB_ICONERROR);
        // Refused orders go to the protocol log as well.
        EXPECT_EQ(host.events.front(), "LogServerError " + std::to_string(c.code) + " " + boxes.shown[0].text);
    }
    EXPECT_EQ(order.failures, c.failed ? 1 : 0);
    EXPECT_EQ(library.calls, c.library);
    EXPECT_EQ(host.events.back(), "MIRefreshClick");
    EXPECT_EQ(waiting.closed, 1);
    EXPECT_EQ(list.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AnswerCodes,
    ::testing::Values(ErrorCase{"done", 0, false, false, false, false, {}},
                      ErrorCase{"refused", 1400, false, false, true, true, {}},
                      ErrorCase{"silent", 2501, false, false, false, false, {}},
                      ErrorCase{"cashLimit", 1550, false, false, true, false, {}},
                      ErrorCase{"positionLimit", 1501, false, false, true, false, {}},
                      ErrorCase{"unregistered", 8001, false, false, true, true, {}},
                      ErrorCase{"libraryQuiet", 1400, true, false, false, false, {{"Order", 77, 1400}}},
                      ErrorCase{"libraryShown", 1400, true, true, true, true, {{"Order", 77, 1400}}},
                      ErrorCase{"libraryDone", 0, true, false, false, false, {{"Order", 77, 0}}},
                      // Codes 1 and 2 would read as "posted" and "taken" to the library.
                      ErrorCase{"libraryCodeOne", 1, true, false, false, false, {{"Order", 77, 2001}}},
                      ErrorCase{"libraryCodeTwo", 2, true, false, false, false, {{"Order", 77, 2001}}},
                      ErrorCase{"ownOfLibraryUserQuiet", 1400, true, false, false, false, {{"Order", 0, 1400}}, 0},
                      ErrorCase{"ownOfLibraryUserShown", 1400, true, true, true, true, {{"Order", 0, 1400}}, 0},
                      ErrorCase{"ownRefused", 1400, false, false, true, true, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A relogin inside the error box of a completion: the list is emptied under
// the running completion, and the item it names is freed. The completion
// ends cleanly and frees its action once (the address sanitizer watches).
TEST_F(ActionsTest, CompletionOutlivesAReloginInsideItsErrorBox) {
    host.mo = true;  // a trade-library user sees the errors too
    TItemPtr made = TItemReg::NewItem(Currency::TypeCode, 0, FindGroup(gidCurrencies));
    waiting.whileOpen = [&] {
        AddQuiet();  // number 2, behind it
        Answers({{1, 1400}});
    };
    boxes.whileOpen = [&] {
        boxes.whileOpen = nullptr;
        Receive("server_login_trader");
        made.reset();
    };
    TLetter(protocol).ProcCrtAction(*made);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(Logged("Action 2 dropped unanswered"));
    EXPECT_FALSE(Logged("Action 1 dropped unanswered"));
    EXPECT_EQ(waiting.stuck, 0);
    EXPECT_EQ(AddQuiet(), 1);
}

// An order's answer has its market's groups refreshed, then the screen.
TEST_F(ActionsTest, OrderAnswersRefreshTheirMarket) {
    protocol.Session().Refresh.Idle();
    Receive(Create(2, 500, 1, Market::TypeCode, {"M", "A", 0, 0, 600}, true));
    Receive(Create(600, 2001, 1, Instrument::TypeCode, {"KZTK", "", 0, 0, 700}, true));
    Receive(Create(700, 32, 1, Order::TypeCode, {"o"}));
    protocol.Session().Refresh.FinishRefresh(*FindGroup(600));  // the instruments' first pass is over
    host.Take();
    waiting.whileOpen = [&] { Answers({{1, 0}}); };
    TLetter(protocol).ProcDelAction(*FindGroup(700)->FindById(32));
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], 1);  // a char: the oper code
    EXPECT_EQ(sent[1][1], 3);  // a group request ...
    EXPECT_EQ(sent[1][3], 88);  // ... of group 600 (0x258)
    EXPECT_EQ(host.events.back(), "MIRefreshClick");
}

TEST_F(ActionsTest, WaitingFormClosesWhenAReloginDropsSeveral) {
    Currency& item = NewCurrency();
    waiting.whileOpen = [&] {
        TLetter(protocol).ProcDelAction(item);  // a second waiting request, the form up already
        Receive("server_login_trader");
    };
    TLetter(protocol).ProcDelAction(item);
    EXPECT_EQ(waiting.shown, 1);
    EXPECT_EQ(waiting.closed, 1);
    EXPECT_EQ(waiting.stuck, 0);
}

TEST_F(ActionsTest, WaitingFormClosesWhenARequestWithoutItCompletesLast) {
    Currency& item = NewCurrency();
    waiting.whileOpen = [&] {
        AddQuiet();
        Answers({{1, 0}});  // the waiting one is done; the other is still pending
        EXPECT_FALSE(waiting.up);
        Answers({{2, 0}});
    };
    TLetter(protocol).ProcDelAction(item);
    EXPECT_EQ(waiting.closed, 1);
    EXPECT_EQ(waiting.stuck, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ActionsTest, WaitingFormComesBackForARequestMadeAsItCloses) {
    Currency& item = NewCurrency();
    int round = 0;
    waiting.whileOpen = [&] {
        if (++round == 1) {
            Answers({{1, 0}});                      // closes the form ...
            TLetter(protocol).ProcDelAction(item);  // ... and a new request comes before it is down
        } else {
            Answers({{2, 0}});
        }
    };
    TLetter(protocol).ProcDelAction(item);
    EXPECT_EQ(waiting.shown, 2);
    EXPECT_EQ(waiting.stuck, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ActionsTest, ShutDownShowsNoFormAndTellsTheServerIsGoing) {
    TLetter(protocol).ProcShutDown();
    EXPECT_EQ(waiting.shown, 0);
    EXPECT_EQ(LastSent(), Golden("client_shut_down"));
    Answers({{1, 0}});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Server shuts down. Please wait...");
    EXPECT_EQ(boxes.shown[0].caption, Str(736));
}

TEST_F(ActionsTest, PositionAccountRequestsShowNoForm) {
    TItemGroup& positions = *FindGroup(gidCurrencies);
    TItemPtr account = TItemReg::NewItem(PosAccount::TypeCode, 0, &positions);
    TLetter(protocol).ProcCrtAction(*account);
    EXPECT_EQ(waiting.shown, 0);
    EXPECT_EQ(list.Count(), 1);
}

// Whoever sends a create or a change hears how it ended: done, refused with
// the server's code (after its box), or dropped unanswered by a relogin.
TEST_F(ActionsTest, TheSenderHearsHowARequestEnded) {
    host.mo = true;  // the refusal's box is shown
    TItemGroup& positions = *FindGroup(gidCurrencies);
    Currency& item = NewCurrency();
    std::vector<std::optional<uint16_t>> told;
    const auto tell = [&told](std::optional<uint16_t> code) { told.push_back(code); };
    TLetter(protocol).ProcCrtAction(TItemReg::NewItem(PosAccount::TypeCode, 0, &positions), false, false, 0, false,
                                    tell);
    TMask mask;
    mask.SetPos(2);
    mask.Set();
    TChangeRequest request;
    request.outcome = tell;
    TLetter(protocol).ProcChgAction(item, mask, request);
    TLetter(protocol).ProcChgAction(item, mask, request);
    Answers({{1, 0}, {2, 1403}});
    EXPECT_EQ(told, (std::vector<std::optional<uint16_t>>{0, 1403}));
    EXPECT_EQ(boxes.shown.size(), 1u);
    Receive("server_login_trader");
    EXPECT_EQ(told, (std::vector<std::optional<uint16_t>>{0, 1403, std::nullopt}));
}

// A relogin drops the pending requests unanswered: every outside program
// waiting on one hears that its request was not carried out, in the queue it
// asked in; the terminal's own requests tell the library nothing.
TEST_F(ActionsTest, OutsideRequestsDroppedByAReloginAreAnsweredNotCarriedOut) {
    Currency& item = NewCurrency();
    TItemPtr deal = TItemReg::NewItem(Deal::TypeCode, 3001, FindGroup(gidCurrencies));
    static_cast<Deal&>(*deal).value = 555;  // the deal's key
    TItemPtr transit = TItemReg::NewItem(Transit::TypeCode, 0, FindGroup(gidTransits));
    const auto change = [&](TItem& target, auto mark) {
        TMask mask;
        mask.SetPos(2);
        mask.Set();
        TChangeRequest request;
        mark(request);
        TLetter(protocol).ProcChgAction(target, mask, request);
    };
    waiting.whileOpen = [&] {
        change(item, [](TChangeRequest& r) { r.value = 11; });  // a withdrawal
        change(item, [](TChangeRequest& r) {
            r.value = 12;
            r.repoInfo = true;
        });
        change(item, [](TChangeRequest& r) {
            r.value = 13;
            r.orderConfirmation = true;
        });
        change(item, [](TChangeRequest& r) {
            r.value = 14;
            r.transitConfirmation = true;
        });
        change(*deal, [](TChangeRequest& r) { r.deal = true; });
        TLetter(protocol).ProcCrtAction(*transit, false, false, 15);
        TLetter(protocol).ProcDelAction(item);
        Receive("server_login_trader");
    };
    change(item, [](TChangeRequest&) {});  // the terminal's own
    using Call = protofakes::FakeTradeLibraryStatus::Call;
    EXPECT_EQ(library.calls, (std::vector<Call>{{"DelOrder", 11, 2001},
                                                {"RepoConfirm", 12, 2001},
                                                {"ConfOrder", 13, 2001},
                                                {"TransitConfirm", 14, 2001},
                                                {"DealConfirm", 555, 2001},
                                                {"Transit", 15, 2001}}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(waiting.stuck, 0);
}

TEST_F(ActionsTest, TradeLibraryKeysOfDealsAndTransitOrders) {
    TItemPtr deal = TItemReg::NewItem(Deal::TypeCode, 3001, FindGroup(gidCurrencies));
    static_cast<Deal&>(*deal).value = 555;  // the deal's key
    TItemGroup& transits = *FindGroup(gidTransits);
    TItemPtr transit = TItemReg::NewItem(Transit::TypeCode, 900, &transits);
    static_cast<Transit&>(*transit).value = 901;
    ASSERT_EQ(transits.Add(transit.get()), 0);
    (void)transit.release();  // the group owns it now
    TItemPtr order = TItemReg::NewItem(Order::TypeCode, 0, FindGroup(gidCurrencies));
    static_cast<Order&>(*order).value = 900;  // entered for transit order 900
    waiting.whileOpen = [&] {
        TLetter(protocol).ProcCrtAction(*order, true, false, 77);  // behind it, the form up already
        deal.reset();                                              // the deal goes before the answer
        Answers({{1, 0}, {2, 1400}});
    };
    TMask mask;
    mask.SetPos(2);
    mask.Set();
    TChangeRequest request;
    request.deal = true;
    TLetter(protocol).ProcChgAction(*deal, mask, request);
    // No user item yet: the user counts as a trade-library user.
    using Call = protofakes::FakeTradeLibraryStatus::Call;
    EXPECT_EQ(library.calls,
              (std::vector<Call>{{"DealConfirm", 555, 0}, {"Order", 77, 1400}, {"TransitConfirm", 901, 1400}}));
}

}  // namespace
