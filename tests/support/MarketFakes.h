/*
 * Surrounds the trading objects with recorders, so that what they ask for can be read back without
 * windows or a server. Dialogs, Host, Main, Protocol and Desk put themselves into slots of the
 * session context when built and put the former occupant back when destroyed, so two that share a
 * slot must end in the reverse order of their making. Chart and TradeLibrary install themselves
 * nowhere; a test hands them over. Calls land in public lists, maps and counters, while public
 * fields set beforehand choose the answers. The hooks run after the call is recorded, so they see
 * its record.
 */
#pragma once
// Test doubles of what the trading objects reach: the dialogs with a fake
// control behind every binding, the session host, and a protocol layer that
// records each request as the bytes the letter would carry (the mask, then
// the fields of its bits), so that tests compare requests with golden frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/LetterFields.h"
#include "core/MainServices.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "market/AdminDialogs.h"
#include "market/MarketHost.h"
#include "market/MessageDialogs.h"
#include "market/OrderEntryDialogs.h"
#include "market/SecurityDialogs.h"
#include "market/TradeWriter.h"
#include "tests/core/OptionFakes.h"
#include "tests/support/NullCore.h"
#include "tests/support/NullMarket.h"

namespace marketfakes {

//! Every binding of every dialog backed by a fake control or variable; the
//! opened dialogs recorded. Installs itself as the provider of each feature
//! while alive.
class Dialogs final : public IAdminDialogs,
                      public ISecurityDialogs,
                      public IMessageDialogs,
                      public IOrderEntryDialogs {
public:
    // Works in three steps whose order matters: the slots get their fakes, some radio groups get
    // another count, and the object is installed last, when the bindings are ready to be read. A
    // field added to one of the binding types needs its own Bind here, or its slot stays as the
    // binding type initialises it and no fake stands behind it.
    Dialogs() {
        Bind(instr.FullNameRus); Bind(instr.FullNameEng); Bind(instr.Name); Bind(instr.Stock);
        Bind(instr.MarketCode); Bind(instr.AcntCode); Bind(instr.Kred); Bind(instr.FuturesChk); Bind(instr.AvtMM);
        Bind(instr.Blocked); Bind(instr.ClearingWay); Bind(instr.SecurityChar); Bind(instr.Clearing);
        Bind(instr.Opening); Bind(instr.AccCode); Bind(instr.BLimOrderEnabled); Bind(instr.Depoex);
        Bind(instr.OrdWait); Bind(instr.Nmax); Bind(instr.Frank); Bind(instr.NewFrank); Bind(instr.newrules);
        Bind(instr.RepoRestrict); Bind(instr.RandomFrank); Bind(instr.SpecTChk); Bind(instr.SwopChk);
        Bind(instr.StopStock); Bind(instr.StopStockPers); Bind(instr.FrankPers); Bind(instr.AuctPers);
        Bind(instr.TimeOut); Bind(instr.DelaySettl); Bind(instr.specType); Bind(instr.SwiftCode);
        Bind(instr.MarketGroup); Bind(instr.ChkObj); Bind(instr.IndexLess1); Bind(instr.Category1);
        Bind(instr.StopCat1); Bind(instr.tplus_sec); Bind(instr.ContrCurrId); Bind(instr.CrossCurrId);
        Bind(instr.Atom); Bind(instr.Lot); Bind(instr.Min); Bind(instr.PriceZoom); Bind(instr.PriceCalcWay);
        Bind(instr.PriceCalcWay0); Bind(instr.DaysClose); Bind(instr.DaysCupon); Bind(instr.Nmin);
        Bind(instr.NminPlus); Bind(instr.Tplus); Bind(instr.LimOrderEnabled); Bind(instr.TrdOrderEnabled);
        Bind(instr.DirOrderEnabled); Bind(instr.DirOrderConfirm); Bind(instr.DirQuotEnabled);
        Bind(instr.RepoOrderEnabled); Bind(instr.MaxOrderVolumeEnabled); Bind(instr.MaxOrderVolume);
        Bind(instr.HiddenQtyEnabled); Bind(instr.WaitForBuyConfirm); Bind(instr.SaveOrderForNextTrade);
        Bind(instr.CashLimitCheck); Bind(instr.InstrLimitCheck); Bind(instr.SelfDealEnabled);
        Bind(instr.VisualPrecision); Bind(instr.PriceStep); Bind(instr.CalcPriceDispPerc);
        Bind(instr.LastDealPriceDispPerc); Bind(instr.OpenPosLimitPerc); Bind(instr.NoLimOpenPosMax);
        Bind(instr.SwiftDiv); Bind(instr.BuyLim); Bind(instr.SellLim); Bind(instr.CmsnAddFixed);
        Bind(instr.CmsnAddBrPerc); Bind(instr.SpreadAll); Bind(instr.SpreadOne); Bind(instr.CrossGroup);
        Bind(instr.CuponBox); Bind(instr.CuponYear); Bind(instr.Dohod); Bind(instr.VolContrExists);
        Bind(instr.Veksel); Bind(instr.MarketGroupI); Bind(instr.Hours); Bind(instr.Minutes); Bind(instr.MarzhEnbd);
        Bind(instr.Netting); Bind(instr.RepoNetting); Bind(instr.ExtCode); Bind(instr.OpeningPrice); Bind(instr.Day);
        Bind(instr.Month); Bind(instr.Year); Bind(instr.Day1); Bind(instr.Month1); Bind(instr.Year1);
        Bind(instr.PrDay); Bind(instr.PrMonth); Bind(instr.PrYear); Bind(instr.LastDealPrice);
        Bind(instr.LastDealVol); Bind(instr.AverPrice); Bind(instr.CuponTax); Bind(instr.PayCnt); Bind(instr.DayP);
        Bind(instr.MonthP); Bind(instr.YearP); Bind(instr.DayN); Bind(instr.MonthN); Bind(instr.YearN);
        Bind(instr.DayX); Bind(instr.MonthX); Bind(instr.YearX); Bind(instr.HoursX); Bind(instr.MinutesX);
        Bind(instr.AccInt); Bind(instr.Kurs); Bind(instr.MinMM); Bind(instr.KorrSwiftCnt); Bind(instr.KorrSwiftPrc);
        Bind(instr.Pdays); Bind(instr.Adays); Bind(instr.NumSes); Bind(instr.DaySes); Bind(instr.MonthSes);
        Bind(instr.YearSes); Bind(instr.Nominal); Bind(instr.Percent); Bind(instr.MarketPrice); Bind(instr.KredDays);
        Bind(instr.Dates1); Bind(instr.koeff0); Bind(instr.frankprice); Bind(instr.OrderDeny);
        Bind(instr.MarketMaker); Bind(instr.tplusn); Bind(instr.DatesBase); Bind(instr.Razm); Bind(instr.Obrat);
        Bind(instr.VolDoh); Bind(instr.SettlePrice); Bind(instr.FirstMargin); Bind(instr.LimUp); Bind(instr.LimDown);
        Bind(instr.Spred1); Bind(instr.Spread1Instr); Bind(instr.FutAge); Bind(instr.InstrType);
        Bind(curr.Name); Bind(curr.FullNameRus); Bind(curr.FullNameEng); Bind(curr.UstKurs);
        Bind(depo.commentText); Bind(depo.commentText2); Bind(depo.inText); Bind(depo.inText2);
        Bind(user.NickName); Bind(user.PDay); Bind(user.PMonth); Bind(user.PYear); Bind(user.CheckBoxSSLOnly);
        Bind(user.Reserve2); Bind(user.KDay); Bind(user.KMonth); Bind(user.KYear); Bind(user.Dll); Bind(user.ChgLim);
        Bind(user.Hours); Bind(user.Minutes); Bind(user.Day); Bind(user.Month); Bind(user.Year); Bind(user.Author);
        Bind(user.UserName); Bind(user.Makler); Bind(user.Admin); Bind(user.FirmId); Bind(user.OrganId);
        Bind(pwd.DigestLo); Bind(pwd.DigestHi); Bind(pwd.passStore);
        Bind(transit.Direction); Bind(transit.Price); Bind(transit.Volume); Bind(transit.VolContr);
        Bind(transit.ZalogCnt); Bind(transit.Day); Bind(transit.Month); Bind(transit.Year); Bind(transit.ExpDay);
        Bind(transit.ExpMonth); Bind(transit.ExpYear); Bind(transit.InstrumentId); Bind(transit.AccountId);
        Bind(transit.ToFirmId); Bind(transit.RepoInstrumentId);
        Bind(sign.EditSignTime); Bind(sign.EditSignUsernick); Bind(sign.EditSignUsername);
        Bind(sign.EditSignUserfirm); Bind(sign.EditSignHex1); Bind(sign.EditSignHex2); Bind(sign.EditSignHex3);
        Bind(sign.EditSignHex4); Bind(sign.EditSignRes);
        Bind(mprice.NGroup); Bind(mprice.Ndays); Bind(mprice.Nyield); Bind(mprice.Ndiskont1); Bind(mprice.Rdays);
        Bind(mprice.Nway); Bind(mprice.SectorId); Bind(mprice.GroupId); Bind(mprice.KoefA); Bind(mprice.KoefB);
        Bind(mprice.Ndiskont2); Bind(mprice.Ndiskont3);
        Bind(organ.Name); Bind(organ.Address); Bind(organ.BankAcc); Bind(organ.RNN); Bind(organ.OpAcc);
        Bind(organ.Internet); Bind(organ.BrokerFirmId); Bind(organ.DepoAcc); Bind(organ.Brok2);
        Bind(organ.AccessDeny); Bind(organ.SearchName); Bind(organ.Unfair); Bind(organ.posMSPD);
        Bind(firm.NickName); Bind(firm.LongCode); Bind(firm.Fizik); Bind(firm.OrganId); Bind(firm.ClearingFirmId);
        // Two slots are filled without Bind. The rights go through a relay, so that a test can
        // change the target later without touching the binding, and the window type is a plain
        // character kept in this object.
        right.Rights = &rightsRelay; Bind(right.ObjectId); right.ObjectWndType = &objectWndType;
        Bind(sched.Day); Bind(sched.Month); Bind(sched.Year); Bind(sched.Holiday);
        Bind(msg.Type); Bind(msg.Modal); Bind(msg.Critical);
        // Taken by reference to the pointer, because Bind writes the slot itself; each piece of
        // the text gets a memo of its own.
        for (IMemoCtl*& piece : msg.Text) Bind(piece);
        Bind(msg.Type1); Bind(msg.NickName); Bind(msg.Certain);
        // Must follow the Bind calls: the map is keyed by the pointers they wrote. For a group
        // that was not bound, the lookup would insert a null pointer and the assignment would go
        // through it.
        radios_[transit.Direction]->count = 2;
        radios_[instr.ClearingWay]->count = 2;
        radios_[instr.SecurityChar]->count = 2;
        radios_[instr.specType]->count = 4;
        radios_[instr.PriceCalcWay]->count = 4;
        radios_[instr.PriceCalcWay0]->count = 2;
        radios_[instr.CrossGroup]->count = 3;
        radios_[instr.CuponYear]->count = 6;
        radios_[instr.OrderDeny]->count = 4;
        radios_[instr.InstrType]->count = 4;
        radios_[mprice.Nway]->count = 4;
        // One object fills four slots, each through a different base class, so each slot needs its
        // own saved predecessor.
        previousAdmin_ = InstallPart(&TSessionParts::AdminDialogs, this);
        previousSecurity_ = InstallPart(&TSessionParts::SecurityDialogs, this);
        previousMessages_ = InstallPart(&TSessionParts::MessageDialogs, this);
        previousEntry_ = InstallPart(&TSessionParts::OrderEntryDialogs, this);
    }
    ~Dialogs() override {
        // The destructor's body runs before the members go, so the context lets go of this object
        // while its fakes still exist.
        InstallPart(&TSessionParts::OrderEntryDialogs, previousEntry_);
        InstallPart(&TSessionParts::MessageDialogs, previousMessages_);
        InstallPart(&TSessionParts::SecurityDialogs, previousSecurity_);
        InstallPart(&TSessionParts::AdminDialogs, previousAdmin_);
    }

    // The bindings are handed out by reference: a slot that a test changes later is what the next
    // reader sees.
    const TInstrDlgBinding& InstrDlg() const override { return instr; }
    const TCurrDlgBinding& CurrDlg() const override { return curr; }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return depo; }
    const TUserDlgBinding& UserDlg() const override { return user; }
    const TSetPwdDlgBinding& SetPwdDlg() const override { return pwd; }
    const TTransitDlgBinding& TransitDlg() const override { return transit; }
    const TSignFormBinding& SignForm() const override { return sign; }
    const TMpriceDlgBinding& MpriceDlg() const override { return mprice; }
    const TOrganDlgBinding& OrganDlg() const override { return organ; }
    const TFirmDlgBinding& FirmDlg() const override { return firm; }
    const TRightDlgBinding& RightDlg() const override { return right; }
    const TSchedDlgBinding& SchedDlg() const override { return sched; }
    const TMsgDlgBinding& MsgDlg() const override { return msg; }

