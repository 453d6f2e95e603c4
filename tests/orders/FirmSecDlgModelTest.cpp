// The firm-and-sector picker's model (every firm and sector listed, the
// given ones preselected, OK only with a row of each, a chosen item gone
// meanwhile) and the direct quotes command's choice of firm and sector by
// user kind, sender, current sector and the picker's answer.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "orders/model/FirmSecDlgModel.h"
#include "tests/orders/QuoteEntry.h"

namespace entrytest {
namespace {

// Plays the user against TFirmSecDlgModel and DirQuotFirmAndSector through a scripted view. A test
// queues steps with Answer, then calls ShowModal directly or by way of the command; the model
// calls Exec, which notes the selected rows, applies one step to the model's own lists and returns
// a result, 1 for OK and 2 for cancel. Afterwards the test compares the choice, the message boxes
// and the noted rows. Steps have to be queued before the modal call, since Exec cancels as soon as
// the queue is empty.
constexpr std::uint32_t EqSector = 110;

//! The picker's form as a script: each Exec lets the user select rows
//! (by name, "" none) and answers a result; with no step left it cancels.
class FakePicker final : public IFirmSecDlgView {
public:
    struct Step {
        // The defaulted last argument lets most steps be written as three values; meanwhile is
        // then empty and Exec skips it.
        Step(const char* f, const char* s, int r, std::function<void()> m = {})
            : firm(f), sector(s), result(r), meanwhile(std::move(m)) {}
        const char* firm;  // nullptr: the row stays as shown
        const char* sector;
        int result;
        std::function<void()> meanwhile;
    };
    int Exec() override {
        // Noted before the step is applied, so shown holds what the model selected, not what the
        // user picks. It is noted even when no step is left, so its size counts the showings.
        shown.push_back({Selected(model->Firms()), Selected(model->Sectors())});
        // Without this a model that keeps showing the picker after a refused OK would never come
        // back.
        if (steps.empty()) return 2;
        // A copy, because pop_front destroys the queued element while its names and callback are
        // still needed.
        const Step step = steps.front();
        steps.pop_front();
        if (step.firm) Select(model->Firms(), step.firm);
        if (step.sector) Select(model->Sectors(), step.sector);
        // Runs after the rows are picked and before the result is returned, so a deletion here
        // falls between the user's choice and the model's handling of OK.
        if (step.meanwhile) step.meanwhile();
        return step.result;
    }
    void Focus(const std::string& name) override { focus.push_back(name); }

    static std::string Selected(const TFirmSecDlgModel::TPickList& list) {
        // A selection of -1 reads as "". An index past the names throws from at() instead of
        // reading outside the list.
        return list.selected < 0 ? "" : list.names.at(static_cast<std::size_t>(list.selected));
    }
    static void Select(TFirmSecDlgModel::TPickList& list, const std::string& name) {
        // Starting from -1 means a name not in the list, such as "", leaves no row selected
        // instead of the previous one.
        list.selected = -1;
        for (std::size_t i = 0; i < list.names.size(); ++i)
            if (list.names[i] == name) list.selected = static_cast<int>(i);
    }

    // Not owned. SetUp sets it, and Exec uses it without a null check.
    TFirmSecDlgModel* model = nullptr;
    std::deque<Step> steps;
    //! The selected firm and sector as each Exec found them.
    std::vector<std::pair<std::string, std::string>> shown;
    std::vector<std::string> focus;
};

class FirmSecPicker : public QuoteEntry {
protected:
    void SetUp() override {
        QuoteEntry::SetUp();
        // The view needs the model to reach its lists and the model needs the view to be shown, so
        // both links have to be in place before the first ShowModal.
        view.model = &picker;
        picker.SetView(&view);
    }
    void Answer(FakePicker::Step step) { view.steps.push_back(std::move(step)); }

