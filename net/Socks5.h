#pragma once
// The client side of a SOCKS5 handshake (RFC 1928, with the user/password
// method of RFC 1929) as a machine that is fed the proxy's bytes and says
// what to send; it never touches a socket or waits, so the connection drives
// it from its readiness callbacks and its own timer.
//
// The exchange: greeting 05 01 02 (with authentication) or 05 01 00, answer
// 05 02 or 05 00; with authentication 01 ulen user plen password, answer
// 01 00; then CONNECT 05 01 00 01 address port (IPv4, network order), answer
// 05 00 00 atyp and a bound address whose length its type gives (IPv4, a
// host name, IPv6) and a port. Nothing after the answer is consumed: those
// bytes are the server's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

//! Failure codes of the handshake (the owner's box says which only in the log).
enum Socks5Failure : int {
    Socks5Ok = 0,
    Socks5BadAddress = 1,   //!< malformed host or port, or the broadcast address as target
    Socks5NoHost = 2,       //!< a host name could not be resolved
    Socks5Refused = 3,      //!< the proxy refused, answered wrongly, closed or fell silent
    Socks5NoSocket = 4,     //!< no socket could be created
    Socks5Unreachable = 5,  //!< the proxy cannot be reached, or credentials it cannot take
};

class Socks5Handshake {
public:
    //! A user or password longer than this cannot be sent (one length byte).
    static constexpr std::size_t MaxCredential = 255;

    Socks5Handshake(bool auth, std::string user, std::string password, std::uint32_t address, std::uint16_t port);

    //! The greeting, to send first.
    std::string Start();

    //! Takes bytes received from the proxy and answers how many of them
    //! belonged to the handshake; appends to `out` what to send next. Stops
    //! at the end of the CONNECT answer or at the first fault.
    std::size_t Feed(std::span<const std::uint8_t> bytes, std::string& out);

    //! The proxy connected us to the target.
    bool Done() const { return step_ == Step::Done; }
    //! 0 while going on or done, else a Socks5Failure.
    int Failure() const { return failure_; }

private:
    enum class Step { Greeting, Auth, ConnectHead, ConnectRest, Done, Failed };
    //! Expects `n` more answer bytes into reply_ before the step can go on.
    void Expect(Step step, std::size_t n);
    void Fail(int code);
    void Step_(std::string& out);

    bool auth_;
    std::string user_, password_;
    std::uint32_t address_;
    std::uint16_t port_;
    Step step_ = Step::Greeting;
    std::string reply_;       // the answer of the current step so far
    std::size_t need_ = 0;    // its length once complete
    int failure_ = Socks5Ok;
};
