/*
 * Turns trading actions, server errors and system messages into log records, and coded lines back
 * into records. A record holds its fields as members and chains them in a list sorted by field
 * code; its constructor links the fields, Set fills them, and Text, Coded and Parse walk the same
 * list. That shared order is what lets a line be read back, since values are coded without names.
 * Reading therefore starts with the kind, which picks the class and so the fields to expect. The
 * list points into the record itself and owns nothing.
 */
#include "shell/LogMsg.h"

#include "core/Common.h"
#include "core/Numbers.h"
#include "core/OptionText.h"
#include "core/ProgramParts.h"
#include "core/Session.h"
#include "core/SessionContext.h"

namespace {

// At most the limit of characters (not bytes).
void CutText(std::string& text) {
    // The size in bytes is never below the number of characters, so a text within the limit by
    // bytes needs no counting. A longer one may still fit: 600 two-byte letters take 1200 bytes
    // but are only 600 characters.
    if (text.size() > LogTextLimit) text = FirstChars(text, LogTextLimit);
}

// A token may hold neither ":" (it ends the token) nor a lone "%".
std::string Escape(std::string_view value) {
    // "%" has to be escaped along with ":", or a value that really contains "%3A" would come back
    // as ":". It is written "%253A" and read back as "%3A".
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '%')
            out += "%25";
        else if (c == ':')
            out += "%3A";
        else
            out += c;
    }
    return out;
}

// Reverses Escape in a single pass, so the "%" made from "%25" is not looked at again with the
// characters after it. A "%" that starts neither escape is kept as it stands. At the last
// character substr(i + 1, 2) starts exactly at the end, which gives an empty view and does not
// throw.
std::string Unescape(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '%' && token.substr(i + 1, 2) == "25") {
            out += '%';
            // Two here and one from the loop step over the three characters of the escape.
            i += 2;
        } else if (token[i] == '%' && (token.substr(i + 1, 2) == "3A" || token.substr(i + 1, 2) == "3a")) {
            out += ':';
            i += 2;
        } else {
            out += token[i];
        }
    }
    return out;
}

