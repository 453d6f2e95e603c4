// The key form's widgets over its model: the first page's inputs, the mouse
// moves that seed the key, the key made on the worker while the window
// stays alive, and the request sent from the protocol page.
#include "security/GenerateKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <openssl/provider.h>

#include <vector>

#include "core/Str.h"
#include "tests/support/TestEnv.h"

namespace {

// Stands in for the program around the form: fixed answers, one folder for keys, temporary files
// and protocol, and a record of the requests sent. The folder must be set before the form is used.
class Host : public IGenerateKeysHost {
public:
    bool IsLoginPassword(const std::string& p) const override { return p == "OldPass12"; }
    bool CheckPasswordRules(const std::string&) override { return true; }
    std::string LoginNick() const override { return "alice"; }
    bool SslSession() const override { return true; }
    std::string KeyFolder() const override { return folder; }
    std::string TmpFolder() const override { return folder; }
    std::string ProtocolFolder() const override { return folder; }
    void GetCertificate(const std::string& request, const std::string&) override { sent.push_back(request); }
    TUsbToken* Token() override { return nullptr; }
    std::string SessionPassword() const override { return "OldPass12"; }
    bool UsbPasswordTheSame() const override { return true; }
    std::string folder;
    std::vector<std::string> sent;
};

// Waits, the loop running, until the condition holds (a loaded machine
// makes keys slowly; nothing here is timed).
template <class Condition>
bool WaitUntil(Condition done) {
    // Gives up after 120000 ms. The condition is evaluated once more at the end, so a result that
    // arrives in the last pass still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(GenerateKeysForm, MakesKeysOffTheUiThreadAndSendsTheRequest) {
    // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default one,
    // so both are loaded by name.
    ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "legacy"));
    ASSERT_TRUE(OSSL_PROVIDER_load(nullptr, "default"));
    // The protocol text checked below is Russian. The member initializer saves the old language
    // before the constructor body changes it, and the destructor restores it even when an ASSERT
    // leaves the test early.
    struct Russian {
        int saved = LangRus;
        Russian() { LangRus = 1; }
        ~Russian() { LangRus = saved; }
    } russian;
    testenv::TempDir dir("keyform");
    testenv::FakeMessageBoxes boxes;
    // Declared before the form, which takes both by name, so that they are destroyed after it.
    KeyState keys;
    Host host;
    host.folder = dir.path();
    TGenerateKeys form(keys, host);
    form.Model().Show("");
    form.ShowState();
    form.show();
    EXPECT_EQ(form.EditNick->text(), "alice");
    EXPECT_FALSE(form.EditNick->isEnabled());
    EXPECT_FALSE(form.ButtonSRCert->isEnabled());

    form.EditOldPassword->setText("OldPass12");
    form.EditNewPassword1->setText("NewPass34");
    form.EditNewPassword2->setText("NewPass34");
    form.ButtonStartGeneration->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The e-mail was left empty, so the form fills in the nick at "unknown".
    EXPECT_EQ(form.EditEmail->text(), "alice@unknown");
    EXPECT_FALSE(form.ButtonStartGeneration->isEnabled());
    EXPECT_EQ(form.ProgressBarUserData->value(), 1);
    // The bar stands at 1 from the start and reaches 100 with the hundredth move, yet the phase is
    // still Collecting: a full bar alone does not start the key. The move after it, the 101st,
    // does.
    for (int i = 0; i < 100; ++i) form.MouseMoved(i, 3 * i);
    EXPECT_EQ(form.ProgressBarUserData->value(), 100);
    EXPECT_EQ(form.Model().CurrentPhase(), TGenerateKeysModel::Phase::Collecting);
    form.MouseMoved(7, 7);
    // Polled with the event loop running, so that events posted to the form meanwhile are handled;
    // a blocking wait would hold them up.
    ASSERT_TRUE(WaitUntil([&] { return form.Model().CurrentPhase() == TGenerateKeysModel::Phase::Done; }));
    EXPECT_EQ(form.PageControl->currentWidget(), form.TabSheetProtocol);
    EXPECT_TRUE(form.MemoProtocol->toPlainText().contains("Генерация ключей.."));
    EXPECT_TRUE(form.ButtonSRCert->isEnabled());
    form.ButtonSRCert->click();
    // Comparing the whole vector also proves that one click sent one request, named after the
    // nick.
    EXPECT_EQ(host.sent, std::vector<std::string>{dir.path() + "alice.p10"});
    EXPECT_FALSE(form.ButtonSRCert->isEnabled());
    EXPECT_TRUE(keys.CertRequestSent);
}

}  // namespace
