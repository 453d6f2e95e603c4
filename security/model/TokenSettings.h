#pragma once
// The USB token's settings as the user's options hold them. They are read at
// each use: the user may change them in the settings while a session runs.
#include <string>

class TUsbToken;

struct TTokenSettings {
    //! The PKCS#11 module of the token.
    const std::string& module;
    //! The token maker's factory administrator password.
    const std::string& adminPassword;
    //! The token's user password is the login password.
    const bool& userPasswordTheSame;
};

//! Points the token at the module the settings name, with the factory
//! administrator password they give (before each use of the token).
void UseTokenSettings(TUsbToken& token, const TTokenSettings& settings);
