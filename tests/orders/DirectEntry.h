#pragma once
// The direct order dialog's and the meeting dialog's models over fake
// controls and scripted views, beside the limit order dialog of EntryModel
// (whose hidden edits a direct order reads too), over the same market with
// the firms ALFA (1010, the user's) and BETA (1020). The frames sent are
// read back through the simulator's own catalogue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "market/TradingLists.h"
#include "orders/model/DirSatDlgModel.h"
#include "orders/model/DirectDlgModel.h"
#include "sim/engine/Catalogue.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/NullMarket.h"

namespace entrytest {

struct DirectFakes {
    TDirectDlgControls Controls();
    fakes::Radio Direction{2}, Settlement{2}, Razdel{2}, MO{2};
    fakes::Edit Price, OpeningYield, Quantity, Volume, VolContr, Day, Month, Year, v_date, v_place, v_proc, v_aval,
        v_nom, IndNom, MinQty, MaxQty, ComissPrc, Comission;
    fakes::Memo v_dop;
};

struct SatFakes {
    TDirSatDlgControls Controls();
    fakes::Radio Direction{2}, Settlement{2}, MyDirection{2}, Razdel{2};
    fakes::Edit Price, Quantity, Firm, PayDate, MyPrice, MyQuantity, Volume, v_date, v_place, v_proc, v_aval, v_nom;
    fakes::Memo v_dop;
};

//! The three dialogs as the order classes reach them.
class DirectDialogs final : public testenv::NullOrderDialogs {
public:
    DirectDialogs(TOrderDlgModel& order, TDirectDlgModel& direct, TDirSatDlgModel& sat);
    ~DirectDialogs() override;
    const TOrderDlgBinding& OrderDlg() const override { return order_.Binding(); }
    const TDirectDlgBinding& DirectDlg() const override { return direct_.Binding(); }
    const TDirSatDlgBinding& DirSatDlg() const override { return sat_.Binding(); }
    int ShowOrderDlg(const TDlgShow& show) override { return order_.Show(show); }
    int ShowDirectDlg(const TDlgShow& show) override { return direct_.Show(show); }
    int ShowDirSatDlg(const TDlgItem& order) override { return sat_.ShowModal(order); }

private:
    TOrderDlgModel& order_;
    TDirectDlgModel& direct_;
    TDirSatDlgModel& sat_;
    IOrderDialogs* previous_;
};

//! A create request read back: its type and the fields it carries.
struct SentItem {
    int type = 0;
    std::uint32_t gid = 0;
    const sim::TypeDef* def = nullptr;
    sim::Values values;
    std::int64_t Int(const char* field) const;
    double Real(const char* field) const;
    std::string Str(const char* field) const;
};
SentItem Decode(const std::vector<std::uint8_t>& frame);
//! A change request read back: the object's number, the bits of the fields
//! it carries and their values, read as an item of `type`.
struct SentChange {
    std::uint32_t objId = 0;
    std::vector<int> bits;
    SentItem item;
};
SentChange DecodeChange(const std::vector<std::uint8_t>& frame, int type);
//! What an outside order met while a dialog ran leaves: its answer "not
//! carried out", and of the create requests sent the user's order alone
//! (the quantity typed, no outside key).
void ExpectTheUsersOrderAlone(const std::optional<std::int32_t>& inside,
                              const std::vector<std::vector<std::uint8_t>>& creates, std::int64_t quantity);

class DirectEntry : public EntryModel {
protected:
    void SetUp() override;
    void TearDown() override;

    //! A new direct order of SHARE1.
    static TDlgShow NewDirect();
    //! A scripted user of the direct dialog: sets the controls, then OK.
    void TypeDirect(std::function<void()> fill, int result = 1) { directView.steps.push_back({std::move(fill), result}); }
    //! The usual direct order: direction, price, quantity, the first stock
    //! account and the firm BETA.
    void FillDirect(int direction, const std::string& price, const std::string& quantity);
    //! A direct order of BETA's to the user's firm, resting in SHARE1's
    //! order group: number 77, 1 000 pieces, settled at the registrar.
    void MetOrder(int direction = 1, double price = 100.5, std::int32_t payDate = 0);
    TDlgItem MetItem() const { return {OrderGroup, 5001}; }
    //! A scripted user of the meeting dialog: the answer that meets MetOrder's
    //! sale (a buy of 1 000 at 100.5 on the first account), `more`, then OK.
    void TypeAnswer(const std::function<void()>& more = {});

    //! The session's lists, where a direct order is found by its number.
    TTradingLists lists;
    //! The session: the user's firm is ALFA.
    marketfakes::Host marketHost;
    DirectFakes d;
    SatFakes s;
    FakeView directView, satView;
    TDirectDlgModel direct{d.Controls(), host, busy};
    TDirSatDlgModel sat{s.Controls(), direct, host, busy};
    DirectDialogs directDialogs{model, direct, sat};
};

}  // namespace entrytest
