#pragma once
// The user's kind, the login nick and the server's clock belong to the session in force
// (TSessionState). Tests set them through these, on the session their
// fixture installed; setting a kind or a time with no session in force is a
// fault of the test and throws, while clearing them then has nothing to do.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/Session.h"
#include "core/SessionContext.h"

namespace testenv {

inline TSessionState* StateInForce(bool needed, const char* what) {
    TSession* session = CurrentSession();
    if (!session && needed) throw std::logic_error(std::string("no session in force to hold ") + what);
    return session ? &session->State : nullptr;
}

inline void SetUserType(std::uint8_t kind) {
    if (TSessionState* state = StateInForce(kind != 0, "the user's kind")) state->UserType = kind;
}

inline void SetServerDate(std::int32_t packed) {
    if (TSessionState* state = StateInForce(packed != 0, "the server's date")) state->ServerDate = packed;
}

inline void SetServerTime(std::int32_t packed) {
    if (TSessionState* state = StateInForce(packed != 0, "the server's time")) state->ServerTime = packed;
}

inline void SetLoginNick(const std::string& nick) {
    if (TSessionState* state = StateInForce(!nick.empty(), "the login nick")) state->LoginNick = nick;
}

}  // namespace testenv
