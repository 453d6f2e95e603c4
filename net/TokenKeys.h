#pragma once
// The SSL session's files when the keys are kept on the USB token: the
// token's files are read into the temporary folder, and of them the CA's
// certificate and the user's key go where the session reads them. Every copy
// read from the token is wiped afterwards.
#include <string>
#include <string_view>

#include "core/Exceptions.h"

class TUsbToken;

//! The token refused the login that proves it before the session's keys are
//! read from it; its box has been shown.
class TokenLoginRefused : public USBException {
public:
    explicit TokenLoginRefused(const USBException& refusal) : USBException(refusal) {}
};

//! Whether the CA certificate's name cannot mark the token's files: their
//! header line is "<CA name> <file name>", read back by splitting it at its
//! first blank, so a name holding a blank or a line break would never match
//! again what was written under it.
bool SplitsTokenHeader(std::string_view caName);

struct TokenKeyFiles {
    std::string key;     //!< where the user's key file goes
    std::string caFile;  //!< where the CA's certificate goes
};

//! Proves the token and its password (a login and a logout), then copies the
//! token's files into tmpFolder and takes from them, in name order (so that
//! the newest file number wins), the file whose header is "<ca> <ca>" as the
//! CA's certificate and the one whose header is "<ca> <nick>.p8" as the key.
//! A refused login shows the token's message and raises it again as
//! TokenLoginRefused; a key or
//! CA certificate missing from the token is simply not copied.
void LoadTokenKeys(TUsbToken& token, const std::string& nick, const std::string& caName, const TokenKeyFiles& files,
                   const std::string& tmpFolder);
