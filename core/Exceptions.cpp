/*
 * Holds the side effects of building the logging exceptions, and the last-resort display of a
 * failure. Constructors write through LogConstruction, so a class that logs itself when built is
 * logged again when ShowException displays it.
 */
#include "core/Exceptions.h"

#include "core/ApplicationTitle.h"
#include "core/Common.h"

namespace {
void LogConstruction(const char* name, const std::string& message) {
    WriteLog(std::string(name) + ": " + message);
}
}  // namespace

IOFileException::IOFileException(std::string message) : Qov_Exception(std::move(message)) {
    LogConstruction("IOFileException", Message());
}

SSLException::SSLException(std::string message, const char* name) : Qov_Exception(std::move(message)) {
    LogConstruction(name, Message());
}

USBException::USBException(std::string message) : SSLException(std::move(message), "USBException") {
    // Runs after the base constructor, so the log line is written before the token logout.
    SetNormalCursor();
    USBLogout();
}

void ShowException(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Qov_Exception*>(&e)) {
        WriteLog(std::string(own->Name()) + ": " + own->Message());
        MsgBox(own->Message(), own->Name(), MB_ICONERROR);
        return;
    }
    WriteLog(e.what());
    AppMsgBox(e.what(), ApplicationTitle, MB_ICONERROR);
}
