// Organisations, rights, messages, trading sessions and calendar days as the
// server sends them: what they read, show and offer, and the requests their
// commands send.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Column.h"
#include "core/DateTime.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/ScalarOptions.h"
#include "core/UserKind.h"
#include "market/Calendar.h"
#include "market/Firms.h"
#include "market/Instrument.h"
#include "market/Messages.h"
#include "market/Organs.h"
#include "market/Rights.h"
#include "market/Sessions.h"
#include "market/Users.h"
#include "tests/market/MarketModel.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace markettest {
namespace {

// Fixture for items built from server frames. The helpers append fields one after another, so the
// order of the calls is the layout of the frame: a field left out or moved shifts the ones after
// it. The first argument of Create is the group the object arrives in: 3 for organisations, 4 for
// firms, 6 for messages, 13 for calendar days.
class AdministrationItems : public MarketModel {
protected:
    // The user type is set through a free function and not held by the fixture, so it is put back
    // here; otherwise a test that made the user a broker could change the colours and commands
    // seen by the next one.
    void TearDown() override {
        testenv::SetUserType(utNone);
        MarketModel::TearDown();
    }
    // The broker number counts only when internet is not 0. With internet 1 and broker 31 the
    // organisation's firms are clients of firm 31; with internet 0 the same 31 is ignored.
    TOrgan* Organ(std::uint32_t id, const std::string& name, char internet, std::int32_t broker) {
        ObjectFrame f = ObjectFrame::Create(3, id, TOrgan::Type);
        f.Text(name).Text("Address").Text("REG-1").Text("RNN").Text("KZ00").Char(internet).Long(broker);
        f.Text("D1").Text("B2").Char(0).Char(1).Char(0);
        return As<TOrgan>(Apply(f));
    }
    // The organisation is given by number and need not exist. A rightsGid other than 0 names the
    // group in which Right() must later place this firm's rights.
    TFirm* Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ, std::uint32_t rightsGid = 0) {
        ObjectFrame f = ObjectFrame::Create(4, id, TFirm::Type);
        f.Long(static_cast<std::int32_t>(rightsGid)).Long(static_cast<std::int32_t>(organ)).Text(nick).Text(nick);
        f.Long(0).Char(0).Long(0x10);
        return As<TFirm>(Apply(f));
    }
    // Builds a trader whose first field is the number of his rights group. The nick is what the
    // tests compare with the login name, so a test about the user himself must use the same text
    // for both.
    TUser* Trader(std::uint32_t id, const std::string& nick, std::uint32_t rightsGid) {
        ObjectFrame f = ObjectFrame::Create(TUser::UsersGid, id, TTradUser::Type);
        f.Long(static_cast<std::int32_t>(rightsGid)).Text(nick).Long(0).Long(0).Long(0).Char(0).Long(0).Char(0);
        f.Text("").Text("").Text("").Char(0).Long(0).Char(0).Double(0).Double(0).Char(0);
        f.Long(0).Long(0).Text("root").Long(0).Long(0).Text("Full " + nick);
        return As<TUser>(Apply(f));
    }
    // The owner is not named in the frame. It is found through gid, so a firm or trader carrying
    // that rights group has to be applied first; the kind of owner then decides which byte of
    // rightsLong counts.
    TRight* Right(std::uint32_t gid, std::uint32_t id, std::int32_t rightsLong, std::uint32_t object, char wnd) {
        ObjectFrame f = ObjectFrame::Create(gid, id, TRight::Type);
        f.Long(rightsLong).Long(static_cast<std::int32_t>(object)).Char(wnd);
        return As<TRight>(Apply(f));
    }
    // Puts the whole text in the first piece and leaves the others blank. Status 0 is a message
    // not yet read, and type is 0 for one user, 1 for a firm and 2 for everybody.
    TRcvdMsg* Received(std::uint32_t id, const std::string& from, const std::string& text, char status = 0,
                       char type = 0) {
        ObjectFrame f = ObjectFrame::Create(6, id, TRcvdMsg::Type);
        f.Char(type).Char(0).Char(0).Text(text);
        for (int i = 1; i < TMesg::Pieces; ++i) f.Text("");
        // The last long is the time, one byte each for hour, minute and second: 0x0A, 0x1E, 0x05
        // is 10:30:05, which the server notice test expects to see.
        f.Char(0).Text(from).Long(0).Char(status).Long(0x0A1E05);
        return As<TRcvdMsg>(Apply(f));
    }
    TSchedule* Day(std::uint32_t id, std::int32_t date, char holiday) {
        ObjectFrame f = ObjectFrame::Create(13, id, TSchedule::Type);
        f.Long(date).Char(holiday);
        return As<TSchedule>(Apply(f));
    }
    // A column the item does not have gives "(none)", so a test can tell a missing column from an
    // empty cell.
    std::string Text(const TItem& item, int col) const {
        const TColumn1* column = item.FindCol(col);
        return column ? column->Text() : "(none)";
    }
};

