// Logging in over TLS against the simulator with keys, made as `make run`
// makes them: the key information and the user's certificate in clear,
// then TLS on the same socket with the key file from the key folder; the
// server's refusals of a certificate; a file sent after such a login,
// whose signature the openssl command line checks with the user's
// certificate; and new keys made in the key form, certified by the
// simulator's CA, that open the next login.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>

#include "admin/model/UserDlgModel.h"
#include "core/DocNames.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "net/CertificateLetters.h"
#include "net/CryptoStartup.h"
#include "net/FileSend.h"
#include "net/IoFile.h"
#include "net/KeyChange.h"
#include "net/SignWrappers.h"
#include "net/UsbToken.h"
#include "platform/Paths.h"
#include "security/model/GenerateKeysModel.h"
#include "security/model/KeyFormSession.h"
#include "security/model/SetPwdDlgModel.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/TypedForm.h"
#include "tests/support/DemoKeys.h"
#include "tests/support/MemoryScan.h"
#include "tests/support/OpenSslCli.h"
#include "tests/token/SoftHsm.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class TlsLogin : public TlsE2eTest {
protected:
    //! The trader's certificate on the server and key file on disk are
    //! replaced by those of another set of keys.
    void GiveTraderKeys(const std::string& serverFolder, const std::string& keyFolder, const std::string& nick) {
        fs::copy_file(serverFolder + nick + ".cert", server_.path() + "trader.cert", fs::copy_options::overwrite_existing);
        fs::copy_file(keyFolder + nick + ".p8", disk_.path() + "trader.p8", fs::copy_options::overwrite_existing);
    }
    //! The trader's key and the CA's certificate move from the disk onto
    //! the token (files 1 and 257), whose user password is the one of "tr";
    //! `left` names a file that goes from the disk without reaching the token.
    void KeysOntoToken(TUsbToken& token, const std::string& left = {}) {
        softhsm::Hsm().Reset(token.USBPassword("tr").substr(0, 4));
        token.USBSetLogin("tr", false);
        KeysStore = 1;
        const std::pair<int, std::string> files[] = {{1, "trader.p8"}, {257, "ca/ca.cert"}};
        for (const auto& [number, file] : files) {
            if (file == left) {
                fs::remove(disk_.path() + file);
                continue;
            }
            iofile image;
            image.openF(disk_.path() + file);
            token.WriteImage(image, number, "ca.cert");
            fs::remove(disk_.path() + file);
        }
    }
    bool SimNoted(const std::string& part) {
        const auto transcript = OnServer([](sim::Server& s) { return s.Transcript(); });
        return std::any_of(transcript.begin(), transcript.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
};

TEST_F(TlsLogin, ATraderLogsInOverTlsAndLoadsTheMarket) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_TRUE(terminal->control.Sock().SslSession());
    EXPECT_TRUE(SimNoted("TLS with the certificate of \"trader\""));
    EXPECT_EQ(terminal->keys.ca_cert_filename, "ca.cert");
    EXPECT_EQ(terminal->keys.ts_cert_filename, "ts.cert");
    EXPECT_TRUE(terminal->keys.UserSigner.hasPrivateKey()) << "the user signs with the session's key";
    // The key's copy lives only while the session loads it.
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

// The server names its CA certificate with a blank: with the keys on disk
// the name is a file name as any other, and the login goes through.
TEST_F(TlsLogin, ACaCertificateNamedWithABlankServesAKeysOnDiskLogin) {
    fs::copy_file(server_.path() + "ca.cert", server_.path() + "exchange ca.cert");
    fs::rename(disk_.path() + "ca/ca.cert", disk_.path() + "ca/exchange ca.cert");
    sim::TlsConfig config;
    config.folder = server_.path();
    config.caCertFilename = "exchange ca.cert";
    OnServer([&](sim::Server& s) { s.UseTls(config); });
    ASSERT_TRUE(terminal->LogIn("trader", "tr")) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(terminal->keys.ca_cert_filename, "exchange ca.cert");
    EXPECT_TRUE(terminal->control.Sock().SslSession());
    EXPECT_TRUE(fs::exists(DataFolderPath(DF_SslCa) + "exchange ca.cert"));
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(BoxTexts());
}

// The connection cut half-way through the user's certificate, which comes
// in clear after the login dialog: the login dialog that comes back on the
// new connection says why, and the login then goes through.
TEST_F(TlsLogin, ACutInTheClearPartOfTheLoginIsToldInTheNextLoginDialog) {
    terminal->ui.whileLogin = [this] {
        terminal->ui.whileLogin = nullptr;
        OnServer([](sim::Server& s) {
            sim::Faults& f = s.FaultsOf(s.LastSession());
            f.cutNext = true;
            f.cutAfter = 20;
            f.cutAction = sim::CutAction::Close;
        });
    };
    terminal->Answer("trader", "tr");
    ASSERT_TRUE(terminal->LogIn("trader", "tr")) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(terminal->ui.notices, (std::vector<std::string>{"", "Соединение с сервером разорвано"}));
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(BoxTexts());
}

// Keys kept on the USB token (SoftHSM2): the session reads the trader's key
// and the CA's certificate from the token's files, none of them from the
// disk, and no copy of them stays behind.
TEST_F(TlsLogin, KeysOnTheUsbTokenOpenTheSession) {
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, {}, {}}};
    KeysOntoToken(token);
    terminal->control.SetToken(&token);
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    terminal->control.SetToken(nullptr);
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_TRUE(terminal->control.Sock().SslSession());
    EXPECT_TRUE(terminal->keys.UserSigner.hasPrivateKey());
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"));
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolTmp) + "token"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

