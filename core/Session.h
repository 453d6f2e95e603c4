#pragma once
// The connection's session as items and groups see it: what the login
// exchange told the terminal, the group refresh, the root groups and the
// logged-in user's items. One TSession belongs to the connection (the
// protocol object owns it for the whole run, across logins); items and
// groups reach it through the session context.
#include <cstdint>
#include <string>

#include "core/CurrentUser.h"
#include "core/GroupRefresh.h"
#include "core/RootGroups.h"

class IClock;

//! Session kinds of the hello letter.
enum TSessionKind : uint8_t {
    skTcp = 0,          //!< plain TCP
    skTcpKeys = 10,     //!< plain TCP after making keys
    skSsl = 1,          //!< SSL session
    skSslNoKeys = 2,    //!< SSL session of a user without own keys yet
};

//! What the login exchange and the server's time letters set, read
//! throughout.
struct TSessionState {
    //! The last login answer carried a user kind other than 0.
    bool LoggedIn = false;
    //! Session id of the login answer; written into every action header.
    int32_t SessionId = 0;
    //! The first stamp of the run's first successful login, then every
    //! super-update answer's.
    int32_t SuperUpdateStamp = 0;
    //! A super-update request is out and not yet answered with an empty list.
    bool SuperUpdatePending = false;
    //! The logged-in user's kind (TUserType, core/UserKind.h): the login
    //! answer's, utNone before it and after logout.
    uint8_t UserType = 0;
    //! Trading date of the login answer, packed (year << 16 | month << 8 | day).
    int32_t TradeDate = 0;
    //! The server's date and time of day from its last time letter, packed as
    //! TDate1 and TTime1 (0 until the first one); the main window's clock
    //! moves the time on between letters. A logout keeps them.
    int32_t ServerDate = 0;
    int32_t ServerTime = 0;
    //! False while the user still has the initial password.
    bool PasswordIsSet = false;
    //! Firm of a trader, broker or internet trader; organisation of a
    //! confirming user; 0 otherwise.
    uint32_t UserFirmId = 0;
    uint32_t UserOrganId = 0;
    //! Version text of the server's version letter.
    std::string ServerVersionText;
    //! The version letter marks the server as a test system.
    bool TestSystem = false;
    //! The nick of the last hello; emptied by a refused login and by logout.
    std::string LoginNick;
    //! Kind of the session being logged in (set by the login, read by the
    //! hello and the login answer).
    uint8_t SessionKind = skTcp;
};

class TSession {
public:
    TSession(IRefreshLink& link, const IClock& clock);
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    //! Clears what a logout clears: LoggedIn, the user kind, the login nick.
    void ClearLogin();

    TSessionState State;
    TGroupRefresh Refresh;
    TRootGroups RootGroups{State, &Refresh};
    TCurrentUser User{State, RootGroups};
    //! A copy of the logged-in user's firm's "Fizik" flag (LoadFirmFizikFlag).
    bool FirmFizikFlag = true;
};

//! The session of the context in force; null while none is installed.
TSession* CurrentSession();
