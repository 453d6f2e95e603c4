#pragma once
// Once the first full update of a run is over, what the items of that
// update still show of other firms is taken away: the trade accounts of
// other firms' repo and negotiated orders and of their sides of repo
// obligations, and, on an automatic-repo market, an obligation's other firm
// itself. Exchange staff keep what their work needs: the repo orders'
// accounts for root and operators, the obligations' for them and the
// confirming users.
#include <cstdint>

//! The pass for the logged-in user of a firm (0 none) and kind; false,
//! having changed nothing, while the orders list is not there yet.
bool HideOtherFirmsDetails(std::uint32_t userFirm, int userKind);