// A token that lacks the trader's key or the CA's certificate: the
// session's set-up says which file it could not load, and nothing of the
// token stays behind.
struct TokenLack {
    const char* name;
    const char* left;
    const char* box;
};
class TokenLacking : public TlsLogin, public ::testing::WithParamInterface<TokenLack> {};

TEST_P(TokenLacking, TheSetUpShowsItsBox) {
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, {}, {}}};
    KeysOntoToken(token, GetParam().left);
    terminal->control.SetToken(&token);
    terminal->autoReconnect = false;
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    terminal->control.SetToken(nullptr);
    EXPECT_EQ(boxes.shown[0].text.rfind(GetParam().box, 0), 0u) << boxes.shown[0].text;
    EXPECT_FALSE(terminal->Loaded());
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"));
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolTmp) + "token"));
}

INSTANTIATE_TEST_SUITE_P(
    Missing, TokenLacking,
    ::testing::Values(TokenLack{"key", "trader.p8", "Ошибка при работе с секретным ключом пользователя"},
                      TokenLack{"caCertificate", "ca/ca.cert", "Ошибка при работе с сертификатом CA"}),
    [](const auto& info) { return std::string(info.param.name); });

// A token that refuses its password: its box, then the failure goes through
// the set-up's failure path from inside the set-up's guard and, raised
// afresh, through it once more: logged and reported twice.
TEST_F(TlsLogin, ATokenThatRefusesItsPasswordIsLoggedAndReportedTwice) {
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, {}, {}}};
    KeysOntoToken(token);
    token.USBSetLogin("wrong", false);
    terminal->control.SetToken(&token);
    terminal->autoReconnect = false;
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    ASSERT_TRUE(RunUntil([&] { return !terminal->control.IsConnected(); }));
    terminal->control.SetToken(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u) << testing::PrintToString(BoxTexts());
    const std::string refusal = "Нет доступа в iKey!\r\nНеверный пароль!";
    EXPECT_EQ(boxes.shown[0].text.substr(boxes.shown[0].text.size() - refusal.size()), refusal);
    const auto count = [&](const std::string& line) { return std::count(log.lines.begin(), log.lines.end(), line); };
    // Twice on the failure path, once more by the connection's guard.
    EXPECT_EQ(count(refusal), 3) << testing::PrintToString(log.lines);
    EXPECT_EQ(count("Winsock internal error in connect()"), 2) << testing::PrintToString(log.lines);
    EXPECT_FALSE(terminal->Loaded());
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolTmp) + "token"));
}

// Keys the server does not take: a certificate of another CA is refused in
// the handshake, and one of another user's name after the hello (notice 4).
struct CertificateRefusal {
    const char* name;
    bool otherCa;  // else the certificate (and key) of another user
};
class RefusedCertificates : public TlsLogin, public ::testing::WithParamInterface<CertificateRefusal> {};

TEST_P(RefusedCertificates, EndTheLoginWithTheReasonShownOrLogged) {
    testenv::TempDir otherServer("otherpki"), otherKeys("otherkeys");
    if (GetParam().otherCa) {
        ASSERT_TRUE(testenv::MakeDemoKeys({{"trader", "tr"}}, otherServer.path(), otherKeys.path()));
        GiveTraderKeys(otherServer.path(), otherKeys.path(), "trader");
    } else {
        GiveTraderKeys(server_.path(), disk_.path(), "broker");
    }
    terminal->autoReconnect = false;
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    if (GetParam().otherCa) {
        ASSERT_TRUE(RunUntil([&] { return SimNoted("TLS handshake failed") && !terminal->control.IsConnected(); }));
        EXPECT_TRUE(Logged("SSLException: SSLcheck: <SSL_ERROR_SSL>"));
        // The session log keeps what the library said of the server's refusal.
        std::string session;
        ASSERT_TRUE(ReadWholeFile(DataFolderPath(DF_Protocol) + "trader.sess", session));
        EXPECT_NE(session.find("SSLcheck: <SSL_ERROR_SSL> begin output"), std::string::npos) << session;
        EXPECT_NE(session.find("SSL alert number"), std::string::npos) << session;
    } else {
        ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty() && !terminal->control.IsConnected(); }));
        EXPECT_EQ(boxes.shown[0].text, "Ошибка при создании SSL сессии.");
        EXPECT_TRUE(SimNoted("the certificate of \"broker\" is not the hello's"));
    }
    RunFor(200);
    EXPECT_FALSE(terminal->protocol.LoggedIn());
    EXPECT_EQ(SessionOf("trader"), 0);
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"));
}

