// The parameter dialog of the market tree over the real connection: the
// staff create a market, a sector, a group and an instrument in turn, a new
// instrument starts from its sector's trading parameters, an instrument is
// changed field by field and deleted, and so are a market, a sector and a
// group, an OK that changes nothing sends
// nothing, wrong input is refused before anything is sent, and a user
// outside the staff sees the dialog read-only and is refused by the server.
#include <deque>
#include <functional>

#include "admin/model/InstrDlgModel.h"
#include "core/EditNumber.h"
#include "core/ItemGroup.h"
#include "core/OptionText.h"
#include "core/ProtocolServices.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

// Each showing acts on the model as the user would and answers its result.
class ScriptedEditor final : public IInstrDlgView {
public:
    void Apply() override {}
    int Exec() override {
        ++showings;
        if (script.empty()) return 2;
        auto next = std::move(script.front());
        script.pop_front();
        return next(*model);
    }
    void Focus(const std::string& name, bool) override { focus = name; }
    std::string ChooseScheduleFile() override { return {}; }

    TInstrDlgModel* model = nullptr;
    std::deque<std::function<int(TInstrDlgModel&)>> script;
    std::string focus;
    int showings = 0;
};

// What the user types: each edit's text, then its handler.
using Typing = std::vector<std::pair<std::string, std::string>>;

int Type(TInstrDlgModel& m, const Typing& typing, int result = 1) {
    for (const auto& [name, text] : typing) {
        m.Text(name).SetText(text);
        m.Edited(name);
    }
    return result;
}

class MarketTreeEditor : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        view.model = &model;
        // The test market's instrument as the staff leave it: traded in
        // tenge, its SWIFT corrections set.
        OnServer([&](sim::Server& s) {
            std::uint32_t kzt = 0;
            for (std::uint32_t id : s.store().FindGroup(8)->members)
                if (s.store().Find(id)->Str("Name") == "KZT") kzt = id;
            sim::Object& o = *s.store().Find(keys.at("instr"));
            o.values.SetInt(*o.def, o.Field("ContrCurrId"), kzt);
            o.values.SetReal(*o.def, o.Field("KorrSwiftCnt"), 1);
            o.values.SetReal(*o.def, o.Field("KorrSwiftPrc"), 1);
            // No forced close: an empty time, which must stay empty.
            o.values.SetInt(*o.def, o.Field("ForcedCloseTime"), -1);
        });
    }
    //! The owner of that short name in a group, once it has arrived.
    TInstrOwner* Arrived(std::uint32_t gid, const std::string& name) {
        TInstrOwner* found = nullptr;
        RunUntil([&] {
            TItemGroup* group = FindGroup(gid);
            for (int i = 0; group && i < group->GetCount(); ++i)
                if (auto* owner = dynamic_cast<TInstrOwner*>(group->Item(i)); owner && owner->ShortName == name)
                    found = owner;
            return found != nullptr;
        });
        return found;
    }
    TInstrument* Instr() { return dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("instr"))); }
    //! An entry of the currency boxes by its name.
    static int CurrencyIndex(const TInstrDlgModel& m, const std::string& name) {
        for (std::size_t i = 0; i < m.Currencies().size(); ++i)
            if (m.Currencies()[i].name == name) return static_cast<int>(i);
        return -1;
    }

    marketfakes::Main main;
    ScriptedEditor view;
    TInstrDlgModel model{SessionContext(), view, Dialogs().InstrDlg()};
};