// Both organisations name firm 31 as broker, but only organisation 30 has the internet mark.
// CLIENT therefore answers 31, and BROKER, in organisation 40, answers 0.
TEST_F(AdministrationItems, AFirmKnowsItsOrganisationAndABrokersClientItsBroker) {
    Organ(30, "Client Org", 1, 31);
    Organ(40, "Plain Org", 0, 31);
    TFirm* broker = Firm(31, "BROKER", 40);
    TFirm* client = Firm(32, "CLIENT", 30);
    ASSERT_NE(client->Organ(), nullptr);
    EXPECT_EQ(client->Organ()->ObjID, 30u);
    EXPECT_EQ(client->BrokerFirmId(), 31u);
    // Not a client: the broker id of the organisation means nothing.
    EXPECT_EQ(broker->BrokerFirmId(), 0u);
    // Organisation 99 was never applied: the firm is still created, and its lookup gives null.
    EXPECT_EQ(Firm(33, "ORPHAN", 99)->Organ(), nullptr);
    EXPECT_EQ(Text(*client, 15), "Client Org");
}

TEST_F(AdministrationItems, AnOrganisationShowsItsDetailsAndOpensItsFirms) {
    TOrgan* organ = Organ(30, "Client Org", 1, 31);
    EXPECT_EQ(Text(*organ, 2), "Client Org");
    EXPECT_EQ(Text(*organ, 17), "REG-1");
    EXPECT_EQ(Text(*organ, 18), "D1");
    EXPECT_EQ(Text(*organ, 180), "KZ00");
    EXPECT_EQ(organ->ActName(1), std::optional<std::string>("Найти счет в ЦД"));
    EXPECT_EQ(organ->ActName(2), std::nullopt);
    // The fake dialogs record openings in order, so the command has to come first and Properties
    // second for the two checks below.
    organ->DoAction(1);
    organ->Properties();
    ASSERT_EQ(dialogs.opened.size(), 2u);
    EXPECT_EQ(dialogs.opened[0].dialog, "organ query");
    EXPECT_EQ(dialogs.opened[1].dialog, "organ");
    organ->DefaultAction();
    ASSERT_EQ(main.shown.size(), 1u);
    EXPECT_EQ(main.shown[0].first, wtFirms);
    // The firms of this organisation: its number is the window's, no item filter.
    EXPECT_EQ(main.shownIds[0], (std::pair<int, int>{30, 0}));
}

