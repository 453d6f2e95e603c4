#pragma once
// One terminal's protocol over recording fakes: the frames it sends, the
// control requests and windows it asks for, the waiting form, the message
// boxes, the trade library's status calls and the system log, with the
// model's item classes and a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/ProtocolModel.h"
#include "tests/support/TestEnv.h"
#include "tests/vectors/GoldenFrames.h"
#include "tests/support/SessionState.h"

namespace prototest {

//! The body of a golden frame by name.
inline std::vector<uint8_t> Golden(const std::string& name) {
    static const std::vector<golden::Frame> frames =
        golden::LoadFrames(testenv::DataPath() + "vectors/frames.txt");
    for (const golden::Frame& f : frames)
        if (f.name == name) return f.body;
    throw std::runtime_error("no golden frame " + name);
}

class ProtocolTest : public ::testing::Test {
protected:
    ~ProtocolTest() override {
        protocol.ClearRootGroups();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
    }

    //! A letter from the server, dispatched.
    void Receive(const std::vector<uint8_t>& body) {
        TData frame = TData::FromBody(body.data(), body.size());
        protocol.Dispatch(frame);
    }
    void Receive(const protomodel::Body& body) { Receive(body.Bytes()); }
    void Receive(const std::string& goldenName) { Receive(Golden(goldenName)); }

    //! A trader of firm 1010 logged in with session 0x53000001 and the
    //! standard groups made; nothing sent or asked for is kept.
    void LogIn(uint8_t kind = utTrader) {
        protomodel::Body login;
        login.Char(2).Char(kind).Long(1000).Long(0x53000001).Long(132779020).Char(1);
        if (kind == utTrader || kind == utConfirming || kind == utBroker || kind == utItrader) login.Long(1010);
        Receive(login);
        protocol.CreateStandard();
        host.Take();
        host.TakeEvents();
    }
    //! The last frame sent, and forgets them all.
    std::vector<uint8_t> LastSent() {
        auto sent = host.Take();
        return sent.empty() ? std::vector<uint8_t>{} : sent.back();
    }
    //! The request number the group has out now.
    uint32_t Number(uint32_t gid) { return FindGroup(gid)->Refresh.requestNumber; }
    bool Logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    protomodel::Registered kinds;
    FakeClock clock;
    protofakes::FakeProtocolHost host;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
};

}  // namespace prototest
