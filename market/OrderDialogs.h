#pragma once
// The order-entry dialogs as orders, deals and repo obligations see them:
// the controls and id variables their field descriptors bind to, and the
// calls that show the dialogs. The program installs its order forms before
// the field lists are built (TItemReg::DefineAllOptions); tests install
// fakes. A control left out (nullptr)
// makes its descriptor read the field from the server and never send it.
//
// Every call names the items by group and number, never by reference: a
// dialog runs a nested loop in which the item may be deleted, and the
// caller finds it again afterwards.
#include <cstdint>
#include <string>

#include "core/Controls.h"

//! The limit and market order dialog, with its chosen trade account.
struct TOrderDlgBinding {
    std::int32_t* TrdAccId = nullptr;
    IRadioCtl* Direction = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Volume = nullptr;
    ITextCtl* TQuantity = nullptr;
    ITextCtl* Fiz = nullptr;
    ITextCtl* Ord = nullptr;
    ITextCtl* AverPrice = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* restVolContr = nullptr;
    ITextCtl* Tran = nullptr;
    IRadioCtl* Razdel = nullptr;
    ITextCtl* OpeningYield = nullptr;
    IRadioCtl* MO = nullptr;
    ITextCtl* Hidden = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ICheckCtl* MM = nullptr;
    ITextCtl* TOD_Price = nullptr;
    ITextCtl* TOD_Volume = nullptr;
    ITextCtl* TOM_SPT_Price = nullptr;
    ITextCtl* TOM_SPT_Volume = nullptr;
    IRadioCtl* Period11 = nullptr;
    ICheckCtl* TotalVolumeOnly = nullptr;
    ICheckCtl* OnePriceOnly = nullptr;
    ICheckCtl* ClearRest = nullptr;
    ITextCtl* Comission = nullptr;
    ITextCtl* ComissPrc = nullptr;
};

//! The direct order dialog, with its chosen trade account, firm and
//! answered order.
struct TDirectDlgBinding {
    std::int32_t* TrdAccId = nullptr;
    std::int32_t* FirmId = nullptr;
    std::int32_t* AnsweredId = nullptr;
    IRadioCtl* Direction = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Quantity = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* OpeningYield = nullptr;
    IRadioCtl* Razdel = nullptr;
    IRadioCtl* MO = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    IRadioCtl* Settlement = nullptr;
    ITextCtl* v_date = nullptr;
    ITextCtl* v_place = nullptr;
    ITextCtl* v_proc = nullptr;
    IMemoCtl* v_dop = nullptr;
    ITextCtl* v_aval = nullptr;
    ITextCtl* v_nom = nullptr;
    ITextCtl* Comission = nullptr;
    //! The firm box of a direct deal's properties: its only entry's text.
    ITextCtl* FirmBox = nullptr;
};

//! The dialog that meets a direct order: its firm variable.
struct TDirSatDlgBinding {
    std::int32_t* FirmId = nullptr;
};

//! The repo order dialog, with its chosen trade account, firm, answered
//! order, the two collateral instrument variables and the deal number.
struct TRepoDlgBinding {
    std::int32_t* TrdAccId = nullptr;
    std::int32_t* FirmId = nullptr;
    std::int32_t* AnsweredId = nullptr;
    std::int32_t* CollInstrId = nullptr;
    std::int32_t* CollInstrId2 = nullptr;
    std::int32_t* DealNumber = nullptr;
    IRadioCtl* Direction = nullptr;
    IRadioCtl* MO = nullptr;
    IRadioCtl* CurrGrp = nullptr;
    ITextCtl* OpenPrice = nullptr;
    ITextCtl* Quantity = nullptr;
    ITextCtl* Fiz = nullptr;
    ITextCtl* Ord = nullptr;
    ITextCtl* ClosePrice = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* ZalogCnt = nullptr;
    ITextCtl* SupportKoeff = nullptr;
    ITextCtl* RiskLevel = nullptr;
    ITextCtl* RepoTax = nullptr;
    ITextCtl* CloseVolume = nullptr;
    ITextCtl* Yield = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* KCnt = nullptr;
    ICheckCtl* CanChange = nullptr;
    ITextCtl* RepoOpenPrice = nullptr;
    ITextCtl* DayOp = nullptr;
    ITextCtl* MonthOp = nullptr;
    ITextCtl* YearOp = nullptr;
    ITextCtl* Comission = nullptr;
};