// Covers a firm's entries and where they lead. The fakes for windows and dialogs keep separate
// lists, so the order of calls matters within each list and not between them.
TEST_F(AdministrationItems, AFirmOpensItsUsersItsDialogAMessageToItAndItsQuotes) {
    Organ(30, "Plain Org", 0, 0);
    TFirm* firm = Firm(31, "ALFA", 30);
    EXPECT_EQ(firm->DefaultActionCaption(), Str(49));
    EXPECT_EQ(firm->ActName(1), Str(185));
    EXPECT_EQ(firm->ActName(2), Str(190));
    EXPECT_EQ(firm->ActName(3), std::nullopt);
    for (TItemEntry entry : {TItemEntry::AddItem, TItemEntry::Properties, TItemEntry::DefaultAction})
        EXPECT_TRUE(firm->Offers(entry));
    EXPECT_TRUE(firm->Offers(TItemEntry::Command, 1));
    EXPECT_TRUE(firm->Offers(TItemEntry::Command, 2));
    firm->DefaultAction();
    firm->DoAction(2);
    ASSERT_EQ(main.shown.size(), 2u);
    EXPECT_EQ(main.shown[0].first, wtUsers);
    EXPECT_EQ(main.shownIds[0], (std::pair<int, int>{31, 0}));
    EXPECT_EQ(main.shown[1].first, wtMMQuots);
    // The quotes window is opened the other way round from the users window: no window number, and
    // firm 31 as the item filter.
    EXPECT_EQ(main.shownIds[1], (std::pair<int, int>{0, 31}));
    firm->DoAction(1);
    firm->Properties();
    firm->AddItem();
    ASSERT_EQ(dialogs.opened.size(), 3u);
    EXPECT_EQ(dialogs.opened[0].dialog, "message ALFA");
    // Type 1 addresses the message to a firm; a reply to a single sender uses 0.
    EXPECT_EQ(dialogs.opened[0].type, 1);
    EXPECT_EQ(dialogs.opened[1].dialog, "firm");
    EXPECT_EQ(dialogs.opened[1].objId, 31u);
    EXPECT_EQ(dialogs.opened[2].dialog, "firm");
    // Adding opens the same dialog as Properties but with object number 0, which is how a new firm
    // is told from firm 31.
    EXPECT_EQ(dialogs.opened[2].objId, 0u);
}

// One user looking at one client firm. The first case meets every condition and the next three
// each break one of them: the broker number, the internet mark, the user type. The last has 0 for
// both the user's firm and the broker, and that match must not colour the row.
struct ColourCase {
    const char* name;
    TUserType user;
    std::uint32_t userFirm;
    char internet;
    std::int32_t broker;
    std::uint32_t colour;
};

class FirmColours : public AdministrationItems, public ::testing::WithParamInterface<ColourCase> {};

