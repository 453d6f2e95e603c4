// The firm dialog as the program has it, its form over its model, driven by
// keys and clicks: the form shows the firm it was opened for and keeps its
// nick out of reach, what is typed and ticked is what the request carries,
// an OK that changes nothing sends nothing, the nick edit holds no more
// than the server keeps, and a refused OK shows the form again with what
// was typed and the focus on the control to mend.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "admin/FirmDlg.h"
#include "tests/admin/FirmSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using formscript::Body;

class FirmForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The firms' fields bind to the form's own controls, as in the program.
        dialogs.firm = dlg.Model().Binding();
        session_.emplace();
        formscript::FirmSession::Organ(31, "Zeta Bank");
        formscript::FirmSession::Organ(32, "Alpha Invest");
        Firm(41, "ALFA", 32, 0);
        Firm(42, "ZETA", 31, 0);
    }
    void TearDown() override { session_.reset(); }
    static TFirm* Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ, std::uint32_t clearing) {
        return formscript::FirmSession::Firm(id, nick, organ, clearing);
    }

    TValueForm& Form() { return dlg.Form(); }
    template <class W>
    W* Child(const char* name) {
        W* widget = Form().findChild<W*>(name);
        if (!widget) ADD_FAILURE() << "no " << name;
        return widget;
    }
    //! Runs f once the form's modal loop has started.
    void WhenShown(std::function<void()> f) { QTimer::singleShot(0, &Form(), std::move(f)); }
    //! Key presses, one a character, Cyrillic ones too.
    static void Keys(QWidget* widget, const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    //! Types into an edit over what it held, as a user does.
    void Type(const char* edit, const QString& text) {
        QLineEdit* e = Child<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        Keys(e, text);
    }
    //! Chooses an entry of a drop-down list by its text.
    void Choose(const char* box, const QString& text) {
        QComboBox* b = Child<QComboBox>(box);
        const int index = b->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        b->setCurrentIndex(index);
        Q_EMIT b->activated(index);
    }
    void Click(const char* name) { Child<QAbstractButton>(name)->click(); }
    static std::vector<std::string> Entries(QComboBox* box) {
        std::vector<std::string> entries;
        for (int i = 0; i < box->count(); ++i) entries.push_back(box->itemText(i).toStdString());
        return entries;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Protocol protocol;
    TFirmDlg dlg;

private:
    std::optional<formscript::FirmSession> session_;
};

TEST_F(FirmForm, ShowsTheFirmAndSendsWhatWasTypedAndClicked) {
    TFirm* firm = Firm(43, "DELTA", 32, 42);
    firm->TradeKinds = 0x10;
    WhenShown([this] {
        EXPECT_EQ(Form().windowTitle().toStdString(), Str(60));
        EXPECT_EQ(Child<QLabel>("L_NickName")->text().toStdString(), Str(204));
        // The firm's organisation only, and no other to choose.
        auto* organ = Child<QComboBox>("Organ");
        EXPECT_EQ(Entries(organ), std::vector<std::string>{"Alpha Invest"});
        EXPECT_EQ(organ->currentIndex(), 0);
        EXPECT_FALSE(organ->isEnabled());
        auto* nick = Child<QLineEdit>("NickName");
        EXPECT_EQ(nick->text(), "DELTA");
        EXPECT_FALSE(nick->isEnabled());
        EXPECT_EQ(Child<QLineEdit>("LongCode")->text(), "F-DELTA");
        auto* clearing = Child<QComboBox>("ClearingFirm");
        EXPECT_TRUE(clearing->isVisible());
        EXPECT_EQ(clearing->currentText(), "ZETA");
        EXPECT_FALSE(Child<QCheckBox>("ClearingFirmEnabled")->isVisible());
        EXPECT_FALSE(Child<QCheckBox>("Fizik")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>("cbStrade")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>("cbMtrade")->isChecked());

        // A nick once given is not typed over.
        Keys(nick, "X");
        EXPECT_EQ(nick->text(), "DELTA");
        Type("LongCode", "F-0099");
        Choose("ClearingFirm", "ALFA");
        Click("Fizik");
        Click("cbMtrade");
        Click("Button1");
    });
    EXPECT_EQ(dlg.Model().ShowModal(firm), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(protocol.creates.empty());
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 43u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{5, 6, 7, 8}));
    Body b(protocol.changes[0].body);
    EXPECT_EQ(b.packet.GetText(), "F-0099");
    EXPECT_EQ(b.packet.GetLong(), 41);
    EXPECT_EQ(b.packet.GetChar(), 1);
    EXPECT_EQ(b.packet.GetLong(), 0x10 | 0x40);
    EXPECT_FALSE(Form().isVisible());
}

