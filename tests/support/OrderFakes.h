/*
 * Lets order code run without windows or a trade library while a test watches both ends. Dialogs
 * and Host each put themselves into the session's parts when constructed and put the former part
 * back when destroyed, so code under test finds them through the session. A test fills the fake
 * controls or sets answers, runs the code, then reads what was recorded. Showing a dialog goes
 * through one function that records, runs the hook and answers; what is written to the trade
 * tables goes through Host to its Tables member.
 */
#pragma once
// Test doubles of what orders, deals and repo obligations reach: the order
// dialogs with a fake control behind every binding (their shows recorded,
// their answers set by the test, and a hook that runs inside the modal
// loop), and the host with the trade library's tables, the protocol log and
// the quotation captions recorded.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/SessionContext.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"
#include "tests/core/OptionFakes.h"
#include "tests/support/NullMarket.h"

namespace orderfakes {

// Owns the fake controls and the bindings that point at them. A test and the code under test work
// on the same controls: the test through the public bindings, the code through the getters.
class Dialogs final : public IOrderDialogs {
public:
    // Gives each listed slot a control of its own; the number after a radio slot is passed to the
    // fake as its count. Installing comes last, so the session never holds an object with unbound
    // slots.
    Dialogs() {
        auto& o = order;
        Bind(o.TrdAccId); Bind(o.Direction, 2); Bind(o.Price); Bind(o.Volume); Bind(o.TQuantity); Bind(o.Fiz);
        Bind(o.Ord); Bind(o.AverPrice); Bind(o.VolContr); Bind(o.restVolContr); Bind(o.Tran); Bind(o.Razdel, 2);
        Bind(o.OpeningYield); Bind(o.MO, 2); Bind(o.Hidden); Bind(o.Hours); Bind(o.Minutes); Bind(o.Day);
        Bind(o.Month); Bind(o.Year); Bind(o.MM); Bind(o.TOD_Price); Bind(o.TOD_Volume); Bind(o.TOM_SPT_Price);
        Bind(o.TOM_SPT_Volume); Bind(o.Period11, 2); Bind(o.TotalVolumeOnly); Bind(o.OnePriceOnly);
        Bind(o.ClearRest); Bind(o.Comission); Bind(o.ComissPrc);
        auto& d = direct;
        Bind(d.TrdAccId); Bind(d.FirmId); Bind(d.AnsweredId); Bind(d.Direction, 2); Bind(d.Price); Bind(d.Quantity);
        Bind(d.VolContr); Bind(d.OpeningYield); Bind(d.Razdel, 2); Bind(d.MO, 2); Bind(d.Day); Bind(d.Month);
        Bind(d.Year); Bind(d.Settlement, 3); Bind(d.v_date); Bind(d.v_place); Bind(d.v_proc); Bind(d.v_dop);
        Bind(d.v_aval); Bind(d.v_nom); Bind(d.Comission); Bind(d.FirmBox);
        Bind(sat.FirmId);
        auto& r = repo;
        Bind(r.TrdAccId); Bind(r.FirmId); Bind(r.AnsweredId); Bind(r.CollInstrId); Bind(r.CollInstrId2);
        Bind(r.DealNumber); Bind(r.Direction, 2); Bind(r.MO, 2); Bind(r.CurrGrp, 2); Bind(r.OpenPrice);
        Bind(r.Quantity); Bind(r.Fiz); Bind(r.Ord); Bind(r.ClosePrice); Bind(r.Day); Bind(r.Month); Bind(r.Year);
        Bind(r.ZalogCnt); Bind(r.SupportKoeff); Bind(r.RiskLevel); Bind(r.RepoTax); Bind(r.CloseVolume);
        Bind(r.Yield); Bind(r.VolContr); Bind(r.KCnt); Bind(r.CanChange); Bind(r.RepoOpenPrice); Bind(r.DayOp);
        Bind(r.MonthOp); Bind(r.YearOp); Bind(r.Comission);
        auto& b = border;
        Bind(b.SellTrdAccId); Bind(b.BuyTrdAccId); Bind(b.Direction, 2); Bind(b.Price); Bind(b.Volume);
        Bind(b.VolContr); Bind(b.Tran); Bind(b.Razdel, 2); Bind(b.MO, 2); Bind(b.Hours); Bind(b.Minutes);
        Bind(b.Day); Bind(b.Month); Bind(b.Year); Bind(b.MM); Bind(b.Period1, 2); Bind(b.BPrice); Bind(b.BVolume);
        Bind(b.BVolContr); Bind(b.Period, 2); Bind(b.OpeningYield); Bind(b.BOpeningYield);
        Bind(info.Day); Bind(info.Month); Bind(info.Year); Bind(info.ClosePrice);
        auto& p = prolong;
        Bind(p.DayS); Bind(p.MonthS); Bind(p.YearS); Bind(p.ClosePriceS); Bind(p.DayB); Bind(p.MonthB); Bind(p.YearB);
        Bind(p.ClosePriceB);
        auto& q = dirQuot;
        Bind(q.BuyPrice); Bind(q.SellPrice); Bind(q.BuyQty); Bind(q.SellQty); Bind(q.Note); Bind(q.DirSav);
        Bind(q.Active); Bind(q.FirmId);
        auto& n = ntrade;
        Bind(n.InstrId); Bind(n.FirmId); Bind(n.MinQty); Bind(n.MinVol); Bind(n.SpredPC); Bind(n.SpredYTM);
        Bind(n.Spred); Bind(n.ExtremeSpread); Bind(n.StartDay); Bind(n.StartMonth); Bind(n.StartYear);
        Bind(n.EndDay); Bind(n.EndMonth); Bind(n.EndYear); Bind(n.LastDealPriceDisp);
        // This slot points at a plain member, so a test reads and sets newState directly.
        payment.NewState = &newState;
        // The former part is kept for the destructor to put back.
        previous_ = InstallPart(&TSessionParts::OrderDialogs, this);
    }
    // Restores what was installed before. Objects of this kind must therefore go in the reverse
    // order of their making: with A then B, ending A first would let B put the dead A back.
    ~Dialogs() override { InstallPart(&TSessionParts::OrderDialogs, previous_); }
    // A copy's bindings would point at the controls of the original, and both would restore the
    // session's part.
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    const TOrderDlgBinding& OrderDlg() const override { return order; }
    const TDirectDlgBinding& DirectDlg() const override { return direct; }
    const TDirSatDlgBinding& DirSatDlg() const override { return sat; }
    const TRepoDlgBinding& RepoDlg() const override { return repo; }
    const TBOrderDlgBinding& BOrderDlg() const override { return border; }
    const TRepoInfoDlgBinding& RepoInfoDlg() const override { return info; }
    const TProlongDlgBinding& ProlongDlg() const override { return prolong; }
    const TRepoKPBinding& RepoKP() const override { return payment; }
    const TDirQuotDlgBinding& DirQuotDlg() const override { return dirQuot; }
    const TNtradeDlgBinding& NtradeDlg() const override { return ntrade; }

