// The transit order dialog over fake controls, a scripted view, a signer
// that records what it signs and the real protocol: a transit order goes
// out signed with the values it shows, to a firm of the user's
// organisation; input it cannot send is refused with the check's message;
// a buy on an automatic-repo market needs a pledge; nothing of one transit
// order travels in the next; an outside program's transit orders are
// answered once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/ExternStatus.h"
#include "market/Transit.h"
#include "market/Valuation.h"
#include "orders/model/OrderPriceBand.h"
#include "orders/model/TransitDlgModel.h"
#include "tests/orders/DirectEntry.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/RepoMarket.h"
#include "tests/support/MarketFakes.h"

namespace entrytest {
namespace {

constexpr std::uint32_t Gamma = 1030;

struct TransitFakes {
    TTransitDlgControls Controls() {
        TTransitDlgControls c;
        TTransitDlgBinding& b = c.bound;
        b.Direction = &Direction;
        b.Price = &Price;
        b.Volume = &Volume;
        b.VolContr = &VolContr;
        b.ZalogCnt = &ZalogCnt;
        b.Day = &Day;
        b.Month = &Month;
        b.Year = &Year;
        b.ExpDay = &ExpDay;
        b.ExpMonth = &ExpMonth;
        b.ExpYear = &ExpYear;
        c.OpeningYield = &OpeningYield;
        c.MarketPrice = &MarketPrice;
        c.VolContrClose = &VolContrClose;
        return c;
    }
    fakes::Radio Direction{2};
    fakes::Edit Price, Volume, VolContr, ZalogCnt, Day, Month, Year, ExpDay, ExpMonth, ExpYear, OpeningYield,
        MarketPrice, VolContrClose;
};

//! The logged-in trader of firm ALFA, whose key signs every text asked.
class SigningHost final : public TNoSessionHost {
public:
    std::uint32_t UserFirmId() const override { return RepoAlfa; }
    TSignatureParts SignText(const std::string& text) override {
        if (!refusal.empty()) throw Exception(refusal);
        signed_.push_back(text);
        TSignatureParts parts;
        parts.time = "14.03.2025 10:30:15";
        parts.nick = "trader";
        parts.name = "Trader One";
        parts.firm = "ALFA";
        for (std::string& hex : parts.hex) hex = "0A1B";
        return parts;
    }
    std::vector<std::string> signed_;
    //! Not empty: the key cannot sign, for this reason.
    std::string refusal;
};

//! The transit dialog as the transit orders and instruments reach it.
class TransitDialogs final : public IOrderEntryDialogs {
public:
    explicit TransitDialogs(TTransitDlgModel& model) : model_(model) {}
    const TTransitDlgBinding& TransitDlg() const override { return model_.Binding(); }
    int ShowOrderDlg(const TOrderEntry&) override { return 2; }
    int ShowRepoDlg(const TOrderEntry&) override { return 2; }
    void ShowDirectDlg(std::uint32_t) override {}
    void ShowBOrderDlg(std::uint32_t) override {}
    void ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) override {
        model_.Show(instrumentId, direction, quoteId);
    }
    void ReshowTransitDlg(std::uint32_t) override {
        if (TItem* refused = TItemReg::Prototype(TTransit::Type)) model_.ReopenAfterRefusal(*refused);
    }

private:
    TTransitDlgModel& model_;
};

class TransitEntry : public EntryModel {
protected:
    void SetUp() override {
        previousMprices_ = InstallPart(&TSessionParts::MpriceList, &mprices);
        previousEntry_ = InstallPart(&TSessionParts::OrderEntryDialogs,
                                     static_cast<IOrderEntryDialogs*>(&transitDialogs));
        EntryModel::SetUp();
        previousHost_ = InstallPart(&TSessionParts::MarketHost, static_cast<IMarketHost*>(&signer));
        transit.SetView(&transitView);
        CreateRepoMarkets(100.0);
        // ALFA and its broker BETA are one organisation; GAMMA another.
        Change(4, RepoAlfa, 34, {{"OrganId", 5}});
        Change(4, RepoBeta, 34, {{"OrganId", 5}});
        Create(4, Gamma, 34, {{"NickName", "GAMMA"}, {"OrganId", 6}});
        market->protocol->State().LoginNick = "trader";
        Create(5, 901, 7, {{"NickName", "trader"}, {"FirmId", static_cast<int>(RepoAlfa)}, {"Dll", 1}});
    }
    void TearDown() override {
        InstallPart(&TSessionParts::MarketHost, previousHost_);
        EntryModel::TearDown();
        InstallPart(&TSessionParts::OrderEntryDialogs, previousEntry_);
        InstallPart(&TSessionParts::MpriceList, previousMprices_);
    }
    static int IndexOf(const std::vector<TAccountEntry>& entries, const std::string& name) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return static_cast<int>(i);
        return -1;
    }
    //! A user's transit order to BETA, the direction chosen first.
    void TypeOrder(int direction, const char* price, const char* volume, const char* account,
                   const std::function<void()>& change, int result) {
        transitView.steps.push_back({[=, this] {
                                         t.Direction.SetItemIndex(direction);
                                         transit.DirectionClick();
                                         t.Price.SetText(price);
                                         t.Volume.SetText(volume);
                                         transit.VolumeChange();
                                         transit.TrdAccChange(IndexOf(transit.Accounts(), account));
                                         transit.FirmChange(IndexOf(transit.Firms(), "BETA"));
                                         if (change) change();
                                     },
                                     result});
    }
    //! Sell 10 SHARE1 at 100.5 from ACC-01.
    void TypeTransit(const std::function<void()>& change = {}, int result = 1) {
        TypeOrder(1, "100.5", "10", "ACC-01", change, result);
    }
    //! Buy 100 KZTK_7 at a rate of 12.5 from ALFA-01.
    void TypeAutomaticBuy(const std::function<void()>& change = {}) {
        TypeOrder(0, "12.5", "100", "ALFA-01", change, 1);
    }