INSTANTIATE_TEST_SUITE_P(Sim, RefusedCertificates,
                         ::testing::Values(CertificateRefusal{"CertificateOfAnotherCa", true},
                                           CertificateRefusal{"CertificateOfAnotherUser", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// SHA-1 then MD5 of the bytes, as the signatures digest them.
std::string Digest36(const std::string& bytes) {
    unsigned char out[36];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha1(), nullptr);
    EVP_Digest(bytes.data(), bytes.size(), out + 20, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The file's chained digest: blocks of 8192 bytes, each digested with the
// digest before it; the last block keeps what the one before left.
std::string ChainedDigest(const std::string& file) {
    std::string block(8192 + 36, '\0');
    std::string d(36, '\0');
    std::size_t at = 0;
    for (const char c : file) {
        block[at++] = c;
        if (at == 8192) {
            block.replace(8192, 36, d);
            d = Digest36(block);
            at = 0;
        }
    }
    block.replace(8192, 36, d);
    return Digest36(block);
}

TEST_F(TlsLogin, AFileSentAfterwardsIsSignedWithTheUsersKey) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    testenv::TempDir dir("send");
    const std::string chosen = dir.path() + "report.pdf";
    std::string content(20000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 % 251);
    ASSERT_TRUE(WriteFileAtomically(chosen, content));

    TFileSend send(terminal->protocol, UserFileSigner(terminal->keys));
    const std::string prefix = SendFilePrefix();
    ASSERT_EQ(send.Start(chosen, prefix), "");
    while (send.SendNext()) RunFor(0);
    const std::string name = "sign_1_" + prefix + "report.pdf";
    ASSERT_TRUE(RunUntil([&] { return OnServer([&](sim::Server& s) { return s.files().Signatures().count(name) == 1; }); }));
    const std::string signature = OnServer([&](sim::Server& s) { return s.files().Signatures().at(name); });
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.files().Uploads().at(prefix + "report.pdf").bytes; }), content);

    // The footer's head, then four lines of 64 hex digits.
    ASSERT_GT(signature.size(), 260u);
    const std::string head = signature.substr(0, signature.size() - 260);
    EXPECT_NE(head.find("\nUser nick: trader\n"), std::string::npos);
    std::string hex;
    for (std::size_t line = 0; line < 4; ++line) {
        const std::size_t at = signature.size() - 260 + line * 65;
        ASSERT_EQ(signature[at], '\n');
        hex += signature.substr(at + 1, 64);
    }
    std::string value;
    for (std::size_t i = 0; i < hex.size(); i += 2) value += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    ASSERT_TRUE(WriteFileAtomically(dir.path() + "d36", Digest36(head + ChainedDigest(content))));
    ASSERT_TRUE(WriteFileAtomically(dir.path() + "sig", value));
    const std::string verify = "pkeyutl -verify -certin -in '" + dir.path() + "d36' -sigfile '" + dir.path() + "sig' -inkey '";
    std::string out;
    EXPECT_EQ(testenv::Openssl(verify + server_.path() + "trader.cert'", &out), 0) << out;
    EXPECT_NE(testenv::Openssl(verify + server_.path() + "broker.cert'"), 0);
}

// The set-password dialog never shows its form in the password step.
class NoPasswordForm final : public ISetPwdDlgView {
    void Prepare(const std::string&, bool) override {}
    int Exec() override {
        ADD_FAILURE() << "the password step showed the set-password form";
        return 2;
    }
    std::string Entered() const override { return {}; }
    std::string Confirmed() const override { return {}; }
    std::string Old() const override { return {}; }
};

