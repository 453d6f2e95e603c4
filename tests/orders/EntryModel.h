#pragma once
// The order dialog's model over fake controls, a scripted view and the real
// protocol over recording fakes, with a small market that arrives as the
// simulator writes it: market SHARES (a stock market) with sector EQ and
// group G1, instrument SHARE1 (1003: two decimals, lot 1, money volume
// shown) and the trade accounts ACC-01 (1501, stock), ACC-02 (1502, stock,
// requires confirmation, depository type 2) and FX-01 (1503, currency).
// A trader is logged in; the frames the protocol sends are kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/SessionContext.h"
#include "market/MarketHost.h"
#include "market/OrderDialogs.h"
#include "net/Protocol.h"
#include "orders/model/OrderDlgModel.h"
#include "platform/Clock.h"
#include "tests/core/OptionFakes.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/OrderFakes.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/NullMarket.h"

namespace entrytest {

using catletters::Field;

inline constexpr std::uint32_t MarketGroup = 101, SectorGroup = 111, InstrumentGroup = 121;
inline constexpr std::uint32_t Share = 1003, OrderGroup = 2002, QuotGroup = 2003;
inline constexpr std::uint32_t Acc01 = 1501, Acc02 = 1502, Fx01 = 1503;
//! Two firms of the catalogue.
inline constexpr std::uint32_t Alfa = 1010, Beta = 1020;
//! The trading date of the login: 2025-03-14.
inline constexpr std::int32_t TradeDate = 2025 << 16 | 3 << 8 | 14;

//! The session the dialog works in (the context in force when the host is
//! made), and the session facts and settings it reads.
class FakeEntryHost final : public IOrderEntryHost {
public:
    TSessionContext& Context() const override { return context; }
    bool LoggedIn() const override { return loggedIn; }
    bool FirstUpdatePending() const override { return false; }
    std::int32_t ServerDate() const override { return serverDate; }
    std::int32_t ServerTime() const override { return serverTime; }
    std::int32_t TradeDate() const override { return tradeDate; }
    bool ConfirmOrders() const override { return confirm; }
    bool OrdersToFile() const override { return toFile; }
    bool ShowMoErrors() const override { return moErrors; }
    std::string OrderFilesFolder() const override { return folder; }

    TSessionContext& context = SessionContext();
    bool loggedIn = true, confirm = false, toFile = false, moErrors = false;
    std::int32_t serverDate = entrytest::TradeDate, serverTime = 10 << 16 | 30 << 8 | 15;
    std::int32_t tradeDate = entrytest::TradeDate;
    std::string folder;
};

//! The form as a script: each Exec runs the next step (which fills the
//! controls like a user) and answers its result; with none left it answers
//! Cancel. Posted calls wait until the test runs them.
class FakeView final : public IOrderDlgView, public ITimedView {
public:
    struct Step {
        std::function<void()> fill;
        int result = 1;
    };
    int Exec() override {
        ++execs;
        if (steps.empty()) return 2;
        Step step = std::move(steps.front());
        steps.pop_front();
        if (step.fill) step.fill();
        return step.result;
    }
    int Confirm() override {
        ++confirms;
        if (whileConfirm) whileConfirm();
        return confirmAnswer;
    }
    void Behind(const std::function<void()>& box) override {
        ++behind;
        box();
    }
    void Apply() override { ++applied; }
    void Focus(const std::string& name, bool select) override { focus.push_back(name + (select ? " selected" : "")); }
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    void SetTimer(bool on) override { timer = on; }
    //! Runs the posted calls, in order, until none is left.
    void RunPosted() {
        while (!posted.empty()) {
            auto call = std::move(posted.front());
            posted.erase(posted.begin());
            call();
        }
    }

