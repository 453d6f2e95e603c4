#include "documents/ServerFilesForm.h"

#include <QCalendarWidget>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Common.h"
#include "core/Str.h"
#include "documents/DocumentPane.h"
#include "documents/model/ServerFiles.h"
#include "ui/QtText.h"

TFServerFilesPDF::TFServerFilesPDF(IServerFilesHost& host, QWidget* parent)
    : QDialog(parent, Qt::Window), host_(host) {
    setObjectName("FServerFilesPDF");
    setWindowTitle(QStringLiteral("Документы/Файлы на сервере для скачивания"));
    auto* top = new QHBoxLayout(this);
    const DocumentPane pane = MakeDocumentPane(*this);
    MainGroupBox = pane.box;
    FileMonthCalendar = pane.calendar;
    ListBoxFilesNames = pane.list;
    EditRepName = pane.description;
    ProgressBarFileRecieved = new QProgressBar(MainGroupBox);
    ProgressBarFileRecieved->setRange(0, 100);
    ProgressBarFileRecieved->setValue(0);
    pane.layout->addWidget(ProgressBarFileRecieved);
    top->addWidget(MainGroupBox, 1);

    auto* right = new QVBoxLayout;
    auto* types = new QGroupBox(QStringLiteral("Тип"), this);
    auto* typeLayout = new QVBoxLayout(types);
    const char* names[] = {"Неполученные", "Архив", "Общие", "Важные", "Новая версия"};
    for (int i = 0; i < 5; ++i) {
        RadioType[i] = new QRadioButton(QString::fromUtf8(names[i]), types);
        typeLayout->addWidget(RadioType[i]);
        connect(RadioType[i], &QRadioButton::clicked, this, &TFServerFilesPDF::BitBtnRefreshClick);
    }
    RadioType[0]->setChecked(true);
    BitBtnRefresh = new QPushButton(QStringLiteral("Обновить"), this);
    BitBtnRefresh->setObjectName("BitBtnRefresh");
    BitBtnGet = new QPushButton(QStringLiteral("Получить"), this);
    BitBtnGet->setObjectName("BitBtnGet");
    BitBtnGet->setEnabled(false);
    right->addWidget(types);
    right->addWidget(BitBtnRefresh);
    right->addWidget(BitBtnGet);
    right->addStretch();
    top->addLayout(right);

    connect(FileMonthCalendar, &QCalendarWidget::clicked, this, &TFServerFilesPDF::BitBtnRefreshClick);
    connect(BitBtnRefresh, &QPushButton::clicked, this, &TFServerFilesPDF::BitBtnRefreshClick);
    connect(ListBoxFilesNames, &QListWidget::itemSelectionChanged, this, &TFServerFilesPDF::ListBoxFilesNamesClick);
    // A click on the entry already chosen runs the choice again (after a
    // download cut short it gives Get back).
    connect(ListBoxFilesNames, &QListWidget::itemClicked, this, &TFServerFilesPDF::ListBoxFilesNamesClick);
    connect(ListBoxFilesNames, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item) ListBoxFilesNames->setCurrentItem(item);
        ListBoxFilesNamesClick();
        BitBtnGetClick();
    });
    connect(BitBtnGet, &QPushButton::clicked, this, &TFServerFilesPDF::BitBtnGetClick);
    resize(720, 520);
}

int TFServerFilesPDF::Type() const {
    for (int i = 0; i < 5; ++i)
        if (RadioType[i]->isChecked()) return i;
    return 0;
}

std::chrono::year_month_day TFServerFilesPDF::Date() const { return Ymd(FileMonthCalendar->selectedDate()); }

std::optional<std::string> TFServerFilesPDF::Selected() const {
    // The entry chosen is the one selected: the list's current entry (given
    // by a Tab into it) is no choice until it is selected.
    const QList<QListWidgetItem*> items = ListBoxFilesNames->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    const QListWidgetItem* item = items.front();
    return item->text().toStdString();
}

