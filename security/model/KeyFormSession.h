#pragma once
// What the key form needs of the session it runs in: the login password to
// compare the old one with, the password rules of the system, the folders
// of the key files, the USB token, and the certificate request's way to the
// server.
#include <string>

#include "net/KeyState.h"
#include "security/model/GenerateKeysModel.h"

class ConnectionControl;
class TProtocol;

class TKeyFormSession final : public IGenerateKeysHost {
public:
    //! The token may be null (no token library); the setting is read when
    //! the form opens.
    TKeyFormSession(ConnectionControl& control, TProtocol& protocol, KeyState& keys, TUsbToken* token,
                    const bool& usbPasswordTheSame)
        : control_(control), protocol_(protocol), keys_(keys), token_(token), usbPasswordTheSame_(usbPasswordTheSame) {}

    bool IsLoginPassword(const std::string& password) const override;
    bool CheckPasswordRules(const std::string& password) override;
    std::string LoginNick() const override;
    bool SslSession() const override;
    std::string KeyFolder() const override;
    std::string TmpFolder() const override;
    std::string ProtocolFolder() const override;
    //! Sends the request file (23/6) and records the password step; the
    //! request file goes once it is sent. Raises IOFileException when the
    //! file is missing or its folder cannot travel in the letter.
    void GetCertificate(const std::string& requestFile, const std::string& password) override;
    TUsbToken* Token() override { return token_; }
    std::string SessionPassword() const override;
    bool UsbPasswordTheSame() const override { return usbPasswordTheSame_; }

private:
    ConnectionControl& control_;
    TProtocol& protocol_;
    KeyState& keys_;
    TUsbToken* token_;
    const bool& usbPasswordTheSame_;
};
