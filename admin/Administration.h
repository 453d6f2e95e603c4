#pragma once
// The exchange staff's administration dialogs as the trading objects reach
// them: the market tree's parameter dialog, the currency, user, firm,
// organisation, rights and account dialogs, the calendar day dialog and the
// scheduled command editor; and, borrowed from the folders that build them,
// the valuation group dialog and the depository message view.
#include "admin/AccountDlgs.h"
#include "admin/CmdDlg.h"
#include "admin/CurrDlg.h"
#include "admin/FirmDlg.h"
#include "admin/InstrDlg.h"
#include "admin/OrganDlg.h"
#include "admin/RightDlgs.h"
#include "admin/SchedDlg.h"
#include "admin/UserDlg.h"
#include "market/AccountDialogs.h"
#include "market/AdminDialogs.h"

//! The staff's dialogs that other folders build: the valuation group dialog
//! (beside the order forms) and the depository message view (the main
//! window's).
class IAdminBorrowedDialogs {
public:
    virtual ~IAdminBorrowedDialogs() = default;
    virtual const TMpriceDlgBinding& MpriceDlg() const = 0;
    virtual void ShowMpriceDlg(TItem* group) = 0;
    virtual const TDepoMsgDlgBinding& DepoMsgDlg() const = 0;
    virtual void ShowDepoMsgDlg(TItem& message) = 0;
};

class TAdministration final : public IAdminDialogs, public IAccountDialogs {
public:
    //! The staff's dialogs over a session's market. testSystem: whether the
    //! server is a test system.
    TAdministration(TSessionContext& context, std::function<bool()> testSystem, IAdminBorrowedDialogs& borrowed)
        : borrowed_(borrowed), instr_(context), user_(context, std::move(testSystem)), cmd_(context) {}
    const TInstrDlgBinding& InstrDlg() const override { return instr_.Model().Binding(); }
    const TCurrDlgBinding& CurrDlg() const override { return curr_.Model().Binding(); }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return borrowed_.DepoMsgDlg(); }
    const TUserDlgBinding& UserDlg() const override { return user_.Model().Binding(); }
    const TMpriceDlgBinding& MpriceDlg() const override { return borrowed_.MpriceDlg(); }
    const TOrganDlgBinding& OrganDlg() const override { return organ_.Model().Binding(); }
    const TFirmDlgBinding& FirmDlg() const override { return firm_.Model().Binding(); }
    const TRightDlgBinding& RightDlg() const override { return rights_.Right().Binding(); }
    const TSchedDlgBinding& SchedDlg() const override { return sched_.Model().Binding(); }
    void ShowInstrDlg(TItem* item, std::uint16_t newObjType) override;
    void ShowRtSelectDlg(TItem& item) override { rights_.Select().ShowModal(item); }
    void ShowCurrDlg(TItem* currency) override;
    void ShowDepoMsgDlg(TItem& message) override { borrowed_.ShowDepoMsgDlg(message); }
    void ShowUserDlg(TItem* user) override;
    void ShowOrganDlg(TItem* organ, bool queryMode) override;
    void ShowFirmDlg(TItem* firm) override { firm_.Model().ShowModal(firm); }
    void ShowRightDlg(TItem& right) override { rights_.Right().ShowModal(right); }
    void ShowRtObjectDlg(TItem& owner) override { rights_.Object().ShowModal(owner); }
    void ShowSchedDlg(TItem& day) override;
    void ShowMpriceDlg(TItem* group) override { borrowed_.ShowMpriceDlg(group); }

    const TCashAccDlgBinding& CashAccDlg() const override { return accounts_.Cash().Binding(); }
    const TTrdAccDlgBinding& TrdAccDlg() const override { return accounts_.Trade().Binding(); }
    const TPosAccDlgBinding& PosAccDlg() const override { return accounts_.Position().Binding(); }
    const TCmdDlgBinding& CmdDlg() const override { return cmd_.Model().Binding(); }
    void ShowCashAccDlg(TItem* account) override;
    void ShowTrdAccDlg(TItem* account) override;
    void ShowPosAccDlg(TItem* position, std::uint32_t tradeAccountId) override;
    int ShowPosAccDlgPreset(TItem* position, std::uint32_t tradeAccountId, std::uint32_t instrumentId,
                            double initialPosition) override;
    void ShowCmdDlg(TItem* command, std::uint16_t newObjType) override;

private:
    IAdminBorrowedDialogs& borrowed_;
    TInstrDlg instr_;
    TCurrDlg curr_;
    TUserDlg user_;
    TOrganDlg organ_;
    TFirmDlg firm_;
    TRightDlgs rights_;
    TSchedDlg sched_;
    TAccountDlgs accounts_;
    TCmdDlg cmd_;
};
