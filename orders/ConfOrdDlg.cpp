/*
 * Builds the modal forms that repeat an order and ask for a yes or no, and runs them. A derived
 * constructor lays out its lines and must call ConfirmButtons, because showing the form uses
 * CancelBtn without a null check. Run then puts the order's texts and colours on the finished form
 * and blocks until it closes. TOrdKredit extends TConfOrdDlg's layout by position and by object
 * name, so a change to the parent's rows reaches it too.
 */
#include "orders/ConfOrdDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormLooks.h"

TOrderConfirmForm::TOrderConfirmForm(QWidget* parent) : TDlg(parent, Frame::None) {
    // Custom hints with only the title leave a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

QHBoxLayout* TOrderConfirmForm::ConfirmButtons(const char* okName, const char* cancelName) {
    auto* buttons = new QHBoxLayout;
    OKBtn = ResultButton(okName, "OK", mrOk);
    // Buttons in a dialog are auto-default, so a focused OK would take Enter. With this off, Enter
    // goes to Cancel even when the focus is on OK.
    OKBtn->setAutoDefault(false);
    CancelBtn = ResultButton(cancelName, "Cancel", mrCancel);
    CancelBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    return buttons;
}

int TOrderConfirmForm::Run(const TFormState& state) {
    ApplyFormState(*this, state);
    // Comes after the state, so the white goes over any label colour the state has set.
    WhiteLabels(*this);
    return exec();
}

void TOrderConfirmForm::showEvent(QShowEvent* event) {
    TDlg::showEvent(event);
    // Set at every show: a form that is run again would otherwise keep the focus where the last
    // run left it.
    CancelBtn->setFocus();
}

TConfOrdDlg::TConfOrdDlg(QWidget* parent) : TOrderConfirmForm(parent) {
    setObjectName("ConfOrdDlg");
    setFixedSize(410, 328);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    Line("l_instr", "USD_TOD", 8);
    Line("l_sell_buy", "Продажа", 6);
    Line("l_price", "Цена: 150,70", 4);
    Line("l_quantity", "Количество: 500 000", 4);
    Line("l_volume", "Объем: 75 350 000", 4);
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("t_error");
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, Qt::white);
    memo->setPalette(palette);
    memo->setPlainText("Цена вашей заявки превышает установленный лимит, относительно последней цены предыдущего "
                       "торгового дня");
    memo->setMaximumHeight(70);
    layout->addWidget(memo);
    layout->addLayout(ConfirmButtons("OKBtn", "CancelBtn"));
}

QLabel* TConfOrdDlg::Line(const char* name, const QString& text, int size) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    // The size is added to the default font: at 9 points, 8 gives 17.
    font.setPointSize(font.pointSize() + size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // The caller must have set a QVBoxLayout on the form first; lines stack in call order.
    static_cast<QVBoxLayout*>(layout())->addWidget(label);
    return label;
}

TOrdKredit::TOrdKredit(QWidget* parent) : TConfOrdDlg(parent) {
    setObjectName("OrdKredit");
    setWindowTitle("Кредитование");
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 128));
    setPalette(palette);
    auto* box = static_cast<QVBoxLayout*>(layout());
    auto* marzh = new QLabel("Маржевое обеспечение: 75 350 000", this);
    marzh->setObjectName("LabelMarzh");
    auto* kredit = new QLabel("Объем кредитования: 75 350 000", this);
    kredit->setObjectName("LabelKredit");
    // The parent's five lines hold places 0 to 4, so these two go in at 5 and 6 and push the
    // message and the buttons down.
    int at = 5;
    for (QLabel* l : {marzh, kredit}) {
        l->setAlignment(Qt::AlignCenter);
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
        box->insertWidget(at++, l);
    }
    auto* memo = findChild<QPlainTextEdit*>("t_error");
    // From here on a search of this form for t_error finds nothing.
    memo->setObjectName("kredit_msg");
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Base, QColor(0, 128, 128));
    memo->setPalette(memoPalette);
    WhiteLabels(*this);
    OKBtn->setText("Кредитовать");
}
