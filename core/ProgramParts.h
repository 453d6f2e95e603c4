#pragma once
// The program's parts: the clock, the system log, the message boxes and the
// protocol log belong to the process rather than to one session. Start-up
// installs them once and takes them out at the end; whichever session
// context is in force, these stay. Tests install their fakes the same way
// and put back what they replaced.
#include <type_traits>
#include <utility>

class IClock;
class IMessageBoxPresenter;
class IProtocolLog;
class ISystemLog;

struct TProgramParts {
    //! The clock (platform/Clock.h); none: the system's.
    IClock* Clock = nullptr;
    //! Where WriteLog writes (core/Common.h).
    ISystemLog* SystemLog = nullptr;
    //! What MsgBox shows through (core/Common.h).
    IMessageBoxPresenter* MessageBoxes = nullptr;
    //! Where the protocol log's records go (shell/LogMsg.h).
    IProtocolLog* ProtocolLog = nullptr;
};

TProgramParts& ProgramParts();

//! The clock in force: the system's unless a test installed another.
IClock& Clock();

//! Puts one of the program's parts in place; answers the part it replaced,
//! which the installer puts back when it is done.
template <class Part>
Part* InstallPart(Part* TProgramParts::*slot, std::type_identity_t<Part>* part) {
    return std::exchange(ProgramParts().*slot, part);
}
