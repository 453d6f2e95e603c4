#pragma once
// The dialog that meets a direct order addressed to the user's firm,
// without its widgets. It shows the order read-only and takes the answer's
// direction, price, quantity, trade account and depository section; OK
// sends the answer: a direct order of the opposite direction with the same
// price and quantity that names the order met and its firm, which the
// server matches into a deal pair. "Reject" (5) leaves the decline to the
// caller.
//
// The answer is written into the direct order dialog's controls (the
// direct order's field list binds them) from a template cleared before
// every answer, and sent from there. The order met is kept by group and
// number and found again after every nested loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "orders/model/DirectDlgModel.h"

class TDirOrder;

//! Every control of the meeting dialog the model reads or writes.
struct TDirSatDlgControls {
    IRadioCtl* Direction = nullptr;
    IRadioCtl* Settlement = nullptr;
    IRadioCtl* MyDirection = nullptr;
    IRadioCtl* Razdel = nullptr;
    ITextCtl* Price = nullptr;
    ITextCtl* Quantity = nullptr;
    ITextCtl* Firm = nullptr;
    ITextCtl* PayDate = nullptr;
    ITextCtl* MyPrice = nullptr;
    ITextCtl* MyQuantity = nullptr;
    ITextCtl* Volume = nullptr;
    ITextCtl* v_date = nullptr;
    ITextCtl* v_place = nullptr;
    ITextCtl* v_proc = nullptr;
    ITextCtl* v_aval = nullptr;
    ITextCtl* v_nom = nullptr;
    IMemoCtl* v_dop = nullptr;
};

//! An acceptance request of an outside program.
struct TExternSatisfy {
    //! The direct order's serial number: the request's key.
    std::uint32_t orderNo = 0;
    //! The record's direction less one: 0 buy, 1 sell.
    int direction = 0;
    std::int64_t quantity = 0;
    int depoSection = 0;
    std::string account;
    double price = 0;
};

class TDirSatDlgModel {
public:
    TDirSatDlgModel(const TDirSatDlgControls& controls, TDirectDlgModel& direct, IOrderEntryHost& host,
                    TEntryBusy& busy);
    TDirSatDlgModel(const TDirSatDlgModel&) = delete;
    TDirSatDlgModel& operator=(const TDirSatDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    const TDirSatDlgBinding& Binding() const { return binding_; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }

    //! The modal loop for the order: 1 the answer sent, 2 cancelled (or the
    //! order gone), 5 "Reject".
    int ShowModal(const TDlgItem& order);
    bool Running() const { return running_; }

    //! The live direct order of a serial number among the session's orders.
    TDirOrder* FindBySerial(std::uint32_t number) const;
    //! The trade library's acceptance: the status to give now, none when
    //! the request went out (the server's answer will be its status).
    std::optional<std::int32_t> PutExternSatisfy(const TExternSatisfy& request);

    // The form's handlers.
    void MyDirectionClick();
    void TrdAccChange(int index);
    void CalcMyVolume();

    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    std::int32_t OrderFirmId() const { return orderFirmId_; }

    //! The checks at OK, in their order; the first that fails.
    std::optional<TCheckFailure> RunChecks();

private:
    TDirOrder* Order() const;
    bool Setup(TDirOrder& order);
    void FillTrdAcc();
    //! The answer into the direct dialog's controls, from the template.
    void WriteAnswer(std::int32_t trdAccId, int razdel);
    //! Sends what the direct dialog's controls hold, for an outside
    //! program's acceptance under its key (0 none); false when not sent.
    bool SendAnswer(const TDirOrder& order, std::int32_t key = 0);
    void ApplyView();

    TDirSatDlgControls c_;
    TDirectDlgModel& direct_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TDirSatDlgBinding binding_;
    TFormState state_;
    std::int32_t orderFirmId_ = 0;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;
    TDlgItem order_;
    std::uint32_t instrumentId_ = 0;
    bool running_ = false;
};
