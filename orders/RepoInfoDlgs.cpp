/*
 * Builds three small dialogs around a repo's closing terms, all using one helper for the day,
 * month and year edits. The first two create their widgets in the constructor, bind them by name
 * and pass the binding to a model, which from then on works on the edits. The third has no model:
 * its caller passes in the values, and the form shows them disabled and returns the user's answer.
 */
#include "orders/RepoInfoDlgs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/FormLooks.h"
#include "ui/NumberEdit.h"

namespace {

// Day, month and year edits in a row; they take any key (the OK judges the
// date), and with `limited` at most two, two and four characters.
QHBoxLayout* DateRow(std::initializer_list<const char*> names, QWidget* parent,
                     const std::function<TNumberEdit*(const char*, QWidget*)>& edit, bool limited) {
    // The caller supplies the function that makes an edit, so the form's own Edit can be used from
    // this free function and one form can return its edits already disabled. The row has no parent
    // until the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    int i = 0;
    for (const char* name : names) {
        TNumberEdit* e = edit(name, parent);
        // The year is known by its place, not its name: i is 0, 1 and 2 for the three names, and
        // only the third compares equal to 2. The names must therefore come in the order day,
        // month, year.
        const bool year = i++ == 2;
        if (limited) e->setMaxLength(year ? 4 : 2);
        e->setFixedWidth(year ? 52 : 36);
        row->addWidget(e);
    }
    row->addStretch();
    return row;
}

}  // namespace

// ---------------------------------------------------------------- prolongation

TProlongDlg::TProlongDlg(TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("ProlongDlg");
    setWindowTitle("Пролонгация");
    auto* outer = new QVBoxLayout(this);
    // DateRow is no member of the form, so it reaches Edit through this lambda.
    auto edit = [this](const char* name, QWidget* p) { return Edit(name, p); };
    const std::pair<const char*, const char*> sides[] = {{"GroupBox1", "Продавец:"}, {"GroupBox2", "Покупатель:"}};
    for (const auto& [box, title] : sides) {
        // Index 8 is the digit that ends "GroupBox1" or "GroupBox2", so 1 stands for the seller.
        // The side then picks the suffix of the edits' names, S or B, and changing the box names
        // would upset this test.
        const bool seller = box[8] == '1';
        auto* group = new QGroupBox(title, this);
        group->setObjectName(box);
        auto* g = new QGridLayout(group);
        g->addWidget(new QLabel("Дата закрытия", group), 0, 0);
        g->addLayout(seller ? DateRow({"DayS", "MonthS", "YearS"}, group, edit, true)
                            : DateRow({"DayB", "MonthB", "YearB"}, group, edit, true),
                     0, 1);
        g->addWidget(new QLabel("Цена закрытия", group), 1, 0);
        g->addWidget(Edit(seller ? "ClosePriceS" : "ClosePriceB", group), 1, 1);
        outer->addWidget(group);
    }
    outer->addLayout(ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}}));
    // Filled only now because EditCtl finds the edits by the names given in the loop above.
    TProlongDlgBinding b;
    b.DayS = EditCtl("DayS");
    b.MonthS = EditCtl("MonthS");
    b.YearS = EditCtl("YearS");
    b.ClosePriceS = EditCtl("ClosePriceS");
    b.DayB = EditCtl("DayB");
    b.MonthB = EditCtl("MonthB");
    b.YearB = EditCtl("YearB");
    b.ClosePriceB = EditCtl("ClosePriceB");
    model_ = std::make_unique<TProlongDlgModel>(b, busy);
    model_->SetView(this);
    TProlongDlgModel* m = model_.get();
    // Only the closing prices have handlers. Both sides share the model's methods, and the
    // captured flag tells them which price is meant.
    for (const bool seller : {true, false}) {
        auto* price = findChild<TNumberEdit*>(seller ? "ClosePriceS" : "ClosePriceB");
        connect(price, &QLineEdit::textChanged, this, [this, m, seller] {
            // Text written into the price while the dialog is not running is ignored, so filling
            // the form beforehand does not count as the user's change.
            if (m->Running()) Handle([m, seller] { m->ClosePriceChange(seller); });
        });
        price->focusOut = [this, m, price, seller] { CheckOnExit(price, [m, seller] { return m->ClosePriceExit(seller); }); };
    }
}