    // Showing a dialog leaves a record and returns at once. No modal loop runs and no control is
    // filled or read, so a test sets the controls itself and then calls the code that reads them.
    void ShowInstrDlg(TItem* item, std::uint16_t type) override { Opened("instr", item, type); }
    void ShowRtSelectDlg(TItem& item) override { Opened("rights", &item); }
    void ShowCurrDlg(TItem* item) override { Opened("curr", item); }
    void ShowDepoMsgDlg(TItem& item) override { Opened("depo", &item); }
    void ShowUserDlg(TItem* item) override { Opened("user", item); }
    // The record has no field for a nick, so it becomes part of the name: the nick trader gives
    // "keys trader", with object number 0.
    void GenerateKeys(const std::string& nick) override { Opened("keys " + nick, nullptr); }
    void ShowSetPwdDlg(TItem& item) override { Opened("password", &item); }
    // Answers 1 whatever the item is and leaves the call's data untouched.
    int SetPassword(TItem* item, TSetPwdCall&) override {
        Opened("password", item);
        return 1;
    }
    // Fits the dialogs above, which are over as soon as they are recorded.
    bool PasswordDialogOpen() const override { return false; }
    void ShowMsgDlg(const std::string& nick, int type) override {
        // The record's type has 16 bits, so an int outside 0 to 65535 wraps: 65537 is kept as 1.
        Opened("message " + nick, nullptr, static_cast<std::uint16_t>(type));
    }
    // Written to the list directly, because Opened takes the number from an item and here there is
    // just the number.
    void ShowRcvdMsg(std::uint32_t id) override { opened.push_back({"received", id, 0}); }
    void MessageArrived(std::uint32_t id) override { arrived.push_back(id); }
    // Query mode shows in the name alone, so a test has to look for "organ query" and not for a
    // flag.
    void ShowOrganDlg(TItem* item, bool queryMode) override { Opened(queryMode ? "organ query" : "organ", item); }
    void ShowFirmDlg(TItem* item) override { Opened("firm", item); }
    void ShowRightDlg(TItem& item) override { Opened("right", &item); }
    void ShowRtObjectDlg(TItem& owner) override { Opened("right object", &owner); }
    void ShowSchedDlg(TItem& item) override { Opened("day", &item); }
    void ShowMpriceDlg(TItem* item) override { Opened("valuation group", item); }
    // Order, repo and transit dialogs are kept in entries, not in opened, because a test wants the
    // whole entry and not just a number. The direct, border and repeated transit dialogs bring a
    // single number and go to opened.
    int ShowOrderDlg(const TOrderEntry& entry) override { return Entered("order", entry); }
    int ShowRepoDlg(const TOrderEntry& entry) override { return Entered("repo", entry); }
    void ShowDirectDlg(std::uint32_t instrumentId) override { opened.push_back({"direct", instrumentId, 0}); }
    void ShowBOrderDlg(std::uint32_t instrumentId) override { opened.push_back({"border", instrumentId, 0}); }
    void ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) override {
        // Packed into an order entry so that it lies in the same list as the other two. The fields
        // not set here keep their defaults, and the answer of Entered is dropped because this call
        // returns nothing.
        TOrderEntry entry;
        entry.instrumentId = instrumentId;
        entry.direction = direction;
        entry.quoteId = quoteId;
        Entered("transit", entry);
    }
    void ReshowTransitDlg(std::uint32_t transitId) override { opened.push_back({"transit again", transitId, 0}); }

    //! The fake behind a bound control.
    static fakes::Edit& Edit(ITextCtl* c) { return *static_cast<fakes::Edit*>(c); }
    // The static cast holds just for a control that Bind made, or another of the same fake type;
    // nothing checks it at run time. The same goes for Edit and Memo.
    static fakes::Check& Check(ICheckCtl* c) { return *static_cast<fakes::Check*>(c); }
    // Goes through the map instead of a cast, so a radio group that Bind did not make throws
    // std::out_of_range.
    fakes::Radio& Radio(IRadioCtl* c) { return *radios_.at(c); }
    static fakes::Memo& Memo(IMemoCtl* c) { return *static_cast<fakes::Memo*>(c); }

    // One dialog that was opened. The type is the one passed to the instrument or message dialog
    // and 0 for the others.
    struct Open {
        std::string dialog;
        std::uint32_t objId;  //!< 0 for none
        std::uint16_t type;
    };
    std::vector<Open> opened;
    //! The received messages told as arrived, by number.
    std::vector<std::uint32_t> arrived;
    //! The order-entry dialogs opened, with what they were given.
    std::vector<std::pair<std::string, TOrderEntry>> entries;
    //! What the order-entry dialogs answer.
    int orderAnswer = 1;

    // The slots in these bindings point at controls owned by this object, so a pointer taken from
    // them is good for as long as the object lives.
    TInstrDlgBinding instr;
    TCurrDlgBinding curr;
    TDepoMsgDlgBinding depo;
    TUserDlgBinding user;
    TSetPwdDlgBinding pwd;
    TTransitDlgBinding transit;
    TSignFormBinding sign;
    TMpriceDlgBinding mprice;
    TOrganDlgBinding organ;
    TFirmDlgBinding firm;
    TRightDlgBinding right;
    TSchedDlgBinding sched;
    TMsgDlgBinding msg;
    fakes::Rights rights;
    //! What the rights class is bound to: the fake byte, or a rights
    //! dialog's model that a test puts in its place.
    struct RightsRelay final : IRightsCtl {
        // Keeps the target without owning it.
        explicit RightsRelay(IRightsCtl* target) : to(target) {}
        // Must not be null, as the calls below use it unchecked. A test that points it at a
        // dialog's model has to keep that model alive, or set this back to the fake byte before
        // the model goes.
        IRightsCtl* to;
        void SetRights(std::uint8_t r) override { to->SetRights(r); }
        std::uint8_t GetRights() const override { return to->GetRights(); }
        int RightOwnerType() const override { return to->RightOwnerType(); }
    } rightsRelay{&rights};
    char objectWndType = 0;

