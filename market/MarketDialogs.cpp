#include "market/MarketDialogs.h"

#include "core/Exceptions.h"

namespace {

// No provider of a feature: its fields bind no control, and a dialog of it
// cannot open.
[[noreturn]] void NoDialogs(const char* feature) { throw Exception(std::string("No ") + feature + " installed"); }

// The bindings are members because the getters return references, which must stay valid after the
// call. A new action added to the interface needs an override here that throws through NoDialogs,
// for example with "No AdminDialogs installed".
class NoAdminDialogs final : public IAdminDialogs {
public:
    const TInstrDlgBinding& InstrDlg() const override { return instr_; }
    const TCurrDlgBinding& CurrDlg() const override { return curr_; }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return depo_; }
    const TUserDlgBinding& UserDlg() const override { return user_; }
    const TMpriceDlgBinding& MpriceDlg() const override { return mprice_; }
    const TOrganDlgBinding& OrganDlg() const override { return organ_; }
    const TFirmDlgBinding& FirmDlg() const override { return firm_; }
    const TRightDlgBinding& RightDlg() const override { return right_; }
    const TSchedDlgBinding& SchedDlg() const override { return sched_; }
    void ShowInstrDlg(TItem*, std::uint16_t) override { NoDialogs("AdminDialogs"); }
    void ShowRtSelectDlg(TItem&) override { NoDialogs("AdminDialogs"); }
    void ShowCurrDlg(TItem*) override { NoDialogs("AdminDialogs"); }
    void ShowDepoMsgDlg(TItem&) override { NoDialogs("AdminDialogs"); }
    void ShowUserDlg(TItem*) override { NoDialogs("AdminDialogs"); }
    void ShowOrganDlg(TItem*, bool) override { NoDialogs("AdminDialogs"); }
    void ShowFirmDlg(TItem*) override { NoDialogs("AdminDialogs"); }
    void ShowRightDlg(TItem&) override { NoDialogs("AdminDialogs"); }
    void ShowRtObjectDlg(TItem&) override { NoDialogs("AdminDialogs"); }
    void ShowSchedDlg(TItem&) override { NoDialogs("AdminDialogs"); }
    void ShowMpriceDlg(TItem*) override { NoDialogs("AdminDialogs"); }

private:
    TOrganDlgBinding organ_;
    TFirmDlgBinding firm_;
    TRightDlgBinding right_;
    TSchedDlgBinding sched_;
    TInstrDlgBinding instr_;
    TCurrDlgBinding curr_;
    TDepoMsgDlgBinding depo_;
    TUserDlgBinding user_;
    TMpriceDlgBinding mprice_;
};

class NoSecurityDialogs final : public ISecurityDialogs {
public:
    const TSetPwdDlgBinding& SetPwdDlg() const override { return pwd_; }
    const TSignFormBinding& SignForm() const override { return sign_; }
    void GenerateKeys(const std::string&) override { NoDialogs("SecurityDialogs"); }
    void ShowSetPwdDlg(TItem&) override { NoDialogs("SecurityDialogs"); }
    // No return statement is needed although the result is an int: NoDialogs is [[noreturn]], so
    // control never reaches the end of the body.
    int SetPassword(TItem*, TSetPwdCall&) override { NoDialogs("SecurityDialogs"); }
    // A plain state query, so it answers instead of throwing: without a provider no password
    // dialog can be open.
    bool PasswordDialogOpen() const override { return false; }

private:
    TSetPwdDlgBinding pwd_;
    TSignFormBinding sign_;
};

class NoMessageDialogs final : public IMessageDialogs {
public:
    const TMsgDlgBinding& MsgDlg() const override { return msg_; }
    void ShowMsgDlg(const std::string&, int) override { NoDialogs("MessageDialogs"); }
    void ShowRcvdMsg(std::uint32_t) override { NoDialogs("MessageDialogs"); }
    // Throws like the two Show calls, so code that reports an arrival has to expect the exception
    // when no provider is installed.
    void MessageArrived(std::uint32_t) override { NoDialogs("MessageDialogs"); }

private:
    TMsgDlgBinding msg_;
};

class NoOrderEntryDialogs final : public IOrderEntryDialogs {
public:
    const TTransitDlgBinding& TransitDlg() const override { return transit_; }
    int ShowOrderDlg(const TOrderEntry&) override { NoDialogs("OrderEntryDialogs"); }
    int ShowRepoDlg(const TOrderEntry&) override { NoDialogs("OrderEntryDialogs"); }
    void ShowDirectDlg(std::uint32_t) override { NoDialogs("OrderEntryDialogs"); }
    void ShowBOrderDlg(std::uint32_t) override { NoDialogs("OrderEntryDialogs"); }
    void ShowTransitDlg(std::uint32_t, int, std::uint32_t) override { NoDialogs("OrderEntryDialogs"); }
    void ReshowTransitDlg(std::uint32_t) override { NoDialogs("OrderEntryDialogs"); }

private:
    TTransitDlgBinding transit_;
};

constinit NoAdminDialogs noAdmin;
constinit NoSecurityDialogs noSecurity;
constinit NoMessageDialogs noMessages;
constinit NoOrderEntryDialogs noOrderEntry;

}  // namespace

IAdminDialogs& TSessionContext::AdminDialogs() const { return Parts.AdminDialogs ? *Parts.AdminDialogs : noAdmin; }
ISecurityDialogs& TSessionContext::SecurityDialogs() const {
    return Parts.SecurityDialogs ? *Parts.SecurityDialogs : noSecurity;
}
IMessageDialogs& TSessionContext::MessageDialogs() const {
    return Parts.MessageDialogs ? *Parts.MessageDialogs : noMessages;
}
IOrderEntryDialogs& TSessionContext::OrderEntryDialogs() const {
    return Parts.OrderEntryDialogs ? *Parts.OrderEntryDialogs : noOrderEntry;
}