// A broker's clients stand out for the broker alone.
TEST_P(FirmColours, MarkABrokersClientsForTheBroker) {
    const ColourCase& c = GetParam();
    Organ(30, "Org", c.internet, c.broker);
    TFirm* firm = Firm(32, "CLIENT", 30);
    // The user is set after the firm has arrived, so the colour has to be worked out when it is
    // asked for and not when the frame is applied.
    testenv::SetUserType(c.user);
    host.firmId = c.userFirm;
    EXPECT_EQ(firm->RowColor(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Users, FirmColours,
    ::testing::Values(ColourCase{"TheBrokersClient", utBroker, 31, 1, 31, 0xFF00FF},
                      ColourCase{"AnotherBrokersClient", utBroker, 31, 1, 35, 0},
                      ColourCase{"NoBrokersClient", utBroker, 31, 0, 31, 0},
                      ColourCase{"ATraderOfTheBrokersFirm", utTrader, 31, 1, 31, 0},
                      ColourCase{"AStaffMember", utOperator, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An internet trader of the broker's organisation is coloured for the broker.
TEST_F(AdministrationItems, ABrokerSeesTheInternetTradersOfItsOwnOrganisation) {
    // BROKER and BRANCH are different firms of organisation 30. The first trader belongs to
    // BRANCH, so he matches broker 31 through the organisation and not through an equal firm
    // number.
    Organ(30, "Broker Org", 0, 0);
    Organ(40, "Other Org", 0, 0);
    Firm(31, "BROKER", 30);
    Firm(32, "BRANCH", 30);
    Firm(33, "OTHER", 40);
    // Same layout as Trader(), with no rights group and with the trader's firm in the last long
    // before the full name.
    auto itrader = [this](std::uint32_t id, std::uint32_t firm) {
        ObjectFrame f = ObjectFrame::Create(TUser::UsersGid, id, TItradUser::Type);
        f.Long(0).Text("it" + std::to_string(id)).Long(0).Long(0).Long(0).Char(0).Long(0).Char(0);
        f.Text("").Text("").Text("").Char(0).Long(0).Char(0).Double(0).Double(0).Char(0);
        f.Long(0).Long(0).Text("root").Long(0).Long(static_cast<std::int32_t>(firm)).Text("Name");
        return As<TUser>(Apply(f));
    };
    TUser* same = itrader(51, 32);
    TUser* other = itrader(52, 33);
    testenv::SetUserType(utBroker);
    host.firmId = 31;
    EXPECT_TRUE(same->SameOrganAs(31));
    EXPECT_EQ(same->RowColor(), 0xFF00FFu);
    EXPECT_FALSE(other->SameOrganAs(31));
    EXPECT_EQ(other->RowColor(), 0u);
}

// The answer given to the question, whether the firm disappears while it is open, and whether a
// delete request must go out.
struct DeleteCase {
    const char* name;
    int answer;
    bool goneMeanwhile;
    bool sent;
};

class FirmDeletes : public AdministrationItems, public ::testing::WithParamInterface<DeleteCase> {};

// The server deletes the firm's users and accounts with it: the user is
// warned first, Cancel the default.
TEST_P(FirmDeletes, AskFirst) {
    const DeleteCase& c = GetParam();
    TFirm* firm = Firm(31, "ALFA", 0);
    boxes.answers = {c.answer};
    // Deletes the firm from inside the open question, as when it is removed while the user is
    // still thinking. RequestDelete must notice this after the answer: an OK for a firm already
    // gone sends nothing.
    if (c.goneMeanwhile) boxes.whileOpen = [] { FindGroup(4)->DeleteById(31, true); };
    firm->RequestDelete();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Все пользователи и счета этой фирмы будут удалены!");
    EXPECT_EQ(boxes.shown[0].caption, "Внимание!");
    // 1 asks for the OK and Cancel buttons and 0x100 makes the second one, Cancel, the default.
    EXPECT_EQ(boxes.shown[0].flags, 0x101u);
    EXPECT_EQ(protocol.deletes, c.sent ? std::vector<std::uint32_t>{31} : std::vector<std::uint32_t>{});
    // The question is not written to the system log.
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, FirmDeletes,
                         ::testing::Values(DeleteCase{"Ok", IDOK, false, true},
                                           DeleteCase{"Cancel", IDCANCEL, false, false},
                                           DeleteCase{"GoneWhileAsking", IDOK, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long from the wire and the byte its owner must read from it. A firm takes the top byte, so
// 0x05FFFFFF gives 0x05; a trader takes bits 8 to 15, so 0x7F0045FF gives 0x45.
struct RightCase {
    const char* name;
    bool firm;              // else a trader
    std::int32_t wire;      // the long as it arrives
    std::uint8_t byte;      // the owner's byte
};

class RightsByOwner : public AdministrationItems, public ::testing::WithParamInterface<RightCase> {};

// Each owner kind reads its own byte of the long and ignores the others.
TEST_P(RightsByOwner, ReadTheOwnersByteAlone) {
    const RightCase& c = GetParam();
    // The owner and the right must carry the same group number, as this is the only link between
    // them.
    const std::uint32_t rightsGid = 500;
    if (c.firm)
        Firm(31, "FIRM", 0, rightsGid);
    else
        Trader(31, "trader", rightsGid);
    TRight* right = Right(rightsGid, 1, c.wire, TRight::MainBoard, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(right->RightsByte), c.byte);
    EXPECT_EQ(right->OwnerObjType(), c.firm ? 34 : 7);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, RightsByOwner,
    ::testing::Values(RightCase{"FirmByte3", true, 0x25000000, 0x25}, RightCase{"TraderByte1", false, 0x2500, 0x25},
                      RightCase{"FirmIgnoresOtherBytes", true, 0x05FFFFFF, 0x05},
                      RightCase{"TraderIgnoresOtherBytes", false, 0x7F0045FF, 0x45}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdministrationItems, ARightShowsItsObjectAndLevelsAndFollowsADeletedObject) {
    Firm(31, "FIRM", 0, 500);
    TFirm* other = Firm(32, "OTHER", 0);
    // The firm's byte is 0x25. Its low two bits give view level 1 and its bit 2 gives modify 1,
    // the two "Y" cells below.
    TRight* right = Right(500, 1, 0x25000000, 32, static_cast<char>(wtFirms));
    // The byte 0x06 has 2 in its low two bits, so the view column reads "N" although bit 2 is set
    // as in the right above.
    TRight* system = Right(500, 2, 0x06000000, TRight::MainBoard, 0);
    EXPECT_EQ(Text(*right, 27), "OTHER");
    EXPECT_EQ(Text(*right, 37), "Y");   // view level 1
    EXPECT_EQ(Text(*right, 38), "Y");   // modify 1 (bit 2)
    EXPECT_EQ(Text(*right, 42), "+");   // close position, a firm's flag
    // The column is absent for a firm's right, not merely blank.
    EXPECT_EQ(Text(*right, 41), "(none)");
    EXPECT_EQ(Text(*system, 37), "N");
    EXPECT_EQ(right->Object(), other);
    // The object is looked up by number each time: a deleted one is gone.
    Root(4)->DeleteById(32, true);
    EXPECT_EQ(right->Object(), nullptr);
}

TEST_F(AdministrationItems, TheStopRightIsARightOfByteOne) {
    TUser* oper = Trader(31, "oper", 500);
    EXPECT_FALSE(HoldsStopRight(oper));
    // A trader reads 0x0500 as byte 5, here on object 3, and that is not the stop right. The
    // second right, byte 1 on object 1, is, and it must be found although another right precedes
    // it in the group.
    Right(500, 1, 0x0500, 3, 0);
    EXPECT_FALSE(HoldsStopRight(oper));
    Right(500, 2, 0x0100, 1, 0);
    EXPECT_TRUE(HoldsStopRight(oper));
    // No user means no right, so a caller may pass the result of a failed lookup.
    EXPECT_FALSE(HoldsStopRight(nullptr));
}

TEST_F(AdministrationItems, AUserCannotAddRightsForHimself) {
    testenv::ContextSession session;
    // The user is recognised as himself by his nick matching the login name, so this must equal
    // the nick given to Trader() below.
    session.session.State.LoginNick = "trader";
    testenv::SetUserType(utTrader);
    TUser* me = Trader(31, "trader", 500);
    ASSERT_NE(me, nullptr);
    // The prototype belongs to no owner's group. AddItem learns whose rights are meant from the
    // active window's group, so this is set before each call.
    main.activeGid = 500;
    TRight* proto = dynamic_cast<TRight*>(TItemReg::Prototype(TRight::Type));
    ASSERT_NE(proto, nullptr);
    proto->AddItem();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(750));
    EXPECT_TRUE(dialogs.opened.empty());
    // Another user's rights open the choice of the object.
    TUser* other = Trader(32, "trader2", 501);
    main.activeGid = 501;
    proto->AddItem();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].dialog, "right object");
    // The dialog receives the number of the user who is to get the right, 32, and not that of a
    // right.
    EXPECT_EQ(dialogs.opened[0].objId, other->ObjID);
}

TEST_F(AdministrationItems, OwnMessagesArriveReadAndOnlyTheServersRestartNoticeIsShown) {
    testenv::ContextSession session;
    session.session.State.LoginNick = "trader";
    // The frame arrives with status 0. The status becomes 1 because the sender is the logged-in
    // user, whose own messages need no reading.
    TRcvdMsg* own = Received(1, "trader", "hello");
    EXPECT_EQ(own->Status, 1);
    EXPECT_FALSE(own->IsActive());
    // The marker alone is not enough: the same text from another user must not open a dialog,
    // while from the system sender it does.
    Received(2, "trader2", std::string("x ") + TRcvdMsg::RestartMarker);
    EXPECT_TRUE(dialogs.opened.empty());
    Received(3, TRcvdMsg::System, std::string("x ") + TRcvdMsg::RestartMarker);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].dialog, "received");
    EXPECT_EQ(dialogs.opened[0].objId, 3u);
    // Already read: nothing.
    Received(4, TRcvdMsg::System, TRcvdMsg::RestartMarker, 1);
    EXPECT_EQ(dialogs.opened.size(), 1u);
    // Every new one is told as arrived, newest first in its group.
    EXPECT_EQ(dialogs.arrived, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Root(6)->Item(0)->ObjID, 4u);
}

TEST_F(AdministrationItems, AMessagesCommandsAndItsReadMark) {
    // The two messages differ in type and status: this one is read and sent to all, the next
    // unread and sent to a firm. Refresh is offered for the first alone.
    TRcvdMsg* toAll = Received(1, "oper", "all of you", 1, 2);
    TRcvdMsg* toFirm = Received(2, "oper", "your firm", 0, 1);
    EXPECT_EQ(toAll->ActName(1), std::nullopt);
    EXPECT_EQ(toAll->ActName(2), std::optional<std::string>("Refresh"));
    EXPECT_EQ(toFirm->ActName(2), std::nullopt);
    // A reply goes to the sender alone, as a message to one user.
    toFirm->DoAction(1);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].dialog, "message oper");
    EXPECT_EQ(dialogs.opened[0].type, 0);
    EXPECT_EQ(Text(*toFirm, 69), "F");
    toAll->DoAction(2);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 1u);
    // The change marks a single field, so the request does not claim to alter the rest of the
    // message.
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
}

// The notice to all users: urgent, to nobody in particular, its text in
// pieces of 200, whatever a user left in the dialog's controls.
TEST_F(AdministrationItems, ANoticeToAllGoesOutInPieces) {
    // Leftovers that must not leak: if Send read the dialog's controls instead of its arguments,
    // the packet below would be critical and addressed to "trader".
    dialogs.Check(dialogs.msg.Critical).SetChecked(true);
    dialogs.Edit(dialogs.msg.NickName).SetText("trader");
    // 251 characters: the first piece takes 200, the second the remaining 50 and the "b", and the
    // others go out empty.
    const std::string text = std::string(250, 'a') + "b";
    TSentMsg::Send({.type = 2, .modal = true, .nick = "ignored", .text = text});
    ASSERT_EQ(protocol.creates.size(), 1u);
    const auto& create = protocol.creates[0];
    EXPECT_EQ(create.gid, 6u);
    EXPECT_EQ(create.type, TSentMsg::Type);
    TData block = TData::FromBody(create.body.data(), create.body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    // The packet is read in the order it was written, so the mask has to be taken out before the
    // first field.
    packet.GetMask(mask);
    EXPECT_EQ(packet.GetChar(), 2);  // to all
    EXPECT_EQ(packet.GetChar(), 1);  // urgent
    EXPECT_EQ(packet.GetChar(), 0);  // not critical
    EXPECT_EQ(packet.GetText(), std::string(200, 'a'));
    EXPECT_EQ(packet.GetText(), std::string(50, 'a') + "b");
    for (int i = 2; i < TMesg::Pieces; ++i) EXPECT_EQ(packet.GetText(), "");
    packet.GetChar();                 // subtype
    EXPECT_EQ(packet.GetText(), "");  // no addressee
    EXPECT_EQ(packet.GetChar(), 0);   // not obligatory
    // Nothing may remain, which shows that no field was added beyond those read above.
    EXPECT_EQ(packet.Left(), 0u);
}

TEST(MessageTexts, PiecesNeverSplitACharacterAndLinesNeverReachOneLine) {
    std::string text;
    // This letter takes two bytes in UTF-8, so the text is 402 bytes long. The limit of a piece is
    // 200 characters, not bytes: the first holds 400 bytes and the 201st letter starts the second.
    for (int i = 0; i < 201; ++i) text += "ж";
    std::vector<std::string> pieces = MessagePieces(text);
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(pieces[0].size(), 400u);
    EXPECT_EQ(pieces[1], "ж");
    EXPECT_EQ(pieces[2], "");
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, text);
    // 1600 characters fill the eight pieces exactly, so the last one is full too.
    EXPECT_EQ(MessagePieces(std::string(1600, 'a'))[7].size(), 200u);
    // The strip joins the lines without a separator.
    EXPECT_EQ(OneLine("Первая строка\r\nвторая строка"), "Первая строкавторая строка");
    // Carriage returns and line feeds are dropped, alone or paired, and other control characters
    // stay. The hex escape takes in the f after it, so both strings end in the one character 0x1F.
    EXPECT_EQ(OneLine("a\r\nb\nc\rd\te\x01f"), "abcd\te\x01f");
}

// Each line of the notice after one blank, the lines as the message dialog
// shows them.
TEST_F(AdministrationItems, AServerNoticeIsOneRecordOfItsLines) {
    // A CR LF pair, a lone CR and a lone LF each end one line. A break at the very end adds no
    // further line, an empty line in the middle still brings its blank and so leaves two, and an
    // empty text adds nothing after the colon.
    const std::pair<const char*, const char*> cases[] = {
        {"one\r\ntwo\nthree\x07", " one two three\x07"},
        {"one\rtwo\r\n", " one two"},
        {"one\n\nthree", " one  three"},
        {"", ""},
    };
    int id = 1;
    for (const auto& [text, lines] : cases) {
        // A new number each time makes every text a message of its own and not an update of the
        // one before.
        TRcvdMsg* notice = Received(id++, TRcvdMsg::System, text);
        EXPECT_EQ(ServerNoticeRecord(*notice), std::string("Msg from the server (10:30:05):") + lines) << text;
    }
}

TEST_F(AdministrationItems, CalendarDaysFeedTheLookups) {
    // Day 1 has a later date than day 2, so order by number and order by date differ, and the
    // default sort column below cannot pass for a sort by date.
    TSchedule* holiday = Day(1, MakeDate1(2, 12, 2026), 1);
    Day(2, MakeDate1(1, 12, 2026), 0);
    Day(3, MakeDate1(3, 12, 2026), 0);
    EXPECT_EQ(holiday->RowColor(), 0xFFu);
    EXPECT_EQ(Text(*holiday, 57), "+");
    EXPECT_TRUE(holiday->NonWorking());
    // The window keeps the default order by number; the lookups sort by date
    // on their own.
    EXPECT_EQ(holiday->SortCol(), 0);
    holiday->Properties();
    ASSERT_EQ(dialogs.opened.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].dialog, "day");
}

