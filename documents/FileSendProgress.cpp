/*
 * Feeds a running upload to the connection from the event loop and shows its percentage until it
 * ends. The constructor starts timer_, its ticks enter Step, and Step takes parts from send_ while
 * queued_ reports room. The end of the file and an exception both lead through Finish, which
 * schedules the form's deletion.
 */
#include "documents/FileSendProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/FileSend.h"

TFormFileSendProgress::TFormFileSendProgress(QWidget* parent, std::unique_ptr<TFileSend> send,
                                             std::function<std::size_t()> queued, std::function<void()> failed)
    : TDlg(parent, Frame::None), send_(std::move(send)), queued_(std::move(queued)), failed_(std::move(failed)) {
    setObjectName("FormFileSendProgress");
    setWindowTitle(QString::fromUtf8(Lang("Отправка файла", "Sending a file")));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QString::fromUtf8("Отправка файла..."), this);
    Label1->setObjectName("Label1");
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMinimumWidth(320);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    // Interval 0 fires when the event loop has no other events waiting, so sending needs no
    // thread.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &TFormFileSendProgress::Step);
    timer_.start();
}

TFormFileSendProgress::~TFormFileSendProgress() = default;

void TFormFileSendProgress::Step() {
    try {
        // A few parts a turn while the connection takes them; the loop
        // runs between turns, so the main window stays live.
        for (int n = 0; n < 16 && queued_() < QueueLimit; ++n) {
            if (!send_->SendNext()) return Finish();
        }
        ProgressBar1->setValue(send_->Percent());
    } catch (...) {
        send_->Stop();
        Finish();
        // Called last but still inside the catch block, so the current exception can be rethrown
        // from it; the deletion Finish asked for waits for the event loop.
        failed_();
    }
}

void TFormFileSendProgress::Finish() {
    timer_.stop();
    ProgressBar1->setValue(send_->Percent());
    hide();
    deleteLater();
}

void TFormFileSendProgress::reject() {
    // Escape does not stop the upload: the form goes when the file has gone.
}