    TMpriceList mprices;
    TMpriceList* previousMprices_ = nullptr;
    marketfakes::Dialogs fakeDialogs;
    TransitFakes t;
    FakeView transitView;
    TTransitDlgModel transit{t.Controls(), host, busy};
    TransitDialogs transitDialogs{transit};
    IOrderEntryDialogs* previousEntry_ = nullptr;
    SigningHost signer;
    IMarketHost* previousHost_ = nullptr;
};

TEST_F(TransitEntry, ATransitOrderGoesOutSignedWithTheValuesItShows) {
    TypeTransit();
    ASSERT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(t.Price.text, "100.50");
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.type, 82);
    EXPECT_EQ(sent.gid, TTransit::TransitsGid);
    EXPECT_EQ(sent.Int("InstrumentId"), Share);
    EXPECT_EQ(sent.Int("Direction"), 1);
    EXPECT_EQ(sent.Real("Price"), 100.5);
    EXPECT_EQ(sent.Int("Quantity"), 10);
    EXPECT_EQ(sent.Real("Volume"), 1005);
    EXPECT_EQ(sent.Int("AccountId"), Acc01);
    EXPECT_EQ(sent.Int("ToFirmId"), RepoBeta);
    EXPECT_EQ(sent.Int("RepoInstrumentId"), 0);
    EXPECT_EQ(sent.Int("ExpDate"), 0);
    EXPECT_EQ(sent.Str("SignUserNick"), "trader");
    EXPECT_EQ(sent.Str("SignHex4"), "0A1B");
    ASSERT_EQ(signer.signed_.size(), 1u);
    EXPECT_EQ(signer.signed_[0], "1003=S=100.500000=10=1005.000000=1501=1020=0=0=0=");
}

