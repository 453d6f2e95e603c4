#pragma once
// The key form's behaviour without its widgets: what the form shows for own
// keys and for a new client, the checks before anything is made, the mouse
// moves that seed the key, and the steps after the key is made. The form
// (shell/GenerateKeys) shows the model's state and runs the key's making
// off the UI thread; tests drive the model directly.
#include <cstdint>
#include <string>
#include <vector>

#include "net/KeyGen.h"
#include "net/KeyState.h"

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
};

//! What the form shows; the form copies it into its widgets after each call.
struct TGenerateKeysState {
    std::string caption;
    std::string nick;
    bool nickEnabled = true;
    bool oldPasswordShown = true;
    bool oldPasswordEnabled = true;
    //! 0 key file, 1 token (not offered yet: keys go to key files).
    int storeIndex = 0;
    bool storeEnabled = true;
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
    enum class Phase { Idle, Collecting, Generating, Done, RequestSent };

    TGenerateKeysModel(KeyState& keys, IGenerateKeysHost& host);
    //! Wipes the passwords it still holds.
    ~TGenerateKeysModel();
    TGenerateKeysModel(const TGenerateKeysModel&) = delete;
    TGenerateKeysModel& operator=(const TGenerateKeysModel&) = delete;

    //! FormShow for the nick (empty for a new client typed in the form).
    void Show(const std::string& nick);
    //! The inputs of the first page.
    struct Inputs {
        std::string nick, oldPassword, newPassword1, newPassword2, email;
    };
    //! The start button or Enter: the checks in order, each stopping with
    //! its message; then the mouse moves are collected.
    void Start(Inputs inputs);
    //! A mouse move over the first page; answers true when the samples
    //! are complete and the key is to be made now (KeyGenInput()).
    bool MouseMove(int x, int y);
    //! What the key's making needs, once the samples are in.
    KeyGenInput GenerationInput() const;
    //! Progress of the making: a protocol line or a mark on the status.
    void AddProtocol(const std::string& line);
    void AddMark(char mark);
    //! The key and the request are made.
    void Generated(const KeyGenOutput& out);
    //! The making failed: the message shown, the form back to idle.
    void GenerationFailed(const std::string& message, bool inputOutput);
    //! The send button: the request goes to the server.
    void SendRequest();

    const TGenerateKeysState& State() const { return state_; }
    Phase CurrentPhase() const { return phase_; }
    //! Texts of the captions and labels in the user's language.
    static std::string Text(const char* ru, const char* en);

private:
    void BackToIdle();
    void WipePasswords();

    KeyState& keys_;
    IGenerateKeysHost& host_;
    TGenerateKeysState state_;
    Phase phase_ = Phase::Idle;
    Inputs inputs_;
    std::vector<std::int32_t> samples_;
    //! The new password's Windows-1251 bytes while the key is made.
    std::string password1251_;
    std::string requestFile_;
};
