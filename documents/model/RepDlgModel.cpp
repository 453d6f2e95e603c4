/*
 * Runs a modal dialog over a report description and turns OK into a request to the server. An
 * existing description is edited through its own item and sent as a change; a new one is filled
 * from the controls and sent as a create action through the session of group 14.
 */
#include "documents/model/RepDlgModel.h"

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "market/ReportDescs.h"

TRepDlgModel::TRepDlgModel(IRepDlgView& view) : view_(view) {
    TItem* prototype = TItemReg::Prototype(TRepdesc::Type);
    if (!dynamic_cast<TRepdesc*>(prototype)) throw Exception("Wrong Item Type in RepDlg constructor");
    prototype->SetGroupId(14);
}

int TRepDlgModel::ShowModal(std::uint32_t editedId) {
    if (editedId) {
        TItem* item = FindItem(wtReportDescs, editedId);
        // An unknown number answers like Cancel, before the form is shown.
        if (!item) return 2;
        item->ItemToControls();
    }
    const int result = view_.Exec();
    if (result != 1) return result;
    // The form ran a nested loop: the description may be gone.
    TItem* edited = editedId ? FindItem(wtReportDescs, editedId) : nullptr;
    // The dialog was confirmed, so the answer stays 1 although there is nothing left to change.
    if (editedId && !edited) return 1;
    if (edited) {
        if (edited->AnyChanged()) SendChange(*edited);
        return 1;
    }
    TItemReg::Prototype(TRepdesc::Type)->ControlsToItem();
    // The descriptions' group sends through its own session.
    TItemGroup* group = FindGroup(14);
    IProtocolServices* protocol = group ? group->Context().ProtocolServices() : nullptr;
    if (!protocol || !group) return 1;
    TItemPtr item = TItemReg::NewItem(TRepdesc::Type, 0, group);
    item->ControlsToItem();
    protocol->ProcCrtAction(std::move(item), {});
    return 1;
}
