#pragma once
// The token login of the login dialog (where the keys are kept is chosen
// by the Keys menu's commands).
#include <functional>
#include <string>

#include "security/model/TokenSettings.h"

//! The login dialog's token login: the token takes the password before the
//! connection is asked for.
std::function<void(const std::string& password)> TokenLogin(TUsbToken& token, TTokenSettings settings);
