#pragma once
// The exchange staff's dialogs as the item classes see them: the controls and
// id variables that the field descriptors of the market tree, currencies,
// users, organisations, firms, rights, calendar days, valuation groups and
// depository messages bind to, and the calls that open those dialogs. The
// program installs the staff's administration as their provider before the
// field lists are built (TItemReg::DefineAllOptions); tests install fakes.
//
// A control left out (nullptr) makes its descriptor read the field from the
// server and never send it.
//
// Dialogs that stay open across nested loops must keep the object id of the
// item they were given, never the reference: the item may be deleted while
// the dialog waits.
#include <cstdint>

#include "core/Controls.h"
#include "market/InstrDlgBinding.h"

class TItem;

//! The currency dialog.
struct TCurrDlgBinding {
    ITextCtl* Name = nullptr;
    ITextCtl* FullNameRus = nullptr;
    ITextCtl* FullNameEng = nullptr;
    ITextCtl* UstKurs = nullptr;
};

//! The depository message view: the four memos of the message's texts.
struct TDepoMsgDlgBinding {
    IMemoCtl* commentText = nullptr;
    IMemoCtl* commentText2 = nullptr;
    IMemoCtl* inText = nullptr;
    IMemoCtl* inText2 = nullptr;
};

//! The user dialog, with the ids of its chosen firm and organisation.
struct TUserDlgBinding {
    ITextCtl* NickName = nullptr;
    ITextCtl* PDay = nullptr;
    ITextCtl* PMonth = nullptr;
    ITextCtl* PYear = nullptr;
    ICheckCtl* CheckBoxSSLOnly = nullptr;
    ITextCtl* Reserve2 = nullptr;
    ITextCtl* KDay = nullptr;
    ITextCtl* KMonth = nullptr;
    ITextCtl* KYear = nullptr;
    ICheckCtl* Dll = nullptr;
    ICheckCtl* ChgLim = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* Author = nullptr;
    ITextCtl* UserName = nullptr;
    ICheckCtl* Makler = nullptr;
    ICheckCtl* Admin = nullptr;
    std::int32_t* FirmId = nullptr;
    std::int32_t* OrganId = nullptr;
};

//! The organisation dialog, with the id of its chosen broker firm.
struct TOrganDlgBinding {
    ITextCtl* Name = nullptr;
    ITextCtl* Address = nullptr;
    ITextCtl* BankAcc = nullptr;
    ITextCtl* RNN = nullptr;
    ITextCtl* OpAcc = nullptr;
    ICheckCtl* Internet = nullptr;
    std::int32_t* BrokerFirmId = nullptr;
    ITextCtl* DepoAcc = nullptr;
    ITextCtl* Brok2 = nullptr;
    ICheckCtl* AccessDeny = nullptr;
    ITextCtl* SearchName = nullptr;
    ICheckCtl* Unfair = nullptr;
    ICheckCtl* posMSPD = nullptr;
};

//! The firm dialog, with the ids of its chosen organisation and clearing
//! firm. The trade kinds travel through slot 1 of StatusLong.
struct TFirmDlgBinding {
    ITextCtl* NickName = nullptr;
    ITextCtl* LongCode = nullptr;
    ICheckCtl* Fizik = nullptr;
    std::int32_t* OrganId = nullptr;
    std::int32_t* ClearingFirmId = nullptr;
};

//! The rights dialog: its rights byte, and the object of a new right.
struct TRightDlgBinding {
    IRightsCtl* Rights = nullptr;
    std::int32_t* ObjectId = nullptr;
    char* ObjectWndType = nullptr;
};

//! The calendar day dialog: the day's date and its working-day choice.
struct TSchedDlgBinding {
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    IRadioCtl* Holiday = nullptr;
};

//! The valuation group dialog: its edits, the valuation way and the ids of
//! the sector and group chosen in its two lists.
struct TMpriceDlgBinding {
    ITextCtl* NGroup = nullptr;
    ITextCtl* Ndays = nullptr;
    ITextCtl* Nyield = nullptr;
    ITextCtl* Ndiskont1 = nullptr;
    ITextCtl* Rdays = nullptr;
    IRadioCtl* Nway = nullptr;
    std::int32_t* SectorId = nullptr;
    std::int32_t* GroupId = nullptr;
    ITextCtl* KoefA = nullptr;
    ITextCtl* KoefB = nullptr;
    ITextCtl* Ndiskont2 = nullptr;
    ITextCtl* Ndiskont3 = nullptr;
};

//! The exchange staff's dialogs of the market tree, currencies, users and
//! valuation groups, and the depository message view.
class IAdminDialogs {
public:
    virtual ~IAdminDialogs() = default;

    //! The controls the field descriptors bind to; read once, when the field
    //! lists are built.
    virtual const TInstrDlgBinding& InstrDlg() const = 0;
    virtual const TCurrDlgBinding& CurrDlg() const = 0;
    virtual const TDepoMsgDlgBinding& DepoMsgDlg() const = 0;
    virtual const TUserDlgBinding& UserDlg() const = 0;
    virtual const TMpriceDlgBinding& MpriceDlg() const = 0;
    virtual const TOrganDlgBinding& OrganDlg() const = 0;
    virtual const TFirmDlgBinding& FirmDlg() const = 0;
    virtual const TRightDlgBinding& RightDlg() const = 0;
    virtual const TSchedDlgBinding& SchedDlg() const = 0;

    // The dialogs, modal.
    //! The parameter dialog of an item, or (item none) of a new item of a type.
    virtual void ShowInstrDlg(TItem* item, std::uint16_t newObjType) = 0;
    //! The rights selection dialog for an item.
    virtual void ShowRtSelectDlg(TItem& item) = 0;
    //! The currency dialog of a currency, or (none) of a new currency.
    virtual void ShowCurrDlg(TItem* currency) = 0;
    //! The depository message view of a message.
    virtual void ShowDepoMsgDlg(TItem& message) = 0;
    //! The user dialog of a user, or (none) of a new user.
    virtual void ShowUserDlg(TItem* user) = 0;
    //! The organisation dialog of an organisation, or (none) of a new one;
    //! in query mode its page of the central depository's query.
    virtual void ShowOrganDlg(TItem* organ, bool queryMode) = 0;
    //! The firm dialog of a firm, or (none) of a new firm.
    virtual void ShowFirmDlg(TItem* firm) = 0;
    //! The rights dialog of a right.
    virtual void ShowRightDlg(TItem& right) = 0;
    //! The choice of the object of a new right of an owner (a user or a firm).
    virtual void ShowRtObjectDlg(TItem& owner) = 0;
    //! The dialog of a calendar day.
    virtual void ShowSchedDlg(TItem& day) = 0;
    //! The valuation group dialog of a group, or (none) of a new group.
    virtual void ShowMpriceDlg(TItem* group) = 0;
};

// The provider of the context in force. While none is installed (in tests
// that do not ask for it), the bindings have no controls and opening a
// dialog raises an Exception naming the feature.
IAdminDialogs& AdminDialogs();
