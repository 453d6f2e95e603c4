#pragma once
// The letters through which the server hands out certificates: the key
// information (oper 30), the CA certificate after a request (23/8), and a
// user's certificate (23/10, asked for with GetCert). A certificate answer
// loads a key only when it answers the request being waited for: the
// server answers every request once and in order, so answers are counted,
// and a late answer to an earlier request that timed out loads nothing.
// The CA's certificate is the trust anchor of every later TLS login: it is
// taken only as the answer to a certificate request of the session, and it
// replaces the one kept only when its bytes are a certificate.
//
//   InstallCertificateLetters(protocol, keys, ui);   // once, after both exist
#include <string>
#include <string_view>

#include "net/KeyState.h"

class ConnectionControl;
class TLetter;
class TProtocol;
class TUsbToken;

//! What the certificate letters need of the windows and of the SSL set-up.
class ICertificateLettersUi {
public:
    virtual ~ICertificateLettersUi() = default;
    //! A protocol line for the key form; false when the form is not open.
    virtual bool KeyFormLine(const std::string& line) = 0;
    //! Closes the certificate wait ("Проверка..") when it is up.
    virtual void CloseCertificateForm() = 0;
    //! The user's own certificate is stored before login: the SSL session
    //! is set up on the connection.
    virtual void CreateSSLSession() = 0;
    //! Own keys made during a login that asked for them: the login completes
    //! (the registration message to the main window).
    virtual void PostRegistered() = 0;
    //! The USB token the CA's certificate goes to with the token store;
    //! null when the token library is not there.
    virtual TUsbToken* Token() = 0;
    //! The certificate (PEM) the server of the running TLS session
    //! presented; empty without a TLS session.
    virtual std::string SessionServerCertificate() const = 0;
};

//! The SSL session of a login whose own certificate has come, set up on the
//! connection with what the key information said; the user signs with the
//! key the session opened with, and that key goes whenever the connection
//! drops the session's password. Raises what the set-up raises.
void CreateUserSSLSession(ConnectionControl& control, KeyState& keys);

//! Registers oper 30 and the file operations 8 and 10 with the protocol.
void InstallCertificateLetters(TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui);

//! 23/6: sends the certificate request file (its folder and name as they
//! travel) and awaits the CA's certificate that answers it on this login.
void SendCertificateRequest(TProtocol& protocol, KeyState& keys, const std::string& folder, const std::string& name,
                            std::string_view request);

//! 23/10: asks for the certificate of the nick valid at the sign time (its
//! first blank travels as "-"), and counts the request. Raises
//! SignException for a sign time the letter cannot carry.
void GetCert(TProtocol& protocol, KeyState& keys, const std::string& nick, const std::string& signTime);

//! The letters' handlers, for tests that feed them letters directly.
void ProcInGetActPassword(TLetter& letter, KeyState& keys);
void ProcInCACert(TLetter& letter, TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui);
void InGetCert(TLetter& letter, TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui);