void TFServerFilesPDF::Prepare(bool versions) {
    // The new-version question lists the version folder before the showing
    // itself lists again.
    if (versions) {
        RadioType[serverfiles::Version]->setChecked(true);
        BitBtnRefreshClick();
    }
    BitBtnGet->setEnabled(false);
    // The calendar set to today lists that day; the showing then clears
    // the list and asks once more, the second answer replacing the first.
    FileMonthCalendar->setSelectedDate(QDate::currentDate());
    BitBtnRefreshClick();
    ClearList();
    BitBtnRefreshClick();
}

void TFServerFilesPDF::Open(bool versions) {
    Prepare(versions);
    if (!isVisible()) {
        exec();
        return;
    }
    // Shown already (a question answered while the window is up): this
    // showing, too, returns once the window is closed.
    QEventLoop wait;
    waits_.push_back(&wait);
    const QPointer<TFServerFilesPDF> alive(this);
    wait.exec(QEventLoop::DialogExec);
    if (alive) waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
}

TFServerFilesPDF::~TFServerFilesPDF() {
    for (QEventLoop* wait : waits_) wait->quit();
}

void TFServerFilesPDF::hideEvent(QHideEvent* e) {
    for (QEventLoop* wait : waits_) wait->quit();
    QDialog::hideEvent(e);
}

void TFServerFilesPDF::BitBtnRefreshClick() {
    ClearList();
    const serverfiles::Listing listing =
        serverfiles::ListingOf(Type(), host_.PaddedFirm(), Ymd(FileMonthCalendar->selectedDate()));
    MainGroupBox->setTitle(Q(listing.caption));
    FileMonthCalendar->setVisible(listing.dated);
    host_.NewVersionListShown(Type() == serverfiles::Version);
    host_.ListFolder(listing.folder);
}

void TFServerFilesPDF::ShowFileList(const std::vector<std::string>& entries) {
    const serverfiles::Names listed = serverfiles::ListedNames(entries, serverFolder_);
    ClearList();
    for (const std::string& name : listed.names) ListBoxFilesNames->addItem(Q(name));
    serverFolder_ = listed.folder;
}

void TFServerFilesPDF::ClearList() {
    // Emptying the list is no choice of an entry: Get and the description
    // stay as they are.
    const QSignalBlocker quiet(ListBoxFilesNames);
    ListBoxFilesNames->clear();
}

void TFServerFilesPDF::ListBoxFilesNamesClick() {
    const std::optional<std::string> selected = Selected();
    BitBtnGet->setEnabled(selected && !downloading_);
    if (!selected) return EditRepName->clear();
    const std::string& name = *selected;
    std::string text = serverfiles::ReportDescText(name);
    if (!serverfiles::HasRights(name, Type(), [this](const std::string& code) { return host_.MarketCode(code); }))
        text += " (нет прав)";
    EditRepName->setText(Q(text));
}

void TFServerFilesPDF::BitBtnGetClick() {
    const std::optional<std::string> selected = Selected();
    if (!selected || downloading_) return;
    const std::string& name = *selected;
    const bool rus = LangRus == 1;
    if (!serverfiles::HasRights(name, Type(), [this](const std::string& code) { return host_.MarketCode(code); })) {
        AppMsgBox(rus ? "У Вас нет прав на этот документ!" : "You have not rights to recieve this document",
                  rus ? "Ошибка" : "Error", MB_OK);
        return;
    }
    downloading_ = true;
    BitBtnRefresh->setEnabled(false);
    BitBtnGet->setEnabled(false);
    host_.StartDownload(serverFolder_ + name);
}

void TFServerFilesPDF::SectionArrived(int received, int count) {
    ProgressBarFileRecieved->setValue(serverfiles::Progress(received, count));
}

void TFServerFilesPDF::DownloadEnded(const std::string& localPath) {
    downloading_ = false;
    // A download that stopped short leaves the buttons as they are: an
    // entry chosen again offers Get.
    if (localPath.empty()) return;
    // A received file leaves the list of the undelivered ones.
    BitBtnRefreshClick();
    ProgressBarFileRecieved->setValue(0);
    BitBtnRefresh->setEnabled(true);
    BitBtnGet->setEnabled(true);
}
