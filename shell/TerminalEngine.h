#pragma once
// The engine of the running program: the connection to the trading server
// (ConnectionControl over the socket), the protocol with its login session
// (TProtocol) and the session context in force while it lives, as the main
// window sees them (the interfaces of ShellEngine). The program builds it and gives it to the
// main window; the connection reaches the windows through the program's
// connection UI. The protocol writes through the connection control (its
// transport); the engine answers what the protocol needs of the windows and
// settings (its IProtocolUi).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/Settings.h"
#include "shell/ShellEngine.h"

class IConnectionUi;
class IWaitingForm;
class TWorkDLL;
struct SockServices;

//! What the engine works with besides the sockets.
class TUsbToken;

struct TerminalEngineParts {
    IConnectionUi& ui;
    IWaitingForm& waiting;
    //! The trade library when it is to be used, else null (asked at each call).
    std::function<TWorkDLL*()> tradeLibrary;
    //! The settings the connection reads and writes (the program's).
    MainFormSettings& options;
    //! Ends the process at once.
    std::function<void(int)> terminate;
    //! Writes the protocol log's record of a server error.
    std::function<void(uint16_t code, const std::string& text)> logServerError;
    //! The USB token that keys kept on it are read from; null: none.
    TUsbToken* token = nullptr;
};

class TTerminalEngine;
//! Frees an engine that MakeTerminalEngine made.
struct TerminalEngineDelete {
    void operator()(TTerminalEngine* engine) const;
};
using TerminalEnginePtr = std::unique_ptr<TTerminalEngine, TerminalEngineDelete>;

//! The engine over the system's sockets (the protocol's headers stay out of
//! the window's units).
TerminalEnginePtr MakeTerminalEngine(const SockServices& sock, const TerminalEngineParts& parts);
//! The engine's interfaces, as the main window and its commands take them.
ShellEngine ShellEngineOf(TTerminalEngine& engine);

//! The key form: the user's own keys or, with forAnotherUser, a new
//! client's (the Keys menu's commands).
void GenerateKeys(TTerminalEngine& engine, bool forAnotherUser);
//! Keys for another user from the user dialog or the users' command: the
//! key form for the nick, then the first password it chose.
void GenerateKeysForUser(TTerminalEngine& engine, const std::string& nick);
