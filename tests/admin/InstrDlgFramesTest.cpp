// The create requests of the market tree's parameter dialog as they go on
// the wire: a new sector and a new instrument made through the dialog with
// fixed input, over the real protocol, equal the golden frames byte for
// byte. A difference is told field by field, by the field's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "admin/model/InstrDlgModel.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/NullMarket.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

using catletters::Field;

// The tests build a small market tree in a real protocol, drive the parameter dialog's model
// through a scripted view and compare the create frame it sends with a stored golden one. SetUp
// registers the classes, logs in an operator and creates currencies, a market, a sector and an
// instrument's parent, each group before what goes into it. The script then edits the model
// directly, and the request passes through the protocol to a fake host that keeps the frames. Both
// frames are split into fields by their tags, so a difference is reported under a field's name
// before the bytes are compared as a whole.
constexpr std::uint32_t MarketGroup = 101, SectorGroup = 111, InstrumentGroup = 121;
constexpr std::uint32_t Kzt = 1101, Usd = 1102;
//! The trading date of the login: 2025-03-14.
constexpr std::int32_t TradeDate = 2025 << 16 | 3 << 8 | 14;

// Each showing acts on the model as the user would and answers its result.
class ScriptedEditor final : public IInstrDlgView {
public:
    // Nothing needs drawing, because the scripts read and change the model itself.
    void Apply() override {}
    int Exec() override {
        // A showing without a step ends with 2. If OK is refused and the dialog comes up again,
        // the test fails on the result instead of waiting for input.
        if (script.empty()) return 2;
        // The step is moved out first, since pop_front destroys the element it was stored in.
        auto next = std::move(script.front());
        script.pop_front();
        return next(*model);
    }
    void Focus(const std::string&, bool) override {}
    std::string ChooseScheduleFile() override { return {}; }

    // Set in SetUp, because the model takes the view at construction and so has to be made after
    // it.
    TInstrDlgModel* model = nullptr;
    std::deque<std::function<int(TInstrDlgModel&)>> script;
};

// Each text is set and then reported with Edited, in the order listed, so the model can react to
// one field before the next is typed.
void Type(TInstrDlgModel& m, const std::vector<std::pair<std::string, std::string>>& typing) {
    for (const auto& [name, text] : typing) {
        m.Text(name).SetText(text);
        m.Edited(name);
    }
}
void Tick(TInstrDlgModel& m, const std::string& name) {
    m.Check(name).SetChecked(true);
    m.Edited(name);
}
void Pick(TInstrDlgModel& m, const std::string& name, int index) {
    m.Radio(name).SetItemIndex(index);
    m.Edited(name);
}
// Gives the place in the model's list, which is what ChooseCurrency takes, and not the currency's
// id such as 1101. An unknown name gives -1.
int Currency(const TInstrDlgModel& m, const std::string& name) {
    for (std::size_t i = 0; i < m.Currencies().size(); ++i)
        if (m.Currencies()[i].name == name) return static_cast<int>(i);
    return -1;
}

// The fields of a body one by one, as "kind value", read by their tags.
std::vector<std::string> Fields(const std::vector<std::uint8_t>& body) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Reads n bytes with the lowest first: 0A 00 00 00 gives 10. Bytes past the end count as zero,
    // but the position still moves by n, so the loop ends on a cut body too.
    auto take = [&](std::size_t n) {
        std::int64_t v = 0;
        for (std::size_t i = 0; i < n && at + i < body.size(); ++i) v |= std::int64_t{body[at + i]} << (8 * i);
        at += n;
        return v;
    };
    while (at < body.size()) {
        const std::uint8_t tag = body[at++];
        if (tag == 0) {
            // The cast brings back the sign: four bytes FF are 4294967295 in the wide value and -1
            // as a long.
            fields.push_back("long " + std::to_string(static_cast<std::int32_t>(take(4))));
        } else if (tag == 1) {
            fields.push_back("char " + std::to_string(take(1)));
        } else if (tag == 2) {
            fields.push_back("word " + std::to_string(take(2)));
        } else if (tag == 3) {
            double d = 0;
            // With fewer than eight bytes left the value stays 0, and nothing is read past the
            // end.
            if (at + 8 <= body.size()) std::memcpy(&d, &body[at], 8);
            at += 8;
            char text[40];
            // Seventeen significant digits tell any two different finite doubles apart, so the
            // text hides no small difference.
            std::snprintf(text, sizeof text, "%.17g", d);
            fields.push_back(std::string("double ") + text);
        } else {
            // Any other tag is read as a text that runs to a zero byte, which the increment after
            // the loop skips.
            std::string text;
            while (at < body.size() && body[at] != 0) text += static_cast<char>(body[at++]);
            ++at;
            // The tag is printed as well, so equal words sent under different tags still count as
            // a difference.
            fields.push_back("text \"" + ToUtf8(CodePage::Win1251, text) + "\" (tag " + std::to_string(tag) + ")");
        }
    }
    return fields;
}