TEST_F(AdministrationItems, AnOpenSessionIsClosedByAnyUserForTheServerToJudge) {
    // Declared before the sessions group because locals are destroyed in reverse order: the
    // instrument held here must outlive the group that has it as parent.
    TItemGroup instruments(900, wtInstruments, nullptr);
    TItemPtr item = TItemReg::NewItem(TCurInstr::Type, 77, &instruments);
    ASSERT_NE(item, nullptr);
    TItem* instrument = item.get();
    ASSERT_EQ(instruments.Adopt(item), 0);
    // The instrument's sessions group goes before the instrument.
    TItemGroup sessions(600, wtSessions, instrument);
    ObjectFrame f = ObjectFrame::Create(600, 1, TTrdSesn::Type);
    f.Long(MakeDate1(1, 12, 2026)).Long(0x0A0000).Long(0).Long(5).Long(3).Long(0).Long(0).Long(2).Long(2).Char(0);
    f.Double(100).Double(100).Long(1).Double(101).Long(2).Double(99).Long(3).Double(102).Long(4);
    f.Long(10).Double(1000).Long(0).Double(0).Double(101.5).Double(100.5);
    auto* open = As<TTrdSesn>(Apply(f));
    EXPECT_EQ(open->RowColor(), 0xFF0000u);
    EXPECT_EQ(Text(*open, 69), "T");
    std::size_t sent = 0;
    // A trader and an operator get the same command and the same request; the client does not
    // refuse either of them.
    for (const int kind : {utTrader, utOperator}) {
        testenv::SetUserType(kind);
        EXPECT_EQ(open->ActName(1), Str(636));
        open->DoAction(1);
        ASSERT_EQ(protocol.changes.size(), ++sent);
        // The request is addressed to the instrument, number 77, and not to session 1 on which the
        // command was chosen.
        EXPECT_EQ(protocol.changes.back().objId, 77u);
    }
}

