#pragma once
// Null objects of the market's interfaces for tests: a session with nothing
// loaded, a main window without windows and an order host without a trade
// library, as the context answers without them, but for a signature, which
// comes out empty instead of being refused. A fake derives from one and
// overrides what it records.
#include "market/MarketHost.h"
#include "market/OrderHost.h"

namespace testenv {

class NullMarketHost : public TNoSessionHost {
public:
    TSignatureParts SignText(const std::string&) override { return {}; }
};

using NullMarketDesk = TNoWindowDesk;
using NullOrderHost = TNoSessionOrderHost;

}  // namespace testenv
