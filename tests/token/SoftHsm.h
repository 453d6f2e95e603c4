#pragma once
// SoftHSM2 with a token folder of this program's own (SOFTHSM2_CONF), and a
// hand on the module itself to set the token up afresh for a test. One for
// the whole program: the module stays loaded.
#include <algorithm>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <p11-kit/pkcs11.h>

#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace softhsm {

//! The security officer's PIN of every token the tests make.
inline constexpr char kSoPin[] = "87654321";
//! The login password whose digest opens the tokens the tests make.
inline constexpr char kUserPassword[] = "AbCd1234";

// SoftHSM2 with a token folder of this program's own, and a hand on the
// module itself to set the token up afresh for each test.
class SoftHsm {
public:
    SoftHsm() {
        const std::string conf = dir_.path() + "softhsm2.conf";
        MakeDir(dir_.path() + "tokens", 0700);
        std::ofstream(conf) << "directories.tokendir = " << dir_.path() << "tokens\n"
                            << "objectstore.backend = file\nlog.level = ERROR\n";
        ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
        module_ = ::dlopen(ZARQ_SOFTHSM_MODULE, RTLD_NOW | RTLD_LOCAL);
        auto get = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(module_, "C_GetFunctionList"));
        get(&f_);
        const CK_RV rv = f_->C_Initialize(nullptr);
        EXPECT_TRUE(rv == CKR_OK || rv == CKR_CRYPTOKI_ALREADY_INITIALIZED);
    }

    //! An empty token with the SO PIN and the user PIN.
    void Reset(const std::string& userPin) {
        CK_SLOT_ID slot = Slot();
        CK_UTF8CHAR label[32];
        std::memset(label, ' ', sizeof label);
        // A token label is blank-padded, never ended by a zero.
        std::copy_n("zarq", 4, label);
        ASSERT_EQ(f_->C_InitToken(slot, Pin(kSoPin), 8, label), CKR_OK);
        slot = Slot();
        CK_SESSION_HANDLE s = 0;
        ASSERT_EQ(f_->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s), CKR_OK);
        ASSERT_EQ(f_->C_Login(s, CKU_SO, Pin(kSoPin), 8), CKR_OK);
        ASSERT_EQ(f_->C_InitPIN(s, Pin(userPin.data()), userPin.size()), CKR_OK);
        f_->C_Logout(s);
        f_->C_CloseSession(s);
    }
    //! A session of another application of the process with the SO logged in.
    CK_SESSION_HANDLE OtherSoSession() {
        CK_SESSION_HANDLE s = 0;
        EXPECT_EQ(f_->C_OpenSession(Slot(), CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s), CKR_OK);
        EXPECT_EQ(f_->C_Login(s, CKU_SO, Pin(kSoPin), 8), CKR_OK);
        return s;
    }
    void Close(CK_SESSION_HANDLE s) {
        f_->C_Logout(s);
        f_->C_CloseSession(s);
    }

private:
    static CK_UTF8CHAR_PTR Pin(const char* pin) { return reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin)); }
    // The initialised token's slot, else the free one.
    CK_SLOT_ID Slot() {
        CK_ULONG n = 0;
        f_->C_GetSlotList(CK_TRUE, nullptr, &n);
        std::vector<CK_SLOT_ID> slots(n);
        f_->C_GetSlotList(CK_TRUE, slots.data(), &n);
        for (CK_SLOT_ID slot : slots) {
            CK_TOKEN_INFO info{};
            if (f_->C_GetTokenInfo(slot, &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED)) return slot;
        }
        return slots.at(0);
    }

    testenv::TempDir dir_{"softhsm"};
    void* module_ = nullptr;
    CK_FUNCTION_LIST* f_ = nullptr;
};

inline SoftHsm& Hsm() {
    static SoftHsm hsm;
    return hsm;
}

}  // namespace softhsm
