// Users: the golden letters, the order of a users window, the colours by
// connection state, and which commands every kind of logged-in user gets on
// every kind of user, with the requests they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Column.h"
#include "core/DateTime.h"
#include "core/ScalarOptions.h"
#include "market/Users.h"
#include "tests/market/MarketModel.h"
#include "tests/support/SessionState.h"

namespace markettest {
namespace {

// Builds users from server-style letters and checks what they then show, offer and send. User()
// writes a create frame and passes it through Apply, as the golden letters are, so a test gets a
// user read from a letter, not one filled by hand. AsUser then sets the logged-in kind on which
// offers and some colours depend, and the outcome is read from the recording members: protocol for
// requests, dialogs for opened windows, host for notifications.
class Users : public MarketModel {
protected:
    //! A user of a kind in group 5, with a state and (firm kinds) a firm.
    TUser* User(std::uint16_t type, std::uint32_t id, const std::string& nick, char state = 0,
                std::uint32_t firm = 0) {
        ObjectFrame f = ObjectFrame::Create(TUser::UsersGid, id, type);
        f.Long(0).Text(nick).Long(11).Long(22).Long(0x7F000001).Char(state).Long(MakeDate1(1, 2, 2025)).Char(1);
        f.Text("SN").Text("").Text("").Char(1).Long(0).Char(1).Double(0.5).Double(12.25).Char(0);
        // A time packs hours, minutes and seconds into one byte each: 0x0A1E00 is 10:30:00.
        f.Long(0x0A1E00).Long(MakeDate1(3, 3, 2024)).Text("root").Long(0);
        // Each kind adds its own tail after the common fields. The root and administrator kinds
        // have none and fall to the default. The firm argument reaches only traders, internet
        // traders and brokers; a confirming user always gets 44 in that place.
        switch (type) {
        case TOperUser::Type: f.Char(1); break;
        case TTradUser::Type:
        case TItradUser::Type: f.Long(static_cast<std::int32_t>(firm)).Text("Full " + nick); break;
        case TBrokUser::Type: f.Long(static_cast<std::int32_t>(firm)).Text("Full " + nick).Char(1); break;
        case TConfUser::Type: f.Long(44).Text("Full " + nick); break;
        default: break;
        }
        return As<TUser>(Apply(f));
    }
};

// The full letter creates the broker and the change letter further down updates that same object
// in place, which is why the pointers taken at the start are still used after it.
TEST_F(Users, GoldenBrokerLetters) {
    TUser* user = As<TUser>(Apply("object_user_full"));
    ASSERT_NE(user, nullptr);
    auto* broker = As<TBrokUser>(user);
    EXPECT_EQ(broker->Kind(), utBroker);
    EXPECT_EQ(broker->NickName, "broker1");
    EXPECT_EQ(broker->PwdDigestLo, 0x12345678u);
    EXPECT_EQ(broker->PwdDigestHi, 0x9ABCDEF0u);
    EXPECT_EQ(broker->IPAddress, 0xC0A80105u);
    EXPECT_EQ(broker->UserState, 2);
    // Dates are packed as year, month and day: 2025 * 65536 + 3 * 256 + 1 = 132711169, which is 1
    // March 2025.
    EXPECT_EQ(broker->PwdDate, 132711169);
    EXPECT_EQ(broker->SSLOnly, 1);
    EXPECT_EQ(broker->SertSn, "A1B2C3");
    EXPECT_EQ(broker->PassStore, "store");
    EXPECT_EQ(broker->Reserve2, "резерв");
    EXPECT_EQ(broker->PwdActive, 1);
    EXPECT_EQ(broker->QualDate, 132843038);
    EXPECT_EQ(broker->Dll, 1);
    EXPECT_DOUBLE_EQ(broker->Speed, 1.5);
    EXPECT_DOUBLE_EQ(broker->ResponseTime, 0.25);
    EXPECT_EQ(broker->ChgLim, 0);
    // 9 * 65536 + 6 * 256 = 591360, so 09:06:00.
    EXPECT_EQ(broker->RegTime, 591360);
    EXPECT_EQ(broker->RegDate, 132645377);
    EXPECT_EQ(broker->Author, "root");
    EXPECT_EQ(broker->AccessMask, 5);
    EXPECT_EQ(broker->FirmNumber, 1030u);
    EXPECT_EQ(broker->UserName, "Иван Брокеров");
    EXPECT_EQ(broker->Admin, 1);
    EXPECT_EQ(broker->FirmId(), 1030u);
    EXPECT_EQ(broker->PersonName(), "Иван Брокеров");
    // What the current-user lookups read.
    const auto* flags = dynamic_cast<const IUserFlags*>(static_cast<TItem*>(broker));
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->DllFlag());
    EXPECT_TRUE(flags->AdminFlag());
    EXPECT_FALSE(flags->MaklerFlag());
    // The creation may already have been counted, so the change is measured against this starting
    // value.
    const int heard = host.usersChanged;
    Apply("object_user_change");
    EXPECT_EQ(broker->UserState, 0);
    EXPECT_EQ(broker->IPAddress, 0u);
    EXPECT_EQ(broker->Dll, 0);
    EXPECT_EQ(broker->Admin, 0);
    // Read through the pointer taken before the change: the interface answers from the user's
    // present fields, not from a copy made at creation.
    EXPECT_FALSE(flags->DllFlag());
    // The letter changes several fields, yet it is heard once: one notification for a letter, not
    // one for each field.
    EXPECT_EQ(host.usersChanged, heard + 1);
    // An address of 0 shows as empty text, not as 0.0.0.0.
    EXPECT_EQ(broker->FindCol(36)->Text(), "");
    EXPECT_EQ(broker->FindCol(57)->Text(), "D");
}

TEST_F(Users, ColumnsOfEachKind) {
    // Collects the column ids in display order, so the comparisons below check the order as well
    // as the set.
    auto codes = [](const TItem& item) {
        std::vector<int> c;
        for (int i = 0; i < item.ColCount(); ++i) c.push_back(item.Col(i)->ColId);
        return c;
    };
    const std::vector<int> common{3, 36, 57, 196, 197, 198, 207, 218, 219, 220, 240, 241};
    TUser* root = User(TRootUser::Type, 1, "root");
    TUser* trader = User(TTradUser::Type, 2, "trader", 1, 1030);
    TUser* conf = User(TConfUser::Type, 3, "conf");
    EXPECT_EQ(codes(*root), common);
    std::vector<int> firm = common;
    // The columns of a kind follow the common ones. A trader has 14 where a confirming user has
    // 15, and both end with 24.
    firm.insert(firm.end(), {14, 24});
    EXPECT_EQ(codes(*trader), firm);
    std::vector<int> organ = common;
    organ.insert(organ.end(), {15, 24});
    EXPECT_EQ(codes(*conf), organ);
    EXPECT_EQ(root->Name(), "root");
    EXPECT_EQ(trader->FindCol(36)->Text(), "127.0.0.1");
    EXPECT_EQ(trader->FindCol(57)->Text(), "L");
    EXPECT_EQ(trader->FindCol(197)->Text(), "+");
    EXPECT_EQ(trader->FindCol(218)->Text(), "+");
    EXPECT_EQ(trader->FindCol(24)->Text(), "Full trader");
    // The traders' full name is hidden from one user kind; the confirmers' from none.
    EXPECT_EQ(trader->FindCol(24)->Mask, 191u);
    EXPECT_EQ(conf->FindCol(24)->Mask, 0xFFFFFFFFu);
    EXPECT_EQ(root->PersonName(), "");
    EXPECT_EQ(root->FirmId(), 0u);
}

// The nicks work against the kinds: sorted by nick alone, a-root would come near the top, but it
// must be last. The two traders arrive as c-trader, then a-trader, and must come out the other way
// round, so neither arrival nor id decides within a kind.
TEST_F(Users, AWindowSortsHigherKindsFirstThenByNick) {
    User(TRootUser::Type, 1, "a-root");
    User(TOperUser::Type, 2, "b-oper");
    User(TTradUser::Type, 3, "c-trader");
    User(TConfUser::Type, 4, "d-conf");
    User(TBrokUser::Type, 5, "e-broker");
    User(TItradUser::Type, 6, "f-itrader");
    User(TAdminUser::Type, 7, "g-admin");
    User(TTradUser::Type, 8, "a-trader");
    std::vector<std::string> order;
    const TItemGroup* users = Root(TUser::UsersGid);
    for (int i = 0; i < users->GetCount(); ++i) order.push_back(users->Item(i)->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"g-admin", "f-itrader", "e-broker", "d-conf", "a-trader", "c-trader",
                                               "b-oper", "a-root"}));
}

