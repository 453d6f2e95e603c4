/*
 * Shows a key generation model as a two-page form and runs the generation itself on a worker
 * thread. Handlers pass what the user does to the model and then call ShowState, which redraws the
 * controls from the model's state. Once a start is taken, mouse moves over the first page are fed
 * to the model until it asks for the run. The worker does not touch the model: its progress and
 * result are queued to the form's thread and applied there.
 */
#include "security/GenerateKeys.h"

#include <exception>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "ui/QtControls.h"

namespace {

QString T(const char* ru, const char* en) { return QString::fromStdString(TGenerateKeysModel::Text(ru, en)); }

QLineEdit* Edit(const char* name, bool masked) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (masked) e->setEchoMode(QLineEdit::Password);
    return e;
}

// The worker's progress, handed to the form's thread.
class PostedProgress : public IKeyGenProgress {
public:
    // Its methods are called on the worker thread, where neither widgets nor the model may be
    // touched. Calls queued to the form run later on the form's thread, in the order they were
    // posted, and Qt drops those still waiting when the form is destroyed.
    explicit PostedProgress(TGenerateKeys* form) : form_(form) {}
    void AddProtocol(const std::string& line) override {
        // The line is captured by value, since the call runs after the caller's string may be
        // gone.
        QMetaObject::invokeMethod(form_, [f = form_, line] { f->AddProtocol(line); }, Qt::QueuedConnection);
    }
    void KeyGenProgress(char mark) override {
        QMetaObject::invokeMethod(
            form_,
            [f = form_, mark] {
                f->Model().AddMark(mark);
                f->ShowState();
            },
            Qt::QueuedConnection);
    }

private:
    TGenerateKeys* form_;
};

}  // namespace