class TreeFrames : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 1;
        testenv::SetUserType(utNone);
        // The host that was installed before is kept and put back in TearDown, so other tests find
        // what they had.
        previousHost_ = InstallPart(&TSessionParts::MarketHost, static_cast<IMarketHost*>(&host_));
        // The classes have to be registered before the first object is created, since the objects
        // below are made by their type numbers.
        RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
        TItemReg::DefineAllOptions();
        protocol_ = std::make_unique<TProtocol>(SessionContext(), protocolHost_, protocolHost_, waiting_, library_, clock_);
        // An operator of firm 1010, session 0x53000001.
        sim::Writer login;
        login.Char(2).Char(static_cast<char>(utOperator)).Long(1000).Long(0x53000001).Long(TradeDate).Char(1).Long(1010);
        const auto body = catletters::Bytes(login);
        TData frame = TData::FromBody(body.data(), body.size());
        // The login is handled before the standard groups and the market objects are made, so they
        // are built within a logged-in session.
        protocol_->Dispatch(frame);
        protocol_->CreateStandard();
        Create(8, Kzt, 50, {{"Name", "KZT"}, {"UstKurs", 1.0}});
        Create(8, Usd, 50, {{"Name", "USD"}, {"UstKurs", 495.2}});
        // The tree hangs together by ChildGroup: BONDS owns group 101, GOV in 101 owns 111, and
        // BILLS in 111 owns 121. A parent must come before the objects placed in its group.
        Create(2, 100, 17, {{"Name", "BONDS"}, {"ChildGroup", static_cast<int>(MarketGroup)}});
        // The sector's trading parameters, which a new instrument starts from.
        Create(MarketGroup, 110, 15,
               {{"Name", "GOV"},
                {"ChildGroup", static_cast<int>(SectorGroup)},
                {"Clearing", 1},
                {"Opening", 1},
                {"ContrCurrId", static_cast<int>(Kzt)},
                {"Atom", 10},
                {"Lot", 5},
                {"Min", 1},
                {"Nmin", 2},
                {"OrderKinds", 1, 0},
                {"OrderKinds", 1, 2},
                {"VisualPrecision", 2},
                {"PriceStep", 0.01},
                {"ForcedCloseTime", -1}});
        Create(SectorGroup, 120, 46, {{"Name", "BILLS"}, {"ChildGroup", static_cast<int>(InstrumentGroup)}});
        // Throws away what was sent during the set-up, so that Creates returns the dialog's frames
        // alone.
        protocolHost_.Take();
        view.model = &model;
    }
    void TearDown() override {
        // The groups are emptied while the protocol, the registered classes and the market host
        // are still there; these are taken down after it.
        protocol_->ClearRootGroups();
        protocol_.reset();
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
        InstallPart(&TSessionParts::MarketHost, previousHost_);
    }
    static void Create(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
        marketletters::ApplyObject(catletters::Create(gid, id, type, fields));
    }
    //! The create frames sent, taken.
    std::vector<std::vector<std::uint8_t>> Creates() {
        // Byte 0 of a frame is the tag of its first field and byte 1 the lowest byte of that
        // field, the operation, which is 10 for a create. Taking the frames empties the host, so a
        // second call returns newer ones alone.
        std::vector<std::vector<std::uint8_t>> creates;
        for (auto& frame : protocolHost_.Take())
            if (frame.size() > 1 && frame[1] == 10) creates.push_back(std::move(frame));
        return creates;
    }
    //! The frame sent equals the golden one; a difference is told by the
    //! name of the field it is in.
    static void ExpectGolden(const std::vector<std::uint8_t>& sent, const std::string& name,
                             const std::vector<std::string>& names) {
        const golden::Frame& want = marketletters::GoldenFrame(name);
        const std::vector<std::string> got = Fields(sent), expected = Fields(want.body);
        // The names are checked against the golden frame and not the sent one, so a failure here
        // means the lists below need care. ASSERT leaves this function only; the calling test goes
        // on.
        ASSERT_EQ(expected.size(), names.size()) << "the field names of " << name << " are not its fields";
        // Runs to the longer of the two, so a missing or an extra field shows up as "(none)" on
        // one side.
        for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
            const std::string sentField = i < got.size() ? got[i] : "(none)";
            const std::string goldenField = i < expected.size() ? expected[i] : "(none)";
            EXPECT_EQ(sentField, goldenField) << "field " << i << ": " << (i < names.size() ? names[i] : "(past the end)");
        }
        // Still needed after the fields agree: a last number cut short reads as if filled up with
        // zeros, and the bytes show the difference.
        EXPECT_EQ(golden::Hex(sent), golden::Hex(want.body));
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Main main;
    ScriptedEditor view;
    // Declared after the view and the dialogs because it is constructed from both; members are
    // made in the order they are declared.
    TInstrDlgModel model{SessionContext(), view, dialogs.InstrDlg()};

