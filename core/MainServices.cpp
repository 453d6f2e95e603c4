/*
 * Builds the mask of a change request and passes it with the item to the protocol services, when
 * there are any.
 */
#include "core/MainServices.h"

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Mask.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"

void TNoMainWindow::DoLinkedChange(TItem& item) { LinkColumnsRelink(item.ObjID); }

TMask ChangeRequestMask(TItem& item, int forcedBit) {
    TMask mask;
    item.ChangedMask(mask);
    if (forcedBit >= 0 && forcedBit < TMask::BitCount) {
        mask.SetPos(forcedBit);
        mask.Set();
    }
    // Set() leaves the cursor behind the forced bit, at 6 for bit 5; the mask is handed on with
    // its cursor at bit 0.
    mask.SetPos(0);
    if (mask.IsEmpty()) throw Exception("Empty mask in TLetter::ProcChgAction()");
    return mask;
}

void SendChange(TItem& item, const TChangeRequest& request) {
    // Built before the protocol is looked up, so an empty mask throws even without one.
    const TMask mask = ChangeRequestMask(item, request.forcedBit);
    if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcChgAction(item, mask, request);
}

IMainServices& MainServices() { return SessionContext().MainServices(); }
