/*
 * Lists the documents of one local folder and opens the chosen one, adding a page of checked
 * signatures to a signed PDF. Date and type select the folder in ListRefresh, which stores it in
 * DocumentFolder; viewing and signature checking then work from that field. After a signed PDF is
 * viewed, pendingSign_ holds its path and keeps the window disabled and open until AskCountersign
 * takes it. Repeated showings share the one window, and their waiting loops in waits_ end when it
 * hides or is destroyed.
 */
#include "documents/LocalDocumentsForm.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/Common.h"
#include "core/Folders.h"
#include "documents/CheckSignForm.h"
#include "documents/DocumentPane.h"
#include "documents/SignedCopy.h"
#include "documents/model/ServerFiles.h"
#include "ui/QtText.h"

TFIncomingDocPDF::TFIncomingDocPDF(ILocalDocumentsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Window), host_(host) {
    setObjectName("FIncomingDocPDF");
    setWindowTitle(QStringLiteral("Документы на локальном компьютере"));
    auto* top = new QHBoxLayout(this);
    const DocumentPane pane = MakeDocumentPane(*this);
    MainGroupBox = pane.box;
    FileMonthCalendar = pane.calendar;
    ListBoxFilesNames = pane.list;
    EditRepName = pane.description;
    top->addWidget(MainGroupBox, 1);

    auto* right = new QVBoxLayout;
    auto* types = new QGroupBox(QStringLiteral("Тип"), this);
    auto* typeLayout = new QVBoxLayout(types);
    const char* names[] = {"Отчеты", "Общие"};
    for (int i = 0; i < 2; ++i) {
        RadioType[i] = new QRadioButton(QString::fromUtf8(names[i]), types);
        typeLayout->addWidget(RadioType[i]);
        connect(RadioType[i], &QRadioButton::clicked, this, &TFIncomingDocPDF::ListRefresh);
    }
    // setChecked does not emit clicked, so this default lists nothing yet; the first listing comes
    // from Prepare.
    RadioType[localdocs::Reports]->setChecked(true);
    BitBtnView = new QPushButton(QStringLiteral("Просмотр / печать"), this);
    BitBtnView->setObjectName("BitBtnView");
    BitBtnCheckSigns = new QPushButton(QStringLiteral("Проверить подписи"), this);
    BitBtnCheckSigns->setObjectName("BitBtnCheckSigns");
    right->addWidget(types);
    right->addWidget(BitBtnView);
    right->addWidget(BitBtnCheckSigns);
    right->addStretch();
    top->addLayout(right);

    signTimer_ = new QTimer(this);
    signTimer_->setSingleShot(true);
    connect(signTimer_, &QTimer::timeout, this, &TFIncomingDocPDF::AskCountersign);
    connect(FileMonthCalendar, &QCalendarWidget::clicked, this, &TFIncomingDocPDF::ListRefresh);
    connect(ListBoxFilesNames, &QListWidget::currentRowChanged, this, &TFIncomingDocPDF::ListBoxFilesNamesClick);
    // The row's click handler runs first so that the description and the View button match the
    // entry about to be opened.
    connect(ListBoxFilesNames, &QListWidget::itemDoubleClicked, this, [this] {
        ListBoxFilesNamesClick();
        BitBtnViewClick();
    });
    connect(BitBtnView, &QPushButton::clicked, this, &TFIncomingDocPDF::BitBtnViewClick);
    connect(BitBtnCheckSigns, &QPushButton::clicked, this, &TFIncomingDocPDF::BitBtnCheckSignsClick);
    resize(720, 520);
}

TFIncomingDocPDF::~TFIncomingDocPDF() {
    // The loops are ended here as well as in hideEvent, because once the base destructor hides the
    // window this class's hideEvent is no longer called. ShowDocuments then finds its QPointer
    // null and leaves without touching waits_.
    for (QEventLoop* wait : waits_) wait->quit();
    // The check form's callback captures this window and uses host_, so the form is deleted while
    // both are still there.
    delete checkForm_;
}

TFCheckSignPDF* TFIncomingDocPDF::CheckForm() const { return checkForm_; }

int TFIncomingDocPDF::Type() const { return RadioType[localdocs::Common]->isChecked() ? localdocs::Common : localdocs::Reports; }

std::string TFIncomingDocPDF::Selected() const {
    const QListWidgetItem* item = ListBoxFilesNames->currentItem();
    return item ? item->text().toStdString() : std::string();
}

int TFIncomingDocPDF::ShowDocuments(bool fromServer, std::chrono::year_month_day date, bool common) {
    Prepare(fromServer, date, common);
    if (!isVisible()) return exec();
    // Shown already (a download's question answered while the window is
    // up): this showing lists what it asks for and, like any showing,
    // returns the window's result once it is closed. The window cannot run
    // a second modal loop of its own; this one only waits. The window may
    // be freed meanwhile (the session ends): nothing of it is touched then.
    raise();
    QEventLoop wait;
    waits_.push_back(&wait);
    const QPointer<TFIncomingDocPDF> alive(this);
    wait.exec(QEventLoop::DialogExec);
    if (!alive) return QDialog::Rejected;
    // The loop lives on this call's stack, so its pointer has to leave waits_ before the function
    // returns; otherwise a later hide would call quit on a dead object.
    std::erase(waits_, &wait);
    return result();
}

