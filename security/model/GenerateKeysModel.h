#pragma once
// The key form's behaviour without its widgets: what the form shows for own
// keys and for a new client, the checks before anything is made, the mouse
// moves that seed the key, and the steps after the key is made. The form
// (security/GenerateKeys) shows the model's state and runs the key's making
// off the UI thread; tests drive the model directly.
#include <cstdint>
#include <string>
#include <vector>

#include "net/KeyGen.h"
#include "net/KeyState.h"

class TUsbToken;

//! What the key form needs of the session and the main window.
class IGenerateKeysHost {
public:
    virtual ~IGenerateKeysHost() = default;
    //! The password typed is the session's login password.
    virtual bool IsLoginPassword(const std::string& password) const = 0;
    //! The password rules; false after they showed their own message.
    virtual bool CheckPasswordRules(const std::string& password) = 0;
    //! The logged-in user's nick; empty before a login.
    virtual std::string LoginNick() const = 0;
    //! The session is an SSL session (kind 1 or 2).
    virtual bool SslSession() const = 0;
    //! The folders the files go to, each ending in "/": the key folder,
    //! Protocol/tmp/ and Protocol/.
    virtual std::string KeyFolder() const = 0;
    virtual std::string TmpFolder() const = 0;
    virtual std::string ProtocolFolder() const = 0;
    //! Sends the request file and records the password step (the main
    //! window's GetCertificate); the password as typed.
    virtual void GetCertificate(const std::string& requestFile, const std::string& password) = 0;
    //! The USB token; null when the token library is not there.
    virtual TUsbToken* Token() = 0;
    //! The session's login password (for the token's user password).
    virtual std::string SessionPassword() const = 0;
    //! The setting that the token's user password is the login password.
    virtual bool UsbPasswordTheSame() const = 0;
};

//! What the form shows; the form copies it into its widgets after each call.
struct TGenerateKeysState {
    std::string caption;
    std::string nick;
    bool nickEnabled = true;
    bool oldPasswordShown = true;
    bool oldPasswordEnabled = true;
    //! 0 key file, 1 token.
    int storeIndex = 0;
    bool storeEnabled = true;
    //! The token item can be chosen (the token library is there).
    bool tokenOffered = false;
    // The token's password group, shown for the token store.
    bool usbShown = false;
    bool usbEnabled = true;
    std::string usbCaption, fillCaption, changeCaption;
    bool fillChecked = false;
    bool changeChecked = false;
    //! The token password's edit: its text when the model sets it, and
    //! whether it can be typed in.
    std::string usbPassword;
    bool usbPasswordEnabled = true;
    bool startEnabled = true;
    bool sendEnabled = false;
    //! The entropy progress, 0..100.
    int progress = 0;
    std::string status;
    bool statusShown = false;
    std::vector<std::string> protocol;
    bool protocolPage = false;
};

class TGenerateKeysModel {
public:
    // Stopped: the making failed past the seed; the form keeps its controls as
    // they stood and only closing it is left.
    enum class Phase { Idle, Collecting, Generating, Done, RequestSent, Stopped };

    TGenerateKeysModel(KeyState& keys, IGenerateKeysHost& host);
    //! Wipes the passwords it still holds. A key made whose request never
    //! went out gives way to the key it replaced.
    ~TGenerateKeysModel();
    TGenerateKeysModel(const TGenerateKeysModel&) = delete;
    TGenerateKeysModel& operator=(const TGenerateKeysModel&) = delete;

    //! FormShow for the nick (empty for a new client typed in the form).
    void Show(const std::string& nick);
    //! The inputs of the first page.
    struct Inputs {
        std::string nick, oldPassword, newPassword1, newPassword2, email;
    };
    //! The store chosen in the radio group: 0 key files, 1 the token; the
    //! key store of the program follows it.
    void ChooseStore(int index);
    //! The box that fills the token password: the factory administrator
    //! password for a new client, the login password for own keys.
    void FillPassword(bool ticked);
    //! The box that makes the token's user password the new password.
    void ChangeUserPassword(bool ticked) { state_.changeChecked = ticked; }
    //! The start button or Enter: the checks in order, each stopping with
    //! its message; then the mouse moves are collected. The token's password
    //! counts with the token store only. False when a check refused it: the
    //! run stays as it stood.
    bool Start(Inputs inputs, const std::string& usbPassword = {});
    //! A mouse move over the first page; answers true when the samples
    //! are complete and the key is to be made now (KeyGenInput()).
    bool MouseMove(int x, int y);
    //! What the key's making needs, once the samples are in.
    KeyGenInput GenerationInput() const;
    //! Progress of the making: a protocol line or a mark on the status.
    void AddProtocol(const std::string& line);
    void AddMark(char mark);
    //! The same as the key's making reports it (called on the form's thread).
    IKeyGenProgress& Progress() { return progress_; }
    //! The key file is made: with the token store it goes onto the token
    //! (a failure there is shown and gives the form back), then the
    //! certificate request is made and the run is done.
    void Generated(const KeyGenOutput& out);
    //! The seed could not be written or read back: told in its own box,
    //! and only the start is given back.
    void GenerationFailed(const std::string& message);
    //! Any other failure of the making: shown as the program shows a failure
    //! that leaves a handler, and the run stops there.
    void GenerationStopped(const std::exception& e);
    //! The send button: the request goes to the server.
    void SendRequest();

    const TGenerateKeysState& State() const { return state_; }
    Phase CurrentPhase() const { return phase_; }
    //! Texts of the captions and labels in the user's language.
    static std::string Text(const char* ru, const char* en);

private:
    //! The new key given up: the old one back, the token's copy wiped.
    void GiveUpKey();
    //! The start's checks and, when they pass, a new run; false when refused.
    bool Restart(Inputs inputs, const std::string& usbPassword);
    void WipePasswords();
    bool TokenStore() const { return state_.storeIndex == 1; }
    //! Start's token checks: the password proves the token; a broker's
    //! new client's token must not keep its factory password.
    bool TokenReady();
    //! The key file of the disk store for the nick typed.
    std::string KeyFile() const { return host_.KeyFolder() + inputs_.nick + ".p8"; }
    //! The key file about to be replaced is copied aside (KeyBackupFile),
    //! unless an earlier run already keeps one: that is the key the
    //! certificate in use belongs to. The key itself stays until the new
    //! one takes its name in one step, so that a crash at any moment leaves
    //! the old key or the new one there. False when no copy could be made.
    bool KeepOldKey();
    //! The new key is given up: the kept key takes its place again in one
    //! step, and the new key's bytes are wiped.
    void RestoreOldKey();
    //! Moves the key file onto the token; false after a failure was shown.
    bool KeyToToken(const KeyGenOutput& out);

    KeyState& keys_;
    IGenerateKeysHost& host_;
    TGenerateKeysState state_;
    Phase phase_ = Phase::Idle;
    //! The store cannot be chosen (a broker of a firm that is no natural person).
    bool storeLocked_ = false;
    Inputs inputs_;
    std::string usbPassword_;
    std::vector<std::int32_t> samples_;
    //! The new password's Windows-1251 bytes while the key is made.
    std::string password1251_;
    std::string requestFile_;
    //! This run moved the old key aside.
    bool oldKeyKept_ = false;

    class ProtocolLines final : public IKeyGenProgress {
    public:
        explicit ProtocolLines(TGenerateKeysModel& model) : model_(model) {}
        void AddProtocol(const std::string& line) override { model_.AddProtocol(line); }
        void KeyGenProgress(char mark) override { model_.AddMark(mark); }

    private:
        TGenerateKeysModel& model_;
    } progress_{*this};
};
