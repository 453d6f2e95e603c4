// Markets, sectors and groups: the golden letters read into the real
// classes, the selection carried through the tree with its counts, the
// refresh of sub-groups, the columns, and the staff commands with the
// requests they send.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/Column.h"
#include "core/Common.h"
#include "core/Numbers.h"
#include "market/InstrOwner.h"
#include "tests/market/MarketModel.h"

namespace markettest {
namespace {

class Owners : public MarketModel {
protected:
    // The golden market (1001, sectors in 101), sector (1002, groups in 102)
    // and group (1003, instruments in 104).
    void LoadTree() {
        // Parents go first: the market's letter gives 101 as the group its sectors live in, and
        // the sector then provides 102 for its groups.
        market = As<TMarket>(Apply("object_market_full"));
        sector = As<TSector>(Apply("object_sector_full"));
        group = As<TGroup>(Apply("object_group_full"));
        // A fatal assertion only compiles in a function returning void, so the loaded items are
        // handed over in fields and not as a result.
        ASSERT_TRUE(market && sector && group);
    }
    //! A group of the golden sector, numbered from 2000, instruments in 3000+.
    TGroup* AddGroup(std::uint32_t id, const std::string& name) {
        // The fields are written by position, without names, so the chain has to keep the order in
        // which a group reads them. The first is the number of the group's own instrument group:
        // id 2001 gives 3001.
        return As<TGroup>(Apply(ObjectFrame::Create(102, id, TGroup::Type)
                                    .Long(static_cast<std::int32_t>(id + 1000))
                                    .Text("")
                                    .Text("")
                                    .Text(name)
                                    .Char(1)
                                    .Long(0)
                                    .Char(0)
                                    .Char(0)
                                    .Char(0)
                                    .Long(0)
                                    .Char(0)
                                    .Char(0)));
    }
    // Lists the column ids in the order the item gives them, so that one comparison covers both
    // which columns exist and their sequence.
    std::vector<std::string> Columns(const TItem& item) const {
        std::vector<std::string> codes;
        for (int i = 0; i < item.ColCount(); ++i) codes.push_back(std::to_string(item.Col(i)->ColId));
        return codes;
    }