TEST_F(MarketTreeEditor, TheStaffBuildABranchOfTheTreeAndANewInstrumentStartsFromItsSector) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    // No grid window to put a new item in: nothing is asked.
    EXPECT_EQ(model.ShowModal(nullptr, TMarket::Type), 3);
    EXPECT_EQ(view.showings, 0);

    main.activeGid = 2;
    view.script = {[](TInstrDlgModel& m) {
                       // A name is asked for before anything goes.
                       return Type(m, {{"FullNameRus", "Облигации"}});
                   },
                   [](TInstrDlgModel& m) { return Type(m, {{"Name", "BONDS"}, {"MarketCode", "B"}}); }};
    EXPECT_EQ(model.ShowModal(nullptr, TMarket::Type), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(757)});
    EXPECT_EQ(view.focus, "Name");
    TInstrOwner* market = Arrived(2, "BONDS");
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->FullNameRus, "Облигации");

    main.activeGid = market->ChildGid;
    view.script = {[](TInstrDlgModel& m) {
        EXPECT_EQ(m.Text("Market").Text(), "BONDS");
        EXPECT_FALSE(m.PageVisible(pgCurrencies));
        EXPECT_TRUE(m.PageVisible(pgOrders));
        return Type(m, {{"Name", "GOV"}, {"Atom", "10"}, {"Lot", "5"}, {"Nmin", "2"}, {"Nmax", "3"}});
    }};
    EXPECT_EQ(model.ShowModal(nullptr, TSector::Type), 1);
    TInstrOwner* sector = Arrived(market->ChildGid, "GOV");
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(static_cast<TSector*>(sector)->Params.Atom, 10u);

    main.activeGid = sector->ChildGid;
    view.script = {[](TInstrDlgModel& m) {
        EXPECT_FALSE(m.PageVisible(pgRate));
        return Type(m, {{"Name", "BILLS"}, {"SwiftCode", "7"}});
    }};
    EXPECT_EQ(model.ShowModal(nullptr, TGroup::Type), 1);
    TInstrOwner* group = Arrived(sector->ChildGid, "BILLS");
    ASSERT_NE(group, nullptr);

    main.activeGid = group->ChildGid;
    boxes.shown.clear();
    view.script = {[](TInstrDlgModel& m) {
                       EXPECT_EQ(m.Caption(), "Параметры инструмента");
                       EXPECT_EQ(m.Text("Sector").Text(), "GOV");
                       EXPECT_EQ(m.Text("Group").Text(), "BILLS");
                       // The sector's trading parameters before anything is typed.
                       EXPECT_EQ(m.Text("Atom").Text(), "10");
                       EXPECT_EQ(m.Text("Lot").Text(), "5");
                       return Type(m, {{"Name", "GB01"}, {"ExtCode", "GB01"}, {"KorrSwiftCnt", "1"},
                                       {"KorrSwiftPrc", "1"}});
                   },
                   [](TInstrDlgModel& m) {
                       m.ChooseCurrency(true, CurrencyIndex(m, "KZT"));
                       return 1;
                   }};
    EXPECT_EQ(model.ShowModal(nullptr, TCurInstr::Type), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(755)});
    EXPECT_EQ(view.focus, "ContrCurr");
    auto* instrument = dynamic_cast<TInstrument*>(Arrived(group->ChildGid, "GB01"));
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->Params.Atom, 10u);
    EXPECT_EQ(instrument->Params.Lot, 5u);
    EXPECT_NE(instrument->Params.ContrCurrId, 0);
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

TEST_F(MarketTreeEditor, AnInstrumentIsChangedInWhatWasEditedAndDeleted) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    ASSERT_NE(Instr(), nullptr);
    // An untouched OK sends nothing.
    std::size_t frames = RequestFrames();
    view.script = {[](TInstrDlgModel&) { return 1; }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 1);
    EXPECT_EQ(RequestFrames(), frames);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts()[0];

    // Digit groups are read as the number they show.
    view.script = {[](TInstrDlgModel& m) {
        EXPECT_TRUE(m.Caption().find(": ") != std::string::npos);
        EXPECT_FALSE(m.State().Enabled("Name"));
        return Type(m, {{"PriceStep", "0.25"}, {"NoLimOpenPosMax", "1 500"}, {"Hours", "17"}, {"Minutes", "45"}});
    }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 1);
    EXPECT_EQ(RequestFrames(), frames + 1);
    ASSERT_TRUE(RunUntil([&] { return Instr()->Params.PriceStep == 0.25; }));
    EXPECT_EQ(Instr()->Params.NoLimOpenPosMax, 1500u);
    EXPECT_EQ(Instr()->Params.ForcedCloseTime, (17 << 16) | (45 << 8));
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts()[0];
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    const std::uint32_t id = Instr()->ObjID;
    ProtocolServices()->ProcDelAction(*Instr());
    EXPECT_TRUE(RunUntil([&] { return FindItem(wtInstruments, id) == nullptr; }));
}