private:
    testenv::NullMarketHost host_;
    IMarketHost* previousHost_ = nullptr;
    FakeClock clock_;
    protofakes::FakeProtocolHost protocolHost_;
    protofakes::FakeWaitingForm waiting_;
    protofakes::FakeTradeLibraryStatus library_;
    // Declared last, as it is built on the clock and the three fakes above and must be gone before
    // them.
    std::unique_ptr<TProtocol> protocol_;
};

// The fields of a create request, by name: the action header, the class's
// own fields that are sent on creation, then the trading parameters.
const std::vector<std::string> kHeader = {"oper", "session", "oldest action", "action number", "group", "object type"};
// The order is that of the wire. The names take no part in the comparison, so two swapped names
// would go unnoticed until a failure is reported under the wrong one.
const std::vector<std::string> kTradeParams = {
    "ContrCurrId", "Atom", "Lot", "Min", "PriceZoom", "PriceCalcWay", "PriceCalcWay0", "DaysClose", "DaysCupon", "Nmin",
    "NminPlus", "Tplus", "LimOrderEnabled", "TrdOrderEnabled", "DirOrderEnabled", "DirOrderConfirm", "DirQuotEnabled",
    "RepoOrderEnabled", "MaxOrderVolumeEnabled", "MaxOrderVolume", "HiddenQtyEnabled", "WaitForBuyConfirm",
    "SaveOrderForNextTrade", "CashLimitCheck", "InstrLimitCheck", "SelfDealEnabled", "VisualPrecision", "PriceStep",
    "CalcPriceDispPerc", "LastDealPriceDispPerc", "OpenPosLimitPerc", "NoLimOpenPosMax", "SwiftDiv", "BuyLim",
    "SellLim", "CmsnAddFixed", "CmsnAddBrPerc", "SpreadAll", "SpreadOne", "CrossGroup", "CrossCurrId", "CuponBox",
    "CuponYear", "Dohod", "VolContrExists", "Veksel", "MarketGroupI", "ForcedCloseTime", "MarzhEnbd", "Netting",
    "RepoNetting"};

// Puts the class's own fields between the header and the trading parameters. For the sector that
// is 6 + 27 + 51 = 84 names, for the instrument 6 + 43 + 51 = 100.
std::vector<std::string> FieldNames(std::initializer_list<const char*> own) {
    std::vector<std::string> names = kHeader;
    names.insert(names.end(), own.begin(), own.end());
    names.insert(names.end(), kTradeParams.begin(), kTradeParams.end());
    return names;
}

