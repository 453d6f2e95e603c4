#pragma once
// TSessionKeyFiles: the files one TLS session is made of, put where the
// session reads them. The user's certificate is in the session folder
// already (the server sent it in clear); the user's key and the CA's
// certificate come from the key folder or from the USB token. The key's
// copy lives only as long as the object: it is wiped on every way out,
// a failed gathering included. Names from the server and the settings
// become file names only when they are bare file names already.
//
//   const TSessionKeyFiles keys(CurrentKeyPlaces(token), nick, caName);
//   sock.create_ssl_session(keys.Nick(), passphrase, keys.Files(), settings, server);
#include <string>

#include "net/KeyFiles.h"
#include "net/SslClient.h"

class TUsbToken;

//! Where a session's files are and come from.
struct SessionKeyPlaces {
    std::string sessionFolder;  //!< the user's certificate, and the key's copy while the session loads it
    std::string caFolder;       //!< the CA certificates
    std::string logFolder;      //!< the session logs
    //! Where the keys come from: the key folder, or (onToken) the token,
    //! whose files are copied into tokenFolder on the way.
    bool onToken = false;
    std::string keyFolder;
    std::string oldCaFolder;  //!< where an older install kept the CA certificate
    TUsbToken* token = nullptr;  //!< null: no token library
    std::string tokenFolder;
};

//! The places of the running terminal: its data folders, the key folder
//! (DISK_DIR) or the token as KeysStore says.
SessionKeyPlaces CurrentKeyPlaces(TUsbToken* token);
//! The key file of `nick` in the key folder.
std::string DiskKeyFile(const SessionKeyPlaces& places, const std::string& nick);
//! Keys on disk, a login whose user certificate the server has sent: when
//! the key file does not lead to this login (it is not the certificate's
//! key, does not open with `passphrase` or holds no key) and the copy a key
//! renewal keeps (KeyBackupFile) does, or may, the user is told so and
//! asked whether to put the copy back; true when it was put back.
bool OfferKeptKeyForLogin(const SessionKeyPlaces& places, const std::string& nick, const SecretBytes& passphrase);

class TSessionKeyFiles {
public:
    //! Gathers the files of `nick`'s session with the CA certificate
    //! `caName`. Raises SSLException when a name is no bare file name, when
    //! the keys are on the token and no token library is there, and when a
    //! key file is missing from the key folder (after the box "Key file not
    //! exist!"); the token's own failures raise what LoadTokenKeys raises.
    TSessionKeyFiles(const SessionKeyPlaces& places, const std::string& nick, const std::string& caName);
    TSessionKeyFiles(const TSessionKeyFiles&) = delete;
    TSessionKeyFiles& operator=(const TSessionKeyFiles&) = delete;

    //! The user's nick as the files are named after it.
    const std::string& Nick() const { return nick_; }
    const SslFiles& Files() const { return files_; }

private:
    //! Copies the key and the CA certificate from the key folder.
    void CopyFromFolder(const SessionKeyPlaces& places) const;

    std::string nick_, caName_;
    SslFiles files_;
    WipeOnExit wipe_;  // the key's copy
};