// The main window's side of the password step over the headless terminal.
class KeyChangeWindows final : public IKeyChangeHost {
public:
    KeyChangeWindows(Terminal& terminal, const TSetPwdDlgBinding& binding) : t_(terminal), binding_(binding) {}
    TItem* FindUserByNick(const std::string& nick) override {
        return t_.protocol.Session().RootGroups.FindUserByNick(nick);
    }
    int SetPassword(TItem& user, TSetPwdCall& call) override {
        TSetPwdDlgModel dialog(view_, [] { return false; }, binding_);
        dialog.SetUser(&user);
        return dialog.ShowModal(call);
    }
    bool WasRegistered() const override { return t_.control.WasRegistered(); }
    bool KeyFormOpen() const override { return t_.keyFormOpen; }
    void KeyFormLine(const std::string& line) override { t_.KeyFormLine(line); }
    int SessionKind() const override { return t_.protocol.State().SessionKind; }
    void SetSessionKind(int kind) override { t_.protocol.State().SessionKind = kind; }
    bool PasswordIsSet() const override { return t_.protocol.State().PasswordIsSet; }
    void EndProgram(int code) override { t_.exits.push_back(code); }

private:
    Terminal& t_;
    const TSetPwdDlgBinding& binding_;
    NoPasswordForm view_;
};

// The user renews his keys from the Keys menu while logged in over TLS: the
// key form makes the key and the request (onto the USB token, with the
// token's user password made the new one, when the keys are kept there),
// the simulator's CA issues the certificate and answers with its own, which
// is stored beside the keys; the password step sets the new password on the
// server and the user is told to log in again, the program running on. The
// next login over TLS opens the new key with the new password and proves it
// with the issued certificate.
struct Store {
    const char* name;
    bool token;
};
class KeyRenewal : public TlsLogin, public ::testing::WithParamInterface<Store> {};