TGenerateKeys::TGenerateKeys(KeyState& keys, IGenerateKeysHost& host, QWidget* parent)
    : TDlg(parent, Frame::None), model_(keys, host) {
    setObjectName("GenerateKeys");
    setFixedSize(542, 478);
    auto* outer = new QVBoxLayout(this);
    PageControl = new QTabWidget;
    PageControl->setObjectName("PageControl");
    outer->addWidget(PageControl);

    TabSheetGenerateKeys = new QWidget;
    TabSheetGenerateKeys->setObjectName("TabSheetGenerateKeys");
    auto* grid = new QGridLayout(TabSheetGenerateKeys);
    EditNick = Edit("EditNick", false);
    LabelBeginPassword = new QLabel(T("Старый пароль:", "Old password:"));
    LabelBeginPassword->setObjectName("LabelBeginPassword");
    EditOldPassword = Edit("EditOldPassword", true);
    EditNewPassword1 = Edit("EditNewPassword1", true);
    EditNewPassword2 = Edit("EditNewPassword2", true);
    EditEmail = Edit("EditEmail", false);
    LabelStar = new QLabel("*");
    LabelStar->setObjectName("LabelStar");
    // The row counter moves on with the last widget placed in a row, so a label and its edit share
    // one number. A new row has to keep that pattern or the ones below it overlap.
    int row = 0;
    grid->addWidget(new QLabel(T("Имя (id) клиента:", "Client name(id):")), row, 0);
    grid->addWidget(EditNick, row++, 1);
    grid->addWidget(LabelBeginPassword, row, 0);
    grid->addWidget(EditOldPassword, row++, 1);
    grid->addWidget(new QLabel(T("Новый пароль:", "New password:")), row, 0);
    grid->addWidget(EditNewPassword1, row++, 1);
    grid->addWidget(new QLabel(T("Новый пароль, повторить:", "New password, retype:")), row, 0);
    grid->addWidget(EditNewPassword2, row++, 1);
    grid->addWidget(new QLabel(T("Адрес электронной почты:", "Email:")), row, 0);
    grid->addWidget(EditEmail, row, 1);
    grid->addWidget(LabelStar, row++, 2);

    RadioGroupKeysStores = new RadioGroup(T("Записывать ключи", "Keys store"));
    RadioGroupKeysStores->setObjectName("RadioGroupKeysStores");
    RadioGroupKeysStores->SetItems({T("В файл", "File"), "USB - IKey"});
    grid->addWidget(RadioGroupKeysStores, row++, 0, 1, 3);
    GroupBoxUSB = new QGroupBox(T("Пароль доступа к IKey (пользователя)", "IKey password (user)"));
    GroupBoxUSB->setObjectName("GroupBoxUSB");
    auto* usb = new QGridLayout(GroupBoxUSB);
    EditPasswordUSB = Edit("EditPasswordUSB", true);
    CheckBoxFillPassword = new QCheckBox;
    CheckBoxFillPassword->setObjectName("CheckBoxFillPassword");
    CheckBoxChangeUserIKeyPassword = new QCheckBox;
    CheckBoxChangeUserIKeyPassword->setObjectName("CheckBoxChangeUserIKeyPassword");
    usb->addWidget(EditPasswordUSB, 0, 0, 1, 2);
    usb->addWidget(CheckBoxFillPassword, 1, 0);
    usb->addWidget(CheckBoxChangeUserIKeyPassword, 1, 1);
    // Shown for the token store only, in a room of its own size, so that
    // the controls below keep their places.
    auto* usbRoom = new QWidget;
    auto* roomLayout = new QVBoxLayout(usbRoom);
    roomLayout->setContentsMargins(0, 0, 0, 0);
    roomLayout->addWidget(GroupBoxUSB);
    // Measured after the edit and both check boxes are in the group, so that the reserved height
    // covers them.
    usbRoom->setFixedHeight(GroupBoxUSB->sizeHint().height());
    GroupBoxUSB->setVisible(false);
    grid->addWidget(usbRoom, row++, 0, 1, 3);

    ProgressBarUserData = new QProgressBar;
    ProgressBarUserData->setObjectName("ProgressBarUserData");
    ProgressBarUserData->setRange(0, 100);
    grid->addWidget(ProgressBarUserData, row++, 0, 1, 3);
    PanelStatus = new QFrame;
    PanelStatus->setObjectName("PanelStatus");
    PanelStatus->setFrameShape(QFrame::StyledPanel);
    PanelStatus->setMinimumHeight(24);
    auto* statusLayout = new QVBoxLayout(PanelStatus);
    statusLayout->setContentsMargins(4, 2, 4, 2);
    LabelStatus = new QLabel;
    LabelStatus->setObjectName("LabelStatus");
    LabelStatus->setWordWrap(true);
    statusLayout->addWidget(LabelStatus);
    grid->addWidget(PanelStatus, row++, 0, 1, 3);
    LabelStartDefinition = new QLabel(T("* - Поля, необязательные для заполнения", "* - Not mandatory fields"));
    LabelStartDefinition->setObjectName("LabelStartDefinition");
    grid->addWidget(LabelStartDefinition, row, 0, 1, 2);
    ButtonStartGeneration = ResultButton("ButtonStartGeneration", T("Начать генерацию", "Begin generation"), 0);
    // In a dialog, Enter in an edit also clicks an auto-default button. The edits start a run from
    // returnPressed themselves, so that would start it twice.
    ButtonStartGeneration->setAutoDefault(false);
    grid->addWidget(ButtonStartGeneration, row++, 1, 1, 2, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    PageControl->addTab(TabSheetGenerateKeys, T("Генерация ключей", "Generate keys"));

    TabSheetProtocol = new QWidget;
    TabSheetProtocol->setObjectName("TabSheetProtocol");
    auto* protocol = new QVBoxLayout(TabSheetProtocol);
    MemoProtocol = new QPlainTextEdit;
    MemoProtocol->setObjectName("MemoProtocol");
    MemoProtocol->setReadOnly(true);
    protocol->addWidget(MemoProtocol);
    ButtonSRCert = ResultButton("ButtonSRCert", T("Отправить запрос на получение сертификата", "Send certificate request"), 0);
    ButtonSRCert->setAutoDefault(false);
    protocol->addWidget(ButtonSRCert, 0, Qt::AlignRight);
    PageControl->addTab(TabSheetProtocol, T("Протокол", "Protocol"));

    // Moves are seen over the page and every control on it.
    TabSheetGenerateKeys->setMouseTracking(true);
    TabSheetGenerateKeys->installEventFilter(this);
    // The list of children is taken once, so this has to stay after the last control is added to
    // the page. Without tracking, Qt reports moves only while a button is held, and without the
    // filter the moves over a control would be missed.
    for (QWidget* child : TabSheetGenerateKeys->findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    for (QLineEdit* e : {EditNick, EditOldPassword, EditNewPassword1, EditNewPassword2, EditEmail, EditPasswordUSB})
        // Enter in an edit starts a run whatever the button's state, but
        // not while a key is being written: a second run would write the
        // same files and send a request for a key that is replaced.
        connect(e, &QLineEdit::returnPressed, this, [this] {
            if (model_.CurrentPhase() != TGenerateKeysModel::Phase::Generating) ButtonStartGenerationClick();
        });
    connect(RadioGroupKeysStores, &RadioGroup::itemIndexChanged, this, [this](int index) {
        // ShowState sets the group from the model, and a change signal caused by that finds the
        // index already equal and stops here. Only a choice by the user goes on to the model.
        if (index == model_.State().storeIndex) return;
        model_.ChooseStore(index);
        ShowState();
    });
    // The clicked signal is used for both boxes because setChecked, which ShowState calls, does
    // not emit it; toggled would send the model's own changes back to it.
    connect(CheckBoxChangeUserIKeyPassword, &QCheckBox::clicked, this,
            [this](bool ticked) { model_.ChangeUserPassword(ticked); });
    connect(CheckBoxFillPassword, &QCheckBox::clicked, this, [this](bool ticked) {
        model_.FillPassword(ticked);
        // Written here directly because ShowState writes this edit only while it is disabled. When
        // the tick is removed and the edit opens again, it must still take over what the model now
        // holds.
        EditPasswordUSB->setText(QString::fromStdString(model_.State().usbPassword));
        ShowState();
    });
    connect(ButtonStartGeneration, &QPushButton::clicked, this, [this] { ButtonStartGenerationClick(); });
    connect(ButtonSRCert, &QPushButton::clicked, this, [this] { ButtonSRCertClick(); });
}

TGenerateKeys::~TGenerateKeys() {
    // The worker uses this form, and destroying a joinable std::thread ends the program. Closing
    // during a generation therefore waits here until the keys are made.
    if (worker_.joinable()) worker_.join();
    for (QLineEdit* e : {EditOldPassword, EditNewPassword1, EditNewPassword2, EditPasswordUSB}) e->clear();
}

int TGenerateKeys::ShowModal(const std::string& nick) {
    model_.Show(nick);
    ShowState();
    // A disabled edit cannot hold the focus, so with a fixed nick the typing starts at the old
    // password.
    if (!EditNick->isEnabled()) EditOldPassword->setFocus();
    return exec();
}

// Can be called at any time and as often as needed, since it only copies the model's state to the
// controls. It has to follow each change of the model, or the form shows the old state.
void TGenerateKeys::ShowState() {
    const TGenerateKeysState& s = model_.State();
    setWindowTitle(QString::fromStdString(s.caption));
    // The nick is written when the model's changes (a showing, a start it
    // took): a refused start leaves what the user typed.
    if (s.nick != shownNick_) {
        shownNick_ = s.nick;
        EditNick->setText(QString::fromStdString(s.nick));
    }
    EditNick->setEnabled(s.nickEnabled);
    LabelBeginPassword->setVisible(s.oldPasswordShown);
    EditOldPassword->setVisible(s.oldPasswordShown);
    EditOldPassword->setEnabled(s.oldPasswordEnabled);
    RadioGroupKeysStores->SetItemIndex(s.storeIndex);
    RadioGroupKeysStores->setEnabled(s.storeEnabled);
    const auto radios = RadioGroupKeysStores->findChildren<QRadioButton*>();
    // The token choice has its own condition on top of the group's: Qt keeps children of a
    // disabled group disabled, so it can be picked only when storeEnabled and tokenOffered both
    // hold.
    if (radios.size() == 2) radios[1]->setEnabled(s.tokenOffered);
    GroupBoxUSB->setTitle(QString::fromStdString(s.usbCaption));
    GroupBoxUSB->setVisible(s.usbShown);
    GroupBoxUSB->setEnabled(s.usbEnabled);
    CheckBoxFillPassword->setText(QString::fromStdString(s.fillCaption));
    CheckBoxFillPassword->setChecked(s.fillChecked);
    CheckBoxChangeUserIKeyPassword->setText(QString::fromStdString(s.changeCaption));
    CheckBoxChangeUserIKeyPassword->setChecked(s.changeChecked);
    EditPasswordUSB->setEnabled(s.usbPasswordEnabled);
    // A password the box filled in cannot be typed over; a typed one stays.
    if (!s.usbPasswordEnabled) EditPasswordUSB->setText(QString::fromStdString(s.usbPassword));
    ButtonStartGeneration->setEnabled(s.startEnabled);
    ButtonSRCert->setEnabled(s.sendEnabled);
    ProgressBarUserData->setValue(s.progress);
    LabelStatus->setText(QString::fromStdString(s.status));
    LabelStatus->setVisible(s.statusShown);
    QStringList lines;
    for (const std::string& line : s.protocol) lines << QString::fromStdString(line);
    // ShowState runs on each mouse move, and setPlainText resets the cursor and the scroll
    // position. Comparing first lets the user read and select in the log while nothing new
    // arrives.
    if (MemoProtocol->toPlainText() != lines.join('\n')) MemoProtocol->setPlainText(lines.join('\n'));
    // This only ever switches to the protocol page; going back is left to the user.
    if (s.protocolPage) PageControl->setCurrentWidget(TabSheetProtocol);
}

void TGenerateKeys::AddProtocol(const std::string& line) {
    model_.AddProtocol(line);
    ShowState();
}

void TGenerateKeys::ButtonStartGenerationClick() {
    // The model judges the input and answers whether it took the start. A taken start does not yet
    // run the worker: that waits for MouseMoved.
    const bool taken = model_.Start({EditNick->text().toStdString(), EditOldPassword->text().toStdString(),
                                     EditNewPassword1->text().toStdString(), EditNewPassword2->text().toStdString(),
                                     EditEmail->text().toStdString()},
                                    EditPasswordUSB->text().toStdString());
    // The length is counted in code points, so a character outside the basic plane counts as one.
    // With nick "ivan" an empty address or a single "a" becomes "ivan@unknown", while "a@" stays.
    // The edit is filled only after the model has taken the original text.
    if (taken && EditEmail->text().toUcs4().size() < 2) EditEmail->setText(EditNick->text() + "@unknown");
    ShowState();
}

bool TGenerateKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // The event's own position is relative to whichever control it was sent to. Going through
        // global coordinates gives one system for the whole page: a move at (5, 3) in a control
        // placed at (100, 40) becomes (105, 43).
        const QPoint at = TabSheetGenerateKeys->mapFromGlobal(move->globalPosition().toPoint());
        MouseMoved(at.x(), at.y());
    }
    // The event is only observed and goes on to the base class, so the controls still react to the
    // mouse as usual.
    return TDlg::eventFilter(watched, event);
}