// A market, a sector and a group the staff made are changed through the
// dialog in what was typed alone, then deleted from the group up.
TEST_F(MarketTreeEditor, TheStaffChangeAndDeleteAMarketASectorAndAGroup) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    main.activeGid = 2;
    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"Name", "BONDS"}, {"MarketCode", "B"}}); }};
    ASSERT_EQ(model.ShowModal(nullptr, TMarket::Type), 1);
    TInstrOwner* market = Arrived(2, "BONDS");
    ASSERT_NE(market, nullptr);
    main.activeGid = market->ChildGid;
    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"Name", "GOV"}, {"Lot", "5"}}); }};
    ASSERT_EQ(model.ShowModal(nullptr, TSector::Type), 1);
    TInstrOwner* sector = Arrived(market->ChildGid, "GOV");
    ASSERT_NE(sector, nullptr);
    main.activeGid = sector->ChildGid;
    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"Name", "BILLS"}}); }};
    ASSERT_EQ(model.ShowModal(nullptr, TGroup::Type), 1);
    TInstrOwner* group = Arrived(sector->ChildGid, "BILLS");
    ASSERT_NE(group, nullptr);

    const struct {
        TInstrOwner* owner;
        const char* fullName;
    } changes[] = {{market, "Рынок облигаций"}, {sector, "Государственные"}, {group, "Векселя"}};
    for (const auto& c : changes) {
        const std::size_t frames = RequestFrames();
        view.script = {[&c](TInstrDlgModel& m) { return Type(m, {{"FullNameRus", c.fullName}}); }};
        EXPECT_EQ(model.ShowModal(c.owner, 0), 1);
        EXPECT_EQ(RequestFrames(), frames + 1);
        ASSERT_TRUE(RunUntil([&] { return c.owner->FullNameRus == c.fullName; })) << c.fullName;
    }
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts()[0];
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    const std::uint32_t ids[] = {group->ObjID, sector->ObjID, market->ObjID};
    const int windows[] = {wtGroups, wtSectors, wtMarkets};
    for (int i = 0; i < 3; ++i) {
        TItem* item = FindItem(windows[i], ids[i]);
        ASSERT_NE(item, nullptr) << i;
        ProtocolServices()->ProcDelAction(*item);
        ASSERT_TRUE(RunUntil([&] { return FindItem(windows[i], ids[i]) == nullptr; })) << i;
        EXPECT_FALSE(OnServer([&](sim::Server& s) { return s.store().Find(ids[i]) != nullptr; })) << i;
    }
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts()[0];
}