TProlongDlg::~TProlongDlg() = default;

// This form does not override Exec, so the base calls this once before the modal loop. With no
// lists to fill, the model's state is all there is to apply.
void TProlongDlg::Apply() { ApplyFormState(*this, model_->State()); }

// ---------------------------------------------------------------- the obligation's change

TRepoInfoDlg::TRepoInfoDlg(TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("RepoInfoDlg");
    setWindowTitle("Изменение репо-обязательства");
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* g = new QGridLayout(panel);
    g->addWidget(new QLabel("Дата закрытия", panel), 0, 0);
    // With the limit off, the date edits get no maximum length, unlike those of the prolongation.
    g->addLayout(DateRow({"Day", "Month", "Year"}, panel, [this](const char* n, QWidget* p) { return Edit(n, p); }, false),
                 0, 1);
    g->addWidget(new QLabel("Цена закрытия", panel), 1, 0);
    g->addWidget(Edit("ClosePrice", panel), 1, 1);
    outer->addWidget(panel);
    outer->addLayout(ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}}));
    TRepoInfoDlgBinding b;
    b.Day = EditCtl("Day");
    b.Month = EditCtl("Month");
    b.Year = EditCtl("Year");
    b.ClosePrice = EditCtl("ClosePrice");
    model_ = std::make_unique<TRepoInfoDlgModel>(b, busy);
    // No signal is connected in this form and its Apply is empty, so typing sets off nothing here.
    // The model reaches the four edits through the binding alone.
    model_->SetView(this);
}

TRepoInfoDlg::~TRepoInfoDlg() = default;

// ---------------------------------------------------------------- the new closing terms

TAvtRepoChgDlg::TAvtRepoChgDlg(QWidget* parent) : TModelForm(parent) {
    setObjectName("AvtRepoChgDlg");
    setWindowTitle("Изменение даты расчетов");
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel("Параметры сделки закрытия будут изменены:", this));
    auto* g = new QGridLayout;
    // Both date rows and the four values below are made through this lambda, so every edit of the
    // form is disabled and the user can only accept or cancel.
    auto edit = [this](const char* name, QWidget* p) {
        TNumberEdit* e = Edit(name, p);
        e->setEnabled(false);
        return e;
    };
    g->addWidget(new QLabel("Предыдущая дата закрытия:", this), 0, 0);
    g->addLayout(DateRow({"Day", "Month", "Year"}, this, edit, false), 0, 1);
    g->addWidget(new QLabel("Дата закрытия:", this), 1, 0);
    g->addLayout(DateRow({"Day1", "Month1", "Year1"}, this, edit, false), 1, 1);
    const std::pair<const char*, const char*> rows[] = {{"ZCPrice", "Предыдущая цена закрытия:"},
                                                        {"ZCPrice1", "Цена закрытия:"},
                                                        {"ZCVolume", "Предыдущий объем закрытия:"},
                                                        {"ZCVolume1", "Объем закрытия:"}};
    // Rows 0 and 1 hold the two dates, so the four values take rows 2 to 5. Here as in the dates,
    // a name ending in 1 is the new value and the same name without it the previous one.
    int row = 2;
    for (const auto& [name, label] : rows) {
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(edit(name, this), row++, 1);
    }
    outer->addLayout(g);
    outer->addLayout(ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}}));
}

// The form is reused, so all ten edits are written on each call; one left out would still show the
// last change. The table only points at the strings of the argument, which outlives it. Disabled
// edits still take text set by the program. The result is that of the modal loop.
int TAvtRepoChgDlg::ShowModal(const TAvtRepoChange& change) {
    const std::pair<const char*, const std::string*> values[] = {
        {"Day", &change.Day},         {"Month", &change.Month},     {"Year", &change.Year},
        {"Day1", &change.Day1},       {"Month1", &change.Month1},   {"Year1", &change.Year1},
        {"ZCPrice", &change.ZCPrice}, {"ZCPrice1", &change.ZCPrice1}, {"ZCVolume", &change.ZCVolume},
        {"ZCVolume1", &change.ZCVolume1}};
    for (const auto& [name, value] : values) EditCtl(name)->SetText(*value);
    adjustSize();
    return exec();
}