// The yield of the price typed is shown once a quantity is there too, as
// the volume is.
TEST_F(TransitEntry, ThePricesYieldWaitsForAQuantity) {
    Change(InstrumentGroup, Share, 48, {{"Dohod", 1}});
    transitView.steps.push_back({[this] {
                                     EXPECT_TRUE(transit.State().Visible("OpeningYield"));
                                     t.Direction.SetItemIndex(1);
                                     transit.DirectionClick();
                                     transit.SetFocused("Price");
                                     t.Price.SetText("100.5");
                                     transit.PriceChange();
                                     EXPECT_EQ(t.OpeningYield.text, "") << "no quantity yet";
                                     EXPECT_EQ(t.VolContr.text, "");
                                     t.Volume.SetText("10");
                                     transit.PriceChange();
                                     EXPECT_NE(t.OpeningYield.text, "");
                                     EXPECT_NE(t.VolContr.text, "");
                                 },
                                 2});
    transit.Show(Share, -1, 0);
    EXPECT_EQ(transitView.execs, 1);
}

// The instrument gone while the form was up ends the dialog with the
// message of a request about what no longer exists; logged out, the form
// says so and stays with what was typed. Neither sends anything.
TEST_F(TransitEntry, NothingGoesForAnInstrumentGoneOrWhileLoggedOut) {
    struct Case {
        bool gone;
        std::string shown;
        int execs;
    };
    for (const Case& c : {Case{true, WrongIdText(), 1}, Case{false, TOrderDlgModel::NotConnectedText(), 2}}) {
        host.loggedIn = c.gone;
        if (c.gone) Create(InstrumentGroup, 1099, 48, {{"Name", "GONE1"}, {"State", 3}});
        const std::uint32_t instrument = c.gone ? 1099 : Share;
        transitView.execs = 0;
        TypeTransit([&] {
            if (c.gone) EntryMarket::Delete(InstrumentGroup, 1099);
        });
        transitView.steps.push_back({[this] { EXPECT_EQ(t.Price.text, "100.50") << "the input stays"; }, 2});
        EXPECT_EQ(transit.Show(instrument, -1, 0), 2);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.shown});
        EXPECT_EQ(transitView.execs, c.execs);
        EXPECT_TRUE(Creates().empty());
        transitView.steps.clear();
    }
}

// A price or a quantity is its digits, the blanks between them skipped.
TEST_F(TransitEntry, ThePriceAndTheQuantityAreTheirDigits) {
    TypeTransit([this] {
        t.Price.SetText("1 00.5");
        t.Volume.SetText("1 0");
    });
    ASSERT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
    const SentItem sent = Decode(Creates().at(0));
    EXPECT_EQ(sent.Real("Price"), 100.5);
    EXPECT_EQ(sent.Int("Quantity"), 10);
}

// The confirmation repeats the order on the direction's colour; its buttons
// read like the dialog's, never blank.
TEST_F(TransitEntry, TheConfirmationsButtonsAreNeverBlank) {
    host.confirm = true;
    TypeTransit();
    TFormState shown;
    transitView.whileConfirm = [&] { shown = transit.ConfirmState(); };
    ASSERT_EQ(transit.Show(Share, -1, 0), 1);
    EXPECT_EQ(transitView.confirms, 1);
    EXPECT_EQ(shown.Get("form").background, std::optional<std::uint32_t>(entrycolors::Red));
    EXPECT_EQ(shown.Caption("l_sell_buy"), Str(244));
    for (const char* button : {"OKBtn", "CancelBtn"}) {
        const std::optional<std::string>& caption = shown.Get(button).caption;
        EXPECT_TRUE(!caption || !caption->empty()) << button << " keeps its own caption or takes one";
    }
}

