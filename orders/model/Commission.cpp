#include "orders/model/Commission.h"

#include "core/EditNumber.h"
#include "core/Numbers.h"
#include "core/Rounding.h"

namespace commission {

namespace {

std::string Text(const ITextCtl* edit) { return edit ? edit->Text() : std::string(); }
void Set(ITextCtl* edit, const std::string& text) {
    if (edit) edit->SetText(text);
}
double Money(const TEdits& e) { return RoundPrice(TextToFloat(Text(e.money)), 2); }
double Percent(const TEdits& e) { return RoundPrice(TextToFloat(Text(e.percent)), 4); }

// A per cent of a base under a kopeck would be a division by (almost) nothing.
bool Divides(double base) { return base >= 0.01; }
std::string PercentOf(double money, double base) { return FixedText(RoundPrice(money / base * 100, 4), 4); }
double MoneyOf(double percent, double base) { return RoundPrice(base * percent * 0.01, 2); }

}  // namespace

bool KeyAllowed(char key, const std::string& text, int caret, int decimals) {
    if (key == '\b') return true;
    const std::size_t point = text.find('.');
    if (key == '.') return point == std::string::npos;
    if (key < '0' || key > '9') return false;
    // The caret's place decides, not the decimals already there: a digit
    // may go in anywhere up to the last decimal place; leaving the edit
    // rounds the value to its places.
    return point == std::string::npos || caret - static_cast<int>(point) <= decimals;
}

void MoneyChanged(const TEdits& edits, double base, const std::string& focused) {
    const double money = Money(edits);
    if (focused == "Comission" && DecimalsOf(Text(edits.money)) > 2) Set(edits.money, FixedText(money, 2));
    if (focused != "ComissPrc" && focused != "UpDownPrc" && Divides(base))
        Set(edits.percent, PercentOf(money, base));
}

void PercentChanged(const TEdits& edits, double base, const std::string& focused) {
    if (focused != "ComissPrc") return;
    const double percent = Percent(edits);
    if (DecimalsOf(Text(edits.percent)) > 4) Set(edits.percent, FixedText(percent, 4));
    Set(edits.money, FixedText(MoneyOf(percent, base), 2));
}

std::string StepMoney(const TEdits& edits, double base, bool up, bool readRounded) {
    double money = readRounded ? Money(edits) : TextToFloat(Text(edits.money));
    if (up) money = (money < 0.01 ? 0 : money) + 0.01;
    else if (money > 0.009) money -= 0.01;
    else return "UpDownKzt";  // nothing below to step to
    Set(edits.money, FixedText(money, 2));
    if (Divides(base)) Set(edits.percent, PercentOf(money, base));
    return "UpDownKzt";
}

std::string StepPercent(const TEdits& edits, double base, bool up, bool trimmedMoney, bool readRounded) {
    double percent = readRounded ? Percent(edits) : TextToFloat(Text(edits.percent));
    if (up) percent = (percent < 0.1 ? 0 : percent) + 0.1;
    else if (percent > 0.09995) percent -= 0.1;
    else return "UpDownPrc";
    Set(edits.percent, FixedText(percent, 4));
    const double money = MoneyOf(percent, base);
    Set(edits.money, trimmedMoney ? FloatToTrimText(money, true) : FixedText(money, 2));
    return "UpDownPrc";
}

void Enter(ITextCtl* edit) {
    const std::string text = Text(edit);
    // A text shown with digit groups stays as it is; only a bare number is
    // trimmed.
    if (BadFloatText(text)) return;
    if (const std::optional<double> v = ParseEditNumber(text, true, false)) Set(edit, FloatToTrimText(*v, false));
}

bool Exit(ITextCtl* edit, int decimals, bool grouped) {
    const std::optional<double> v = ParseEditNumber(Text(edit), true, false);
    if (!v) return false;
    Set(edit, grouped ? FloatToSpacedText(*v, decimals) : FixedText(*v, decimals));
    return true;
}

}  // namespace commission