    TFirmSecDlgModel picker;
    FakePicker view;
};

TEST_F(FirmSecPicker, ListsEveryFirmAndSectorWithTheGivenOnesSelected) {
    // Neither row is touched, so the firm and sector read back below come from the preselection
    // alone.
    Answer({nullptr, nullptr, 1});
    EXPECT_EQ(picker.ShowModal(Beta, BondSector), 1);
    EXPECT_EQ(picker.Firms().names, (std::vector<std::string>{"ALFA", "BETA"}));
    EXPECT_EQ(picker.Firms().items, (std::vector<std::uint32_t>{Alfa, Beta}));
    // Only the number of sectors is checked, which leaves their order open here.
    ASSERT_EQ(picker.Sectors().items.size(), 2u);
    EXPECT_EQ(view.shown, (std::vector<std::pair<std::string, std::string>>{{"BETA", "DEBT"}}));
    EXPECT_EQ(picker.Firm(), Beta);
    EXPECT_EQ(picker.Sector(), BondSector);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FirmSecPicker, APreselectionNotInItsListSelectsNoRow) {
    Answer({nullptr, nullptr, 2});
    // 4242 is no firm's id and 0 is no sector's. Both lists have to stay at -1 and not fall back
    // to their first row.
    EXPECT_EQ(picker.ShowModal(4242, 0), 2);
    EXPECT_EQ(view.shown, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
}

// OK with a list left without a selected row asks for it and shows the
// picker again, the list box made the active control.
struct MissingCase {
    const char* name;
    std::uint32_t firm, sector;
    const char* text;
    const char* focus;
};

class PickerMissingRow : public FirmSecPicker, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PickerMissingRow, AsksForItAndShowsThePickerAgain) {
    const MissingCase& c = GetParam();
    Answer({nullptr, nullptr, 1});
    Answer({"BETA", "EQ", 1});
    EXPECT_EQ(picker.ShowModal(c.firm, c.sector), 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.text}));
    EXPECT_EQ(view.focus, (std::vector<std::string>{c.focus}));
    EXPECT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(picker.Firm(), Beta);
    EXPECT_EQ(picker.Sector(), EqSector);
}

