// The market tree's parameter dialog in the real program against the
// simulator's demo, driven through its widgets by name as a user drives it:
// the operator opens an instrument's properties from the instruments
// window, types a price step on the limits page, is told when it is no
// number and is back in the dialog on that edit, then sends a good one,
// which the exchange then holds; an untouched OK afterwards sends nothing.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "admin/InstrDlg.h"
#include "core/EditNumber.h"
#include "market/Instrument.h"
#include "tests/orders/live/LiveOrders.h"

namespace {

using namespace livetest;

class MarketTreeLive : public OrderLive {
protected:
    void BeforeLogin() override { client.nick = client.password = "oper"; }

    double PriceStepOnServer() {
        return simulator.Call([&](sim::Server& s) { return s.store().Find(keys.at("kztk"))->Real("PriceStep"); });
    }
    std::uint32_t VersionOnServer() {
        return simulator.Call([&](sim::Server& s) { return s.store().Find(keys.at("kztk"))->version; });
    }
    //! The price step edit on the limits page, brought forward.
    static QLineEdit* PriceStep(TInstrForm& form) {
        auto* tabs = Child<QTabWidget>(form, "PageControl1");
        auto* limits = Child<QWidget>(form, "Limits");
        if (!tabs || !limits) return nullptr;
        tabs->setCurrentWidget(limits);
        return Child<QLineEdit>(form, "PriceStep");
    }
    static void Retype(QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(MarketTreeLive, TheOperatorTypesAPriceStepIsToldOfANonNumberAndSendsAGoodOne) {
    TMDIChild* instruments = Instrument("kztk");
    ASSERT_NE(instruments, nullptr);
    ASSERT_EQ(PriceStepOnServer(), 0.5);

    QString shownStep, keptText, focused;
    user.When<TInstrForm>([&](TInstrForm& form) {
        QLineEdit* step = PriceStep(form);
        ASSERT_NE(step, nullptr);
        shownStep = step->text();
        Retype(step, "0.2x");
        Child<QPushButton>(form, "OKBtn")->click();
    });
    // Told, the user is back in the dialog on the edit, the text as typed.
    user.When<TInstrForm>([&](TInstrForm& form) {
        QLineEdit* step = Child<QLineEdit>(form, "PriceStep");
        ASSERT_NE(step, nullptr);
        keptText = step->text();
        if (QWidget* widget = form.focusWidget()) focused = widget->objectName();
        Retype(step, "0.25");
        Child<QPushButton>(form, "OKBtn")->click();
    });
    ItemMenu(*instruments, "MM1Opt");
    ASSERT_TRUE(user.WaitDone());
    EXPECT_EQ(shownStep.toStdString(), "0.5000");
    EXPECT_EQ(keptText.toStdString(), "0.2x");
    EXPECT_EQ(focused.toStdString(), "PriceStep");
    ASSERT_EQ(client.boxes, std::vector<std::string>{WrongNumberText()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return PriceStepOnServer() == 0.25; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")));
            return instrument && instrument->Params.PriceStep == 0.25;
        },
        kWait));

    // Opened again, the dialog shows what the exchange holds; OK untouched
    // changes nothing there.
    const std::uint32_t version = VersionOnServer();
    user.When<TInstrForm>([&](TInstrForm& form) {
        QLineEdit* step = PriceStep(form);
        ASSERT_NE(step, nullptr);
        shownStep = step->text();
        Child<QPushButton>(form, "OKBtn")->click();
    });
    ItemMenu(*instruments, "MM1Opt");
    ASSERT_TRUE(user.WaitDone());
    EXPECT_EQ(shownStep.toStdString(), "0.2500");
    EXPECT_EQ(VersionOnServer(), version);
    EXPECT_EQ(client.boxes.size(), 1u);
}

}  // namespace
