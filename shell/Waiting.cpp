/*
 * Shows the two modal waiting windows and the turning sign inside them. TWaitingForm blocks its
 * caller in a nested event loop, so Close has to come from something handled inside that loop;
 * meanwhile a one-second timer measures the silence and, once it is long enough, offers a button
 * that ends the wait. TPleaseWait runs no loop: its show event remembers the focused widget, and
 * Finish hides the dialog and gives the focus back.
 */
#include "shell/Waiting.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "platform/Clock.h"

namespace {

constexpr Qt::WindowFlags kNoCloseBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

}  // namespace

BusySign::BusySign(QWidget* parent) : QWidget(parent) {
    setFixedSize(66, 66);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms.
        step_ = (step_ + 1) % 12;
        update();
    });
}

void BusySign::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c(0x1F, 0x4E, 0x99);
        // Spoke step_ is faintest (40) and the one before it brightest (255), so the bright end
        // moves on by one spoke a step. At step_ 3, spoke 3 gets 40, spoke 4 gets 40 + 215 * 1 /
        // 11 = 59 and spoke 2 gets 255. Adding 12 keeps the remainder from going negative when i
        // is below step_.
        c.setAlpha(40 + 215 * ((i + 12 - step_) % 12) / 11);
        p.setPen(QPen(c, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -14), QPointF(0, -26));
        p.rotate(30);
    }
}

void BusySign::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer runs only between show and hide, so a hidden sign causes no wake-ups or repaints.
    timer_.start();
}

void BusySign::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

TWaitingForm::TWaitingForm(QWidget* parent) : THeldDlg(parent, kNoCloseBox) {
    setObjectName("WaitingForm");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(401, 83);
    ImgProc = new BusySign(this);
    ImgProc->setObjectName("ImgProc");
    ImgProc->move(12, 8);
    lblText = new QLabel("Обработка операции, пожалуйста подождите", this);
    lblText->setObjectName("lblText");
    lblText->setGeometry(88, 8, 299, 66);
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setWordWrap(true);
    QFont font = lblText->font();
    font.setPointSize(10);
    lblText->setFont(font);
    lblWhy = new QLabel(this);
    lblWhy->setObjectName("lblWhy");
    lblWhy->setGeometry(12, 80, 377, 52);
    lblWhy->setAlignment(Qt::AlignCenter);
    lblWhy->setWordWrap(true);
    lblWhy->hide();
    StopBtn = new QPushButton(this);
    StopBtn->setObjectName("StopBtn");
    // Without auto-default, Enter does not press the button by way of the dialog, so a stray key
    // does not end the wait.
    StopBtn->setAutoDefault(false);
    StopBtn->hide();
    connect(StopBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    tick_.setObjectName("WaitTimer");
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &TWaitingForm::Tick);
}

void TWaitingForm::ShowText(const QString& text) {
    // A request made from inside the nested loop must not start a second exec on the same form.
    // Its caller goes on at once, without waiting.
    if (isVisible()) return;
    lblText->setText(text);
    // The form is reused: an earlier long wait may have left the explanation, the button and the
    // taller size behind.
    lblWhy->hide();
    StopBtn->hide();
    setFixedSize(401, 83);
    shownAtMs_ = Clock().MonotonicMs();
    tick_.start();
    // Blocks here until done() is called, by Close or by StopBtn. Both pass mrCancel and the
    // result is dropped, so the caller cannot tell from ShowText which one ended the wait.
    exec();
    tick_.stop();
}

void TWaitingForm::Tick() {
    // Monotonic time keeps the count right when the system clock is changed. The seconds shown are
    // cut, not rounded: 7350 ms reads as 7.
    const int64_t silent = Clock().MonotonicMs() - shownAtMs_;
    if (!isVisible() || silent < SilentMs) return;
    // A stalled link or a busy server: the user hears how long it has been
    // and may go back to work; the answer is handled whenever it comes.
    lblWhy->setText(QString::fromStdString(Lang("Сервер не отвечает ", "The server has not answered for ") +
                                           std::to_string(silent / 1000) +
                                           Lang(" с. Запрос отправлен: его результат будет показан, когда сервер ответит.",
                                                " s. The request has been sent: its result is shown when the server answers.")));
    StopBtn->setText(QString::fromUtf8(Lang("Не ждать", "Stop waiting")));
    // The text above is renewed on every tick, but the form grows only once. The button is sized
    // after its caption is set, since centring needs its final width; it sits at 136, just under
    // lblWhy, which ends at 132.
    if (!lblWhy->isVisible()) {
        setFixedSize(401, 172);
        StopBtn->adjustSize();
        StopBtn->move((width() - StopBtn->width()) / 2, 136);
        lblWhy->show();
        StopBtn->show();
    }
}

void TWaitingForm::Close() {
    if (isVisible()) done(mrCancel);
}

TPleaseWait::TPleaseWait(QWidget* parent) : THeldDlg(parent, kNoCloseBox) {
    setObjectName("PleaseWait");
    setWindowTitle("Loading...");
    setWindowModality(Qt::ApplicationModal);
    auto* sign = new BusySign(this);
    sign->setObjectName("Animation");
    Text = new QLabel(this);
    Text->setObjectName("Text");
    Text->setAlignment(Qt::AlignCenter);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        const char* question = Lang("Отменить вход? Загрузка прервется, и терминал отключится от сервера.",
                                     "Cancel the login? The load stops and the terminal disconnects from the server.");
        if (MsgBox(question, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // The callback is optional; calling an empty std::function would throw.
        if (CancelLogin) CancelLogin();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sign, 0, Qt::AlignHCenter);
    layout->addWidget(Text);
    layout->addWidget(CancelBtn, 0, Qt::AlignHCenter);
    setFixedSize(393, 180);
    CaptionCancel();
}

void TPleaseWait::CaptionCancel() { CancelBtn->setText(QString::fromUtf8(Lang("Отменить вход", "Cancel the login"))); }

void TPleaseWait::changeEvent(QEvent* event) {
    THeldDlg::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) CaptionCancel();
}

void TPleaseWait::SetText(const QString& text) { Text->setText(text); }

void TPleaseWait::showEvent(QShowEvent* event) {
    // Focus already inside this dialog, or none at all, leaves the remembered widget as it was;
    // otherwise Finish would hand the focus to the dialog just hidden.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() != this) focusBefore_ = focus;
    // Made once for the whole run, the form speaks the language set when it
    // comes, also after the user switched it.
    CaptionCancel();
    THeldDlg::showEvent(event);
}

void TPleaseWait::Finish() {
    hide();
    // A keyboard user goes on where they were: an instrument connected with
    // Ctrl+Return keeps its window active and its grid focused.
    QWidget* focus = focusBefore_;
    // Cleared before the early return, so the next show does not inherit an old widget. The
    // QPointer is null if the widget was destroyed in the meantime, and then nothing is restored.
    focusBefore_ = nullptr;
    if (!focus || !focus->isVisible()) return;
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            // The nearest enclosing subwindow is activated before the focus is set, because
            // activation can itself move the focus to another widget.
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
            break;
        }
    focus->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
}
