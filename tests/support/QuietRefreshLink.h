#pragma once
// A refresh link that sends nothing, for tests that drive the group refresh
// by hand: the first full update runs until the test says nothing is in
// flight.
#include "core/GroupRefresh.h"

namespace testenv {

class QuietRefreshLink final : public IRefreshLink {
public:
    bool Registered() const override { return true; }
    bool Connected() const override { return true; }
    int UpdateTime() const override { return 10; }
    void SendGroupRequest(TItemGroup&, bool) override {}
    void SendSuperUpdate() override {}
};

}  // namespace testenv
