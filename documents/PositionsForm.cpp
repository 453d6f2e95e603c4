#include "documents/PositionsForm.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "ui/QtText.h"

//! The grid's rows: number, status (hidden), trade account, instrument or
//! money, current and new incoming value, all in black text.
class TPositionsTable final : public QAbstractTableModel {
public:
    explicit TPositionsTable(const positions::TPositionsModel& model, QObject* parent)
        : QAbstractTableModel(parent), model_(model) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : model_.RowCount(); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= model_.RowCount()) return {};
        const positions::TRow& row = model_.Row(index.row());
        // A row whose values differ is given the red font first, but every
        // cell's text is drawn in black after it.
        if (role == Qt::ForegroundRole) return QColor(Qt::black);
        if (role == Qt::TextAlignmentRole && index.column() >= 4)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 0: return index.row() + 1;
        case 1: return QString(QChar(row.status));
        case 2: return Q(row.account);
        case 3: return Q(row.instrument);
        case 4: return Q(row.current);
        case 5: return Q(row.next);
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case 0: return QStringLiteral("№");
        case 2: return Q(Str(68));
        case 3: return Q(Str(54));
        case 4: return Q(Str(260));
        case 5: return Q(Str(256));
        default: return {};
        }
    }

    //! Rows came or went.
    void Refresh() {
        beginResetModel();
        endResetModel();
    }
    //! Rows changed in place.
    void Changed() {
        if (model_.RowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(model_.RowCount() - 1, 5));
    }
    void RowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 5)); }

private:
    const positions::TPositionsModel& model_;
};

TfXMLPos::TfXMLPos(QWidget* parent)
    : QDialog(parent), context_(SessionContext()), model_(context_),
      previousWatch_(InstallPart(&TSessionParts::PositionWatch, static_cast<IPositionWatch*>(this), context_)) {
    setObjectName("fXMLPos");
    setWindowTitle(Q(Str(259)));
    resize(580, 860);

    BitBtn1_ = new QPushButton(this);
    BitBtn1_->setObjectName("BitBtn1");
    BitBtn1_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    BitBtn1_->setToolTip(Q(Str(258)));
    eFilePath_ = new QLineEdit(this);
    eFilePath_->setObjectName("eFilePath");
    eFilePath_->setVisible(false);

    table_ = new TPositionsTable(model_, this);
    sgPos_ = new QTableView(this);
    sgPos_->setObjectName("sgPos");
    sgPos_->setModel(table_);
    sgPos_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPos_->setSelectionMode(QAbstractItemView::SingleSelection);
    sgPos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPos_->verticalHeader()->setVisible(false);
    sgPos_->verticalHeader()->setDefaultSectionSize(20);
    sgPos_->horizontalHeader()->setSectionsMovable(true);
    sgPos_->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {50, 0, 150, 150, 100, 100};
    for (int c = 0; c < 6; ++c) sgPos_->setColumnWidth(c, widths[c]);
    sgPos_->setColumnHidden(1, true);
    QPalette selection = sgPos_->palette();
    selection.setColor(QPalette::Highlight, QColor(0xB6, 0xCA, 0xEA));
    selection.setColor(QPalette::HighlightedText, Qt::black);
    sgPos_->setPalette(selection);
    sgPos_->setMinimumSize(555, 400);

    LogMemo_ = new QPlainTextEdit(this);
    LogMemo_->setObjectName("LogMemo");
    LogMemo_->setReadOnly(true);
    LogMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    LogMemo_->setFixedHeight(200);

    bbLoad_ = new QPushButton(Q(Str(257)), this);
    bbLoad_->setObjectName("bbLoad");
    bbCancel_ = new QPushButton(Q(Str(731)), this);
    bbCancel_->setObjectName("bbCancel");
    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName("StatusBar1");
    StatusBar1_->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(BitBtn1_);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbLoad_);
    buttons->addWidget(bbCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(sgPos_, 1);
    layout->addWidget(LogMemo_);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1_);

    sgPos_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sgPos_, &QWidget::customContextMenuRequested, this, &TfXMLPos::ShowMenu);
    connect(sgPos_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) { EditRow(at.row()); });

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(RowPauseMs);
    connect(pause_, &QTimer::timeout, this, &TfXMLPos::NextRow);
    steps_ = new QTimer(this);
    steps_->setInterval(0);
    connect(steps_, &QTimer::timeout, this, &TfXMLPos::MatchSome);
    connect(&reader_, &QFutureWatcher<positions::TParsed>::finished, this, &TfXMLPos::Parsed);
    connect(BitBtn1_, &QPushButton::clicked, this, &TfXMLPos::BitBtn1Click);
    connect(bbLoad_, &QPushButton::clicked, this, &TfXMLPos::bbLoadClick);
    // During a load the button stops it; otherwise it closes the window.
    connect(bbCancel_, &QPushButton::clicked, this, [this] {
        if (loading_)
            EndLoad();
        else
            reject();
    });

    chooser_ = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, Q(Str(258)), QString(), QStringLiteral("XML files (*.xml)"));
    };
    ResetView();
}

