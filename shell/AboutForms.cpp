/*
 * Draws the program's picture and builds three dialogs from plain widgets at fixed positions: the
 * about box, the update notice and the viewer of a depo message beside its counterpart. The first
 * two set their texts in one method that runs at construction, on each show and whenever the
 * window becomes active, so the strings are looked up afresh. The update notice turns clicks on
 * its picture and link into opening the download page. The viewer fills its panes in Prepare,
 * which must run before the dialog is shown.
 */
#include "shell/AboutForms.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "core/Str.h"
#include "ui/QtText.h"

#ifdef ZARQ_DOWNLOAD_PAGE
// The address is fixed when the program is built, by this macro.
const char* const DownloadPage = ZARQ_DOWNLOAD_PAGE;
#else
const char* const DownloadPage = "";
#endif

namespace {

// The parent owns the label and deletes it; the position is relative to that parent, not to the
// window.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& at) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(at);
    return label;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QRect& at) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(at);
    // Message lines keep their own breaks; a long one scrolls sideways.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

}  // namespace

// The type starts at half the height and shrinks until the name leaves 8 pixels free on both
// sides. At 150 by 60 it starts at 30 pixels and must fit into 134; at 64 by 64 only the one
// letter is drawn, from 32 pixels, within 48.
QPixmap ProgramPicture(const QSize& size) {
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, size.width(), size.height());
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x99));
    band.setColorAt(1, QColor(0x2E, 0x9C, 0xB8));
    p.setBrush(band);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), 8, 8);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(size.height() / 2);
    // The name fits the band, however narrow the picture.
    const QString name = size.width() > size.height() ? "ZARQ" : "Z";
    // The floor of 6 pixels ends the loop even when the name is still too wide for a tiny picture.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(name) > size.width() - 16)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, name);
    return picture;
}

QIcon ProgramIcon() { return QIcon(ProgramPicture({64, 64})); }

TAboutBox::TAboutBox(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("AboutBox");
    setFixedSize(370, 210);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(8, 8, 354, 157);
    // Inside the class this name is the label and hides the free function ProgramIcon, so a call
    // to that function would not compile here without the :: qualifier.
    ProgramIcon = MakeLabel(panel, "ProgramIcon", {8, 8, 150, 60});
    ProgramIcon->setPixmap(ProgramPicture({150, 60}));
    ProductName = MakeLabel(panel, "ProductName", {166, 12, 182, 36});
    ProductName->setWordWrap(true);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = MakeLabel(panel, "Version", {166, 50, 182, 16});
    Copyright = MakeLabel(panel, "Copyright", {8, 80, 338, 16});
    Author = MakeLabel(panel, "Author", {8, 102, 338, 16});
    Contact = MakeLabel(panel, "Contact", {8, 124, 338, 16});
    OKButton = ResultButton("OKButton", "OK", mrOk);
    // Centred under the panel: (370 - 75) / 2 gives 147.
    OKButton->setGeometry(147, 175, 75, 25);
    OKButton->setDefault(true);
    FormCreate();
}

// Sets texts only and creates no widgets, so it can run any number of times; the labels must exist
// before the first call.
void TAboutBox::FormCreate() {
    setWindowTitle(Q(Str(614)));
    ProductName->setText(Q(Str(615)));
    Version->setText(Q(Str(625) + std::to_string(ProgramVersionMajor) + "." + std::to_string(ProgramVersionMinor) +
                       Str(626) + std::to_string(ProgramBuild)));
    Copyright->setText(Q(Str(627)));
    Author->setText(Q(Str(628)));
    Contact->setText(Q(Str(629)));
}

void TAboutBox::showEvent(QShowEvent* event) {
    // The texts are set before the base class handles the event, so the box does not appear with
    // old ones.
    FormCreate();
    TDlg::showEvent(event);
}

void TAboutBox::changeEvent(QEvent* event) {
    // Qt sends this event on losing activation too; the second test keeps the refresh to the
    // moment the window gains it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormCreate();
    TDlg::changeEvent(event);
}