TEST_F(Users, ColoursByConnectionState) {
    struct Case {
        char state;
        std::uint32_t colour;
    };
    std::uint32_t id = 0;
    // 200 and 255 are negative where char is signed. They must still take the colour of states 3
    // and 9 and not fall back to that of state 0.
    for (Case c : {Case{1, 0xFF0000}, Case{2, 0x008000}, Case{3, 0x0000FF}, Case{9, 0x0000FF}, Case{0, 0},
                   Case{static_cast<char>(200), 0x0000FF}, Case{static_cast<char>(255), 0x0000FF}}) {
        ++id;
        EXPECT_EQ(User(TTradUser::Type, id, "u" + std::to_string(id), c.state)->RowColor(), c.colour)
            << int(static_cast<unsigned char>(c.state));
    }
}

TEST_F(Users, ABrokerSeesTheInternetTradersOfItsOrganisationInFuchsia) {
    // Two firms of organisation 44, one of organisation 45.
    TItemGroup* firms = Root(4);
    // Minimal firm and organisation items, enough for the path the colour follows: the user's firm
    // number finds a firm in group 4, and that firm's Organ() gives the organisation to compare.
    struct Firm final : public TItem {
        Firm(std::uint32_t id, TItemGroup* group, TItem* organ) : TItem(id, group), organ_(organ) {}
        TWndType WndType() const override { return wtFirms; }
        TItem* Organ() const override { return organ_; }
        TItem* organ_;
    };
    struct Organ final : public TItem {
        using TItem::TItem;
        TWndType WndType() const override { return wtOrgans; }
    };
    TItemGroup* organs = Root(3);
    auto* o44 = new Organ(44, organs);
    auto* o45 = new Organ(45, organs);
    ASSERT_EQ(organs->Add(o44), 0);
    ASSERT_EQ(organs->Add(o45), 0);
    for (auto [id, organ] : {std::pair<std::uint32_t, TItem*>{1030, o44}, {1031, o44}, {1032, o45}})
        ASSERT_EQ(firms->Add(new Firm(id, firms, organ)), 0);
    TUser* same = User(TItradUser::Type, 1, "same", 0, 1031);
    TUser* other = User(TItradUser::Type, 2, "other", 0, 1032);
    // No firm 999 is held, so there is no organisation to compare and the user keeps the default
    // colour.
    TUser* unknownFirm = User(TItradUser::Type, 3, "nofirm", 0, 999);
    TUser* trader = User(TTradUser::Type, 4, "trader", 0, 1031);
    // The broker's firm is 1030 while the matching user belongs to 1031: they share organisation
    // 44 only, so a comparison of firm numbers would fail here.
    host.firmId = 1030;
    AsUser broker(utBroker);
    EXPECT_EQ(same->RowColor(), 0xFF00FFu);
    EXPECT_EQ(other->RowColor(), 0u);
    EXPECT_EQ(unknownFirm->RowColor(), 0u);
    EXPECT_EQ(trader->RowColor(), 0u);
    // Takes over while the broker's AsUser is still alive; the two are destroyed in reverse order
    // at the end of the test.
    AsUser operatorUser(utOperator);
    EXPECT_EQ(same->RowColor(), 0u);
    EXPECT_EQ(same->Firm()->ObjID, 1031u);
}

