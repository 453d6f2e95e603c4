#pragma once
// The program's exception classes. `Exception` carries a UTF-8 message and a
// help context; the program's own family (`Qov_Exception`) is what the main
// window's handlers catch, log, show and end the connection on; the codec and
// consistency classes stand apart from it, so handlers only log them.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message, int helpContext = 0)
        : message_(std::move(message)), helpContext_(helpContext) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    int HelpContext() const { return helpContext_; }

private:
    std::string message_;
    int helpContext_;
};

class Qov_Exception : public Exception {
public:
    //! Raises a new exception of the object's own class with the same
    //! message; its construction effects (log line, token logout) happen again.
    [[noreturn]] virtual void Throw() const = 0;
    //! The class name: caption of the box that shows it, prefix of its log line.
    virtual const char* Name() const = 0;

protected:
    using Exception::Exception;
};

//! The application's default display of a failure that left the handler
//! of an event: the program's own family is logged and shown under its
//! class name; any other exception is logged and its text shown in the
//! platform's box under the application's title. Work goes on afterwards.
//! Work that runs later than the handler it belongs to (a timer's slice)
//! hands its failure here, so it is shown as if it had left that handler.
void ShowException(const std::exception& e);

class SignException : public Qov_Exception {
public:
    explicit SignException(std::string message) : Qov_Exception(std::move(message)) {}
    [[noreturn]] void Throw() const override { throw SignException(Message()); }
    const char* Name() const override { return "SignException"; }
};

class PDFException : public Qov_Exception {
public:
    explicit PDFException(std::string message) : Qov_Exception(std::move(message)) {}
    [[noreturn]] void Throw() const override { throw PDFException(Message()); }
    const char* Name() const override { return "PDFException"; }
};

// The classes below write "<Name>: <message>" into the system log when built
// from a message. Copies (made freely by the exception machinery) write nothing:
// the effect lives in the message constructor only. The most derived class's
// name is passed down, since a base constructor cannot ask for it.
class IOFileException : public Qov_Exception {
public:
    explicit IOFileException(std::string message);
    IOFileException(const IOFileException&) = default;
    [[noreturn]] void Throw() const override { throw IOFileException(Message()); }
    const char* Name() const override { return "IOFileException"; }
};

class SSLException : public Qov_Exception {
public:
    explicit SSLException(std::string message) : SSLException(std::move(message), "SSLException") {}
    SSLException(const SSLException&) = default;
    [[noreturn]] void Throw() const override { throw SSLException(Message()); }
    const char* Name() const override { return "SSLException"; }

protected:
    SSLException(std::string message, const char* name);
};

class USBException : public SSLException {
public:
    //! Also sets the default cursor and logs out of the USB token.
    explicit USBException(std::string message);
    USBException(const USBException&) = default;
    [[noreturn]] void Throw() const override { throw USBException(Message()); }
    const char* Name() const override { return "USBException"; }
};

// Codec errors.
class EPacket : public Exception {
public:
    using Exception::Exception;
};
class EPacketBadBody : public EPacket {
public:
    using EPacket::EPacket;
};
// The macros' parameters are names, which no parentheses can wrap.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ZARQ_PACKET_ERROR(Name, Base) \
    class Name : public Base {        \
    public:                           \
        using Base::Base;             \
    };
ZARQ_PACKET_ERROR(EPacketBadChar, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketBadWord, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketBadLong, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketBadDouble, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketBadMask, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketBadText, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketTextVeryLong, EPacketBadBody)
ZARQ_PACKET_ERROR(EPacketOutOfSpace, EPacket)
ZARQ_PACKET_ERROR(EPacketEmpty, EPacket)
ZARQ_PACKET_ERROR(EMaskWrongBit, Exception)
#undef ZARQ_PACKET_ERROR

// Consistency errors with fixed messages.
#define ZARQ_FIXED_ERROR(Name, Text)          \
    class Name : public Exception {           \
    public:                                   \
        Name() : Exception(Text) {}           \
    };
ZARQ_FIXED_ERROR(EInLetterWrongOperCode, "Wrong OperCode in Incoming Letter")
ZARQ_FIXED_ERROR(EWndInfoWrongItem, "Wrong item for this window")
ZARQ_FIXED_ERROR(EWndInfoWrongIndex, "Wrong item index in TWndInfo")
ZARQ_FIXED_ERROR(EColumnUnknown, "Unknown column index")
ZARQ_FIXED_ERROR(EMDIChildWrongCol, "Column is absend in ColList")
#undef ZARQ_FIXED_ERROR
// NOLINTEND(bugprone-macro-parentheses)
