// The USB token's operations over a PKCS#11 module (see Idll.h).
//
// A session opened by a master (security officer) login may create only
// public objects: PKCS#11 keeps private objects for the user. The keys of a
// new client are written in master mode, so a file written in a master
// session is public and one written in a user session private; a user
// session reads and deletes both. The private key inside such a file is
// PKCS#8-encrypted with the user's password either way: this is the one
// place where the token no longer hides a file from someone without a login.
#include "platform/token/Idll.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

#define IDLL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kNoToken = 6;
constexpr char kApplication[] = "Zarq Terminal";

// One state serves every entry. f is set only once the module is initialised, and a session is
// opened only through f, so code that has passed Session() may use both without checking them. A
// pending number of 0 with length -1 means no file is announced; MCreateFile accepts neither
// value.
struct State {
    std::string modulePath;
    void* module = nullptr;
    CK_FUNCTION_LIST* f = nullptr;
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    bool master = false;  // the session's login is the security officer's
    int pendingNumber = 0;
    int pendingLength = -1;
    CK_RV last = CKR_OK;
};

State& S() {
    static State state;
    return state;
}

// Every module result that goes through here is also kept raw for MGetLastError. The offset keeps
// other results clear of the small codes: CKR_FUNCTION_FAILED is 6 in PKCS#11, which would read as
// "no token", and so comes out as 0x10006.
int Code(CK_RV rv) {
    S().last = rv;
    switch (rv) {
    case CKR_OK: return 0;
    case CKR_PIN_INCORRECT:
    case CKR_PIN_LEN_RANGE:
    case CKR_PIN_INVALID: return 4;
    case CKR_TOKEN_NOT_PRESENT:
    case CKR_DEVICE_REMOVED: return kNoToken;
    case CKR_USER_ALREADY_LOGGED_IN:
    case CKR_USER_ANOTHER_ALREADY_LOGGED_IN: return 21;
    default: return 0x10000 + static_cast<int>(rv);
    }
}

// The module, loaded and initialised once for the process.
bool Module() {
    State& s = S();
    if (s.f) return true;
    if (s.modulePath.empty()) return false;
    if (!s.module) s.module = ::dlopen(s.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.module) return false;
    // Only this one symbol is looked up by name; all other calls go through the table it hands
    // back.
    auto get = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(s.module, "C_GetFunctionList"));
    CK_FUNCTION_LIST* list = nullptr;
    if (!get || get(&list) != CKR_OK || !list) return false;
    const CK_RV rv = list->C_Initialize(nullptr);
    // Another user of the same module in this process may have initialised it first; that counts
    // as success.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return false;
    // Set last, because a non-null f is what the first line of this function takes as proof that
    // loading and initialising both succeeded.
    s.f = list;
    return true;
}

// A read-write session on the first slot whose token is initialised.
int Session() {
    State& s = S();
    if (s.session != CK_INVALID_HANDLE) return 0;
    if (!Module()) return kNoToken;
    CK_ULONG n = 0;
    // The usual PKCS#11 pair of calls: a null list asks for the count, the second call fills the
    // array and sets n to the number really written. CK_TRUE limits both to slots with a token
    // present.
    if (s.f->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK) return kNoToken;
    std::vector<CK_SLOT_ID> slots(n);
    if (n == 0 || s.f->C_GetSlotList(CK_TRUE, slots.data(), &n) != CKR_OK) return kNoToken;
    for (CK_ULONG i = 0; i < n; ++i) {
        CK_TOKEN_INFO info{};
        if (s.f->C_GetTokenInfo(slots[i], &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED)) continue;
        s.master = false;
        // The first initialised token decides: if its session cannot be opened, that error is
        // returned and later slots are not tried.
        return Code(s.f->C_OpenSession(slots[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &s.session));
    }
    return kNoToken;
}

// The master flag changes only on success, so a refused login leaves the mode of the session as it
// was. A second login without MLogout is answered by the module as already logged in, which Code
// turns into 21.
int Login(CK_USER_TYPE who, int length, const void* password) {
    if (const int code = Session()) return code;
    // A null pointer is refused even with length 0, since PKCS#11 reads a null PIN as a request to
    // use the token's own PIN entry.
    if (length < 0 || !password) return Code(CKR_ARGUMENTS_BAD);
    State& s = S();
    CK_UTF8CHAR_PTR pin = static_cast<CK_UTF8CHAR_PTR>(const_cast<void*>(password));
    const int code = Code(s.f->C_Login(s.session, who, pin, CK_ULONG(length)));
    if (code == 0) s.master = who == CKU_SO;
    return code;
}

// The data objects of this program, all of them or the one of a number.
std::vector<CK_OBJECT_HANDLE> Objects(const std::string* label) {
    State& s = S();
    CK_OBJECT_CLASS cls = CKO_DATA;
    // The text's terminating zero is left out of the length: 13 bytes are matched here, and
    // MWriteFile stores the same 13. The two must agree or written files are never found.
    std::vector<CK_ATTRIBUTE> find = {{CKA_CLASS, &cls, sizeof cls},
                                      {CKA_APPLICATION, const_cast<char*>(kApplication), sizeof kApplication - 1}};
    if (label) find.push_back({CKA_LABEL, const_cast<char*>(label->data()), label->size()});
    std::vector<CK_OBJECT_HANDLE> out;
    if (s.f->C_FindObjectsInit(s.session, find.data(), find.size()) != CKR_OK) return out;
    CK_OBJECT_HANDLE batch[64];
    CK_ULONG got = 0;
    while (s.f->C_FindObjects(s.session, batch, 64, &got) == CKR_OK && got > 0) out.insert(out.end(), batch, batch + got);
    // A session can run one search at a time, so the search has to be closed before the next one
    // can begin.
    s.f->C_FindObjectsFinal(s.session);
    return out;
}

// Needs an open session, which callers get from Session() first. The label is the plain decimal
// text, so file 7 is matched as "7" and not "07".
bool Find(int number, CK_OBJECT_HANDLE& object) {
    const std::string label = std::to_string(number);
    const std::vector<CK_OBJECT_HANDLE> found = Objects(&label);
    if (found.empty()) return false;
    object = found.front();
    return true;
}

}  // namespace

