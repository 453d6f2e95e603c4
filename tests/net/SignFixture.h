#pragma once
// What the signature tests share: the security vectors, the crypto library's
// providers (old key files need the legacy one), a fixed server time so that
// footers come out as the vectors have them, a private folder, and the
// OpenSSL command line as the peer that checks and makes signatures.
#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <openssl/provider.h>

#include "core/CodePageTables.h"
#include "core/DateTime.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/Sign.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace signtest {

inline std::string Vector(const std::string& name) { return testenv::DataPath() + "vectors/security/" + name; }

inline std::string ReadVector(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(Vector(name), bytes)) << name;
    return bytes;
}

inline std::string Dos866(const std::string& utf8) {
    // The identity as InitSignUser hands it over: 1251 bytes through the table.
    return RecodeString(FromUtf8(CodePage::Win1251, utf8), RecodeHalf::Win1251To866);
}

//! Loads the legacy and default providers once per program.
inline void LoadProviders() {
    static const bool loaded = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");
    ASSERT_TRUE(loaded);
}

//! Runs a command line in a shell; true when it exits with 0.
inline bool Shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

class SignTest : public ::testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    SignTest() {
        LoadProviders();
        CreateDataFolders();
        SetTime(2025, 12, 10, 14, 3, 5);
        LangRus = 1;
    }
    ~SignTest() override {
        testenv::SetServerDate(savedDate_);
        testenv::SetServerTime(savedTime_);
        LangRus = savedLang_;
    }

    static void SetTime(int y, unsigned mo, unsigned d, int h, int mi, int s) {
        using namespace std::chrono;
        testenv::SetServerDate(TDate1(year_month_day{year{y}, month{mo}, day{d}}).Packed());
        testenv::SetServerTime(h << 16 | mi << 8 | s);
    }
    static void AsAlice(Sign& s) {
        s.setupPrivateKey(Vector("alice.p8"), "AbCd1234");
        s.setUserInfo("alice", Dos866("Иванов И.И."), "ALFA");
    }
    static void AsBob(Sign& s) {
        s.setupPrivateKey(Vector("bob.p8"), "XyZw5678");
        s.setUserInfo("bob", Dos866("Петров П.П."), "BETA");
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir_.path() + name;
        EXPECT_TRUE(WriteFileAtomically(path, bytes));
        return path;
    }
    const std::string& Dir() const { return dir_.path(); }

private:
    int32_t savedDate_ = ServerDate();
    int32_t savedTime_ = ServerTime();
    int savedLang_ = LangRus;
    testenv::TempDir dir_{"sign"};
};

}  // namespace signtest