// The firms of the user's organisation, also when it is an internet
// client's: its broker firm, of another organisation, is not one of them.
TEST_F(TransitEntry, TheFirmsAreThoseOfTheUsersOrganisation) {
    Create(3, 5, 44, {{"Name", "Client"}, {"Internet", 1}, {"BrokerFirmId", static_cast<int>(Gamma)}});
    transitView.steps.push_back({nullptr, 2});
    EXPECT_EQ(transit.Show(Share, 0, 0), 2);
    std::vector<std::string> names;
    for (const TAccountEntry& firm : transit.Firms()) names.push_back(firm.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ALFA", "BETA"}));
}

// Without the user's item (the users not loaded yet, or the user gone) no
// firm is offered, not even those of the last showing: the order cannot
// go to a firm chosen for another user.
TEST_F(TransitEntry, WithoutTheUsersItemNoFirmIsOffered) {
    transitView.steps.push_back({nullptr, 2});
    ASSERT_EQ(transit.Show(Share, 0, 0), 2);
    ASSERT_EQ(transit.Firms().size(), 2u);
    Delete(5, 901);
    TypeTransit();
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    EXPECT_TRUE(transit.Firms().empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Не выбрана фирма"});
    EXPECT_TRUE(Creates().empty());
}

// A key that cannot sign leaves the order in the form, as typed, with the
// reason shown and logged; nothing goes out.
TEST_F(TransitEntry, AnOrderTheKeyCannotSignStaysInTheForm) {
    signer.refusal = "the key is not loaded";
    TypeTransit();
    transitView.steps.push_back({[this] { EXPECT_EQ(t.Price.text, "100.50") << "the input stays"; }, 2});
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"the key is not loaded"});
    EXPECT_EQ(transitView.execs, 2);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Transit order not signed: the key is not loaded"), 1);
    EXPECT_TRUE(Creates().empty());
}

// A price as far from the average price as the percent allows is no
// deviation, though its quotient lies a hair beyond; one a step further
// is warned of, and goes once the user agrees.
TEST_F(TransitEntry, APriceAtTheLimitOfTheAveragePriceIsNotWarnedOf) {
    Instrument({{"AverPrice", 100.0}, {"Percent", 0.7}});
    const std::string warning = Str(879) + FillPercent(Str(878), "0.7");
    struct Case {
        const char* price;
        bool warned;
    };
    for (const Case& c : {Case{"100.7", false}, Case{"99.3", false}, Case{"100.71", true}, Case{"99.29", true}}) {
        TypeTransit([this, &c] { t.Price.SetText(c.price); });
        EXPECT_EQ(transit.Show(Share, -1, 0), 1) << c.price;
        EXPECT_EQ(Boxes(), c.warned ? std::vector<std::string>{warning} : std::vector<std::string>{}) << c.price;
    }
    EXPECT_EQ(Creates().size(), 4u);
}

// Expiry edits the instrument does not show are emptied: a date typed for
// an instrument that keeps orders for the next day never travels with one
// that does not.
TEST_F(TransitEntry, AHiddenExpiryDateDoesNotTravel) {
    Instrument({{"SaveOrderForNextTrade", 1}});
    TypeTransit([this] {
        t.ExpDay.SetText("20");
        t.ExpMonth.SetText("3");
        t.ExpYear.SetText("2025");
    },
                2);
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    Instrument({{"SaveOrderForNextTrade", 0}});
    TypeTransit([this] { EXPECT_FALSE(transit.State().Visible("ExpDay")); });
    ASSERT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(t.ExpDay.text, "");
    EXPECT_EQ(Decode(Creates().at(0)).Int("ExpDate"), 0);
}

struct TransitRefusal {
    const char* name;
    std::function<void(TransitFakes&, TTransitDlgModel&)> change;
    //! Called in the test: the texts follow the language it sets.
    std::function<std::string()> text;
    const char* focus;
};

void PrintTo(const TransitRefusal& c, std::ostream* os) { *os << c.name; }

class TransitRefusals : public TransitEntry, public ::testing::WithParamInterface<TransitRefusal> {};