private:
    // The common end of the order, repo and transit dialogs. The entry is copied, so the caller's
    // may go out of scope, and the answer is read at the time of the call: a hook or test that
    // changes orderAnswer affects the next dialog.
    int Entered(const std::string& dialog, const TOrderEntry& entry) {
        entries.emplace_back(dialog, entry);
        return orderAnswer;
    }
    // Reduces the item to its number at once, so the record can still be read after the item is
    // freed. A null item, as for a new object, gives 0.
    void Opened(const std::string& dialog, TItem* item, std::uint16_t type = 0) {
        opened.push_back({dialog, item ? item->ObjID : 0, type});
    }
    // The overload is chosen by the type of the slot, which lets the constructor name controls and
    // plain numbers alike. Each call makes a new fake, so binding a slot twice leaves the first
    // fake unused and the slot on the second.
    void Bind(ITextCtl*& slot) { slot = &edits_.emplace_back(); }
    void Bind(ICheckCtl*& slot) { slot = &checks_.emplace_back(); }
    void Bind(IMemoCtl*& slot) { slot = &memos_.emplace_back(); }
    void Bind(IRadioCtl*& slot) {
        // The concrete pointer is kept beside the slot's interface pointer, because Radio and the
        // constructor's counts need the fake's own members.
        fakes::Radio* radio = &radioStore_.emplace_back(3);
        slot = radio;
        radios_[slot] = radio;
    }
    // These slots are plain numbers and not controls; each starts at 0.
    void Bind(std::int32_t*& slot) { slot = &ids_.emplace_back(0); }

    // Deques, because adding at the end leaves the addresses of the elements already there valid.
    // A vector would move its elements as it grows, and the slots bound earlier would point at
    // freed memory.
    std::deque<fakes::Edit> edits_;
    std::deque<fakes::Check> checks_;
    std::deque<fakes::Memo> memos_;
    std::deque<fakes::Radio> radioStore_;
    std::map<IRadioCtl*, fakes::Radio*> radios_;
    std::deque<std::int32_t> ids_;
    // The former occupants of the four slots, not owned, kept just to be put back.
    IAdminDialogs* previousAdmin_;
    ISecurityDialogs* previousSecurity_;
    IMessageDialogs* previousMessages_;
    IOrderEntryDialogs* previousEntry_;
};