    // The name given here is the key for `answers`, the text in `shows` and the argument of the
    // hook, so a test must spell it exactly so.
    int ShowOrderDlg(const TDlgShow& s) override { return Shown("order", s); }
    int ShowDirectDlg(const TDlgShow& s) override { return Shown("direct", s); }
    int ShowRepoDlg(const TDlgShow& s) override { return Shown("repo", s); }
    int ShowBOrderDlg(const TDlgShow& s) override { return Shown("border", s); }
    int ShowDirSatDlg(const TDlgItem& i) override { return Shown("dirsat", Of(i)); }
    int ShowRepoSatDlg(const TDlgItem& i) override { return Shown("reposat", Of(i)); }
    int ShowConfirmDlg(const TDlgItem& i) override { return Shown("confirm", Of(i)); }
    // The change is kept in avtRepo; its entry in `shows` carries the name and an empty TDlgShow.
    int ShowAvtRepoChgDlg(const TAvtRepoChange& c) override {
        avtRepo.push_back(c);
        return Shown("avtrepo", {});
    }
    // Nothing is returned, so an answer set for "repoinfo" has no effect, but the show is still
    // recorded and the hook still runs.
    void ShowRepoInfoDlg(const TDlgItem& i) override { Shown("repoinfo", Of(i)); }
    // Side 0 is the seller and any other value the buyer; the two are recorded under different
    // names.
    void ShowProlongDlg(const TDlgItem& i, int side) override { Shown(side == 0 ? "prolong seller" : "prolong buyer", Of(i)); }
    bool OrderDlgClosed() const override { return orderDlgClosed; }
    void ShowDirQuotCmd() override { Shown("dirquotcmd", {}); }
    // The firm is stored before Shown(), so the hook can already read it. Entry n belongs to the
    // n-th "ntrade" show.
    int ShowNtradeDlg(const TDlgItem& i, std::uint32_t firmId) override {
        ntradeFirms.push_back(firmId);
        return Shown("ntrade", Of(i));
    }