TEST_P(TransitRefusals, ShowTheMessageFocusTheControlAndSendNothing) {
    Instrument({{"SaveOrderForNextTrade", 1}});
    TypeTransit([this] { GetParam().change(t, transit); });
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetParam().text()});
    ASSERT_FALSE(transitView.focus.empty());
    // No control named: the focus stays where the form put it, on the price.
    const std::string focus = *GetParam().focus ? GetParam().focus : "Price";
    EXPECT_EQ(transitView.focus.back(), focus);
    EXPECT_TRUE(Creates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Transit, TransitRefusals,
    ::testing::Values(
        TransitRefusal{"NoFirm", [](TransitFakes&, TTransitDlgModel& m) { m.FirmChange(-1); }, [] { return std::string("Не выбрана фирма"); },
                       "Firm"},
        TransitRefusal{"NoDirection", [](TransitFakes& f, TTransitDlgModel&) { f.Direction.SetItemIndex(-1); },
                       [] { return Str(745); }, "Direction"},
        TransitRefusal{"CommaInThePrice", [](TransitFakes& f, TTransitDlgModel&) { f.Price.SetText("100,5"); },
                       [] { return Str(768); }, "Price selected"},
        TransitRefusal{"MinusPrice", [](TransitFakes& f, TTransitDlgModel&) { f.Price.SetText("-100.5"); }, [] { return Str(768); },
                       "Price selected"},
        TransitRefusal{"ZeroPrice", [](TransitFakes& f, TTransitDlgModel&) { f.Price.SetText("0.001"); }, [] { return Str(762); },
                       "Price"},
        TransitRefusal{"NoAccount", [](TransitFakes&, TTransitDlgModel& m) { m.TrdAccChange(-1); }, [] { return Str(759); },
                       "TrdAcc"},
        TransitRefusal{"ExpiryDayOnly", [](TransitFakes& f, TTransitDlgModel&) { f.ExpDay.SetText("20"); },
                       [] { return std::string("Введите дату истечения"); }, "ExpDay"},
        TransitRefusal{"ExpiryYear99",
                       [](TransitFakes& f, TTransitDlgModel&) {
                           f.ExpDay.SetText("20");
                           f.ExpMonth.SetText("3");
                           f.ExpYear.SetText("99");
                       },
                       [] { return Str(766); }, ""},
        TransitRefusal{"ExpiryBeforeTheTradingDate",
                       [](TransitFakes& f, TTransitDlgModel&) {
                           f.ExpDay.SetText("13");
                           f.ExpMonth.SetText("3");
                           f.ExpYear.SetText("2025");
                       },
                       [] { return Str(766); }, ""},
        // Digits and blanks make a price or a quantity wherever the blanks
        // stand; a minus, a comma or a letter do not.
        TransitRefusal{"LetterInThePrice", [](TransitFakes& f, TTransitDlgModel&) { f.Price.SetText("100.5x"); },
                       [] { return Str(768); }, "Price selected"},
        TransitRefusal{"QuantityWithAnExponent", [](TransitFakes& f, TTransitDlgModel&) { f.Volume.SetText("1e5"); },
                       [] { return Str(774); }, "Volume selected"},
        TransitRefusal{"QuantityBeyond32Bits",
                       [](TransitFakes& f, TTransitDlgModel&) { f.Volume.SetText("99999999999"); }, [] { return Str(774); },
                       "Volume selected"},
        // A price of more digits than a double holds is no price.
        TransitRefusal{"PriceBeyondTheDoubles",
                       [](TransitFakes& f, TTransitDlgModel&) { f.Price.SetText("1" + std::string(400, '0')); },
                       [] { return Str(768); }, "Price selected"},
        TransitRefusal{"ZeroQuantity", [](TransitFakes& f, TTransitDlgModel&) { f.Volume.SetText("0"); }, [] { return Str(763); },
                       "Volume"}),
    [](const auto& info) { return std::string(info.param.name); });

// A short year is of this century: "5" is 2005, before the trading date.
TEST_F(TransitEntry, AnExpiryDateGoesOutPackedAndAShortYearIsOfThisCentury) {
    Instrument({{"SaveOrderForNextTrade", 1}});
    TypeTransit([this] {
        t.ExpDay.SetText("20");
        t.ExpMonth.SetText("3");
        t.ExpYear.SetText("25");
    });
    ASSERT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(t.ExpYear.text, "2025");
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(Decode(creates[0]).Int("ExpDate"), 2025 << 16 | 3 << 8 | 20);
}

// On an automatic-repo market a buy shows the pledge box; without a pledge
// that values it is refused, whether or not an expiry date is typed.
TEST_F(TransitEntry, AnAutomaticRepoBuyWithoutAPledgeIsRefused) {
    TypeAutomaticBuy();
    EXPECT_EQ(transit.Show(Kztk7, -1, 0), 2);
    EXPECT_TRUE(transit.State().Visible("ZalogBox"));
    EXPECT_FALSE(transit.State().Visible("ExpDay"));
    EXPECT_EQ(t.MarketPrice.text, "Wrong instrument");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Неверный залоговый инструмент"});
    EXPECT_TRUE(Creates().empty());
}

