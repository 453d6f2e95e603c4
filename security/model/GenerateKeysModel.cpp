#include "security/model/GenerateKeysModel.h"

#include <unistd.h>

#include <cstdio>

#include <openssl/crypto.h>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/OptionText.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "net/IoFile.h"
#include "net/KeyFiles.h"
#include "net/SslClient.h"
#include "net/TokenKeys.h"
#include "net/UsbToken.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

void Wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

std::string TGenerateKeysModel::Text(const char* ru, const char* en) { return Lang(ru, en); }

TGenerateKeysModel::TGenerateKeysModel(KeyState& keys, IGenerateKeysHost& host) : keys_(keys), host_(host) {}

TGenerateKeysModel::~TGenerateKeysModel() {
    // The form closed before the request went: the exchange will never
    // certify the new key.
    if (phase_ == Phase::Generating || phase_ == Phase::Done) RestoreOldKey();
    WipePasswords();
}

bool TGenerateKeysModel::KeepOldKey() {
    oldKeyKept_ = false;
    if (TokenStore()) return true;
    const std::string key = KeyFile(), backup = KeyBackupFile(key);
    if (!fileExists(key) || fileExists(backup)) return true;
    try {
        CopyFile(key, backup, false, false);
    } catch (const IOFileException&) {
        return false;
    }
    oldKeyKept_ = true;
    WriteLog("The key file " + key + " is kept as " + backup + " until the new certificate has come");
    return true;
}

void TGenerateKeysModel::RestoreOldKey() {
    if (!oldKeyKept_) return;
    oldKeyKept_ = false;
    const std::string key = KeyFile(), backup = KeyBackupFile(key);
    // The new key keeps a second name while the old one takes its place, so
    // that its bytes can be wiped after; a crash meanwhile leaves a
    // leftover that the next write in the folder removes.
    const std::string discarded = key + ".tmp" + std::to_string(::getpid());
    const bool held = ::link(key.c_str(), discarded.c_str()) == 0;
    const bool back = ::rename(backup.c_str(), key.c_str()) == 0;
    if (back) WriteLog("The key file " + key + " is back as it was");
    // Wiped only once no other name holds those bytes.
    if (held && back) WipeFile(discarded);
    else if (held) ::unlink(discarded.c_str());
}

void TGenerateKeysModel::WipePasswords() {
    Wipe(inputs_.oldPassword);
    Wipe(inputs_.newPassword1);
    Wipe(inputs_.newPassword2);
    Wipe(usbPassword_);
    Wipe(password1251_);
}

void TGenerateKeysModel::Show(const std::string& nick) {
    state_ = {};
    phase_ = Phase::Idle;
    state_.nick = nick;
    state_.tokenOffered = host_.Token() != nullptr;
    // The item of the key store, chosen as a click would choose it: keys
    // never go to a token the program cannot reach.
    ChooseStore(state_.tokenOffered && KeysStore != 0 ? 1 : 0);
    if (keys_.ForAnotherUser) {
        state_.caption = Text("Генерация ключей, запроса на сертификат для нового клиента",
                              "Generate keys and certificate request for new client");
        state_.usbCaption = Text("Пароль доступа к IKey (администратора)", "IKey Password (administrator)");
        state_.fillCaption = Text("Администратора первоначальный", "Default administrator");
        state_.changeCaption = Text("Менять пользовательский", "Ghange user password:");
        state_.changeChecked = true;
        state_.oldPasswordShown = false;
        state_.oldPasswordEnabled = false;
        state_.nickEnabled = nick.empty();
        FillPassword(true);
    } else {
        state_.caption =
            Text("Генерация собственных ключей, запроса на сертификат", "Generate own keys and certificate request");
        state_.usbCaption = Text("Пароль доступа к IKey (пользователя)", "IKey password (user)");
        state_.fillCaption = Text("Как в системе", "As in system");
        state_.changeCaption = Text("Менять на системный", "Change on system");
        const bool same = host_.UsbPasswordTheSame();
        state_.changeChecked = same;
        FillPassword(same);
        if (host_.SslSession()) {
            state_.nick = host_.LoginNick();
            state_.nickEnabled = false;
        }
    }
    // A broker whose firm is no natural person keeps keys on the token only.
    storeLocked_ = state_.tokenOffered && IsBrokUser() && !FirmFizikFlag();
    if (storeLocked_) {
        state_.storeEnabled = false;
        ChooseStore(1);
    }
    state_.usbShown = TokenStore();
}

