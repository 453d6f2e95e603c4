#pragma once
// TSock over the fakes: a recording socket, a hookup and a poster that the
// test steps, a lookup the test answers, a clock it moves, and a listener
// that writes down what reached the owner, in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "net/Sock.h"
#include "platform/Clock.h"
#include "tests/support/FakeHookup.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/FakeSocket.h"
#include "tests/support/TestEnv.h"

namespace nettest {

//! A frame on the wire: the length word, then the body.
inline std::string Frame(const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::string out{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    return out + body;
}

//! A frame block holding the body.
inline TData Block(const std::string& body) { return TData::FromBody(body.data(), body.size()); }

//! Writes down what the socket reported, as short texts: "2", "5", "6",
//! "10", "frame:<body>", "lookup failed", "proxy failed 3".
class RecordingListener : public ISockListener {
public:
    void SockEvent(int code, TData* frame) override {
        lent = frame;
        if (code == SeFrame) {
            ASSERT_TRUE(frame);
            EXPECT_LE(frame->BodyLength(), frame->Capacity()) << "a received block holds its frame";
            got.push_back("frame:" + std::string(reinterpret_cast<const char*>(frame->Body()), frame->BodyLength()));
        } else {
            EXPECT_FALSE(frame);
            got.push_back(std::to_string(code));
        }
        if (onEvent) onEvent(code);
    }
    void SockLookupFailed() override { got.push_back("lookup failed"); }
    void SockProxyFailed(int code) override { got.push_back("proxy failed " + std::to_string(code)); }
    void SockSslFailed(const std::string& message) override { got.push_back("ssl failed: " + message); }
    bool SockContinue() override {
        got.push_back("continue");
        return onContinue && onContinue();
    }

    std::vector<std::string> got;
    std::function<void(int code)> onEvent;
    //! A step of a handler's unfinished work: true while more is left.
    std::function<bool()> onContinue;
    //! The block of the event being handled (null for other events).
    TData* lent = nullptr;
};

class SockTestBase : public ::testing::Test {
protected:
    SockTestBase() { previousClock_ = InstallPart(&TProgramParts::Clock, &clock); }
    ~SockTestBase() override { InstallPart(&TProgramParts::Clock, previousClock_); }

    //! What reached the listener since the last call, after running every
    //! posted task (queue drains and flushes).
    std::vector<std::string> Events() {
        poster.RunAll();
        EXPECT_TRUE(boxes.shown.empty()) << "boxes are the owner's to show";
        return std::exchange(listener.got, {});
    }

    //! Opens 127.0.0.1:1530 and completes the connect.
    void ConnectDirect() {
        ASSERT_EQ(sock->Open("1530", "127.0.0.1", true), 0);
        hookup.Writable();
        ASSERT_TRUE(sock->IsConnected());
        ASSERT_EQ(Events(), std::vector<std::string>{"2"});
    }

    testenv::FakeSocket api;
    testenv::FakeHookup hookup;
    testenv::FakePoster poster;
    testenv::FakeResolver resolver{poster};
    FakeClock clock;
    testenv::FakeSystemLog syslog;
    testenv::FakeMessageBoxes boxes;  // the socket itself never shows one
    RecordingListener listener;
    testenv::TempDir logDir{"socklog"};
    std::unique_ptr<TSock> sock =
        std::make_unique<TSock>(SockServices{api, hookup, poster, resolver, clock}, listener, logDir.path() + "socket.log");

private:
    IClock* previousClock_;
};

}  // namespace nettest
