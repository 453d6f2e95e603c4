/*
 * Runs a modal sector choice over a pick list, looping until an existing sector is confirmed or
 * the form is closed another way. chosen_ starts as the given sector and changes only at a
 * confirmed pick that still exists.
 */
#include "documents/model/SectorDlgModel.h"

#include "core/Common.h"
#include "core/Item.h"
#include "core/Str.h"

std::uint32_t TSectorDlgModel::Sector() const {
    return PickedItem(sectors_, "No selected items in TSectorDlg::Sector()");
}

int TSectorDlgModel::ShowModal(std::uint32_t sector) {
    chosen_ = sector;
    FillPickList(sectors_, wtSectors, sector);
    for (;;) {
        if (sectors_.items.empty()) {
            MsgBox("No sectors!", "");
            return 2;
        }
        const int result = view_ ? view_->Exec() : 2;
        if (result != 1) return result;
        if (sectors_.selected < 0) {
            MsgBox("Select a sector, please!", "");
            if (view_) view_->FocusList();
            continue;
        }
        const std::uint32_t picked = Sector();
        // The form's loop may have seen it go: the user chooses again from
        // the sectors there are now.
        if (!FindItem(wtSectors, picked)) {
            MsgBox(Str(821), "");
            // Refilling with 0 drops the preselection, and the loop's start then ends with 2 if no
            // sectors remain.
            FillPickList(sectors_, wtSectors, 0);
            continue;
        }
        chosen_ = picked;
        return 1;
    }
}
