#pragma once
// Why a TLS session failed, in the user's terms: what the connection tells
// the user and whether trying again at once would meet the same refusal.
#include <string>

//! Why a session failed, in the user's terms.
struct SslFailure {
    enum Kind {
        None,
        Lost,                //!< the connection broke or the server ended the session
        Damaged,             //!< the TLS stream was damaged (on a session that stood: the link broke)
        ServerNotTrusted,    //!< the server's certificate does not lead to the exchange's CA
        ServerNotIdentified, //!< a certificate of the CA, but not the trading server's
        CertificateRefused,  //!< the server refused the user's certificate
        ProtocolRefused,     //!< no protocol or cipher both sides allow
        WeakKeyExchange,     //!< the server's key exchange is below the security level
        TimedOut,            //!< the handshake took longer than the settings allow
    };
    Kind kind = None;
    //! What happened and what to do about it, in the interface's language.
    std::string words;
    //! A failure of the handshake the next attempt would meet again: the
    //! user must act first. A session that stood never fails this way.
    bool Lasting() const {
        return kind == ServerNotTrusted || kind == ServerNotIdentified || kind == CertificateRefused ||
               kind == ProtocolRefused || kind == WeakKeyExchange;
    }
};

//! The words of a handshake that took longer than `waitMs`.
SslFailure SslTimeoutFailure(int waitMs);