    std::deque<Step> steps;
    std::function<void()> whileConfirm;
    int confirmAnswer = 1;
    int execs = 0, confirms = 0, applied = 0, behind = 0;
    bool timer = false;
    std::vector<std::string> focus;
    std::vector<std::function<void()>> posted;
};

//! Every control of the order dialog, a fake.
struct FakeControls {
    FakeControls();
    TOrderDlgControls Controls();
    fakes::Radio Direction{2}, Type{2}, Razdel{2}, Period11{2}, MO{2};
    fakes::Edit Price, Volume, Hidden, VolContr, OpeningYield, Hours, Minutes, Day, Month, Year, Fiz, Ord, Tran,
        TQuantity, AverPrice, TVolume, RealVol, TRealVol, LRealVol, restVolume, restVolContr, QuantityPcs, IndNom,
        TOD_Price, TOM_SPT_Price, TOD_Volume, TOM_SPT_Volume, ComissPrc, Comission;
    fakes::Check TotalVolumeOnly, OnePriceOnly, ClearRest, MM, avt;
};

//! The order dialogs as the order classes reach them: the model's binding,
//! and its modal loop for the orders' and deals' own calls.
class ModelDialogs final : public testenv::NullOrderDialogs {
public:
    explicit ModelDialogs(TOrderDlgModel& model) : model_(model) { previous_ = InstallPart(&TSessionParts::OrderDialogs, this); }
    ~ModelDialogs() override { InstallPart(&TSessionParts::OrderDialogs, previous_); }
    const TOrderDlgBinding& OrderDlg() const override { return model_.Binding(); }
    int ShowOrderDlg(const TDlgShow& show) override { return model_.Show(show); }
    bool OrderDlgClosed() const override { return model_.Closed(); }

private:
    TOrderDlgModel& model_;
    IOrderDialogs* previous_;
};

//! The market and the session above, over the real protocol: made once the
//! order dialogs are installed (their controls are bound then).
//! The logged-in trader's firm as the session tells the trading objects.
class EntryHost final : public TNoSessionHost {
public:
    std::uint32_t UserFirmId() const override { return 1010; }
};

class EntryMarket {
public:
    EntryMarket();
    ~EntryMarket();
    EntryMarket(const EntryMarket&) = delete;
    EntryMarket& operator=(const EntryMarket&) = delete;

    //! A new item of a type in a group, as the simulator writes it.
    static TItem* Create(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields);
    static void Change(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields);
    static void Delete(std::uint32_t gid, std::uint32_t id);
    //! The create frames the protocol sent, taken.
    std::vector<std::vector<std::uint8_t>> Creates();

    EntryHost host;
    IMarketHost* previousHost = nullptr;
    FakeClock clock;
    protofakes::FakeProtocolHost protocolHost;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    std::unique_ptr<TProtocol> protocol;
};

//! A price longer than an 8-byte float holds.
inline const std::string FourHundredNines(400, '9');

class EntryModel : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static TItem* Create(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
        return EntryMarket::Create(gid, id, type, fields);
    }
    static void Change(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
        EntryMarket::Change(gid, id, type, fields);
    }
    static void Delete(std::uint32_t gid, std::uint32_t id) { EntryMarket::Delete(gid, id); }
    //! The instrument's parameters changed by field name.
    void Instrument(std::initializer_list<Field> fields) { Change(InstrumentGroup, Share, 48, fields); }

    //! A new order of SHARE1 with the user's input, confirmed at once.
    TOrderCall NewOrder(int direction = -1) const;
    //! A scripted user: sets the controls named, then presses OK.
    void Type(std::function<void()> fill, int result = 1) { view.steps.push_back({std::move(fill), result}); }
    //! The usual order: direction, price, quantity, the account chosen.
    void Fill(int direction, const std::string& price, const std::string& volume);
    std::vector<std::vector<std::uint8_t>> Creates() { return market->Creates(); }
    //! The texts of the boxes shown, taken.
    std::vector<std::string> Boxes();
    //! The server's refusal of the session's first create request arrives.
    void RefuseFirstCreate(std::uint16_t code);

    // The test's own session, in force while the test runs: the fakes below
    // install themselves into it, the host hands it to the dialogs, and
    // what the market leaves goes with it.
    TSessionContext context;
    TContextInForce inForce{context};
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs marketDialogs;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeControls controls;
    FakeEntryHost host;
    TEntryBusy busy;
    FakeView view;
    TOrderDlgModel model{controls.Controls(), host, busy};
    ModelDialogs dialogs{model};
    testenv::TempDir files;
    std::unique_ptr<EntryMarket> market;
    // The market's protocol and its fakes, by their short names.
    protofakes::FakeProtocolHost& protocolHost() { return market->protocolHost; }
    protofakes::FakeWaitingForm& waiting() { return market->waiting; }
    protofakes::FakeTradeLibraryStatus& library() { return market->library; }
    TProtocol& protocol() { return *market->protocol; }
};

}  // namespace entrytest
