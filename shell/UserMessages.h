#pragma once
// Text messages between users as the session serves them: the received
// messages of the message strip, the notice to all users that the
// emergency stop sends, and what the message dialog needs of the program
// (its options, the system log, the event loop).
#include <string>
#include <vector>

#include <QObject>

#include "admin/model/MsgDlgModel.h"
#include "shell/SessionFacts.h"

struct MainFormSettings;
class TMainForm;

class TUserMessages {
public:
    //! Every received message: its number, whether it is available, critical,
    //! and its whole text on one line.
    std::vector<StripEntry> StripMessages() const;
    //! Moves whenever the received messages' group is another one or its
    //! change count moved (a message came, went or was read).
    uint64_t Version() const;
    //! An urgent text message to all users.
    void SendToAll(const std::string& text);

private:
    mutable const void* group_ = nullptr;
    mutable uint64_t changes_ = 0;
    mutable uint64_t version_ = 0;
};

//! The program as the message dialog needs it.
class TMsgDlgHost final : public IMsgDlgHost {
public:
    //! options: the user's options (messages told, depository notices shown).
    explicit TMsgDlgHost(const MainFormSettings& options) : options_(options) {}

    void Post(std::function<void()> work) override;
    bool ShowMsgs() const override;
    bool Depozit() const override;
    std::string TradingPhones() const override;
    void SystemRecord(const std::string& text) override;
    void EndProgram() override;

private:
    const MainFormSettings& options_;
    //! The posted openings die with the host.
    QObject context_;
};