//! The session as the trading objects see it. Installs itself while alive.
class Host final : public testenv::NullMarketHost {
public:
    // A Host built while another one is installed takes its place, and its destructor brings the
    // other back.
    Host() { previous_ = InstallPart(&TSessionParts::MarketHost, this); }
    ~Host() override { InstallPart(&TSessionParts::MarketHost, previous_); }

    std::uint32_t UserFirmId() const override { return firmId; }
    void LoadFirmFizikFlag() override { ++fizikLoads; }
    void UsersChanged() override { ++usersChanged; }
    bool IsDllUser() const override { return dllUser; }
    // Not owned, and null until a test sets it.
    TTradeWriter* TradeWriter() override { return writer; }
    bool FirstLoad() const override { return firstLoad; }
    void RebuildValuationTable() override {
        // Counted before the hook runs, so the hook finds its own rebuild in the count. Without a
        // hook nothing is rebuilt.
        ++valuationRebuilds;
        if (onValuationRebuild) onValuationRebuild();
    }
    //! The rows given, else those of the installed valuation group list.
    std::span<const TValuationRow> ValuationRows() const override {
        // The span looks into the vector itself, so it goes stale when the test adds or removes
        // rows. Empty rows mean the inherited answer, so clearing them brings back the installed
        // list and not an empty table.
        return rows.empty() ? NullMarketHost::ValuationRows() : std::span<const TValuationRow>(rows);
    }
    void ResetGrafGroup() override { ++grafResets; }
    //! The day the test's calendar settles on, else the date itself (no calendar).
    std::int32_t WorkingDayAfter(std::int32_t date, int n) const override {
        // A date that is set wins over both arguments: with settlement 500, the date 100 and n 3
        // give 500, and so does every other pair. 0 stands for not set and is passed on to the
        // base class.
        return settlement ? settlement : NullMarketHost::WorkingDayAfter(date, n);
    }
    TSignatureParts SignText(const std::string& text) override {
        // Each text gets the same prepared signature, so a test checks which text was handed over
        // and how the parts are used, not the signing.
        signedTexts.push_back(text);
        return signature;
    }

