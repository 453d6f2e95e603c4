// The user dialog's form: the parts of the dates and the registration time
// are plain edits of any length, so what the user types, a slip included, is what the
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
        for (const char* typed : {"1a", "001", "20275"}) {
            edit->clear();
            QTest::keyClicks(edit, typed);
            EXPECT_EQ(form->Values().Text(name), typed);
        }
    }
}

}  // namespace
