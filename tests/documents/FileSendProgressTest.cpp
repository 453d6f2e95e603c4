// The progress form of a file sent to the server: it sends the parts from
// the event loop while the connection takes them, shows how far it got,
// and Cancel stops it before the signature.
#include "documents/FileSendProgress.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

#include "core/Folders.h"
#include "core/SessionContext.h"
#include "net/FileSend.h"
#include "net/IoFile.h"
#include "net/Protocol.h"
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
        auto send = std::make_unique<TFileSend>(
            protocol, TFileSigner{[] { return true; }, [](const std::string& path) {
                                      std::string signature = getFolderOfPath(path) + "sign_1_x";
                                      EXPECT_TRUE(WriteFileAtomically(signature, "s"));
                                      return signature;
                                  }});
        EXPECT_EQ(send->Start(chosen_, "AB____101225_"), "");
        return send;
    }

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
    QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(nullptr, Started(), [] { return 0; });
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
        new TFormFileSendProgress(nullptr, std::move(send), [&queued] { return queued; });
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ProgressBar1->value() == 43; }));
    EXPECT_EQ(host.sent.size(), 2u);
    queued = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    EXPECT_EQ(host.sent.size(), 6u);
}

TEST_F(FileSendProgress, CancelStopsBeforeTheSignature) {
    std::size_t queued = TFormFileSendProgress::QueueLimit;
    QPointer<TFormFileSendProgress> form = new TFormFileSendProgress(nullptr, Started(), [&queued] { return queued; });
    form->show();
    form->CancelButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }));
    EXPECT_TRUE(host.sent.empty());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "File sending cancelled: AB____101225_report.pdf"),
              log.lines.end());
}

}  // namespace
