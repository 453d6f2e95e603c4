/*
 * Lays out the cash, trade and position account forms as tables of rows and cells, and joins each
 * form to the model that runs it. The Make functions build a form from its table, then add what
 * the table does not hold: key filters, a group box and a help topic. TAccountDlgs hands these
 * functions to its form holders, and each model works through its holder. Widgets are found again
 * by the names in the tables, so a name changed there must change in the later findChild and
 * IntoGroupBox calls too.
 */
#include "admin/AccountDlgs.h"

#include "admin/CheckGroup.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

namespace {

using C = TCellDef;

TCellDef Lbl(const char* name, const char* text = "") { return {C::Label, name, text}; }
TCellDef Chk(const char* name, const char* text) { return {C::Check, name, text}; }
// The fourth value is the longest text the edit takes: an amount holds up to 24 characters.
TCellDef Amount(const char* name) { return {C::Edit, name, "", 24}; }

// The character a key press types, none for a key that types none (an
// arrow, a shortcut).
std::optional<QChar> Typed(const QKeyEvent& key) {
    // Backspace is answered ahead of the printable test below, which would turn it away.
    if (key.key() == Qt::Key_Backspace) return QChar('\b');
    const QString text = key.text();
    // Shift is not among the modifiers tested, so capitals and shifted signs still count as typed.
    // Ctrl or Alt makes the press a shortcut, and a key without text, such as an arrow, fails the
    // size test.
    if (text.size() != 1 || !text[0].isPrint() || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    return text[0];
}

// A limit in percent takes digits and one point: a comma typed is the
// point, a second point and any other character are dropped.
class PercentKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || event->type() != QEvent::KeyPress) return false;
        const std::optional<QChar> c = Typed(*static_cast<QKeyEvent*>(event));
        // False lets the edit handle the key itself, so arrows, shortcuts, Backspace and digits
        // work as usual.
        if (!c || *c == '\b' || c->isDigit()) return false;
        if ((*c == ',' || *c == '.') && !edit->text().contains('.')) {
            if (*c == ',') {
                // The point goes in at the cursor in place of the comma: typing 1,5 leaves 1.5.
                // QLineEdit::insert does not emit textEdited, so the signal is sent by hand for
                // whoever follows the user's typing, and true then keeps the comma itself out of
                // the edit.
                edit->insert(".");
                Q_EMIT edit->textEdited(edit->text());
                return true;
            }
            return false;
        }
        return true;
    }
};

// Typing into the organisations' box looks one up: every second key press
// (counted over all presses) adds its character to the text looked for,
// and the first organisation whose name in small letters holds that text
// is chosen. Entering or leaving the box starts the text afresh.
class OrganSearch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box) return false;
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            search_.clear();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const std::optional<QChar> c = Typed(*static_cast<QKeyEvent*>(event));
        if (!c) return false;
        // With counter_ at 0, typing a, b, c, d adds a and c, so the text looked for is "ac". The
        // presses between add nothing but still run the search below.
        if (counter_ == 0) search_ += *c;
        counter_ = 1 - counter_;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).toLower().contains(search_)) {
                // setCurrentIndex does not emit activated, the signal of a user's choice, so it is
                // sent by hand. Nothing is sent when the match is already the chosen entry.
                if (i != box->currentIndex()) {
                    box->setCurrentIndex(i);
                    Q_EMIT box->activated(i);
                }
                break;
            }
        // The press is used up even when no name matches, so the combo box's own key search does
        // not run beside this one.
        return true;
    }

private:
    // Switches between 0 and 1 with each press that types a character; at 0 the next one is added
    // to search_.
    int counter_ = 0;
    QString search_;
};

}  // namespace

