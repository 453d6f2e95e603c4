/*
 * Runs a signature check over a folder and writes its results into a read-only text as they come.
 * FormActivate makes the run and queues the first Next; each Next takes one step, appends the new
 * lines and queues its successor until the step reports no more. The flag running_ ties the parts
 * together: it bars a second start, lets a queued step end quietly, and keeps focus changes during
 * a run from counting as a return.
 */
#include "documents/CheckSignForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Common.h"

namespace {

QColor ColourOf(localdocs::Colour c) {
    switch (c) {
    case localdocs::Colour::Green: return {0, 128, 0};
    case localdocs::Colour::Red: return {255, 0, 0};
    case localdocs::Colour::Black: break;
    }
    // Black shares this result with a value outside the enumeration.
    return {0, 0, 0};
}

}  // namespace

TFCheckSignPDF::TFCheckSignPDF(localdocs::CheckRun::Checker check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
    setObjectName("FCheckSignPDF");
    setWindowTitle(QStringLiteral("Проверка электронной подписи"));
    auto* top = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("Папка принятых документов"), this);
    auto* inner = new QVBoxLayout(GroupBox1);
    RichEdit1 = new QTextEdit(GroupBox1);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    RichEdit1->setFont(mono);
    inner->addWidget(RichEdit1);
    top->addWidget(GroupBox1);
    resize(760, 480);
}

TFCheckSignPDF::~TFCheckSignPDF() = default;

bool TFCheckSignPDF::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate && !running_) awayIdle_ = true;
    if (e->type() == QEvent::WindowActivate && awayIdle_) {
        awayIdle_ = false;
        FormActivate();
    }
    return QDialog::event(e);
}

void TFCheckSignPDF::closeEvent(QCloseEvent* e) {
    running_ = false;  // the queued step finds the run stopped
    run_.reset();
    QDialog::closeEvent(e);
}

int TFCheckSignPDF::ShowModal() {
    // The activation that showing brings is this run's, not a return.
    awayIdle_ = false;
    // exec() does not return until the window closes, so the start is queued first and fires
    // inside its event loop.
    QTimer::singleShot(0, this, &TFCheckSignPDF::FormActivate);
    return exec();
}

void TFCheckSignPDF::FormActivate() {
    if (running_) return;
    RichEdit1->clear();
    shown_ = 0;
    run_ = std::make_unique<localdocs::CheckRun>(DocumentFolder, localdocs::AllFiles(DocumentFolder));
    // Set before the message box below, whose taking of the focus would otherwise set awayIdle_
    // and start another run when it closes.
    running_ = true;
    if (run_->Empty()) {
        AppMsgBox(run_->EmptyText(), "Сообщение", MB_OK);
    }
    QTimer::singleShot(0, this, &TFCheckSignPDF::Next);
}

void TFCheckSignPDF::Next() {
    if (!running_ || !run_) return;
    const bool more = run_->Step(check_);
    // The run may have been stopped while a check waited for its certificate.
    if (!running_ || !run_) return;
    GroupBox1->setTitle(QString::fromStdString(run_->Caption().empty() ? DocumentFolder : run_->Caption()));
    // shown_ carries over between steps: with 3 lines written and 5 in the run, only indexes 3 and
    // 4 are added.
    for (const auto& lines = run_->Lines(); shown_ < lines.size(); ++shown_) Show(lines[shown_]);
    if (more) return QTimer::singleShot(0, this, &TFCheckSignPDF::Next);
    running_ = false;
}

void TFCheckSignPDF::Show(const localdocs::ReportLine& line) {
    QTextCharFormat format;
    format.setForeground(ColourOf(line.colour));
    format.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    // The break goes before a line, not after it, so the text neither starts nor ends with an
    // empty paragraph of its own.
    if (!RichEdit1->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(line.text), format);
}
