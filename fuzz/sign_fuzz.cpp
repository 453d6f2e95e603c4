// Feeds arbitrary bytes to the signature parser as a signed text and as a
// detached signature file, checked with a fixed public key. Every answer
// must be a verdict or the signing exception; nothing may read outside the
// buffer, and a verdict of true needs the real key's value, which random
// bytes never carry.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Exceptions.h"
#include "net/Sign.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Fixture {
    Fixture() {
        checker.setupPublicKey(std::string(ZARQ_TEST_DATA_DIR) + "/vectors/security/alice.cert");
        Check(WriteFileAtomically(document, "the document"));
    }
    Sign checker;
    testenv::TempDir dir{"sign_fuzz"};
    std::string document = dir.path() + "doc.pdf";
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = Shared();
    Sign& s = f.checker;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!s.load(bytes)) return 0;
    for (int n = 0; n <= 10; ++n) {
        try {
            // Only the vectors' own texts carry alice's real values.
            s.do_veryfy(n);
        } catch (const SignException&) {
        }
        s.load(bytes);
        const std::string parts[] = {s.getSignTime(n), s.getUserNick(n), s.getUserName(n), s.getUserFirm(n),
                                     s.getSign1(n),    s.getSign2(n),    s.getSign3(n),    s.getSign4(n)};
        for (const std::string& part : parts) Check(part.size() <= size);
    }
    Check(s.getFirstUserNick().size() <= size);
    Check(s.getFirstSignTime().size() <= size);
    Check(WriteFileAtomically(Sign::getSignFileName(f.document, 1), bytes));
    try {
        Check(!s.do_verify_file_long(f.document, 1));
    } catch (const SignException&) {
    }
    return 0;
}