// A session's quantities are counts: the top bit is a digit, not a sign.
TEST_F(AdministrationItems, SessionQuantitiesAreUnsigned) {
    TItemGroup instruments(900, wtInstruments, nullptr);
    TItemPtr item = TItemReg::NewItem(TCurInstr::Type, 77, &instruments);
    ASSERT_NE(item, nullptr);
    TItem* instrument = item.get();
    ASSERT_EQ(instruments.Adopt(item), 0);
    TItemGroup sessions(600, wtSessions, instrument);
    // The leading fields are the same for trading and auction sessions. The frame is taken and
    // returned by value, so each caller goes on with its own copy.
    const auto head = [](ObjectFrame f) {
        f.Long(MakeDate1(1, 12, 2026)).Long(0x0A0000).Long(0).Long(5).Long(3).Long(0).Long(0).Long(2).Long(2).Char(0);
        return f;
    };
    ObjectFrame trading = head(ObjectFrame::Create(600, 1, TTrdSesn::Type));
    // Negative longs stand for counts with the top bit set: -1 is 4 294 967 295, INT32_MIN is 2
    // 147 483 648 and -2 is 4 294 967 294. The plain 3 checks that small counts are unchanged.
    trading.Double(100).Double(100).Long(-1).Double(101).Long(INT32_MIN).Double(99).Long(3).Double(102).Long(-2);
    trading.Long(10).Double(1000).Long(0).Double(0).Double(101.5).Double(100.5);
    const TItem* continuous = Apply(trading);
    ObjectFrame auctionFrame = head(ObjectFrame::Create(600, 2, TAucSesn::Type));
    auctionFrame.Double(100).Long(-1).Double(1000);
    const TItem* auction = Apply(auctionFrame);
    const struct {
        const TItem* session;
        int code;
        const char* text;
    } cells[] = {{continuous, 93, "4 294 967 295"}, {continuous, 96, "2 147 483 648"}, {continuous, 86, "3"},
                 {continuous, 89, "4 294 967 294"}, {auction, 103, "4 294 967 295"}};
    for (const auto& cell : cells) {
        EXPECT_EQ(Text(*cell.session, cell.code), cell.text) << cell.code;
        // The kind is checked besides the text, as a cell could read correctly while its column
        // was still marked as signed.
        EXPECT_EQ(cell.session->FindCol(cell.code)->Kind, ColKindUnsigned) << cell.code;
    }
}

}  // namespace
}  // namespace markettest