    bool dllUser = true;
    TTradeWriter* writer = nullptr;
    bool firstLoad = false;
    std::vector<TValuationRow> rows;
    std::int32_t settlement = 0;
    int grafResets = 0;
    std::vector<std::string> signedTexts;
    TSignatureParts signature;
    std::uint32_t firmId = 0;
    int fizikLoads = 0;
    int usersChanged = 0;
    int valuationRebuilds = 0;
    //! Runs at every rebuild asked for, as the session's rebuild would.
    std::function<void()> onValuationRebuild;

private:
    IMarketHost* previous_;
};

//! The main window: the rows of every group, and the windows asked for.
//! Touches every item it is told about, so that a freed one trips the
//! address sanitizer. Installs itself while alive.
class Main final : public testenv::NullMainServices {
public:
    Main() { previous_ = InstallPart(&TSessionParts::MainServices, this); }
    ~Main() override { InstallPart(&TSessionParts::MainServices, previous_); }

    void DoChildAction(TChildAction action, TItemGroup*, TItem* item) override {
        if (item) (void)item->ObjID;
        // Keeps the number and not the pointer, because the item may be gone when the test looks.
        // The group is not recorded, and news without an item has number 0.
        actions.push_back({action, item ? item->ObjID : 0});
    }
    // This call and the two below leave no trace: a test cannot tell from this fake whether they
    // were made.
    void DoChildInvalidate(int, std::uint32_t) override {}
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return started; }
    bool Hidden() const override { return false; }
    bool ActiveChild(std::uint32_t& gid) const override {
        // Written even when the answer is false, and then with 0, so the caller's old value is
        // lost either way.
        gid = activeGid;
        return activeGid != 0;
    }
    void ShowChild(int wndType, TItemGroup* group, int windowId, int filter) override {
        // The two lists grow together, so the same index in both speaks of the same window.
        shown.push_back({wndType, group ? group->GID : 0});
        shownIds.push_back({windowId, filter});
    }
    void SetChildrenRow(int wndType, int row) override { rows.push_back({wndType, row}); }

    //! Changes told for one item.
    int Changes(std::uint32_t objId) const {
        int n = 0;
        // The comparison counts as 0 or 1. After changes told for the items 5, 7 and 5, Changes(5)
        // gives 2; other actions for item 5 add nothing.
        for (const auto& [action, id] : actions) n += action == caItemChanged && id == objId;
        return n;
    }

    // In the order told, repeats included.
    std::vector<std::pair<TChildAction, std::uint32_t>> actions;
    std::vector<std::pair<int, std::uint32_t>> shown;
    //! The window id and the item filter of each window shown.
    std::vector<std::pair<int, int>> shownIds;
    //! The group of the active grid window; 0 for none.
    std::uint32_t activeGid = 0;
    //! The window types whose windows were set to a row, and the row, in order.
    std::vector<std::pair<int, int>> rows;
    bool started = false;