void TFIncomingDocPDF::hideEvent(QHideEvent* e) {
    // Ends the waits of all repeated showings at once, however the window came to be hidden.
    for (QEventLoop* wait : waits_) wait->quit();
    QDialog::hideEvent(e);
}

// Without fromServer just the date is reset, to today; the type stays as the user last left it,
// since the window is reused between showings.
void TFIncomingDocPDF::Prepare(bool fromServer, std::chrono::year_month_day date, bool common) {
    if (fromServer) {
        FileMonthCalendar->setSelectedDate(DateOf(date));
        RadioType[common ? localdocs::Common : localdocs::Reports]->setChecked(true);
    } else {
        FileMonthCalendar->setSelectedDate(QDate::currentDate());
    }
    // View has to be disabled here because ListRefresh blocks the list's signals while clearing
    // and leaves this button as it was.
    BitBtnView->setEnabled(false);
    ListRefresh();
}

void TFIncomingDocPDF::ListRefresh() {
    {
        // Emptying the list is no choice of an entry: View and the
        // description stay as they are.
        const QSignalBlocker quiet(ListBoxFilesNames);
        ListBoxFilesNames->clear();
    }
    // Disabled until the new folder has been read, so a failure on the way cannot leave the button
    // enabled for the previous listing.
    BitBtnCheckSigns->setEnabled(false);
    const localdocs::Listing listing =
        localdocs::ListingOf(Type(), Ymd(FileMonthCalendar->selectedDate()), DataFolderPath(DF_IncomingPDF),
                             DataFolderPath(DF_CommonFiles));
    MainGroupBox->setTitle(Q(listing.caption));
    FileMonthCalendar->setVisible(listing.dated);
    // From here on View and the signature check refer to the new folder, in step with the names
    // added below.
    DocumentFolder = listing.folder;
    const std::vector<std::string> names = localdocs::ListedNames(DocumentFolder);
    for (const std::string& name : names) ListBoxFilesNames->addItem(Q(name));
    BitBtnCheckSigns->setEnabled(!names.empty() && Type() == localdocs::Reports);
}

void TFIncomingDocPDF::ListBoxFilesNamesClick() {
    const std::string name = Selected();
    BitBtnView->setEnabled(!name.empty());
    if (name.empty()) return EditRepName->clear();
    EditRepName->setText(Q(serverfiles::ReportDescText(name)));
}

// The pending test matters for calls that do not come through the disabled button: a second view
// would overwrite pendingSign_ and lose the first document's question.
void TFIncomingDocPDF::BitBtnViewClick() {
    const std::string name = Selected();
    if (name.empty() || CountersignPending()) return;
    View(name);
}

void TFIncomingDocPDF::View(const std::string& name) {
    // Folder and name are joined as they are, so DocumentFolder has to end with a separator.
    const std::string path = DocumentFolder + name;
    if (!localdocs::IsPdfName(name)) return host_.OpenFile(path);
    const std::vector<localdocs::SignatureBlock> blocks = localdocs::ReadSignatures(path);
    // A PDF without signatures opens as the original file; the copy is made just for signed ones,
    // and the original is left for countersigning.
    if (blocks.empty()) return host_.OpenFile(path);
    const std::string copy = localdocs::SignedCopyPath(DataFolderPath(DF_SignedPDF), name);
    localdocs::WriteSignedCopy(
        path, blocks, [this](const std::string& p, int n) { return host_.CheckSignature(p, n); }, copy);
    host_.OpenFile(copy);
    // The early return above guarantees at least one block. With blocks 1 and 2 the last number is
    // 2 and no question follows; with block 1 alone the question depends on OffersCountersign.
    const bool countersigned = blocks.back().number == 2;
    if (countersigned || !localdocs::OffersCountersign(name)) return;
    // The viewer comes up first; the question follows while the window waits.
    pendingSign_ = path;
    // The window is disabled while the event loop keeps running, so the timer can fire and other
    // events are served during the pause.
    setEnabled(false);
    signTimer_->start(CountersignDelayMs);
}

// Can also be called before the timer fires, so it stops the timer first. The path is moved out
// and pendingSign_ cleared before the message box opens, which lets the window close again and
// makes a repeated call return at the empty path.
void TFIncomingDocPDF::AskCountersign() {
    signTimer_->stop();
    const std::string path = pendingSign_;
    pendingSign_.clear();
    setEnabled(true);
    if (path.empty()) return;
    if (MsgBox(localdocs::CountersignQuestion(), {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    host_.Countersign(path);
}

void TFIncomingDocPDF::closeEvent(QCloseEvent* e) {
    // The pause before the question holds the window: the question always
    // follows the view, and the window (which may go on close) is still
    // there to ask it.
    if (CountersignPending()) return e->ignore();
    QDialog::closeEvent(e);
}

void TFIncomingDocPDF::BitBtnCheckSignsClick() {
    // The form is made once and reused, so SetFolder must run before each showing to bring it to
    // the folder now listed.
    if (!checkForm_)
        checkForm_ = new TFCheckSignPDF([this](const std::string& p, int n) { return host_.CheckSignature(p, n); }, this);
    checkForm_->SetFolder(DocumentFolder);
    checkForm_->ShowModal();
}
