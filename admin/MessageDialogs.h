#pragma once
// The message dialog as the messages and the users' commands open it, over
// what it needs of the program (IMsgDlgHost: its options, the system log,
// the event loop).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "admin/MsgDlg.h"
#include "market/MessageDialogs.h"

class TMessageDialogs final : public IMessageDialogs, private IMsgDlgHost {
public:
    TMessageDialogs(TSessionContext& context, IMsgDlgHost& host) : host_(host), dialog_(context, *this) {}
    const TMsgDlgBinding& MsgDlg() const override { return binding_; }
    void ShowMsgDlg(const std::string& nick, int type) override { dialog_.Model().Compose(nick, type); }
    void ShowRcvdMsg(std::uint32_t id) override { dialog_.Model().Open(id); }
    void MessageArrived(std::uint32_t id) override { dialog_.Model().Arrived(id); }

    TMsgDlg& Dialog() { return dialog_; }

private:
    // The program's, except that what the dialog posts is dropped once the
    // dialog has gone: the program's event loop may outlive it.
    void Post(std::function<void()> work) override;
    bool ShowMsgs() const override { return host_.ShowMsgs(); }
    bool Depozit() const override { return host_.Depozit(); }
    std::string TradingPhones() const override { return host_.TradingPhones(); }
    void SystemRecord(const std::string& text) override { host_.SystemRecord(text); }
    void EndProgram() override { host_.EndProgram(); }

    IMsgDlgHost& host_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    TMsgDlg dialog_;
    const TMsgDlgBinding& binding_ = dialog_.Model().Binding();
};
