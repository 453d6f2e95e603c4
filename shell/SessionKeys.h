#pragma once
// The keys of the session as the engine serves them: the key state beside
// the protocol, the key form with what it needs of the session (the login
// password, the folders, the request sent to the CA), and the certificate
// letters' way to the windows.
#include <memory>
#include <string>

#include "net/CertificateLetters.h"
#include "net/GenerateKeysModel.h"
#include "net/KeyState.h"
#include "net/SignWrappers.h"
#include "shell/KeyForms.h"

class ConnectionControl;
class TFGCertificate;
class TProtocol;

class TSessionKeys final : public IGenerateKeysHost, public ICertificateLettersUi {
public:
    //! Installs the certificate letters with the protocol.
    TSessionKeys(ConnectionControl& control, TProtocol& protocol);
    ~TSessionKeys() override;

    KeyState& Keys() { return keys_; }
    //! The Keys menu: own keys (which keep the program running after the
    //! password step) or a new client's.
    void GenerateKeys(bool forAnotherUser);
    //! The login of a user without keys asks for them.
    void CreateGenerateKeysForm(const std::string& nick);
    void CloseGenerateKeysForm() { forms_.Close(); }
    bool KeyFormOpen() const { return forms_.IsOpen(); }

    // IGenerateKeysHost
    bool IsLoginPassword(const std::string& password) const override;
    bool CheckPasswordRules(const std::string& password) override;
    std::string LoginNick() const override;
    bool SslSession() const override;
    std::string KeyFolder() const override;
    std::string TmpFolder() const override;
    std::string ProtocolFolder() const override;
    //! Sends the request file (23/6) and records the password step; the
    //! request file goes once it is sent.
    void GetCertificate(const std::string& requestFile, const std::string& password) override;

    // ICertificateLettersUi
    bool KeyFormLine(const std::string& line) override { return forms_.AddLine(line); }
    void CloseCertificateForm() override;

    //! The certificate wait of the signature checks (made on first use).
    ICertificateForm& Certificates();
    void CreateSSLSession() override;
    void PostRegistered() override;

private:
    ConnectionControl& control_;
    TProtocol& protocol_;
    KeyState keys_;
    TKeyForms forms_{keys_, *this};
    std::unique_ptr<TFGCertificate> certificate_;
};
