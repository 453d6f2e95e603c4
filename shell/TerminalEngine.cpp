/*
 * Joins the connection, the protocol, the keys, the documents and the market objects of one
 * session into a single engine. The shell's calls enter through the public interfaces and are
 * passed to the part concerned, or leave as a TLetter over the protocol; the protocol calls back
 * through IProtocolUi, which leads on to the main window, the options or the keys. The parts hold
 * links to each other, so the constructor and the destructor follow a strict order. Password
 * answers arrive later through the event loop and test alive_ before they use the engine.
 */
#include "shell/TerminalEngine.h"

#include "core/ProgramParts.h"
#include "shell/ConnectionEngine.h"
#include "documents/DocumentsEngine.h"
#include "shell/PasswordEngine.h"
#include "shell/SessionActions.h"
#include "shell/SessionFacts.h"

#include "documents/DealReportForm.h"
#include "documents/DealReports.h"
#include "documents/LocalDocumentsHost.h"
#include "grids/GridHost.h"
#include "net/ConnectionControl.h"
#include "net/FileSend.h"
#include "net/FileTransfer.h"
#include "net/KeyChange.h"
#include "net/KeyFiles.h"
#include "net/Protocol.h"
#include "net/SignWrappers.h"
#include "security/Security.h"
#include "security/SessionKeys.h"
#include "documents/FileWindows.h"
#include "shell/MarketBindings.h"
#include "shell/ProtocolAdapters.h"
#include "shell/UserMessages.h"
#include "shell/UserRights.h"

#include <algorithm>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/Ntrade.h"
#include "market/OtherFirms.h"
#include "market/SessionLists.h"
#include "market/Users.h"
#include "net/Letter.h"
#include "net/LoginNotices.h"
#include "platform/Clock.h"
#include "platform/EventHookup.h"

