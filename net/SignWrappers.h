#pragma once
// Signing as the logged-in user and checking received signatures against
// the certificate the server hands out for the signer at the sign time.
// A check fails closed: the verifier forgets its key before it asks, and
// only the certificate answered to this very request is loaded, so a late
// or missing answer never lets another signer's key decide.
#include <string>

#include "market/MarketHost.h"
#include "net/FileSend.h"
#include "net/KeyState.h"

//! The wait for a signer's certificate (the small "Проверка..." form).
class ICertificateForm {
public:
    virtual ~ICertificateForm() = default;
    //! Asks the server for the certificate of the nick valid at the sign
    //! time and waits for the answer; the file of the certificate that
    //! answered this request, or empty when none did in time.
    virtual std::string Request(const std::string& nick, const std::string& signTime) = 0;
};

//! Gives the signer the logged-in user's identity: the nick as it is, name
//! and firm in DOS-866 ("root username"/"root userfirm" for root). False,
//! with the identity emptied, when there is no user item or its kind may
//! not sign ("Wrong user type for signing document!").
bool InitSignUser(Sign& signer);

//! The nick of the exchange's own signatures: the server certificate's
//! file name up to its first "." (empty without one).
std::string ServerSignerNick(const KeyState& keys);

//! Checks signature n of a signed text file in the verifier.
bool check_sign(KeyState& keys, ICertificateForm& certificates, const std::string& fileName, int n);
//! Checks the detached signature n of a file in `verifier` (the session's
//! SignVerifier or a Sign of the caller's); any failure comes out as
//! SignException, with the normal cursor back.
bool check_sign_long(KeyState& keys, ICertificateForm& certificates, const std::string& fileName, int n,
                     Sign& verifier);
inline bool check_sign_long(KeyState& keys, ICertificateForm& certificates, const std::string& fileName, int n) {
    return check_sign_long(keys, certificates, fileName, n, keys.SignVerifier);
}

//! Signs a text (a transit order) as the logged-in user, signature 1, and
//! answers the footer's parts (name and firm back in UTF-8). Raises
//! SignException when the user may not sign or has no key.
TSignatureParts SignUserText(KeyState& keys, const std::string& text);

//! Who signs the user's uploaded files: the logged-in user's identity is
//! given to the signer (InitSignUser) and each file gets its detached
//! signature 1 beside it; SignException when it cannot be signed.
TFileSigner UserFileSigner(KeyState& keys);
