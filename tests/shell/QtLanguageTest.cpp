// Qt's own texts follow the language setting: the buttons of a message box
// are Russian under the Russian setting and English under the English one,
// switching with it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

#include "shell/QtLanguage.h"

namespace {

QString YesText() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

TEST(QtLanguage, MessageBoxButtonsSwitchWithTheSetting) {
    ASSERT_TRUE(ApplyQtLanguage(true)) << "qt6-translations-l10n is installed by scripts/deps";
    EXPECT_EQ(YesText(), QString::fromUtf8("&Да"));
    ASSERT_TRUE(ApplyQtLanguage(false));
    EXPECT_EQ(YesText(), QStringLiteral("&Yes"));
    ASSERT_TRUE(ApplyQtLanguage(true));
    EXPECT_EQ(YesText(), QString::fromUtf8("&Да"));
    ApplyQtLanguage(false);
}

}  // namespace