TEST_P(KeyRenewal, RenewedKeysAreCertifiedAndOpenTheNextLogin) {
    const bool onToken = GetParam().token;
    IKeyDLL dll{ZARQ_IDLL_LIBRARY};
    TUsbToken token{dll, {ZARQ_SOFTHSM_MODULE, {}, {}}};
    if (onToken) KeysOntoToken(token);
    terminal->control.SetToken(&token);
    OnServer([&](sim::Server& s) { s.config().keysFolder = server_.path(); });
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    KeyState& keys = terminal->keys;
    keys.ForAnotherUser = false;
    keys.KeepRunningAfterPasswordChange = true;
    terminal->token = &token;

    const bool usbPasswordTheSame = true;
    TKeyFormSession session(terminal->control, terminal->protocol, keys, &token, usbPasswordTheSame);
    TGenerateKeysModel form(keys, session);
    form.Show("trader");
    terminal->keyFormOpen = true;
    EXPECT_FALSE(form.State().nickEnabled);
    EXPECT_EQ(form.State().storeIndex, onToken ? 1 : 0);
    EXPECT_EQ(form.State().usbShown, onToken);
    EXPECT_EQ(form.State().usbPassword, "tr") << "the token's password is the login's";
    EXPECT_TRUE(form.State().changeChecked);
    form.Start({"trader", "tr", "NewPass34", "NewPass34", ""}, form.State().usbPassword);
    ASSERT_EQ(form.CurrentPhase(), TGenerateKeysModel::Phase::Collecting) << testing::PrintToString(BoxTexts());
    int moves = 0;
    while (!form.MouseMove(moves * 7 % 640, moves * 13 % 480)) ASSERT_LT(++moves, 1000);
    // The key's making as the form runs it (on the caller's thread here).
    form.Generated(GenerateKeyFiles(form.GenerationInput(), form.Progress()));
    ASSERT_EQ(form.CurrentPhase(), TGenerateKeysModel::Phase::Done) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"), false) << "no key copy beside the token";
    EXPECT_EQ(fs::exists(disk_.path() + "trader.p8"), !onToken);
    const std::string before(terminal->control.Password().view());
    form.SendRequest();
    EXPECT_TRUE(keys.KeyChangePending);
    EXPECT_EQ(before, "tr");
    EXPECT_EQ(terminal->control.Password().view(), "NewPass34") << "the session's password is the new one from the request on";

    const auto shown = [&](const std::string& text) {
        const auto texts = BoxTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ASSERT_TRUE(RunUntil([&] { return shown("Операция завершена."); }));
    EXPECT_TRUE(SimNoted("certificate issued for trader"));
    EXPECT_NE(std::find(terminal->keyFormLines.begin(), terminal->keyFormLines.end(), Str(575)),
              terminal->keyFormLines.end())
        << testing::PrintToString(terminal->keyFormLines);
    if (!onToken) {
        std::string ca, expected;
        ASSERT_TRUE(ReadWholeFile(disk_.path() + "ca/ca.cert", ca));
        ASSERT_TRUE(ReadWholeFile(server_.path() + "ca.cert", expected));
        EXPECT_EQ(ca, expected);
    }
    EXPECT_TRUE(keys.NewKeyPassword.view().empty());

    // The clock's password step.
    KeyChangeWindows windows(*terminal, Dialogs().SetPwdDlg());
    FinishKeyChange(keys, windows);
    ASSERT_TRUE(RunUntil(
        [&] { return shown("Вы изменили пароль входа в торговую систему.\nВам необходимо зайти в систему с новым паролем."); }));
    EXPECT_EQ(terminal->keyFormLines.back(), "Операция завершена.");
    EXPECT_TRUE(terminal->exits.empty()) << "the program runs on after keys renewed from the menu";
    EXPECT_EQ(terminal->protocol.State().SessionKind, 10);
    EXPECT_FALSE(keys.KeyChangePending);
    EXPECT_TRUE(keys.PendingPassword.view().empty());

    terminal.reset();
    terminal = std::make_unique<Terminal>(port);
    terminal->ssl = true;
    terminal->control.SetToken(&token);
    // The login dialog gives the token its password.
    token.USBSetLogin("NewPass34", false);
    ASSERT_TRUE(terminal->LogIn("trader", "NewPass34")) << testing::PrintToString(BoxTexts());
    terminal->control.SetToken(nullptr);
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_TRUE(terminal->control.Sock().SslSession());
    EXPECT_TRUE(terminal->keys.UserSigner.hasPrivateKey());
}

INSTANTIATE_TEST_SUITE_P(Sim, KeyRenewal, ::testing::Values(Store{"KeyFiles", false}, Store{"UsbToken", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The staff make a new internet trader with its keys: logged in over TLS
// with keys of their own, the user dialog has the new client "SSL only" and
// its keys made; once the server has the user, the key form makes the
// client's key and request, the simulator's CA certifies it, and the
// password chosen in the form becomes the client's first password. The
// client then logs in over TLS with that key and password.
TEST_F(TlsLogin, TheStaffMakeANewClientWithKeysAndItsFirstPassword) {
    OnServer([&](sim::Server& s) { s.config().keysFolder = server_.path(); });
    ASSERT_TRUE(terminal->LogIn("oper", "0per")) << testing::PrintToString(BoxTexts());
    ASSERT_EQ(terminal->protocol.SessionKind(), 1);

    TypedForm form;
    // The server is not a test system.
    TUserDlgModel users{SessionContext(), form, [] { return false; }, Dialogs().user};
    form.script = {[&form](TFormValues& v, IFormHandler& handler) {
        TFormState state;
        v.choices["UserType"] = 3;
        handler.Changed("UserType", v, state);
        EXPECT_FALSE(state.Enabled("CheckBoxGenerateKeys")) << "a new internet trader always gets keys";
        Pick(form, "Firm", "ROMA", [](TFormValues& typed) {
            typed.texts["NickName"] = "client1";
            typed.texts["UserName"] = "Клиент Первый";
            typed.checks["cbTerminal"] = true;
        })(v, handler);
        EXPECT_TRUE(v.Checked("CheckBoxSSLOnly"));
        EXPECT_TRUE(v.Checked("CheckBoxGenerateKeys"));
    }};
    const std::size_t asked = Dialogs().opened.size();
    EXPECT_EQ(users.ShowModal(nullptr), 1);
    ASSERT_EQ(Dialogs().opened.size(), asked + 1);
    EXPECT_EQ(Dialogs().opened.back().dialog, "keys client1") << "the keys follow the create request";
    ASSERT_TRUE(RunUntil([&] { return terminal->protocol.Session().RootGroups.FindUserByNick("client1") != nullptr; }));
    const std::uint32_t client = terminal->protocol.Session().RootGroups.FindUserByNick("client1")->ObjID;
    const auto digestOnServer = [&] {
        return OnServer([&](sim::Server& s) { return s.store().Find(client)->Int("PwdDigestLo"); });
    };
    EXPECT_EQ(digestOnServer(), 0) << "a new user has no password until one is set";

    // The key form for the client, as the session runs it.
    KeyState& keys = terminal->keys;
    TKeyFormSession session(terminal->control, terminal->protocol, keys, nullptr, false);
    KeyChangeWindows windows(*terminal, Dialogs().SetPwdDlg());
    const auto shown = [&](const std::string& text) {
        const auto texts = BoxTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    GenerateKeysForUser(keys, windows, "client1", [&](const std::string& nick) {
        TGenerateKeysModel keyForm(keys, session);
        keyForm.Show(nick);
        EXPECT_FALSE(keyForm.State().nickEnabled);
        keyForm.Start({nick, "", "NewPass56", "NewPass56", ""});
        ASSERT_EQ(keyForm.CurrentPhase(), TGenerateKeysModel::Phase::Collecting) << testing::PrintToString(BoxTexts());
        int moves = 0;
        while (!keyForm.MouseMove(moves * 7 % 640, moves * 13 % 480)) ASSERT_LT(++moves, 1000);
        keyForm.Generated(GenerateKeyFiles(keyForm.GenerationInput(), keyForm.Progress()));
        ASSERT_EQ(keyForm.CurrentPhase(), TGenerateKeysModel::Phase::Done) << testing::PrintToString(BoxTexts());
        keyForm.SendRequest();
        ASSERT_TRUE(RunUntil([&] { return shown("Операция завершена."); }));
    });
    EXPECT_TRUE(SimNoted("certificate issued for client1"));
    EXPECT_FALSE(keys.KeyChangePending) << "the staff's own password stays";
    EXPECT_EQ(terminal->control.Password().view(), "0per") << "the session's password too";
    EXPECT_TRUE(keys.PendingPassword.view().empty());
    ASSERT_TRUE(RunUntil([&] { return digestOnServer() != 0; })) << "the first password reaches the server";
    EXPECT_TRUE(terminal->exits.empty());

    terminal.reset();
    terminal = std::make_unique<Terminal>(port);
    terminal->ssl = true;
    ASSERT_TRUE(terminal->LogIn("client1", "NewPass56")) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_TRUE(terminal->keys.UserSigner.hasPrivateKey());
}

// ---- who the server is

// The simulator given another member's certificate of the same CA (the
// broker's) is not the trading server the terminal connects to: the
// handshake ends before the user's certificate or hello reach it, and the
// user hears why, unless the SSLServerName setting names that server.
struct Impostor {
    const char* name;
    const char* serverName;  // the setting; empty: the host
    bool accepted;
};
class ServerIdentity : public TlsLogin, public ::testing::WithParamInterface<Impostor> {};

TEST_P(ServerIdentity, DecidesWhetherTheLoginGoesOn) {
    ASSERT_EQ(testenv::Openssl("pkcs8 -in '" + disk_.path() + "broker.p8' -passin pass:tr -provider legacy -provider default -out '" +
                               server_.path() + "broker.key.pem'"),
              0);
    sim::TlsConfig config;
    config.folder = server_.path();
    config.serverCertFilename = "broker.cert";
    config.serverKeyFilename = "broker.key.pem";
    OnServer([&](sim::Server& s) { s.UseTls(config); });
    terminal->sslSettings.serverName = GetParam().serverName;
    if (GetParam().accepted) {
        ASSERT_TRUE(terminal->LogIn("trader", "tr")) << testing::PrintToString(BoxTexts());
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty() && !terminal->control.IsConnected(); }));
    const std::string box = boxes.shown[0].text;
    for (const char* words : {"Не удалось установить SSL-соединение с сервером.",
                              "Сервер не является торговым сервером биржи: его сертификат выдан на \"broker\", а ожидался "
                              "сертификат сервера \"127.0.0.1\" (настройка SSLServerName)",
                              "Терминал не подключается снова сам"})
        EXPECT_NE(box.find(words), std::string::npos) << box;
    EXPECT_FALSE(SimNoted("TLS with the certificate of \"trader\""));
    // The simulator sees the close a moment after the terminal made it.
    EXPECT_TRUE(RunUntil([&] { return SessionOf("trader") == 0; }));
    EXPECT_FALSE(fs::exists(DataFolderPath(DF_ProtocolSsl) + "trader.p8"));
    std::string session;
    ASSERT_TRUE(ReadWholeFile(DataFolderPath(DF_Protocol) + "trader.sess", session));
    EXPECT_NE(session.find("the server's certificate does not name \"127.0.0.1\""), std::string::npos) << session;
    EXPECT_EQ(terminal->ui.logins, 1);
}

INSTANTIATE_TEST_SUITE_P(Sim, ServerIdentity,
                         ::testing::Values(Impostor{"RefusedByTheHost", "", false},
                                           Impostor{"TakenWhenTheSettingNamesIt", "broker", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the terminal holds the trading server's certificate (the server's
// answer for the exchange's signer, the very certificate of the session),
// a later session accepts only that certificate: another of the CA's for
// the same address is refused.
TEST_F(TlsLogin, AServerWithoutTheHeldCertificateIsRefusedAtTheNextLogin) {
    OnServer([&](sim::Server& s) { s.config().keysFolder = server_.path(); });
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    KeyState& keys = terminal->keys;
    GetCert(terminal->protocol, keys, ServerSignerNick(keys), "05.01.2026 10:00:00");
    ASSERT_TRUE(RunUntil([&] { return keys.CertificatesAnswered == keys.CertificatesAsked; }));
    std::string ts;
    ASSERT_TRUE(ReadWholeFile(server_.path() + "ts.cert", ts));
    EXPECT_EQ(CertificatePem(ReadCertificate(keys.ServerCertificate).get()), CertificatePem(ReadCertificate(ts).get()));
    EXPECT_TRUE(Logged("The trading server's certificate is held: later SSL sessions accept only it"));

    // Another certificate of the CA, issued to the same address.
    const std::string pki = server_.path();
    ASSERT_EQ(testenv::Openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + pki + "ts2.key.pem'"), 0);
    ASSERT_EQ(testenv::Openssl("req -new -key '" + pki + "ts2.key.pem' -subj /CN=ts -out '" + pki + "ts2.csr'"), 0);
    ASSERT_TRUE(WriteFileAtomically(pki + "ts2.ext", "subjectAltName=IP:127.0.0.1\n"));
    ASSERT_EQ(testenv::Openssl("x509 -req -in '" + pki + "ts2.csr' -CA '" + pki + "ca.cert' -CAkey '" + pki +
                               "ca.key.pem' -set_serial 99 -days 30 -sha256 -extfile '" + pki + "ts2.ext' -out '" + pki +
                               "ts2.cert'"),
              0);
    sim::TlsConfig config;
    config.folder = pki;
    config.serverCertFilename = "ts2.cert";
    config.serverKeyFilename = "ts2.key.pem";
    OnServer([&](sim::Server& s) { s.UseTls(config); });
    const int before = SessionOf("trader");
    OnServer([&](sim::Server& s) { s.Close(before, false); });
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find("а не сертификат торгового сервера, который хранит терминал"), std::string::npos)
        << boxes.shown[0].text;
    // The simulator sees the close a moment after the terminal made it.
    EXPECT_TRUE(RunUntil([&] { return SessionOf("trader") == 0; }));
}

// ---- a TLS session that breaks

// However the session breaks (reset, a record cut off, bytes that are no
// record, the server gone), the terminal shows a lost connection, keeps its
// windows and objects, and logs in again with the session's credentials
// without asking; the log says in words what happened.
struct Break {
    const char* name;
    std::function<void(sim::Server&, int)> act;
    const char* words;
};
class BrokenSession : public TlsLogin, public ::testing::WithParamInterface<Break> {};

TEST_P(BrokenSession, LogsInAgainWithoutAsking) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const int before = SessionOf("trader");
    const int dialogs = terminal->ui.logins;
    OnServer([&](sim::Server& s) { GetParam().act(s, before); });
    ASSERT_TRUE(RunUntil([&] {
        const int now = SessionOf("trader");
        return now != 0 && now != before && terminal->Loaded();
    }));
    EXPECT_EQ(terminal->ui.logins, dialogs) << "nobody was asked";
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(BoxTexts());
    EXPECT_TRUE(terminal->control.Relogin());
    EXPECT_TRUE(Logged(GetParam().words));
    EXPECT_TRUE(terminal->ui.Called(std::string("ConnectionLost ") + GetParam().words));
    EXPECT_FALSE(terminal->ui.Called("CloseAllWindows")) << "the windows stay";
    EXPECT_TRUE(terminal->exits.empty());
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sim, BrokenSession,
    ::testing::Values(
        Break{"Reset", [](sim::Server& s, int id) { s.Close(id, true); }, "Соединение с сервером прервано"},
        Break{"ServerGone", [](sim::Server& s, int id) { s.Close(id, false); }, "Соединение с сервером прервано"},
        Break{"RecordCutOff",
              [](sim::Server& s, int id) {
                  s.SendPastTls(id, std::string("\x17\x03\x03\x01\x00", 5) + std::string(40, '\x5a'));
                  s.Close(id, false);
              },
              "Соединение с сервером прервано"},
        Break{"BytesThatAreNoRecord",
              [](sim::Server& s, int id) { s.SendPastTls(id, std::string(64, '\x5a')); },
              "Соединение с сервером повреждено"}),
    [](const auto& info) { return std::string(info.param.name); });

// The certificate request goes from its folder whatever the folder's name
// holds; a folder too long for the letter's text field sends nothing, and
// the session's password stays the one the server knows.
TEST_F(TlsLogin, TheCertificateRequestGoesFromTheFolderItIsIn) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    KeyState& keys = terminal->keys;
    keys.ForAnotherUser = false;
    TKeyFormSession session(terminal->control, terminal->protocol, keys, nullptr, false);
    const std::string tmp = DataFolderPath(DF_ProtocolTmp);
    const std::string deep = tmp + std::string(250, 'd') + "/", odd = tmp + "заявка日/";
    for (const std::string& folder : {deep, odd}) {
        ASSERT_TRUE(MakeDir(folder, 0700)) << folder;
        ASSERT_TRUE(WriteFileAtomically(folder + "trader.p10", "no request")) << folder;
    }
    EXPECT_THROW(session.GetCertificate(deep + "trader.p10", "NewPass34"), EPacketTextVeryLong);
    EXPECT_FALSE(keys.KeyChangePending);
    EXPECT_EQ(terminal->control.Password().view(), "tr");

    session.GetCertificate(odd + "trader.p10", "NewPass34");
    keys.KeyChangePending = false;  // no certificate comes for this request
    EXPECT_FALSE(fs::exists(odd + "trader.p10"));
    EXPECT_TRUE(RunUntil([&] { return SimNoted("certificate request trader.p10 refused"); }));
    fs::remove_all(deep);
    fs::remove_all(odd);
}

// The user's private key was opened with the session's password and goes
// with it: at a logout, and when the server refuses the held password at
// the login after a break (the password was changed meanwhile). It goes
// from the process's memory too: neither its DER (the numbers big-endian)
// nor its numbers are found in it afterwards, also after a silent login
// again, while the live key is found as long as it is held.
TEST_F(TlsLogin, TheUsersKeyGoesWithTheSessionsPassword) {
    const std::vector<testenv::SecretNeedle> needles = testenv::KeyNeedles(disk_.path() + "trader.p8", "-passin pass:tr");
    ASSERT_EQ(needles.size(), 3u);
    auto copies = [&](bool reversed) {
        int n = 0;
        for (const auto& needle : needles) n += needle.Count(reversed);
        return n;
    };
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_TRUE(terminal->keys.UserSigner.hasPrivateKey());
    EXPECT_GE(copies(true), 3) << "the live key is seen";
    const int first = SessionOf("trader");
    OnServer([&](sim::Server& s) { s.Close(first, true); });
    ASSERT_TRUE(RunUntil([&] {
        const int now = SessionOf("trader");
        return now != 0 && now != first && terminal->Loaded();
    }));
    terminal->control.Logout();
    EXPECT_FALSE(terminal->keys.UserSigner.hasPrivateKey()) << "a logout";
    EXPECT_TRUE(terminal->control.Password().empty());
    EXPECT_EQ(copies(false), 0) << "the key's DER after a login again and a logout";
    EXPECT_EQ(copies(true), 0) << "the key's numbers after a logout";

    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_TRUE(terminal->keys.UserSigner.hasPrivateKey());
    const int before = SessionOf("trader");
    const int dialogs = terminal->ui.logins;
    OnServer([&](sim::Server& s) {
        sim::RunCommand(s, "change " + std::to_string(s.UserByNick("trader")->id) + " PwdDigestLo=12345");
        s.Close(before, true);
    });
    ASSERT_TRUE(RunUntil([&] { return terminal->ui.logins > dialogs; }));
    EXPECT_TRUE(SimNoted("login of \"trader\" refused: wrong password"));
    EXPECT_EQ(terminal->ui.notices.back(), "Сервер отказал во входе: неверный ID или пароль.");
    EXPECT_FALSE(terminal->keys.UserSigner.hasPrivateKey()) << "the held password refused";
    EXPECT_TRUE(terminal->control.Password().empty());
    EXPECT_EQ(copies(false), 0) << "the key's DER after the refusal";
    EXPECT_EQ(copies(true), 0) << "the key's numbers after the refusal";
}

// The terminal's socket to the simulator's port (the simulator's own
// sockets have its port on their side); -1 when there is none.
int TerminalSocket(std::uint16_t serverPort) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == serverPort)
            return fd;
    }
    return -1;
}

