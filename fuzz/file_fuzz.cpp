// Feeds arbitrary bytes to the parsers of the file letters as received
// bodies after the oper and sub-code: a file image, a list of server names,
// and a section of a download in progress. Every refusal must be one of the
// program's own exceptions; a kept name is bare, a kept section fits its
// buffer, and a refused section ends the download.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Exceptions.h"
#include "core/Packet.h"
#include "core/SessionContext.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "net/RemoteFile.h"
#include "platform/Clock.h"
#include "tests/support/ProtocolFakes.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Bare(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

struct Peer {
    FakeClock clock;
    protofakes::FakeProtocolHost host;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TData block = TData::FromBody(data + 1, size - 1);
    TLetter letter(&block);
    try {
        switch (data[0] % 3) {
        case 0: {
            incomingfile image(letter);
            Check(Bare(image.Name()) && image.Folder().empty() && std::size_t(image.Length()) <= iofile::MaxLength);
            break;
        }
        case 1: {
            RemoteFile files;
            files.readList(letter);
            break;
        }
        default: {
            Peer& peer = ThePeer();
            RemoteFile files;
            TLetter request(peer.protocol);
            files.putSectionRequest(request, "docs_pdf/actual/AB___/25-12-10/0123456789101225.pdf", 3);
            peer.host.sent.clear();
            try {
                const bool complete = files.recievedSection(letter);
                Check(complete == !files.InProgress());
                Check(Bare(files.BareName()));
            } catch (const Exception&) {
                Check(!files.InProgress());
                throw;
            }
            break;
        }
        }
    } catch (const Exception&) {
        // A refusal of the program's own: a short or bad packet, a bad file.
    }
    return 0;
}
