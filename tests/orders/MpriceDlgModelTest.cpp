// The valuation group dialog's model over the real protocol: a new group's
// create request and a group's change as the frames carry them, the groups
// listed by the chosen sector, the refusals at OK (no sector, a number that
// is none, a discount above 100 %), Add after Properties, an untouched OK,
// Cancel and a group gone while the form was up.
#include "orders/model/MpriceDlgModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Valuation.h"
#include "sim/engine/Wire.h"
#include "tests/orders/DirectEntry.h"
#include "tests/orders/RepoMarket.h"
#include "tests/support/MpriceView.h"
#include "tests/support/SessionState.h"

namespace entrytest {
namespace {

// Runs TMpriceDlgModel with a scripted view and judges it by the frames it sends. A step pairs a
// callback that plays the user with the result the form then gives, 1 for OK and 2 for cancel.
// Tests queue steps, call ShowModal with a group for Properties or nullptr for a new one, and then
// call TakeFrames to decode what went out. The model and its edits live through a whole test, so a
// second ShowModal can start from what the first one left.
constexpr std::uint32_t Sector = 110, Group = 120, AutoRepoSector = 310, RepoGroup = 320;

using testenv::ScriptedMpriceView;

class MpriceModel : public EntryModel {
protected:
    void SetUp() override {
        EntryModel::SetUp();
        testenv::SetUserType(utOperator);
        CreateRepoMarkets(100.0);
        // A second group beside G1 in sector EQ, so that the group list and a change of group have
        // something to tell apart.
        Create(SectorGroup, 130, 46, {{"Name", "G2"}, {"ChildGroup", 131}});
        // Item 400 opens child group 401, which holds sector 410 of the next line. Nothing is
        // created in that sector's own child group 411, which makes it the sector without groups.
        Create(2, 400, 17, {{"Name", "EMPTY"}, {"ChildGroup", 401}});
        Create(401, 410, 15, {{"Name", "NOGROUPS"}, {"ChildGroup", 411}});
    }

    //! What the user types into the edits, by their names.
    void Type(const std::map<std::string, std::string>& texts) {
        const TMpriceDlgBinding& b = model.Binding();
        const std::map<std::string, ITextCtl*> edits = {
            {"NGroup", b.NGroup},       {"Ndays", b.Ndays},         {"Nyield", b.Nyield},
            {"Ndiskont1", b.Ndiskont1}, {"Ndiskont2", b.Ndiskont2}, {"Ndiskont3", b.Ndiskont3},
            {"Rdays", b.Rdays},         {"KoefA", b.KoefA},         {"KoefB", b.KoefB}};
        // at() throws on a name that is not in the map, so a misspelt edit fails the test instead
        // of typing nothing.
        for (const auto& [name, text] : texts) edits.at(name)->SetText(text);
    }
    //! A whole new group's values, chosen in sector AUTOREPO, group REPO-GS.
    void TypeGroup() {
        // The blank in "1 000.5" is deliberate: it has to be skipped and the number sent as
        // 1000.5.
        Type({{"NGroup", "3"}, {"Ndays", "365"}, {"Nyield", "12.5"}, {"Ndiskont1", "2"}, {"Ndiskont2", "3"},
              {"Ndiskont3", "4"}, {"Rdays", "2"}, {"KoefA", "-0.25"}, {"KoefB", "1 000.5"}});
        model.Binding().Nway->SetItemIndex(1);
        Pick("AUTOREPO", "REPO-GS");
    }
    void Pick(const std::string& sector, const std::string& group) {
        view.Choose("SListBox", sector);
        // Tells the model of the new sector so that it lists that sector's groups. The group can
        // be chosen only after this, because until then the list holds the previous sector's.
        model.SectorChosen(view.Selected("SListBox"));
        view.Choose("GListBox", group);
    }
    TMprice* AGroup() {
        // The sector and group are EQ and G1 from SetUp. KoefA and KoefB are left out. The cast
        // gives null if the created item is not a TMprice, and ShowModal would then take it for a
        // new group.
        return dynamic_cast<TMprice*>(Create(TMprice::RootGid, 9001, TMprice::Type,
                                             {{"NGroup", 1},
                                              {"Ndays", 100},
                                              {"Nyield", 10.0},
                                              {"Ndiskont1", 5},
                                              {"Rdays", 1},
                                              {"Nway", 0},
                                              {"SectorId", static_cast<int>(Sector)},
                                              {"GroupId", static_cast<int>(Group)},
                                              {"Ndiskont2", 6},
                                              {"Ndiskont3", 7}}));
    }
    //! The frames sent, split into creates and changes.
    void TakeFrames() {
        for (auto& frame : market->protocolHost.Take()) {
            // The second byte is the operation, 10 for a create and 11 for a change; the size
            // check keeps a shorter frame from being read past its end. Other frames are dropped.
            // Results are appended, so a second call within a test adds to the first.
            if (frame.size() > 1 && frame[1] == 10) creates.push_back(Decode(frame));
            if (frame.size() > 1 && frame[1] == 11) changes.push_back(DecodeChange(frame, TMprice::Type));
        }
    }