void TGenerateKeysModel::ChooseStore(int index) {
    if (index == 1 && !state_.tokenOffered) return;
    state_.storeIndex = index;
    state_.usbShown = TokenStore();
    // The Keys menu's key store follows the form's.
    KeysStore = index;
}

void TGenerateKeysModel::FillPassword(bool ticked) {
    state_.fillChecked = ticked;
    state_.usbPasswordEnabled = !ticked;
    if (!ticked) {
        state_.usbPassword.clear();
        return;
    }
    const TUsbToken* token = host_.Token();
    state_.usbPassword = keys_.ForAnotherUser ? (token ? token->FactoryAdminPassword() : std::string())
                                              : host_.SessionPassword();
}

bool TGenerateKeysModel::Start(Inputs inputs, const std::string& usbPassword) {
    // A start that is refused leaves the run as it stood (Enter reaches this
    // while the mouse data is collected and after a key is made): what it
    // was given is kept only once every check has passed.
    Inputs keptInputs = inputs_;
    std::string keptUsb = usbPassword_, keptPassword = password1251_, keptOwner = keys_.sNewKeysOwnerNick;
    if (Restart(std::move(inputs), usbPassword)) {
        Wipe(keptInputs.oldPassword);
        Wipe(keptInputs.newPassword1);
        Wipe(keptInputs.newPassword2);
        Wipe(keptUsb);
        Wipe(keptPassword);
        return true;
    }
    WipePasswords();
    inputs_ = std::move(keptInputs);
    usbPassword_ = std::move(keptUsb);
    password1251_ = std::move(keptPassword);
    keys_.sNewKeysOwnerNick = std::move(keptOwner);
    return false;
}

