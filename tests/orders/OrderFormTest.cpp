// The order forms on the screen (offscreen): clicks and keys as a user
// gives them. Two clicks queued on OK, or Enter held through a refused
// check, send one order; Escape and the close box give 2; the confirmation
// refuses on Enter; the deal confirmation shows its deal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/Exceptions.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "orders/BOrderDlg.h"
#include "orders/ConfOrdDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/OrderDlg.h"
#include "orders/NtradeDlg.h"
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
#include "orders/RepoInfoDlgs.h"
#include "orders/RepoSatDlg.h"
#include "orders/TransitDlg.h"
#include "orders/model/OrderDlgModel.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/RepoMarket.h"
#include "tests/support/HelpPages.h"
#include "tests/support/WindowManager.h"
#include "ui/QtControls.h"

namespace entrytest {
namespace {

// The contrast of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour a widget's letters stand on: its own background when it fills
// it, else the nearest one behind it.
QColor Ground(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow()) return w->palette().color(QPalette::Window);
    return Qt::white;
}

// The working controls of a shown form whose caption a user cannot read:
// a blank button, or letters too close to what they stand on.
std::vector<std::string> Unreadable(QWidget& form) {
    std::vector<std::string> out;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        const std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
        const QPalette& p = w->palette();
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->text().trimmed().isEmpty()) out.push_back(name + " is blank");
            else if (Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)) < 3) out.push_back(name);
            continue;
        }
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        else if (auto* box = qobject_cast<QAbstractButton*>(w)) text = box->text();
        if (text.trimmed().isEmpty()) continue;
        if (Contrast(p.color(QPalette::WindowText), Ground(w)) < 3) out.push_back(name);
    }
    return out;
}

class OrderForm : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 0;
        dialogs.Install();
        market = std::make_unique<EntryMarket>();
    }
    void TearDown() override {
        market.reset();
        LangRus = 1;
    }
    TOrderDlg& Form() { return dialogs.OrderForm(); }
    template <class W>
    W* Widget(const char* name) {
        return Form().findChild<W*>(name);
    }
    //! Runs f once the form's modal loop has started.
    void WhenShown(std::function<void()> f) { QTimer::singleShot(0, &Form(), std::move(f)); }
    //! Types a sell of 10 at 100 on the first account, as a user does.
    void TypeOrder(const char* volume = "10") {
        Widget<RadioGroup>("Direction")->SetItemIndex(1);
        Widget<QLineEdit>("Price")->setText("100");
        Widget<QLineEdit>("Volume")->setText(volume);
        auto* account = Widget<QComboBox>("TrdAcc");
        account->setCurrentIndex(0);
        Q_EMIT account->activated(0);
    }
    TOrderCall NewOrder() const {
        TOrderCall call;
        call.instrumentId = Share;
        return call;
    }
    //! A click queued behind what is queued already.
    static void Click(QPushButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }

    // The test's own session, in force while the test runs.
    TSessionContext context;
    TContextInForce inForce{context};
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeEntryHost host;
    TOrderForms dialogs{host, nullptr};
    std::unique_ptr<EntryMarket> market;
};

