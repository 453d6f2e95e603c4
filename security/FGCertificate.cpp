/*
 * Turns an asynchronous server answer into a blocking call: the request goes out, a nested event
 * loop runs, and the result is read from the shared key state once the loop ends. Whether the
 * answer or the timer ended it, the same field is returned.
 */
#include "security/FGCertificate.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Str.h"
#include "net/CertificateLetters.h"

TFGCertificate::TFGCertificate(TProtocol& protocol, KeyState& keys, QWidget* parent)
    : TDlg(parent, Frame::None, Qt::FramelessWindowHint | Qt::Dialog), protocol_(protocol), keys_(keys) {
    setObjectName("FGCertificate");
    setFixedSize(120, 37);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Label1 = new QLabel("Проверка...");
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label1->setFont(bold);
    Label1->setStyleSheet("color: navy");
    layout->addWidget(Label1);
    TimerTimeout = new QTimer(this);
    TimerTimeout->setObjectName("TimerTimeout");
    TimerTimeout->setInterval(1000);
    connect(TimerTimeout, &QTimer::timeout, this, [this] {
        // Ticks while the form is hidden are not counted. Ticks one to five pass and the sixth,
        // after about six seconds, cancels.
        if (isVisible() && ++ticks_ > 5) done(mrCancel);
    });
}

std::string TFGCertificate::Request(const std::string& nick, const std::string& signTime) {
    GetCert(protocol_, keys_, nick, signTime);
    Label1->setText(Lang("Проверка..", "Check.."));
    ticks_ = 0;
    TimerTimeout->start();
    // The answer is handled inside the wait and closes it.
    const QPointer<TFGCertificate> self(this);
    exec();
    // The form may be destroyed during the nested loop; no member can be touched then.
    if (!self) return {};
    TimerTimeout->stop();
    return keys_.AnsweredCertificate;
}

void TFGCertificate::CloseIfShown() {
    if (isVisible()) done(mrOk);
}
