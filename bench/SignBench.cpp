// Signing and checking a 10 MB file as the terminal does for an upload and a
// received document: the chained digest of the whole file read from disk,
// then one RSA value, written to and read from the detached signature file.
#include <benchmark/benchmark.h>

#include <openssl/provider.h>

#include <string>

#include "core/DateTime.h"
#include "net/Sign.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

constexpr std::size_t kFileSize = 10u << 20;

std::string Vector(const char* name) { return std::string(ZARQ_TEST_DATA_DIR) + "/vectors/security/" + name; }

struct SignedFile {
    SignedFile() {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        std::string bytes(kFileSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        WriteFileAtomically(file, bytes);
        signer.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
        signer.setUserInfo("alice", "Ivanov", "ALFA");
        checker.setupPublicKey(Vector("alice.cert"));
    }
    testenv::TempDir dir{"sign_bench"};
    std::string file = dir.path() + "AB____101225_big.pdf";
    Sign signer, checker;
};

SignedFile& Shared() {
    static SignedFile f;
    return f;
}

void BM_SignFile10MB(benchmark::State& state) {
    SignedFile& f = Shared();
    for (auto _ : state) f.signer.do_sign_file_long(f.file, 1);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_SignFile10MB)->Unit(benchmark::kMillisecond);

void BM_VerifyFile10MB(benchmark::State& state) {
    SignedFile& f = Shared();
    f.signer.do_sign_file_long(f.file, 1);
    for (auto _ : state)
        if (!f.checker.do_verify_file_long(f.file, 1)) state.SkipWithError("the signature does not verify");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_VerifyFile10MB)->Unit(benchmark::kMillisecond);

}  // namespace