TEST_F(OrderForm, TwoClicksQueuedOnOKSendOneOrder) {
    WhenShown([this] {
        TypeOrder();
        auto* ok = Widget<QPushButton>("Button1");
        Click(ok);
        Click(ok);
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    QCoreApplication::processEvents();  // whatever was still queued
    EXPECT_EQ(market->Creates().size(), 1u);
    EXPECT_FALSE(Form().isVisible());
}

TEST_F(OrderForm, EnterHeldThroughARefusedCheckSendsOneOrder) {
    int presses = 0;
    std::function<void()> press = [&] {
        if (!Form().isVisible()) return;
        if (++presses == 4) TypeOrder("10");  // the user types the volume at last
        QTest::keyClick(&Form(), Qt::Key_Return);
        if (presses < 8) QTimer::singleShot(0, &Form(), press);
    };
    WhenShown([&] {
        TypeOrder("");
        press();
    });
    // Refused three times (no volume), then sent; later presses meet a
    // hidden form.
    boxes.whileOpen = [&] { QTimer::singleShot(0, &Form(), press); };
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(market->Creates().size(), 1u);
    EXPECT_EQ(std::count_if(boxes.shown.begin(), boxes.shown.end(), [](const auto& b) { return b.text == Str(763); }), 3);
}

TEST_F(OrderForm, EscapeAndTheCloseBoxGiveTwo) {
    WhenShown([this] { QTest::keyClick(&Form(), Qt::Key_Escape); });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    WhenShown([this] { Form().close(); });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    EXPECT_TRUE(market->Creates().empty());
}

TEST_F(OrderForm, AMarketOrderHidesThePriceAndShowsItsConditions) {
    WhenShown([this] {
        Widget<RadioGroup>("Type")->SetItemIndex(1);
        EXPECT_FALSE(Widget<QLineEdit>("Price")->isVisible());
        EXPECT_TRUE(Widget<QWidget>("TotalVolumeOnly")->isVisible());
        Widget<RadioGroup>("Type")->SetItemIndex(0);
        EXPECT_TRUE(Widget<QLineEdit>("Price")->isVisible());
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

// Nothing moves while the user types: the quantity's echo in its label and
// the price-band warnings stay inside their places, so the form keeps its
// size and every control its place; a click aimed at the price lands there.
TEST_F(OrderForm, NoControlMovesWhileTheUserTypesOrPicksAnAccount) {
    WhenShown([this] {
        Widget<RadioGroup>("Direction")->SetItemIndex(0);
        QApplication::processEvents();
        auto places = [this] {
            std::vector<std::pair<std::string, QRect>> out;
            for (const char* name : {"Price", "Volume", "VolContr", "TrdAcc", "Button1", "Button2", "Direction"})
                if (auto* w = Widget<QWidget>(name); w && w->isVisible())
                    out.emplace_back(name, QRect(w->mapTo(&Form(), QPoint(0, 0)), w->size()));
            return out;
        };
        const QSize size = Form().size();
        const auto before = places();
        ASSERT_FALSE(before.empty());
        auto type = [](QLineEdit* edit, const char* text) {
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, text);
            QApplication::processEvents();
        };
        type(Widget<QLineEdit>("Volume"), "999999999999999");
        type(Widget<QLineEdit>("Price"), "1849.3");
        type(Widget<QLineEdit>("Price"), "9999999999");
        if (auto* accounts = Widget<QComboBox>("TrdAcc"); accounts && accounts->count() > 0) {
            accounts->setCurrentIndex(accounts->count() - 1);
            QApplication::processEvents();
        }
        EXPECT_EQ(Form().size(), size);
        EXPECT_EQ(places(), before);
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

// Once the form is open nothing moves, whatever the user chooses or is
// refused: every control shown both before and after a choice (direction,
// order type, an expiry time or date typed), an error box or a refused
// confirmation (the order in bold behind it) keeps its place and size, and
// so does the form. So also when an earlier call showed a row that this one
// hides: the form opens sized for what this call shows and keeps that size
// when it shows again after an error box.
TEST_F(OrderForm, NoControlMovesWhateverIsChosenOrRefused) {
    using Places = std::map<std::string, QRect>;
    auto places = [this] {
        Places out;
        for (QWidget* w : Form().findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && w->isVisible())
                out[w->objectName().toStdString()] = QRect(w->mapTo(&Form(), QPoint(0, 0)), w->size());
        return out;
    };
    auto text = [this](const char* name, const char* typed) {
        auto* edit = Widget<QLineEdit>(name);
        edit->setFocus();
        edit->setText(typed);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"sell", [this] { Widget<RadioGroup>("Direction")->SetItemIndex(1); }},
        {"buy", [this] { Widget<RadioGroup>("Direction")->SetItemIndex(0); }},
        {"market", [this] { Widget<RadioGroup>("Type")->SetItemIndex(1); }},
        {"limit", [this] { Widget<RadioGroup>("Type")->SetItemIndex(0); }},
        {"long price typed", [&] { text("Price", "123456789012"); }},
        {"long hidden quantity typed", [&] { text("Hidden", "123456789012"); }},
        {"time typed", [&] { text("Hours", "12"); }},
        {"time cleared", [&] { text("Hours", ""); }},
        {"date typed", [&] { text("Day", "20"); }},
        {"date cleared", [&] { text("Day", ""); }},
        {"no quantity refused", [this] { Click(Widget<QPushButton>("Button1")); }},
        {"market refused", [this] {
             Widget<RadioGroup>("Type")->SetItemIndex(1);
             Click(Widget<QPushButton>("Button1"));
         }},
        {"limit again", [this] { Widget<RadioGroup>("Type")->SetItemIndex(0); }},
        {"confirmation refused", [&] {
             // The order in bold behind its confirmation, which the user
             // refuses; the hidden quantity typed above would be refused.
             host.confirm = true;
             Widget<QLineEdit>("Hidden")->clear();
             TypeOrder();
             Click(Widget<QPushButton>("Button1"));
         }}};
    struct Earlier {
        const char* name;
        bool yield;  // the earlier call showed the opening yield's row
    };
    for (const Earlier earlier : {Earlier{"first opened", false}, Earlier{"after a call with a yield row", true}}) {
        SCOPED_TRACE(earlier.name);
        if (earlier.yield) {
            EntryMarket::Change(InstrumentGroup, Share, 48, {{"Dohod", 1}});
            WhenShown([this] { Form().reject(); });
            dialogs.Model().ShowModal(NewOrder());
        }
        EntryMarket::Change(InstrumentGroup, Share, 48,
                            {{"HiddenQtyEnabled", 1}, {"SaveOrderForNextTrade", 1}, {"Dohod", 0}});
        host.confirm = false;
        boxes.shown.clear();
        QSize size;
        Places before;
        std::size_t next = 0;
        std::vector<std::string> moved;
        bool over = false;
        bool confirmed = false;
        auto check = [&](const std::string& step) {
            if (Form().size() != size) moved.push_back(step + ": the form");
            for (const auto& [name, place] : places())
                if (const auto it = before.find(name); it != before.end() && it->second != place)
                    moved.push_back(step + ": " + name);
        };
        std::function<void()> run = [&] {
            // Each step acts once the form is up again on its own (an error
            // box hides it for a moment; a confirmation stands over it, the
            // order in bold behind it, until the user refuses it here); the
            // loop's own timers drive it, so no step runs inside a nested
            // loop of another.
            if (over) return;
            if (!Form().isVisible() || QApplication::activeModalWidget() != &Form()) {
                if (auto* confirm = qobject_cast<TConfOrdDlg*>(QApplication::activeModalWidget());
                    confirm && Form().isVisible() && next > 0) {
                    confirmed = true;
                    check(steps[next - 1].first + ", behind its confirmation");
                    confirm->reject();
                }
                QTimer::singleShot(10, &Form(), run);
                return;
            }
            if (next == 0) {
                size = Form().size();
                before = places();
            } else {
                check(steps[next - 1].first);
            }
            if (next == steps.size()) {
                Form().reject();
                return;
            }
            steps[next++].second();
            QTimer::singleShot(0, &Form(), run);
        };
        WhenShown(run);
        dialogs.Model().ShowModal(NewOrder());
        over = true;
        EXPECT_EQ(next, steps.size());
        EXPECT_EQ(moved, std::vector<std::string>{});
        EXPECT_GE(boxes.shown.size(), 2u) << "both OKs were refused";
        EXPECT_TRUE(confirmed) << "the confirmation came";
    }
}

// The confirmations on the colours of a direction, with the dialog's own
// captions or with none given, and the crediting form: every button reads,
// every caption stands out from its colour.
TEST_F(OrderForm, TheColouredConfirmationsCanBeRead) {
    for (const std::uint32_t colour : {entrycolors::Green, entrycolors::Red})
        for (const bool captions : {true, false}) {
            TConfOrdDlg confirm;
            TFormState state;
            state["form"].background = colour;
            state["t_error"].background = colour;
            state.SetCaption("l_instr", "KZTK");
            if (captions) {
                state.SetCaption("OKBtn", Str(729));
                state.SetCaption("CancelBtn", Str(731));
            }
            std::vector<std::string> unreadable{"not shown"};
            QTimer::singleShot(0, &confirm, [&] {
                unreadable = Unreadable(confirm);
                confirm.reject();
            });
            EXPECT_EQ(confirm.Run(state), 2);
            EXPECT_EQ(unreadable, std::vector<std::string>{}) << colour << " " << captions;
        }
    TOrdKredit credit;
    TConfBOrderDlg twoSided;
    TFormState sides;
    sides["plSell"].background = entrycolors::Red;
    sides["plBuy"].background = entrycolors::Green;
    const std::pair<TOrderConfirmForm*, TFormState> others[] = {{&credit, TFormState()}, {&twoSided, sides}};
    for (const auto& [form, state] : others) {
        std::vector<std::string> unreadable{"not shown"};
        QTimer::singleShot(0, form, [&, f = form] {
            unreadable = Unreadable(*f);
            f->reject();
        });
        form->Run(state);
        EXPECT_EQ(unreadable, std::vector<std::string>{}) << form->objectName().toStdString();
    }
}

// An order shown (blue) and a deal's commission (olive): what works on
// these forms can be read.
TEST_F(OrderForm, TheColouredViewsCanBeRead) {
    EntryMarket::Create(OrderGroup, 5101, 53,
                        {{"Number", 5101}, {"TrdAccId", static_cast<int>(Acc01)}, {"Price", 100.0}, {"Quantity", 10},
                         {"State", 1}, {"Direction", 1}});
    TOrderCall view = NewOrder();
    view.mode = 1;
    view.item = {wtOrders, 5101};
    std::vector<std::string> unreadable{"not shown"};
    std::optional<std::uint32_t> background;
    WhenShown([&] {
        unreadable = Unreadable(Form());
        background = dialogs.Model().State().Get("form").background;
        Form().reject();
    });
    dialogs.Model().ShowModal(view);
    EXPECT_EQ(background, std::optional<std::uint32_t>(entrycolors::Blue));
    EXPECT_EQ(unreadable, std::vector<std::string>{});
}

// The automatic re-submission runs at the period it is given, and never with
// none: a timer of 0 ms would fire at every turn of the loop.
TEST_F(OrderForm, TheAutomaticResubmissionRunsAtThePeriodItIsGiven) {
    auto* timer = Form().findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    Form().SetTimerInterval(3000);
    Form().SetTimer(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);
    Form().SetTimerInterval(0);
    EXPECT_FALSE(timer->isActive());
    Form().SetTimer(true);
    EXPECT_FALSE(timer->isActive());
    Form().SetTimerInterval(5000);
    EXPECT_TRUE(timer->isActive()) << "it was asked to run";
    Form().SetTimer(false);
    EXPECT_FALSE(timer->isActive());
}

// Under a window manager the form opens where it was left, run after run:
// the kept place is the client area's, so the frame adds nothing to it.
TEST_F(OrderForm, UnderAWindowManagerTheFormOpensWhereItWasLeftAtEveryRun) {
    NEEDS_A_WINDOW_MANAGER();
    std::int32_t top = 10000, left = 10000;
    Form().KeepPlaceIn(top, left, 10000);
    std::vector<QPoint> places;
    for (int run = 0; run < 3; ++run) {
        WhenShown([&] {
            places.push_back(testenv::FramedAt(Form()));
            Form().reject();
        });
        dialogs.Model().ShowModal(NewOrder());
    }
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
}

// The form opens where the user left it, kept inside the screen; before
// the user has placed it, where the window system puts a new dialog.
TEST_F(OrderForm, TheFormOpensWhereTheUserLeftItInsideTheScreen) {
    std::int32_t top = 10000, left = 10000;
    Form().KeepPlaceIn(top, left, 10000);
    WhenShown([this] {
        Form().setGeometry(QRect(QPoint(120, 80), Form().size()));
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_EQ(top, 80);
    EXPECT_EQ(left, 120);
    QPoint shownAt;
    WhenShown([&] {
        shownAt = Form().geometry().topLeft();
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_EQ(shownAt, QPoint(120, 80));
    top = 50000;
    left = 50000;
    QRect shown, screen;
    WhenShown([&] {
        shown = Form().frameGeometry();
        screen = Form().screen()->availableGeometry();
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_TRUE(screen.contains(shown)) << "shown at " << shown.x() << "," << shown.y();
}

// Each order form's Help opens the help page at the form's topic.
TEST_F(OrderForm, TheHelpButtonsOpenTheHelpAtTheFormsTopic) {
    HelpPages pages;
    const std::pair<QWidget*, const char*> forms[] = {{&Form(), "context-1310"},
                                                      {&dialogs.DirectForm(), "context-1410"},
                                                      {&dialogs.DirSatForm(), "context-1410"},
                                                      {&dialogs.RepoForm(), "context-1410"},
                                                      {&dialogs.DirQuotForm(), "context-1410"}};
    for (const auto& [form, topic] : forms) {
        pages.opened.clear();
        auto* help = form->findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly);
        ASSERT_NE(help, nullptr) << form->objectName().toStdString();
        help->click();
        ASSERT_EQ(pages.opened.size(), 1u) << form->objectName().toStdString();
        EXPECT_EQ(pages.opened[0].fragment().toStdString(), topic) << form->objectName().toStdString();
        EXPECT_TRUE(pages.opened[0].path().endsWith("help/index.html"));
    }
    // The deal's confirmation and meeting a repo order have no topic: their
    // Help can be pressed and does nothing, the form stays as it was.
    pages.opened.clear();
    for (QDialog* form : std::initializer_list<QDialog*>{&dialogs.ConfirmForm(), &dialogs.RepoSatForm()}) {
        auto* help = form->findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly);
        ASSERT_NE(help, nullptr) << form->objectName().toStdString();
        EXPECT_TRUE(help->isEnabled()) << form->objectName().toStdString();
        form->setResult(-1);
        help->click();
        EXPECT_EQ(form->result(), -1) << form->objectName().toStdString() << " is not closed";
    }
    EXPECT_TRUE(pages.opened.empty());
}

TEST_F(OrderForm, APriceTypedWithADecimalCommaIsThatPrice) {
    WhenShown([this] {
        Widget<RadioGroup>("Direction")->SetItemIndex(0);
        auto* price = Widget<QLineEdit>("Price");
        price->setFocus();
        price->clear();
        QTest::keyClicks(price, "12,5");
        EXPECT_EQ(price->text().toStdString(), "12.5");
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

// A key typed over a selection counts where the selection starts: with the
// whole "-12" selected (the caret at its end) nothing goes in front of the
// minus.
TEST_F(OrderForm, AKeyOverASelectionFromTheStartDoesNotGoInFrontOfTheMinus) {
    WhenShown([this] {
        Widget<RadioGroup>("Direction")->SetItemIndex(0);
        auto* price = Widget<QLineEdit>("Price");
        price->setFocus();
        price->setText("-12");
        price->selectAll();
        QTest::keyClicks(price, "5");
        EXPECT_EQ(price->text().toStdString(), "-12");
        price->setCursorPosition(3);
        QTest::keyClicks(price, "5");
        EXPECT_EQ(price->text().toStdString(), "-125");
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

//! Runs a call each time a widget is shown.
class OnShow final : public QObject {
public:
    OnShow(QWidget& widget, std::function<void(int)> call) : call_(std::move(call)) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) call_(++shows_);
        return false;
    }

private:
    std::function<void(int)> call_;
    int shows_ = 0;
};

//! The widget with the input focus once the form is active, by name.
std::string FocusedOnceActive(QWidget& form) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    QApplication::processEvents();
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName().toStdString() : std::string();
}

// A quantity of 0 is refused with the order in view behind the box; the
// form comes back with the quantity focused and whatever it holds selected
// (entering it empties a 0), so that what the user types next replaces it,
// not goes into the price.
TEST_F(OrderForm, AfterARefusedQuantityTheQuantityHasTheFocusWithItsTextSelected) {
    std::string focused;
    bool wholeSelected = false;
    bool inViewBehindTheBox = false;
    bool refused = false;
    boxes.whileOpen = [&] {
        inViewBehindTheBox = Form().isVisible();
        refused = true;
    };
    OnShow formShown(Form(), [&](int shows) {
        if (shows == 1) WhenShown([this] {
            TypeOrder("0");
            EXPECT_EQ(FocusedOnceActive(Form()), "Price");
            Widget<QPushButton>("Button1")->click();
        });
        // The form's next showing after the box.
        if (std::exchange(refused, false)) WhenShown([&] {
            focused = FocusedOnceActive(Form());
            const QLineEdit* volume = Widget<QLineEdit>("Volume");
            wholeSelected = volume->selectedText() == volume->text();
            QTest::keyClicks(Widget<QLineEdit>("Volume"), "25");
            Widget<QPushButton>("Button1")->click();
        });
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(763));
    EXPECT_TRUE(inViewBehindTheBox);
    EXPECT_EQ(focused, "Volume");
    EXPECT_TRUE(wholeSelected) << "what is typed replaces the quantity refused";
    // The corrected quantity went where the user was sent, the price kept.
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].quantity, "25");
    EXPECT_EQ(orderHost.log[0].price, "100.00");
}

// The user picks a market order and the limit order again: the price typed
// comes back, its label echoes it, and the order goes out at that price.
TEST_F(OrderForm, MarketAndBackToLimitKeepsThePriceTyped) {
    WhenShown([this] {
        TypeOrder();
        const QList<QRadioButton*> types = Widget<RadioGroup>("Type")->findChildren<QRadioButton*>();
        ASSERT_EQ(types.size(), 2);
        types[1]->click();
        EXPECT_EQ(Widget<QLineEdit>("Price")->text(), "0");
        types[0]->click();
        EXPECT_EQ(TextToFloat(Widget<QLineEdit>("Price")->text().toStdString()), 100);
        EXPECT_EQ(Widget<QLabel>("L_Price")->text().toStdString(), Str(500) + "100.00");
        Widget<QPushButton>("Button1")->click();
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    EXPECT_EQ(market->Creates().size(), 1u);
    ASSERT_EQ(orderHost.log.size(), 1u);
    EXPECT_EQ(orderHost.log[0].price, "100.00");
}

// A limit order at a price of 0 is refused before any confirmation is
// asked: the trader never typed that price, and nothing goes out.
TEST_F(OrderForm, ALimitPriceOfZeroIsRefusedBeforeTheConfirmation) {
    host.confirm = true;
    int confirmations = 0;
    OnShow confirmShown(Form().Confirmation(), [&](int) {
        ++confirmations;
        QTimer::singleShot(0, &Form(), [&] { QTest::keyClick(&Form().Confirmation(), Qt::Key_Escape); });
    });
    bool refused = false;
    boxes.whileOpen = [&] { refused = true; };
    OnShow formShown(Form(), [&](int shows) {
        if (shows == 1) WhenShown([this] {
            TypeOrder();
            Widget<QLineEdit>("Price")->setText("0");
            Widget<QPushButton>("Button1")->click();
        });
        // Back after the box (or, wrongly, after a confirmation): done.
        if (std::exchange(refused, false) || confirmations > 0) WhenShown([this] { Form().reject(); });
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(762));
    EXPECT_EQ(confirmations, 0);
    EXPECT_TRUE(market->Creates().empty());
}

TEST_F(OrderForm, TheConfirmationRefusesOnEnterAndTheOrderComesBack) {
    host.confirm = true;
    int confirmations = 0;
    OnShow confirmShown(Form().Confirmation(), [&](int) {
        QTimer::singleShot(0, &Form(), [&] {
            ++confirmations;
            EXPECT_TRUE(Form().isVisible());  // the order behind its confirmation
            EXPECT_TRUE(Widget<QLineEdit>("Price")->font().bold());
            QTest::keyClick(&Form().Confirmation(), Qt::Key_Return);
        });
    });
    // The first showing types and confirms; the one after the refusal cancels.
    OnShow formShown(Form(), [&](int shows) {
        if (shows == 1) WhenShown([this] {
            TypeOrder();
            Widget<QPushButton>("Button1")->click();
        });
        if (shows == 3) WhenShown([this] { Form().reject(); });
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(market->Creates().empty());
    EXPECT_EQ(Widget<QLineEdit>("Volume")->text(), "10");
    EXPECT_FALSE(Widget<QLineEdit>("Price")->font().bold());
}

// An order's own request loads its fields into the order dialog's controls;
// with no dialog in use that runs none of the dialog's handlers, and the
// request goes out even before any order dialog was opened.
TEST_F(OrderForm, AnOrderIsWithdrawnBeforeAnyDialogWasOpened) {
    EntryMarket::Create(OrderGroup, 5001, 53,
                        {{"Number", 77}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 1}, {"Price", 100.0},
                         {"Quantity", 10}, {"RestQuantity", 10}, {"State", 1}});
    TItem* order = FindItem(wtOrders, 5001);
    ASSERT_NE(order, nullptr);
    EXPECT_NO_THROW(order->DoAction(1));
    int changes = 0;
    for (const auto& frame : market->protocolHost.Take()) changes += frame.size() > 1 && frame[1] == 11;
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Widget<RadioGroup>("Direction")->ItemIndex(), 1) << "the order's fields were loaded";
}

TEST_F(OrderForm, TheDealConfirmationShowsItsDealAndSaysWhenItIsGone) {
    EntryMarket::Create(2004, 7001, 27,
                        {{"TrdAccId", static_cast<int>(Acc02)}, {"Serial", 55}, {"Direction", 1}, {"Price", 1851.5},
                         {"Quantity", 1000}, {"State", 4}});
    TConfirmDlg& confirm = dialogs.ConfirmForm();
    QTimer::singleShot(0, &confirm, [&] {
        EXPECT_EQ(confirm.findChild<QLabel*>("Instrument")->text(), "SHARE1");
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Price")->text(), "1 851.50");
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Quantity")->text(), "1 000");
        EXPECT_EQ(confirm.findChild<RadioGroup*>("Direction")->ItemIndex(), 1);
        QTest::keyClick(&confirm, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7001}), 2);
    // Quantities run beyond the int range and are shown as they are.
    EntryMarket::Create(2004, 7002, 27,
                        {{"TrdAccId", static_cast<int>(Acc02)}, {"Serial", 56}, {"Direction", 0}, {"Price", 1.5},
                         {"Quantity", 3000000000u}, {"State", 4}});
    QTimer::singleShot(0, &confirm, [&] {
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Quantity")->text(), "3 000 000 000");
        QTest::keyClick(&confirm, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7002}), 2);
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7099}), 2);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, Str(821));
    EXPECT_THROW(dialogs.ShowConfirmDlg({2004, 0}), Exception);
}

TEST_F(OrderForm, TheRepoOrderDialogOpensFromTheInstrumentsEntryAndEscapeGivesTwo) {
    TRepoDlg& repo = dialogs.RepoForm();
    bool shown = false;
    QTimer::singleShot(0, &repo, [&] {
        shown = repo.isVisible();
        // The opening volume is shown once, in VolContr; its own edit is hidden.
        EXPECT_TRUE(repo.findChild<QLineEdit*>("VolContr")->isVisible());
        EXPECT_FALSE(repo.findChild<QLineEdit*>("OpenVolume")->isVisible());
        EXPECT_FALSE(repo.findChild<QLabel*>("L_OpenVolume")->isVisible());
        QTest::keyClick(&repo, Qt::Key_Escape);
    });
    TOrderEntry entry;
    entry.instrumentId = Share;
    EXPECT_EQ(OrderEntryDialogs().ShowRepoDlg(entry), 2);
    EXPECT_TRUE(shown);
    EXPECT_NE(dialogs.RepoDlg().OpenPrice, nullptr) << "the repo order's fields bind the form's edits";
    EXPECT_TRUE(market->Creates().empty());
}

// A deal's commission pasted into its edits passes no key filter: a text
// that is no amount is not taken, one that is is.
TEST_F(OrderForm, TheRepoDealsCommissionTakesOnlyAnAmountPasted) {
    for (const char* name : {"Comission", "ComissPrc"}) {
        auto* edit = dialogs.RepoForm().findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr);
        edit->setText("");
        for (const char* refused : {"1,5", "-3", "1e5", "abc"}) {
            edit->insert(refused);
            EXPECT_EQ(edit->text().toStdString(), "") << name << " " << refused;
        }
        edit->insert("1 250.5");
        EXPECT_EQ(edit->text().toStdString(), "1 250.5") << name;
    }
}

//! The repo markets and BETA's offer 5301 to ALFA: a sell of 1 000 at 100
//! closing at 100.85 on 14.04.2025.
void CreateRepoOffer() {
    CreateRepoMarkets(100.0);
    EntryMarket::Create(RepoOrders, 5301, 77,
                        {{"Number", 91}, {"Direction", 1}, {"Price", 100.0}, {"Quantity", 1000}, {"ClosePrice", 100.85},
                         {"CloseDate", 2025 << 16 | 4 << 8 | 14}, {"FromFirmId", static_cast<int>(RepoBeta)},
                         {"ToFirmId", static_cast<int>(RepoAlfa)}});
}

// The rate of a repo order's answer is checked as it is left: "1x2" and Tab
// give the price message, and the focus goes back to the rate.
TEST_F(OrderForm, TheRepoAnswersRateIsCheckedAsItIsLeft) {
    CreateRepoOffer();
    TRepoSatDlg& sat = dialogs.RepoSatForm();
    QLineEdit* rate = nullptr;
    bool refocused = false;
    QTimer::singleShot(0, &sat, [&] {
        QApplication::setActiveWindow(&sat);
        rate = sat.findChild<QLineEdit*>("RepoTaxSat");
        rate->setFocus();
        QTest::keyClicks(rate, "1x2");
        QTest::keyClick(rate, Qt::Key_Tab);
        EXPECT_FALSE(rate->hasFocus()) << "Tab moved on";
        QTimer::singleShot(0, &sat, [&] {
            refocused = rate->hasFocus();
            sat.reject();
        });
    });
    EXPECT_EQ(dialogs.ShowRepoSatDlg({RepoOrders, 5301}), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(768));
    EXPECT_EQ(rate->text().toStdString(), "1x2");
    EXPECT_TRUE(refocused);
    EXPECT_TRUE(market->Creates().empty());
}

// The answer's direction clicked leaves the heading in the form's own
// colours.
TEST_F(OrderForm, TheRepoAnswersDirectionLeavesTheHeadingsColours) {
    CreateRepoOffer();
    TRepoSatDlg& sat = dialogs.RepoSatForm();
    std::vector<std::optional<std::uint32_t>> backgrounds;
    QTimer::singleShot(0, &sat, [&] {
        auto* direction = sat.findChild<RadioGroup*>("MyDirection");
        ASSERT_NE(direction, nullptr);
        backgrounds.push_back(sat.Model().State().Get("Instrument").background);
        for (QAbstractButton* button : direction->findChildren<QAbstractButton*>()) {
            button->click();
            backgrounds.push_back(sat.Model().State().Get("Instrument").background);
        }
        sat.reject();
    });
    EXPECT_EQ(dialogs.ShowRepoSatDlg({RepoOrders, 5301}), 2);
    ASSERT_EQ(backgrounds.size(), 3u);
    for (const auto& background : backgrounds) EXPECT_EQ(background, std::optional<std::uint32_t>(entrycolors::ButtonFace));
    EXPECT_TRUE(market->Creates().empty());
}

TEST_F(OrderForm, TheTransitOrderDialogOpensFromTheInstrumentsEntryAndEscapeSendsNothing) {
    TTransitDlg& transit = dialogs.TransitForm();
    bool shown = false;
    QTimer::singleShot(0, &transit, [&] {
        shown = transit.isVisible();
        QTest::keyClick(&transit, Qt::Key_Escape);
    });
    OrderEntryDialogs().ShowTransitDlg(Share, 1, 0);
    EXPECT_TRUE(shown);
    EXPECT_NE(OrderEntryDialogs().TransitDlg().Price, nullptr) << "the transit order's fields bind the form's edits";
    EXPECT_TRUE(market->Creates().empty());
}

// The transit's price and quantity and the forms' date and time edits take
// every key as typed, however long the text: what is no price, quantity or
// date is refused as the edit is left or at OK, not changed into another
// number on the way in.
TEST_F(OrderForm, TheDateAndNumberEditsTakeEveryKeyTyped) {
    struct Case {
        const char* name;
        const char* typed;
    };
    TTransitDlg& transit = dialogs.TransitForm();
    std::vector<std::pair<std::string, std::string>> seen;
    const auto type = [&seen](QWidget& form, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto* edit = form.findChild<QLineEdit*>(c.name);
            ASSERT_NE(edit, nullptr) << c.name;
            edit->setText("");
            QTest::keyClicks(edit, c.typed);
            seen.emplace_back(c.typed, edit->text().toStdString());
        }
    };
    QTimer::singleShot(0, &transit, [&] {
        type(transit, {{"Price", "100,5"}, {"Volume", "1e5"}, {"ExpYear", "20255"}, {"ExpMonth", "1x"}, {"ExpDay", "123"}});
        transit.reject();
    });
    OrderEntryDialogs().ShowTransitDlg(Share, 1, 0);
    type(dialogs.RepoForm(), {{"Year", "20255"}, {"Month", "1x"}, {"Day", "123"}});
    type(dialogs.BOrderForm(),
         {{"Hours", "123"}, {"Minutes", "1x"}, {"Day", "123"}, {"Month", "1x"}, {"Year", "20255"}});
    type(dialogs.NtradeForm(), {{"StartDay", "123"}, {"StartMonth", "1x"}, {"StartYear", "20255"},
                                {"EndDay", "123"}, {"EndMonth", "1x"}, {"EndYear", "20255"}});
    type(dialogs.OrderForm(),
         {{"Hours", "1x"}, {"Minutes", " 5"}, {"Day", "1x"}, {"Month", "x"}, {"Year", "20x5"}});
    for (QWidget* form : std::initializer_list<QWidget*>{&dialogs.DirectForm(), &dialogs.RepoSatForm(),
                                                       &dialogs.RepoInfoForm()})
        type(*form, {{"Day", "123"}, {"Month", "1x"}, {"Year", "20255"}});
    // The prolongation's date edits keep their two, two and four characters.
    type(dialogs.ProlongForm(), {{"DayS", "1x"}, {"MonthB", "x"}, {"YearS", "2o25"}});
    ASSERT_EQ(seen.size(), 36u);
    for (const auto& [typed, shown] : seen) EXPECT_EQ(shown, typed);
    EXPECT_TRUE(market->Creates().empty());
}

// The obligation's fields bind the forms' edits; the new closing terms
// are shown for the user to accept, and Escape declines them.
TEST_F(OrderForm, TheRepoObligationDialogsBindTheirEditsAndEscapeDeclinesNewTerms) {
    EXPECT_NE(dialogs.RepoInfoDlg().ClosePrice, nullptr);
    EXPECT_NE(dialogs.ProlongDlg().ClosePriceB, nullptr);
    EXPECT_NE(dialogs.RepoKP().NewState, nullptr) << "a payment's state is no dialog's";
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (shown) QTest::keyClick(shown, Qt::Key_Escape);
    });
    TAvtRepoChange change;
    change.ZCPrice = "100.8219";
    EXPECT_EQ(dialogs.ShowAvtRepoChgDlg(change), 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLineEdit*>("ZCPrice")->text(), "100.8219");
}

}  // namespace
}  // namespace entrytest

