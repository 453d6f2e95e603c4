/*
 * Lets the user choose a firm and a sector, and settles which pair a direct quotes command opens.
 * DirQuotFirmAndSector takes what the user's kind and the given facts provide, and goes to
 * ShowModal when one half is still 0. ShowModal repeats the form until it is cancelled, a list is
 * empty, or OK leaves two items that can still be found; it stores the pair just before answering
 * 1.
 */
#include "orders/model/FirmSecDlgModel.h"

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/Users.h"

std::uint32_t TFirmSecDlgModel::Item(const TPickList& list) {
    return PickedItem(list, "No selected items in TFirmSecDlg::Item()");
}

void TFirmSecDlgModel::Fill(std::uint32_t firm, std::uint32_t sector) {
    FillPickList(firms_, wtFirms, firm);
    FillPickList(sectors_, wtSectors, sector);
}

int TFirmSecDlgModel::ShowModal(std::uint32_t firm, std::uint32_t sector) {
    Fill(firm, sector);
    for (;;) {
        // Tested on every round, because the refill further down can leave a list empty.
        if (firms_.items.empty()) {
            MsgBox("No firms!", "");
            return 2;
        }
        if (sectors_.items.empty()) {
            MsgBox("No sectors!", "");
            return 2;
        }
        const int result = view_ ? view_->Exec() : 2;
        if (result != 1) return result;
        if (firms_.selected < 0) {
            MsgBox("Select a firm, please!", "");
            if (view_) view_->Focus("FListBox");
            continue;
        }
        if (sectors_.selected < 0) {
            MsgBox("Select a sector, please!", "");
            if (view_) view_->Focus("SListBox");
            continue;
        }
        const std::uint32_t chosenFirm = Item(firms_);
        const std::uint32_t chosenSector = Item(sectors_);
        // The form's loop may have seen either go: the user chooses again
        // from what there is now.
        if (!FindItem(wtFirms, chosenFirm) || !FindItem(wtSectors, chosenSector)) {
            MsgBox(Str(821), "");
            Fill(chosenFirm, chosenSector);
            continue;
        }
        firm_ = chosenFirm;
        sector_ = chosenSector;
        return 1;
    }
}

std::uint32_t OwnTraderFirm() {
    // dynamic_cast gives null both for no user and for a user of another class, so either case
    // ends as 0.
    const auto* user = dynamic_cast<const TTradUser*>(CurrentUser());
    const TItem* firm = user ? user->Firm() : nullptr;
    return firm ? firm->ObjID : 0;
}

std::optional<TFirmAndSector> DirQuotFirmAndSector(const TDirQuotCmdFacts& facts, TFirmSecDlgModel& picker) {
    TFirmAndSector out;
    switch (facts.userKind) {
        case utRoot:
        // From the menu the firm stays 0, so the picker is asked below even when the sector is
        // known.
        case utOperator: out.firm = facts.fromDirQuotDlg ? facts.childFirm : 0; break;
        case utTrader:
            if (facts.ownFirm == 0) return std::nullopt;
            out.firm = facts.ownFirm;
            break;
        default: return std::nullopt;
    }
    out.sector = facts.sector;
    if (out.firm != 0 && out.sector != 0) return out;
    if (picker.ShowModal(out.firm, out.sector) != 1 || picker.Firm() == 0 || picker.Sector() == 0) return std::nullopt;
    return TFirmAndSector{picker.Firm(), picker.Sector()};
}
