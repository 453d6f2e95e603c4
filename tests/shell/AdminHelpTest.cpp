// The administration forms' Help: a click opens the help page at the form's
// topic and leaves the form open; forms without a topic have no Help; and
// every topic a form opens is a section of the page shipped.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "admin/AccountDlgs.h"
#include "admin/FirmDlg.h"
#include "admin/MsgDlg.h"
#include "admin/OrganDlg.h"
#include "admin/RightDlgs.h"
#include "admin/UserDlg.h"
#include "admin/model/InstrDlgModel.h"
#include "core/Str.h"
#include "tests/support/HelpPages.h"

namespace {

// The sections of the help page, by their anchors.
std::set<std::string> HelpSections() {
    QFile page(ZARQ_TEST_DATA_DIR "/../resources/help/index.html");
    if (!page.open(QIODevice::ReadOnly)) return {};
    std::set<std::string> anchors;
    const QString html = QString::fromUtf8(page.readAll());
    for (const QRegularExpressionMatch& m : QRegularExpression(R"re(id="([^"]+)")re").globalMatch(html))
        anchors.insert(m.captured(1).toStdString());
    return anchors;
}

struct HelpCase {
    const char* form;
    std::function<std::unique_ptr<TDlg>()> make;
    const char* topic;  // "" none
    //! Every form's Help speaks the interface's language.
    std::string caption = Str(80);
};

class NoHandler final : public IFormHandler {
    void Changed(const std::string&, TFormValues&, TFormState&) override {}
};

// Shows the form modally, clicks its Help and says whether the form was
// still open after the click.
bool OpenAfterHelp(TDlg& form, QPushButton& help) {
    bool open = false;
    QTimer::singleShot(0, &form, [&] {
        help.click();
        QApplication::processEvents();
        open = form.isVisible();
        form.reject();
    });
    if (auto* values = dynamic_cast<TValueForm*>(&form)) {
        NoHandler handler;
        values->Exec(handler);
    } else {
        form.exec();
    }
    return open;
}

TEST(AdminHelp, EachFormsHelpOpensItsTopicAndTheFormStays) {
    const std::set<std::string> sections = HelpSections();
    ASSERT_FALSE(sections.empty()) << "the help page was not read";
    const HelpCase cases[] = {
        {"RightDlg", MakeRightForm, "context-1140"},
        {"UserDlg", MakeUserForm, "context-1130"},
        {"FirmDlg", MakeFirmForm, "context-1120"},
        {"OrganDlg", MakeOrganForm, "context-1110"},
        {"PosAccDlg", MakePosAccForm, "context-1180"},
        {"MsgDlg", [] { return std::make_unique<TMsgForm>(); }, "context-1210"},
        {"RtObjectDlg", MakeRtObjectForm, ""},
        {"RtSelectDlg", MakeRtSelectForm, ""},
        {"CashAccDlg", MakeCashAccForm, "context-1160"},
        {"TrdAccDlg", MakeTrdAccForm, "context-1170"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.form);
        std::unique_ptr<TDlg> form = c.make();
        EXPECT_EQ(form->objectName().toStdString(), c.form);
        auto* help = form->findChild<QPushButton*>("Button3");
        if (!*c.topic) {
            EXPECT_EQ(help, nullptr);
            continue;
        }
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text().toStdString(), c.caption);
        EXPECT_FALSE(help->autoDefault());
        HelpPages pages;
        EXPECT_TRUE(OpenAfterHelp(*form, *help)) << "Help closes nothing";
        ASSERT_EQ(pages.opened.size(), 1u);
        EXPECT_EQ(pages.opened[0].fragment().toStdString(), c.topic);
        EXPECT_TRUE(pages.opened[0].path().endsWith("help/index.html"));
        EXPECT_EQ(sections.count(c.topic), 1u) << "no section " << c.topic << " in the help page";
    }
}

// The market tree editor opens the topic of the level it shows: market,
// sector, group or instrument.
TEST(AdminHelp, TheMarketTreeEditorsTopicsAreSections) {
    const std::set<std::string> sections = HelpSections();
    ASSERT_FALSE(sections.empty()) << "the help page was not read";
    for (int level = 1; level <= 4; ++level) {
        const std::string topic = "context-" + std::to_string(TInstrDlgModel::HelpContextOf(level));
        EXPECT_EQ(sections.count(topic), 1u) << "no section " << topic << " in the help page";
    }
}

}  // namespace
