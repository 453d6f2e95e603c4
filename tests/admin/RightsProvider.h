/*
 * Sends the session's calls for the rights dialogs to three models under test and passes the
 * remaining calls on to another provider. Building a RightsDialogs puts it in the session's
 * AdminDialogs slot and keeps the former occupant, which its destructor puts back. It owns none of
 * the objects it refers to, so they must outlive it. The registration helper is separate and is to
 * be run before a test makes items of these classes.
 */
#pragma once
// The administration provider whose rights dialogs are the models (their
// binding the one the rights class reads), over the fakes of every other
// dialog; installed while alive. And the classes such tests register.
#include "admin/model/RightChoiceModels.h"
#include "admin/model/RightDlgModel.h"
#include "core/SessionContext.h"
#include "market/AdminDialogs.h"
#include "market/Firms.h"
#include "market/MarketClasses.h"
#include "market/Rights.h"

namespace rightsprovider {

//! The classes a rights dialog meets: markets, users, instruments, firms
//! and the rights themselves.
inline void RegisterForRights() {
    RegisterReferenceClasses();
    RegisterUserClasses();
    RegisterInstrumentClasses();
    RegisterFirmClasses();
    RegisterRightClasses();
}

class RightsDialogs final : public IAdminDialogs {
public:
    RightsDialogs(TRightDlgModel& right, TRtObjectDlgModel& object, TRtSelectDlgModel& select, IAdminDialogs& others)
        : right_(right), object_(object), select_(select), others_(others),
          previous_(InstallPart(&TSessionParts::AdminDialogs, this)) {}
    // Puts back whatever was installed before, so providers that overlap have to be destroyed in
    // the reverse of their creation.
    ~RightsDialogs() override { InstallPart(&TSessionParts::AdminDialogs, previous_); }
    // A copy would have a destructor that restores the slot a second time, so copying is ruled
    // out.
    RightsDialogs(const RightsDialogs&) = delete;
    RightsDialogs& operator=(const RightsDialogs&) = delete;

    const TInstrDlgBinding& InstrDlg() const override { return others_.InstrDlg(); }
    const TCurrDlgBinding& CurrDlg() const override { return others_.CurrDlg(); }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return others_.DepoMsgDlg(); }
    const TUserDlgBinding& UserDlg() const override { return others_.UserDlg(); }
    const TMpriceDlgBinding& MpriceDlg() const override { return others_.MpriceDlg(); }
    const TOrganDlgBinding& OrganDlg() const override { return others_.OrganDlg(); }
    const TFirmDlgBinding& FirmDlg() const override { return others_.FirmDlg(); }
    const TRightDlgBinding& RightDlg() const override { return right_.Binding(); }
    const TSchedDlgBinding& SchedDlg() const override { return others_.SchedDlg(); }
    void ShowInstrDlg(TItem* item, std::uint16_t type) override { others_.ShowInstrDlg(item, type); }
    // The interface returns nothing, so the 1 or 2 from ShowModal is dropped; a test that needs it
    // calls the model directly.
    void ShowRtSelectDlg(TItem& item) override { select_.ShowModal(item); }
    void ShowCurrDlg(TItem* currency) override { others_.ShowCurrDlg(currency); }
    void ShowDepoMsgDlg(TItem& message) override { others_.ShowDepoMsgDlg(message); }
    void ShowUserDlg(TItem* user) override { others_.ShowUserDlg(user); }
    void ShowOrganDlg(TItem* organ, bool query) override { others_.ShowOrganDlg(organ, query); }
    void ShowFirmDlg(TItem* firm) override { others_.ShowFirmDlg(firm); }
    void ShowRightDlg(TItem& item) override { right_.ShowModal(item); }
    void ShowRtObjectDlg(TItem& owner) override { object_.ShowModal(owner); }
    void ShowSchedDlg(TItem& day) override { others_.ShowSchedDlg(day); }
    void ShowMpriceDlg(TItem* group) override { others_.ShowMpriceDlg(group); }

private:
    TRightDlgModel& right_;
    TRtObjectDlgModel& object_;
    TRtSelectDlgModel& select_;
    IAdminDialogs& others_;
    // Declared last, so the references above are already bound when its initialiser installs this
    // object.
    IAdminDialogs* previous_;
};

}  // namespace rightsprovider