// Related boxes follow each other as the user clicks, and the futures page
// with them; a forced close time and the longest wait exclude each other.
TEST_F(MarketTreeEditor, RelatedControlsFollowEachOther) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::size_t frames = RequestFrames();
    view.script = {[](TInstrDlgModel& m) {
        EXPECT_EQ(m.Text("Hours").Text(), "");
        EXPECT_FALSE(m.PageVisible(pgFutures));
        auto click = [&](const char* name, bool checked) {
            m.Check(name).SetChecked(checked);
            m.Edited(name);
        };
        click("RepoNetting", true);
        EXPECT_TRUE(m.Check("MarzhEnbd").Checked());
        EXPECT_TRUE(m.Check("Netting").Checked());
        EXPECT_FALSE(m.PageVisible(pgFutures));
        click("RepoNetting", false);
        click("MarzhEnbd", false);
        click("MarzhEnbd", true);
        EXPECT_TRUE(m.PageVisible(pgFutures));
        // The page keeps the caption and the controls it was set up with.
        EXPECT_EQ(m.PageCaption(pgFutures), "Futures");
        EXPECT_TRUE(m.State().Visible("FutAge"));
        EXPECT_TRUE(m.State().Visible("Spred1"));
        click("Netting", false);
        EXPECT_FALSE(m.Check("MarzhEnbd").Checked());
        EXPECT_FALSE(m.Check("RepoNetting").Checked());
        EXPECT_FALSE(m.PageVisible(pgFutures));

        EXPECT_FALSE(m.State().Visible("CuponTax"));
        click("CuponBox", true);
        EXPECT_TRUE(m.State().Visible("CuponTax"));
        EXPECT_TRUE(m.State().Enabled("DayP"));
        click("DatesBase", true);
        EXPECT_FALSE(m.State().Enabled("DayP"));
        EXPECT_FALSE(m.State().Enabled("PayCnt"));

        click("MaxOrderVolumeEnabled", false);
        EXPECT_FALSE(m.State().Enabled("MaxOrderVolume"));
        click("MaxOrderVolumeEnabled", true);
        EXPECT_TRUE(m.State().Enabled("MaxOrderVolume"));
        return 2;
    }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 2);

    view.script = {[](TInstrDlgModel& m) {
        // The waits take input whether or not the sector waits.
        for (bool waits : {false, true}) {
            m.Check("Frank").SetChecked(waits);
            m.Edited("Frank");
            for (const char* name : {"Nmin", "NminPlus", "Nmax", "OrdWait"})
                EXPECT_TRUE(m.State().Enabled(name)) << name << " " << waits;
        }
        Type(m, {{"Nmax", "30"}});
        EXPECT_EQ(m.Text("Hours").Text(), "00");
        EXPECT_EQ(m.Text("Minutes").Text(), "00");
        Type(m, {{"Hours", "1"}});
        EXPECT_EQ(m.Text("Nmax").Text(), "0");
        return 2;
    }};
    EXPECT_EQ(model.ShowModal(FindItem(wtSectors, keys.at("sector")), 0), 2);
    EXPECT_EQ(RequestFrames(), frames);
}

// The boxes ticked (true) or cleared (false) by a click, in their order.
using Clicks = std::vector<std::pair<std::string, bool>>;

void Click(TInstrDlgModel& m, const Clicks& clicks) {
    for (const auto& [name, checked] : clicks) {
        m.Check(name).SetChecked(checked);
        m.Edited(name);
    }
}

// Coupon payment dates that pass, and a count of payments.
const Typing kGoodCoupon = {{"DayP", "1"},  {"MonthP", "1"}, {"YearP", "2025"}, {"DayN", "1"},
                            {"MonthN", "7"}, {"YearN", "2025"}, {"DayX", "30"}, {"MonthX", "6"},
                            {"YearX", "2025"}, {"PayCnt", "2"}};

Typing With(Typing typing, const Typing& more) {
    typing.insert(typing.end(), more.begin(), more.end());
    return typing;
}

struct CheckCase {
    const char* what;
    Clicks clicks;
    Typing typing;
    std::string text;
    //! The control focused; the page of the edit shown when the check names
    //! none (the form keeps its place).
    std::string focus;
    int page;
    //! The trading date the dialog judges February by (packed); 0: the
    //! server's.
    std::int32_t tradeDate = 0;
};

class MarketTreeEditorChecks : public MarketTreeEditor, public ::testing::WithParamInterface<CheckCase> {};

// Wrong input is told and nothing goes: with its control in front where
// the check names one, else with the form as the user left it. Minute 75
// is refused, not sent as 15.
TEST_P(MarketTreeEditorChecks, RefuseAndSendNothing) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    if (GetParam().tradeDate) SessionContext().Session()->State.TradeDate = GetParam().tradeDate;
    const std::size_t frames = RequestFrames();
    view.script = {[](TInstrDlgModel& m) {
                       Click(m, GetParam().clicks);
                       return Type(m, GetParam().typing);
                   },
                   [](TInstrDlgModel&) { return 2; }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{GetParam().text});
    EXPECT_EQ(view.focus, GetParam().focus);
    EXPECT_EQ(model.Page(), GetParam().page);
    EXPECT_EQ(RequestFrames(), frames);
}

