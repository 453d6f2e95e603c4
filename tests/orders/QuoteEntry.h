#pragma once
// The direct quotes, two-sided order and obligation dialogs' models over
// fake controls and scripted views, with the order dialog's model beside
// them (its hidden edits are read by two-sided orders), on the entry
// market of EntryModel.h plus: firms ALFA (1010, the user's) and BETA
// (1020); a second share SHARE2 (1004) in the same sector and a bond BOND1
// (1005) of another sector, each with its direct quotations' group. The
// requests the protocol sends are decoded through the simulator's
// catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/SessionContext.h"
#include "orders/model/BOrderDlgModel.h"
#include "orders/model/DirQuotDlgModel.h"
#include "orders/model/NtradeDlgModel.h"
#include "sim/engine/Catalogue.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/NullMarket.h"

namespace entrytest {

inline constexpr std::uint32_t Share2 = 1004, Bond1 = 1005;
inline constexpr std::uint32_t DirQuots1 = 2013, DirQuots2 = 2023, DirQuots3 = 2033, OrderGroup2 = 2022;
inline constexpr std::uint32_t BondSector = 130;

//! A request the protocol sent, read back as the simulator reads it.
struct Request {
    int oper = 0;  //!< 10 create, 11 change, 6 delete
    std::uint32_t gid = 0;
    std::uint32_t id = 0;  //!< change and delete
    int type = 0;          //!< create: the object type
    const sim::TypeDef* def = nullptr;
    sim::Values values;
    sim::Mask mask;  //!< the fields carried
    std::vector<std::uint8_t> frame;  //!< the letter's body as sent
    std::int64_t Int(const char* field) const { return values.Int(*def, def->Find(field)); }
    double Real(const char* field) const { return values.Real(*def, def->Find(field)); }
    std::string Str(const char* field) const { return values.Str(*def, def->Find(field)); }
    bool Carries(const char* field) const { return mask.Get(def->Find(field)); }
};

//! The direct quotes form as a script: each Exec fills the grid like a user.
class FakeGridView final : public IDirQuotDlgView {
public:
    struct Step {
        std::function<void(std::vector<TDirQuotDlgModel::Row>&)> type;
        int result = 1;
    };
    int Exec() override;
    void SelectCell(int row, int column) override { cells.emplace_back(row, column); }

    TDirQuotDlgModel* model = nullptr;
    std::deque<Step> steps;
    int execs = 0;
    //! The grid as each Exec found it.
    std::vector<std::vector<TDirQuotDlgModel::Row>> shown;
    std::vector<std::pair<int, int>> cells;
};

class QuoteEntry : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    //! The requests sent since the last call.
    std::vector<Request> Requests();
    //! A firm quotation of an instrument's group.
    void Quote(std::uint32_t gid, std::uint32_t id, std::uint32_t firm, double buy, std::uint32_t buyQty, double sell,
               std::uint32_t sellQty, const char* note = "");
    //! The texts of the boxes shown, taken.
    std::vector<std::string> Boxes();

    //! Every dialog's controls bound for the field lists.
    class Dialogs final : public testenv::NullOrderDialogs {
    public:
        explicit Dialogs(QuoteEntry& t) : t_(t) { previous_ = InstallPart(&TSessionParts::OrderDialogs, this); }
        ~Dialogs() override { InstallPart(&TSessionParts::OrderDialogs, previous_); }
        const TOrderDlgBinding& OrderDlg() const override { return t_.order.Binding(); }
        const TBOrderDlgBinding& BOrderDlg() const override { return t_.border.Binding(); }
        const TDirQuotDlgBinding& DirQuotDlg() const override { return t_.dirQuot.Binding(); }
        const TNtradeDlgBinding& NtradeDlg() const override { return t_.ntrade.Binding(); }

    private:
        QuoteEntry& t_;
        IOrderDialogs* previous_ = nullptr;
    };

    // The test's own session, in force while the test runs (see EntryModel).
    TSessionContext context;
    TContextInForce inForce{context};
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs marketDialogs;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeEntryHost host;
    TEntryBusy busy;

    FakeControls orderControls;
    TOrderDlgModel order{orderControls.Controls(), host, busy};

    struct QuoteControls {
        fakes::Edit BuyPrice, SellPrice, BuyQty, SellQty, Note;
        fakes::Check DirSav, Active;
        TDirQuotDlgBinding Controls();
    } quoteControls;
    TDirQuotDlgModel dirQuot{quoteControls.Controls(), host, busy};
    FakeGridView grid;

    struct BOrderControls {
        fakes::Radio Direction{2}, MO{2}, Razdel{2}, Period{2}, Period1{2}, SpKind{3};
        fakes::Edit Price, BPrice, OpeningYield, BOpeningYield, Volume, BVolume, VolContr, BVolContr, Hours, Minutes,
            Day, Month, Year, Tran, Spred;
        fakes::Check MM;
        TBOrderDlgControls Controls();
    } b;
    TBOrderDlgModel border{b.Controls(), host, busy};
    FakeView view;

    struct NtradeControls {
        fakes::Edit MinQty, MinVol, SpredPC, SpredYTM, Spred, ExtremeSpread, StartDay, StartMonth, StartYear, EndDay,
            EndMonth, EndYear, LastDealPriceDisp;
        TNtradeDlgBinding Controls();
    } n;
    TNtradeDlgModel ntrade{n.Controls(), host};
    FakeView ntradeView;

    Dialogs dialogs{*this};
    std::unique_ptr<EntryMarket> market;
};

}  // namespace entrytest