// The pledges offered are every valuation row of the instrument's sector,
// a bond that stops circulating before the close date included.
TEST_F(TransitEntry, AnAutomaticRepoOffersEveryPledgeOfItsSector) {
    CreatePledgeBonds();
    std::vector<std::string> names;
    transitView.steps.push_back({[&] {
                                     for (const TAccountEntry& e : transit.Pledges())
                                         names.push_back(e.name.substr(0, e.name.find(' ')));
                                 },
                                 2});
    EXPECT_EQ(transit.Show(Kztk7, -1, 0), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"BOND100", "BOND8", "BONDEND"}));
}

// A sell on an automatic-repo market carries the repo's close date but no
// pledge, and the next transit order on another market carries neither.
TEST_F(TransitEntry, ASellOfAnAutomaticRepoCarriesItsCloseDateAndNothingTravelsInTheNext) {
    std::int32_t closeDate = 0;
    transitView.steps.push_back({[this, &closeDate] {
        t.Direction.SetItemIndex(1);
        transit.DirectionClick();
        EXPECT_FALSE(transit.State().Visible("ZalogBox"));
        EXPECT_FALSE(t.Day.text.empty()) << "the automatic repo's close date is shown";
        closeDate = std::stoi(t.Year.text) << 16 | std::stoi(t.Month.text) << 8 | std::stoi(t.Day.text);
        t.Price.SetText("12.5");
        t.Volume.SetText("100");
        transit.VolumeChange();
        transit.TrdAccChange(0);
        transit.FirmChange(IndexOf(transit.Firms(), "BETA"));
    }});
    ASSERT_EQ(transit.Show(Kztk7, -1, 0), 1) << ::testing::PrintToString(Boxes());
    TypeTransit();
    ASSERT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 2u);
    // The trading date, 14.03.2025, and the repo's seven days.
    EXPECT_EQ(closeDate, 2025 << 16 | 3 << 8 | 21);
    for (std::size_t i = 0; i < creates.size(); ++i) {
        const SentItem sent = Decode(creates[i]);
        EXPECT_EQ(sent.Int("RepoInstrumentId"), 0);
        EXPECT_EQ(sent.Int("RepoQuantity"), 0);
        EXPECT_EQ(sent.Int("RepoCloseDate"), i == 0 ? closeDate : 0) << i;
    }
    EXPECT_TRUE(t.Day.text.empty());
}

//! What a rebuild of the valuation table leaves: its first row marked.
void MarkTableRebuilt() {
    const TItemGroup* table = FindGroup(gidValuation);
    ASSERT_TRUE(table && table->GetCount() > 0);
    dynamic_cast<TMtable&>(*table->Item(0)).TableChanged = 1;
}

// The valuation table rebuilt while the form is open refuses the order on
// any market and side: the form is filled again for the table as it is.
// The automatic repo's close date lies on a working day of the calendar,
// as the repo order's own does: a holiday on a weekday moves it on too.
TEST_F(TransitEntry, TheAutomaticReposCloseDateIsAWorkingDayOfTheCalendar) {
    const auto day = [](std::uint32_t id, int d, int holiday) {
        EntryMarket::Create(13, id, 91, {{"Date", 2025 << 16 | 3 << 8 | d}, {"Holiday", holiday}});
    };
    day(7021, 21, 1);
    day(7022, 22, 1);
    day(7023, 23, 1);
    day(7024, 24, 0);
    transitView.steps.push_back({[this] {
                                     // 14.03.2025 and seven days: Friday 21.03, a holiday.
                                     EXPECT_EQ(t.Day.text, "24");
                                     EXPECT_EQ(t.Month.text, "3");
                                     EXPECT_EQ(t.Year.text, "2025");
                                 },
                                 2});
    transit.Show(Kztk7, 1, 0);
    EXPECT_EQ(transitView.execs, 1);
}

