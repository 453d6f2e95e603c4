// Feeds arbitrary letters to the protocol of a logged-in terminal, with the
// model's item classes registered and the standard groups made: each letter is
// a 16-bit little-endian length and that many body bytes. A letter whose
// first byte is 0xFE instead makes the terminal send requests of its own (so
// that answers have something to complete), and 0xFD logs in again. Handlers
// may refuse a letter with the program's exceptions; anything else (a crash,
// a sanitizer report, another exception, a count gone negative) is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "platform/Clock.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/ProtocolModel.h"
#include "tests/support/TestEnv.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Deliver(TProtocol& protocol, const std::uint8_t* body, std::size_t n) {
    TData frame = TData::FromBody(body, n);
    try {
        protocol.Dispatch(frame);
    } catch (const Exception&) {
        // A refused letter: the connection control logs it and goes on.
    }
}

void LogIn(TProtocol& protocol) {
    protomodel::Body login;
    login.Char(2).Char(3).Long(1000).Long(0x53000001).Long(132779020).Char(1).Long(1010);
    const auto bytes = login.Bytes();
    Deliver(protocol, bytes.data(), bytes.size());
    protocol.ResetGroupRefresh();
    protocol.CreateStandard();
}

// Requests of the terminal's own, on whatever the market holds now.
void Requests(TProtocol& protocol, std::uint8_t steer) {
    try {
        if (TItemGroup* currencies = FindGroup(gidCurrencies); currencies && currencies->GetCount() > 0) {
            TItem& item = *currencies->Item(steer % currencies->GetCount());
            if (steer & 1)
                TLetter(protocol).ProcDelAction(item);
            else {
                TMask mask;
                mask.SetPos(2);
                mask.Set();
                TLetter(protocol).ProcChgAction(item, mask, {});
            }
        }
        if (steer & 2) TLetter(protocol).ProcShutDown();
        if (steer & 4) TLetter(protocol).ProcRefresh();
        if (steer & 8) protocol.Session().Refresh.RequestSuperUpdate();
    } catch (const Exception&) {
        // Logged out by a letter before: the request is refused, as it should be.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static protomodel::Registered kinds;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    FakeClock clock;
    protofakes::FakeProtocolHost host;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    {
        TProtocol protocol(SessionContext(), host, host, waiting, library, clock);
        LogIn(protocol);
        std::size_t at = 0;
        while (size - at >= 2) {
            const std::size_t n = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            const std::uint8_t* body = data + at + 2;
            at += 2 + n;
            if (n >= 2 && body[0] == 0xFE) {
                Requests(protocol, body[1]);
            } else if (n >= 1 && body[0] == 0xFD) {
                LogIn(protocol);
            } else {
                Deliver(protocol, body, n);
            }
            clock.Advance(100);
            Check(protocol.Session().Refresh.RefreshesInFlight() >= 0);
            Check(protocol.Actions().Count() >= 0);
            host.sent.clear();
            log.lines.clear();
            boxes.shown.clear();
        }
        protocol.ClearRootGroups();
    }
    ClearGroupPaths();
    return 0;
}
