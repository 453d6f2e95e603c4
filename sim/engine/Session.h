#pragma once
// The server's side of the trading connection, one letter at a time for
// whichever connection it came on: the login exchange (Session.cpp), group,
// trade-account and item refresh and the super update (Refresh.cpp), and
// numbered requests (Requests.cpp). Internal to the server's own files; the
// connection's state lives in the Connection, not here.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/engine/Certificates.h"
#include "sim/engine/Connection.h"

namespace sim {

struct Requester;

class SessionProtocol {
public:
    explicit SessionProtocol(Server& server) : s_(server) {}

    //! One frame from the terminal, read by the session's state.
    void Letter(Connection& c, const std::string& body);

private:
    // The login exchange.
    void SessionKind(Connection& c, Reader& r);
    void Nick(Connection& c, Reader& r);
    void Hello(Connection& c, Reader& r);
    void Digest(Connection& c, Reader& r);
    void Confirm(Connection& c, const std::string& body, Reader& r);
    void Login(Connection& c, std::uint32_t first, std::uint32_t second);
    //! Why a user with the right password may not log in now (a notice
    //! type and a reason), or nothing.
    std::optional<std::pair<int, std::string>> Barred(Connection& c, const Object& user, const UserAuth& auth);
    void LoginAnswer(Connection& c, const Object& user, const UserAuth& auth);
    void RefuseLogin(Connection& c, const std::string& why);
    void NoticeAndClose(Connection& c, int type, const std::string& why);

    // Letters of a logged-in session, one handler each.
    void LoggedIn(Connection& c, Reader& r);
    void OnRefreshRequest(Connection& c, std::uint8_t oper, Reader& r);
    void OnItemRequest(Connection& c, std::uint8_t oper, Reader& r);
    void OnAction(Connection& c, std::uint8_t oper, Reader& r);
    void OnAskForAnswers(Connection& c, std::uint8_t oper, Reader& r);
    void OnSecondConfirm(Connection& c, std::uint8_t oper, Reader& r);
    void OnClockTick(Connection& c, std::uint8_t oper, Reader& r);
    void OnSuperUpdate(Connection& c, std::uint8_t oper, Reader& r);
    void OnFigures(Connection& c, std::uint8_t oper, Reader& r);
    void OnDisconnectUser(Connection& c, std::uint8_t oper, Reader& r);
    //! The file letters (FileLetters.cpp); others of oper 23 are not simulated.
    void OnFile(Connection& c, std::uint8_t oper, Reader& r);
    void OnNotSimulated(Connection& c, std::uint8_t oper, Reader& r);
    //! File operations 6 (a certificate request) and 10 (a nick's certificate).
    void OnCertificate(Connection& c, std::uint8_t sub, Reader& r);
    //! A file of the server received whole; its signature follows.
    void OnFileReceived(Connection& c, const std::string& name);
    // Charts (ChartSessions.cpp).
    void OnChartData(Connection& c, std::uint8_t oper, Reader& r);
    void OnChartHistory(Connection& c, std::uint8_t oper, Reader& r);

    // Refresh.
    void GroupRequest(Connection& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp, bool tradeAccounts);
    void TradeAccounts(Connection& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp);
    void ItemRequest(Connection& c, std::uint32_t gid, std::uint32_t id, std::uint32_t version);
    void SuperUpdate(Connection& c, std::uint32_t stamp);

    // Numbered requests.
    struct Request;
    void Action(Connection& c, std::uint8_t oper, Reader& r);
    void ReadRequest(Connection& c, Reader& r, Request& q);
    std::uint16_t Refused(Connection& c, const Request& q);
    void Carry(Connection& c, Request& q);
    std::uint16_t Run(Connection& c, Request& q);
    //! A user's digest changed: whether the password is his own now.
    void PasswordChanged(const Requester& who, const Request& q);

    Server& s_;
    CertificateAuthority authority_;
    bool authorityLoaded_ = false;
};

}  // namespace sim