TfXMLPos::~TfXMLPos() {
    StopRead();
    if (loading_) EndLoad();
    InstallPart(&TSessionParts::PositionWatch, previousWatch_, context_);
}

void TfXMLPos::ResetView() {
    eFilePath_->clear();
    model_.Clear();
    table_->Refresh();
    bbLoad_->setEnabled(false);
}

void TfXMLPos::BitBtn1Click() {
    SetStatus({});
    const QString path = chooser_ ? chooser_(this) : QString();
    if (path.isEmpty()) {
        reject();
        return;
    }
    ReadFile(path);
}

bool TfXMLPos::Reading() const { return reading_; }

void TfXMLPos::ReadFile(const QString& path) {
    if (reading_ || loading_) return;
    ResetView();
    path_ = path;
    reading_ = true;
    SetBusy(true);
    SetStatus(QStringLiteral("Загрузка XML файла"));
    // The disk and the parser work away from the UI thread; the result
    // comes back to it through the watcher.
    reader_.setFuture(QtConcurrent::run([file = path.toStdString()] { return positions::ReadFile(file); }));
}

void TfXMLPos::Parsed() {
    // The result of a read stopped meanwhile is dropped.
    if (!reading_) return;
    parsed_ = reader_.result();
    if (parsed_.state != positions::TFileState::Read) {
        const std::string message = positions::FileMessage(parsed_.state, path_.toStdString());
        EndRead();
        MsgBox(message, "", MB_ICONERROR);
        return;
    }
    eFilePath_->setText(path_);
    nextStep_ = 0;
    steps_->start();
}

void TfXMLPos::MatchSome() {
    try {
        for (int n = 0; n < StepsPerTurn && nextStep_ < parsed_.steps.size(); ++n) {
            const positions::TStep& step = parsed_.steps[nextStep_++];
            if (!step.entry) {
                // An error of the file is a box of its own, and the reading
                // goes on after it; the box's loop must not run the next
                // steps under it.
                steps_->stop();
                table_->Refresh();
                MsgBox(step.message, "", MB_ICONERROR);
                if (reading_) steps_->start();
                return;
            }
            if (const std::optional<std::string> line = model_.AddEntry(*step.entry)) {
                AddLog(*line);
            }
        }
    } catch (const std::exception& e) {
        // The reading ends at this entry: what was listed stays, the status
        // keeps its text and Load stays off, as the reading never came to
        // its end; the failure goes to the application's display, as it
        // would have left the command that began the reading.
        table_->Refresh();
        StopSteps();
        BitBtn1_->setEnabled(true);
        Q_EMIT ReadDone();
        ShowException(e);
        return;
    }
    table_->Refresh();
    if (nextStep_ >= parsed_.steps.size()) EndRead();
}

void TfXMLPos::StopSteps() {
    reading_ = false;
    steps_->stop();
    parsed_ = {};
}

void TfXMLPos::EndRead() {
    StopSteps();
    SetStatus({});
    SetBusy(false);
    Q_EMIT ReadDone();
}

void TfXMLPos::StopRead() {
    // A parse under way finishes on its own; its result is dropped.
    if (reading_) EndRead();
}

void TfXMLPos::closeEvent(QCloseEvent* event) {
    StopRead();
    QDialog::closeEvent(event);
}