private:
    IMainServices* previous_;
};

//! The protocol layer as a recorder. A change request is kept as the body
//! the letter carries after its header: the mask, then the fields.
class Protocol final : public testenv::NullProtocolServices {
public:
    // One change request, frozen at the moment of the call, so later edits of the item do not
    // alter it. The bits are the set positions of the mask that also opens the body, which lets a
    // test check the choice of fields without decoding bytes.
    struct Change {
        std::uint32_t gid = 0;
        std::uint32_t objId = 0;
        std::vector<int> bits;
        std::vector<std::uint8_t> body;
        TChangeRequest request;
    };

    Protocol() { previous_ = InstallPart(&TSessionParts::ProtocolServices, this); }
    ~Protocol() override { InstallPart(&TSessionParts::ProtocolServices, previous_); }

    // Just the object's number is kept. No answer comes, so a test that needs the item must
    // deliver it itself.
    void ProcGetItem(std::uint32_t, std::uint32_t objId, std::int32_t) override { fetched.push_back(objId); }
    // Nothing is freed here: the record is made and the rest is left to the hook. The item is not
    // touched after the hook starts, so the hook may delete it, as an answer from the server
    // would.
    void ProcDelAction(TItem& item) override {
        deletes.push_back(item.ObjID);
        if (onDelete) onDelete(item.ObjID);
    }
    void ItemDeleted(TItem&) override {}
    void GroupDeleted(TItemGroup&) override {}
    // Lets the item write itself into a packet, instead of noting just which bits were asked for.
    // The mask goes in first, then WriteTo passes the fields to a writer that follows the mask, so
    // a comparison with a golden frame also covers the order and the encoding of the fields.
    void ProcChgAction(TItem& item, const TMask& mask, const TChangeRequest& request) override {
        // Has to hold the mask and the chosen fields together; a create request gets twice the
        // room below.
        TData block(4096);
        TPacket packet;
        packet.SetBody(&block);
        packet.PutMask(mask);
        // A copy, because the caller's mask is const and its position may stand anywhere, while
        // the field writer has to begin at bit 0.
        TMask cursor = mask;
        cursor.SetPos(0);
        MaskedPacketFields fields(packet, cursor);
        item.WriteTo(fields);
        // The bytes are copied out of the block, which ends with this call.
        Change c{item.GID, item.ObjID, {}, {block.Body(), block.Body() + block.BodyLength()}, request};
        TMask bits = mask;
        // The position is set anew for each bit, so the loop does not rely on Get moving it. The
        // list comes out ascending: a mask with bits 2 and 5 set gives {2, 5}.
        for (int i = 0; i < TMask::BitCount; ++i) {
            bits.SetPos(i);
            if (bits.Get()) c.bits.push_back(i);
        }
        changes.push_back(std::move(c));
        // The hook is given the stored record, not a copy. It should read what it needs before it
        // causes another change request, because that one grows the vector and may move the
        // record.
        if (onChange) onChange(changes.back());
    }
    //! Kept as the create letter's body: the create mask, then the fields.
    bool ProcCrtAction(TItemPtr item, const TCreateRequest& request) override {
        // A refused create leaves no record, so the length of creates counts the accepted ones.
        if (refuseCreates) return false;
        TData block(8192);
        TPacket packet;
        packet.SetBody(&block);
        TMask mask;
        // No mask comes from the caller: the item itself marks the fields that a create carries.
        item->FlagMask(mask, 1);
        packet.PutMask(mask);
        // Moved back to the start, because the field writer below begins at the mask's position
        // and would otherwise miss fields.
        mask.SetPos(0);
        MaskedPacketFields fields(packet, mask);
        item->WriteTo(fields);
        // Just the group, the type, the bytes and the request are kept. The item joins no group
        // here, so a test that wants it listed has to add it.
        creates.push_back({item->GID, item->ObjType(), {block.Body(), block.Body() + block.BodyLength()}, request});
        return true;
    }
    // Nothing is refreshed; the group's number is noted and the call returns.
    void ScheduleRefresh(TItemGroup& group) override { refreshed.push_back(group.GID); }
    void ProcGraf(bool start, std::uint32_t id) override { charts.push_back({start, id}); }
    void ProcDisconnectUser(std::uint32_t id) override { disconnects.push_back(id); }
    void GetTransitReport(std::int32_t number) override { transitReports.push_back(number); }