bool TGenerateKeysModel::Restart(Inputs inputs, const std::string& usbPassword) {
    WipePasswords();
    inputs_ = std::move(inputs);
    usbPassword_ = usbPassword;
    const bool own = !keys_.ForAnotherUser;
    if (own && inputs_.newPassword1 == inputs_.oldPassword) {
        MsgBox(Str(580));
        return false;
    }
    if (own && !host_.IsLoginPassword(inputs_.oldPassword)) {
        MsgBox(Str(578));
        return false;
    }
    if (inputs_.newPassword1 != inputs_.newPassword2) {
        MsgBox(Str(579));
        return false;
    }
    if (!host_.CheckPasswordRules(inputs_.newPassword1)) return false;
    // Shorter than two characters: at most one letter, whatever its bytes.
    if (FirstChars(inputs_.email, 1).size() == inputs_.email.size()) inputs_.email = inputs_.nick + "@unknown";
    // Checked before the old key is touched: a request that cannot be made
    // must not cost the user his key.
    if (const std::string error = KeyGenInputError(inputs_.nick, inputs_.email); !error.empty()) {
        MsgBox(error);
        return false;
    }
    bool lossless = true;
    password1251_ = FromUtf8(CodePage::Win1251, inputs_.newPassword1, &lossless);
    if (!lossless) {
        Wipe(password1251_);
        MsgBox(PasswordCharsetError());
        return false;
    }
    keys_.sNewKeysOwnerNick = inputs_.nick;
    if (TokenStore() && !TokenReady()) {
        Wipe(password1251_);
        return false;
    }
    // The disk store's texts end with the key folder; a key there is
    // replaced only when the user agrees.
    const std::string text = Str(keys_.ForAnotherUser ? 570 : 569);
    if (!TokenStore() && fileExists(KeyFile())) {
        const std::string name = inputs_.nick + ".p8", backup = name + ".bak";
        const std::string replaced =
            LangRus == 1 ? "\n\nВ этой папке уже есть ключ " + name + ": новый ключ заменит его. Старый ключ сохранится как " +
                               backup + ", пока не придет новый сертификат; чтобы вернуться к старому ключу, переименуйте " +
                               backup + " обратно в " + name + ".\nПродолжить?"
                         : "\n\nThe folder already holds the key " + name + ": the new key replaces it. The old key is kept as " +
                               backup + " until the new certificate has come; to go back to the old key, rename " + backup +
                               " back to " + name + ".\nGo on?";
        if (MsgBox(text + replaced, {}, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
            Wipe(password1251_);
            return false;
        }
    } else {
        MsgBox(text);
    }
    state_.nick = inputs_.nick;
    state_.statusShown = true;
    state_.status = Text("Пожалуйста, подвигайте произвольно мышью для получения случайных данных..",
                         "For getting random data, move mouse, please..");
    state_.protocol.clear();
    state_.progress = 1;
    state_.storeEnabled = false;
    state_.usbEnabled = false;
    state_.startEnabled = false;
    samples_.clear();
    phase_ = Phase::Collecting;
    return true;
}

bool TGenerateKeysModel::TokenReady() {
    TUsbToken* token = host_.Token();
    if (!token) return false;
    // The token's files are marked with the CA's certificate name, which
    // only the key information of an SSL session tells.
    if (keys_.ca_cert_filename.empty()) {
        MsgBox(Text("Имя сертификата центра (CA) неизвестно: ключи записываются в USB - ключ только в SSL сессии",
                    "The CA certificate's name is unknown: keys are written onto the USB key in an SSL session only"),
               Text("Ошибка", "Error"));
        return false;
    }
    if (SplitsTokenHeader(keys_.ca_cert_filename)) {
        MsgBox(Text("Имя сертификата центра (CA) \"", "The CA certificate's name \"") + keys_.ca_cert_filename +
                   Text("\" содержит пробел: файлы USB - ключа им не помечаются",
                        "\" holds a blank: the USB key's files cannot be marked with it"),
               Text("Ошибка", "Error"));
        return false;
    }
    if (usbPassword_.empty()) {
        MsgBox(keys_.ForAnotherUser ? Text("Необходимо ввести пароль администратора для доступа в IKey",
                                           "You must enter the admin password to access IKey")
                                    : Text("Необходимо ввести пароль пользователя для доступа в IKey",
                                           "You must enter the user password to access IKey"),
               Text("Ошибка", "Error"));
        return false;
    }
    try {
        token->USBSetLogin(usbPassword_, keys_.ForAnotherUser);
        token->USBLogin();
        token->USBLogout();
    } catch (const Exception& e) {
        SslErrorBox(e.Message(), {}, {}, true);
        return false;
    }
    const std::string& factory = token->FactoryAdminPassword();
    if (keys_.ForAnotherUser && IsBrokUser() && !factory.empty()) {
        // A broker must not hand out a token whose administrator password
        // is still the factory one: the client could take it over.
        bool factoryOpens = false;
        token->USBSetLogin(factory, true);
        try {
            token->USBLogin();
            token->USBLogout();
            factoryOpens = true;
        } catch (const Exception&) {
        }
        token->USBSetLogin(usbPassword_, true);
        if (factoryOpens) {
            MsgBox(Text("Брокер не может выдавать IKey c первоначальным паролем администратора",
                        "Broker can't distribute IKey whith beginning admin password"),
                   Text("Ошибка", "Error"));
            return false;
        }
    }
    return true;
}

bool TGenerateKeysModel::MouseMove(int x, int y) {
    if (phase_ != Phase::Collecting) return false;
    if (samples_.size() < static_cast<std::size_t>(DATA_COUNT_FROM_USER)) {
        samples_.push_back(x);
        samples_.push_back(y);
        state_.progress = static_cast<int>(samples_.size() / 2);
        return false;
    }
    state_.progress = 0;
    phase_ = Phase::Generating;
    if (!KeepOldKey()) {
        // The user was told the old key would be kept: without its copy it
        // is not replaced.
        GenerationFailed(Text("Не удалось сохранить копию прежнего ключа ", "The old key could not be copied to ") +
                             KeyBackupFile(KeyFile()) + Text("; ключ не заменен.", "; the key is not replaced."));
        return false;
    }
    return true;
}

KeyGenInput TGenerateKeysModel::GenerationInput() const {
    KeyGenInput in;
    in.nick = inputs_.nick;
    in.ownerNick = keys_.sNewKeysOwnerNick;
    in.email = inputs_.email;
    in.password = password1251_;
    in.keyFolder = host_.KeyFolder();
    in.tmpFolder = host_.TmpFolder();
    in.protocolFolder = host_.ProtocolFolder();
    in.toToken = TokenStore();
    in.samples = samples_;
    return in;
}

void TGenerateKeysModel::AddProtocol(const std::string& line) {
    state_.protocol.push_back(line);
    state_.status = line;
    WriteLog(line);
}

void TGenerateKeysModel::AddMark(char mark) { state_.status += mark; }

void TGenerateKeysModel::Generated(const KeyGenOutput& out) {
    // The key goes where it belongs before its request is made: a token
    // that does not take it ends the run without a request.
    if (TokenStore() && !KeyToToken(out)) return;
    try {
        WriteCertificateRequest(GenerationInput(), out, progress_);
    } catch (const Exception& e) {
        GenerationStopped(e);
        return;
    }
    Wipe(password1251_);
    requestFile_ = out.requestFile;
    phase_ = Phase::Done;
    AddProtocol(Text("Операция завершена.", "Operation done."));
    state_.protocolPage = true;
    for (const std::string& line :
         {std::string(),
          keys_.ForAnotherUser
              ? Text("ТЕПЕРЬ ВАМ НЕОБХОДИМО ПОЛУЧИТЬ СЕРТИФИКАТ НОВОГО КЛИЕНТА", "YOU MUST NOW GET CERTIFICATE OF NEW CLIENT")
              : Text("ТЕПЕРЬ ВАМ НЕОБХОДИМО ПОЛУЧИТЬ ВАШ ЛИЧНЫЙ СЕРТИФИКАТ", "YOU MUST NOW GET YOUR ONW CERTIFICATE"),
          Text("ДЛЯ ЭТОГО ВАМ НЕОБХОДИМО ОТПРАВИТЬ ЗАПРОС НА", "TO DO THIS, SEND YOUR CERTIFICATE REQUEST"),
          Text("ПОЛУЧЕНИЕ СЕРТИФИКАТА В ЦЕНТР СЕРТИФИКАЦИИ.", "TO CA."), std::string()})
        AddProtocol(line);
    state_.sendEnabled = true;
}

bool TGenerateKeysModel::KeyToToken(const KeyGenOutput& out) {
    TUsbToken& token = *host_.Token();
    try {
        token.USBDeletePKCS8ifNeeded(inputs_.nick, keys_.ca_cert_filename);
        const int number = token.USBNewFileId(true);
        outgoingfile image(out.keyFile);
        token.WriteImage(image, number, keys_.ca_cert_filename);
    } catch (const Exception& e) {
        // The key must not stay on disk when it was meant for the token.
        AbsolutelyRemove(out.keyFile);
        GenerationStopped(e);
        return false;
    }
    AbsolutelyRemove(out.keyFile);
    // The CA's certificate follows with the token's new user password, when
    // the token took it.
    if (state_.changeChecked && token.USBSetNewUserPass(inputs_.newPassword1, keys_.ForAnotherUser) &&
        !keys_.ForAnotherUser)
        keys_.NewKeyPassword = SecretBytes(inputs_.newPassword1);
    return true;
}

void TGenerateKeysModel::GiveUpKey() {
    Wipe(password1251_);
    RestoreOldKey();
    // A key meant for the token never stays behind in its folder.
    if (const std::string copy = host_.KeyFolder() + inputs_.nick + ".p8"; TokenStore() && fileExists(copy))
        AbsolutelyRemove(copy);
}

void TGenerateKeysModel::GenerationFailed(const std::string& message) {
    GiveUpKey();
    MsgBox(message, Text("Ошибка", "Error"));
    // Only the start is given back; the rest stands as the run set it.
    phase_ = Phase::Idle;
    state_.progress = 0;
    state_.statusShown = false;
    state_.startEnabled = true;
    samples_.clear();
}

void TGenerateKeysModel::GenerationStopped(const std::exception& e) {
    GiveUpKey();
    phase_ = Phase::Stopped;
    ShowException(e);
}

void TGenerateKeysModel::SendRequest() {
    if (phase_ != Phase::Done) return;
    for (const std::string& line : {Text("Запрос отправлен.", "Request has been sent."),
                                    Text("Ожидаем сертификаты, это займет некоторое время..",
                                         "Waiting for certificate wait, please.."),
                                    std::string()})
        AddProtocol(line);
    host_.GetCertificate(requestFile_, inputs_.newPassword1);
    keys_.CertRequestSent = true;
    state_.sendEnabled = false;
    phase_ = Phase::RequestSent;
    WipePasswords();
}