// One object plays all these roles, and ShellEngineOf hands it out once for each of the five
// public interfaces. IProtocolUi is a private base, so that only the engine itself can pass that
// side of it on.
class TTerminalEngine final : public IConnectionEngine,
                              public ISessionFacts,
                              public ISessionActions,
                              public IDocumentsEngine,
                              public IPasswordEngine,
                              private IProtocolUi {
public:
    TTerminalEngine(const SockServices& sock, const TerminalEngineParts& parts);
    ~TTerminalEngine() override;

    ConnectionControl& Control() { return *control_; }
    TProtocol& Protocol() { return *protocol_; }
    TSessionKeys& SessionKeys() { return *keys_; }
    // The leading :: picks the free function of this name that does the work; a plain call would
    // find this member. The key form is opened through the callback, so that function needs no
    // knowledge of TSessionKeys.
    void GenerateKeysForUser(const std::string& nick) {
        ::GenerateKeysForUser(keys_->Keys(), keyChange_, nick, [this](const std::string& n) { keys_->RunKeyFormFor(n); });
    }

    // The connection.
    bool IsConnected() const override { return control_->IsConnected(); }
    int ConnState() const override { return control_->ConnState(); }
    // Only the low eight bits of the state get through, so a caller has to stay within 0 to 255:
    // 256 would arrive as 0.
    void SetConnState(int state) override { control_->SetConnState(static_cast<uint8_t>(state)); }
    std::size_t QueuedBytes() const override { return control_->QueuedBytes(); }
    bool IsSessionPassword(const std::string& typed) const override {
        // Without the first test an empty typed text would match when no password is stored.
        return !control_->Password().empty() && control_->Password().view() == typed;
    }
    std::unique_ptr<TFileSend> NewFileSend() override {
        // Each call makes a new sender, owned by the caller and signing with this session's keys.
        return std::make_unique<TFileSend>(*protocol_, UserFileSigner(keys_->Keys()));
    }
    void MIConnectClick() override { control_->MIConnectClick(); }
    void MIDisconnectClick() override { control_->MIDisconnectClick(); }
    void UpdateTimerEvent() override {
        control_->UpdateTimerEvent();
        // The file transfer is driven by the same timer as the connection, after it, and runs
        // through the control's Guarded.
        control_->Guarded([this] { files_->Tick(); });
    }
    void Logout() override { control_->Logout(); }
    void CancelLogin() override { control_->CancelLogin(); }
    void SettingsConfirmed(bool addressChanged) override { control_->SettingsConfirmed(addressChanged); }
    void SetSocketLog(bool on) override { control_->Sock().SetLog(on); }
    TrafficCounts TakeTraffic() override;
    int64_t ConnectedAtMs() const override { return control_->ConnectedAtMs(); }

    // Requests.
    void SendRefresh() override;
    void SendShutdown() override;
    void SendUpdCalendar() override;
    void SendClearAccounts() override;
    void SendPrivateData(int32_t tradeAccount) override;
    void SendDealReport(const TDealReportRequest& request) override;
    void ShowServerFiles() override { fileWindows_.OpenServerFiles(false); }
    void ShowLocalDocuments() override { fileWindows_.OpenLocalDocuments(false); }
    void RequestDocList(int32_t packedDate) override { files_->RequestDocList(packedDate); }
    bool IsDocListPending() const override { return files_->IsDocListPending(); }
    void SendTraffic(double kbitPerSecond) override;
    void AskFirstPending() override;
    void SetBetweenLetters(std::function<void()> work) override { control_->Sock().SetBetweenFrames(std::move(work)); }

    // The session.
    SessionFacts Session() const override;
    void SetLoadFinished(std::function<void()> done) override {
        protocol_->Session().Refresh.SetFirstUpdateFinished(std::move(done));
    }
    std::optional<UserFacts> FindUserByNick(const std::string& nick) const override;
    std::optional<int32_t> LastCalendarDay() const override;
    void ClearFirstLoad() override { protocol_->Session().Refresh.ClearFirstLoad(); }
    //! The market host's, which the items call too.
    void RebuildValuationTable() override { marketHost_->RebuildValuationTable(); }
    //! By the logged-in user's own item: false until it has arrived.
    bool HideOtherFirmsDetails() override;
    void ScheduleRefresh(TItemGroup& group) override { protocol_->ScheduleRefresh(group); }

    // Messages.
    std::vector<StripEntry> StripMessages() const override { return messages_.StripMessages(); }
    uint64_t StripMessagesVersion() const override { return messages_.Version(); }
    void SendMessageToAll(const std::string& text) override { messages_.SendToAll(text); }
    bool AskNewPassword() override;
    void ChangeOwnPassword() override;
    void FinishKeyChange() override;
    bool OperatorMayStopAll() const override { return rights_.OperatorMayStopAll(); }

    // The instruments.
    std::optional<std::vector<uint32_t>> InstrumentIds() const override;
    std::optional<std::pair<int, bool>> InstrumentState(uint32_t id) const override;
    void SendItemState(uint32_t id, int state) override;
    void UpdateRowColor(TItem& item) override;
    int32_t QuoteFirmId(const TItem& item) const override;
    InstrumentFacts Facts(const TItem& item) const override;
    void Command(TItem& item, InstrumentCommand command) override;

    // Every exception is reported as handled; what follows from it is left to the connection
    // control.
    bool HandleException() override {
        control_->HandleException();
        return true;
    }

private:
    // IProtocolUi: the protocol's frames go out through the connection
    // control itself, its windows and settings are the main window's.
    bool SSLSession() const override { return options_.SSLSession; }
    bool MO() const override { return options_.MO; }
    int UpdateTime() const override { return options_.UpdateTime; }
    void ShowUpdateOpt() override { ui_.ShowUpdateOpt(); }
    void CloseAllWindows() override { ui_.CloseAllWindows(); }
    void SetCaption() override { ui_.SetCaption(); }
    void SetTime(int32_t packedDate, int32_t packedTime) override { ui_.SetTime(packedDate, packedTime); }
    void MIRefreshClick() override { ui_.MIRefreshClick(); }
    void CreateGenerateKeysForm(const std::string& nick) override { keys_->CreateGenerateKeysForm(nick); }
    void CloseGenerateKeysForm() override { keys_->CloseGenerateKeysForm(); }
    std::string CryptoVersionText() const override { return security_.CryptoVersionText(); }
    //! The current instrument's figure that the server's text shows.
    double ErrorValue(uint16_t code) const override;
    void LogServerError(uint16_t code, const std::string& text) override;
    //! The system log tells the user, who may look for them in the orders window.
    void OrdersDropped(int count) override {
        WriteLog("Order requests unanswered at the new login, their fate unknown: " + std::to_string(count));
    }

    // The session's context, in force while the engine lives, and the
    // session's lists, outliving every item.
    TSessionContext context_;
    // Members are built in the order of declaration and destroyed in reverse. The context is
    // therefore in force before lists_ and everything below are made, and stays so until they have
    // gone; moving this line down would break that.
    TContextInForce inForce_{context_};
    TSessionLists lists_{context_};
    IConnectionUi& ui_;
    MainFormSettings& options_;
    std::function<void(int)> terminate_;
    TradeLibraryStatusAdapter tradeLibrary_;
    std::function<void(uint16_t, const std::string&)> logServerError_;
    // The parts held by pointer are made in the constructor's body and released by hand in the
    // destructor, because the order they need there is not the reverse of their declaration.
    std::unique_ptr<ConnectionControl> control_;
    std::unique_ptr<TProtocol> protocol_;
    TFileWindows fileWindows_;
    std::unique_ptr<TFileTransfer> files_;
    // The session's keys: signer, verifier, certificates, key changes, the
    // key form.
    std::unique_ptr<TSessionKeys> keys_;
    // The signed deal reports: requested, received, shown and checked.
    TDealReportWindows dealWindows_{[this](const std::string& path) { return dealReports_->CheckSignature(path); }};
    // This and dealWindows_ refer to each other. The windows' lambda reads the pointer only when a
    // signature is checked, so the windows can be built while it is still null.
    std::unique_ptr<TDealReports> dealReports_;
    std::unique_ptr<TLocalDocumentsHost> localDocuments_;
    // The session as the trading objects see it.
    std::unique_ptr<TSessionMarketHost> marketHost_;
    std::unique_ptr<TSessionOrderHost> orderHost_;
    TUserMessages messages_;
    TSessionSecurity security_;
    TUserRights rights_;
    //! The user whose password the set-password dialog is given; raises
    //! when no user has the nick.
    TItem& SetPwdDlgUser(const std::string& nick);

    // The key change's and the first password's steps, over the session.
    class KeyChangeHost final : public IKeyChangeHost {
    public:
        // The host is a member of the engine and is built before the constructor's body has made
        // the control, the protocol and the keys. It may only keep the reference here; the methods
        // use those parts later.
        explicit KeyChangeHost(TTerminalEngine& engine) : e_(engine) {}
        TItem* FindUserByNick(const std::string& nick) override {
            return e_.protocol_->Session().RootGroups.FindUserByNick(nick);
        }
        int SetPassword(TItem& user, TSetPwdCall& call) override;
        bool WasRegistered() const override { return e_.control_->WasRegistered(); }
        bool KeyFormOpen() const override { return e_.keys_->KeyFormOpen(); }
        void KeyFormLine(const std::string& line) override { e_.keys_->KeyFormLine(line); }
        int SessionKind() const override { return e_.protocol_->State().SessionKind; }
        // The kind goes straight into the protocol's state, the same place Session() reads it
        // from, so the next snapshot shows it.
        void SetSessionKind(int kind) override { e_.protocol_->State().SessionKind = kind; }
        bool PasswordIsSet() const override { return e_.protocol_->State().PasswordIsSet; }
        void EndProgram(int code) override {
            // A normal exit would empty the temporary key folders; so does this one.
            ClearTempFolders();
            e_.terminate_(code);
        }

    private:
        TTerminalEngine& e_;
    };
    KeyChangeHost keyChange_{*this};

    IPoster& poster_;
    // Lets what the event loop runs later know the engine is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Each step needs the ones before it. The protocol sends through the control, so the control comes
// first and learns of the protocol afterwards; the files need the protocol, the keys need both;
// the deal reports and local documents need the keys; the market host needs the session, the lists
// and the keys. A new part belongs after all it is given, and needs its place in the destructor
// too.
TTerminalEngine::TTerminalEngine(const SockServices& sock, const TerminalEngineParts& parts)
    : ui_(parts.ui),
      options_(parts.options),
      terminate_(parts.terminate),
      tradeLibrary_(parts.tradeLibrary),
      logServerError_(parts.logServerError),
      poster_(sock.poster) {
    MainFormSettings& o = parts.options;
    control_ = std::make_unique<ConnectionControl>(
        ConnectionServices{sock, parts.ui, parts.terminate, {}},
        ConnectionSettings{o.Host, o.Port, o.HostList, o.AutoReconnect, o.AutoMode, o.SSLSession, o.UseProxy,
                           o.SocksHost, o.SocksPort, o.UseAuth, o.ProxyLogin, o.ProxyPass, o.User, o.SaveOptions,
                           o.UpdateTime, o.CmdInterval, o.Ssl});
    // The conversion to a private base is allowed only inside the class. make_unique would have to
    // do it outside, so passing *this there would not compile.
    IProtocolUi& protocolUi = *this;
    protocol_ = std::make_unique<TProtocol>(context_, *control_, protocolUi, parts.waiting, tradeLibrary_, Clock());
    protocol_->SetRegistrationHook([this] {
        // A new login: the library's tables are written afresh and its
        // refusals reported again.
        lists_.Trading.NewLogin();
        // The pointers are tested because the hook is set before these parts are made, and the
        // destructor releases them before the protocol. lists_ and fileWindows_ are plain members
        // and need no test.
        if (dealReports_) dealReports_->NewLogin();
        if (files_) files_->Reset();
        fileWindows_.ConnectionRestarted();
        if (marketHost_) marketHost_->NewLogin();
    });
    // Control and protocol now point at each other. The control holds a plain pointer, which the
    // destructor clears before the protocol goes.
    control_->SetProtocol(protocol_.get());
    control_->SetToken(parts.token);
    InstallLoginNotices(*protocol_, *control_, parts.ui);
    files_ = std::make_unique<TFileTransfer>(*protocol_, fileWindows_);
    fileWindows_.SetTransfer(files_.get());
    keys_ = std::make_unique<TSessionKeys>(*control_, *protocol_, parts.token, TokenSettingsOf(o));
    // The certificate form is passed as a function, so it is looked up in keys_ when asked for and
    // no reference to it has to be obtained here.
    dealReports_ = std::make_unique<TDealReports>(
        *protocol_, keys_->Keys(), [this]() -> ICertificateForm& { return keys_->Certificates(); }, dealWindows_);
    localDocuments_ = std::make_unique<TLocalDocumentsHost>(
        *protocol_, keys_->Keys(), [this]() -> ICertificateForm& { return keys_->Certificates(); });
    fileWindows_.SetLocalHost(localDocuments_.get());
    // The library's writes follow each batch of letters without waking the
    // loop.
    auto afterLetters = [this](std::function<void()> work) { control_->Sock().AfterDrain(std::move(work)); };
    marketHost_ = std::make_unique<TSessionMarketHost>(
        TSessionMarketHost::Parts{protocol_->Session(), lists_.Mprices, keys_->Keys(), parts.tradeLibrary});
    orderHost_ = std::make_unique<TSessionOrderHost>(parts.tradeLibrary, afterLetters);
}

// Users go before what they use: first the order and market hosts, then the deal reports and local
// documents, then the keys they were given, and only then the control, the files and the protocol.
// Left to the members' own order, the protocol would outlive the hosts but the control would be
// the last of them to go.
TTerminalEngine::~TTerminalEngine() {
    // The objects that go with the protocol find no session behind them,
    // and nothing may reach the protocol once the connection goes.
    orderHost_.reset();
    marketHost_.reset();
    // The control has to stay until the keys built over it have gone, but from here on it no
    // longer knows the protocol.
    control_->SetProtocol(nullptr);
    dealReports_.reset();
    // fileWindows_ is a plain member and lives on after this body, so its pointers are cleared
    // before their targets are destroyed, here and for the transfer below.
    fileWindows_.SetLocalHost(nullptr);
    localDocuments_.reset();
    keys_.reset();
    control_.reset();
    fileWindows_.SetTransfer(nullptr);
    files_.reset();
    protocol_.reset();
}

double TTerminalEngine::ErrorValue(uint16_t code) const {
    // The figure belongs to the instrument current at the moment of the call, not to one named by
    // the error. With no current instrument, or for a code not listed, the result is 0.0.
    const TInstrument* instrument = AsInstrument(MarketDesk().CurInstr());
    if (!instrument) return 0.0;
    switch (code) {
    case 1405: return instrument->Params.CalcPriceDispPerc;
    case 1406: return instrument->Params.LastDealPriceDispPerc;
    case 1419: return NtradeLastDealDisp(instrument->ObjID);
    default: return 0.0;
    }
}

bool TTerminalEngine::HideOtherFirmsDetails() {
    // The cast of a null pointer gives null, so before the user's item is there the answer is
    // false and the free function is not asked.
    const auto* user = dynamic_cast<const TUser*>(CurrentUser());
    return user && ::HideOtherFirmsDetails(user->FirmId(), user->Kind());
}

TrafficCounts TTerminalEngine::TakeTraffic() {
    const ConnectionControl::Traffic t = control_->TakeTraffic();
    return {int32_t(t.frames), int64_t(t.bytes), int64_t(control_->TotalBytes())};
}

// The three steps belong together: the request goes out, the control notes the time of it, and the
// session's refresh state is told that a super update was asked for.
void TTerminalEngine::SendRefresh() {
    TLetter(*protocol_).ProcRefresh();
    control_->SetLastRefresh();
    protocol_->Session().Refresh.RequestSuperUpdate();
}

// This and the three requests below each send one letter and do not test the login themselves,
// unlike AskFirstPending.
void TTerminalEngine::SendShutdown() { TLetter(*protocol_).ProcShutDown(); }
void TTerminalEngine::SendUpdCalendar() { TLetter(*protocol_).ProcUpdCalendar(); }
void TTerminalEngine::SendClearAccounts() { TLetter(*protocol_).ProcClearAccounts(); }
void TTerminalEngine::SendPrivateData(int32_t account) { TLetter(*protocol_).ProcPrivateData(uint32_t(account)); }
void TTerminalEngine::SendDealReport(const TDealReportRequest& request) {
    // The deals keep the order of the request, repeated ones included, and an empty list is passed
    // on as it is.
    TDealReports::Deals deals;
    for (const TDealReportEntry& d : request.deals) deals.emplace_back(int32_t(d.gid), int32_t(d.number));
    dealReports_->Send(int32_t(request.marketId), request.repo, deals);
}
void TTerminalEngine::SendTraffic(double kbits) { TLetter(*protocol_).ProcTraffic(kbits); }

void TTerminalEngine::AskFirstPending() {
    // With first 8 and last 7 nothing is waiting and no letter goes out; with both at 7 a single
    // request is, and the server is asked.
    const TActList& actions = protocol_->Actions();
    // 16-bit numbers: one request at least has no answer yet.
    if (!protocol_->LoggedIn() || uint16_t(actions.FirstIndex()) > uint16_t(actions.LastIndex())) return;
    TLetter(*protocol_).ProcAskAnswer();
}

// Gathers a new snapshot on every call from the protocol's state, the refresh, the keys, the
// dialogs and the control. Nothing is cached, so two calls may differ, and a caller that needs
// matching facts should take them from one snapshot.
SessionFacts TTerminalEngine::Session() const {
    const TSessionState& st = protocol_->State();
    SessionFacts f;
    f.loggedIn = st.LoggedIn;
    // The session id stays in the state after the session has ended (a
    // logout, a cancelled login, a new connection's version letter): only
    // the login that stands has one.
    f.sessionId = st.LoggedIn ? uint32_t(st.SessionId) : 0;
    f.sessionKind = st.SessionKind;
    // Without a login the password counts as set, so a first password still to be changed shows up
    // only while a login stands.
    f.passwordIsSet = st.PasswordIsSet || !st.LoggedIn;
    f.testSystem = st.TestSystem;
    f.serverName = st.ServerVersionText;
    f.loginNick = st.LoginNick;
    f.tradeDate = st.TradeDate;
    f.firstUpdatePending = protocol_->FirstUpdatePending();
    f.fullUpdateRunning = protocol_->Session().Refresh.FullUpdateRunning();
    f.groupsAsked = protocol_->Session().Refresh.GroupsAsked();
    f.objectsReceived = protocol_->Session().Refresh.ObjectsReceived();
    f.isDllUser = ::IsDllUser();
    f.isBrokAdmin = IsBrokAdmin();
    f.isOperMakler = IsOperMakler();
    f.currentUserKnown = CurrentUser() != nullptr;
    f.passwordDialogRunning = SecurityDialogs().PasswordDialogOpen();
    f.welcomeBoxOpen = control_->WelcomeBoxOpen();
    f.keyInfoFlag = keys_->Keys().isBeginKeysInfo;
    f.keyChangePending = keys_->Keys().KeyChangePending;
    f.connectionStage = control_->StageText();
    f.lostReason = control_->LostReason();
    return f;
}

TItem& TTerminalEngine::SetPwdDlgUser(const std::string& nick) {
    TItem* user = protocol_->Session().RootGroups.FindUserByNick(nick);
    if (!user) throw Exception("Change passw: sNewKeysOwnerNick == NULL");
    return *user;
}

bool TTerminalEngine::AskNewPassword() {
    // The user is found by the nick in the options. This comes before the password is copied, so
    // when no user is found and it raises, there is no copy left to wipe.
    TItem& user = SetPwdDlgUser(options_.User);
    SetNormalCursor();
    TSetPwdCall call;
    call.oldMode = true;
    call.current = std::string(control_->Password().view());
    // The user is told to log in again only once the server has taken the
    // new password; a refusal (shown by the request) asks again.
    call.answered = [this, alive = std::weak_ptr<bool>(alive_)](bool accepted) {
        poster_.Post([this, accepted, alive] {
            // This test has to come before any use of the engine: the posted work may run after
            // the engine has been destroyed, and the captured pointer would then lead nowhere.
            if (alive.expired()) return;
            // An accepted password goes on to AfterFirstPasswordChange. A refusal starts the whole
            // question anew, with a new call and a new answer handler, so it can repeat. When the
            // login has ended or a password dialog is already open, a refusal does nothing more.
            if (accepted)
                AfterFirstPasswordChange(keys_->Keys(), keyChange_);
            else if (protocol_->LoggedIn() && !SecurityDialogs().PasswordDialogOpen())
                AskNewPassword();
        });
    };
    const int result = SecurityDialogs().SetPassword(&user, call);
    // The call holds a plain copy of the session's password, which is overwritten as soon as the
    // dialog has returned.
    WipeString(call.current);
    // True means that the dialog ended with 1. Whether the server took the password is told
    // separately, through answered.
    return result == 1;
}

void TTerminalEngine::FinishKeyChange() {
    try {
        ::FinishKeyChange(keys_->Keys(), keyChange_);
    } catch (const std::exception& e) {
        // A failure ends in the system log and does not reach the caller. Only exceptions derived
        // from std::exception are caught here.
        WriteLog(std::string("FinishKeyChange: ") + e.what());
    }
}

int TTerminalEngine::KeyChangeHost::SetPassword(TItem& user, TSetPwdCall& call) {
    // The server's answer comes through the event loop, after the engine
    // may have gone.
    call.answered = [this, answered = std::move(call.answered), alive = std::weak_ptr<bool>(e_.alive_)](bool accepted) {
        e_.poster_.Post([answered, accepted, alive] {
            // The caller may have given no handler. That has to be tested here, since the wrapper
            // itself is never empty.
            if (!alive.expired() && answered) answered(accepted);
        });
    };
    return SecurityDialogs().SetPassword(&user, call);
}

void TTerminalEngine::ChangeOwnPassword() {
    // No answer handler is set and the result is not used: unlike AskNewPassword, a refused change
    // is not asked for again from here.
    TSetPwdCall call;
    call.oldMode = true;
    call.current = std::string(control_->Password().view());
    SecurityDialogs().SetPassword(&SetPwdDlgUser(options_.User), call);
    WipeString(call.current);
}

std::optional<UserFacts> TTerminalEngine::FindUserByNick(const std::string& nick) const {
    // An unknown nick and an item that is not a TUser both end as null after the cast, and so as
    // no value.
    const auto* user = dynamic_cast<const TUser*>(protocol_->Session().RootGroups.FindUserByNick(nick));
    if (!user) return std::nullopt;
    // Only the lowest bit of the mask counts: 5 gives true, 6 gives false.
    return UserFacts{(user->AccessMask & 1) != 0};
}

std::optional<int32_t> TTerminalEngine::LastCalendarDay() const {
    return protocol_->Session().RootGroups.LastCalendarDay();
}

// ---------------------------------------------------------------- the instruments

std::optional<std::vector<uint32_t>> TTerminalEngine::InstrumentIds() const {
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    // No value means that there is no instrument list; a list without instruments gives an empty
    // vector instead. Callers can tell the two apart.
    if (!list) return std::nullopt;
    std::vector<uint32_t> ids;
    // Places without an item are skipped, so there may be fewer ids than Count() says, and a
    // position in the result need not be the row in the list.
    for (int i = 0; i < list->Count(); ++i)
        if (const TItem* item = list->Item(i)) ids.push_back(item->ObjID);
    return ids;
}

std::optional<std::pair<int, bool>> TTerminalEngine::InstrumentState(uint32_t id) const {
    const TInstrument* instrument = FindListedInstrument(int32_t(id));
    if (!instrument) return std::nullopt;
    // The pair holds the state code first, then whether the instrument is blocked; an id that is
    // not listed gives no value.
    return std::pair{instrument->StateCode(), instrument->Blocked()};
}

void TTerminalEngine::SendItemState(uint32_t id, int state) {
    // An id that is not listed is ignored without notice. The leading :: reaches the free
    // function; the plain name would find this member, which takes an id.
    if (TInstrument* instrument = FindListedInstrument(int32_t(id))) ::SendItemState(*instrument, state);
}

void TTerminalEngine::UpdateRowColor(TItem& item) {
    // Callers may pass any item; those that are not instruments are left alone.
    if (auto* instrument = dynamic_cast<TInstrument*>(&item)) instrument->UpdateRowColor();
}

int32_t TTerminalEngine::QuoteFirmId(const TItem& item) const {
    const auto* quote = dynamic_cast<const TNtrade*>(&item);
    // Zero stands for an item that is not a TNtrade, so a caller cannot tell it from a quote whose
    // FirmId is 0.
    return quote ? int32_t(quote->FirmId) : 0;
}

InstrumentFacts TTerminalEngine::Facts(const TItem& item) const {
    const auto* i = dynamic_cast<const TInstrument*>(&item);
    // For an item of another type the facts keep their default values.
    if (!i) return {};
    InstrumentFacts f;
    f.canBuy = i->CanBuy();
    f.canSell = i->CanSell();
    f.canDirectOrder = i->CanDirOrder();
    f.canRepoOrder = i->CanRepoOrder();
    f.repoMarket = i->OnKredMarket();
    f.canRemoveAll = i->CanRemoveAll();
    f.canOpenAuction = i->CanOpenAuction();
    f.canOpenTrade = i->CanOpenTrade();
    f.canPause = i->CanPauseSession();
    f.canContinue = i->CanContinueSession();
    f.canClose = i->CanCloseSession();
    // An instrument may have no sector; two-sided orders then count as not enabled and the
    // sector's id is 0.
    const TSector* sector = i->GetSector();
    f.sectorTwoSided = sector && sector->BLimOrderEnabled != 0;
    f.sectorId = sector ? sector->ObjID : 0;
    f.tradingState = i->StateCode();
    return f;
}

void TTerminalEngine::Command(TItem& item, InstrumentCommand command) {
    auto* i = dynamic_cast<TInstrument*>(&item);
    if (!i) return;
    // Facts reports what an instrument allows, but it is not consulted here: a command is passed
    // on as given, and any test is up to the caller or the instrument's method. A new
    // InstrumentCommand needs its own case, or it does nothing.
    switch (command) {
        case InstrumentCommand::Buy: i->Buy(); break;
        case InstrumentCommand::Sell: i->Sell(); break;
        case InstrumentCommand::TwoSided: i->BOrder(); break;
        case InstrumentCommand::Direct: i->DirOrder(); break;
        case InstrumentCommand::Repo: i->RepoOrder(); break;
        case InstrumentCommand::RemoveAll: i->RemoveAll(); break;
        case InstrumentCommand::OpenAuction: i->OpenAuction(); break;
        case InstrumentCommand::OpenTrade: i->OpenTrade(); break;
        case InstrumentCommand::PauseSession: i->PauseSession(); break;
        case InstrumentCommand::ContinueSession: i->ContinueSession(); break;
        case InstrumentCommand::CloseSession: i->CloseSession(); break;
        case InstrumentCommand::FixingStep: i->FixingStep(); break;
    }
}

void TTerminalEngine::LogServerError(uint16_t code, const std::string& text) {
    // The handler is optional; calling an empty std::function would throw.
    if (logServerError_) logServerError_(code, text);
}

// The delete has to stand where the class is fully defined, so that the destructor with its
// ordered release is run.
void TerminalEngineDelete::operator()(TTerminalEngine* engine) const { delete engine; }

TerminalEnginePtr MakeTerminalEngine(const SockServices& sock, const TerminalEngineParts& parts) {
    return TerminalEnginePtr(new TTerminalEngine(sock, parts));
}

// All five entries lead to the same object and own nothing, so the result is of use only while the
// engine lives.
ShellEngine ShellEngineOf(TTerminalEngine& engine) { return {engine, engine, engine, engine, engine}; }

// This function and the next let code that knows the engine only by its name start the making of
// keys.
void GenerateKeys(TTerminalEngine& engine, bool forAnotherUser) { engine.SessionKeys().GenerateKeys(forAnotherUser); }

void GenerateKeysForUser(TTerminalEngine& engine, const std::string& nick) { engine.GenerateKeysForUser(nick); }