//! The two-sided order dialog, with its chosen selling and buying accounts.
struct TBOrderDlgBinding {
    std::int32_t* SellTrdAccId = nullptr;
    std::int32_t* BuyTrdAccId = nullptr;
    IRadioCtl* Direction = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Volume = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* Tran = nullptr;
    IRadioCtl* Razdel = nullptr;
    IRadioCtl* MO = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ICheckCtl* MM = nullptr;
    IRadioCtl* Period1 = nullptr;
    ITextCtl* BPrice = nullptr;
    ITextCtl* BVolume = nullptr;
    ITextCtl* BVolContr = nullptr;
    IRadioCtl* Period = nullptr;
    ITextCtl* OpeningYield = nullptr;
    ITextCtl* BOpeningYield = nullptr;
};

//! The direct quotes dialog: the hidden edits one row of its grid is read
//! into, its two check boxes and the quoting firm.
struct TDirQuotDlgBinding {
    ITextCtl* BuyPrice = nullptr;
    ITextCtl* SellPrice = nullptr;
    ITextCtl* BuyQty = nullptr;
    ITextCtl* SellQty = nullptr;
    ITextCtl* Note = nullptr;
    ICheckCtl* DirSav = nullptr;
    ICheckCtl* Active = nullptr;
    std::int32_t* FirmId = nullptr;
};

//! The market-maker obligation dialog, with its chosen instrument and firm.
struct TNtradeDlgBinding {
    std::int32_t* InstrId = nullptr;
    std::int32_t* FirmId = nullptr;
    ITextCtl* MinQty = nullptr;
    ITextCtl* MinVol = nullptr;
    ITextCtl* SpredPC = nullptr;
    ITextCtl* SpredYTM = nullptr;
    ITextCtl* Spred = nullptr;
    ITextCtl* ExtremeSpread = nullptr;
    ITextCtl* StartDay = nullptr;
    ITextCtl* StartMonth = nullptr;
    ITextCtl* StartYear = nullptr;
    ITextCtl* EndDay = nullptr;
    ITextCtl* EndMonth = nullptr;
    ITextCtl* EndYear = nullptr;
    ITextCtl* LastDealPriceDisp = nullptr;
};

//! The repo obligation dialog: the close date and price.
struct TRepoInfoDlgBinding {
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* ClosePrice = nullptr;
};

//! The prolongation dialog: each side's new close date and price.
struct TProlongDlgBinding {
    ITextCtl* DayS = nullptr;
    ITextCtl* MonthS = nullptr;
    ITextCtl* YearS = nullptr;
    ITextCtl* ClosePriceS = nullptr;
    ITextCtl* DayB = nullptr;
    ITextCtl* MonthB = nullptr;
    ITextCtl* YearB = nullptr;
    ITextCtl* ClosePriceB = nullptr;
};

//! The byte the payments' state descriptor sends: a payment command stores
//! the state it asks for there.
struct TRepoKPBinding {
    char* NewState = nullptr;
};

//! An item a dialog is shown for: its group and number (0: none).
struct TDlgItem {
    std::uint32_t gid = 0;
    std::uint32_t objId = 0;
};

