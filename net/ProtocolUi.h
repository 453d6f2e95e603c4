#pragma once
// What the protocol (letters, pending requests, incoming handlers) needs of
// the program around it besides its transport (net/Transport.h): the main
// window's settings it reads, the few windows and forms the letters open,
// the waiting form of pending requests and the trade library's status calls.
// The shell implements them; tests/support/ProtocolFakes.h records the
// calls. Every call runs on the UI thread; the forms and boxes run nested
// loops, in which further letters are dispatched.
#include <cstdint>
#include <string>

class IProtocolUi {
public:
    virtual ~IProtocolUi() = default;

    // ---- the main window's settings
    //! The SSL session setting: the session kind answered to the version letter.
    virtual bool SSLSession() const = 0;
    //! "Ошибки МО на экран": a trade-library user sees the server's errors too.
    virtual bool MO() const = 0;
    //! The refresh interval in whole seconds (1..600).
    virtual int UpdateTime() const = 0;

    // ---- windows and forms the letters open
    //! The update notice TUpdateOpt, modal (a version the terminal cannot speak).
    virtual void ShowUpdateOpt() = 0;
    //! Closes every grid window (a login with the initial password).
    virtual void CloseAllWindows() = 0;
    //! The main window's title (server version, user, test system).
    virtual void SetCaption() = 0;
    //! The server's date and time for the main window's clock (packed TDate1, TTime1).
    virtual void SetTime(int32_t packedDate, int32_t packedTime) = 0;
    //! The refresh command (MIRefreshClick): the refresh request and the super update.
    virtual void MIRefreshClick() = 0;
    //! Opens the key generation form for a nick (an SSL login without own keys).
    virtual void CreateGenerateKeysForm(const std::string& nick) = 0;
    //! Closes the key generation form when it is open (server code 1004).
    virtual void CloseGenerateKeysForm() = 0;
    //! The version text of the loaded crypto library, for the login's log line.
    virtual std::string CryptoVersionText() const = 0;

    // ---- what the server's error texts need
    //! The value that the text of codes 1405, 1406 and 1419 shows: the
    //! current instrument's allowed deviation from the average price (1405)
    //! or from the last deal (1406), or its market-maker row's (1419); 0 when
    //! there is no current instrument or row.
    virtual double ErrorValue(uint16_t code) const = 0;
    //! Writes the protocol-log error record of a server error (TErrLogMsg).
    virtual void LogServerError(uint16_t code, const std::string& text) = 0;
    //! Order requests of the user were dropped unanswered (a new login
    //! after a broken connection): their fate is unknown, and the user is told.
    virtual void OrdersDropped(int count) = 0;
};

//! The modal waiting form of pending requests (TWaitingForm).
class IWaitingForm {
public:
    virtual ~IWaitingForm() = default;
    //! Shows the text and returns when the form is closed (answers are
    //! handled inside); returns at once while the form is up already.
    virtual void ShowText(const std::string& text) = 0;
    //! Ends the ShowText in progress; nothing when the form is not up.
    virtual void Close() = 0;
};

//! The trade library's status calls for requests it queued (TWorkDLL
//! put...Status): the status is 0 for success, else the server's error code.
class ITradeLibraryStatus {
public:
    virtual ~ITradeLibraryStatus() = default;
    virtual void putOrderStatus(int32_t key, uint16_t status) = 0;
    virtual void putDelOrderStatus(int32_t key, uint16_t status) = 0;
    virtual void putTransitStatus(int32_t key, uint16_t status) = 0;
    virtual void putRepoConfirmStatus(int32_t key, uint16_t status) = 0;
    virtual void putDealConfirmStatus(int32_t key, uint16_t status) = 0;
    virtual void putTransitConfirmStatus(int32_t key, uint16_t status) = 0;
    //! The acceptance of a direct order (key: its serial number).
    virtual void putSatisfyOrderStatus(int32_t key, uint16_t status) = 0;
    //! The confirmation of an order.
    virtual void putConfOrderStatus(int32_t key, uint16_t status) = 0;
};
