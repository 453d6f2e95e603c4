#include "ui/Dlg.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Captions.h"

TDlg::TDlg(QWidget* parent, Frame frame, Qt::WindowFlags flags) : QDialog(parent, flags) {
    switch (frame) {
        case Frame::Option: MakeOptionFrame(); break;
        case Frame::Resizable: MakeResizableFrame(); break;
        case Frame::None: break;
    }
    // Whatever a derived form names its OK, Cancel or Help, and however long
    // it lives, they speak the language set when it shows.
    KeepCaptionsInLanguage(*this);
}

void TDlg::MakeOptionFrame() {
    setObjectName("TDlg");
    // The form's client area; the dialog may grow when a derived one needs it.
    setMinimumSize(425, 273);
    resize(425, 273);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(8, 8, 409, 225);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setGeometry(8, 8, 393, 209);
    Button1 = ResultButton("Button1", "OK", mrOk);
    Button1->setGeometry(112, 240, 97, 25);
    Button1->setDefault(true);
    Button2 = ResultButton("Button2", "Cancel", mrCancel);
    Button2->setGeometry(216, 240, 97, 25);
    Button2->setAutoDefault(false);
    Button3 = ResultButton("Button3", "Help", 0);
    Button3->setGeometry(320, 240, 97, 25);
    Button3->setAutoDefault(false);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
}

void TDlg::MakeResizableFrame() {
    auto* column = new QVBoxLayout(this);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(4, 4, 4, 4);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName("Panel2");
    inner->addWidget(Panel2);
    column->addWidget(Panel1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    Button1 = ResultButton("Button1", "OK", mrOk);
    Button2 = ResultButton("Button2", "Cancel", mrCancel);
    Button3 = ResultButton("Button3", "Help", 0);
    for (QPushButton* b : {Button1, Button2, Button3}) row->addWidget(b);
    column->addLayout(row);
    Button1->setDefault(true);
}

void TDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A form whose checks run after its loop is hidden and shown again for
    // each box they give: centred anew each time, it would jump by its
    // frame under a window manager, and leave the place the user chose.
    if (!event->spontaneous()) setAttribute(Qt::WA_Moved);
}

void TDlg::CloseWith(QAbstractButton* button, int result) {
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
}

QPushButton* TDlg::ResultButton(const char* name, const QString& text, int result) {
    auto* button = new QPushButton(FollowLanguage(text), this);
    button->setObjectName(name);
    if (result != 0) CloseWith(button, result);
    return button;
}

QHBoxLayout* TDlg::ButtonRow(std::initializer_list<TButtonDef> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const TButtonDef& def : buttons) {
        QPushButton* button = ResultButton(def.name, QString::fromUtf8(def.text), def.result);
        button->setAutoDefault(false);
        button->setDefault(def.result == mrOk);
        row->addWidget(button);
    }
    return row;
}

THeldDlg::THeldDlg(QWidget* parent, Qt::WindowFlags flags) : TDlg(parent, Frame::None, flags) {}

// done() closes the form without a close event of its own, so what comes
// here is always the user's or a window system's request.
void THeldDlg::closeEvent(QCloseEvent* event) { event->ignore(); }