//! How a dialog is shown, as the callers set it before showing.
struct TDlgShow {
    //! 0 a new order, 1 an order shown, 2 a deal (a trade account chosen),
    //! 3 a deal checked.
    int mode = 0;
    //! False: a new order is taken as confirmed without appearing.
    bool shown = true;
    //! The user may change what is shown, and the dialog sends the change.
    bool change = false;
    std::uint32_t instrumentId = 0;
    //! The order or deal shown (the dialog's item), none for a new order.
    TDlgItem item;
    //! The deal a dialog shows as its source.
    TDlgItem source;
    //! The order a refused create request carried, while the refusal is
    //! being told (it has no number yet): the dialog takes its values at
    //! once and shows them once the call that sent it has returned.
    const class TItem* failed = nullptr;
    //! The direct order dialog taken from a firm's quotation (source): 0 a
    //! buy from its selling side, 1 a sell to its buying side; -1 none.
    int quoteDirection = -1;
    // The repo order dialog only.
    bool repoMarket = false;  //!< the instrument's market runs automatic repo
    bool reentry = false;     //!< shown again after a refused request
    bool datesEnabled = true; //!< the Day, Month and Year edits are enabled
};

//! What the dialog of a changed closing date of an automatic repo shows.
struct TAvtRepoChange {
    std::string ZCPrice, ZCVolume, ZCPrice1, ZCVolume1;
    std::string Day, Month, Year, Day1, Month1, Year1;
};

class IOrderDialogs {
public:
    virtual ~IOrderDialogs() = default;

    //! The controls the descriptors bind to; read once, when the field lists
    //! are built.
    virtual const TOrderDlgBinding& OrderDlg() const = 0;
    virtual const TDirectDlgBinding& DirectDlg() const = 0;
    virtual const TDirSatDlgBinding& DirSatDlg() const = 0;
    virtual const TRepoDlgBinding& RepoDlg() const = 0;
    virtual const TBOrderDlgBinding& BOrderDlg() const = 0;
    virtual const TRepoInfoDlgBinding& RepoInfoDlg() const = 0;
    virtual const TProlongDlgBinding& ProlongDlg() const = 0;
    virtual const TRepoKPBinding& RepoKP() const = 0;
    virtual const TDirQuotDlgBinding& DirQuotDlg() const = 0;
    virtual const TNtradeDlgBinding& NtradeDlg() const = 0;

    // The dialogs, modal; each answers its modal result (1 confirmed), the
    // order dialog of a deal's trade account the account chosen (2 none).
    virtual int ShowOrderDlg(const TDlgShow& show) = 0;
    virtual int ShowDirectDlg(const TDlgShow& show) = 0;
    virtual int ShowRepoDlg(const TDlgShow& show) = 0;
    virtual int ShowBOrderDlg(const TDlgShow& show) = 0;
    //! Meeting a direct order; 5 when the user pressed "Reject".
    virtual int ShowDirSatDlg(const TDlgItem& order) = 0;
    //! Meeting a repo order; 5 when the user pressed "Reject".
    virtual int ShowRepoSatDlg(const TDlgItem& order) = 0;
    //! The confirmation of a deal.
    virtual int ShowConfirmDlg(const TDlgItem& deal) = 0;
    //! The new closing date of an automatic repo.
    virtual int ShowAvtRepoChgDlg(const TAvtRepoChange& change) = 0;
    //! The obligation dialog and the prolongation dialog of a side (0 the
    //! seller): each sends the obligation's change itself.
    virtual void ShowRepoInfoDlg(const TDlgItem& obligation) = 0;
    virtual void ShowProlongDlg(const TDlgItem& obligation, int side) = 0;
    //! The order dialog was closed since it last became the active form.
    virtual bool OrderDlgClosed() const = 0;
    //! The main window's direct quotes command, run from a direct quotation.
    virtual void ShowDirQuotCmd() = 0;
    //! The market-maker obligation dialog of an obligation, or (none) of a
    //! new one whose firm is preset; it sends the request itself.
    virtual int ShowNtradeDlg(const TDlgItem& obligation, std::uint32_t firmId) = 0;
};

//! The dialogs of the context in force. While none is installed (in tests
//! that do not ask for them) the bindings have no controls (the repo
//! payment's state has its byte), the order dialog counts as closed, and
//! showing a dialog raises an Exception naming the part.
IOrderDialogs& OrderDialogs();
