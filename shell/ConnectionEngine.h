#pragma once
// The connection as the main window sees it. The engine of the program
// implements it; tests fake it. Plain C++: no Qt.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TFileSend;

//! Frames and bytes both ways since the last call, and bytes since start.
struct TrafficCounts {
    int32_t frames = 0;
    int64_t bytes = 0;
    int64_t totalBytes = 0;
};

//! The connection as the main window drives it: its state, the connect and
//! disconnect commands, its timers and its traffic.
class IConnectionEngine {
public:
    virtual ~IConnectionEngine() = default;

    // The state.
    //! The socket itself is connected (not what the connection state says).
    virtual bool IsConnected() const = 0;
    virtual int ConnState() const = 0;
    virtual void SetConnState(int) = 0;
    //! Bytes of frames not yet sent.
    virtual std::size_t QueuedBytes() const = 0;
    //! The text typed is the password the session holds (none after a
    //! logout or a refused login).
    virtual bool IsSessionPassword(const std::string& typed) const = 0;
    //! Monotonic milliseconds at which the connection was made; -1 when none.
    virtual int64_t ConnectedAtMs() const = 0;
    //! The main window's exception guard for the exception being handled
    //! (call inside its catch block; it rethrows what is not of the
    //! program's `Exception` family): false when there is no guard.
    virtual bool HandleException() = 0;

    // The commands and timers.
    //! Asks for a connection unless connected (posted, handled later).
    virtual void MIConnectClick() = 0;
    //! Asks to disconnect when connected (posted).
    virtual void MIDisconnectClick() = 0;
    //! The update timer's tick: refresh while registered, reconnect while down.
    virtual void UpdateTimerEvent() = 0;
    virtual void Logout() = 0;
    //! The please-wait form's "cancel the login": the login and its load
    //! are given up and the terminal stays disconnected until the user
    //! connects.
    virtual void CancelLogin() = 0;
    //! The connection settings were confirmed: the socket opens with the
    //! new values when an address setting changed (nothing changes while
    //! connected), and the automatic reconnection may run again.
    virtual void SettingsConfirmed(bool addressChanged) = 0;
    virtual void SetSocketLog(bool) = 0;
    //! Asks for the answer of the first pending request, when one is pending.
    virtual void AskFirstPending() = 0;
    //! Work that runs between two letters of the server while many are
    //! handled in one go, about once a millisecond; empty for none. It must
    //! not open a window nor run a nested loop.
    virtual void SetBetweenLetters(std::function<void()> work) = 0;

    // The traffic.
    //! Takes the counters of the traffic since the last call.
    virtual TrafficCounts TakeTraffic() = 0;
    virtual void SendTraffic(double kbitPerSecond) = 0;
    //! An upload of a file over the connection, with the user's signer;
    //! null without a connection.
    virtual std::unique_ptr<TFileSend> NewFileSend() = 0;
};