// Commands 7 to 10 by the logged-in kind and the user's kind; 1 is always
// offered.
struct Offer {
    std::uint8_t me;
    std::uint16_t target;
    char state;
    const char* offered;  // of 7, 8, 9, 10
};

// Each row of the table runs as a test of its own with a new fixture, so every one of them can use
// id 1.
class UserOffers : public Users, public ::testing::WithParamInterface<Offer> {};

TEST_P(UserOffers, FollowTheKinds) {
    const Offer& o = GetParam();
    TUser* user = User(o.target, 1, "target", o.state);
    AsUser me(o.me);
    // The numbers are joined in rising order without separators: "78910" reads as 7, 8, 9 and 10.
    std::string offered;
    for (int n : {7, 8, 9, 10})
        if (user->ActName(n)) offered += std::to_string(n);
    EXPECT_EQ(offered, o.offered);
    EXPECT_TRUE(user->ActName(1));
    EXPECT_FALSE(user->ActName(2));
}

// "Higher" follows the order of kinds that the window sorts by, not the rights a user has: root
// stands lowest there, so an operator gets nothing on root but 7, 8 and 9 on an administrator.
// Some rows have a connected target without 10, which shows that the connection alone does not
// bring that command.
INSTANTIATE_TEST_SUITE_P(
    Users, UserOffers,
    ::testing::Values(
        // An operator: 7, 8, 9 on higher kinds only; 10 on connected users.
        Offer{utOperator, TTradUser::Type, 0, "789"}, Offer{utOperator, TBrokUser::Type, 0, "789"},
        Offer{utOperator, TItradUser::Type, 0, "789"}, Offer{utOperator, TConfUser::Type, 0, "789"},
        Offer{utOperator, TAdminUser::Type, 0, "789"}, Offer{utOperator, TRootUser::Type, 0, ""},
        Offer{utOperator, TOperUser::Type, 0, ""}, Offer{utOperator, TOperUser::Type, 1, "10"},
        // Root: 7 and 8 on everyone, 9 on higher kinds.
        Offer{utRoot, TRootUser::Type, 0, "78"}, Offer{utRoot, TOperUser::Type, 0, "789"},
        Offer{utRoot, TTradUser::Type, 2, "78910"},
        // A broker: 7, 8, 9 on internet traders only.
        Offer{utBroker, TItradUser::Type, 0, "789"}, Offer{utBroker, TTradUser::Type, 0, ""},
        Offer{utBroker, TAdminUser::Type, 1, ""},
        // An administrator: 8 and 9 on everyone, never 7 or 10.
        Offer{utAdmin, TRootUser::Type, 1, "89"}, Offer{utAdmin, TAdminUser::Type, 0, "89"},
        Offer{utTrader, TItradUser::Type, 1, ""}, Offer{utItrader, TItradUser::Type, 0, ""}));

