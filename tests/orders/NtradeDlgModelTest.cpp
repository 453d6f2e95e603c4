// The market-maker obligation dialog's model: the checks at OK (the firm,
// the instrument, each date whole and the end not before the start, no
// number read as another), one kind of maximum spread at a time, the create
// request of a new obligation, a change that sends only what differs, and
// the boxes only staff may change.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Numbers.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "tests/orders/QuoteEntry.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/SessionState.h"

namespace entrytest {
namespace {

class Obligation : public QuoteEntry {
protected:
    void SetUp() override {
        QuoteEntry::SetUp();
        testenv::SetUserType(utOperator);
    }
    //! The firm and instrument chosen, then the edits named set.
    void Fill(const std::vector<std::pair<fakes::Edit*, const char*>>& edits, int firm = 0, int instrument = 0) {
        ntradeView.steps.push_back({[=, this] {
                                        ntrade.FirmChange(firm);
                                        ntrade.InstrChange(instrument);
                                        for (auto [edit, text] : edits) edit->SetText(text);
                                    },
                                    1});
    }
};

struct ObligationCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> edits;
    int firm, instrument;
    int message;  // a Str id; -1 the text of a number that is none
    const char* focus;
};

class ObligationChecks : public Obligation, public ::testing::WithParamInterface<ObligationCase> {};

TEST_P(ObligationChecks, RefuseWithTheirTextAndShowTheFormAgain) {
    const ObligationCase& c = GetParam();
    std::vector<std::pair<fakes::Edit*, const char*>> edits;
    const std::pair<const char*, fakes::Edit*> byName[] = {
        {"MinQty", &n.MinQty},         {"MinVol", &n.MinVol},       {"SpredPC", &n.SpredPC},
        {"StartDay", &n.StartDay},     {"StartMonth", &n.StartMonth}, {"StartYear", &n.StartYear},
        {"EndDay", &n.EndDay},         {"EndMonth", &n.EndMonth},   {"EndYear", &n.EndYear},
        {"ExtremeSpread", &n.ExtremeSpread}};
    for (auto [name, text] : c.edits)
        for (auto [known, edit] : byName)
            if (std::string(name) == known) edits.emplace_back(edit, text);
    Fill(edits, c.firm, c.instrument);
    EXPECT_EQ(ntrade.ShowModal({}, 0), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message < 0 ? TNtradeDlgModel::WrongNumberText() : Str(c.message)}));
    EXPECT_EQ(ntradeView.execs, 2);
    if (*c.focus == '\0') {
        EXPECT_TRUE(ntradeView.focus.empty()) << "the focus stays where it was";
    } else {
        ASSERT_FALSE(ntradeView.focus.empty());
        EXPECT_EQ(ntradeView.focus.back(), c.focus);
    }
    EXPECT_TRUE(Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Obligation, ObligationChecks,
    ::testing::Values(
        ObligationCase{"NoFirm", {}, -1, 0, 741, "Firm"},
        ObligationCase{"NoInstrument", {}, 0, -1, 885, "Instr"},
        ObligationCase{"StartWithOnlyTheDay", {{"StartDay", "2"}}, 0, 0, 766, ""},
        // A date is checked whichever of its edits holds text: a month and a
        // year alone would go out as a date of day 0.
        ObligationCase{"StartWithoutTheDay", {{"StartMonth", "3"}, {"StartYear", "2025"}}, 0, 0, 766, ""},
        ObligationCase{"EndBeforeStart",
                  {{"StartDay", "2"}, {"StartMonth", "3"}, {"StartYear", "2025"}, {"EndDay", "1"}, {"EndMonth", "3"},
                   {"EndYear", "2025"}},
                  0, 0, 766, ""},
        // The numbers go out as read from the text: "1,5" would be read as
        // 15 and a letter would cut the number short. Refused instead.
        ObligationCase{"QuantityWithAComma", {{"MinQty", "1,5"}}, 0, 0, 774, "MinQty selected"},
        ObligationCase{"SpreadWithAComma", {{"SpredPC", "1,5"}}, 0, 0, -1, "SpredPC selected"},
        // A minus behind the digits would go out as the number before it.
        ObligationCase{"MinusBehindTheDigits", {{"SpredPC", "1.5-"}}, 0, 0, -1, "SpredPC selected"},
        // The minimum quantity is a count: below zero it would go out as
        // a count past four thousand million.
        ObligationCase{"NegativeQuantity", {{"MinQty", "-5"}}, 0, 0, 774, "MinQty selected"},
        ObligationCase{"LetterInTheDeviation", {{"ExtremeSpread", "1O"}}, 0, 0, -1, "ExtremeSpread selected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Obligation, ANewOneGoesOutWithItsNumbersReadStrictly) {
    Fill({{&n.MinQty, "10 00"}, {&n.MinVol, "250000.5"}, {&n.Spred, "0.3"}, {&n.StartDay, "1"}, {&n.StartMonth, "3"},
          {&n.StartYear, "2025"}, {&n.LastDealPriceDisp, "5"}},
         1, 0);
    EXPECT_EQ(ntrade.ShowModal({}, Beta), 1);
    EXPECT_TRUE(Boxes().empty());
    // Sorted by name: firms ALFA, BETA; instruments BOND1, SHARE1, SHARE2.
    EXPECT_EQ(ntrade.Firms()[1].id, Beta);
    EXPECT_EQ(ntrade.Instruments()[0].id, Bond1);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    const Request& r = sent[0];
    // Byte for byte the golden frame the simulator's tests read too.
    EXPECT_EQ(r.frame, marketletters::GoldenBody("client_create_mm_obligation"));
    EXPECT_EQ(r.oper, 10);
    EXPECT_EQ(r.type, 95);
    EXPECT_EQ(r.gid, 15u);
    EXPECT_EQ(r.Int("FirmId"), Beta);
    EXPECT_EQ(r.Int("InstrId"), Bond1);
    EXPECT_EQ(r.Int("MinQty"), 1000);
    EXPECT_EQ(r.Real("MinVol"), 250000.5);
    EXPECT_EQ(r.Real("Spred"), 0.3);
    EXPECT_EQ(r.Real("SpredPC"), 0);
    EXPECT_EQ(r.Int("StartDate"), 2025 << 16 | 3 << 8 | 1);
    EXPECT_EQ(r.Int("EndDate"), 0);
    EXPECT_EQ(r.Real("LastDealPriceDisp"), 5);
}

// The firms' list sorts as a sorted list does: capitals with their small
// letters, Ё as Е, Latin before Cyrillic.
TEST_F(Obligation, TheFirmsSortWhateverTheirLettersCase) {
    const std::pair<std::uint32_t, const char*> firms[] = {
        {9101, "zeta"}, {9102, "Ёж"}, {9103, "ель"}, {9104, "Жук"}, {9105, "alfa2"}, {9106, "Ежи"}};
    for (const auto& [id, name] : firms) EntryMarket::Create(4, id, 34, {{"NickName", name}});
    ntradeView.steps.push_back({nullptr, 2});
    ntrade.ShowModal({}, Beta);
    std::vector<std::string> names;
    for (const TAccountEntry& firm : ntrade.Firms()) names.push_back(firm.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ALFA", "alfa2", "BETA", "zeta", "Ёж", "Ежи", "ель", "Жук"}));
}

// The volume, the spreads and the deviations go out below zero as typed,
// blanks between the digits skipped.
TEST_F(Obligation, AVolumeSpreadOrDeviationBelowZeroGoesOutAsTyped) {
    Fill({{&n.MinVol, "-5"}, {&n.SpredPC, "-1.5"}, {&n.SpredYTM, "-0.2 5"}, {&n.Spred, "-0.3"},
          {&n.ExtremeSpread, "-1"}, {&n.LastDealPriceDisp, "-2"}},
         1, 0);
    EXPECT_EQ(ntrade.ShowModal({}, Beta), 1);
    EXPECT_TRUE(Boxes().empty());
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    const std::pair<const char*, double> values[] = {{"MinVol", -5},      {"SpredPC", -1.5},       {"SpredYTM", -0.25},
                                                     {"Spred", -0.3},     {"ExtremeSpread", -1}, {"LastDealPriceDisp", -2}};
    for (const auto& [field, value] : values) EXPECT_EQ(sent[0].Real(field), value) << field;
}

TEST_F(Obligation, OneKindOfSpreadAtATime) {
    n.SpredPC.SetText("1.2");
    ntrade.SetFocused("Spred");
    n.Spred.SetText("0.5");
    ntrade.SpredChange("Spred");
    EXPECT_EQ(n.SpredPC.Text(), "");
    EXPECT_EQ(n.Spred.Text(), "0.5");
    // Written by the program (no focus), nothing is emptied.
    ntrade.SetFocused("");
    n.SpredYTM.SetText("0.1");
    ntrade.SpredChange("SpredYTM");
    EXPECT_EQ(n.Spred.Text(), "0.5");
}

TEST_F(Obligation, AnEditSendsOnlyWhatChangedAndOnlyStaffChangeTheBoxes) {
    EntryMarket::Create(15, 901, 95, {{"InstrId", Share}, {"FirmId", Alfa}, {"MinQty", 100}, {"SpredPC", 1.0}});
    TItem* obligation = FindItem(wtMMQuots, 901);
    ASSERT_NE(obligation, nullptr);
    obligation->ItemToControls();
    ntradeView.steps.push_back({[&] {
                                    EXPECT_EQ(ntrade.Firms()[static_cast<std::size_t>(ntrade.FirmIndex())].id, Alfa);
                                    EXPECT_EQ(ntrade.Instruments()[static_cast<std::size_t>(ntrade.InstrIndex())].id, Share);
                                    EXPECT_FALSE(ntrade.State().Enabled("Firm"));
                                    EXPECT_TRUE(ntrade.State().Enabled("MinQty"));
                                },
                                1});
    EXPECT_EQ(ntrade.ShowModal({15, 901}, Alfa), 1);
    EXPECT_TRUE(Requests().empty());
    obligation->ItemToControls();
    ntradeView.steps.push_back({[&] { n.MinQty.SetText("2 000"); }, 1});
    EXPECT_EQ(ntrade.ShowModal({15, 901}, Alfa), 1);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 11);
    EXPECT_EQ(sent[0].Int("MinQty"), 2000);
    EXPECT_TRUE(sent[0].Carries("MinQty"));
    EXPECT_FALSE(sent[0].Carries("SpredPC"));
    // A trader sees the figures but may change no box of them.
    testenv::SetUserType(utTrader);
    ntrade.ShowModal({}, Alfa);
    EXPECT_FALSE(ntrade.State().Enabled("Firm"));
    EXPECT_FALSE(ntrade.State().Enabled("MinQty"));
    EXPECT_TRUE(ntrade.State().Enabled("ExtremeSpread"));
}

// The chosen firm or instrument deleted by the server while the form is up:
// OK says so and lists them again without it, so nothing goes out for it;
// the form stays with the other choice kept.
// The obligation edited gone while the form was up ends the dialog with
// the message of a request about what no longer exists; logged out, the
// form says so and stays with what was typed. Neither sends anything.
TEST_F(Obligation, NothingGoesForAnEditedObligationGoneOrWhileLoggedOut) {
    struct Case {
        bool gone;
        std::string shown;
        int execs;
    };
    for (const Case& c : {Case{true, WrongIdText(), 1}, Case{false, TOrderDlgModel::NotConnectedText(), 2}}) {
        EntryMarket::Create(15, 901, 95, {{"InstrId", Share}, {"FirmId", Alfa}, {"MinQty", 100}, {"SpredPC", 1.0}});
        FindItem(wtMMQuots, 901)->ItemToControls();
        host.loggedIn = c.gone;
        ntradeView.execs = 0;
        ntradeView.steps.push_back({[&] {
                                        n.MinQty.SetText("2 000");
                                        if (c.gone) EntryMarket::Delete(15, 901);
                                    },
                                    1});
        ntradeView.steps.push_back({[this] { EXPECT_EQ(TextToInt(n.MinQty.Text()), 2000) << "the input stays"; }, 2});
        EXPECT_EQ(ntrade.ShowModal({15, 901}, Alfa), 2);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.shown});
        EXPECT_EQ(ntradeView.execs, c.execs);
        EXPECT_TRUE(Requests().empty());
        ntradeView.steps.clear();
    }
}

