/*
 * Goes through the repo orders, the negotiated orders and the repo obligations in turn and has the
 * items clear what belongs to other firms. The orders table is the gate: without it nothing is
 * touched and the caller gets false, while the other two lists may be absent and the answer is
 * still true.
 */
#include "market/OtherFirms.h"

#include <vector>

#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/DirectOrders.h"
#include "market/RepoInfo.h"
#include "market/RepoOrders.h"
#include "market/TradingLists.h"

bool HideOtherFirmsDetails(std::uint32_t userFirm, int userKind) {
    const TWndInfo* orders = TableWndInfo(wtOrders, false);
    if (!orders) return false;
    const bool staff = userKind == utRoot || userKind == utOperator;
    if (!staff)
        for (int i = 0; i < orders->Count(); ++i) {
            auto* order = dynamic_cast<TRepoOrder*>(orders->Item(i));
            if (order && order->ObjType() == TRepoOrder::Type && order->FromFirmId != userFirm) order->ForgetTrdAcc();
        }
    // Every negotiated order of the session, however many the orders window lists.
    if (const TTradingLists* lists = TradingLists()) {
        // The orders are gathered first and changed after the walk, so ForgetTrdAcc never runs
        // while Each is still going through the list.
        std::vector<TDirOrder*> negotiated;
        lists->Orders.Each([&](TOrder& order) {
            if (order.ObjType() == TDirOrder::Type) negotiated.push_back(static_cast<TDirOrder*>(&order));
        });
        for (TDirOrder* order : negotiated)
            if (order->FromFirmId != userFirm) order->ForgetTrdAcc();
    }
    const TWndInfo* obligations = TableWndInfo(wtRepoInfo, false);
    if (obligations && !staff && userKind != utConfirming)
        for (int i = 0; i < obligations->Count(); ++i) {
            auto* obligation = dynamic_cast<TRepoInfo*>(obligations->Item(i));
            if (!obligation) continue;
            // Both sides are judged before ForgetSide runs, because it may set a FirmId to 0.
            const bool seller = obligation->Seller.FirmId == userFirm;
            const bool buyer = obligation->Buyer.FirmId == userFirm;
            if (!seller && !buyer) continue;
            const bool kred = obligation->Kred();
            if (!seller) obligation->ForgetSide(0, kred);
            if (!buyer) obligation->ForgetSide(1, kred);
        }
    return true;
}
