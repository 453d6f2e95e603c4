#include "shell/LogWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/ProtocolLog.h"
#include "shell/ShellSeams.h"
#include "ui/Captions.h"

namespace {

QPushButton* MakeButton(const char* name, const char* text) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

void PrintLogLines(QPrinter& printer, const QStringList& lines, const QFont& font) {
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception("Printing failed");
    painter.setFont(font);
    const int pageHeight = painter.viewport().height();
    const int middle = painter.viewport().width() / 2;
    const int pointSize = font.pointSize() > 0 ? font.pointSize() : 10;
    const int step = pointSize * printer.resolution() / 96 * 5 / 3;
    int y = 0, page = 1;
    // Every page carries its heading, not only the first.
    auto heading = [&] {
        const QString text = QString("Page %1").arg(page);
        const int width = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(QRect(middle - width, 0, width, step), Qt::AlignRight, text);
        y += step;
    };
    for (const QString& line : lines) {
        if (y == 0) heading();
        if (y + step > pageHeight) {
            printer.newPage();
            ++page;
            y = 0;
            heading();
        }
        painter.drawText(QRect(0, y, painter.viewport().width(), step), Qt::AlignLeft, line);
        y += step;
    }
    painter.end();
}

TLogWindowBase::TLogWindowBase(QWidget* parent) : QWidget(parent) {
    Log = new QPlainTextEdit(this);
    Log->setObjectName("Log");
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    ControlPanel = new QFrame(this);
    ControlPanel->setObjectName("ControlPanel");
    auto* row = new QHBoxLayout(ControlPanel);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Log);
    layout->addWidget(ControlPanel);
    BtnSave = MakeButton("BtnSave", "Save");
    BtnPrint = MakeButton("BtnPrint", "Print");
    BtnClose = MakeButton("BtnClose", "Close");
    connect(BtnSave, &QPushButton::clicked, this, &TLogWindowBase::BtnSaveClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TLogWindowBase::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    KeepCaptionsInLanguage(*this);
    resize(560, 360);
}

void TLogWindowBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        BtnClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLogWindowBase::AddToPanel(QWidget* widget) {
    auto* row = static_cast<QHBoxLayout*>(ControlPanel->layout());
    row->insertWidget(row->count() - 1, widget);
}

QStringList TLogWindowBase::Lines() const {
    QStringList lines;
    for (QTextBlock b = Log->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();
    return lines;
}

void TLogWindowBase::BtnSaveClick() {
    const QString file = Seams().saveFile(this, "Save", "", DialogFilter("Text files|*.txt|All files|*.*"));
    if (file.isEmpty()) return;
    QString name = file;
    if (QFileInfo(name).suffix().isEmpty()) name += ".txt";
    // A log the user believes saved must be on disk: a file that cannot be
    // opened or written to the end is told.
    QFile out(name);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QString& line : Lines()) {
        if (!written) break;
        const QByteArray bytes = (line + "\r\n").toUtf8();
        written = out.write(bytes) == bytes.size();
    }
    if (written) written = out.flush();
    out.close();
    if (!written) MsgBox(Lang("Не удалось записать файл ", "Cannot write ") + name.toStdString());
}

void TLogWindowBase::BtnPrintClick() {
    const QStringList lines = Lines();
    const std::string question = "Print message log (" + std::to_string(lines.size()) + " lines)?";
    if (AppMsgBox(question, "System log", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    QPrinter printer;
    if (!Seams().print(this, printer)) return;
    printer.setDocName("Orlune Client log");
    PrintLogLines(printer, lines, Log->font());
}

TLogWnd::TLogWnd(QWidget* owner, QMdiArea* area)
    : TLogWindowBase(owner), owner_(owner), area_(area) {
    setObjectName("LogWnd");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle("System log");
    AlwaysOnTop = new QCheckBox("Always on the top");
    AlwaysOnTop->setObjectName("AlwaysOnTop");
    AlwaysOnTop->setChecked(true);
    BtnClear = MakeButton("BtnClear", "Clear");
    AddToPanel(AlwaysOnTop);
    AddToPanel(BtnClear);
    AddToPanel(BtnSave);
    AddToPanel(BtnPrint);
    AddToPanel(BtnClose);
    Log->setReadOnly(false);
    connect(AlwaysOnTop, &QCheckBox::clicked, this, &TLogWnd::AlwaysOnTopClick);
    connect(BtnClear, &QPushButton::clicked, this, &TLogWnd::BtnClearClick);
    disconnect(BtnClose, nullptr, this, nullptr);
    connect(BtnClose, &QPushButton::clicked, this, &TLogWnd::BtnCloseClick);
}

void TLogWnd::AddLine(const std::string& line) { Log->appendPlainText(QString::fromStdString(line)); }

void TLogWnd::AlwaysOnTopClick() {
    const bool visible = frame_ ? frame_->isVisible() : isVisible();
    if (AlwaysOnTop->isChecked()) {
        if (!frame_) return;
        QMdiSubWindow* frame = frame_;
        frame_ = nullptr;
        frame->setWidget(nullptr);
        frame->deleteLater();
        setParent(owner_, Qt::Window | Qt::WindowStaysOnTopHint);
    } else {
        if (frame_ || !area_) return;
        hide();
        frame_ = area_->addSubWindow(this);
        frame_->setObjectName("LogWndChild");
        frame_->setWindowTitle("System log");
    }
    if (visible) ShowWindow();
}

void TLogWnd::ShowWindow() {
    if (frame_) {
        show();
        frame_->showNormal();
        area_->setActiveSubWindow(frame_);
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TLogWnd::BtnClearClick() {
    if (AppMsgBox("Delete all messages?", "System log", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        Log->clear();
}

void TLogWnd::BtnCloseClick() {
    if (frame_)
        frame_->showMinimized();
    else
        hide();
}

void TLogWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    BtnCloseClick();
}

TLog2Wnd::TLog2Wnd(QWidget* owner, std::string dataDir, std::string protocolPath)
    : TLogWindowBase(owner), dataDir_(std::move(dataDir)), protocolPath_(std::move(protocolPath)) {
    setObjectName("Log2Wnd");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle("Log2Wnd");
    Log->setReadOnly(true);
    Label1 = new QLabel("Code:");
    Label1->setObjectName("Label1");
    Text = new QLineEdit;
    Text->setObjectName("Text");
    Text->setEchoMode(QLineEdit::Password);
    Text->setFixedWidth(90);
    Label2 = new QLabel("Date:");
    Label2->setObjectName("Label2");
    Date = new QLineEdit;
    Date->setObjectName("Date");
    Date->setFixedWidth(80);
    BtnLoad = MakeButton("BtnLoad", "Load");
    BtnLoad->setDefault(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Text, Label2, Date, BtnLoad, BtnSave, BtnPrint, BtnClose})
        AddToPanel(w);
    Text->setFixedWidth(90);
    Date->setFixedWidth(80);
    connect(BtnLoad, &QPushButton::clicked, this, &TLog2Wnd::BtnLoadClick);
    connect(Text, &QLineEdit::returnPressed, this, &TLog2Wnd::BtnLoadClick);
    connect(Date, &QLineEdit::returnPressed, this, &TLog2Wnd::BtnLoadClick);
    // FormCreate: today's date, as the day to load.
    const LocalTime now = Clock().Now();
    Date->setText(QString::asprintf("%02d/%02d/%02d", now.day, now.month, now.year % 100));
}

void TLog2Wnd::showEvent(QShowEvent* event) {
    Text->clear();
    Text->setFocus();
    TLogWindowBase::showEvent(event);
}

void TLog2Wnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void TLog2Wnd::Show(const std::vector<std::string>& lines) {
    QStringList text;
    for (const auto& line : lines) text << QString::fromStdString(line);
    Log->setPlainText(text.join('\n'));
}

void TLog2Wnd::BtnLoadClick() {
    Log->clear();
    const std::string code = Text->text().toStdString();
    const std::string date = Date->text().toStdString();
    std::vector<std::string> lines;
    std::string error;
    bool ok = true;
    if (code == SystemLogCode)
        ok = LoadSystemLog(dataDir_, date, lines, error);
    else if (code == ProtocolLogCode)
        ok = LoadProtocol(protocolPath_, date, lines, error);
    else
        return;
    if (!ok) {
        MsgBox(error);
        return;
    }
    Show(lines);
}