// Pads to at least two digits but does not shorten: 5 gives "05", 123 gives "123" and -5 gives
// "-05". A caller that needs exactly two characters must bring the value into 0..99 first.
std::string TwoDigits(int v) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// The caller must make sure that both characters exist and are decimal digits; nothing is checked
// here.
int DigitsAt(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

// From "2:U1:0" this returns "2" and leaves "U1:0". The last token has no ":" after it, so the
// cursor becomes empty, and further calls return empty strings. The cursor passes the whole token
// even when the result is cut, which keeps the following fields aligned.
std::string NextLogToken(std::string_view& cursor) {
    const std::size_t colon = cursor.find(':');
    std::string_view token = cursor.substr(0, colon);
    cursor.remove_prefix(colon == std::string_view::npos ? cursor.size() : colon + 1);
    return FirstChars(token, LogTextLimit);
}

// ---------------------------------------------------------------- fields

void TLogField::InsertInto(TLogField*& head) {
    // Walking the address of each link, not the field itself, lets the head and the middle of the
    // list be handled alike. The field must not be in a list already, because its Next is
    // overwritten.
    TLogField** at = &head;
    while (*at && (*at)->Code() < Code()) at = &(*at)->Next;
    Next = *at;
    *at = this;
}

// Finds the field by address, not by code, and does nothing when it is not in the list.
void TLogField::RemoveFrom(TLogField*& head) {
    for (TLogField** at = &head; *at; at = &(*at)->Next) {
        if (*at == this) {
            *at = Next;
            // Cleared so that the unlinked field no longer points into the list.
            Next = nullptr;
            return;
        }
    }
}

void TStrLogField::Text(std::string& out) const {
    out += before_;
    out += value_;
    out += after_;
}

// Only the coded form is escaped; Text shows the value as it was given.
void TStrLogField::Coded(std::string& out) const {
    out += ':';
    out += Escape(value_);
}

// The token is split off before it is unescaped, so a ":" that belongs to the value cannot end it
// early.
void TStrLogField::Parse(std::string_view& cursor) { value_ = Unescape(NextLogToken(cursor)); }

// The number itself is written, not the word: 1 and -1 both read "sell " on screen but stay
// different in the log.
void TLFDirection::Coded(std::string& out) const {
    out += ':';
    out += std::to_string(int(direction_));
}

void TLFDirection::Parse(std::string_view& cursor) {
    direction_ = static_cast<int8_t>(DecimalToLong(NextLogToken(cursor)));
}

void TLFCloseDate::Text(std::string& out) const {
    out += " till ";
    out += date_.Text();
}

// The century is not coded: 5 March 2024 becomes ":050324". The remainder by 100 keeps the year to
// the two digits that Parse expects.
void TLFCloseDate::Coded(std::string& out) const {
    out += ':';
    out += TwoDigits(date_.Day) + TwoDigits(date_.Month) + TwoDigits(date_.Year % 100);
}

void TLFCloseDate::Parse(std::string_view& cursor) {
    // The token is taken before it is checked, so a malformed date still uses up its place and the
    // next field reads its own value.
    const std::string token = NextLogToken(cursor);
    // Resetting first means that a rejected token leaves an empty date, not the one held before.
    date_ = TDate1();
    // This check is what DigitsAt relies on: six characters, all of them digits.
    if (token.size() != 6 || token.find_first_not_of("0123456789") != std::string::npos) return;
    date_.SetDay(DigitsAt(token, 0));
    date_.SetMonth(DigitsAt(token, 2));
    date_.SetYear(DigitsAt(token, 4));
}

void TLFAllText::SetText(std::string value) {
    value_ = std::move(value);
    CutText(value_);
}

// Written without escaping, which works only while this field has the highest code in the record:
// nothing follows it, so Parse can take the rest of the line with its ":" and "%" unchanged.
void TLFAllText::Coded(std::string& out) const {
    out += ':';
    out += value_;
}

void TLFAllText::Parse(std::string_view& cursor) {
    value_ = std::string(cursor);
    CutText(value_);
    cursor = {};
}

// ---------------------------------------------------------------- records

TLogMsg::TLogMsg() {
    // Derived constructors add their own fields to these two. The order of the Link calls does not
    // matter, because InsertInto sorts by code.
    Link(ActingUser);
    Link(Action);
}

// The ")" added here closes a "(" that comes from the fields, usually from the end of the action
// text. A limit order reads "User U1 creates LimOrder (buy X, 'A', 10, 5)". The cut comes last, so
// an overlong sentence loses its end, ")" included.
std::string TLogMsg::Text() const {
    std::string out;
    for (const TLogField* f = head_; f; f = f->Next) f->Text(out);
    out += ')';
    CutText(out);
    return out;
}

// The limit order shown for Text gives ":U1:0:X:A:10:5"; the action adds nothing, as the kind
// already implies it. The limit applies to all fields together, so a long free text also shares it
// with the user and the code before it.
std::string TLogMsg::Coded() const {
    std::string out;
    for (const TLogField* f = head_; f; f = f->Next) f->Coded(out);
    CutText(out);
    return out;
}

// The view is a local copy that each field moves on to the next value. It must start at the first
// value, after the kind and its ":". When the line runs out, the remaining text fields become
// empty.
void TLogMsg::Parse(std::string_view coded) {
    for (TLogField* f = head_; f; f = f->Next) f->Parse(coded);
}

// Without a protocol log the record is silently dropped. The kind goes in front after Coded has
// made its cut, so it does not count towards the limit.
void TLogMsg::WriteRecord() const {
    if (IProtocolLog* log = ProgramParts().ProtocolLog) log->AddRecord(":" + std::to_string(Kind()) + Coded());
}

void TLogMsg::Write() {
    WriteLog("(!) " + Text());
    WriteRecord();
}

TActionLogMsg::TActionLogMsg() {
    Link(Direction);
    Link(Instrument);
    Link(Quantity);
}

// The Set methods of the trading records all end up here, so this is where they get their user.
// Without a session the name is empty and the record is still usable.
void TActionLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity) {
    const TSession* session = CurrentSession();
    ActingUser.SetText(session ? session->State.LoginNick : std::string());
    Direction.Set(direction);
    Instrument.SetText(instrument);
    Quantity.SetText(quantity);
}