    // Null until LoadTree has run. The tree can delete the items behind these pointers, so a test
    // that deletes one has to look it up by number afterwards.
    TMarket* market = nullptr;
    TSector* sector = nullptr;
    TGroup* group = nullptr;
};

TEST_F(Owners, GoldenMarketLettersFillEveryField) {
    LoadTree();
    EXPECT_EQ(market->ChildGid, 101u);
    ASSERT_NE(market->ChildGroup, nullptr);
    EXPECT_EQ(market->ChildGroup->WndType(), wtSectors);
    EXPECT_EQ(market->FullNameRus, "Рынок акций");
    EXPECT_EQ(market->FullNameEng, "Shares market");
    EXPECT_EQ(market->ShortName, "SHARES");
    EXPECT_EQ(market->Stock, 1);
    EXPECT_EQ(market->MarketCode, "A");
    EXPECT_EQ(market->AcntCode, "S");
    EXPECT_EQ(market->Kred, 0);
    EXPECT_EQ(market->Command, 0);
    EXPECT_EQ(market->FuturesChk, 0);
    EXPECT_EQ(market->ServerFlag, 1);
    EXPECT_EQ(market->AvtMM, 1);

    // The change letter must update the market in place: the same pointer comes back, so the
    // sector's link to its parent stays good. Fields the letter leaves out keep their value, as
    // the Russian name does while the English one changes.
    EXPECT_EQ(Apply("object_market_change"), market);
    EXPECT_EQ(market->FullNameEng, "Equities");
    EXPECT_EQ(market->FullNameRus, "Рынок акций");
    EXPECT_EQ(market->Kred, 1);
    EXPECT_EQ(market->Command, 6);
    EXPECT_EQ(market->ServerFlag, 0);
}

TEST_F(Owners, GoldenSectorLettersFillItsFieldsAndTradingParameters) {
    LoadTree();
    EXPECT_EQ(sector->Parent(), market);
    EXPECT_EQ(sector->ParentNumber, 1001u);
    ASSERT_NE(sector->ChildGroup, nullptr);
    // A sector has a second group beside its child groups, for repo obligations. It takes part in
    // refreshing but lies outside the path from a group up to its market.
    ASSERT_NE(sector->RepoGroup, nullptr);
    EXPECT_EQ(sector->RepoGroup->GID, 103u);
    EXPECT_EQ(sector->RepoGroup->WndType(), wtRepoInfo);
    EXPECT_EQ(sector->FullNameEng, "Main shares sector");
    EXPECT_EQ(sector->ShortName, "MAIN");
    EXPECT_EQ(sector->ClearingWay, 1);
    EXPECT_EQ(sector->SecurityChar, 1);
    EXPECT_EQ(sector->AccCode, "M");
    EXPECT_EQ(sector->OrdWait, 30u);
    EXPECT_EQ(sector->Nmax, 120u);
    EXPECT_EQ(sector->RepoRestrict, 365u);
    EXPECT_EQ(sector->RandomFrank, 45u);
    EXPECT_EQ(sector->StopStock, 1);
    EXPECT_EQ(sector->StopStockPers, 15u);
    EXPECT_EQ(sector->FrankPers, 20u);
    EXPECT_EQ(sector->AuctPers, 10u);
    EXPECT_EQ(sector->TimeOut, 5u);
    EXPECT_EQ(sector->specType, 2);
    // This has to be a reference: the checks after the change letter read the sector's new
    // parameters through it, where a copy would still hold the old ones.
    const TTradeParams& p = sector->Params;
    EXPECT_EQ(p.ContrCurrId, 1010u);
    EXPECT_EQ(p.Lot, 10u);
    EXPECT_EQ(p.PriceZoom, 100u);
    EXPECT_EQ(p.PriceCalcWay, 3);
    EXPECT_EQ(p.PriceCalcWay0, 1);
    EXPECT_EQ(p.Nmin, 2u);
    EXPECT_EQ(p.OrderKinds, (std::array<char, 7>{1, 1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(p.MaxOrderVolume, 1000000u);
    EXPECT_EQ(p.VisualPrecision, 2);
    EXPECT_DOUBLE_EQ(p.PriceStep, 0.01);
    EXPECT_DOUBLE_EQ(p.CalcPriceDispPerc, 15.5);
    EXPECT_DOUBLE_EQ(p.LastDealPriceDispPerc, 10.25);
    EXPECT_EQ(p.OpenPosLimitPerc, 25);
    EXPECT_EQ(p.NoLimOpenPosMax, 50000u);
    EXPECT_DOUBLE_EQ(p.SwiftDiv, 1);
    EXPECT_DOUBLE_EQ(p.CmsnAddBrPerc, 0.015);
    EXPECT_DOUBLE_EQ(p.SpreadAll, 12.5);
    EXPECT_DOUBLE_EQ(p.SpreadOne, 25);
    EXPECT_EQ(p.CrossGroup, 1);
    EXPECT_EQ(p.CrossCurrId, 1011u);
    EXPECT_EQ(p.Basis(), dcActualActual);
    EXPECT_EQ(p.VolContrExists, 1);
    EXPECT_EQ(p.MarketGroupI, 7u);
    EXPECT_EQ(p.ForcedCloseTime, 1056256);
    EXPECT_EQ(p.MarzhEnbd, 1);
    EXPECT_EQ(p.Participants30, 42u);

    Apply("object_sector_change");
    EXPECT_EQ(sector->Command, 8);
    EXPECT_EQ(sector->Blocked, 1);
    EXPECT_EQ(p.OrderKinds, (std::array<char, 7>{1, 0, 1, 1, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(p.PriceStep, 0.05);
    // -1 is also what a newly made TTradeParams holds, so a letter can return the field to its
    // starting value. The lot, which this letter does not carry, stays at 10.
    EXPECT_EQ(p.ForcedCloseTime, -1);
    EXPECT_EQ(p.Participants30, 43u);
    EXPECT_EQ(p.Lot, 10u);
}

TEST_F(Owners, GoldenGroupLettersAndTheCodeShownSigned) {
    LoadTree();
    EXPECT_EQ(group->Parent(), sector);
    EXPECT_EQ(group->ChildGroup->WndType(), wtInstruments);
    EXPECT_EQ(group->FullNameRus, "Первый класс ликвидности");
    EXPECT_EQ(group->MarketGroup, 4u);
    EXPECT_EQ(group->ChkObj, 1);
    EXPECT_EQ(group->Category1, 1);
    EXPECT_EQ(group->StopCat1, 30u);
    // 129 does not fit a signed char and would compare as -127 where plain char is signed; the
    // cast makes the check the same on either kind of platform.
    EXPECT_EQ(static_cast<unsigned char>(group->ServerByte), 129);
    EXPECT_EQ(group->tplus_sec, 2);
    // The code is a signed byte, in its column as in its edit.
    EXPECT_EQ(group->FindCol(4)->Text(), "-3");
    // The counter may already have moved while the tree was loading, so the test compares against
    // its value here: one group change must cause exactly one rebuild.
    const int rebuilds = host.valuationRebuilds;
    Apply("object_group_change");
    EXPECT_EQ(group->ShortName, "A2");
    // 200 would come out as -56 if it were read as a signed byte, unlike the group's code, which
    // is meant to be shown signed.
    EXPECT_EQ(group->tplus_sec, 200);
    EXPECT_EQ(host.valuationRebuilds, rebuilds + 1);
}

TEST_F(Owners, ColumnsOfEachLevelAndTheParentLinks) {
    LoadTree();
    EXPECT_EQ(Columns(*market), (std::vector<std::string>{"2", "13", "4"}));
    EXPECT_EQ(Columns(*sector), (std::vector<std::string>{"2", "13", "6", "58"}));
    EXPECT_EQ(Columns(*group), (std::vector<std::string>{"2", "13", "7", "4"}));
    // The link columns show the short name of the direct parent: column 6 of the sector names the
    // market, column 7 of the group names the sector.
    EXPECT_EQ(sector->FindCol(6)->Text(), "SHARES");
    EXPECT_EQ(group->FindCol(7)->Text(), "MAIN");
    // The cell holds one space, not an empty text, until the change letter arrives; that letter
    // sets Blocked to 1 and Command to 8.
    EXPECT_EQ(sector->FindCol(58)->Text(), " ");
    Apply("object_sector_change");
    EXPECT_EQ(sector->FindCol(58)->Text(), "X");
    // The language is looked at when a text is asked for, so switching this global changes the
    // names at once without a new letter. It is put back to 1 before the last check.
    LangRus = 0;
    EXPECT_EQ(market->FindCol(13)->Text(), "Shares market");
    EXPECT_EQ(market->FullName(), "Shares market");
    LangRus = 1;
    EXPECT_EQ(market->FullName(), "Рынок акций");
}

TEST_F(Owners, BelongsToItsOwnAndEveryOwnersGroup) {
    LoadTree();
    TGroup* other = AddGroup(2001, "B");
    // The group sits in 102, its sector in 101 and its market in 2, and all three count. 103 hangs
    // under the same sector but is not on that path, and a market does not belong to 101, which
    // lies below it.
    for (std::uint32_t gid : {102u, 101u, 2u}) EXPECT_TRUE(group->BelongsTo(gid)) << gid;
    EXPECT_FALSE(group->BelongsTo(103));
    EXPECT_TRUE(other->BelongsTo(2));
    EXPECT_TRUE(market->BelongsTo(2));
    EXPECT_FALSE(market->BelongsTo(101));
}

// ActiveChildren counts direct children only. The first group brings sector and market to 1 each;
// the second brings the sector to 2 but leaves the market at 1, because the sector was already
// selected. Deselecting runs back the same way: the parents fall only when the sector's count
// reaches 0.
TEST_F(Owners, SelectingAGroupSelectsItsSectorAndMarketOnce) {
    LoadTree();
    TGroup* other = AddGroup(2001, "B");
    group->SetActive(true);
    EXPECT_TRUE(sector->IsActive());
    EXPECT_TRUE(market->IsActive());
    EXPECT_EQ(sector->ActiveChildren, 1);
    EXPECT_EQ(market->ActiveChildren, 1);
    other->SetActive(true);
    EXPECT_EQ(sector->ActiveChildren, 2);
    EXPECT_EQ(market->ActiveChildren, 1);

    // Again: no count moves, no notice; the market still refreshes.
    const auto notices = main.actions.size();
    // Cleared so that the list holds only what the next call asks for.
    protocol.refreshed.clear();
    market->SetActive(true);
    EXPECT_EQ(main.actions.size(), notices);
    EXPECT_EQ(market->ActiveChildren, 1);
    EXPECT_EQ(protocol.refreshed, (std::vector<std::uint32_t>{101}));

    group->SetActive(false);
    EXPECT_TRUE(sector->IsActive());
    other->SetActive(false);
    EXPECT_FALSE(sector->IsActive());
    EXPECT_FALSE(market->IsActive());
    EXPECT_EQ(market->ActiveChildren, 0);
    EXPECT_EQ(group->RowColor(), 0xC0C0C0u);
}

TEST_F(Owners, ActivationRefreshesTheRightSubGroups) {
    LoadTree();
    // An active sector refreshes its whole chain (groups and repo), an
    // inactive one only its groups; a group always all of its own.
    group->SetActive(true);
    protocol.refreshed.clear();
    sector->RefreshSubGroups();
    EXPECT_EQ(protocol.refreshed, (std::vector<std::uint32_t>{102, 103}));
    // This was the only selected group, so the sector is deselected along with it, which is what
    // switches the next refresh to the groups alone.
    group->SetActive(false);
    protocol.refreshed.clear();
    sector->RefreshSubGroups();
    EXPECT_EQ(protocol.refreshed, (std::vector<std::uint32_t>{102}));
    protocol.refreshed.clear();
    group->RefreshSubGroups();
    EXPECT_EQ(protocol.refreshed, (std::vector<std::uint32_t>{104}));
}

TEST_F(Owners, ADeletedActiveChildLeavesItsParentsCount) {
    LoadTree();
    TGroup* other = AddGroup(2001, "B");
    group->SetActive(true);
    other->SetActive(true);
    ASSERT_EQ(sector->ActiveChildren, 2);
    // The deleted group was still selected, so its removal must take the sector from 2 to 1. Were
    // the count left at 2, deselecting the remaining group would stop at 1 and the sector would
    // stay selected with no selected child. The pointer to the deleted group is not used again.
    sector->ChildGroup->DeleteById(2001, true);
    EXPECT_EQ(sector->ActiveChildren, 1);
    group->SetActive(false);
    EXPECT_FALSE(sector->IsActive()) << "the last active child deselects its parent";
}

TEST_F(Owners, SelectingATreeWithoutInstrumentsSelectsNothing) {
    LoadTree();
    AddGroup(2001, "B");
    // The select command goes by instruments, and none has been loaded here. SetActive differs: in
    // the tests above it selects these same groups directly, empty or not.
    market->DoAction(1);
    EXPECT_FALSE(group->IsActive());
    EXPECT_FALSE(market->IsActive());
    EXPECT_EQ(sector->ActiveChildren, 0);
}

TEST_F(Owners, DefaultActionShowsTheChildWindow) {
    LoadTree();
    EXPECT_EQ(sector->DefaultActionCaption(), ShortTitle(wtGroups));
    sector->DefaultAction();
    ASSERT_EQ(main.shown.size(), 1u);
    // The window is asked for by its type together with the number of the group it is to show,
    // here the sector's groups in 102.
    EXPECT_EQ(main.shown[0], (std::pair<int, std::uint32_t>{wtGroups, 102}));
    TMarket& proto = static_cast<TMarket&>(*TItemReg::Prototype(TMarket::Type));
    EXPECT_FALSE(proto.DefaultActionCaption());
}

TEST_F(Owners, MarketKind) {
    LoadTree();
    struct Case {
        char stock, futures;
        int kind;
    };
    // The futures flag wins over the stock flag: 1 and 1 give kind 2, not 1. The casts to int make
    // a failure print digits in place of control characters.
    for (Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{1, 1, 2}}) {
        market->Stock = c.stock;
        market->FuturesChk = c.futures;
        EXPECT_EQ(market->Kind(), c.kind) << int(c.stock) << int(c.futures);
    }
}

// Which commands each user sees on each level; a blocked sector offers no
// command of its own.
struct Offer {
    // One row of the table: who the user is, whether the sector is blocked, the command's number,
    // and on which of the three levels that number must have a caption.
    std::uint8_t user;
    bool blocked;
    int n;
    bool market, sector, group;
};

class OwnerOffers : public Owners, public ::testing::WithParamInterface<Offer> {};

TEST_P(OwnerOffers, FollowTheUserAndTheBlock) {
    const Offer& o = GetParam();
    LoadTree();
    // Only the sector is blocked. For root, command 3 then disappears from the sector while the
    // market above still offers it.
    sector->Blocked = o.blocked;
    AsUser user(o.user);
    EXPECT_EQ(market->ActName(o.n).has_value(), o.market);
    EXPECT_EQ(sector->ActName(o.n).has_value(), o.sector);
    EXPECT_EQ(group->ActName(o.n).has_value(), o.group);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, OwnerOffers,
    ::testing::Values(Offer{utTrader, false, 1, true, true, true}, Offer{utTrader, false, 2, true, true, true},
                      Offer{utTrader, false, 5, false, false, false}, Offer{utOperator, false, 5, true, true, false},
                      Offer{utRoot, false, 5, true, true, false}, Offer{utTrader, false, 3, false, false, false},
                      Offer{utOperator, false, 3, true, true, false}, Offer{utRoot, true, 3, true, false, false},
                      Offer{utRoot, true, 11, false, false, false}, Offer{utRoot, false, 11, false, true, false},
                      Offer{utRoot, false, 12, false, false, false}, Offer{utAdmin, false, 9, false, false, false}));

// The number a command has in the menu is not the value sent: the sector's command 4 sends 9, and
// command 3 sends 6 from a market but 8 from a sector.
struct Command {
    bool sector;
    int n;
    const char* caption;  // Russian
    char value;
};

class OwnerCommands : public Owners, public ::testing::WithParamInterface<Command> {};

TEST_P(OwnerCommands, SendTheCommandValueUnderItsBitAlone) {
    const Command& c = GetParam();
    LoadTree();
    AsUser user(utOperator);
    boxes.answers = {IDYES};
    // The two branches are pointers to sibling classes with no common type of their own, so one of
    // them has to be cast to the base for the expression to compile.
    TInstrOwner* owner = c.sector ? static_cast<TInstrOwner*>(sector) : market;
    EXPECT_EQ(owner->ActName(c.n), c.caption);
    owner->DoAction(c.n);
    ASSERT_EQ(protocol.changes.size(), 1u);
    const auto& change = protocol.changes[0];
    EXPECT_EQ(change.objId, owner->ObjID);
    // Only the command's bit may be set; any further bit would mean that the request also carries
    // other fields of the item.
    EXPECT_EQ(change.bits, (std::vector<int>{c.sector ? TSector::CommandBit : TMarket::CommandBit}));
    // The mask, then the command as one char field.
    ASSERT_GE(change.body.size(), 2u);
    // The sizes are unsigned, so with fewer than two bytes this index would wrap round to a huge
    // number; the fatal check above rules that out.
    EXPECT_EQ(change.body[change.body.size() - 2], 1);
    EXPECT_EQ(change.body.back(), static_cast<std::uint8_t>(c.value));
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnerCommands,
                         ::testing::Values(Command{false, 3, "Очистить рынок", 6},
                                           Command{true, 3, "Приостановить сессии", 8},
                                           Command{true, 4, "Продолжить сессии", 9},
                                           Command{true, 6, "Очистить сектор", 6}, Command{true, 7, "Снять заявки", 7},
                                           Command{true, 8, "Закрытое размещение", 18},
                                           Command{true, 9, "Открыть торги (вторичное разм.)", 3},
                                           Command{true, 10, "Закрыть торги", 1},
                                           Command{true, 11, "Открыть торги (первичное разм.)", 27}));

TEST_F(Owners, CommandRequestsMatchTheGoldenFrames) {
    LoadTree();
    AsUser user(utRoot);
    market->DoAction(3);
    // The answer is set up only now, since the market's command before it is expected to go out
    // without one; the sector's command asks first.
    boxes.answers = {IDYES};
    sector->DoAction(3);
    ASSERT_EQ(protocol.changes.size(), 2u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_market_command"));
    EXPECT_EQ(protocol.changes[1].body, GoldenBody("request_sector_command"));
}

TEST_F(Owners, ARepeatedCommandIsSentAlthoughTheServerEchoedIt) {
    LoadTree();
    AsUser user(utRoot);
    // A request built from the difference between old and new values would be empty here, because
    // Command already holds 6. The expected body is the same as for a market whose Command is
    // still 0.
    Apply("object_market_change");  // the server left command 6 in the market
    ASSERT_EQ(market->Command, 6);
    market->DoAction(3);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].body, GoldenBody("request_market_command"));
}

TEST_F(Owners, DecliningTheConfirmationSendsNothing) {
    LoadTree();
    AsUser user(utRoot);
    boxes.answers = {IDNO};
    sector->DoAction(4);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Продолжить сессии");
    // The second button of a Yes/No box is No, so pressing Enter without reading does not send the
    // command.
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(Owners, ASectorDeletedWhileItsConfirmationIsOpenSendsNothing) {
    LoadTree();
    AsUser user(utRoot);
    boxes.answers = {IDYES};
    // The callback runs while the box is open, so the sector is gone by the time DoAction
    // continues. Even after a Yes it must not send or touch the old object, and the test too
    // checks by number, not through its pointer.
    boxes.whileOpen = [&] { market->ChildGroup->DeleteById(1002, true); };
    sector->DoAction(3);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(FindItem(wtSectors, 1002), nullptr);
}

TEST_F(Owners, ASectorBlockedWhileItsConfirmationIsOpenStillSendsTheConfirmedCommand) {
    LoadTree();
    AsUser user(utRoot);
    boxes.answers = {IDYES};
    // Whether the command is offered is settled before the question, not after the answer, so a
    // block arriving in between does not stop it. The same letter also leaves Command at 8, the
    // very value being sent, and the request must still go out.
    boxes.whileOpen = [&] { Apply("object_sector_change"); };
    sector->DoAction(3);
    ASSERT_EQ(sector->Blocked, 1);
    ASSERT_FALSE(sector->ActName(3));  // a new command would not be offered now
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, sector->ObjID);
    EXPECT_EQ(protocol.changes[0].body.back(), 8);
}

TEST_F(Owners, DialogsOpenForTheItemOrANewOneOfItsType) {
    LoadTree();
    AsUser user(utRoot);
    sector->Properties();
    // A new item is opened with object number 0 and the type of the item it was asked from, which
    // is how it differs from the sector's properties above.
    market->AddItem();
    // Nothing may open here: the count of three below covers the sector, the new market and the
    // market's rights.
    group->DoAction(5);  // groups have no rights
    market->DoAction(5);
    ASSERT_EQ(dialogs.opened.size(), 3u);
    EXPECT_EQ(dialogs.opened[0].dialog, "instr");
    EXPECT_EQ(dialogs.opened[0].objId, 1002u);
    EXPECT_EQ(dialogs.opened[1].objId, 0u);
    EXPECT_EQ(dialogs.opened[1].type, TMarket::Type);
    EXPECT_EQ(dialogs.opened[2].dialog, "rights");
}

TEST_F(Owners, TradeAccountsOfAFirm) {
    LoadTree();
    TFirmTrdAccIter it;
    EXPECT_FALSE(sector->NextFirmTrdAcc(it)) << "no accounts loaded";
    // Without the group of trade accounts there is nothing to count: the
    // walk raises, as counting a missing group does everywhere.
    FreeRoot(19);
    // A fresh iterator, so that the check after the exception shows that the failed walk left it
    // at its start.
    TFirmTrdAccIter none;
    try {
        sector->NextFirmTrdAcc(none);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong this in TItemGroup::GetCount()");
    }
    EXPECT_EQ(none.current, nullptr);
}

TEST_F(Owners, PriceVolumeCountsZeroAtomAndZoomAsOne) {
    TTradeParams p;
    // The volume is price times quantity times Atom divided by PriceZoom. With both at zero,
    // counted as one, 2.5 * 10 gives 25; with 10 and 100 it is 25 * 10 / 100 = 2.5.
    EXPECT_DOUBLE_EQ(p.PriceVolume(2.5, 10), 25.0);
    p.Atom = 10;
    p.PriceZoom = 100;
    EXPECT_DOUBLE_EQ(p.PriceVolume(2.5, 10), 2.5);
    EXPECT_EQ(p.ForcedCloseTime, -1);
}

// Worked in doubles the product rounds step by step to 70800.165000000008,
// which shows as 70 800.17; the volume is 70800.164999999994.
TEST_F(Owners, PriceVolumeIsWorkedInExtendedPrecision) {
    TTradeParams p;
    p.Atom = 40;
    p.PriceZoom = 52;
    const double volume = p.PriceVolume(4.4265, 20793);
    // The comparison is exact on purpose: the two results named above are neighbouring doubles,
    // and EXPECT_DOUBLE_EQ, which allows four steps of difference, would accept either.
    EXPECT_EQ(volume, 70800.164999999994);
    EXPECT_EQ(FloatToSpacedText(volume, 2), "70 800.16");
    // A negative quantity must give the exact mirror image, so rounding may not lean to one side.
    EXPECT_EQ(p.PriceVolume(4.4265, -20793), -70800.164999999994);
}

}  // namespace
}  // namespace markettest
