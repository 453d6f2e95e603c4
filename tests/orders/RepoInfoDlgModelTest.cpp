// The dialogs that change a repo obligation, over fake controls and a
// scripted view: a prolongation proposal and the obligation's own change go
// out with only the fields of the dialog that made them, after the checks;
// the second side's proposal must equal the first's.
#include <gtest/gtest.h>

#include <optional>

#include "core/Str.h"
#include "core/UserKind.h"
#include "market/RepoInfo.h"
#include "orders/model/RepoInfoDlgModel.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/PackedDateTime.h"
#include "tests/support/SessionState.h"

namespace entrytest {
namespace {

constexpr std::uint32_t RepoGid = 103, Obligation = 901;
using testenv::D;

struct ObligationFakes {
    TProlongDlgBinding Prolong() { return {&DayS, &MonthS, &YearS, &ClosePriceS, &DayB, &MonthB, &YearB, &ClosePriceB}; }
    TRepoInfoDlgBinding Info() { return {&Day, &Month, &Year, &ClosePrice}; }
    fakes::Edit DayS, MonthS, YearS, ClosePriceS, DayB, MonthB, YearB, ClosePriceB, Day, Month, Year, ClosePrice;
};

//! The order dialogs as the obligation reaches them: these two dialogs.
class ObligationDialogs final : public testenv::NullOrderDialogs {
public:
    ObligationDialogs(TOrderDlgModel& order, TProlongDlgModel& prolong, TRepoInfoDlgModel& info)
        : order_(order), prolong_(prolong), info_(info) {
        previous_ = InstallPart(&TSessionParts::OrderDialogs, this);
    }
    ~ObligationDialogs() override { InstallPart(&TSessionParts::OrderDialogs, previous_); }
    const TOrderDlgBinding& OrderDlg() const override { return order_.Binding(); }
    const TProlongDlgBinding& ProlongDlg() const override { return prolong_.Binding(); }
    const TRepoInfoDlgBinding& RepoInfoDlg() const override { return info_.Binding(); }
    void ShowProlongDlg(const TDlgItem& obligation, int side) override { result = prolong_.ShowModal(obligation, side); }
    void ShowRepoInfoDlg(const TDlgItem& obligation) override { result = info_.ShowModal(obligation); }
    int result = 0;

private:
    TOrderDlgModel& order_;
    TProlongDlgModel& prolong_;
    TRepoInfoDlgModel& info_;
    IOrderDialogs* previous_;
};

class ObligationChange : public EntryModel {
protected:
    void SetUp() override {
        EntryModel::SetUp();
        // The sector keeps its obligations in a group of their own.
        Create(MarketGroup, 130, 15, {{"Name", "RS"}, {"RepoGroup", static_cast<int>(RepoGid)}});
        prolong.SetView(&view);
        info.SetView(&view);
        Create(RepoGid, Obligation, TRepoInfo::Type,
               {{"InstrumentId", static_cast<int>(Share)}, {"Quantity", 100}, {"OpenDealNumber", 9100},
                {"BuyerFirmId", 1010}, {"SellerFirmId", 1020}, {"ClosePrice", 100.5}, {"CloseDate", D(2025, 3, 20)}});
        changes.emplace();
    }
    void TearDown() override {
        changes.reset();
        EntryModel::TearDown();
        testenv::SetUserType(utNone);
    }
    TRepoInfo& Repo() { return *dynamic_cast<TRepoInfo*>(FindItem(wtRepoInfo, Obligation)); }
    //! The bits of the one change sent.
    std::vector<int> SentBits() {
        EXPECT_EQ(changes->changes.size(), 1u);
        return changes->changes.empty() ? std::vector<int>{} : changes->changes[0].bits;
    }

