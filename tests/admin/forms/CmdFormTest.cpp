// The scheduled command editor's form carries the buttons of every option
// dialog: OK and Cancel end it with their results, and Help opens the help
// (at its contents: the form has no topic of its own) and leaves it open.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <string>
#include <utility>
#include <vector>

#include "admin/CmdDlg.h"
#include "core/SessionContext.h"
#include "ui/Help.h"

namespace {

class CmdForm : public ::testing::Test {
protected:
    ~CmdForm() override { SetHelpOpener({}); }
    QPushButton* Button(const char* name) {
        auto* button = dlg.Form().findChild<QPushButton*>(name);
        if (!button) ADD_FAILURE() << "no " << name;
        return button;
    }

    TCmdDlg dlg{SessionContext()};
};

TEST_F(CmdForm, HasOkCancelAndHelp) {
    std::vector<std::string> opened;
    SetHelpOpener([&](const QUrl& url) {
        opened.push_back(url.fragment().toStdString());
        return true;
    });
    QPushButton* help = Button("HelpBtn");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    for (const auto& [name, result] : {std::pair{"OKBtn", 1}, std::pair{"CancelBtn", 2}}) {
        SCOPED_TRACE(name);
        QPushButton* button = Button(name);
        ASSERT_NE(button, nullptr);
        // Help first: the form stays open; then the button ends it.
        QTimer::singleShot(0, &dlg.Form(), [&, button] {
            QTest::mouseClick(help, Qt::LeftButton);
            EXPECT_TRUE(dlg.Form().isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.Form().exec(), result);
    }
    // The contents: no topic named.
    EXPECT_EQ(opened, (std::vector<std::string>{"", ""}));
}

}  // namespace