// In the last case both rows are missing but one box is expected: the firm is checked first and
// the sector is not reported in the same round.
INSTANTIATE_TEST_SUITE_P(
    Picker, PickerMissingRow,
    ::testing::Values(MissingCase{"NoFirm", 0, EqSector, "Select a firm, please!", "FListBox"},
                      MissingCase{"NoSector", Alfa, 0, "Select a sector, please!", "SListBox"},
                      MissingCase{"NeitherAsksForTheFirmFirst", 0, 0, "Select a firm, please!", "FListBox"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmSecPicker, CancelKeepsTheLastChoice) {
    Answer({"ALFA", "DEBT", 1});
    ASSERT_EQ(picker.ShowModal(0, 0), 1);
    // The rows do move to BETA and EQ before the cancel. Firm() and Sector() still give the
    // earlier pair, so they hold what the last OK took and do not follow the rows.
    Answer({"BETA", "EQ", 2});
    EXPECT_EQ(picker.ShowModal(0, 0), 2);
    EXPECT_EQ(picker.Firm(), Alfa);
    EXPECT_EQ(picker.Sector(), BondSector);
}

TEST_F(FirmSecPicker, NothingToChooseFromIsToldAndCountsAsCancelled) {
    EntryMarket::Delete(4, Alfa);
    EntryMarket::Delete(4, Beta);
    // The sectors are still there; an empty firm list is enough to end it. Exec is not called, and
    // the caller gets the same 2 as from a user's cancel.
    EXPECT_EQ(picker.ShowModal(0, EqSector), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No firms!"}));
    EXPECT_TRUE(view.shown.empty());
}

TEST_F(FirmSecPicker, AFirmGoneWhileThePickerWasOpenIsToldAndTheListsFilledAgain) {
    // BETA is deleted after its row was picked, so OK has to check that the item still exists and
    // not just that a row is selected.
    Answer({"BETA", "EQ", 1, [] { EntryMarket::Delete(4, Beta); }});
    // Only the firm is picked again; the sector's nullptr relies on EQ having survived the refill.
    Answer({"ALFA", nullptr, 1});
    EXPECT_EQ(picker.ShowModal(0, 0), 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(821)}));
    EXPECT_EQ(picker.Firms().names, (std::vector<std::string>{"ALFA"}));
    // The sector chosen stays selected; the firm gone left no row.
    EXPECT_EQ(view.shown.back(), (std::pair<std::string, std::string>{"", "EQ"}));
    EXPECT_EQ(picker.Firm(), Alfa);
    EXPECT_EQ(picker.Sector(), EqSector);
}

TEST_F(FirmSecPicker, TheItemOfAListWithoutASelectedRowRaises) {
    // selected is not set before the first call, so the test also relies on a new list having no
    // selected row.
    TFirmSecDlgModel::TPickList list;
    list.items = {Alfa};
    list.names = {"ALFA"};
    try {
        TFirmSecDlgModel::Item(list);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No selected items in TFirmSecDlg::Item()");
    }
    list.selected = 0;
    EXPECT_EQ(TFirmSecDlgModel::Item(list), Alfa);
}

// ---- the direct quotes command's firm and sector

struct CommandCase {
    const char* name;
    TUserType kind;
    bool fromDialog;
    // childFirm counts only together with fromDialog: RootFromTheMenuIsAskedForTheFirm passes Beta
    // without it and the picker still comes up with no firm. A trader gets ownFirm either way.
    std::uint32_t childFirm, ownFirm, sector;
    std::vector<FakePicker::Step> answers;
    //! The picker's preselections as it came up ("-" not shown).
    const char* shownFirm;
    const char* shownSector;
    std::uint32_t openFirm, openSector;  // what opens; 0 nothing
};

class DirQuotCommand : public FirmSecPicker, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(DirQuotCommand, OpensTheQuotesOfAFirmAndASectorOrNothing) {
    const CommandCase& c = GetParam();
    for (const FakePicker::Step& step : c.answers) Answer(step);
    TDirQuotCmdFacts facts;
    facts.userKind = c.kind;
    facts.fromDirQuotDlg = c.fromDialog;
    facts.childFirm = c.childFirm;
    facts.ownFirm = c.ownFirm;
    facts.sector = c.sector;
    // The picker is asked only when the firm or the sector is still unknown; otherwise the command
    // answers without a showing.
    const std::optional<TFirmAndSector> opened = DirQuotFirmAndSector(facts, picker);
    if (c.openFirm == 0) {
        EXPECT_FALSE(opened.has_value());
    } else {
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->firm, c.openFirm);
        EXPECT_EQ(opened->sector, c.openSector);
    }
    // "-" means the picker never came up, while "" means it came up with no row selected in that
    // list.
    if (std::string(c.shownFirm) == "-") {
        EXPECT_TRUE(view.shown.empty());
    } else {
        ASSERT_FALSE(view.shown.empty());
        // Only the first showing is compared. OperatorWhoLeavesTheFirmUnchosen presses OK without
        // a firm, is shown the picker again, and the empty script then cancels, so nothing opens.
        EXPECT_EQ(view.shown.front(), (std::pair<std::string, std::string>{c.shownFirm, c.shownSector}));
    }
}

