// The signature fields form: never shown, its nine edits start with their
// own names and carry what the transit order's signature writes into them.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <string>
#include <utility>

#include "security/SignOptionsForm.h"

namespace {

TEST(SignOptionsForm, EditsStartWithTheirNamesAndCarryWhatIsWritten) {
    TFormSignOptions form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FormSignOptions"));
    EXPECT_FALSE(form.isVisible());
    const TSignFormBinding& b = form.Binding();
    const std::pair<ITextCtl*, const char*> edits[] = {
        {b.EditSignTime, "EditSignTime"}, {b.EditSignUsernick, "EditSignUsernick"},
        {b.EditSignUsername, "EditSignUsername"}, {b.EditSignUserfirm, "EditSignUserfirm"},
        {b.EditSignHex1, "EditSignHex1"}, {b.EditSignHex2, "EditSignHex2"},
        {b.EditSignHex3, "EditSignHex3"}, {b.EditSignHex4, "EditSignHex4"},
        {b.EditSignRes, "EditSignRes"}};
    for (const auto& [control, name] : edits) {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->Text(), name);
        control->SetText(std::string("Подпись ") + name);
        auto* edit = form.findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        EXPECT_EQ(edit->text().toStdString(), std::string("Подпись ") + name);
    }
}

}  // namespace
