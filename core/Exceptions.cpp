#include "core/Exceptions.h"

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
    SetNormalCursor();
    USBLogout();
}
