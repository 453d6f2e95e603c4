// The progress form of a file sent to the server: it sends the parts from
// the event loop while the connection takes them and shows how far it got.
#include "documents/FileSendProgress.h"

#include <utility>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QtTest/QTest>

#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "net/FileSend.h"
#include "net/IoFile.h"
#include "net/Protocol.h"
#include "net/Sign.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/support/ProtocolFakes.h"
#include "tests/support/TestEnv.h"

namespace {

class FileSendProgress : public testing::Test {
protected:
    FileSendProgress() {
        CreateDataFolders();
        chosen_ = dir_.path() + "report.pdf";
        EXPECT_TRUE(WriteFileAtomically(chosen_, std::string(23000, 'r')));
    }
    std::unique_ptr<TFileSend> Started() {
        return Started([](const std::string& path) {
            std::string signature = getFolderOfPath(path) + "sign_1_x";
            EXPECT_TRUE(WriteFileAtomically(signature, "s"));
            return signature;
        });
    }
    std::unique_ptr<TFileSend> Started(std::function<std::string(const std::string&)> sign) {
        auto send = std::make_unique<TFileSend>(protocol, TFileSigner{std::move(sign)});
        EXPECT_EQ(send->Start(chosen_, "AB____101225_"), "");
        return send;
    }
    //! The main window's guard as the form calls it: what reached it.
    std::function<void()> Guard() {
        return [this] {
            try {
                throw;
            } catch (const Qov_Exception& e) {
                guarded.push_back(e.Message());
            }
        };
    }
    std::vector<std::string> guarded;

    testenv::DataHome home_;
    testenv::TempDir dir_{"progress"};
    testenv::FakeSystemLog log;
    std::string chosen_;
    FakeClock clock;
    protofakes::FakeProtocolHost host;
    protofakes::FakeWaitingForm waiting;
    protofakes::FakeTradeLibraryStatus library;
    TProtocol protocol{SessionContext(), host, host, waiting, library, clock};
};

TEST_F(FileSendProgress, SendsEveryPartAndTheSignatureThenGoes) {
    QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(nullptr, Started(), [] { return 0; }, Guard());
    form->show();
    EXPECT_EQ(form->windowModality(), Qt::NonModal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    ASSERT_EQ(host.sent.size(), 6u) << "five parts and the signature";
    EXPECT_EQ(host.sent.back()[3], 22);
}

TEST_F(FileSendProgress, ShowsTheShareSentAndWaitsWhileTheConnectionIsBusy) {
    std::unique_ptr<TFileSend> send = Started();
    for (int i = 0; i < 2; ++i) send->SendNext();
    std::size_t queued = TFormFileSendProgress::QueueLimit;
    QPointer<TFormFileSendProgress> form =
        new TFormFileSendProgress(nullptr, std::move(send), [&queued] { return queued; }, Guard());
    form->show();
    // Part 1 of 5000 bytes sent last: 1 x 5000 x 100 / 23000.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ProgressBar1->value() == 21; }));
    EXPECT_EQ(host.sent.size(), 2u);
    queued = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    EXPECT_EQ(host.sent.size(), 6u);
}

// The form is a label and a bar: nothing on it (Escape neither) stops the
// upload, which goes on to its signature.
TEST_F(FileSendProgress, OnlyShowsTheUploadWhichNothingOnItStops) {
    const int savedLang = std::exchange(LangRus, 0);  // the label has no English text
    std::size_t queued = TFormFileSendProgress::QueueLimit;
    QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(nullptr, Started(), [&queued] { return queued; }, Guard());
    form->show();
    EXPECT_EQ(form->Label1->text().toStdString(), "Отправка файла...");
    LangRus = savedLang;
    EXPECT_TRUE(form->findChildren<QAbstractButton*>().isEmpty());
    QTest::keyClick(form, Qt::Key_Escape);
    form->reject();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    queued = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    ASSERT_EQ(host.sent.size(), 6u) << "five parts and the signature";
    EXPECT_EQ(host.sent.back()[3], 22);
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("File s"), std::string::npos) << line;
}

// A file that cannot be signed after its parts went: the form stops and
// the failure goes to the main window's guard, which decides what the
// connection does; the form shows nothing of its own.
TEST_F(FileSendProgress, AFileThatCannotBeSignedGoesToTheMainWindowsGuard) {
    testenv::FakeMessageBoxes boxes;
    Sign keyless;
    keyless.setUserInfo("alice", "Alice", "ALFA");
    QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(
        nullptr,
        Started([&keyless](const std::string& path) {
            keyless.do_sign_file_long(path, 1);
            return Sign::getSignFileName(path, 1);
        }),
        [] { return 0; }, Guard());
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    EXPECT_EQ(guarded, std::vector<std::string>{"do_sign_file_long: rsa_private==NULL"});
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(host.sent.size(), 5u) << "the parts and no signature";
    EXPECT_EQ(std::find(log.lines.begin(), log.lines.end(), "File sent with its signature: AB____101225_report.pdf"),
              log.lines.end());
}

}  // namespace