    ObligationFakes f;
    TProlongDlgModel prolong{f.Prolong(), busy};
    TRepoInfoDlgModel info{f.Info(), busy};
    ObligationDialogs obligationDialogs{model, prolong, info};
    std::optional<marketfakes::Protocol> changes;
};

// The seller proposes first; what else the obligation's controls were given
// meanwhile (the close price of the obligation's own dialog) stays home.
// Both proposals are shown as prices, one not made yet as 0.
TEST_F(ObligationChange, AProposalCarriesOnlyItsSidesDateAndPrice) {
    testenv::SetUserType(utTrader);
    view.steps.push_back({[this] {
        EXPECT_EQ(f.ClosePriceS.text, "0.00");
        EXPECT_EQ(f.ClosePriceB.text, "0.00");
        f.DayS.SetText("5");
        f.MonthS.SetText("4");
        f.YearS.SetText("2025");
        f.ClosePriceS.SetText("101.25");
        f.ClosePrice.SetText("1");
    }});
    Repo().Prolong(0);
    EXPECT_EQ(obligationDialogs.result, 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(SentBits(), (std::vector<int>{24, 25}));
    EXPECT_EQ(f.ClosePriceS.text, "101.25");
    EXPECT_EQ(f.ClosePriceB.text, "") << "a price of 0 goes back to no text";
}

// The second proposal equals the first: the date compared as numbers ("05"
// is 5), whichever side answers the other; the price is its digits, the
// blanks between them skipped.
TEST_F(ObligationChange, TheSecondProposalMatchesTheFirstByItsNumbers) {
    testenv::SetUserType(utTrader);
    struct Side {
        const char* second;  // the side that answers the other's 05.04.2025 at 101.25
        const char *date, *price, *noDate, *noPrice;
        int side;
        std::vector<int> bits;
    };
    for (const Side& c : {Side{"Buyer", "SellerProlongDate", "SellerProlongPrice", "BuyerProlongDate",
                               "BuyerProlongPrice", 1, {33, 34}},
                          Side{"Seller", "BuyerProlongDate", "BuyerProlongPrice", "SellerProlongDate",
                               "SellerProlongPrice", 0, {24, 25}}}) {
        changes.emplace();
        Change(RepoGid, Obligation, TRepoInfo::Type,
               {{c.date, D(2025, 4, 5)}, {c.price, 101.25}, {c.noDate, 0}, {c.noPrice, 0.0}});
        view.steps.push_back({[this, c] {
            fakes::Edit* const seller[] = {&f.DayS, &f.MonthS, &f.YearS, &f.ClosePriceS};
            fakes::Edit* const buyer[] = {&f.DayB, &f.MonthB, &f.YearB, &f.ClosePriceB};
            fakes::Edit* const* second = c.side == 0 ? seller : buyer;
            second[0]->SetText("05");
            second[1]->SetText("04");
            second[2]->SetText("2025");
            second[3]->SetText("1 01.250");
        }});
        Repo().Prolong(c.side);
        EXPECT_EQ(obligationDialogs.result, 1) << c.second << ::testing::PrintToString(Boxes());
        EXPECT_EQ(SentBits(), c.bits) << c.second;
    }
}

// A proposal carries the acting side's date and price alone. The other
// side's edits hold the counterparty's proposal as the form opened, shown
// with the instrument's decimals: one it made while the form was up, or one
// finer than the form shows, is never sent back in its place.
struct OtherSideCase {
    const char* name;
    bool meanwhile;  // the counterparty proposes while the form is up
    double price;    // its price
};

class ProlongOtherSide : public ObligationChange, public ::testing::WithParamInterface<OtherSideCase> {};

TEST_P(ProlongOtherSide, IsNotSentBack) {
    const OtherSideCase& c = GetParam();
    testenv::SetUserType(utTrader);
    const auto propose = [&c] {
        Change(RepoGid, Obligation, TRepoInfo::Type, {{"BuyerProlongDate", D(2025, 4, 5)}, {"BuyerProlongPrice", c.price}});
    };
    if (!c.meanwhile) propose();
    view.steps.push_back({[this, &c, &propose] {
        f.DayS.SetText("5");
        f.MonthS.SetText("4");
        f.YearS.SetText("2025");
        f.ClosePriceS.SetText("101.25");
        if (c.meanwhile) propose();
    }});
    Repo().Prolong(0);
    EXPECT_EQ(obligationDialogs.result, 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(SentBits(), (std::vector<int>{24, 25}));
}

INSTANTIATE_TEST_SUITE_P(Table, ProlongOtherSide,
                         ::testing::Values(OtherSideCase{"ProposedMeanwhile", true, 101.25},
                                           OtherSideCase{"FinerThanShown", false, 101.2504}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProlongRefusal {
    const char* name;
    std::function<void(ObligationFakes&)> change;
    //! Called in the test: the texts follow the language it sets.
    std::function<std::string()> text;
    const char* focus;
};

void PrintTo(const ProlongRefusal& c, std::ostream* os) { *os << c.name; }

class ProlongRefusals : public ObligationChange, public ::testing::WithParamInterface<ProlongRefusal> {};

// The buyer answers the seller's proposal of 05.04.2025 at 101.25.
TEST_P(ProlongRefusals, ShowTheMessageAndSendNothing) {
    testenv::SetUserType(utTrader);
    Change(RepoGid, Obligation, TRepoInfo::Type, {{"SellerProlongDate", D(2025, 4, 5)}, {"SellerProlongPrice", 101.25}});
    view.steps.push_back({[this] {
        f.DayB.SetText("5");
        f.MonthB.SetText("4");
        f.YearB.SetText("2025");
        f.ClosePriceB.SetText("101.25");
        GetParam().change(f);
    }});
    Repo().Prolong(1);
    EXPECT_EQ(obligationDialogs.result, 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetParam().text()});
    if (!GetParam().focus) {
        EXPECT_TRUE(view.focus.empty()) << "the focus stays where it was";
    } else {
        ASSERT_FALSE(view.focus.empty());
        EXPECT_EQ(view.focus.back().substr(0, std::string(GetParam().focus).size()), GetParam().focus);
    }
    EXPECT_TRUE(changes->changes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Repo, ProlongRefusals,
    ::testing::Values(
        ProlongRefusal{"BadDate", [](ObligationFakes& f) { f.DayB.SetText("31"); }, [] { return Str(766); }, nullptr},
        ProlongRefusal{"NoPrice", [](ObligationFakes& f) { f.ClosePriceB.SetText(""); }, [] { return Str(762); }, "ClosePriceB"},
        ProlongRefusal{"CommaInThePrice", [](ObligationFakes& f) { f.ClosePriceB.SetText("101,25"); }, [] { return Str(768); },
                       "ClosePriceB"},
        ProlongRefusal{"AnExponentInThePrice", [](ObligationFakes& f) { f.ClosePriceB.SetText("1e2"); }, [] { return Str(768); },
                       "ClosePriceB"},
        // A minus behind the digits would go out as the number before it.
        ProlongRefusal{"AMinusBehindThePrice", [](ObligationFakes& f) { f.ClosePriceB.SetText("101.25-"); },
                       [] { return Str(768); }, "ClosePriceB selected"},
        ProlongRefusal{"AnotherDate", [](ObligationFakes& f) { f.DayB.SetText("6"); },
                       [] { return std::string("Введенная Вами дата закрытия не совпадает с датой, которую ввел контрагент"); }, "DayB"},
        ProlongRefusal{"AnotherPrice", [](ObligationFakes& f) { f.ClosePriceB.SetText("101.26"); },
                       [] { return std::string("Введенная Вами цена закрытия не совпадает с ценой, которую ввел контрагент"); }, "ClosePriceB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The side that acts is checked, the other only compared: root acts as the
// buyer, and answers a proposal the seller has not made with its own alone.
// A close price below zero passes the number checks.
TEST_F(ObligationChange, OnlyTheActingSideIsChecked) {
    testenv::SetUserType(utRoot);
    view.steps.push_back({[this] {
        EXPECT_TRUE(prolong.State().Enabled("ClosePriceS"));
        f.DayB.SetText("29");
        f.MonthB.SetText("12");
        f.YearB.SetText("2026");
        f.ClosePriceB.SetText("-106.5");
    }});
    Repo().Prolong(1);
    EXPECT_EQ(obligationDialogs.result, 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(SentBits(), (std::vector<int>{33, 34}));
    EXPECT_EQ(f.ClosePriceB.text, "-106.5");
    EXPECT_EQ(f.DayS.text, "") << "the seller's side as it was";
}

// A pasted long price is cut to the instrument's decimals in one step.
TEST_F(ObligationChange, ALongPastedPriceIsCutOnce) {
    testenv::SetUserType(utTrader);
    view.steps.push_back({[this] {
                              f.ClosePriceS.SetText("1." + std::string(32765, '7'));
                              prolong.ClosePriceChange(true);
                              EXPECT_EQ(f.ClosePriceS.text, "1.77");
                          },
                          2});
    Repo().Prolong(0);
    EXPECT_EQ(obligationDialogs.result, 2);
}

// A confirming user edits nothing: OK with the proposals unchanged sends
// nothing.
TEST_F(ObligationChange, AConfirmingUserSendsNothing) {
    testenv::SetUserType(utConfirming);
    Change(RepoGid, Obligation, TRepoInfo::Type, {{"SellerProlongDate", D(2025, 4, 5)}, {"SellerProlongPrice", 101.25}});
    view.steps.push_back({nullptr});
    Repo().Prolong(0);
    EXPECT_FALSE(prolong.State().Enabled("ClosePriceS"));
    EXPECT_FALSE(prolong.State().Enabled("ClosePriceB"));
    EXPECT_EQ(obligationDialogs.result, 1) << ::testing::PrintToString(Boxes());
    EXPECT_TRUE(changes->changes.empty());
}

// The obligation gone while either dialog was up (met or closed meanwhile):
// OK says so and ends the dialog; nothing is sent about what is no more.
TEST_F(ObligationChange, AnObligationGoneWhileTheFormIsUpSendsNothing) {
    testenv::SetUserType(utTrader);
    for (const bool prolongation : {true, false}) {
        if (!FindItem(wtRepoInfo, Obligation))
            Create(RepoGid, Obligation, TRepoInfo::Type,
                   {{"InstrumentId", static_cast<int>(Share)}, {"Quantity", 100}, {"OpenDealNumber", 9100},
                    {"BuyerFirmId", 1010}, {"SellerFirmId", 1020}, {"ClosePrice", 100.5},
                    {"CloseDate", D(2025, 3, 20)}});
        view.steps.push_back({[this] {
            f.DayS.SetText("5");
            f.MonthS.SetText("4");
            f.YearS.SetText("2025");
            f.ClosePriceS.SetText("101.25");
            f.ClosePrice.SetText("100.75");
            EntryMarket::Delete(RepoGid, Obligation);
        }});
        if (prolongation) Repo().Prolong(0);
        else Repo().Properties();
        EXPECT_EQ(obligationDialogs.result, 2) << prolongation;
        EXPECT_EQ(Boxes(), std::vector<std::string>{WrongIdText()}) << prolongation;
        EXPECT_TRUE(changes->changes.empty()) << prolongation;
    }
}

struct InfoCase {
    const char* name;
    const char* price;
    std::vector<int> bits;
    //! The message id; 0 none.
    int box;
    //! The price as sent.
    const char* sent = "100.75";
    //! The close day typed.
    const char* day = "20";
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoChanges : public ObligationChange, public ::testing::WithParamInterface<InfoCase> {};

// The obligation's own dialog: its close price goes out as the number it
// reads (a text that would read as another number, "1,5" as 15 or "1e5" as
// 15, is refused rather than sent so); only the close date and price go,
// and only when changed.
TEST_P(InfoChanges, SendTheirOwnFieldsOrRefuse) {
    const InfoCase& c = GetParam();
    testenv::SetUserType(utTrader);
    view.steps.push_back({[this, c] {
        f.ClosePrice.SetText(c.price);
        f.ClosePriceS.SetText("55");
        f.Day.SetText(c.day);
    }});
    Repo().Properties();
    EXPECT_EQ(obligationDialogs.result, c.box == 0 ? 1 : 2);
    if (c.box != 0) {
        EXPECT_EQ(Boxes(), std::vector<std::string>{Str(c.box)});
        EXPECT_TRUE(changes->changes.empty());
        // A bad date is only said: the focus stays where it was.
        if (c.box == 766) {
            EXPECT_TRUE(view.focus.empty()) << ::testing::PrintToString(view.focus);
        }
        return;
    }
    EXPECT_TRUE(Boxes().empty());
    if (c.bits.empty()) {
        EXPECT_TRUE(changes->changes.empty());
        return;
    }
    EXPECT_EQ(SentBits(), c.bits);
    EXPECT_EQ(f.ClosePrice.text, c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Repo, InfoChanges,
    ::testing::Values(InfoCase{"Unchanged", "100.5", {}, 0}, InfoCase{"NewPrice", "100.750", {6}, 0},
                      InfoCase{"NotANumber", "abc", {}, 762}, InfoCase{"Exponent", "1e5", {}, 768},
                      InfoCase{"Comma", "1,5", {}, 768}, InfoCase{"BelowZero", "-3", {6}, 0, "-3"},
                      InfoCase{"BadDate", "100.75", {}, 766, "100.75", "32"},
                      InfoCase{"BlanksBetweenTheDigits", "1 00.75", {6}, 0},
                      InfoCase{"MinusBehindTheDigits", "100.75-", {}, 768}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace entrytest