struct ObligationGoneCase {
    const char* name;
    std::uint32_t gid, id;
    bool firm;
};

class ObligationGone : public Obligation, public ::testing::WithParamInterface<ObligationGoneCase> {};

TEST_P(ObligationGone, IsSaidAndNoLongerListed) {
    const ObligationGoneCase& c = GetParam();
    // Firms ALFA, BETA; instruments BOND1, SHARE1, SHARE2: BETA and SHARE2.
    ntradeView.steps.push_back({[&] {
                                    ntrade.FirmChange(1);
                                    ntrade.InstrChange(2);
                                    n.MinQty.SetText("100");
                                    EntryMarket::Delete(c.gid, c.id);
                                },
                                1});
    bool listed = true;
    ntradeView.steps.push_back({[&] {
                                    const auto& list = c.firm ? ntrade.Firms() : ntrade.Instruments();
                                    listed = std::any_of(list.begin(), list.end(),
                                                         [&](const TAccountEntry& e) { return e.id == c.id; });
                                    EXPECT_EQ(c.firm ? ntrade.FirmIndex() : ntrade.InstrIndex(), -1);
                                    const int other = c.firm ? ntrade.InstrIndex() : ntrade.FirmIndex();
                                    ASSERT_GE(other, 0) << "the other choice is kept";
                                    EXPECT_EQ(c.firm ? ntrade.Instruments()[static_cast<std::size_t>(other)].id
                                                     : ntrade.Firms()[static_cast<std::size_t>(other)].id,
                                              c.firm ? Share2 : Beta);
                                    EXPECT_EQ(n.MinQty.Text(), "100") << "what was typed stays";
                                },
                                1});
    ntradeView.steps.push_back({nullptr, 2});
    EXPECT_EQ(ntrade.ShowModal({}, 0), 2);
    EXPECT_FALSE(listed);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText(), Str(c.firm ? 741 : 885)}));
    EXPECT_EQ(ntradeView.execs, 3);
    EXPECT_TRUE(Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Obligation, ObligationGone,
                         ::testing::Values(ObligationGoneCase{"Firm", 4, Beta, true},
                                           ObligationGoneCase{"Instrument", InstrumentGroup, Share2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace entrytest
