// A PKCS#11 module for what SoftHSM2 never does: a token that stays in use
// by someone else (every login: already logged in) and a locked PIN (the
// PIN "lock"). One slot with an initialised token; nothing else is there.
#include <cstring>

#include <p11-kit/pkcs11.h>

namespace {

CK_RV Initialize(CK_VOID_PTR) { return CKR_OK; }
CK_RV Finalize(CK_VOID_PTR) { return CKR_OK; }
CK_RV GetSlotList(CK_BBOOL, CK_SLOT_ID_PTR slots, CK_ULONG_PTR count) {
    if (slots) slots[0] = 1;
    *count = 1;
    return CKR_OK;
}
CK_RV GetTokenInfo(CK_SLOT_ID, CK_TOKEN_INFO_PTR info) {
    std::memset(info, 0, sizeof *info);
    info->flags = CKF_TOKEN_INITIALIZED;
    return CKR_OK;
}
CK_RV OpenSession(CK_SLOT_ID, CK_FLAGS, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR session) {
    *session = 1;
    return CKR_OK;
}
CK_RV CloseSession(CK_SESSION_HANDLE) { return CKR_OK; }
CK_RV Login(CK_SESSION_HANDLE, CK_USER_TYPE, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
    if (length == 4 && std::memcmp(pin, "lock", 4) == 0) return CKR_PIN_LOCKED;
    return CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
}
CK_RV Logout(CK_SESSION_HANDLE) { return CKR_OK; }

CK_FUNCTION_LIST MakeList() {
    CK_FUNCTION_LIST list;
    std::memset(&list, 0, sizeof list);
    list.version = {2, 40};
    list.C_Initialize = Initialize;
    list.C_Finalize = Finalize;
    list.C_GetSlotList = GetSlotList;
    list.C_GetTokenInfo = GetTokenInfo;
    list.C_OpenSession = OpenSession;
    list.C_CloseSession = CloseSession;
    list.C_Login = Login;
    list.C_Logout = Logout;
    return list;
}

CK_FUNCTION_LIST functions = MakeList();

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    *list = &functions;
    return CKR_OK;
}