IDLL_EXPORT int MSetModule(const char* path) {
    State& s = S();
    // Once the module is running its path can only be confirmed, not changed: the same path
    // answers 0, a different one fails. A null path counts as an empty one.
    if (s.f) return s.modulePath == (path ? path : "") ? 0 : Code(CKR_FUNCTION_FAILED);
    s.modulePath = path ? path : "";
    return 0;
}

IDLL_EXPORT int MVer(void) { return 1; }

IDLL_EXPORT int MOpen(int) { return Session(); }

// Verifying is a real login: after a correct password the session stays logged in as the user, or
// as the security officer for kind 1.
IDLL_EXPORT int MVerify(int kind, int length, const void* password) {
    return Login(kind == 1 ? CKU_SO : CKU_USER, length, password);
}

IDLL_EXPORT int MLogin(int length, const void* password) { return Login(CKU_USER, length, password); }

IDLL_EXPORT int MLoginMaster(int length, const void* password) { return Login(CKU_SO, length, password); }

IDLL_EXPORT int MChangeDir(int) { return 0; }

// Drops an announced but unwritten file along with the session. The module stays loaded, so the
// next operation simply opens a new session, without a login.
IDLL_EXPORT int MLogout(void) {
    State& s = S();
    s.pendingNumber = 0;
    s.pendingLength = -1;
    if (s.session == CK_INVALID_HANDLE) return 0;
    s.f->C_Logout(s.session);
    s.f->C_CloseSession(s.session);
    s.session = CK_INVALID_HANDLE;
    s.master = false;
    return 0;
}

IDLL_EXPORT int MCreateFile(int number, int length) {
    if (const int code = Session()) return code;
    CK_OBJECT_HANDLE object = 0;
    // A number is used once: an existing file has to be deleted before it can be created again.
    if (number <= 0 || length < 0 || Find(number, object)) return Code(CKR_FUNCTION_FAILED);
    // The object is made when its bytes are written, so that a crash
    // between the two calls leaves no half file.
    S().pendingNumber = number;
    S().pendingLength = length;
    return 0;
}

IDLL_EXPORT int MWriteFile(int number, int offset, int length, const void* bytes) {
    State& s = S();
    if (const int code = Session()) return code;
    // The write must match the announcement in one piece: after MCreateFile(5, 128) only number 5,
    // offset 0 and length 128 pass. A mismatch returns before the reset below, so the announcement
    // still stands.
    if (number != s.pendingNumber || offset != 0 || length != s.pendingLength || (length > 0 && !bytes))
        return Code(CKR_ARGUMENTS_BAD);
    std::string label = std::to_string(number);
    CK_OBJECT_CLASS cls = CKO_DATA;
    CK_BBOOL yes = CK_TRUE, isPrivate = s.master ? CK_FALSE : CK_TRUE;
    CK_ATTRIBUTE object[] = {{CKA_CLASS, &cls, sizeof cls},
                             {CKA_TOKEN, &yes, sizeof yes},
                             {CKA_PRIVATE, &isPrivate, sizeof isPrivate},
                             {CKA_APPLICATION, const_cast<char*>(kApplication), sizeof kApplication - 1},
                             {CKA_LABEL, label.data(), label.size()},
                             {CKA_VALUE, const_cast<void*>(bytes), CK_ULONG(length)}};
    CK_OBJECT_HANDLE made = 0;
    const int code = Code(s.f->C_CreateObject(s.session, object, sizeof object / sizeof object[0], &made));
    // The announcement is used up whether or not the module made the object; after a failure the
    // caller starts again from MCreateFile.
    s.pendingNumber = 0;
    s.pendingLength = -1;
    return code;
}

