#pragma once
// The dialogs of cash, trade and position accounts and of scheduled
// commands as the account and command classes see them: the controls and
// variables their field descriptors bind to, and the calls that open them.
// The program installs the staff's administration as their provider before
// the field lists are built (TItemReg::DefineAllOptions); tests install
// fakes. A control left out (nullptr)
// makes its descriptor read the field from the server and never send it.
#include <cstdint>

#include "core/Controls.h"

class TItem;

//! The cash account dialog, with its chosen firm and market type.
struct TCashAccDlgBinding {
    std::int32_t* FirmId = nullptr;
    std::int32_t* MarketType = nullptr;
    ITextCtl* Name = nullptr;
    ITextCtl* InPos = nullptr;
    ITextCtl* BuyLimit = nullptr;
    ICheckCtl* UseBuyLimit = nullptr;
    ITextCtl* OPLimit = nullptr;
    ICheckCtl* UseOPLimit = nullptr;
    ITextCtl* SurmLim = nullptr;
    ITextCtl* InsurmLim = nullptr;
    ICheckCtl* l_surmlim = nullptr;
    ICheckCtl* l_insurmlim = nullptr;
};

//! The trade account dialog, with its chosen organisation and the codes of
//! its lists.
struct TTrdAccDlgBinding {
    std::int32_t* OrganId = nullptr;
    std::int32_t* ACCKIND = nullptr;
    std::int32_t* HOLDTYPE = nullptr;
    std::int32_t* ACCTYPE = nullptr;
    std::int32_t* SECO = nullptr;
    std::int32_t* IRS = nullptr;
    std::int32_t* MarktType = nullptr;
    std::int32_t* STAT = nullptr;
    ITextCtl* Name = nullptr;
    ICheckCtl* ReqConfirm = nullptr;
    ICheckCtl* ChkObj = nullptr;
    ICheckCtl* Avtomat = nullptr;
    ICheckCtl* Blocked = nullptr;
    ICheckCtl* ChkLim = nullptr;
    ICheckCtl* ShowPos = nullptr;
    ICheckCtl* Own = nullptr;
    ICheckCtl* ChkPos = nullptr;
    ICheckCtl* MngPos = nullptr;
    ICheckCtl* ChkPosInstr = nullptr;
    ICheckCtl* posMSPD = nullptr;
};

//! The position account dialog.
struct TPosAccDlgBinding {
    ITextCtl* Instr = nullptr;
    ITextCtl* InPos = nullptr;
    ITextCtl* IBAN = nullptr;
    ITextCtl* FreeRestPos = nullptr;
};

//! The scheduled command dialog, with its chosen target, action and
//! auction type.
struct TCmdDlgBinding {
    std::int32_t* TargetId = nullptr;
    char* ActionCode = nullptr;
    char* AuctionType = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ICheckCtl* vis = nullptr;
    ICheckCtl* Disabled = nullptr;
    ICheckCtl* CupTrade = nullptr;
    ITextCtl* DayP = nullptr;
    ITextCtl* MonthP = nullptr;
    ITextCtl* YearP = nullptr;
    ITextCtl* Percent = nullptr;
    ICheckCtl* OrdCnf = nullptr;
    ITextCtl* MinsCnf = nullptr;
    IRadioCtl* CD = nullptr;
    IRadioCtl* TradeOrders = nullptr;
    ICheckCtl* Negative = nullptr;
    ITextCtl* frMin_Edit = nullptr;
    ICheckCtl* PropSat = nullptr;
    ICheckCtl* CheckOrd = nullptr;
};

class IAccountDialogs {
public:
    virtual ~IAccountDialogs() = default;

    //! The controls the descriptors bind to; read once, when the field lists
    //! are built.
    virtual const TCashAccDlgBinding& CashAccDlg() const = 0;
    virtual const TTrdAccDlgBinding& TrdAccDlg() const = 0;
    virtual const TPosAccDlgBinding& PosAccDlg() const = 0;
    virtual const TCmdDlgBinding& CmdDlg() const = 0;

    // The dialogs, modal; an item none is a new item.
    virtual void ShowCashAccDlg(TItem* account) = 0;
    virtual void ShowTrdAccDlg(TItem* account) = 0;
    //! A position of a trade account (given by number; 0 with a position).
    virtual void ShowPosAccDlg(TItem* position, std::uint32_t tradeAccountId) = 0;
    //! The same as the positions window opens it: for a new position, the
    //! instrument (by number, 0 none) and initial position come chosen.
    //! 1 after OK, PosAccDlg().InPos then holding the initial position sent;
    //! 2 otherwise.
    virtual int ShowPosAccDlgPreset(TItem* position, std::uint32_t tradeAccountId, std::uint32_t instrumentId,
                                    double initialPosition) = 0;
    //! A command, or a new command of an object type (63, 64, 105).
    virtual void ShowCmdDlg(TItem* command, std::uint16_t newObjType) = 0;
};

//! The dialogs of the context in force. While none is installed (in tests
//! that do not ask for them) the bindings have no controls and opening a
//! dialog raises an Exception naming the part.
IAccountDialogs& AccountDialogs();
