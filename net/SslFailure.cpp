/*
 * Words a handshake timeout in the interface's language.
 */
#include "net/SslFailure.h"

#include "core/Str.h"

SslFailure SslTimeoutFailure(int waitMs) {
    // Rounds up, so 1500 ms reads as 2 s.
    const std::string seconds = std::to_string((waitMs + 999) / 1000);
    return {SslFailure::TimedOut,
            LangRus == 1 ? "Сервер не завершил установление SSL-соединения за " + seconds + " с"
                         : "The server did not complete the SSL handshake within " + seconds + " s"};
}