std::unique_ptr<TValueForm> MakeCashAccForm() {
    auto form = std::make_unique<TValueForm>(
        "CashAccDlg", std::initializer_list<TRowDef>{
                          {Lbl("L_Firm"), {C::Choice, "Firm"}},
                          {Lbl("L_Name"), {C::Edit, "Name", "", 15}},
                          {Lbl("L_Sect"), {C::Choice, "MarktType"}},
                          {Lbl("Label2"), Amount("InPos"), Lbl("L_InPos")},
                          {Chk("UseBuyLimit", ""), Amount("BuyLimit"), Lbl("L_BuyLim")},
                          {Chk("UseOPLimit", ""), Amount("OPLimit"), Lbl("L_OPLim")},
                          {Chk("l_surmlim", ""), Amount("SurmLim"), Lbl("l_surmlim_val")},
                          {Chk("l_insurmlim", ""), Amount("InsurmLim"), Lbl("l_insurmlim_val")},
                      });
    // Of the amounts only the two limits in percent get the key filter. Each edit is the parent of
    // its filter, so the filter is deleted with it.
    for (const char* name : {"SurmLim", "InsurmLim"})
        if (auto* edit = form->findChild<QLineEdit*>(name)) edit->installEventFilter(new PercentKeys(edit));
    form->AddHelp(1160);
    return form;
}

std::unique_ptr<TValueForm> MakeTrdAccForm() {
    // The ID takes twelve characters typed; a longer one an organisation
    // gives is shown whole. The account's codes stand in a column of their own.
    auto form = std::make_unique<TValueForm>(
        "TrdAccDlg", std::initializer_list<TRowDef>{
                         {Lbl("L_Organ"), {C::Choice, "Organ"}, Chk("IRS", "")},
                         {Lbl("L_Name", "ID:"), {C::Edit, "Name", "", 12}, {C::Choice, "ACCKIND", "", 0, 300}},
                         {Lbl("L_Sect"), {C::Choice, "MarktType"}, {C::Choice, "HOLDTYPE", "", 0, 300}},
                         {Chk("ReqConfirm", "Требует подтверждения"), Chk("Avtomat", "Автомат"),
                          {C::Choice, "ACCTYPE", "", 0, 300}},
                         {Chk("Blocked", "Заблокирован"), Chk("ShowPos", "Показывать позиции"),
                          {C::Choice, "SECO", "", 0, 300}},
                         {Chk("Own", "Собственный"), Chk("ChkPos", "Проверка позиций"), {C::Choice, "STAT", "", 0, 300}},
                         {Chk("MngPos", "Управляемая позиция"), Chk("ChkPosInstr", "Проверка позиций по бумагам")},
                         {Chk("posMSPD", "Позиция МСПД"), Chk("KomissionContract", "Договор комиссии")},
                         {Chk("ChkObj", "Проверка объекта авторепо"), Chk("ChkLim", "Проверка лимитов")},
                     });
    // This needs the finished grid, since it looks the box up by name and takes over its cell. The
    // check box is moved, not made anew, and keeps its name, so a search through the form still
    // finds it inside the group.
    IntoGroupBox(*form, {"posMSPD"}, "GroupBox3", "Параметры Т+2");
    if (auto* organ = form->findChild<QComboBox*>("Organ")) organ->installEventFilter(new OrganSearch(organ));
    form->AddHelp(1170);
    return form;
}

std::unique_ptr<TValueForm> MakePosAccForm() {
    auto form = std::make_unique<TValueForm>(
        "PosAccDlg", std::initializer_list<TRowDef>{
                         {Lbl("L_TrdAcc"), {C::Edit, "TrdAcc"}},
                         {Lbl("L_Instrument"), {C::Choice, "Instrument"}},
                         {Lbl("Label2", "Входящая позиция"), Amount("InPos"), Lbl("L_InPos")},
                         {Lbl("L_IBAN", "IBAN (ИИК)"), {C::Edit, "IBAN"}},
                         {Lbl("L_FreeRestPos", "Нераспределенный остаток"), {C::Edit, "FreeRestPos"}},
                     });
    form->AddHelp(1180);
    return form;
}

// The form holders are declared before the models, so each model gets a holder that is already
// built and that is destroyed after it. Only the functions are passed here, without calling them.
TAccountDlgs::TAccountDlgs()
    : cashForm_(MakeCashAccForm),
      tradeForm_(MakeTrdAccForm),
      positionForm_(MakePosAccForm),
      cash_(cashForm_),
      trade_(tradeForm_),
      position_(positionForm_) {}