TEST_F(Users, CaptionsByLanguageAndTheRussianOnlyDisconnect) {
    TUser* user = User(TTradUser::Type, 1, "target", 1);
    AsUser me(utRoot);
    EXPECT_EQ(user->ActName(7), "Продлить срок действия пароля");
    EXPECT_EQ(user->ActName(1), "Послать сообщение");
    // The same user is asked before and after the switch: a caption is chosen at each call, not
    // stored with the user.
    LangRus = 0;
    EXPECT_EQ(user->ActName(7), "Extend password period of validity");
    EXPECT_EQ(user->ActName(8), "Generate keys");
    EXPECT_EQ(user->ActName(9), "Set password");
    EXPECT_EQ(user->ActName(10), "Отсоединить пользователя");
}

TEST_F(Users, ExtendingThePasswordSendsOnlyItsDate) {
    TUser* user = User(TTradUser::Type, 1, "target");
    // Must be set before the command runs, as the new password date is counted back from it: 10
    // March less 27 days is 11 February, February 2025 having 28 days.
    testenv::SetServerDate(MakeDate1(10, 3, 2025));
    AsUser me(utOperator);
    user->DoAction(7);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // A single bit: only the date is marked as changed, so the user's other fields are not part of
    // the request.
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{8}));
    // The date 27 days before the server's: 11 February 2025.
    const golden::Frame& want = GoldenFrame("request_user_extend_password");
    EXPECT_EQ(protocol.changes[0].body, want.body);
    EXPECT_EQ(MakeDate1(11, 2, 2025), 132710923);
    // The server's date is set through a free function and not held by the fixture, so it is put
    // back for the tests that follow.
    testenv::SetServerDate(0);
}