// Looking, and even typing a value back as it was, is no change.
TEST_F(FirmForm, AnUntouchedOkSendsNothing) {
    TFirm* firm = Firm(43, "DELTA", 32, 0);
    WhenShown([this] {
        EXPECT_FALSE(Child<QComboBox>("ClearingFirm")->isVisible());
        Type("LongCode", "F-DELTA");
        Click("Button1");
    });
    EXPECT_EQ(dlg.Model().ShowModal(firm), 1);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(protocol.creates.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// The nick edit takes the focus for a new firm and holds no more
// characters than the server keeps of a nick.
TEST_F(FirmForm, ANewFirmGoesOutAsTyped) {
    WhenShown([this] {
        auto* nick = Child<QLineEdit>("NickName");
        EXPECT_TRUE(nick->isEnabled());
        EXPECT_EQ(Form().focusWidget(), nick);
        auto* organ = Child<QComboBox>("Organ");
        EXPECT_TRUE(organ->isEnabled());
        EXPECT_EQ(Entries(organ), (std::vector<std::string>{"Alpha Invest", "Zeta Bank"}));
        EXPECT_EQ(organ->currentIndex(), -1);
        EXPECT_FALSE(Child<QComboBox>("ClearingFirm")->isVisible());
        Choose("Organ", "Zeta Bank");
        Keys(nick, "Гамма-12345678");
        EXPECT_EQ(nick->text(), "Гамма-1234567");
        Type("LongCode", "F-0003");
        Click("cbMtrade");
        Click("Button1");
    });
    EXPECT_EQ(dlg.Model().ShowModal(nullptr), 1);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 4u);
    Body b(protocol.creates[0].body);
    EXPECT_EQ(b.packet.GetLong(), 31);
    EXPECT_EQ(b.packet.GetText(), "Гамма-1234567");
    EXPECT_EQ(b.packet.GetText(), "F-0003");
    EXPECT_EQ(b.packet.GetLong(), 0);
    EXPECT_EQ(b.packet.GetChar(), 0);
    EXPECT_EQ(b.packet.GetLong(), 0x40);
}

struct Refusal {
    const char* what;
    const char* organ;  // "" none chosen
    const char* nick;
    int text;
    const char* focus;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class FirmFormRefusals : public FirmForm, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FirmFormRefusals, ShowTheFormAgainAsTypedWithTheFocusOnWhatToMend) {
    const Refusal& r = GetParam();
    WhenShown([this, &r] {
        if (*r.organ) Choose("Organ", r.organ);
        Type("NickName", QString::fromUtf8(r.nick));
        // The focus moves on before OK.
        Type("LongCode", "F-0003");
        Click("Button1");
    });
    bool again = false;
    boxes.whileOpen = [&] {
        WhenShown([this, &r, &again] {
            again = Form().isVisible();
            auto* nick = Child<QLineEdit>("NickName");
            EXPECT_EQ(nick->text().toStdString(), r.nick);
            EXPECT_EQ(Child<QLineEdit>("LongCode")->text(), "F-0003");
            EXPECT_EQ(Child<QComboBox>("Organ")->currentText().toStdString(), r.organ);
            QWidget* focused = Form().focusWidget();
            EXPECT_EQ(focused ? focused->objectName().toStdString() : "none", r.focus);
            if (focused == nick) {
                EXPECT_EQ(nick->selectedText().toStdString(), r.nick);
            }
            Click("Button2");
        });
    };
    EXPECT_EQ(dlg.Model().ShowModal(nullptr), 2);
    EXPECT_TRUE(again);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(r.text));
    EXPECT_TRUE(protocol.creates.empty());
}

INSTANTIATE_TEST_SUITE_P(AtOk, FirmFormRefusals,
                         ::testing::Values(Refusal{"TheReservedNick", "Zeta Bank", "system", 829, "NickName"},
                                           Refusal{"NoOrganisation", "", "GAMMA", 742, "Organ"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
