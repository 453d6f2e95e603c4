#pragma once
// The SSL session's files when the keys are kept on the USB token: the
// token's files are read into the temporary folder, and of them the CA's
// certificate and the user's key go where the session reads them. Every copy
// read from the token is wiped afterwards.
#include <string>

class TUsbToken;

struct TokenKeyFiles {
    std::string key;     //!< where the user's key file goes
    std::string caFile;  //!< where the CA's certificate goes
};

//! Proves the token and its password (a login and a logout), then copies the
//! token's files into tmpFolder and takes from them, in name order (so that
//! the newest file number wins), the file whose header is "<ca> <ca>" as the
//! CA's certificate and the one whose header is "<ca> <nick>.p8" as the key.
//! A refused login shows the token's message and raises it again; a key or
//! CA certificate missing from the token is simply not copied.
void LoadTokenKeys(TUsbToken& token, const std::string& nick, const std::string& caName, const TokenKeyFiles& files,
                   const std::string& tmpFolder);
