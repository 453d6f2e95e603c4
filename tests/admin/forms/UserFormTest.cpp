// The user dialog's form: the parts of the dates and the registration time
// are plain edits, so what the user types, a slip included, is what the
// date and time checks judge.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "admin/UserDlg.h"

namespace {

TEST(UserForm, TheDateAndTimeEditsKeepWhatIsTyped) {
    std::unique_ptr<TValueForm> form = MakeUserForm();
    form->show();
    for (const char* name : {"KDay", "KMonth", "KYear", "Hours", "Minutes", "Day", "Month", "Year"}) {
        SCOPED_TRACE(name);
        auto* edit = form->findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "1a");
        EXPECT_EQ(form->Values().Text(name), "1a");
    }
}

}  // namespace