IDLL_EXPORT int MReadFile(int number, int offset, int length, void* buffer) {
    State& s = S();
    if (const int code = Session()) return code;
    CK_OBJECT_HANDLE object = 0;
    if (offset != 0 || length < 0 || (length > 0 && !buffer)) return Code(CKR_ARGUMENTS_BAD);
    if (!Find(number, object)) return Code(CKR_OBJECT_HANDLE_INVALID);
    CK_ATTRIBUTE value = {CKA_VALUE, nullptr, 0};
    if (const int code = Code(s.f->C_GetAttributeValue(s.session, object, &value, 1))) return code;
    // The caller must know the exact length, as MFileLength gives it. For a file of 128 bytes both
    // 127 and 200 are refused, and the buffer is untouched.
    if (value.ulValueLen != CK_ULONG(length)) return Code(CKR_BUFFER_TOO_SMALL);
    value.pValue = buffer;
    return Code(s.f->C_GetAttributeValue(s.session, object, &value, 1));
}

// An empty file, a missing one and a failed call all answer 0, so the length alone does not tell
// them apart.
IDLL_EXPORT int MFileLength(int number) {
    State& s = S();
    if (Session() != 0) return 0;
    CK_OBJECT_HANDLE object = 0;
    if (!Find(number, object)) return 0;
    CK_ATTRIBUTE value = {CKA_VALUE, nullptr, 0};
    if (s.f->C_GetAttributeValue(s.session, object, &value, 1) != CKR_OK) return 0;
    return static_cast<int>(value.ulValueLen);
}

// Lets a caller list the files by counting index up from 0 until the answer is 0. With files 3, 7
// and 12, index 1 gives 7 and index 3 gives 0. Each call searches afresh, so deleting a file
// during the walk shifts the indexes after it.
IDLL_EXPORT int MFindFile(int index) {
    State& s = S();
    if (Session() != 0 || index < 0) return 0;
    std::vector<int> numbers;
    for (CK_OBJECT_HANDLE object : Objects(nullptr)) {
        char text[16] = {};
        // One byte is held back so that the text stays zero-terminated for atoi. A label longer
        // than 15 bytes makes the call fail and the object is skipped.
        CK_ATTRIBUTE label = {CKA_LABEL, text, sizeof text - 1};
        if (s.f->C_GetAttributeValue(s.session, object, &label, 1) != CKR_OK) continue;
        const int n = std::atoi(text);
        if (n > 0) numbers.push_back(n);
    }
    // Ascending, whatever order the module finds them in.
    std::sort(numbers.begin(), numbers.end());
    return std::size_t(index) < numbers.size() ? numbers[std::size_t(index)] : 0;
}

IDLL_EXPORT int MDeleteFile(int number) {
    if (const int code = Session()) return code;
    CK_OBJECT_HANDLE object = 0;
    if (!Find(number, object)) return Code(CKR_OBJECT_HANDLE_INVALID);
    return Code(S().f->C_DestroyObject(S().session, object));
}

IDLL_EXPORT int MSetNewPass(int newLength, const void* newPassword, int oldLength, const void* oldPassword) {
    if (const int code = Session()) return code;
    if (newLength < 0 || oldLength < 0 || !newPassword || !oldPassword) return Code(CKR_ARGUMENTS_BAD);
    // C_SetPIN changes the PIN of whoever is logged in, and the user's PIN when nobody is.
    // MSetNewPassMaster therefore depends on a master login made before it.
    return Code(S().f->C_SetPIN(S().session, static_cast<CK_UTF8CHAR_PTR>(const_cast<void*>(oldPassword)),
                                CK_ULONG(oldLength), static_cast<CK_UTF8CHAR_PTR>(const_cast<void*>(newPassword)),
                                CK_ULONG(newLength)));
}

IDLL_EXPORT int MSetNewPassMaster(int newLength, const void* newPassword, int oldLength, const void* oldPassword) {
    return MSetNewPass(newLength, newPassword, oldLength, oldPassword);
}

IDLL_EXPORT int MUnblockPass(int newLength, const void* newPassword, int adminLength, const void* adminPassword) {
    State& s = S();
    if (const int code = Session()) return code;
    if (newLength < 0 || !newPassword) return Code(CKR_ARGUMENTS_BAD);
    // Only the security officer may set a user PIN without the old one. If the user is logged in,
    // this login answers 21 and the caller must log out first. The session stays in master mode
    // afterwards.
    if (!s.master)
        if (const int code = Login(CKU_SO, adminLength, adminPassword)) return code;
    return Code(s.f->C_InitPIN(s.session, static_cast<CK_UTF8CHAR_PTR>(const_cast<void*>(newPassword)),
                               CK_ULONG(newLength)));
}

// The raw value tells apart what Code merges: a 4 may have been CKR_PIN_INCORRECT or
// CKR_PIN_LEN_RANGE.
IDLL_EXPORT int MGetLastError(void) { return static_cast<int>(S().last); }