    ScriptedMpriceView view;
    // Declared after view because members are built in order and the model is given the view in
    // its constructor.
    TMpriceDlgModel model{view, marketDialogs.MpriceDlg()};
    std::vector<SentItem> creates;
    std::vector<SentChange> changes;
};

TEST_F(MpriceModel, ANewGroupIsCreatedWithWhatWasTypedAndChosen) {
    view.steps.push_back({[this] { TypeGroup(); }, 1});
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    TakeFrames();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem& sent = creates[0];
    EXPECT_EQ(sent.type, TMprice::Type);
    EXPECT_EQ(sent.gid, TMprice::RootGid);
    EXPECT_EQ(sent.Int("NGroup"), 3);
    EXPECT_EQ(sent.Int("Ndays"), 365);
    EXPECT_DOUBLE_EQ(sent.Real("Nyield"), 12.5);
    EXPECT_EQ(sent.Int("Ndiskont1"), 2);
    EXPECT_EQ(sent.Int("Ndiskont2"), 3);
    EXPECT_EQ(sent.Int("Ndiskont3"), 4);
    EXPECT_EQ(sent.Int("Rdays"), 2);
    EXPECT_EQ(sent.Int("Nway"), 1);
    // The names picked, AUTOREPO and REPO-GS, go out as the ids 310 and 320.
    EXPECT_EQ(sent.Int("SectorId"), AutoRepoSector);
    EXPECT_EQ(sent.Int("GroupId"), RepoGroup);
    EXPECT_DOUBLE_EQ(sent.Real("KoefA"), -0.25);
    EXPECT_DOUBLE_EQ(sent.Real("KoefB"), 1000.5);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MpriceModel, TheGroupsListedAreTheChosenSectorsAndASectorWithoutGroupsSendsNone) {
    // TypeGroup has already chosen REPO-GS, so the later picks also prove that an earlier group is
    // dropped: the create carries GroupId 0 and not 320. The lists are checked inside the step
    // because each pick replaces the one before.
    view.steps.push_back({[this] {
                              TypeGroup();
                              Pick("EQ", "");
                              EXPECT_EQ(view.lists.at("GListBox"), (std::vector<std::string>{"G1", "G2"}));
                              Pick("NOGROUPS", "");
                              EXPECT_TRUE(view.lists.at("GListBox").empty());
                          },
                          1});
    // No sector list exists before ShowModal, so it is the showing that fills it and not the
    // model's constructor.
    EXPECT_EQ(view.lists.count("SListBox"), 0u);
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // Every sector, in the sectors' list order.
    std::vector<std::string> sectors = view.lists.at("SListBox");
    // Sorting the copy leaves the order out of the comparison; what is proved is which sectors are
    // listed.
    std::sort(sectors.begin(), sectors.end());
    EXPECT_EQ(sectors, (std::vector<std::string>{"AUTOREPO", "EQ", "NOGROUPS", "RP"}));
    TakeFrames();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Int("SectorId"), 410);
    EXPECT_EQ(creates[0].Int("GroupId"), 0);
}

struct Refusal {
    const char* name;
    const char* edit;  //!< "" for the sector not chosen
    const char* text;
    const char* box;
};

class MpriceRefusals : public MpriceModel, public ::testing::WithParamInterface<Refusal> {};

// Refused at OK with the focus on the control, the form shown again; what
// the user then puts right is sent, once.
TEST_P(MpriceRefusals, AreToldAndTheFormComesBack) {
    const Refusal& c = GetParam();
    view.steps.push_back({[&] {
                              TypeGroup();
                              // An empty edit name takes the other branch, which clears the sector
                              // row without calling SectorChosen. The refusal therefore depends on
                              // the selection as it stands at OK, not on the last sector the model
                              // was told of.
                              if (*c.edit)
                                  Type({{c.edit, c.text}});
                              else
                                  view.chosen["SListBox"] = -1;
                          },
                          1});
    // Types everything again, which overwrites the one bad value or restores the sector.
    view.steps.push_back({[&] { TypeGroup(); }, 1});
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(view.showings, 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(view.focus, std::vector<std::string>{*c.edit ? c.edit : "SListBox"});
    TakeFrames();
    // Two OKs but one create, so the refused one sent nothing.
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Int("Ndiskont1"), 2);
}

// "1 000" loses its blank and reads as 1000, so it fails the discount limit and not the number
// check. 4294967296 is 2 to the 32nd, one more than 32 bits hold, and would wrap to 0 if cut.
// "1e5" and "12,5" are refused whole and not read up to the odd character.
INSTANTIATE_TEST_SUITE_P(
    Mprice, MpriceRefusals,
    ::testing::Values(Refusal{"NoSector", "", "", "Select a sector, please!"},
                      Refusal{"FirstDiscountAbove100", "Ndiskont1", "101", "A discount cannot be above 100 %"},
                      Refusal{"SecondDiscountAbove100", "Ndiskont2", "150", "A discount cannot be above 100 %"},
                      Refusal{"ThirdDiscountAbove100", "Ndiskont3", "1 000", "A discount cannot be above 100 %"},
                      Refusal{"NegativeDays", "Ndays", "-5", "Wrong number entered"},
                      Refusal{"FractionOfDays", "Rdays", "1.5", "Wrong number entered"},
                      Refusal{"GroupNumberPast32Bits", "NGroup", "4294967296", "Wrong number entered"},
                      Refusal{"CommaInTheYield", "Nyield", "12,5", "Wrong number entered"},
                      Refusal{"ExponentInACoefficient", "KoefA", "1e5", "Wrong number entered"},
                      Refusal{"LetterInACoefficient", "KoefB", "b", "Wrong number entered"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(MpriceModel, AHundredPerCentDiscountIsAllowed) {
    view.steps.push_back({[this] {
                              TypeGroup();
                              // The limit itself is allowed: 100 passes in all three discounts,
                              // while 101 is refused above.
                              Type({{"Ndiskont1", "100"}, {"Ndiskont2", "100"}, {"Ndiskont3", "100"}});
                          },
                          1});
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_TRUE(Boxes().empty());
    TakeFrames();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Int("Ndiskont3"), 100);
}

TEST_F(MpriceModel, PropertiesShowTheGroupAndSendWhatChangedOrNothing) {
    TMprice* group = AGroup();
    // With no callback the form is confirmed exactly as the model filled it.
    view.steps.push_back({nullptr, 1});
    EXPECT_EQ(model.ShowModal(group), 1);
    EXPECT_EQ(model.Binding().Ndays->Text(), "100");
    // chosen holds a row number, so it is turned back into a name through the list shown.
    EXPECT_EQ(view.lists.at("SListBox")[static_cast<std::size_t>(view.chosen.at("SListBox"))], "EQ");
    EXPECT_EQ(view.lists.at("GListBox")[static_cast<std::size_t>(view.chosen.at("GListBox"))], "G1");
    TakeFrames();
    EXPECT_TRUE(creates.empty());
    EXPECT_TRUE(changes.empty()) << "an untouched OK sends nothing";

    view.steps.push_back({[this] {
                              Type({{"Ndiskont2", "8"}});
                              // EQ is chosen again, so the sector keeps its value and only the
                              // group moves, from 120 to 130.
                              Pick("EQ", "G2");
                          },
                          1});
    EXPECT_EQ(model.ShowModal(group), 1);
    TakeFrames();
    ASSERT_EQ(changes.size(), 1u);
    // Two bits for the two fields that differ, GroupId and Ndiskont2. The sector was picked again
    // with the same value and has no bit.
    EXPECT_EQ(changes[0].bits, (std::vector<int>{9, 12}));
    EXPECT_EQ(changes[0].item.gid, TMprice::RootGid);
    EXPECT_EQ(changes[0].item.Int("GroupId"), 130);
    EXPECT_EQ(changes[0].item.Int("Ndiskont2"), 8);
    EXPECT_EQ(group->Ndiskont2, 6u) << "the server's answer changes the group, not the dialog";
}

TEST_F(MpriceModel, AddAfterPropertiesStartsFromThatGroupsValues) {
    TMprice* group = AGroup();
    // Cancelling Properties still leaves the group's values in the form, and the next Add starts
    // from them.
    view.steps.push_back({nullptr, 2});
    EXPECT_EQ(model.ShowModal(group), 2);
    // Only the group number is retyped. The 100 days, the third discount of 7, the sector and the
    // group checked below all come from the earlier Properties.
    view.steps.push_back({[this] { Type({{"NGroup", "2"}}); }, 1});
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // The groups of EQ are listed although no sector was picked in this showing, so the kept
    // sector brings its groups with it.
    EXPECT_EQ(view.lists.at("GListBox"), (std::vector<std::string>{"G1", "G2"}));
    TakeFrames();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].Int("NGroup"), 2);
    EXPECT_EQ(creates[0].Int("Ndays"), 100);
    EXPECT_EQ(creates[0].Int("Ndiskont3"), 7);
    EXPECT_EQ(creates[0].Int("SectorId"), Sector);
    EXPECT_EQ(creates[0].Int("GroupId"), Group);
}

TEST_F(MpriceModel, CancelAndAGroupGoneMeanwhileSendNothing) {
    TMprice* group = AGroup();
    // A changed value is typed first, so it is the cancel that holds the request back and not a
    // lack of changes.
    view.steps.push_back({[this] { Type({{"Ndays", "5"}}); }, 2});
    EXPECT_EQ(model.ShowModal(group), 2);
    view.steps.push_back({[this] {
                              Type({{"Ndays", "5"}});
                              // The group goes after the form has opened and before OK is handled.
                              // The model shows the message, does not show the form again and
                              // returns 2, so the caller sees the same result as for Cancel.
                              Delete(TMprice::RootGid, 9001);
                          },
                          1});
    EXPECT_EQ(model.ShowModal(group), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(821)});
    // Taken once after both runs, so the empty lists below answer for the cancel and for the
    // deleted group alike.
    TakeFrames();
    EXPECT_TRUE(creates.empty());
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace entrytest
