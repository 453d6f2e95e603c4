// A help page that the desktop cannot open (it has no browser) says so in a
// box that names the page's file; one it opens shows no box.
#include <string>
#include <vector>

#include <QUrl>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "tests/support/TestEnv.h"
#include "ui/Help.h"

namespace {

class HelpPage : public ::testing::TestWithParam<bool> {
protected:
    HelpPage() { LangRus = 1; }
    ~HelpPage() override {
        SetHelpOpener({});
        LangRus = saved_;
    }
    const int saved_ = LangRus;
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
};

TEST_P(HelpPage, ThatCannotOpenSaysSoInABox) {
    const bool opens = GetParam();
    std::vector<QUrl> asked;
    SetHelpOpener([&](const QUrl& url) {
        asked.push_back(url);
        return opens;
    });
    EXPECT_EQ(ShowHelp(130), opens);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fragment(), "context-130");
    if (opens) {
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, Str(80));
    EXPECT_NE(boxes.shown[0].text.find("Не удалось открыть справку"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find(asked[0].toLocalFile().toStdString()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Desktops, HelpPage, ::testing::Values(true, false));

}  // namespace
