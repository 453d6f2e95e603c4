// The export's parameters form: its captions, the order of its fields, its
// results, and the texts it keeps from one showing to the next.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "dbexport/BDForm.h"
#include "ui/Captions.h"

namespace {

// Shows the form modally and has `act` done to it once it is up; its result.
int ShowAnd(TBDForm& form, std::function<void()> act) {
    QTimer::singleShot(0, &form, [&form, act] {
        if (!form.isVisible()) return;
        act();
    });
    return form.exec();
}

TEST(BDFormTest, CaptionsAreRussianAndNoButtonIsTheDefault) {
    TBDForm form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Экспорт в БД"));
    EXPECT_EQ(form.Label3->text(), QString::fromUtf8("Альяс сервера:"));
    EXPECT_EQ(form.Label1->text(), QString::fromUtf8("Основная схема:"));
    EXPECT_EQ(form.Label2->text(), QString::fromUtf8("Архивная схема:"));
    // The standard buttons speak the interface's language.
    EXPECT_EQ(form.Button1->text(), StdCaption(StdButton::Ok));
    EXPECT_EQ(form.Button2->text(), StdCaption(StdButton::Cancel));
    for (QPushButton* b : {form.Button1, form.Button2}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    EXPECT_EQ(form.Ts->text(), "TS");
    EXPECT_EQ(form.Rodiv->text(), "RODIV");
    EXPECT_EQ(form.Alias->text(), "ZARQ");
    // The alias stands first but comes third in the tab order.
    const auto nextTab = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTab(form.Ts), form.Rodiv);
    EXPECT_EQ(nextTab(form.Rodiv), form.Alias);
    EXPECT_EQ(nextTab(form.Alias), form.Button1);
    EXPECT_EQ(nextTab(form.Button1), form.Button2);
}

TEST(BDFormTest, OkGivesOneAndEveryOtherWayOutTwo) {
    TBDForm form;
    EXPECT_EQ(ShowAnd(form, [&] { form.Button1->click(); }), 1);
    EXPECT_EQ(ShowAnd(form, [&] { form.Button2->click(); }), 2);
    EXPECT_EQ(ShowAnd(form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }), 2);
    EXPECT_EQ(ShowAnd(form, [&] { form.close(); }), 2);
}

TEST(BDFormTest, TheTextsStayForTheNextShowing) {
    TBDForm form;
    EXPECT_EQ(ShowAnd(form,
                      [&] {
                          form.Ts->setText("main2");
                          form.Rodiv->setText(" arx ");
                          form.Alias->setText("back");
                          form.Button1->click();
                      }),
              1);
    EXPECT_EQ(ShowAnd(form, [&] { form.Button1->click(); }), 1);
    EXPECT_EQ(form.Ts->text(), "main2");
    EXPECT_EQ(form.Rodiv->text(), " arx ");
    EXPECT_EQ(form.Alias->text(), "back");
}

}  // namespace
