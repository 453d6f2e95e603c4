#pragma once
// A session of its own for the tests of the group refresh, the root groups
// and the current user: the model's item classes, a fake clock and a link
// that records the requests the refresh sends instead of sending them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "platform/Clock.h"
#include "tests/support/ProtocolModel.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace sessiontest {

//! A group request or super-update request the refresh sent.
struct Request {
    uint32_t gid;
    uint32_t number;
    int32_t stamp;
    bool tradeAccounts;
    bool operator==(const Request&) const = default;
};

inline void PrintTo(const Request& r, std::ostream* os) {
    *os << (r.tradeAccounts ? "33 " : "3 ") << r.gid << " #" << r.number << " @" << r.stamp;
}

class FakeLink final : public IRefreshLink {
public:
    bool Registered() const override { return registered; }
    bool Connected() const override { return connected; }
    int UpdateTime() const override { return updateTime; }
    void SendGroupRequest(TItemGroup& group, bool tradeAccounts) override {
        requests.push_back({group.GID, group.Refresh.requestNumber, group.Refresh.stamp, tradeAccounts});
    }
    void SendSuperUpdate() override { ++superUpdates; }

    //! The ids of the groups asked for, in order, and forgets them.
    std::vector<uint32_t> TakeGids() {
        std::vector<uint32_t> gids;
        for (const Request& r : requests) gids.push_back(r.gid);
        requests.clear();
        return gids;
    }

    bool registered = true;
    bool connected = true;
    int updateTime = 10;
    std::vector<Request> requests;
    int superUpdates = 0;
};

class SessionTest : public ::testing::Test {
protected:
    ~SessionTest() override {
        session.RootGroups.Clear();
        // The last made first: a group never outlives the owner it names.
        while (!standalone_.empty()) standalone_.pop_back();
        InstallPart(&TSessionParts::Session, previous_);
        ClearGroupPaths();
        testenv::SetUserType(utNone);
    }

    //! A group of its own (not a root group), freed by the fixture.
    TItemGroup& Group(uint32_t gid, int wndType, TItem* owner = nullptr) {
        standalone_.push_back(std::make_unique<TItemGroup>(gid, wndType, owner));
        return *standalone_.back();
    }
    //! Frees a group made by Group.
    void Destroy(TItemGroup& group) {
        std::erase_if(standalone_, [&](const auto& g) { return g.get() == &group; });
    }
    //! A model item of a class, joined to its group.
    template <class K>
    K& Make(TItemGroup& group, uint32_t id, const protomodel::Fields& f = {}) {
        TItemPtr item = TItemReg::NewItem(K::TypeCode, id, &group);
        auto& thing = static_cast<K&>(*item);
        thing.name = f.name;
        thing.code = f.code;
        thing.value = f.value;
        thing.flags = f.flags;
        if (group.Add(item.get()) != 0) throw std::runtime_error("refused");
        return static_cast<K&>(*item.release());
    }
    //! The server's change of one field of an item: the descriptor bit and
    //! the field as a letter carries it.
    void Change(TItem& item, int32_t version, int bit, const protomodel::Body& field) {
        TData block = field.Frame();
        TPacket packet;
        packet.SetBody(&block);
        TMask mask;
        mask.SetPos(bit);
        mask.Set();
        mask.SetPos(0);
        MaskedPacketFields fields(packet, mask);
        ReceiveChange(item, version, fields);
    }
    //! A model item that owns a sub-group of the given id.
    template <class K>
    K& MakeOwner(TItemGroup& group, uint32_t id, uint32_t childGid) {
        K& owner = Make<K>(group, id);
        owner.childGid = static_cast<int32_t>(childGid);
        owner.child = new TItemGroup(childGid, owner.ChildType(), &owner);
        owner.AddSubGroup(owner.child);
        return owner;
    }

    testenv::FakeSystemLog log;
    protomodel::Registered kinds;
    FakeClock clock;
    FakeLink link;
    TSession session{link, clock};

private:
    TSession* previous_ = InstallPart(&TSessionParts::Session, &session);
    std::vector<std::unique_ptr<TItemGroup>> standalone_;
};

}  // namespace sessiontest