TCrtTrdOrdLogMsg::TCrtTrdOrdLogMsg() {
    Link(Account);
    Action.SetAction(" creates TrdOrder (");
}

// Set is not virtual: each class hides its parent's version with a longer one and passes the
// common values up. Calling a parent's Set on a derived record would leave the added fields
// unchanged.
void TCrtTrdOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account) {
    TActionLogMsg::Set(direction, instrument, quantity);
    Account.SetText(account);
}

// Base constructors run first, so the action set here replaces the one from TCrtTrdOrdLogMsg. The
// same holds further down the chain.
TCrtLimOrdLogMsg::TCrtLimOrdLogMsg() {
    Link(Price);
    Action.SetAction(" creates LimOrder (");
}

void TCrtLimOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price) {
    TCrtTrdOrdLogMsg::Set(direction, instrument, quantity, account);
    Price.SetText(price);
}

// Although linked last, the serial number has code 11 and comes before the direction: "removes
// LimOrder (sn: 7 - buy X, ...".
TRmvLimOrdLogMsg::TRmvLimOrdLogMsg() {
    Link(SerNum);
    Action.SetAction(" removes LimOrder (");
}

void TRmvLimOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price, const std::string& serNum) {
    TCrtLimOrdLogMsg::Set(direction, instrument, quantity, account, price);
    SerNum.SetText(serNum);
}

TCrtDirOrdLogMsg::TCrtDirOrdLogMsg() {
    Link(FirmWith);
    Action.SetAction(" creates DirOrder (");
}

void TCrtDirOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price, const std::string& firmWith) {
    TCrtLimOrdLogMsg::Set(direction, instrument, quantity, account, price);
    FirmWith.SetText(firmWith);
}

TRmvDirOrdLogMsg::TRmvDirOrdLogMsg() {
    Link(SerNum);
    Link(UserFrom);
    Action.SetAction(" removes DirOrder (");
}

void TRmvDirOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price, const std::string& firmWith,
                           const std::string& serNum, const std::string& userFrom) {
    TCrtDirOrdLogMsg::Set(direction, instrument, quantity, account, price, firmWith);
    SerNum.SetText(serNum);
    UserFrom.SetText(userFrom);
}

// Fields and Set are inherited from the removal; only the action text and the kind differ.
TAcptDirOrdLogMsg::TAcptDirOrdLogMsg() { Action.SetAction(" accepts DirOrder ("); }

// The account was linked by TCrtTrdOrdLogMsg. Unlinking removes it from the sentence, the coded
// line and the parsing alike, so kind 7 has eight values where kind 6 has nine.
TDclnDirOrdLogMsg::TDclnDirOrdLogMsg() {
    Unlink(Account);
    Action.SetAction(" declines DirOrder (");
}

void TDclnDirOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                            const std::string& price, const std::string& firmWith, const std::string& serNum,
                            const std::string& userFrom) {
    // The empty account only fills the removal's parameter; being unlinked, it is not written.
    TRmvDirOrdLogMsg::Set(direction, instrument, quantity, {}, price, firmWith, serNum, userFrom);
}

TCrtRepOrdLogMsg::TCrtRepOrdLogMsg() {
    Link(CloseDate);
    Link(ClosePrice);
    Action.SetAction(" creates RepoOrder (");
}

void TCrtRepOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price, const std::string& firmWith,
                           TDate1 closeDate, const std::string& closePrice) {
    TCrtDirOrdLogMsg::Set(direction, instrument, quantity, account, price, firmWith);
    CloseDate.Set(closeDate);
    ClosePrice.SetText(closePrice);
}

// By code, UserFrom (18) falls between FirmWith (17) and CloseDate (19), so the sentence ends like
// " with F, U2 till 05/03/2024, 99".
TRmvRepOrdLogMsg::TRmvRepOrdLogMsg() {
    Link(SerNum);
    Link(UserFrom);
    Action.SetAction(" removes RepoOrder (");
}

void TRmvRepOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                           const std::string& account, const std::string& price, const std::string& firmWith,
                           TDate1 closeDate, const std::string& closePrice, const std::string& serNum,
                           const std::string& userFrom) {
    TCrtRepOrdLogMsg::Set(direction, instrument, quantity, account, price, firmWith, closeDate, closePrice);
    SerNum.SetText(serNum);
    UserFrom.SetText(userFrom);
}

TAcptRepOrdLogMsg::TAcptRepOrdLogMsg() { Action.SetAction(" accepts RepOrder ("); }

// As with declined direct orders, the account leaves the list: ten values follow the kind instead
// of the removal's eleven.
TDclnRepOrdLogMsg::TDclnRepOrdLogMsg() {
    Unlink(Account);
    Action.SetAction(" declines RepOrder (");
}

void TDclnRepOrdLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                            const std::string& price, const std::string& firmWith, TDate1 closeDate,
                            const std::string& closePrice, const std::string& serNum, const std::string& userFrom) {
    TRmvRepOrdLogMsg::Set(direction, instrument, quantity, {}, price, firmWith, closeDate, closePrice, serNum,
                          userFrom);
}

// Sets no action and leaves Kind abstract, so this class serves only as a base for the confirming
// and rejecting records.
TTrdDealLogMsg::TTrdDealLogMsg() {
    Link(SerNum);
    Link(Account);
    Link(Price);
}

void TTrdDealLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                         const std::string& account, const std::string& price, const std::string& serNum) {
    TActionLogMsg::Set(direction, instrument, quantity);
    Account.SetText(account);
    Price.SetText(price);
    SerNum.SetText(serNum);
}

TCnfTrdDealLogMsg::TCnfTrdDealLogMsg() { Action.SetAction(" confirms TrdDeal ("); }
TRjtTrdDealLogMsg::TRjtTrdDealLogMsg() { Action.SetAction(" rejects TrdDeal ("); }

TDirDealLogMsg::TDirDealLogMsg() {
    Link(FirmWith);
    Link(UserFrom);
}

// The serial number comes before the firm here, while the order records take the firm first. All
// of these are strings, so the compiler will not notice swapped arguments.
void TDirDealLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                         const std::string& account, const std::string& price, const std::string& serNum,
                         const std::string& firmWith, const std::string& userFrom) {
    TTrdDealLogMsg::Set(direction, instrument, quantity, account, price, serNum);
    FirmWith.SetText(firmWith);
    UserFrom.SetText(userFrom);
}

TCnfDirDealLogMsg::TCnfDirDealLogMsg() { Action.SetAction(" confirms DirDeal ("); }
TRjtDirDealLogMsg::TRjtDirDealLogMsg() { Action.SetAction(" rejects DirDeal ("); }

TRepDealLogMsg::TRepDealLogMsg() {
    Link(CloseDate);
    Link(ClosePrice);
}

void TRepDealLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                         const std::string& account, const std::string& price, const std::string& serNum,
                         const std::string& firmWith, const std::string& userFrom, TDate1 closeDate,
                         const std::string& closePrice) {
    TDirDealLogMsg::Set(direction, instrument, quantity, account, price, serNum, firmWith, userFrom);
    CloseDate.Set(closeDate);
    ClosePrice.SetText(closePrice);
}

TCnfRepDealLogMsg::TCnfRepDealLogMsg() { Action.SetAction(" confirms RepoDeal ("); }
TRjtRepDealLogMsg::TRjtRepDealLogMsg() { Action.SetAction(" rejects RepoDeal ("); }

// Built directly on TActionLogMsg, not on the repo deals, because these records have neither a
// serial number nor a sending user.
TRepInfoLogMsg::TRepInfoLogMsg() {
    Link(Account);
    Link(Price);
    Link(FirmWith);
    Link(CloseDate);
    Link(ClosePrice);
}

void TRepInfoLogMsg::Set(int8_t direction, const std::string& instrument, const std::string& quantity,
                         const std::string& account, const std::string& price, const std::string& firmWith,
                         TDate1 closeDate, const std::string& closePrice) {
    TActionLogMsg::Set(direction, instrument, quantity);
    Account.SetText(account);
    Price.SetText(price);
    FirmWith.SetText(firmWith);
    CloseDate.Set(closeDate);
    ClosePrice.SetText(closePrice);
}