// The user kind decides first: a trader is tied to the own firm, root and operator may choose, and
// the other kinds get nothing even with a firm and sector at hand, as BrokerGetsNothing shows. In
// TraderWithoutASectorIsAsked the picker comes up with ALFA and no sector, DEBT is picked, and
// Alfa with BondSector opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirQuotCommand,
    ::testing::Values(
        CommandCase{"TraderWithASector", utTrader, false, 0, Alfa, EqSector, {}, "-", "", Alfa, EqSector},
        CommandCase{"TraderFromTheDialogKeepsTheOwnFirm", utTrader, true, Beta, Alfa, EqSector, {}, "-", "", Alfa,
                    EqSector},
        CommandCase{"TraderWithoutASectorIsAsked", utTrader, false, 0, Alfa, 0, {{nullptr, "DEBT", 1}}, "ALFA", "",
                    Alfa, BondSector},
        CommandCase{"TraderWhoCancels", utTrader, false, 0, Alfa, 0, {{nullptr, "DEBT", 2}}, "ALFA", "", 0, 0},
        CommandCase{"TraderWithoutOwnFirmGetsNothing", utTrader, false, 0, 0, EqSector, {}, "-", "", 0, 0},
        CommandCase{"RootFromTheMenuIsAskedForTheFirm", utRoot, false, Beta, 0, EqSector, {{"BETA", nullptr, 1}}, "",
                    "EQ", Beta, EqSector},
        CommandCase{"RootFromTheDialogTakesTheWindowsFirm", utRoot, true, Beta, 0, EqSector, {}, "-", "", Beta,
                    EqSector},
        CommandCase{"OperatorFromTheDialogWithoutASector", utOperator, true, Beta, 0, 0, {{nullptr, "EQ", 1}}, "BETA",
                    "", Beta, EqSector},
        CommandCase{"OperatorFromTheDialogWithoutAFirm", utOperator, true, 0, 0, EqSector, {{"ALFA", nullptr, 1}}, "",
                    "EQ", Alfa, EqSector},
        CommandCase{"OperatorWhoLeavesTheFirmUnchosen", utOperator, false, 0, 0, EqSector, {{nullptr, nullptr, 1}}, "",
                    "EQ", 0, 0},
        CommandCase{"BrokerGetsNothing", utBroker, false, 0, Beta, EqSector, {}, "-", "", 0, 0},
        CommandCase{"InternetTraderGetsNothing", utItrader, true, Alfa, Alfa, EqSector, {}, "-", "", 0, 0},
        CommandCase{"ConfirmingUserGetsNothing", utConfirming, false, 0, 0, EqSector, {}, "-", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The own firm is that of the user's own item, found by the login nick,
// when it is a trader's item.
struct OwnFirmCase {
    const char* name;
    int type;  // the user item's class
    std::uint32_t firm;
    const char* nick;
    std::uint32_t own;
};

class OwnTraderFirmCase : public FirmSecPicker, public ::testing::WithParamInterface<OwnFirmCase> {};

TEST_P(OwnTraderFirmCase, IsTheFirmOfTheUsersOwnTraderItem) {
    const OwnFirmCase& c = GetParam();
    market->protocol->State().LoginNick = "trader";
    // A zero firm leaves FirmId out of the item altogether, so those cases cover an absent field.
    if (c.firm)
        EntryMarket::Create(5, 901, c.type, {{"NickName", c.nick}, {"FirmId", c.firm}});
    else
        EntryMarket::Create(5, 901, c.type, {{"NickName", c.nick}});
    EXPECT_EQ(OwnTraderFirm(), c.own);
}

// Types 7 and 88 both count as a trader's item. Firm 4242 is not held, and the answer is 0 and not
// 4242, so the id is checked against the firms. The nick "trader2" shows that sharing the first
// letters with the login nick is not enough.
INSTANTIATE_TEST_SUITE_P(
    Users, OwnTraderFirmCase,
    ::testing::Values(OwnFirmCase{"Trader", 7, Beta, "trader", Beta},
                      OwnFirmCase{"Broker", 88, Beta, "trader", Beta},
                      OwnFirmCase{"TraderWithoutFirm", 7, 0, "trader", 0},
                      OwnFirmCase{"TraderOfAFirmNotHeld", 7, 4242, "trader", 0},
                      OwnFirmCase{"AnotherUsersItem", 7, Beta, "trader2", 0},
                      OwnFirmCase{"NotATradersItem", 6, 0, "trader", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace entrytest