TUpdateOpt::TUpdateOpt(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("UpdateOpt");
    setFixedSize(382, 94);
    AdvOfficeImage1 = MakeLabel(this, "AdvOfficeImage1", {8, 14, 89, 65});
    AdvOfficeImage1->setPixmap(ProgramPicture({89, 65}));
    AdvOfficeImage1->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so the picture and the link pass their events through
    // eventFilter.
    AdvOfficeImage1->installEventFilter(this);
    // The texts keep clear of the picture.
    l_message = MakeLabel(this, "l_message", {101, 20, 275, 34});
    l_message->setAlignment(Qt::AlignCenter);
    l_message->setWordWrap(true);
    l_link = MakeLabel(this, "l_link", {101, 58, 275, 18});
    l_link->setAlignment(Qt::AlignCenter);
    l_link->setStyleSheet("color: blue; text-decoration: underline;");
    l_link->setCursor(Qt::PointingHandCursor);
    l_link->installEventFilter(this);
    FormActivate();
}

void TUpdateOpt::FormActivate() {
    setWindowTitle(Q(Str(736)));
    l_message->setText(Q(Str(749)));
    l_link->setText(Q(Str(748)));
}

void TUpdateOpt::l_linkClick() {
    // Tests the first character, so with an empty address the click does nothing.
    if (*DownloadPage) QDesktopServices::openUrl(QUrl(QString::fromUtf8(DownloadPage)));
}

void TUpdateOpt::showEvent(QShowEvent* event) {
    FormActivate();
    TDlg::showEvent(event);
}

void TUpdateOpt::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    TDlg::changeEvent(event);
}

bool TUpdateOpt::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release, not the press. Answering true ends the event here, so the label itself
    // does not get it; other events go on to the base class.
    if ((watched == l_link || watched == AdvOfficeImage1) && event->type() == QEvent::MouseButtonRelease) {
        l_linkClick();
        return true;
    }
    return TDlg::eventFilter(watched, event);
}

// Two messages belong together when their references cross, and one crossing is enough: a message
// with references 7 and 9 pairs with one whose first is 9 or whose second is 7. The first match in
// list order wins. The result points into the list given, so it holds only while that list is
// unchanged; null means no counterpart.
const DepoMessage* FindDepoCounterpart(const DepoMessage& message, const std::vector<DepoMessage>& all) {
    for (const DepoMessage& other : all) {
        // Without this a message whose two references are equal would find itself.
        if (other.id == message.id) continue;
        if (other.reference1 == message.reference2 || other.reference2 == message.reference1) return &other;
    }
    return nullptr;
}

TDepoMsgDlg::TDepoMsgDlg(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("DepoMsgDlg");
    resize(733, 505);
    inLabel = MakeLabel(this, "inLabel", {16, 8, 345, 16});
    outLabel = MakeLabel(this, "outLabel", {372, 8, 345, 16});
    inText = MakeMemo(this, "inText", {16, 28, 345, 233});
    outText = MakeMemo(this, "outText", {372, 28, 345, 233});
    comment = MakeLabel(this, "comment", {16, 270, 689, 16});
    comment->setText("Обработка");
    commentText = MakeMemo(this, "commentText", {16, 290, 701, 113});
    // This memo and inText2 lie below the window's 505 pixels and are hidden. They serve as stores
    // of text: Prepare adds this one's content to the visible comment.
    commentText2 = MakeMemo(this, "commentText2", {16, 600, 10, 10});
    commentText2->hide();
    inText2 = MakeMemo(this, "inText2", {30, 600, 10, 10});
    inText2->hide();
    Button1 = ResultButton("Button1", "OK", mrOk);
    Button1->setGeometry(540, 420, 80, 25);
    Button1->setDefault(true);
    Button2 = ResultButton("Button2", "Cancel", mrCancel);
    Button2->setGeometry(630, 420, 80, 25);
}

// The chosen message goes into the left pane whichever way it went, and the two headings swap to
// suit its direction.
void TDepoMsgDlg::Prepare(const DepoMessage& message, const std::vector<DepoMessage>& all) {
    messageId_ = message.id;
    inLabel->setText(message.outgoing ? "Исходящее" : "Входящее");
    outLabel->setText(message.outgoing ? "Входящее" : "Исходящее");
    inText->setPlainText(Q(message.text));
    // Cleared first, so that a message without a counterpart does not show the one found for an
    // earlier message.
    outText->clear();
    commentText->setPlainText(commentText->toPlainText() + commentText2->toPlainText());
    if (const DepoMessage* other = FindDepoCounterpart(message, all)) outText->setPlainText(Q(other->text));
}

// The answer is the dialog's result code, which tells the caller how it was closed.
int TDepoMsgDlg::ShowModal(const DepoMessage& message, const std::vector<DepoMessage>& all) {
    Prepare(message, all);
    return exec();
}
