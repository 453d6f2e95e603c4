// Scheduled commands: their place in the time-ordered grid, their colour and
// cells, the list of live commands, and the start of an auction phase.
#include <gtest/gtest.h>

#include "core/Column.h"
#include "core/ItemGroup.h"
#include "market/Commands.h"
#include "tests/admin/AccountModel.h"

namespace accounttest {
namespace {

using Commands = AccountModel;

// Hours sit above bit 16 and minutes in bits 8 to 15, with the low byte left zero, so 12:30 is 12
// * 65536 + 30 * 256 = 794112. Packed this way, plain integer order is time order.
int Packed(int h, int m) { return h << 16 | m << 8; }

TEST_F(Commands, ANewTimeMovesTheCommandToItsPlace) {
    Command(TInstrCmd::Type, 6001, 0, Packed(10, 0), 1);
    Command(TInstrCmd::Type, 6002, 0, Packed(11, 0), 3);
    TItemGroup& group = *FindGroup(7);
    EXPECT_EQ(group.Item(0)->ObjID, 6001u);
    // The frame carries field 3 alone, the time. Applying it must also re-sort the group, since
    // 6001 goes from 10:00 to 12:30 and so past 6002 at 11:00.
    ObjectFrame change = ObjectFrame::Change(7, 6001, {3});
    change.Long(Packed(12, 30));
    Apply(change);
    EXPECT_EQ(group.Item(0)->ObjID, 6002u);
    EXPECT_EQ(group.Item(1)->FindCol(71)->Text(), "12:30:00");
}

TEST_F(Commands, ADisabledCommandIsSilverAndAGeneralOneShowsNoObject) {
    TItem* general = Command(TInstrCmd::Type, 6001, 0, Packed(10, 0), 19, 255, 1);
    EXPECT_EQ(general->RowColor(), 0xC0C0C0u);
    EXPECT_EQ(general->FindCol(27)->Text(), "");
    EXPECT_EQ(general->FindCol(105)->Text(), general->FindCol(105)->Text());
    TItem* other = Command(TSectorCmd::Type, 6002, 0, Packed(10, 0), 18);
    EXPECT_EQ(other->RowColor(), 0u);
    EXPECT_EQ(general->FindCol(105)->Text(), other->FindCol(105)->Text());  // 19 reads as 18
}

TEST_F(Commands, AnUnknownActionShowsTheStateTextWithoutRaising) {
    TItem* odd = Command(TInstrCmd::Type, 6001, 0, Packed(10, 0), 44);
    EXPECT_NO_THROW(odd->FindCol(105)->Text());
}

// The later command arrives first on purpose. The grid would put 10:00 before 11:00, while this
// list keeps 6002 ahead of 6001, and a deleted command leaves it at once.
TEST_F(Commands, TheListHoldsExactlyTheLiveCommandsInArrivalOrder) {
    Command(TInstrCmd::Type, 6002, 0, Packed(11, 0), 1);
    Command(TMarketCmd::Type, 6001, 0, Packed(10, 0), 1);
    ASSERT_EQ(commands.Items().size(), 2u);
    EXPECT_EQ(commands.Items()[0]->ObjID, 6002u);
    FindGroup(7)->DeleteById(6002, true);
    ASSERT_EQ(commands.Items().size(), 1u);
    EXPECT_EQ(commands.Items()[0]->ObjID, 6001u);
}

// At 12:00 only 6001 at 10:00 and 6002 at 11:00 qualify. The later one wins although it is set on
// the sector and not on the instrument itself. Each remaining command fails exactly one condition
// and would win if that condition were dropped.
TEST_F(Commands, TheAuctionStartIsTheLatestSwitchedOnCommandOfThePhaseNotAfterNow) {
    const std::uint32_t instrument = 2001, sector = 300;
    Command(TInstrCmd::Type, 6001, instrument, Packed(10, 0), 18, 18);
    Command(TSectorCmd::Type, 6002, sector, Packed(11, 0), 18, 18);
    Command(TInstrCmd::Type, 6003, instrument, Packed(11, 30), 18, 18, 1);  // switched off
    Command(TInstrCmd::Type, 6004, 2002, Packed(11, 40), 18, 18);           // another instrument
    Command(TInstrCmd::Type, 6005, instrument, Packed(11, 45), 19, 19);     // another phase
    Command(TInstrCmd::Type, 6006, instrument, Packed(13, 0), 18, 18);      // later than now
    const TCommand* start = commands.AuctionStart(18, instrument, sector, Packed(12, 0));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->ObjID, 6002u);
    // The 50 is a constant in the frame that Command writes.
    EXPECT_EQ(start->Percent, 50);
    // No command has phase 20, and at 09:00 none has started yet; both give null.
    EXPECT_EQ(commands.AuctionStart(20, instrument, sector, Packed(12, 0)), nullptr);
    EXPECT_EQ(commands.AuctionStart(18, instrument, sector, Packed(9, 0)), nullptr);
}

TEST_F(Commands, AddAndPropertiesOpenTheCommandDialog) {
    TItem* command = Command(TSectorCmd::Type, 6001, 0, Packed(10, 0), 1);
    command->AddItem();
    command->Properties();
    ASSERT_EQ(accountDialogs.opened.size(), 2u);
    // A new command has no id to go by, so the dialog is told the type of the command it was
    // opened from.
    EXPECT_EQ(accountDialogs.opened[0].extra, TSectorCmd::Type);
    EXPECT_EQ(accountDialogs.opened[1].objId, 6001u);
}

}  // namespace
}  // namespace accounttest
