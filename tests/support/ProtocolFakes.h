#pragma once
// Recording fakes of what the protocol needs around it: its transport and
// its UI in one recorder (FakeProtocolHost, which keeps every frame sent as
// the recording socket would, and the transport's and the windows' calls in
// one order), the waiting form (a "modal" ShowText that runs
// what the test puts in its nested loop) and the trade library's status calls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Packet.h"
#include "net/ProtocolUi.h"
#include "net/Transport.h"

namespace protofakes {

class FakeProtocolHost : public ITransport, public IProtocolUi {
public:
    bool Send(const TData& frame) override {
        if (!connected) {
            ++dropped;
            return false;
        }
        sent.emplace_back(frame.Body(), frame.Body() + frame.BodyLength());
        if (onSend) onSend(sent.back());
        return true;
    }
    bool IsConnected() const override { return connected; }
    void PostConnControl(int request) override { events.push_back("CC" + std::to_string(request)); }
    void Reconnect() override { events.push_back("Reconnect"); }
    void LoginRefused() override { events.push_back("LoginRefused"); }
    void LoginCannotGoOn(const std::string& words) override { events.push_back("LoginCannotGoOn " + words); }
    bool WelcomeBox() override {
        events.push_back("WelcomeBox");
        return welcomeKeepsConnection;
    }
    const SecretBytes& Password() const override { return password; }
    void LetterUnfinished() override { ++unfinished; }
    bool SSLSession() const override { return ssl; }
    bool MO() const override { return mo; }
    int UpdateTime() const override { return updateTime; }
    void ShowUpdateOpt() override { events.push_back("ShowUpdateOpt"); }
    void CloseAllWindows() override { events.push_back("CloseAllWindows"); }
    void SetCaption() override { events.push_back("SetCaption"); }
    void SetTime(int32_t date, int32_t time) override {
        events.push_back("SetTime " + std::to_string(date) + " " + std::to_string(time));
    }
    void MIRefreshClick() override { events.push_back("MIRefreshClick"); }
    void CreateGenerateKeysForm(const std::string& nick) override { events.push_back("CreateGenerateKeysForm " + nick); }
    void CloseGenerateKeysForm() override { events.push_back("CloseGenerateKeysForm"); }
    std::string CryptoVersionText() const override { return "OpenSSL 3"; }
    double ErrorValue(uint16_t) const override { return errorValue; }
    void LogServerError(uint16_t code, const std::string& text) override {
        events.push_back("LogServerError " + std::to_string(code) + " " + text);
    }
    void OrdersDropped(int count) override { events.push_back("OrdersDropped " + std::to_string(count)); }

    //! Takes the frames sent so far.
    std::vector<std::vector<uint8_t>> Take() {
        std::vector<std::vector<uint8_t>> out;
        out.swap(sent);
        return out;
    }
    //! Takes the events so far.
    std::vector<std::string> TakeEvents() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    bool connected = true;
    //! The connection still stands when the welcome box is answered.
    bool welcomeKeepsConnection = true;
    SecretBytes password{"secret"};
    bool ssl = false;
    bool mo = false;
    int updateTime = 10;
    double errorValue = 0;
    std::vector<std::vector<uint8_t>> sent;  //!< bodies of the frames sent
    int dropped = 0;                          //!< frames dropped while not connected
    int unfinished = 0;                       //!< letters that left work for later
    std::vector<std::string> events;
    //! Runs after each frame is sent (the server answering at once).
    std::function<void(const std::vector<uint8_t>&)> onSend;
};

//! The waiting form: ShowText runs `whileOpen` as its nested loop; a form
//! that nobody closed by the end of it counts as stuck (a user locked out).
class FakeWaitingForm : public IWaitingForm {
public:
    void ShowText(const std::string& text) override {
        ++shown;
        up = true;
        texts.push_back(text);
        if (events) events->push_back("waiting form: " + text);
        if (whileOpen) {
            auto run = whileOpen;
            run();
        }
        if (up) {
            ++stuck;
            up = false;
            if (events) events->push_back("waiting form left open");
        }
    }
    void Close() override {
        if (up) {
            ++closed;
            if (events) events->push_back("waiting form closed");
        }
        up = false;
    }
    int shown = 0, closed = 0, stuck = 0;
    //! Where shows and closes are recorded too, in order with other events.
    std::vector<std::string>* events = nullptr;
    bool up = false;
    std::vector<std::string> texts;
    std::function<void()> whileOpen;
};

class FakeTradeLibraryStatus : public ITradeLibraryStatus {
public:
    struct Call {
        std::string name;
        int32_t key;
        uint16_t status;
        bool operator==(const Call&) const = default;
    };
    void putOrderStatus(int32_t key, uint16_t status) override { calls.push_back({"Order", key, status}); }
    void putDelOrderStatus(int32_t key, uint16_t status) override { calls.push_back({"DelOrder", key, status}); }
    void putTransitStatus(int32_t key, uint16_t status) override { calls.push_back({"Transit", key, status}); }
    void putRepoConfirmStatus(int32_t key, uint16_t status) override {
        calls.push_back({"RepoConfirm", key, status});
    }
    void putDealConfirmStatus(int32_t key, uint16_t status) override {
        calls.push_back({"DealConfirm", key, status});
    }
    void putTransitConfirmStatus(int32_t key, uint16_t status) override {
        calls.push_back({"TransitConfirm", key, status});
    }
    void putSatisfyOrderStatus(int32_t key, uint16_t status) override { calls.push_back({"Satisfy", key, status}); }
    void putConfOrderStatus(int32_t key, uint16_t status) override { calls.push_back({"ConfOrder", key, status}); }
    std::vector<Call> calls;
};

}  // namespace protofakes