void TfXMLPos::done(int result) {
    StopRead();
    if (loading_) EndLoad();
    QDialog::done(result);
}

void TfXMLPos::SetBusy(bool busy) {
    BitBtn1_->setEnabled(!busy);
    bbLoad_->setEnabled(!busy && model_.CanLoad());
}

void TfXMLPos::bbLoadClick() {
    if (reading_ || loading_ || !model_.CanLoad()) return;
    // The hourglass from the checks to the end of the load.
    SetWaitCursor();
    positions::TCheck check = positions::TCheck::Passed;
    try {
        check = model_.CheckSums();
    } catch (const std::exception& e) {
        // The hourglass must not outlive the failed check.
        SetNormalCursor();
        ShowException(e);
        return;
    }
    if (check != positions::TCheck::Passed) {
        MsgBox(positions::TPositionsModel::CheckMessage(check), "");
        SetNormalCursor();
        SetStatus(QStringLiteral("Загрузка позиций завершена"));
        Q_EMIT LoadDone();
        return;
    }
    loading_ = true;
    cursor_ = {};
    SetBusy(true);
    NextRow();
}

void TfXMLPos::NextRow() {
    if (!loading_) return;
    const std::optional<int> row = model_.NextLoadRow(cursor_);
    if (!row) {
        EndLoad();
        return;
    }
    sgPos_->selectRow(*row);
    bool sent = false;
    try {
        // A late answer reaches neither a closed window nor a later load.
        sent = model_.SendRow(*row, [self = QPointer<TfXMLPos>(this), load = load_, r = *row](auto) {
            if (self) self->RowAnswered(load, r);
        });
    } catch (const std::exception& e) {
        // The load runs in the event loop's turns, past the command that
        // began it: a failure ends it here and goes to the application's
        // display.
        EndLoad();
        ShowException(e);
        return;
    }
    if (!sent) AfterRow(*row);
}

void TfXMLPos::RowAnswered(unsigned load, int row) {
    // A refused row keeps its status (a later load sends it again); the
    // refusal itself is told by the request's own answer handling.
    if (load != load_ || !loading_) return;
    AfterRow(row);
}

void TfXMLPos::AfterRow(int row) {
    if (const std::optional<std::string> progress = model_.Progress(cursor_, row)) SetStatus(Q(*progress));
    pause_->start();
}

void TfXMLPos::EndLoad() {
    loading_ = false;
    ++load_;
    pause_->stop();
    SetBusy(false);
    SetNormalCursor();
    SetStatus(QStringLiteral("Загрузка позиций завершена"));
    Q_EMIT LoadDone();
}

void TfXMLPos::EditRow(int row) {
    if (reading_ || loading_ || row < 0 || row >= model_.RowCount()) return;
    try {
        model_.EditRow(row);
    } catch (const std::exception& e) {
        ShowException(e);
    }
    table_->Changed();
}

void TfXMLPos::ShowMenu(const QPoint& at) {
    // Over a cell of a row, right of the row's number, that shows a text.
    const QModelIndex index = sgPos_->indexAt(at);
    if (!index.isValid() || index.column() < 1 || index.data().toString().isEmpty() || reading_ || loading_) return;
    sgPos_->selectRow(index.row());
    QMenu menu(this);
    QAction* properties = menu.addAction(QStringLiteral("Свойства"));
    properties->setObjectName("miPropPos");
    if (menu.exec(sgPos_->viewport()->mapToGlobal(at)) == properties) EditRow(index.row());
}

void TfXMLPos::PositionRead(const TPosAcc& position) {
    if (!isVisible()) return;
    SetWaitCursor();
    for (int row : model_.UpdateAccount(position)) table_->RowChanged(row);
    SetNormalCursor();
}

void TfXMLPos::AddLog(const std::string& line) { LogMemo_->appendPlainText(Q(line)); }

void TfXMLPos::SetStatus(const QString& text) { StatusBar1_->showMessage(text); }

QString TfXMLPos::LogText() const { return LogMemo_->toPlainText(); }

QString TfXMLPos::StatusText() const { return StatusBar1_->currentMessage(); }
