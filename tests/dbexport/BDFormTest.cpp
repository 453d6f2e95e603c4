// The export's parameters form: its captions, the order of its fields, its
// results, what its model gives it and what it hands back.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dbexport/BDForm.h"
#include "dbexport/model/ExportForm.h"
#include "core/Str.h"

namespace {

QLineEdit* EditOf(TBDForm& form, const char* name) { return form.findChild<QLineEdit*>(name); }
QString LabelOf(TBDForm& form, const char* name) {
    auto* label = form.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Shows the form modally and has `act` done to it once it is up; its result.
int ShowAnd(TBDForm& form, const std::function<void()>& act) {
    QTimer::singleShot(0, &form, [&form, act] {
        if (!form.isVisible()) return;
        act();
    });
    return form.exec();
}

TEST(BDFormTest, CaptionsAreRussianAndNoButtonIsTheDefault) {
    TBDForm form;
    form.Setup({}, {}, dbexport::TExportFormModel::FirstFields());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Экспорт в БД"));
    EXPECT_EQ(LabelOf(form, "Label3"), QString::fromUtf8("Альяс сервера:"));
    EXPECT_EQ(LabelOf(form, "Label1"), QString::fromUtf8("Основная схема:"));
    EXPECT_EQ(LabelOf(form, "Label2"), QString::fromUtf8("Архивная схема:"));
    EXPECT_EQ(form.Button1->text(), "Ok");
    EXPECT_EQ(form.Button2->text(), "Cancel");
    for (QPushButton* b : {form.Button1, form.Button2}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    QLineEdit* ts = EditOf(form, "Ts");
    QLineEdit* rodiv = EditOf(form, "Rodiv");
    QLineEdit* alias = EditOf(form, "Alias");
    ASSERT_TRUE(ts && rodiv && alias);
    EXPECT_EQ(ts->text(), "TS");
    EXPECT_EQ(rodiv->text(), "RODIV");
    EXPECT_EQ(alias->text(), "ZARQ");
    // The alias stands first but comes third in the tab order.
    const auto nextTab = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTab(ts), rodiv);
    EXPECT_EQ(nextTab(rodiv), alias);
    EXPECT_EQ(nextTab(alias), form.Button1);
    EXPECT_EQ(nextTab(form.Button1), form.Button2);
}

// The buttons keep their own captions in either language, when the form
// shows and when the language changes while it is up.
TEST(BDFormTest, TheButtonsReadOkAndCancelWhateverTheLanguage) {
    const int lang = LangRus;
    for (const int rus : {1, 0}) {
        LangRus = rus;
        TBDForm form;
        std::vector<QString> seen;
        EXPECT_EQ(ShowAnd(form,
                          [&] {
                              seen = {form.Button1->text(), form.Button2->text()};
                              LangRus = 1 - rus;
                              QEvent change(QEvent::LanguageChange);
                              QApplication::sendEvent(&form, &change);
                              seen.push_back(form.Button1->text());
                              seen.push_back(form.Button2->text());
                              form.Button2->click();
                          }),
                  2);
        EXPECT_EQ(seen, (std::vector<QString>{"Ok", "Cancel", "Ok", "Cancel"})) << "LangRus " << rus;
    }
    LangRus = lang;
}

TEST(BDFormTest, OkGivesOneAndEveryOtherWayOutTwo) {
    TBDForm form;
    EXPECT_EQ(ShowAnd(form, [&] { form.Button1->click(); }), 1);
    EXPECT_EQ(ShowAnd(form, [&] { form.Button2->click(); }), 2);
    EXPECT_EQ(ShowAnd(form, [&] { QTest::keyClick(&form, Qt::Key_Escape); }), 2);
    EXPECT_EQ(ShowAnd(form, [&] { form.close(); }), 2);
}

// Names the form hands back by are the model's; a user's change is told to
// the model while the form is up.
class Heard final : public IFormHandler {
public:
    void Changed(const std::string& name, TFormValues&, TFormState&) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST(BDFormTest, WhatIsTypedIsHandedBackByTheModelsNames) {
    using namespace dbexport;
    TBDForm form;
    TFormValues given;
    given.texts = {{exportfields::Alias, "back"}, {exportfields::MainSchema, "main2"}, {exportfields::ArchiveSchema, " arx "}};
    form.Setup({}, {}, given);
    Heard model;
    QTimer::singleShot(0, &form, [&] {
        QLineEdit* ts = EditOf(form, exportfields::MainSchema);
        ts->setFocus();
        ts->selectAll();
        QTest::keyClicks(ts, "ts2");
        form.Button1->click();
    });
    EXPECT_EQ(form.Exec(model), 1);
    EXPECT_EQ(model.names, std::vector<std::string>(3, exportfields::MainSchema));
    const TFormValues back = form.Values();
    EXPECT_EQ(back.Text(exportfields::Alias), "back");
    EXPECT_EQ(back.Text(exportfields::MainSchema), "ts2");
    EXPECT_EQ(back.Text(exportfields::ArchiveSchema), " arx ");
    EXPECT_EQ(back.texts.size(), 3u);
}

}  // namespace
