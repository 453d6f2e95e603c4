#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ApplicationTitle.h"
#include "core/Common.h"
#include "tests/support/TestEnv.h"

namespace {

class ExceptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCursorHandler([this](bool wait) { cursor.push_back(wait); });
        SetUsbLogoutHandler([this] { ++logouts; });
    }
    void TearDown() override {
        SetCursorHandler(nullptr);
        SetUsbLogoutHandler(nullptr);
    }
    testenv::FakeSystemLog log;
    std::vector<bool> cursor;
    int logouts = 0;
};

TEST_F(ExceptionsTest, LoggingMembersWriteOneLineWithTheirOwnName) {
    SSLException ssl("x");
    IOFileException io("file gone");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"SSLException: x", "IOFileException: file gone"}));
    EXPECT_STREQ(ssl.Name(), "SSLException");
    EXPECT_EQ(ssl.Message(), "x");
    EXPECT_EQ(logouts, 0);
}

TEST_F(ExceptionsTest, UsbExceptionLogsAsItselfThenResetsCursorAndLogsOut) {
    USBException usb("y");
    EXPECT_EQ(log.lines, std::vector<std::string>{"USBException: y"});
    EXPECT_EQ(cursor, std::vector<bool>{false});
    EXPECT_EQ(logouts, 1);
    EXPECT_STREQ(usb.Name(), "USBException");
}

TEST_F(ExceptionsTest, SignAndPdfWriteNothing) {
    SignException s("a");
    PDFException p("b");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_STREQ(s.Name(), "SignException");
    EXPECT_STREQ(p.Name(), "PDFException");
}

TEST_F(ExceptionsTest, CopiesHaveNoSideEffects) {
    USBException usb("y");
    log.lines.clear();
    const USBException copy = usb;  // NOLINT: the copy is the point
    IOFileException io("m");
    log.lines.clear();
    try {
        throw io;
    } catch (const IOFileException& caught) {
        EXPECT_EQ(caught.Message(), "m");
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(copy.Message(), "y");
}

TEST_F(ExceptionsTest, ThrowRaisesAFreshObjectWithItsEffects) {
    IOFileException io("m");
    try {
        io.Throw();
        FAIL();
    } catch (const IOFileException& again) {
        EXPECT_EQ(again.Message(), "m");
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"IOFileException: m", "IOFileException: m"}));

    USBException usb("u");
    const Qov_Exception& base = usb;
    EXPECT_THROW(base.Throw(), USBException);
    EXPECT_EQ(logouts, 2);
}

TEST(ExceptionTree, HandlersCatchWhatTheTreeSays) {
    auto caughtAsBadBody = [](auto&& raise) {
        try { raise(); } catch (const EPacketBadBody&) { return true; } catch (...) {}
        return false;
    };
    EXPECT_TRUE(caughtAsBadBody([] { throw EPacketBadText("Bad text in class TPacket"); }));
    EXPECT_TRUE(caughtAsBadBody([] { throw EPacketTextVeryLong("Text very long in class TPacket"); }));
    EXPECT_FALSE(caughtAsBadBody([] { throw EPacketEmpty("No more data in class TPacket"); }));
    EXPECT_FALSE(caughtAsBadBody([] { throw EPacketOutOfSpace("Out of space in class TPacket"); }));

    EXPECT_THROW(throw EPacketEmpty("No more data in class TPacket"), EPacket);
    EXPECT_THROW(throw EMaskWrongBit("Error in data packet!"), Exception);

    auto caughtAsQov = [](auto&& raise) {
        try { raise(); } catch (const Qov_Exception&) { return true; } catch (const Exception&) {}
        return false;
    };
    EXPECT_FALSE(caughtAsQov([] { throw EColumnUnknown(); }));
    EXPECT_FALSE(caughtAsQov([] { throw EPacketBadChar("Bad char in class TPacket"); }));
    EXPECT_TRUE(caughtAsQov([] { throw SignException("s"); }));
    EXPECT_TRUE(caughtAsQov([] { throw PDFException("p"); }));
}

TEST(ExceptionTree, FixedMessages) {
    EXPECT_STREQ(EInLetterWrongOperCode().what(), "Wrong OperCode in Incoming Letter");
    EXPECT_STREQ(EWndInfoWrongItem().what(), "Wrong item for this window");
    EXPECT_STREQ(EWndInfoWrongIndex().what(), "Wrong item index in TWndInfo");
    EXPECT_STREQ(EColumnUnknown().what(), "Unknown column index");
    EXPECT_STREQ(EMDIChildWrongCol().what(), "Column is absend in ColList");
}

// The application's display: the program's own family under its class
// name, through the logged message box; anything else in the platform's box
// under the application's title, its text logged once.
TEST_F(ExceptionsTest, TheDisplayShowsTheTextOfEveryException) {
    testenv::FakeMessageBoxes boxes;
    ShowException(SignException("bad signature"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "bad signature");
    EXPECT_EQ(boxes.shown[0].caption, "SignException");
    EXPECT_EQ(boxes.shown[0].flags, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(log.lines.front(), "SignException: bad signature");

    log.lines.clear();
    ShowException(Exception("NULL pInfo"));
    ShowException(std::length_error("too long"));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[1].text, "NULL pInfo");
    EXPECT_EQ(boxes.shown[1].caption, ApplicationTitle);
    EXPECT_EQ(boxes.shown[1].flags, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(boxes.shown[2].text, "too long");
    EXPECT_EQ(boxes.shown[2].caption, ApplicationTitle);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"NULL pInfo", "too long"}));
}

}  // namespace