TEST_F(Users, TheOtherCommandsReachTheirDialogsAndTheServer) {
    TUser* user = User(TItradUser::Type, 9, "itrader", 1, 1030);
    AsUser me(utRoot);
    user->DoAction(1);
    user->DoAction(8);
    user->DoAction(9);
    user->DoAction(10);
    // Four commands but three dialogs: the disconnection opens none and goes straight to the
    // server with the user's id.
    ASSERT_EQ(dialogs.opened.size(), 3u);
    EXPECT_EQ(dialogs.opened[0].dialog, "message itrader");
    EXPECT_EQ(dialogs.opened[1].dialog, "keys itrader");
    EXPECT_EQ(dialogs.opened[2].dialog, "password");
    EXPECT_EQ(host.fizikLoads, 1) << "the firm's Fizik flag is read before the keys";
    EXPECT_EQ(protocol.disconnects, (std::vector<std::uint32_t>{9}));
}

// Every one of root's offers on a connected trader is carried out: the
// message, the password's extension, the keys, the password and the
// disconnection; so are a new user and the user's dialog.
TEST_F(Users, EveryCommandOfferedIsCarriedOut) {
    // State 2 is a connected user; without a connection command 10 would not be offered and the
    // loop would stop there.
    TUser* user = User(TTradUser::Type, 1, "target", 2);
    AsUser me(utRoot);
    std::string carried;
    for (int n : {1, 7, 8, 9, 10}) {
        ASSERT_TRUE(user->ActName(n)) << n;
        if (user->Offers(TItemEntry::Command, n)) carried += std::to_string(n);
    }
    EXPECT_EQ(carried, "178910");
    EXPECT_TRUE(user->Offers(TItemEntry::AddItem));
    EXPECT_TRUE(user->Offers(TItemEntry::Properties));
    EXPECT_FALSE(user->Offers(TItemEntry::Command, 2)) << "nothing that is not offered";
}

// A new user is offered to those who make users: exchange staff and
// administrators (every kind), brokers (internet traders and brokers). A
// trader, a confirming user and an internet trader have no kind to make.
// The properties of another user are offered to everyone but an internet
// trader, who has its own only.
TEST_F(Users, ANewUserAndAnotherUsersPropertiesAreOfferedToThoseTheyOpenFor) {
    TUser* other = User(TTradUser::Type, 1, "target", 0, 2);
    const std::pair<TUserType, bool> kinds[] = {{utRoot, true},        {utOperator, true}, {utAdmin, true},
                                                {utBroker, true},      {utTrader, false},  {utConfirming, false},
                                                {utItrader, false}};
    for (const auto& [kind, makes] : kinds) {
        // Lives for one pass of the loop, so each kind is gone before the next is set.
        AsUser me(kind);
        EXPECT_EQ(other->Offers(TItemEntry::AddItem), makes) << int(kind);
        // The offer and this function must give the same answer for each kind, or a user could be
        // offered a command that has nothing to make.
        EXPECT_EQ(MayMakeUsers(), makes) << int(kind);
        EXPECT_EQ(other->Offers(TItemEntry::Properties), kind != utItrader) << int(kind);
    }
}

// A command runs as it was chosen: a user who went while the menu was open
// is asked to be disconnected all the same. Numbers that are no command do
// nothing.
TEST_F(Users, TheCommandChosenIsCarriedOutAlthoughTheUserWentMeanwhile) {
    TUser* user = User(TTradUser::Type, 1, "target", 2);
    AsUser me(utOperator);
    ASSERT_TRUE(user->ActName(10));
    // Written straight into the field, as if the user had left between the opening of the menu and
    // the choice.
    user->UserState = 0;
    ASSERT_FALSE(user->ActName(10));
    // DoAction does not ask ActName again, so the request goes out although the command is no
    // longer offered.
    user->DoAction(10);
    EXPECT_EQ(protocol.disconnects, (std::vector<std::uint32_t>{1}));
    // The numbers just outside the commands 1 and 7 to 10: below, at both ends of the gap, and
    // above.
    for (int n : {0, 2, 6, 11}) user->DoAction(n);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(protocol.disconnects.size(), 1u);
    EXPECT_TRUE(dialogs.opened.empty());
}

TEST_F(Users, ArrivalChangeAndDeparturesAreHeard) {
    User(TTradUser::Type, 1, "a");
    User(TTradUser::Type, 2, "b");
    // One notification for each arrival; the deletion below adds one more.
    EXPECT_EQ(host.usersChanged, 2);
    Root(TUser::UsersGid)->DeleteById(1, true);
    EXPECT_EQ(host.usersChanged, 3);
}

}  // namespace
}  // namespace markettest