TEST_F(TreeFrames, ANewSectorGoesOutAsTheGoldenCreateFrame) {
    // The active group decides where the new object goes: 101 is the group GOV is in, so the new
    // sector becomes its neighbour.
    main.activeGid = MarketGroup;
    view.script = {[](TInstrDlgModel& m) {
        Type(m, {{"Name", "CORP"},
                 {"FullNameRus", "Корпоративные облигации"},
                 {"FullNameEng", "Corporate bonds"},
                 {"Atom", "10"},
                 {"Lot", "5"},
                 {"Min", "1"},
                 {"Nmin", "2"},
                 {"Nmax", "3"},
                 {"PriceStep", "0.01"},
                 {"VisualPrecision", "2"},
                 {"StopStockPers", "15"}});
        // The boxes and the radio group are reported through Edited just like the texts, after all
        // typing is done.
        Tick(m, "LimOrderEnabled");
        Tick(m, "Clearing");
        Pick(m, "ClearingWay", 1);
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(nullptr, TSector::Type), 1);
    // The message after << is evaluated only when the check fails, so shown[0] is not read while
    // the list is empty.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    const auto creates = Creates();
    // Must stop the test on a wrong count, because the next line reads the first frame.
    ASSERT_EQ(creates.size(), 1u);
    ExpectGolden(creates[0], "client_create_sector",
                 FieldNames({"FullNameRus", "FullNameEng", "Name", "Blocked", "ClearingWay", "SecurityChar",
                             "Clearing", "Opening", "AccCode", "BLimOrderEnabled", "Depoex", "OrdWait", "Nmax",
                             "Frank", "NewFrank", "newrules", "RepoRestrict", "RandomFrank", "SpecTChk", "SwopChk",
                             "StopStock", "StopStockPers", "FrankPers", "AuctPers", "TimeOut", "DelaySettl",
                             "specType"}));
}

// A new instrument takes its sector's trading parameters, then what is typed.
TEST_F(TreeFrames, ANewInstrumentGoesOutAsTheGoldenCreateFrame) {
    // Group 121 belongs to BILLS, which itself lies in the group of the sector GOV.
    main.activeGid = InstrumentGroup;
    view.script = {[](TInstrDlgModel& m) {
        // No Atom, Lot, Min or PriceStep is typed here. They are left for the model to take from
        // GOV, which SetUp gave 10, 5, 1 and 0.01.
        Type(m, {{"Name", "GB01"},
                 {"ExtCode", "KZGB01"},
                 {"FullNameRus", "Гособлигации 01"},
                 {"FullNameEng", "Government bond 01"},
                 {"Nominal", "1000"},
                 {"KorrSwiftCnt", "1"},
                 {"KorrSwiftPrc", "1"},
                 {"Day", "15"},
                 {"Month", "6"},
                 {"Year", "2027"},
                 {"Day1", "1"},
                 {"Month1", "7"},
                 {"Year1", "2024"}});
        // The currencies are looked up inside the step, when the model has its list; their places
        // in it are not fixed by the test.
        m.ChooseCurrency(true, Currency(m, "KZT"));
        m.ChooseCurrency(false, Currency(m, "USD"));
        Pick(m, "CrossGroup", 1);
        Pick(m, "InstrType", 2);
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(nullptr, TCurInstr::Type), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    const auto creates = Creates();
    ASSERT_EQ(creates.size(), 1u);
    ExpectGolden(creates[0], "client_create_instrument",
                 FieldNames({"FullNameRus", "FullNameEng", "Name", "ExtCode", "OpeningPrice", "CloseDate", "OpenDate",
                             "StopDate", "LastDeal price", "LastDeal quantity", "AverPrice", "CuponTax", "PayCnt",
                             "LastPayDate", "NextPayDate", "NoAccrualFrom date", "NoAccrualFrom time", "MinMM",
                             "KorrSwiftCnt", "KorrSwiftPrc", "NumSes", "SesDate", "Nominal", "Percent",
                             "MarketPrice", "KredDays", "DatesText", "koeff0", "frankprice", "Blocked", "OrderDeny",
                             "MarketMaker", "tplusn", "DatesBase", "Razm", "Obrat", "VolDoh", "SettlePrice",
                             "FirstMargin", "LimUp", "LimDown", "FutAge", "InstrType"}));
}

}  // namespace