    // These four turn a binding's slot back into its fake, as in Edit(dialogs.order.Price). The
    // cast is unchecked: pass a slot bound by this object, of the matching kind.
    static fakes::Edit& Edit(ITextCtl* c) { return *static_cast<fakes::Edit*>(c); }
    static fakes::Check& Check(ICheckCtl* c) { return *static_cast<fakes::Check*>(c); }
    static fakes::Radio& Radio(IRadioCtl* c) { return *static_cast<fakes::Radio*>(c); }
    static fakes::Memo& Memo(IMemoCtl* c) { return *static_cast<fakes::Memo*>(c); }

    struct Show {
        std::string dialog;
        TDlgShow show;
    };
    // In the order the dialogs opened; one opened from inside the hook comes after the one that
    // was already open.
    std::vector<Show> shows;
    std::vector<TAvtRepoChange> avtRepo;
    //! The firm each obligation dialog was shown with.
    std::vector<std::uint32_t> ntradeFirms;
    //! What each dialog answers, by name; 1 when not set.
    std::map<std::string, int> answers;
    //! Runs inside a dialog's modal loop, before it answers.
    std::function<void(const std::string& dialog)> inModal;
    // Set by the test alone: showing the order dialog does not change it.
    bool orderDlgClosed = true;
    char newState = 0;

    TOrderDlgBinding order;
    TDirectDlgBinding direct;
    TDirSatDlgBinding sat;
    TRepoDlgBinding repo;
    TBOrderDlgBinding border;
    TRepoInfoDlgBinding info;
    TProlongDlgBinding prolong;
    TRepoKPBinding payment;
    TDirQuotDlgBinding dirQuot;
    TNtradeDlgBinding ntrade;

private:
    // Wraps a bare item so that dialogs which take one are recorded in the same form as the rest.
    static TDlgShow Of(const TDlgItem& item) {
        TDlgShow s;
        s.item = item;
        return s;
    }
    // Records first, so the hook finds its own show at the end of `shows`. The answer is looked up
    // after the hook, which may therefore set it: a hook that does answers["repo"] = 2 makes this
    // very show return 2.
    int Shown(const std::string& dialog, const TDlgShow& s) {
        shows.push_back({dialog, s});
        if (inModal) inModal(dialog);
        const auto it = answers.find(dialog);
        return it == answers.end() ? 1 : it->second;
    }
    // The slot's pointer type picks the overload, and with it the kind of control. The slot is
    // taken by reference because it is overwritten with the new address.
    void Bind(ITextCtl*& slot) { slot = &edits_.emplace_back(); }
    void Bind(ICheckCtl*& slot) { slot = &checks_.emplace_back(); }
    void Bind(IMemoCtl*& slot) { slot = &memos_.emplace_back(); }
    void Bind(IRadioCtl*& slot, int count) { slot = &radios_.emplace_back(count); }
    // Not a control but a bare number, starting at 0, that the dialog code reads and writes in
    // place.
    void Bind(std::int32_t*& slot) { slot = &ids_.emplace_back(0); }