    std::vector<Change> changes;
    // Holds the item's type where a change holds its number and bits.
    struct Create {
        std::uint32_t gid = 0;
        std::uint16_t type = 0;
        std::vector<std::uint8_t> body;
        TCreateRequest request;
    };
    std::vector<Create> creates;
    //! A create request is refused, as while nobody is logged in.
    bool refuseCreates = false;
    //! Runs after each change request is recorded: the nested loop of its wait.
    std::function<void(const Change&)> onChange;
    //! Runs after each delete request is recorded.
    std::function<void(std::uint32_t)> onDelete;
    // Object numbers for the fetches and deletes, group numbers for the refreshes and user ids for
    // the disconnects, each list in the order of the calls.
    std::vector<std::uint32_t> fetched, deletes, refreshed, disconnects;
    std::vector<std::pair<bool, std::uint32_t>> charts;
    std::vector<std::int32_t> transitReports;

private:
    IProtocolServices* previous_;
};

//! A chart window that records what it is sent.
class Chart final : public IChartWindow {
public:
    void Show() override { ++shows; }
    // The other two values are dropped, so a test sees the prices and their order alone.
    void AddDealPoint(double price, std::uint32_t, std::int32_t) override { points.push_back(price); }
    // A candle leaves its close in the same list as the deals: a deal at 10 followed by a candle
    // closing at 12 gives {10, 12}.
    void AddDayCandle(double, double, double, double close, double, std::uint32_t, std::int32_t) override {
        points.push_back(close);
    }
    // Just a flag: points sent afterwards are still recorded, so a test can notice them.
    void InstrumentGone() override { gone = true; }
    int shows = 0;
    std::vector<double> points;
    bool gone = false;
};

//! The main window as the trading objects see it. Installs itself while alive.
class Desk final : public testenv::NullMarketDesk {
public:
    Desk() { previous_ = InstallPart(&TSessionParts::MarketDesk, this); }
    ~Desk() override { InstallPart(&TSessionParts::MarketDesk, previous_); }

    // selectAll wins over the set, which spares a test from listing its instruments.
    bool InstrSelected(std::uint32_t id) const override { return selectAll || selected.count(id) != 0; }
    bool IsFavouriteInstr(std::uint32_t id) const override { return favourites.count(id) != 0; }
    // Leaves the set of favourites as it is: the request lands in saved, and IsFavouriteInstr goes
    // on answering from what the test put in.
    void SaveFavouriteInstr(std::uint32_t id, bool favourite) override { saved.emplace_back(id, favourite); }
    void RemoveIDInstrInTab(std::uint32_t id) override { removedFromTabs.push_back(id); }
    // The same field serves both ways: a test sets it to choose the current instrument and reads
    // it to see what the code chose. It is not owned, and nothing here clears it when the item is
    // freed.
    TItem* CurInstr() const override { return current; }
    void SetCurInstr(TItem* instrument) override { current = instrument; }
    void UpdateMenuItems() override { ++menuUpdates; }
    void PlaySound(int n) override { sounds.push_back(n); }
    bool ShowBest() const override { return showBest; }
    void SetQuotCaption(std::uint32_t gid, const std::string& text, bool fixing) override {
        captions.push_back({gid, text, fixing});
    }
    TItem* ActiveFirmDirQuot() const override { return activeDirQuot; }
    // Every chart asked for gets the one window the test supplied, so two instruments would write
    // into the same record. Until one is supplied the answer is null, and the title is noted all
    // the same.
    IChartWindow* OpenChart(TItem&, const std::string& title) override {
        chartTitles.push_back(title);
        return chart;
    }
    void TransitAlert() override { ++transitAlerts; }
    bool TransitMsg() const override { return transitMsg; }

