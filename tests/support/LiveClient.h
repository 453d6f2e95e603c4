#pragma once
// The real program started against a simulator on 127.0.0.1, as a user
// starts it: its settings file points at the simulator, it connects by
// itself, and its real login dialog is answered from inside its modal loop
// with the nick and password (or cancelled). Message boxes that come up are
// read and closed as a user would. For the live tests, the rendered screens
// and the benchmarks of the desktop program.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

class QWidget;
class TClientProgram;
class TInstrument;
class TItem;
class TMainForm;

namespace sim {
class Simulator;
}

namespace testenv {

//! The instrument of a name in the instruments' list, null when none.
TInstrument* ListedInstrument(const std::string& name);

//! Loads the demo market into the simulator and starts it; its port, and
//! the scenario's keys by name.
std::map<std::string, uint32_t> StartDemo(sim::Simulator& simulator, uint16_t& port);

class LiveClient {
public:
    //! How long a live test waits for anything before it gives up.
    static constexpr int WaitMs = 30000;

    LiveClient();
    ~LiveClient();
    LiveClient(const LiveClient&) = delete;
    LiveClient& operator=(const LiveClient&) = delete;

    //! Writes the settings file (the server, an SSL session when `ssl`,
    //! reconnection on, the nick as the last user, then `moreSettings`),
    //! starts the program and shows its main window.
    void Start(uint16_t port, const std::string& moreSettings = {});
    //! The program ended (before the simulator stops).
    void Stop();
    //! True once the first load is over and the desktop is laid out.
    bool WaitLoaded(int ms = WaitMs);
    TMainForm& Main();
    //! Makes an instrument the main window's current one as a user does by
    //! clicking its row: the main window active, the instruments window
    //! that lists it active, the row current and its grid focused. The
    //! window system activates windows when it likes (and with the main
    //! window the one that holds the focus), so this chooses again until
    //! the choice holds; false when it never does within `ms`.
    bool ChooseInstrument(const TItem& instrument, int ms = WaitMs);

    //! What the login dialog is answered with, read when it comes up.
    std::string nick = "trader", password = "trader";
    //! Cancel the login dialog instead.
    bool cancel = false;
    //! Answers a modal window before anything else does; true when it did.
    std::function<bool(QWidget& modal)> answerFirst;
    //! Log in over TLS with the user's key files in the data folder.
    bool ssl = false;
    //! How many times the login dialog came up.
    int logins = 0;
    //! The texts of the message boxes the user saw.
    std::vector<std::string> boxes;
    std::unique_ptr<TClientProgram> program;

private:
    void Answer();
    QTimer answering_;
};

}  // namespace testenv
