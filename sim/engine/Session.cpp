// The login exchange and the dispatch of a logged-in session's letters.
#include "sim/engine/Session.h"

namespace sim {

namespace {

std::string Who(const Connection& c) { return "#" + std::to_string(c.id); }

}  // namespace

// The state is read once, before any handler runs, so a handler that moves the session on affects
// only the next letter. A WireError thrown while a letter is read ends that letter alone: it is
// recorded as a violation, and the catch neither closes the session nor undoes what the handler
// had already set.
void SessionProtocol::Letter(Connection& c, const std::string& body) {
    ++c.info.counters.framesIn;
    const SessionState st = c.info.state;
    // Bodies in these three states begin with data, not with a letter code, so the transcript has
    // to be told how to read them. Otherwise the single char of a session kind would be taken for
    // a letter's code.
    const Bare bare = st == SessionState::Version  ? Bare::SessionKind
                      : st == SessionState::Nick   ? Bare::Nick
                      : st == SessionState::Digest ? Bare::Digest
                                                   : Bare::None;
    // Written before the letter is handled, so that the notes and answers it causes come after it
    // in the transcript.
    if (s_.config_.transcript) s_.Line(c, false, DescribeFromClient(body, s_.store_, bare));
    Reader r(body);
    try {
        switch (st) {
        case SessionState::Version: SessionKind(c, r); return;
        case SessionState::Nick: Nick(c, r); return;
        case SessionState::Hello: Hello(c, r); return;
        case SessionState::Digest: Digest(c, r); return;
        case SessionState::Confirm: Confirm(c, body, r); return;
        case SessionState::LoggedIn: LoggedIn(c, r); return;
        case SessionState::Closed: return;
        }
    } catch (const WireError& e) {
        s_.Violation(c, e.what());
    }
}

// ---- the login exchange

void SessionProtocol::SessionKind(Connection& c, Reader& r) {
    // 1 asks for SSL and 0 for plain TCP. Any other value is reported and then treated as plain: 5
    // leaves a violation in the transcript and the session still goes on to Hello.
    const int kind = r.Char();
    if (!r.AtEnd()) {
        s_.Violation(c, "the session-kind answer is one char");
        s_.Shut(c, false, "bad session kind");
        return;
    }
    if (kind == 1) {
        if (s_.tls_) {
            c.info.state = SessionState::Nick;
            return;
        }
        // Without keys the server takes plain TCP only, and says so.
        s_.Note(Who(c) + " asked for SSL, but the server has no keys");
        s_.Emit(c, Writer().Char(kNotice).Char(kNoticeTcpOnly).Body());
        // Not Shut: the notice just emitted has to leave before the socket closes.
        s_.ShutWhenFlushed(c);
        return;
    }
    if (kind != 0) s_.Violation(c, "session kind " + std::to_string(kind));
    c.info.state = SessionState::Hello;
}

// An SSL session's bare nick: the key information and the user's own
// certificate in clear, then TLS on the same socket. A certificate the CA
// issued in this run replaces the one the user had.
void SessionProtocol::Nick(Connection& c, Reader& r) {
    c.info.nick = r.Text();
    if (!r.AtEnd()) s_.Violation(c, "the bare nick is one text");
    // Stays empty both for an unknown nick and for a user without a certificate, so the terminal
    // gets the same notice in either case.
    std::string cert;
    if (s_.UserByNick(c.info.nick)) {
        cert = authority_.Issued(c.info.nick);
        if (cert.empty()) cert = s_.tls_->UserCertificate(c.info.nick);
    }
    if (cert.empty()) return NoticeAndClose(c, kNoticeNoCertificate, "no certificate");
    const TlsConfig& keys = s_.tls_->Config();
    s_.Emit(c, KeyInfoLetter(1, keys.caCertFilename, keys.serverCertFilename));
    s_.Emit(c, CertificateLetter(c.info.nick + ".cert", cert));
    // Letters gathered for a merged write leave now: nothing in clear may
    // wait for letters that will travel inside TLS.
    c.out.EndGathering(c.faults);
    // Raised only after both clear letters are queued and before Pump sends them, so the switch to
    // TLS comes behind them and the hello is the first letter expected inside it.
    c.tlsAfterFlush = true;
    s_.Pump(c);
    c.info.state = SessionState::Hello;
}

void SessionProtocol::Hello(Connection& c, Reader& r) {
    if (r.Char() != kHello) {
        s_.Violation(c, "a hello letter was expected");
        s_.Shut(c, false, "no hello");
        return;
    }
    // Replaces the nick that an SSL session sent in clear; from here on the login goes by this
    // one.
    c.info.nick = r.Text();
    const int kind = r.Char();
    // Whether the session is inside TLS is decided by the connection itself, not by the kind the
    // hello states. A kind that disagrees (anything but 1 inside TLS, anything but 0 in clear) is
    // only noted, while a certificate made out to another name ends the login before a password is
    // asked for.
    if (c.tls) {
        // The certificate the session was made with is the user's.
        if (c.tls->PeerCommonName() != c.info.nick)
            return NoticeAndClose(c, kNoticeSslError,
                                  "the certificate of \"" + c.tls->PeerCommonName() + "\" is not the hello's");
        if (kind != 1) s_.Note(Who(c) + " hello with session kind " + std::to_string(kind) + " inside TLS");
    } else if (kind != 0) {
        s_.Note(Who(c) + " hello with session kind " + std::to_string(kind));
    }
    c.info.state = SessionState::Digest;
    s_.Emit(c, Writer().Char(kPasswordRequest).Body());
}

// The first long is compared with PwdDigestLo and the second with PwdDigestHi. Surplus bytes are
// reported, but the login is still decided on the two longs.
void SessionProtocol::Digest(Connection& c, Reader& r) {
    const auto first = static_cast<std::uint32_t>(r.Long());
    const auto second = static_cast<std::uint32_t>(r.Long());
    if (!r.AtEnd()) s_.Violation(c, "the digest answer is two longs");
    Login(c, first, second);
}

void SessionProtocol::Confirm(Connection& c, const std::string& body, Reader& r) {
    // A reader of its own, so that r still stands at the letter's code if the body turns out to be
    // something else and goes to LoggedIn below.
    if (Reader peek(body); peek.Char() == kLoginConfirm && peek.AtEnd()) {
        // Numbered requests start afresh with each login: no stored answers and no last number.
        c.answers.Reset();
        c.info.lastNumber = 0;
        c.info.state = SessionState::LoggedIn;
        return;
    }
    s_.Violation(c, "the login confirmation was expected");
    LoggedIn(c, r);
}

// The terminal sees only a login answer of kind 0, the same for an unknown nick and a wrong
// password; the reason goes to the transcript alone.
void SessionProtocol::RefuseLogin(Connection& c, const std::string& why) {
    s_.Note(Who(c) + " login of \"" + c.info.nick + "\" refused: " + why);
    s_.Emit(c, Writer().Char(kLoginAnswer).Char(0).Body());
    s_.ShutWhenFlushed(c);
}

void SessionProtocol::NoticeAndClose(Connection& c, int type, const std::string& why) {
    s_.Note(Who(c) + " login of \"" + c.info.nick + "\": " + why);
    s_.Emit(c, Writer().Char(kNotice).Char(static_cast<std::uint8_t>(type)).Body());
    s_.ShutWhenFlushed(c);
}

// The digest is checked before Barred, so the notices about an account's condition reach only
// someone who gave its password.
void SessionProtocol::Login(Connection& c, std::uint32_t first, std::uint32_t second) {
    const Object* user = s_.UserByNick(c.info.nick);
    if (!user) return RefuseLogin(c, "no such user");
    // A digest of zeros is what every other user's object carries: it is
    // never a password's digest.
    if ((first == 0 && second == 0) || static_cast<std::uint32_t>(user->Int("PwdDigestLo")) != first ||
        static_cast<std::uint32_t>(user->Int("PwdDigestHi")) != second)
        return RefuseLogin(c, "wrong password");
    // Stands in for a user without an entry of his own: not locked, not expired, password set. It
    // is static because auth is a reference to it.
    static const UserAuth none;
    const UserAuth& auth = s_.AuthOf(user->id) ? *s_.AuthOf(user->id) : none;
    if (const auto barred = Barred(c, *user, auth)) return NoticeAndClose(c, barred->first, barred->second);
    // An expired account is not refused: the notice goes first and the normal login answer
    // follows.
    if (auth.expired) s_.Emit(c, Writer().Char(kNotice).Char(kNoticeExpired).Body());
    LoginAnswer(c, *user, auth);
}

// The first reason found wins, so a locked user who is also logged in elsewhere hears of the lock.
// On the way this fills in c.firmId and c.organId, which LoginAnswer sends, so it has to run
// before LoginAnswer.
std::optional<std::pair<int, std::string>> SessionProtocol::Barred(Connection& c, const Object& user,
                                                                   const UserAuth& auth) {
    if (auth.locked) return std::make_pair(int{kNoticeLocked}, std::string("account locked"));
    if (auth.sslOnly) return std::make_pair(int{kNoticeSslOnly}, std::string("SSL only"));
    const int type = user.Type();
    std::uint32_t organ = 0;
    if (type == 9) organ = static_cast<std::uint32_t>(user.Int("OrganId"));
    // Not every user type has this field; a negative index means it is absent, and Int is then not
    // called for it.
    if (user.def->Find("FirmId") >= 0) {
        c.firmId = static_cast<std::uint32_t>(user.Int("FirmId"));
        if (const Object* firm = s_.store_.Find(c.firmId)) organ = static_cast<std::uint32_t>(firm->Int("OrganId"));
    }
    // Kept for type 9 alone. For a user of a firm, the firm's organisation serves only the check
    // that follows.
    if (type == 9) c.organId = organ;
    if (const Object* org = s_.store_.Find(organ); org && org->def->Find("AccessDeny") >= 0 && org->Int("AccessDeny"))
        return std::make_pair(int{kNoticeOrganBlocked}, std::string("organisation blocked"));
    // A session still in Confirm counts as logged in, because its login answer has already gone
    // out. Without that, a second session could log in between the answer and the confirmation.
    for (const auto& [id, other] : s_.conns_) {
        if (other.get() != &c && other->info.userId == user.id &&
            (other->info.state == SessionState::LoggedIn || other->info.state == SessionState::Confirm))
            return std::make_pair(int{kNoticeAlreadyIn}, "already logged in as #" + std::to_string(id));
    }
    return std::nullopt;
}

void SessionProtocol::LoginAnswer(Connection& c, const Object& user, const UserAuth& auth) {
    c.kind = UserKindOfType(user.Type());
    c.info.userId = user.id;
    // Derived from the connection's number, so it differs between connections: connection 3 gets
    // 0x53000003.
    c.info.sessionId = 0x53000000u + static_cast<std::uint32_t>(c.id);
    Writer w;
    w.Char(kLoginAnswer).Char(static_cast<std::uint8_t>(c.kind));
    w.Long(static_cast<std::int32_t>(s_.store_.Version())).Long(static_cast<std::int32_t>(c.info.sessionId));
    w.Long(s_.TradeDate()).Char(auth.passwordSet ? 1 : 0);
    // The tail depends on the kind: 3, 6 and 7 carry the firm, 4 the organisation, and other kinds
    // end at the password flag.
    if (c.kind == 3 || c.kind == 6 || c.kind == 7) w.Long(static_cast<std::int32_t>(c.firmId));
    if (c.kind == 4) w.Long(static_cast<std::int32_t>(c.organId));
    c.info.state = SessionState::Confirm;
    s_.Emit(c, w.Body());
}

// ---- letters of a logged-in session

void SessionProtocol::LoggedIn(Connection& c, Reader& r) {
    using Handler = void (SessionProtocol::*)(Connection&, std::uint8_t, Reader&);
    struct Route {
        std::uint8_t oper;
        Handler handler;
    };
    // The first row with a matching code wins. Several codes may share a handler, which is why
    // each handler is also given the code. A new letter needs a row here and a handler of the same
    // signature.
    static constexpr Route kRoutes[] = {
        {kGroupRequest, &SessionProtocol::OnRefreshRequest},  {kTradeAccountRequest, &SessionProtocol::OnRefreshRequest},
        {kItemRequest, &SessionProtocol::OnItemRequest},      {kDeleteRequest, &SessionProtocol::OnAction},
        {kCreateRequest, &SessionProtocol::OnAction},         {kChangeRequest, &SessionProtocol::OnAction},
        {kShutDown, &SessionProtocol::OnAction},              {kAskForAnswers, &SessionProtocol::OnAskForAnswers},
        {kLoginConfirm, &SessionProtocol::OnSecondConfirm},   {kClockTick, &SessionProtocol::OnClockTick},
        {kSuperUpdateRequest, &SessionProtocol::OnSuperUpdate}, {kRoundTrip, &SessionProtocol::OnFigures},
        {kTraffic, &SessionProtocol::OnFigures},              {kDisconnectUser, &SessionProtocol::OnDisconnectUser},
        {kUpdateCalendar, &SessionProtocol::OnNotSimulated},  {kClearAccounts, &SessionProtocol::OnNotSimulated},
        {kChartData, &SessionProtocol::OnChartData},          {kChartHistory, &SessionProtocol::OnChartHistory},
        {kPrivateData, &SessionProtocol::OnNotSimulated},     {kFileOperation, &SessionProtocol::OnFile},
    };
    // Takes the code off the reader, so handlers start at the letter's first field.
    const std::uint8_t oper = r.Char();
    for (const Route& route : kRoutes)
        if (route.oper == oper) return (this->*route.handler)(c, oper, r);
    s_.Violation(c, "unknown letter " + std::to_string(oper));
}

void SessionProtocol::OnRefreshRequest(Connection& c, std::uint8_t oper, Reader& r) {
    // Read into locals one by one, because C++ does not fix the order in which call arguments are
    // evaluated and the fields must come off the reader in sequence.
    const auto gid = static_cast<std::uint32_t>(r.Long());
    const std::int32_t req = r.Long();
    const auto stamp = static_cast<std::uint32_t>(r.Long());
    GroupRequest(c, gid, req, stamp, oper == kTradeAccountRequest);
}

void SessionProtocol::OnItemRequest(Connection& c, std::uint8_t, Reader& r) {
    const auto gid = static_cast<std::uint32_t>(r.Long());
    const auto id = static_cast<std::uint32_t>(r.Long());
    const auto version = static_cast<std::uint32_t>(r.Long());
    ItemRequest(c, gid, id, version);
}

void SessionProtocol::OnAction(Connection& c, std::uint8_t oper, Reader& r) { Action(c, oper, r); }

void SessionProtocol::OnAskForAnswers(Connection& c, std::uint8_t, Reader& r) {
    // Skipped to reach the number behind it; the value is not used.
    r.Long();
    // Has to come before Stored() is read, so that the answers dropped here are not sent again.
    c.answers.ForgetBelow(r.Word());
    s_.SendAnswers(c, c.answers.Stored());
}

void SessionProtocol::OnSecondConfirm(Connection& c, std::uint8_t, Reader&) {
    s_.Violation(c, "a second login confirmation");
}

void SessionProtocol::OnClockTick(Connection& c, std::uint8_t, Reader& r) {
    // Goes back unchanged behind the server's own time and date.
    const double tick = r.Double();
    const auto [time, date] = s_.Now();
    s_.Emit(c, Writer().Char(kTime).Long(time).Long(date).Double(tick).Body());
}

void SessionProtocol::OnSuperUpdate(Connection& c, std::uint8_t, Reader& r) {
    SuperUpdate(c, static_cast<std::uint32_t>(r.Long()));
}

// The conditional yields the counter itself, not a copy, so the assignment stores into whichever
// one the letter's code selects.
void SessionProtocol::OnFigures(Connection& c, std::uint8_t oper, Reader& r) {
    (oper == kRoundTrip ? c.info.counters.lastRoundTrip : c.info.counters.lastTraffic) = r.Double();
}

void SessionProtocol::OnDisconnectUser(Connection& c, std::uint8_t, Reader& r) {
    const auto user = static_cast<std::uint32_t>(r.Long());
    // The asker's own session is passed over even when it belongs to the same user. Shut must not
    // erase from conns_ while this loop walks it, as that would invalidate the iterator.
    for (auto& [id, other] : s_.conns_)
        if (other->Open() && other->info.userId == user && other.get() != &c)
            s_.Shut(*other, false, "disconnected by " + Who(c));
}

void SessionProtocol::OnCertificate(Connection& c, std::uint8_t sub, Reader& r) {
    // The CA is loaded at the first certificate letter that finds a keys folder set. The flag goes
    // up before the attempt, so a failed load is noted once and not tried again.
    if (!authorityLoaded_ && !s_.config_.keysFolder.empty()) {
        authorityLoaded_ = true;
        if (!authority_.Load(s_.config_.keysFolder)) s_.Note("no CA in " + s_.config_.keysFolder);
    }
    std::string note;
    // Answer also fills in note, which is recorded even when there is nothing to send back.
    const std::string answer = authority_.Answer(sub, r, note, s_.files().Faults().fileName);
    s_.Note(Who(c) + " " + note);
    if (!answer.empty()) s_.Emit(c, answer);
}

// These letters are known, so they leave a note and not a violation, and the terminal gets no
// answer. File operations come with their shared letter code and so have a wording of their own.
void SessionProtocol::OnNotSimulated(Connection& c, std::uint8_t oper, Reader&) {
    if (oper == kFileOperation) return s_.Note(Who(c) + " this file operation is not simulated");
    s_.Note(Who(c) + " letter " + std::to_string(oper) + " (" + FromClientName(oper) + ") taken, nothing simulated for it");
}

}  // namespace sim
