// The standard captions of buttons follow the language setting wherever a
// form wrote them: the word in either language comes out in the language
// set, other captions as they are, and a form keeps its buttons in the
// language whenever it shows or the language changes.
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "ui/Captions.h"
#include "ui/Dlg.h"

namespace {

class Language {
public:
    explicit Language(int rus) : saved_(LangRus) { LangRus = rus; }
    ~Language() { LangRus = saved_; }

private:
    int saved_;
};

struct CaptionCase {
    const char* written;
    const char* russian;
    const char* english;
};

class Captions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Captions, ComeOutInTheLanguageSet) {
    const CaptionCase c = GetParam();
    {
        Language rus(1);
        EXPECT_EQ(FollowLanguage(QString::fromUtf8(c.written)).toStdString(), c.russian);
    }
    Language eng(0);
    EXPECT_EQ(FollowLanguage(QString::fromUtf8(c.written)).toStdString(), c.english);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Captions,
    ::testing::Values(CaptionCase{"OK", "OK", "OK"}, CaptionCase{"Ok", "OK", "OK"}, CaptionCase{"Ок", "OK", "OK"},
                      CaptionCase{"Cancel", "Отмена", "Cancel"}, CaptionCase{"Отмена", "Отмена", "Cancel"},
                      CaptionCase{"&Help", "Помощь", "Help"}, CaptionCase{"Help", "Помощь", "Help"},
                      CaptionCase{"Settings", "Настройки", "Settings"}, CaptionCase{"Print", "Печать", "Print"},
                      CaptionCase{"Печать", "Печать", "Print"}, CaptionCase{"Exit", "Выход", "Exit"},
                      CaptionCase{"Close", "Закрыть", "Close"}, CaptionCase{"Закрыть", "Закрыть", "Close"},
                      CaptionCase{"Yes", "Да", "Yes"}, CaptionCase{"No", "Нет", "No"},
                      // Anything else stays as the form wrote it.
                      CaptionCase{"Reject", "Reject", "Reject"}, CaptionCase{"Купить", "Купить", "Купить"},
                      CaptionCase{"Close Position", "Close Position", "Close Position"},
                      CaptionCase{"", "", ""}));

// A form made while one language was set and shown after a switch to the
// other: the base's buttons, a button the form made for itself and one
// that is not standard.
TEST(DialogCaptions, FollowTheLanguageAtEveryShow) {
    Language eng(0);
    TDlg dlg;
    auto* close = new QPushButton("Close", &dlg);
    auto* reject = new QPushButton("Reject", &dlg);
    EXPECT_EQ(dlg.Button2->text(), "Cancel");
    LangRus = 1;
    dlg.show();
    EXPECT_EQ(dlg.Button1->text(), "OK");
    EXPECT_EQ(dlg.Button2->text().toStdString(), "Отмена");
    EXPECT_EQ(dlg.Button3->text().toStdString(), "Помощь");
    EXPECT_EQ(close->text().toStdString(), "Закрыть");
    EXPECT_EQ(reject->text(), "Reject");
    dlg.hide();
    LangRus = 0;
    dlg.show();
    EXPECT_EQ(dlg.Button2->text(), "Cancel");
    EXPECT_EQ(close->text(), "Close");
}

TEST(DialogCaptions, FollowALanguageChangeWhileShown) {
    Language rus(1);
    TDlg dlg(nullptr, TDlg::Frame::None);
    auto* row = dlg.ButtonRow({{"OKBtn", "OK", TDlg::mrOk}, {"CancelBtn", "Cancel", TDlg::mrCancel}});
    delete row;
    auto* cancel = dlg.findChild<QPushButton*>("CancelBtn");
    ASSERT_NE(cancel, nullptr);
    // Made in the language set.
    EXPECT_EQ(cancel->text().toStdString(), "Отмена");
    dlg.show();
    LangRus = 0;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dlg, &change);
    EXPECT_EQ(cancel->text(), "Cancel");
}

// A window that is no dialog of the base keeps its captions once asked to.
TEST(DialogCaptions, AWindowOfItsOwnKeepsThemWhenAsked) {
    Language eng(0);
    QWidget window;
    auto* print = new QPushButton("Print", &window);
    KeepCaptionsInLanguage(window);
    KeepCaptionsInLanguage(window);
    EXPECT_EQ(print->text(), "Print");
    LangRus = 1;
    window.show();
    EXPECT_EQ(print->text().toStdString(), "Печать");
}

}  // namespace