TExecRepInfoLogMsg::TExecRepInfoLogMsg() { Action.SetAction(" executes RepoTrust ("); }
TDenyRepInfoLogMsg::TDenyRepInfoLogMsg() { Action.SetAction(" denies RepoTrust ("); }

// Here the "(" comes from the text after ErrCode, not from the action: "User U1 receives error msg
// # 5 (text)".
TErrLogMsg::TErrLogMsg() {
    Link(ErrCode);
    Link(AllText);
    Action.SetAction(" receives error msg # ");
}

void TErrLogMsg::Write() { WriteRecord(); }

// Unlike the trading records' Set, this one does not touch ActingUser.
void TErrLogMsg::Set(int code, const std::string& text) {
    ErrCode.SetText(std::to_string(code));
    AllText.SetText(text);
}

TSysLogMsg::TSysLogMsg() {
    Link(AllText);
    Action.SetAction(" receives system msg (");
}

void TSysLogMsg::Set(const std::string& text) { AllText.SetText(text); }

// Each number must match the Kind() of its class, since WriteRecord stores that number.
// Renumbering would make lines already in a log come back as other records, with their values read
// into the wrong fields.
std::unique_ptr<TLogMsg> NewLogMsg(int kind) {
    switch (kind) {
        case 1: return std::make_unique<TCrtTrdOrdLogMsg>();
        case 2: return std::make_unique<TCrtLimOrdLogMsg>();
        case 3: return std::make_unique<TRmvLimOrdLogMsg>();
        case 4: return std::make_unique<TCrtDirOrdLogMsg>();
        case 5: return std::make_unique<TRmvDirOrdLogMsg>();
        case 6: return std::make_unique<TAcptDirOrdLogMsg>();
        case 7: return std::make_unique<TDclnDirOrdLogMsg>();
        case 8: return std::make_unique<TCrtRepOrdLogMsg>();
        case 9: return std::make_unique<TRmvRepOrdLogMsg>();
        case 10: return std::make_unique<TAcptRepOrdLogMsg>();
        case 11: return std::make_unique<TDclnRepOrdLogMsg>();
        case 12: return std::make_unique<TCnfTrdDealLogMsg>();
        case 13: return std::make_unique<TRjtTrdDealLogMsg>();
        case 14: return std::make_unique<TCnfDirDealLogMsg>();
        case 15: return std::make_unique<TRjtDirDealLogMsg>();
        case 16: return std::make_unique<TCnfRepDealLogMsg>();
        case 17: return std::make_unique<TRjtRepDealLogMsg>();
        case 18: return std::make_unique<TExecRepInfoLogMsg>();
        case 19: return std::make_unique<TDenyRepInfoLogMsg>();
        case 20: return std::make_unique<TErrLogMsg>();
        case 21: return std::make_unique<TSysLogMsg>();
        default: return nullptr;
    }
}

// A line that still has its leading ":" yields an empty first token and so no record. Otherwise
// NextLogToken leaves the view at the first value, just where Parse needs it.
std::unique_ptr<TLogMsg> ParseLogLine(std::string_view coded) {
    const std::string kindText = NextLogToken(coded);
    // Admitting digits only also rejects signs and spaces, and keeps std::stoi below from throwing
    // on text.
    if (kindText.empty() || kindText.find_first_not_of("0123456789") != std::string::npos) return nullptr;
    // The kind is a decimal number: leading zeros say nothing, and a number
    // too long for a kind names none.
    const std::string_view digits = std::string_view(kindText).substr(std::min(kindText.find_first_not_of('0'), kindText.size()));
    // "007" has been reduced to "7" and "000" to nothing, which counts as kind 0 and gives no
    // record. Two digits at most also keep the number within an int; 22 to 99 pass here and are
    // refused by NewLogMsg.
    if (digits.size() > 2) return nullptr;
    auto record = NewLogMsg(digits.empty() ? 0 : std::stoi(std::string(digits)));
    if (record) record->Parse(coded);
    return record;
}