TEST_F(TransitEntry, ATableRebuiltWhileOpenRefusesTheOrder) {
    CreatePledgeBonds();
    TypeTransit([] { MarkTableRebuilt(); });
    transitView.steps.push_back({nullptr, 2});
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Таблица оценочных цен изменилась. Повторите ввод заявки."});
    EXPECT_EQ(transitView.execs, 2);
    EXPECT_TRUE(Creates().empty());
    // Seen as it is now, the table refuses nothing.
    TypeTransit();
    EXPECT_EQ(transit.Show(Share, -1, 0), 1) << ::testing::PrintToString(Boxes());
}

// The instrument's heading has white letters from the start, on the
// direction's colour once one is chosen; two figures of the expiry day or
// month move the focus on, however they came there.
TEST_F(TransitEntry, TheHeadingIsWhiteAndTheExpiryEditsMoveTheFocusOn) {
    Instrument({{"SaveOrderForNextTrade", 1}});
    transitView.steps.push_back({[this] {
                                     const TCtlState& heading = transit.State().Get("Instrument");
                                     EXPECT_EQ(heading.color, std::optional<std::uint32_t>(entrycolors::White));
                                     EXPECT_EQ(heading.background, std::optional<std::uint32_t>(entrycolors::ButtonFace));
                                     t.ExpDay.SetText("20");
                                     transit.ExpDayChange();
                                     t.ExpMonth.SetText("03");
                                     transit.ExpMonthChange();
                                 },
                                 2});
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
    EXPECT_EQ(std::vector<std::string>(transitView.focus.end() - 2, transitView.focus.end()),
              (std::vector<std::string>{"ExpMonth", "ExpYear"}));
}

// The pledge is the chosen row's own instrument, also where another one
// of its short name is listed before it.
TEST_F(TransitEntry, ThePledgeIsTheRowsOwnInstrument) {
    CreatePledgeBonds();
    Change(421, Bond8, 48, {{"Name", "BOND100"}});
    TypeAutomaticBuy([this] {
        for (std::size_t i = 0; i < transit.Pledges().size(); ++i)
            if (transit.Pledges()[i].id == Bond8) transit.NinsChange(static_cast<int>(i));
    });
    ASSERT_EQ(transit.Show(Kztk7, -1, 0), 1) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Decode(Creates().at(0)).Int("RepoInstrumentId"), Bond8);
}

// A refused transit order comes back, after the sending call returned,
// with its own values.
TEST_F(TransitEntry, ARefusedOrderComesBackWithItsOwnValues) {
    protocolHost().mo = true;  // refusals shown: the user here works through the trade library
    TypeTransit();
    waiting().whileOpen = [this] { RefuseFirstCreate(1402); };
    EXPECT_EQ(transit.Show(Share, -1, 0), 1);
    waiting().whileOpen = nullptr;
    ASSERT_EQ(transitView.posted.size(), 1u);
    EXPECT_TRUE(busy.Busy());
    t.Volume.SetText("");  // whatever the controls hold meanwhile
    transitView.steps.push_back({[this] {
                                     EXPECT_EQ(t.Volume.text, "10");
                                     EXPECT_EQ(TextToFloat(t.Price.text), 100.5);
                                     EXPECT_EQ(t.Direction.ItemIndex(), 1);
                                     EXPECT_EQ(transit.Firms().at(static_cast<std::size_t>(transit.FirmIndex())).name,
                                               "BETA");
                                     EXPECT_EQ(transit.Accounts().at(static_cast<std::size_t>(transit.AccountIndex())).name,
                                               "ACC-01");
                                 },
                                 2});
    transitView.RunPosted();
    EXPECT_EQ(transitView.execs, 2);
    EXPECT_FALSE(busy.Busy());
}

TEST_F(TransitEntry, ANestedCallIsRefused) {
    transitView.steps.push_back({[this] { EXPECT_EQ(transit.Show(Share, -1, 0), 2); }, 2});
    EXPECT_EQ(transit.Show(Share, -1, 0), 2);
}

struct ExternCase {
    const char* name;
    TExternTransit request;
    std::optional<std::int32_t> status;
    std::uint32_t account = Acc02;
};

void PrintTo(const ExternCase& c, std::ostream* os) { *os << c.name; }