    std::set<std::uint32_t> selected, favourites;
    bool selectAll = false;  //!< every instrument selected
    std::vector<std::pair<std::uint32_t, bool>> saved;
    std::vector<std::uint32_t> removedFromTabs;
    // One caption as it was set. The texts pile up instead of replacing each other, so the last
    // entry for a group is the one its window would show.
    struct Caption {
        std::uint32_t gid;
        std::string text;
        bool fixing;
    };
    //! The quotation windows' captions, in order.
    std::vector<Caption> captions;
    TItem* current = nullptr;
    int menuUpdates = 0;
    std::vector<int> sounds;
    bool showBest = false;
    TItem* activeDirQuot = nullptr;
    // Owned by the test, which has to keep it alive while the objects under test may still draw on
    // it.
    IChartWindow* chart = nullptr;
    std::vector<std::string> chartTitles;
    int transitAlerts = 0;
    bool transitMsg = false;

private:
    IMarketDesk* previous_;
};

//! The trade library as a recorder that refuses on demand.
class TradeLibrary final : public ITradeLibrary {
public:
    std::int8_t putInstrument(const InstrumentRecord& record) override {
        // Counts attempts, refused ones included, while the map keeps the last accepted record of
        // each id: two accepted puts of id 7 and one refused put make 3 attempts and one entry. In
        // the put calls that answer, 0 means taken and 1 refused.
        ++instrumentPuts;
        if (refuseInstruments) return 1;
        instruments[record.id] = record;
        return 0;
    }
    std::int8_t putSystemOfQuotation(std::int32_t id, std::int32_t code) override {
        ++systemPuts;
        if (refuseSystems) return 1;
        // A second code for the same id replaces the first; just the count shows that there were
        // two.
        systems[id] = code;
        return 0;
    }
    std::int8_t putShortQuot(const ShortQuotRecord& line, std::int32_t index) override {
        // A negative index starts a new list: both vectors are emptied and the line passed with it
        // is ignored. It is accepted even while refuseQuoteAt is set.
        if (index < 0) {
            quotes.clear();
            quoteIndexes.clear();
            return 0;
        }
        // The list has room for the indexes 0 to 1999, so 2000 is the first one refused. The
        // default of -1 for refuseQuoteAt can match nothing here, since negative indexes have
        // returned above.
        if (index >= 2000 || index == refuseQuoteAt) return 1;
        quotes.push_back(line);
        // Kept beside the line because the index does not choose the position: lines written under
        // 0 and 5 lie at positions 0 and 1, with {0, 5} here. That keeps gaps and repeats visible.
        quoteIndexes.push_back(index);
        return 0;
    }
    // Leaves the lines in place, so a test can still read the list after it was announced as
    // ready.
    void putShortQuotListStatus() override { ++quoteListsReady; }
    std::int8_t putTransitARM(const TransitRecord& record) override {
        // Unlike the instruments there is no count of attempts, so a refused transit leaves no
        // trace.
        if (refuseTransits) return 1;
        transits[record.id] = record;
        return 0;
    }
    // Both kinds of status are kept in call order with repeats, where a map would show just the
    // last value of each key.
    void putDelOrderStatus(std::int32_t key, std::int32_t value) override { delStatuses.emplace_back(key, value); }
    void putConfOrderStatus(std::int32_t key, std::int32_t value) override { confStatuses.emplace_back(key, value); }

    bool refuseInstruments = false, refuseSystems = false, refuseTransits = false;
    int instrumentPuts = 0, systemPuts = 0;
    std::map<std::int32_t, InstrumentRecord> instruments;
    std::map<std::int32_t, std::int32_t> systems;
    //! An index refused as if the list were full there; -1 none.
    std::int32_t refuseQuoteAt = -1;
    std::vector<ShortQuotRecord> quotes;
    //! The index each line of quotes was written under.
    std::vector<std::int32_t> quoteIndexes;
    int quoteListsReady = 0;
    std::map<std::int32_t, TransitRecord> transits;
    std::vector<std::pair<std::int32_t, std::int32_t>> delStatuses, confStatuses;
};

}  // namespace marketfakes
