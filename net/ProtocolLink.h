#pragma once
// The connection control's view of the protocol object: received frames go
// to its dispatch, the login and logout reach its session. The main window
// (and the headless terminal of the tests) hands one to
// ConnectionControl::SetProtocol; the main window's adds its own step to a
// registration.
#include "net/ConnectionControl.h"
#include "net/Protocol.h"

class TProtocolLink : public IConnectionProtocol {
public:
    explicit TProtocolLink(TProtocol& protocol) : p_(protocol) {}

    void ReadLetter(TData& frame) override { p_.Dispatch(frame); }
    bool LoggedIn() const override { return p_.LoggedIn(); }
    void ClearLoggedIn() override { p_.ClearLoggedIn(); }
    std::string LoginNick() const override { return p_.LoginNick(); }
    void ClearLoginNick() override { p_.ClearLoginNick(); }
    bool FirstUpdatePending() const override { return p_.FirstUpdatePending(); }
    int SessionKind() const override { return p_.SessionKind(); }
    void SetSessionKind(int kind) override { p_.SetSessionKind(kind); }
    void ResetGroupRefresh() override { p_.ResetGroupRefresh(); }
    void ProcHello(const std::string& nick) override { p_.ProcHello(nick); }
    void ProcBareNick(const std::string& nick) override { p_.ProcBareNick(nick); }
    void CreateStandard() override { p_.CreateStandard(); }
    void ClearRootGroups() override { p_.ClearRootGroups(); }

private:
    TProtocol& p_;
};