INSTANTIATE_TEST_SUITE_P(
    Input, MarketTreeEditorChecks,
    ::testing::Values(
        CheckCase{"HoursPast23", {}, {{"Hours", "24"}, {"Minutes", "00"}}, Str(781), "Hours", pgOrders},
        CheckCase{"Minute75", {}, {{"Hours", "10"}, {"Minutes", "75"}}, Str(783), "Minutes", pgOrders},
        CheckCase{"HoursBelowZero", {}, {{"Hours", "-1"}, {"Minutes", "00"}}, Str(781), "Hours", pgOrders},
        CheckCase{"MinutesBelowZero", {}, {{"Hours", "10"}, {"Minutes", "-5"}}, Str(783), "Minutes", pgOrders},
        CheckCase{"InterestStopsPast23", {{"CuponBox", true}}, With(kGoodCoupon, {{"HoursX", "25"}, {"MinutesX", "0"}}),
                  Str(781), "HoursX", pgCurrencies},
        CheckCase{"CommaInAPrice", {}, {{"PriceStep", "0,5"}}, WrongNumberText(), "PriceStep", pgLimits},
        CheckCase{"LettersInAQuantity", {}, {{"Lot", "1O"}}, WrongNumberText(), "Lot", pgPositions},
        CheckCase{"NoQuantityCorrection", {}, {{"KorrSwiftCnt", "0"}}, "Коррекция кол-ва не должна быть равна нулю",
                  "KorrSwiftCnt", pgSwift},
        CheckCase{"BadLastPaymentDate", {{"CuponBox", true}}, {{"DayP", "31"}, {"MonthP", "4"}, {"YearP", "2025"}},
                  Str(766), "FullNameRus", pgBasic},
        // February is as long as in the twelve months after the trading
        // date (14.03.2025 here: 28 days), whatever year is typed.
        CheckCase{"TwentyNinthOfFebruaryTheYearAheadLacks", {{"CuponBox", true}},
                  With(kGoodCoupon, {{"DayN", "29"}, {"MonthN", "2"}, {"YearN", "2028"}}), Str(766), "FullNameRus",
                  pgBasic},
        // The year ahead of 14.03.2027 holds 29.02.2028, but 2027 has no 29
        // February: it would be stored as a day no calendar holds.
        CheckCase{"TwentyNinthOfFebruaryOfAYearWithout", {{"CuponBox", true}},
                  With(kGoodCoupon, {{"DayX", "29"}, {"MonthX", "2"}, {"YearX", "2027"}}), Str(766), "FullNameRus",
                  pgBasic, (2027 << 16) | (3 << 8) | 14},
        CheckCase{"NoNextPaymentDate", {{"CuponBox", true}}, With(kGoodCoupon, {{"DayN", ""}}), Str(766),
                  "FullNameRus", pgBasic},
        CheckCase{"NoPayments", {{"CuponBox", true}}, With(kGoodCoupon, {{"PayCnt", "0"}}),
                  "Количество выплат не может быть нулевым", "FullNameRus", pgBasic}),
    [](const auto& info) { return std::string(info.param.what); });

struct EndCase {
    const char* what;
    Clicks clicks;
    Typing typing;
    std::string error;
    //! Clicked after the typing.
    Clicks after = {};
};

class MarketTreeEditorEnds : public MarketTreeEditor, public ::testing::WithParamInterface<EndCase> {};

// A time that is no integer, or a text too long for the letter, ends the
// dialog with that error; nothing is sent, and the next change goes out.
TEST_P(MarketTreeEditorEnds, WithTheErrorAndSendNothing) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::size_t frames = RequestFrames();
    view.script = {[](TInstrDlgModel& m) {
        Click(m, GetParam().clicks);
        Type(m, GetParam().typing);
        Click(m, GetParam().after);
        return 1;
    }};
    try {
        model.ShowModal(Instr(), 0);
        ADD_FAILURE() << "the dialog ended without an error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), GetParam().error);
    }
    EXPECT_EQ(view.showings, 1);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts()[0];
    EXPECT_EQ(RequestFrames(), frames);

    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"PriceStep", "0.5"}}); }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 1);
    EXPECT_TRUE(RunUntil([&] { return Instr()->Params.PriceStep == 0.5; }));
}