// Bytes that are no record, put into the terminal's side of a session that
// stands (a line that garbles what the terminal sends), make the server end
// the session with an alert. That is a broken link as any other: the
// terminal logs in again by itself with the session's credentials, asks
// nothing and says that the connection was damaged, never that the server
// refuses the protocols.
TEST_F(TlsLogin, GarbageFromTheTerminalsSideIsABrokenLink) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const int before = SessionOf("trader");
    const int dialogs = terminal->ui.logins;
    const int fd = TerminalSocket(port);
    ASSERT_GE(fd, 0);
    std::string garbage(300, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 % 251 + 3);
    ASSERT_EQ(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), static_cast<ssize_t>(garbage.size()));
    ASSERT_TRUE(RunUntil([&] {
        const int now = SessionOf("trader");
        return now != 0 && now != before && terminal->Loaded();
    })) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(terminal->ui.logins, dialogs) << "nobody was asked";
    EXPECT_TRUE(boxes.shown.empty()) << testing::PrintToString(BoxTexts());
    EXPECT_TRUE(terminal->ui.Called("ConnectionLost Соединение с сервером повреждено"));
    EXPECT_FALSE(Logged("SSLMinProtocol"));
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

// A login over TLS through a stream whose every frame waits: the letters in
// clear go out before TLS begins, and the login and the first load end.
TEST_F(TlsLogin, ALoginThroughDelayedFramesEnds) {
    sim::Faults f;
    f.frameDelayMs = 3;
    OnServer([&](sim::Server& s) { s.DefaultFaults() = f; });
    ASSERT_TRUE(terminal->LogIn("trader", "tr")) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(terminal->protocol.SessionKind(), 1);
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
