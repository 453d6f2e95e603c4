#pragma once
// The keys of the session: who signs and who checks, what the server told
// about its certificates, and the state of a key or password change that
// spans the key form, the certificate letters and the main window's
// commands. One object beside the session for the whole run, owned by the
// engine beside its protocol (the end-to-end host owns its own), so that
// letters, tests and the windows share it without globals. The key store itself (KeysStore, DISK_DIR)
// stays with the settings.
#include <cstdint>
#include <string>

#include "net/KeyFiles.h"
#include "net/Sign.h"

struct KeyState {
    // Key generation.
    //! The key form makes keys for a new client, not the user's own.
    bool ForAnotherUser = false;
    //! The nick whose keys or password are being changed.
    std::string sNewKeysOwnerNick;
    //! The certificate request has been sent from the key form.
    bool CertRequestSent = false;
    //! The password of new keys kept on the token: the CA's certificate is
    //! stored on the token with it; wiped once it is stored.
    SecretBytes NewKeyPassword;
    //! A certificate request went out (SendCertificateRequest) on the login
    //! of CaCertificateSession, and the CA's certificate that answers it has
    //! not come yet: a CA certificate letter is taken only then.
    bool CaCertificateAwaited = false;
    std::int32_t CaCertificateSession = 0;

    // What the key-information letter said.
    //! 1: the user has keys (SSL session kind 1), otherwise kind 2.
    std::uint8_t isBeginKeysInfo = 0;
    //! File names of the CA's and of the trading server's certificates.
    std::string ca_cert_filename;
    std::string ts_cert_filename;

    // The main window's key and password steps.
    // Certificates asked for with GetCert: the server answers each request
    // once and in order, so only the answer numbered like the last request
    // is the one being waited for.
    unsigned CertificatesAsked = 0;
    unsigned CertificatesAnswered = 0;
    //! The certificate file that answered the last request; empty until then.
    std::string AnsweredCertificate;
    //! The nick of the last request.
    std::string AskedNick;
    //! The trading server's certificate (PEM) the terminal holds: the one
    //! the server answered for the exchange's signer, when it is the very
    //! certificate the TLS session's server presented. Later TLS sessions
    //! of the run accept only a server that presents it.
    std::string ServerCertificate;

    //! A change of the user's own keys waits for its password step.
    bool KeyChangePending = false;
    //! The new login password for that step, as typed (UTF-8); wiped once
    //! the step has sent it.
    SecretBytes PendingPassword;
    //! The program goes on running after a key change.
    bool KeepRunningAfterPasswordChange = false;

    //! Signs as the logged-in user: its key comes with the SSL session,
    //! its identity from InitSignUser.
    Sign UserSigner;
    //! Checks received signatures with the key of the certificate the
    //! server answered last.
    Sign SignVerifier;
};

//! The folder of the key and certificate files: DISK_DIR for key files,
//! Protocol/ssl/ for the token (KeysStore 1).
std::string KeyFolder();