INSTANTIATE_TEST_SUITE_P(
    Input, MarketTreeEditorEnds,
    ::testing::Values(
        EndCase{"TypoInTheHours", {}, {{"Hours", "1o"}, {"Minutes", "00"}}, "'1o' is not a valid integer value"},
        EndCase{"MinutesMissing", {}, {{"Hours", "10"}, {"Minutes", ""}}, "'' is not a valid integer value"},
        EndCase{"TypoInTheInterestTime", {{"CuponBox", true}}, With(kGoodCoupon, {{"HoursX", "1o"}, {"MinutesX", "0"}}),
                "'1o' is not a valid integer value"},
        // Typed while the coupon panel was up, left behind when it went: the
        // letter's own reading of the time raises.
        EndCase{"TypoInAHiddenTime", {{"CuponBox", true}}, {{"HoursX", "12"}, {"MinutesX", "x"}},
                "'x' is not a valid integer value", {{"CuponBox", false}}},
        // 43 payments of two dates each pack into more than the 250
        // characters a text of the letter holds.
        EndCase{"TooManyPaymentDates", {}, {{"Dates", [] {
                                              std::string dates;
                                              for (int i = 0; i < 43; ++i) dates += "010125;010725;";
                                              return dates;
                                          }()}},
                "Text very long in class TPacket"}),
    [](const auto& info) { return std::string(info.param.what); });

// A group whose instruments trade on margin keeps a T+ of 1 or 2; a T+ that
// is no integer ends the dialog with the conversion error.
TEST_F(MarketTreeEditor, AGroupOfMarginTradingTakesAWholeTplusOfOneOrTwo) {
    OnServer([&](sim::Server& s) {
        sim::Object& o = *s.store().Find(keys.at("instr"));
        o.values.SetInt(*o.def, o.Field("MarzhEnbd"), 1);
        o.values.SetInt(*o.def, o.Field("RepoNetting"), 0);
        sim::Object& g = *s.store().OwnerOf(o.gid);
        g.values.SetInt(*g.def, g.Field("tplus_sec"), 2);
    });
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    auto* group = dynamic_cast<TGroup*>(Instr()->Parent());
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->HasFlaggedInstrument());
    const std::size_t frames = RequestFrames();
    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"tplus_sec", "3"}}); },
                   [](TInstrDlgModel& m) { return Type(m, {{"tplus_sec", "1x"}}); }};
    EXPECT_THROW(model.ShowModal(group, 0), EConvertError);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Внимание! В свойствах группы неверное значение Т+ !"});
    EXPECT_EQ(view.focus, "tplus_sec");
    EXPECT_EQ(RequestFrames(), frames);
}

TEST_F(MarketTreeEditor, OthersSeeItReadOnlyAndTheServerRefusesThem) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_NE(Instr(), nullptr);
    const double step = Instr()->Params.PriceStep;
    view.script = {[](TInstrDlgModel& m) {
        for (const TInstrCtlDef& def : InstrControls())
            EXPECT_FALSE(m.State().Visible(def.name) && m.State().Enabled(def.name)) << def.name;
        return 1;
    }};
    const std::size_t frames = RequestFrames();
    EXPECT_EQ(model.ShowModal(Instr(), 0), 1);
    EXPECT_EQ(RequestFrames(), frames);

    // The terminal's rule is advisory: a change that is sent anyway is
    // refused by the exchange and changes nothing.
    view.script = {[](TInstrDlgModel& m) { return Type(m, {{"PriceStep", "7"}}); }};
    EXPECT_EQ(model.ShowModal(Instr(), 0), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(Str(901)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(Instr()->Params.PriceStep, step);
}

}  // namespace
}  // namespace e2e
