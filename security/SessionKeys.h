#pragma once
// The keys of the session as the engine serves them: the key state beside
// the protocol, the key form over the session, and the certificate letters'
// way to the windows.
#include <memory>
#include <string>

#include "net/CertificateLetters.h"
#include "net/KeyState.h"
#include "net/SignWrappers.h"
#include "security/KeyForms.h"
#include "security/model/KeyFormSession.h"
#include "security/model/TokenSettings.h"

class ConnectionControl;
class TFGCertificate;
class TProtocol;

class TSessionKeys final : public ICertificateLettersUi {
public:
    //! Installs the certificate letters with the protocol. The token may be
    //! null (no token library).
    TSessionKeys(ConnectionControl& control, TProtocol& protocol, TUsbToken* token, TTokenSettings tokenSettings);
    ~TSessionKeys() override;

    KeyState& Keys() { return keys_; }
    //! The Keys menu: own keys (which keep the program running after the
    //! password step) or a new client's.
    void GenerateKeys(bool forAnotherUser);
    //! The key form for another user's keys, for the nick; returns once it
    //! is closed. The key state says what the form did.
    void RunKeyFormFor(const std::string& nick);
    //! The login of a user without keys asks for them.
    void CreateGenerateKeysForm(const std::string& nick);
    void CloseGenerateKeysForm() { forms_.Close(); }
    bool KeyFormOpen() const { return forms_.IsOpen(); }

    // ICertificateLettersUi
    bool KeyFormLine(const std::string& line) override { return forms_.AddLine(line); }
    void CloseCertificateForm() override;

    //! The certificate wait of the signature checks (made on first use).
    ICertificateForm& Certificates();
    void CreateSSLSession() override;
    void PostRegistered() override;
    TUsbToken* Token() override { return token_; }
    std::string SessionServerCertificate() const override;

private:
    //! The token drives the module the settings name from its first use,
    //! and knows the factory administrator password they give.
    void TokenModule();

    ConnectionControl& control_;
    TTokenSettings tokenSettings_;
    TProtocol& protocol_;
    TUsbToken* token_;
    KeyState keys_;
    TKeyFormSession formSession_;
    TKeyForms forms_{keys_, formSession_};
    std::unique_ptr<TFGCertificate> certificate_;
};