    // Deques, because adding at the end leaves existing elements where they are. A vector would
    // move them as it grows and leave earlier slots dangling.
    std::deque<fakes::Edit> edits_;
    std::deque<fakes::Check> checks_;
    std::deque<fakes::Memo> memos_;
    std::deque<fakes::Radio> radios_;
    std::deque<std::int32_t> ids_;
    IOrderDialogs* previous_;
};

//! The trade library's tables as a recorder that refuses on demand.
class Tables final : public ITradeTables {
public:
    // Stored under the exchange's order number. As with the two puts below, 0 means stored and 1
    // refused.
    std::int8_t putOrderARM(const OrderRecord& r) override {
        return Put(orders, r.exchangeOrderNo, r, refuseOrders, orderPuts, "order");
    }
    std::int8_t putDealARM(const DealRecord& r) override { return Put(deals, r.rowId, r, refuseDeals, dealPuts, "deal"); }
    std::int8_t putRepoInfoARM(const RepoInfoRecord& r) override {
        return Put(repos, r.openDealNo, r, refuseRepos, repoPuts, "repo");
    }
    // Statuses cannot be refused, and they touch no stored record.
    void putDelOrderStatus(std::int32_t key, std::int32_t status) override {
        Status(delStatuses, key, status, "withdrawal status");
    }
    void putDealConfirmStatus(std::int32_t key, std::int32_t status) override {
        Status(dealStatuses, key, status, "deal status");
    }
    void putRepoConfirmStatus(std::int32_t key, std::int32_t status) override {
        Status(repoStatuses, key, status, "repo status");
    }

    // The last accepted record for each key; a refused put leaves the earlier one in place.
    std::map<std::int32_t, OrderRecord> orders;
    std::map<std::int32_t, DealRecord> deals;
    std::map<std::int32_t, RepoInfoRecord> repos;
    // Attempts, refused ones included, so a retry shows here even when the table has not changed.
    int orderPuts = 0, dealPuts = 0, repoPuts = 0;
    bool refuseOrders = false, refuseDeals = false, refuseRepos = false;
    // Key and status pairs in order of arrival; a key sent twice appears twice.
    std::vector<std::pair<std::int32_t, std::int32_t>> delStatuses, dealStatuses, repoStatuses;
    //! Every call in its order: what it was and its key ("order 501").
    std::vector<std::string> calls;

private:
    // With refuseOrders set, putting order 501 adds "order 501" to `calls`, raises orderPuts to 1,
    // leaves `orders` empty and returns 1. Once the flag is cleared, the same put stores the
    // record, returns 0 and brings orderPuts to 2.
    template <class R>
    std::int8_t Put(std::map<std::int32_t, R>& table, std::int32_t key, const R& r, bool refuse, int& puts,
                    const char* what) {
        calls.push_back(std::string(what) + " " + std::to_string(key));
        ++puts;
        if (refuse) return 1;
        table[key] = r;
        return 0;
    }
    void Status(std::vector<std::pair<std::int32_t, std::int32_t>>& statuses, std::int32_t key, std::int32_t status,
                const char* what) {
        calls.push_back(std::string(what) + " " + std::to_string(key));
        statuses.emplace_back(key, status);
    }
};

//! The host: the tables above, the protocol-log records and the flushes
//! asked for. Installs itself while alive.
class Host final : public testenv::NullOrderHost {
public:
    Host() { previous_ = InstallPart(&TSessionParts::OrderHost, this); }
    // The same rule as for Dialogs: the last one made must be the first to go.
    ~Host() override { InstallPart(&TSessionParts::OrderHost, previous_); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // With `library` false the code sees no trade library, while what `tables` has recorded so far
    // stays readable.
    ITradeTables* TradeTables() override { return library ? &tables : nullptr; }
    // Notes the request and starts no timer; a test that wants the flush has to run it itself.
    void ScheduleTradeFlush(int delayMs) override {
        ++flushesAsked;
        flushDelayMs = delayMs;
    }
    void WriteTradeLog(const TTradeLogRecord& record) override { log.push_back(record); }

    Tables tables;
    bool library = true;
    int flushesAsked = 0;
    int flushDelayMs = -1;  //!< of the last flush asked for
    std::vector<TTradeLogRecord> log;

private:
    IOrderHost* previous_;
};

}  // namespace orderfakes
