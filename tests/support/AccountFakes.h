/*
 * Stands in for the account and command dialogs in tests. Each slot of the four bindings points at
 * a fake control or a plain value owned here, so the code under test and the test itself work on
 * the same fields through the public bindings. A request to open a dialog shows nothing and is
 * noted in a list the test can read afterwards. The object takes the place of the session's
 * current dialogs when built and puts them back when destroyed, so nested ones must end in reverse
 * order.
 */
#pragma once
// The dialogs of the account and command classes with a fake control
// behind every binding, and the dialogs they were asked to open. Installs
// itself while alive; install it before the field lists are built.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/SessionContext.h"
#include "market/AccountDialogs.h"
#include "tests/core/OptionFakes.h"

namespace accountfakes {

class Dialogs final : public IAccountDialogs {
public:
    Dialogs() {
        auto& c = cash;
        Bind(c.FirmId); Bind(c.MarketType); Bind(c.Name); Bind(c.InPos); Bind(c.BuyLimit); Bind(c.UseBuyLimit);
        Bind(c.OPLimit); Bind(c.UseOPLimit); Bind(c.SurmLim); Bind(c.InsurmLim); Bind(c.l_surmlim);
        Bind(c.l_insurmlim);
        auto& t = trd;
        Bind(t.OrganId); Bind(t.ACCKIND); Bind(t.HOLDTYPE); Bind(t.ACCTYPE); Bind(t.SECO); Bind(t.IRS);
        Bind(t.MarktType); Bind(t.STAT); Bind(t.Name); Bind(t.ReqConfirm); Bind(t.ChkObj); Bind(t.Avtomat);
        Bind(t.Blocked); Bind(t.ChkLim); Bind(t.ShowPos); Bind(t.Own); Bind(t.ChkPos); Bind(t.MngPos);
        Bind(t.ChkPosInstr); Bind(t.posMSPD);
        Bind(pos.Instr); Bind(pos.InPos); Bind(pos.IBAN); Bind(pos.FreeRestPos);
        auto& m = cmd;
        Bind(m.TargetId); Bind(m.ActionCode); Bind(m.AuctionType); Bind(m.Hours); Bind(m.Minutes); Bind(m.vis);
        Bind(m.Disabled); Bind(m.CupTrade); Bind(m.DayP); Bind(m.MonthP); Bind(m.YearP); Bind(m.Percent);
        Bind(m.OrdCnf); Bind(m.MinsCnf); Bind(m.CD); Bind(m.TradeOrders); Bind(m.Negative); Bind(m.frMin_Edit);
        Bind(m.PropSat); Bind(m.CheckOrd);
        // Comes last, so the session never sees a binding with slots still unfilled. The former
        // dialogs are kept for the destructor.
        previous_ = InstallPart(&TSessionParts::AccountDialogs, this);
    }
    ~Dialogs() override { InstallPart(&TSessionParts::AccountDialogs, previous_); }
    // A copy's bindings would point into the other object's controls, and its destructor would put
    // the former dialogs back a second time.
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    const TCashAccDlgBinding& CashAccDlg() const override { return cash; }
    const TTrdAccDlgBinding& TrdAccDlg() const override { return trd; }
    const TPosAccDlgBinding& PosAccDlg() const override { return pos; }
    const TCmdDlgBinding& CmdDlg() const override { return cmd; }

    // No item is noted as id 0.
    void ShowCashAccDlg(TItem* item) override { Opened("cash", item ? item->ObjID : 0); }
    void ShowTrdAccDlg(TItem* item) override { Opened("trade", item ? item->ObjID : 0); }
    void ShowPosAccDlg(TItem* item, std::uint32_t account) override {
        Opened("position", item ? item->ObjID : 0, account);
    }
    int ShowPosAccDlgPreset(TItem* item, std::uint32_t account, std::uint32_t instrument, double initial) override {
        // Noted before the answer is asked for, so presetAnswer can already see this dialog in
        // opened and presets.
        Opened("position preset", item ? item->ObjID : 0, account);
        presets.push_back({instrument, initial});
        return presetAnswer ? presetAnswer() : 2;
    }
    void ShowCmdDlg(TItem* item, std::uint16_t type) override { Opened("command", item ? item->ObjID : 0, type); }

    struct Open {
        std::string dialog;
        std::uint32_t objId;
        // The account for the position dialogs, the type for the command dialog, and 0 for the
        // others.
        std::uint32_t extra;
    };
    std::vector<Open> opened;
    //! The instrument and initial position each preset dialog came with.
    std::vector<std::pair<std::uint32_t, double>> presets;
    //! Runs as the preset dialog's OK or cancel and answers for it; none: cancel.
    std::function<int()> presetAnswer;

    TCashAccDlgBinding cash;
    TTrdAccDlgBinding trd;
    TPosAccDlgBinding pos;
    TCmdDlgBinding cmd;

private:
    void Opened(const std::string& dialog, std::uint32_t id, std::uint32_t extra = 0) {
        opened.push_back({dialog, id, extra});
    }
    // The slot's type picks the overload, so the constructor can list the fields without saying
    // what kind of control each one needs.
    void Bind(ITextCtl*& slot) { slot = &edits_.emplace_back(); }
    void Bind(ICheckCtl*& slot) { slot = &checks_.emplace_back(); }
    void Bind(IRadioCtl*& slot) { slot = &radios_.emplace_back(3); }
    void Bind(std::int32_t*& slot) { slot = &ids_.emplace_back(0); }
    void Bind(char*& slot) { slot = &chars_.emplace_back(0); }

    // Deques, because adding at the end leaves earlier elements in place. A vector would move them
    // as it grew and leave the slots already bound pointing at freed memory.
    std::deque<fakes::Edit> edits_;
    std::deque<fakes::Check> checks_;
    std::deque<fakes::Radio> radios_;
    std::deque<std::int32_t> ids_;
    std::deque<char> chars_;
    IAccountDialogs* previous_;
};

}  // namespace accountfakes
