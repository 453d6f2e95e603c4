/*
 * Holds the logic behind the key generation form, from the passwords typed in to the certificate
 * request sent. Show prepares the form, Start checks the inputs and begins collecting mouse
 * positions, and MouseMove returns true once there are enough. The caller then takes
 * GenerationInput, runs the generation and reports back through Generated or GenerationFailed;
 * SendRequest follows a success. phase_ keeps mouse moves and sending to their turn, state_ is
 * what the form displays, and the passwords are wiped as soon as a step no longer needs them.
 */
#include "net/GenerateKeysModel.h"

#include <openssl/crypto.h>

#include "core/Common.h"
#include "core/Str.h"
#include "platform/CodePage.h"

namespace {

// clear() alone only sets the length to zero and leaves the characters in memory. OPENSSL_cleanse
// overwrites them first, in a way the compiler does not optimise away.
void Wipe(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

}  // namespace

std::string TGenerateKeysModel::Text(const char* ru, const char* en) { return LangRus == 1 ? ru : en; }

TGenerateKeysModel::TGenerateKeysModel(KeyState& keys, IGenerateKeysHost& host) : keys_(keys), host_(host) {}

TGenerateKeysModel::~TGenerateKeysModel() { WipePasswords(); }

void TGenerateKeysModel::WipePasswords() {
    Wipe(inputs_.oldPassword);
    Wipe(inputs_.newPassword1);
    Wipe(inputs_.newPassword2);
    Wipe(password1251_);
}

void TGenerateKeysModel::Show(const std::string& nick) {
    state_ = {};
    phase_ = Phase::Idle;
    state_.nick = nick;
    // Keys are made into key files: writing them onto the token comes with
    // the token's own operations.
    state_.storeIndex = 0;
    if (keys_.ForAnotherUser) {
        state_.caption = Text("Генерация ключей, запроса на сертификат для нового клиента",
                              "Generate keys and certificate request for new client");
        state_.oldPasswordShown = false;
        state_.oldPasswordEnabled = false;
        // For another user the nick can be typed only if the caller gave none. For the user's own
        // keys in an SSL session, the login nick below replaces whatever was passed in.
        state_.nickEnabled = nick.empty();
    } else {
        state_.caption =
            Text("Генерация собственных ключей, запроса на сертификат", "Generate own keys and certificate request");
        if (host_.SslSession()) {
            state_.nick = host_.LoginNick();
            state_.nickEnabled = false;
        }
    }
}

void TGenerateKeysModel::Start(Inputs inputs) {
    // The earlier passwords are overwritten before the move below replaces the strings that hold
    // them.
    WipePasswords();
    inputs_ = std::move(inputs);
    const bool own = !keys_.ForAnotherUser;
    // The two checks against the old password apply to the user's own keys only; for a new client
    // that field is switched off. A check that fails returns with the phase unchanged, so the form
    // stays open for another try.
    if (own && inputs_.newPassword1 == inputs_.oldPassword) {
        MsgBox(Str(580));
        return;
    }
    if (own && !host_.IsLoginPassword(inputs_.oldPassword)) {
        MsgBox(Str(578));
        return;
    }
    if (inputs_.newPassword1 != inputs_.newPassword2) {
        MsgBox(Str(579));
        return;
    }
    if (!host_.CheckPasswordRules(inputs_.newPassword1)) return;
    // An empty or one-character address is replaced, so the nick "client1" gives
    // "client1@unknown". This comes before KeyGenInputError, which therefore checks the
    // replacement as well.
    if (inputs_.email.size() < 2) inputs_.email = inputs_.nick + "@unknown";
    // Checked before the old key is touched: a request that cannot be made
    // must not cost the user his key.
    if (const std::string error = KeyGenInputError(inputs_.nick, inputs_.email); !error.empty()) {
        MsgBox(error);
        return;
    }
    bool lossless = true;
    // The generator gets the password in Windows-1251. A character outside that code page would be
    // changed on the way, and the keys would then be made with a password the user did not type,
    // so the start is refused.
    password1251_ = FromUtf8(CodePage::Win1251, inputs_.newPassword1, &lossless);
    if (!lossless) {
        Wipe(password1251_);
        MsgBox(PasswordCharsetError());
        return;
    }
    // Set only after every check has passed, so a refused start leaves the shared key state as it
    // was.
    keys_.sNewKeysOwnerNick = inputs_.nick;
    // The disk store's texts end with the key folder.
    MsgBox(Str(keys_.ForAnotherUser ? 570 : 569));
    state_.nick = inputs_.nick;
    state_.statusShown = true;
    state_.status = Text("Пожалуйста, подвигайте произвольно мышью для получения случайных данных..",
                         "For getting random data, move mouse, please..");
    state_.protocol.clear();
    state_.progress = 1;
    state_.storeEnabled = false;
    state_.startEnabled = false;
    state_.nickEnabled = false;
    samples_.clear();
    phase_ = Phase::Collecting;
}

bool TGenerateKeysModel::MouseMove(int x, int y) {
    if (phase_ != Phase::Collecting) return false;
    // The limit counts numbers, and each move adds two. With a limit of 100, fifty moves fill the
    // samples and progress ends at 50; the next move is not stored but returns true. That happens
    // once per start, since the phase then leaves Collecting.
    if (samples_.size() < static_cast<std::size_t>(DATA_COUNT_FROM_USER)) {
        samples_.push_back(x);
        samples_.push_back(y);
        state_.progress = static_cast<int>(samples_.size() / 2);
        return false;
    }
    state_.progress = 0;
    phase_ = Phase::Generating;
    return true;
}

KeyGenInput TGenerateKeysModel::GenerationInput() const {
    KeyGenInput in;
    in.nick = inputs_.nick;
    in.ownerNick = keys_.sNewKeysOwnerNick;
    in.email = inputs_.email;
    // Must be called before Generated or GenerationFailed, because both wipe this password.
    in.password = password1251_;
    in.keyFolder = host_.KeyFolder();
    in.tmpFolder = host_.TmpFolder();
    in.protocolFolder = host_.ProtocolFolder();
    in.toToken = false;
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
    // The converted password has done its work, but inputs_.newPassword1 is kept because
    // SendRequest still passes it on.
    Wipe(password1251_);
    requestFile_ = out.requestFile;
    phase_ = Phase::Done;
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

void TGenerateKeysModel::GenerationFailed(const std::string& message, bool inputOutput) {
    Wipe(password1251_);
    // The flag changes only the caption of the box; both kinds of failure return the form to Idle.
    if (inputOutput)
        MsgBox(message, Text("Ошибка", "Error"));
    else
        MsgBox(message, Text("Сообщение", "Message"));
    BackToIdle();
}

void TGenerateKeysModel::BackToIdle() {
    // Every failure gives the form back: the user can correct and start again.
    phase_ = Phase::Idle;
    state_.progress = 0;
    state_.statusShown = false;
    state_.startEnabled = true;
    state_.storeEnabled = true;
    // The nick stays locked only for the user's own keys in an SSL session, where it is the login
    // nick.
    state_.nickEnabled = keys_.ForAnotherUser || !host_.SslSession();
    samples_.clear();
}

void TGenerateKeysModel::SendRequest() {
    // Leaving Done below makes a second call do nothing, so one generated request is sent once.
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
    // Last, because GetCertificate above still needs the new password.
    WipePasswords();
}
