#pragma once
// The order entry of instruments: the dialogs an instrument opens for a new
// order, and the controls of the transit order dialog that the transit
// order's descriptors bind to. The program installs the order forms as their
// provider before the field lists are built (TItemReg::DefineAllOptions);
// tests install fakes.
//
// A control left out (nullptr) makes its descriptor read the field from the
// server and never send it.
//
// Items are given by number: the dialogs find them again, since an item may
// be deleted while a dialog waits.
#include <cstdint>

#include "core/Controls.h"

//! The transit order dialog: its controls and the ids of its chosen
//! instrument, trade account, receiving firm and auto-repo instrument.
struct TTransitDlgBinding {
    IRadioCtl* Direction = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Volume = nullptr;
    ITextCtl* VolContr = nullptr;
    ITextCtl* ZalogCnt = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* ExpDay = nullptr;
    ITextCtl* ExpMonth = nullptr;
    ITextCtl* ExpYear = nullptr;
    std::int32_t* InstrumentId = nullptr;
    std::int32_t* AccountId = nullptr;
    std::int32_t* ToFirmId = nullptr;
    std::int32_t* RepoInstrumentId = nullptr;
};

//! A new order of an instrument as the order and repo dialogs are opened
//! for it. Items are given by number; the dialogs find them again.
struct TOrderEntry {
    std::uint32_t instrumentId = 0;
    //! The quotation line to prefill from; 0 for none.
    std::uint32_t quoteId = 0;
    //! 53 limit order.
    std::uint16_t objType = 53;
    //! -1 none, 0 buy, 1 sell.
    int direction = -1;
    double price = 0;
    std::uint32_t quantity = 0;
    std::uint32_t transitId = 0;
    std::int32_t expDate = 0;
    std::uint32_t trdAccId = 0;
    std::uint32_t repoInstrumentId = 0;
    //! The collateral quantity of a submitted transit order.
    std::uint32_t repoQuantity = 0;
    //! False: the dialog takes the values as confirmed without appearing.
    bool shown = true;
    //! The repo dialog: a negotiated (direct) repo order.
    bool negotiated = false;
    //! The repo dialog: leave its direction as it is.
    bool keepDirection = false;
};

//! The order dialogs as an instrument opens them for a new order; the answer
//! of a modal one is its modal result (1 for a confirmed order).
class IOrderEntryDialogs {
public:
    virtual ~IOrderEntryDialogs() = default;

    //! The transit order dialog's controls; read once, when the field lists
    //! are built.
    virtual const TTransitDlgBinding& TransitDlg() const = 0;

    //! The limit and market order dialog, for a new order.
    virtual int ShowOrderDlg(const TOrderEntry& entry) = 0;
    //! The repo order dialog, for a new order.
    virtual int ShowRepoDlg(const TOrderEntry& entry) = 0;
    //! The direct order dialog, for a new order of an instrument.
    virtual void ShowDirectDlg(std::uint32_t instrumentId) = 0;
    //! The two-sided order dialog, its preset values cleared, MM unticked.
    virtual void ShowBOrderDlg(std::uint32_t instrumentId) = 0;
    //! The transit order dialog for a new transit order: the order dialog's
    //! prefilled values and its own Price, Volume, VolContr and
    //! VolContrClose emptied, the quotation line (0 none) and direction set.
    virtual void ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) = 0;
    //! The transit order dialog again, after its create request failed.
    virtual void ReshowTransitDlg(std::uint32_t transitId) = 0;
};

// The provider of the context in force. While none is installed (in tests
// that do not ask for it), the binding has no controls and opening a dialog
// raises an Exception naming the feature.
IOrderEntryDialogs& OrderEntryDialogs();
