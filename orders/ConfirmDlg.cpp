/*
 * Shows one deal in disabled fields and returns the user's answer. ShowModal looks the deal up by
 * its id, Setup copies its values into the fields, and the modal loop runs last. The deal's object
 * is read only before that loop, so the form holds no pointer to it while it is open.
 */
#include "orders/ConfirmDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "market/Instrument.h"
#include "market/TradingItems.h"
#include "orders/model/OrderEntry.h"
#include "ui/QtControls.h"

TConfirmDlg::TConfirmDlg(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("ConfirmDlg");
    setWindowTitle("Deal Confirm Dialog");
    auto* layout = new QVBoxLayout(this);
    Instrument = new QLabel("Instrument", this);
    Instrument->setObjectName("Instrument");
    QFont bold = Instrument->font();
    bold.setBold(true);
    Instrument->setFont(bold);
    Instrument->setAlignment(Qt::AlignCenter);
    layout->addWidget(Instrument);
    Direction = new RadioGroup("Direction", this);
    Direction->setObjectName("Direction");
    // These captions, like those of the price and quantity, stand until Setup replaces them from
    // the string table.
    Direction->SetItems({"Buy", "Sell"});
    Direction->setEnabled(false);
    layout->addWidget(Direction);
    auto* grid = new QGridLayout;
    L_Price = new QLabel("Price:", this);
    Price = new QLineEdit(this);
    Price->setObjectName("Price");
    L_Quantity = new QLabel("Quantity:", this);
    Quantity = new QLineEdit(this);
    Quantity->setObjectName("Quantity");
    for (QLineEdit* e : {Price, Quantity}) e->setEnabled(false);
    grid->addWidget(L_Price, 0, 0);
    grid->addWidget(Price, 0, 1);
    grid->addWidget(L_Quantity, 1, 0);
    grid->addWidget(Quantity, 1, 1);
    layout->addLayout(grid);
    Question = new QLabel(this);
    Question->setObjectName("Question");
    Question->setWordWrap(true);
    layout->addWidget(Question);
    // Help has no topic here: pressing it does nothing.
    layout->addLayout(ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}, {"Button3", "Help", 0}}));
}

// Either cast may give null, and the form is still filled. An item that is no deal row shows no
// direction, price 0 and quantity 0.
void TConfirmDlg::Setup(const TItem& deal) {
    const auto* row = dynamic_cast<const IDealRow*>(&deal);
    const auto* instrument = dynamic_cast<const TInstrument*>(deal.OwnerInstrument());
    Instrument->setText(QString::fromStdString(instrument ? instrument->Name() : std::string("???")));
    Direction->setTitle(QString::fromStdString(Str(493)));
    Direction->SetItems({QString::fromStdString(Str(494)), QString::fromStdString(Str(495))});
    Direction->SetItemIndex(row ? row->DealDirection() : -1);
    // The price takes the instrument's own number of decimals, or 2 when there is no instrument.
    const int decimals = instrument ? instrument->Params.VisualPrecision : 2;
    Price->setText(QString::fromStdString(FloatToSpacedText(row ? row->DealPrice() : 0, decimals)));
    L_Price->setText(QString::fromStdString(Str(500)));
    Quantity->setText(QString::fromStdString(UIntToSpacedText(row ? row->DealQuantity() : 0)));
    L_Quantity->setText(QString::fromStdString(Str(501)));
    Question->setText(QString::fromStdString(Str(656)));
}

int TConfirmDlg::ShowModal(const TDlgItem& deal) {
    // An id of 0 is a caller's error and raises, while an id that finds nothing is an ordinary
    // case, since the deal may have gone in the meantime.
    if (deal.objId == 0) throw Exception("NULL pDeal in TConfirmDlg::ShowModal()");
    const TItem* item = TItemRef{wtDeals, deal.objId}.Find();
    if (!item) {
        MsgBox(WrongIdText(), "");
        // The form is never shown here; the caller gets the same answer as for a press of Cancel.
        return mrCancel;
    }
    Setup(*item);
    return exec();
}
