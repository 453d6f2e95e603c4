#pragma once
// The local documents' link to the session: signatures checked against the
// certificates the server hands out, files opened by the desktop, and the
// user's countersignature made with the session's key and sent.
#include <functional>

#include "documents/LocalDocumentsForm.h"

class ICertificateForm;
class TProtocol;
struct KeyState;

//! Checks the detached signature n of a document with a Sign of its own
//! against the certificate `certificates` fetches; the first signer's nick
//! (UTF-8) and sign time with the verdict. Raises SignException when it
//! cannot be checked.
localdocs::CheckResult CheckDocumentSignature(KeyState& keys, ICertificateForm& certificates, const std::string& path,
                                              int n);

class TLocalDocumentsHost final : public ILocalDocumentsHost {
public:
    TLocalDocumentsHost(TProtocol& protocol, KeyState& keys, std::function<ICertificateForm&()> certificates)
        : protocol_(protocol), keys_(keys), certificates_(std::move(certificates)) {}

    localdocs::CheckResult CheckSignature(const std::string& path, int n) override;
    void OpenFile(const std::string& path) override;
    //! Signature 2 by the logged-in user, sent as 23/17; nothing when the
    //! user may not sign (the signer has said why).
    void Countersign(const std::string& path) override;

private:
    TProtocol& protocol_;
    KeyState& keys_;
    std::function<ICertificateForm&()> certificates_;
};