class ExternTransits : public TransitEntry, public ::testing::WithParamInterface<ExternCase> {};

// Every outside request is answered: now with a refusal, or by the
// server's answer to the order that went out.
TEST_P(ExternTransits, AreAnsweredOnce) {
    const ExternCase& c = GetParam();
    EXPECT_EQ(transit.PutExternTransit(c.request), c.status);
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), c.status ? 0u : 1u);
    EXPECT_EQ(transitView.execs, 0) << "the form is never shown";
    if (c.status) return;
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.Int("AccountId"), c.account) << "the record's account";
    EXPECT_EQ(sent.Int("Quantity"), 1500);
    EXPECT_EQ(sent.Real("Price"), 99.75);
    EXPECT_EQ(sent.Int("RepoInstrumentId"), 0) << "the record names no pledge";
    EXPECT_EQ(sent.Int("RepoQuantity"), 0);
}

TExternTransit Request(const std::function<void(TExternTransit&)>& change = {}) {
    TExternTransit r;
    r.key = 77;
    r.instrumentId = Share;
    r.direction = 0;
    r.quantity = 1500;
    r.account = "ACC-02";
    r.price = 99.75;
    if (change) change(r);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Transit, ExternTransits,
    ::testing::Values(
        ExternCase{"Sent", Request(), std::nullopt},
        ExternCase{"PriceZero", Request([](TExternTransit& r) { r.price = 0; }), esZeroQuantity},
        ExternCase{"PriceNotANumber", Request([](TExternTransit& r) { r.price = std::nan(""); }), esZeroQuantity},
        // Shown with the instrument's two decimals, the price would go out as 0.
        ExternCase{"PriceShownAsZero", Request([](TExternTransit& r) { r.price = 0.001; }), esZeroQuantity},
        ExternCase{"QuantityZero", Request([](TExternTransit& r) { r.quantity = 0; }), esZeroQuantity},
        ExternCase{"QuantityNegative", Request([](TExternTransit& r) { r.quantity = -5; }), esZeroQuantity},
        ExternCase{"NoDirection", Request([](TExternTransit& r) { r.direction = -1; }), std::nullopt},
        ExternCase{"UnknownAccount", Request([](TExternTransit& r) { r.account = "acc-02"; }), esNoAccount},
        ExternCase{"UnknownInstrument", Request([](TExternTransit& r) { r.instrumentId = 4242; }), 2000},
        // Without a pledge: the server answers it.
        ExternCase{"AutomaticRepoBuy",
                   Request([](TExternTransit& r) {
                       r.instrumentId = Kztk7;
                       r.account = "ALFA-01";
                   }),
                   std::nullopt, AlfaRepo}),
    [](const auto& info) { return std::string(info.param.name); });

// A user without the trade library sends nothing; the request is answered
// "not carried out" all the same, never left waiting.
TEST_F(TransitEntry, AnOutsideTransitOfAUserWithoutTheLibraryIsNotCarriedOut) {
    Change(5, 901, 7, {{"Dll", 0}});
    EXPECT_EQ(transit.PutExternTransit(Request()), std::optional<std::int32_t>(esNotCarriedOut));
    EXPECT_TRUE(Creates().empty());
}

// Any price but 0 goes out, one below 0 too: the server judges it. The side
// is the program's, any other value than 0 a sale.
TEST_F(TransitEntry, AnOutsideTransitGoesOutAtItsOwnPriceAndSide) {
    struct Case {
        int direction;
        double price;
        int sentDirection;
    };
    for (const Case c : {Case{2, -12.5, 1}, Case{-1, 99.75, 1}, Case{0, -0.5, 0}, Case{1, 99.75, 1}}) {
        ASSERT_EQ(transit.PutExternTransit(Request([&](TExternTransit& r) {
                      r.direction = c.direction;
                      r.price = c.price;
                  })),
                  std::nullopt)
            << c.direction << " at " << c.price;
        const SentItem sent = Decode(Creates().at(0));
        EXPECT_EQ(sent.Real("Price"), c.price);
        EXPECT_EQ(sent.Int("Direction"), c.sentDirection);
    }
}

}  // namespace
}  // namespace entrytest