void TGenerateKeys::MouseMoved(int x, int y) {
    // The model decides when the moves suffice; its true answer is the one place from which the
    // worker is started.
    if (model_.MouseMove(x, y)) RunGeneration();
    ShowState();
}

void TGenerateKeys::RunGeneration() {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier worker has
    // to be joined first.
    if (worker_.joinable()) worker_.join();
    // The key takes a moment to make: the window stays alive meanwhile and
    // the status line shows the library's marks.
    worker_ = std::thread([this, in = model_.GenerationInput()] {
        PostedProgress progress(this);
        try {
            const KeyGenOutput out = GenerateKeyFiles(in, progress);
            QMetaObject::invokeMethod(
                this,
                [this, out] {
                    // By now the worker has posted its last call and is only leaving its function,
                    // so the join is short. Progress marks were posted earlier and have already
                    // been applied when the result arrives.
                    Joined();
                    model_.Generated(out);
                    ShowState();
                },
                Qt::QueuedConnection);
        } catch (const std::exception& e) {
            // The kind of error is settled here, while the exception object is still alive. File
            // errors reach the model as a text; others are kept whole through current_exception,
            // because e itself ends with this catch block.
            const bool io = dynamic_cast<const IOFileException*>(&e) != nullptr;
            QMetaObject::invokeMethod(
                this,
                [this, message = std::string(e.what()), io, failure = std::current_exception()] {
                    Joined();
                    if (io) {
                        model_.GenerationFailed(message);
                    } else {
                        try {
                            // Thrown again on the form's thread just to get the original object
                            // back, with its real type, for the model to examine.
                            std::rethrow_exception(failure);
                        } catch (const std::exception& e) {
                            model_.GenerationStopped(e);
                        }
                    }
                    ShowState();
                },
                Qt::QueuedConnection);
        }
    });
}

void TGenerateKeys::Joined() {
    if (worker_.joinable()) worker_.join();
}

void TGenerateKeys::ButtonSRCertClick() {
    // A request that cannot go (no file, no connection) can be sent again.
    try {
        model_.SendRequest();
    } catch (const Exception& e) {
        // Only the program's own Exception is shown in a message; other exceptions leave this
        // handler. After a shown failure ShowState still runs, so the button follows the model's
        // sendEnabled.
        MsgBox(e.what());
    }
    ShowState();
}
