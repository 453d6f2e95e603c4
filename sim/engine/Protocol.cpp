/*
 * Turns the body of one letter into one line of text for a transcript. DescribeToClient and
 * DescribeFromClient each set up a Reader and a Line; the first byte normally selects a LetterKind
 * from the table of that direction, and its decoder reads the fields in wire order while adding
 * them to the line. Each read moves the Reader on, so the order of statements in a decoder is the
 * layout of the letter. Objects are decoded with the type definitions of the Store's catalogue,
 * and changes also need the object itself in the Store. Bytes left over are added in hex, and a
 * WireError ends the line with its reason.
 */
#include "sim/engine/Protocol.h"

#include <array>

#include <nlohmann/json.hpp>

namespace sim {

namespace {

// Gives a quoted JSON string, so quotes and line breaks in the text are escaped and the transcript
// entry stays on one line. Invalid UTF-8 is replaced, where the library's default handler would
// throw.
std::string Quote(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A type missing from the catalogue still shows its number, as in "5(unknown)".
std::string TypeName(const Store& store, int type) {
    const TypeDef* t = store.catalogue().Find(type);
    return std::to_string(type) + (t ? "(" + t->cls + ")" : "(unknown)");
}

// Appends " name=value" pieces.
struct Line {
    // Every piece brings its own leading blank, so gid 7 followed by the word x gives " gid=7 x".
    // The Describe functions strip the first blank at the end.
    std::string text;
    Line& operator()(const char* name, const std::string& value) {
        text += ' ';
        text += name;
        text += '=';
        text += value;
        return *this;
    }
    Line& operator()(const char* name, std::int64_t value) { return (*this)(name, std::to_string(value)); }
    Line& Word(const std::string& w) {
        text += ' ';
        text += w;
        return *this;
    }
};

// The fields of `which` of a value set of `t` read from the body, or a note
// when the type is unknown (then nothing more of the body can be read).
bool Fields(Reader& r, const TypeDef* t, const Mask& which, Line& line, const char* unknown) {
    // Without the definition the sizes of the fields are not known, so the Reader stays where it
    // is and the rest of the body can appear as trailing bytes.
    if (!t) {
        line.Word(std::string("fields=? (") + unknown + ")");
        return false;
    }
    // Reading and describing must use the same mask. With a wider one for the description, blank
    // values that were never in the letter would appear as if sent.
    Values v = Catalogue::Blank(*t);
    Catalogue::Read(r, *t, v, which);
    const std::string fields = Catalogue::Describe(*t, v, which);
    if (!fields.empty()) line.Word(fields);
    return true;
}

bool FullObject(Reader& r, const Store& store, int type, Line& line) {
    const TypeDef* t = store.catalogue().Find(type);
    // The empty mask only avoids reading through a null t; Fields returns before using it.
    return Fields(r, t, t ? t->full : Mask(), line, "type not in the catalogue");
}

void Masked(Reader& r, const TypeDef* t, Line& line) {
    // The mask comes first in the body because it tells which fields follow. Its bits are written
    // out before the type is checked, so a change to an unknown object still shows, for example,
    // mask={0,3}.
    const Mask m = r.MaskField();
    std::string bits;
    for (int b : m.Bits()) bits += (bits.empty() ? "" : ",") + std::to_string(b);
    line("mask", "{" + bits + "}");
    Fields(r, t, m, line, "object unknown");
}

// Change letters carry an object id but no type, so the type comes from the object the Store holds
// at the time of the call. Null means that the fields cannot be decoded.
const TypeDef* TypeOfObject(const Store& store, std::uint32_t id) {
    const Object* o = store.Find(id);
    return o ? o->def : nullptr;
}

// ---- decoders of the letters' fields, after the oper code

using Decoder = void (*)(Reader&, const Store&, Line&);

//! One kind of letter: its oper code, its name in transcripts and the
//! decoder of its fields (none when the oper code is all of it).
struct LetterKind {
    std::uint8_t oper;
    const char* name;
    // Null for a letter that ends after its oper code; Decode checks this before the call.
    Decoder decode;
};

void LoginAnswer(Reader& r, const Store&, Line& line) {
    const int kind = r.Char();
    line("kind", kind);
    // Kind 0 has no further fields. The others share four, after which kinds 3, 6 and 7 add a firm
    // and kind 4 an organ; a kind such as 1 adds neither.
    if (kind == 0) return;
    line("stamp", r.Long());
    line("session", r.Long());
    line("date", r.Long());
    line("passwordSet", r.Char());
    if (kind == 3 || kind == 6 || kind == 7) line("firm", r.Long());
    if (kind == 4) line("organ", r.Long());
}

void ItemUpdate(Reader& r, const Store& store, Line& line) {
    line("gid", r.Long());
    // Kept in a variable because a change needs it again below to find the object's type.
    const auto id = static_cast<std::uint32_t>(r.Long());
    line("obj", id);
    line("ver", r.Long());
    const int code = r.Char();
    line("code", code);
    // A create brings its type and the full set of fields, while a change brings a mask and only
    // the fields it names. With other codes the letter ends after the code.
    if (code == kUpdCreate) {
        const int type = r.Word();
        line("type", TypeName(store, type));
        FullObject(r, store, type, line);
    } else if (code == kUpdChange) {
        Masked(r, TypeOfObject(store, id), line);
    }
}

// The common start of several letters, also used for the error reply to a group request.
void GidReq(Reader& r, const Store&, Line& line) {
    line("gid", r.Long());
    line("req", r.Long());
}

// Serves both refresh-item and refresh-deleted, and begins each record of the trade accounts
// letter.
void RefreshEntry(Reader& r, const Store& store, Line& line) {
    GidReq(r, store, line);
    line("obj", r.Long());
    line("ver", r.Long());
}

void RefreshRestart(Reader& r, const Store& store, Line& line) {
    GidReq(r, store, line);
    line("unused", r.Long());
}

void AnswerPairs(Reader& r, const Store&, Line& line) {
    line("session", r.Long());
    std::string pairs;
    for (;;) {
        const int n = r.Word();
        // The list has no count and ends at a number of 0. A code of 0 does not end it: the words
        // 5, 0, 6, 1400, 0 give pairs={5:0,6:1400}.
        if (n == 0) break;
        // Read in a statement of its own, since C++ does not fix the order in which the operands
        // of + are evaluated and the two words could be swapped.
        const int code = r.Word();
        pairs += (pairs.empty() ? "" : ",") + std::to_string(n) + ":" + std::to_string(code);
    }
    line("pairs", "{" + pairs + "}");
}

void TimeLetter(Reader& r, const Store&, Line& line) {
    line("time", r.Long());
    line("date", r.Long());
    line("tick", DoubleText(r.Double()));
}

void DebugQuestion(Reader& r, const Store&, Line& line) { line("number", r.Word()); }
void ErrorNotice(Reader& r, const Store&, Line& line) { line("code", r.Word()); }
void Notice(Reader& r, const Store&, Line& line) { line("type", r.Char()); }

void Version(Reader& r, const Store&, Line& line) {
    line("text", Quote(r.Text()));
    line("major", r.Char());
    line("minor", r.Char());
    line("hint", r.Char());
    line("test", r.Char());
}

void SuperUpdate(Reader& r, const Store&, Line& line) {
    line("stamp", r.Long());
    // Here the count comes first: a count of 2 followed by 10 and 11 gives n=2 gids={10,11}.
    const int n = r.Word();
    line("n", n);
    std::string gids;
    for (int i = 0; i < n; ++i) gids += (i ? "," : "") + std::to_string(r.Long());
    line("gids", "{" + gids + "}");
}

// One record of letter 34 with its positions; false when a type is unknown.
bool TradeAccountRecord(Reader& r, const Store& store, Line& line) {
    line.Word("[");
    RefreshEntry(r, store, line);
    const int type = r.Word();
    line("type", TypeName(store, type));
    // Leaving here keeps the bracket open in the text and makes TradeAccounts stop too, because
    // the start of the next record cannot be found.
    if (!FullObject(r, store, type, line)) return false;
    const int m = r.Long();
    line("positions", m);
    for (int k = 0; k < m; ++k) {
        line.Word("[");
        line("unused", r.Long());
        line("obj", r.Long());
        line("ver", r.Long());
        const int ptype = r.Word();
        line("type", TypeName(store, ptype));
        // A position of unknown type ends the whole letter in the same way, not just this
        // position.
        if (!FullObject(r, store, ptype, line)) return false;
        line.Word("]");
    }
    line.Word("]");
    return true;
}

void TradeAccounts(Reader& r, const Store& store, Line& line) {
    const int n = r.Long();
    line("n", n);
    for (int i = 0; i < n; ++i)
        if (!TradeAccountRecord(r, store, line)) return;
    // The letter closes with a code that decides its own length: after kRefreshRestart only the
    // gid follows, after other codes one more number.
    const int tail = r.Char();
    line("then", tail);
    line("gid", r.Long());
    if (tail != kRefreshRestart) line("unused", r.Long());
}

void Hello(Reader& r, const Store&, Line& line) {
    line("nick", Quote(r.Text()));
    line("kind", r.Char());
}

// Also decodes trade-account-request, which has the same fields.
void GroupRequest(Reader& r, const Store& store, Line& line) {
    GidReq(r, store, line);
    line("stamp", r.Long());
}

void ItemRequest(Reader& r, const Store&, Line& line) {
    line("gid", r.Long());
    line("obj", r.Long());
    line("ver", r.Long());
}

// The header of a numbered request.
void Header(Reader& r, Line& line, bool withGid) {
    // Create, change and delete requests carry a gid after these three fields; shut-down does not,
    // and passes false.
    line("session", r.Long());
    line("first", r.Word());
    line("number", r.Word());
    if (withGid) line("gid", r.Long());
}

void DeleteRequest(Reader& r, const Store&, Line& line) {
    Header(r, line, true);
    line("obj", r.Long());
}

void CreateRequest(Reader& r, const Store& store, Line& line) {
    Header(r, line, true);
    const int type = r.Word();
    line("type", TypeName(store, type));
    const TypeDef* t = store.catalogue().Find(type);
    // Only the fields flagged kInCreate are in the request, unlike the create update from the
    // server, which is read with the full mask.
    Fields(r, t, t ? t->FlagMask(kInCreate) : Mask(), line, "type not in the catalogue");
}

void ChangeRequest(Reader& r, const Store& store, Line& line) {
    Header(r, line, true);
    const auto id = static_cast<std::uint32_t>(r.Long());
    line("obj", id);
    // The request does not name the type, so an id the Store does not hold shows the mask and then
    // "object unknown".
    Masked(r, TypeOfObject(store, id), line);
}

void ShutDown(Reader& r, const Store&, Line& line) { Header(r, line, false); }

void AskForAnswers(Reader& r, const Store&, Line& line) {
    line("session", r.Long());
    line("first", r.Word());
}

void ClockTick(Reader& r, const Store&, Line& line) { line("tick", DoubleText(r.Double())); }
void DisconnectUser(Reader& r, const Store&, Line& line) { line("user", r.Long()); }
void SuperUpdateRequest(Reader& r, const Store&, Line& line) { line("stamp", r.Long()); }
void FileOperation(Reader& r, const Store&, Line& line) { line("sub", r.Char()); }

void ChartData(Reader& r, const Store&, Line& line) {
    line("on", r.Char());
    line("instrument", r.Long());
}

void ChartHistory(Reader& r, const Store&, Line& line) {
    line("instrument", r.Long());
    line("a", r.Long());
    line("b", r.Long());
}

void Traffic(Reader& r, const Store&, Line& line) { line("kbps", DoubleText(r.Double())); }
void RoundTrip(Reader& r, const Store&, Line& line) { line("seconds", DoubleText(r.Double())); }
void PrivateData(Reader& r, const Store&, Line& line) { line("account", r.Long()); }

// Every letter, named once.
constexpr LetterKind kToClient[] = {
    {kPasswordRequest, "password-request", nullptr}, {kLoginAnswer, "login-answer", LoginAnswer},
    {kUpdate, "update", ItemUpdate},                 {kRefreshItem, "refresh-item", RefreshEntry},
    {kRefreshDeleted, "refresh-deleted", RefreshEntry}, {kRefreshEnd, "refresh-end", GidReq},
    {kRefreshRestart, "refresh-restart", RefreshRestart}, {kNothing, "nothing", nullptr},
    {kAskAnswers, "ask-for-answers", nullptr},       {kAnswers, "answers", AnswerPairs},
    {kTime, "time", TimeLetter},                           {kDebugQuestion, "debug-question", DebugQuestion},
    {kErrorNotice, "error-notice", ErrorNotice},     {kVersion, "version", Version},
    {kSuperUpdate, "super-update", SuperUpdate},     {kNotice, "notice", Notice},
    {kTradeAccounts, "trade-accounts", TradeAccounts},
};

// The directions need separate tables because they reuse oper codes: 1 is password-request from
// the server but hello from the terminal. A new letter needs an entry here or above, or it shows
// as unknown-letter.
constexpr LetterKind kFromClient[] = {
    {kHello, "hello", Hello},
    {kGroupRequest, "group-request", GroupRequest},
    {kItemRequest, "item-request", ItemRequest},
    {kDeleteRequest, "delete", DeleteRequest},
    {kCreateRequest, "create", CreateRequest},
    {kChangeRequest, "change", ChangeRequest},
    {kAskForAnswers, "ask-for-answers", AskForAnswers},
    {kLoginConfirm, "login-confirm", nullptr},
    {kClockTick, "clock-tick", ClockTick},
    {kShutDown, "shut-down", ShutDown},
    {kUpdateCalendar, "update-calendar", nullptr},
    {kDisconnectUser, "disconnect-user", DisconnectUser},
    {kSuperUpdateRequest, "super-update", SuperUpdateRequest},
    {kFileOperation, "file-operation", FileOperation},
    {kChartData, "chart-data", ChartData},
    {kChartHistory, "chart-history", ChartHistory},
    {kTraffic, "traffic", Traffic},
    {kRoundTrip, "round-trip", RoundTrip},
    {kClearAccounts, "clear-accounts", nullptr},
    {kPrivateData, "private-data", PrivateData},
    {kTradeAccountRequest, "trade-account-request", GroupRequest},
};

// A table by oper code, for a lookup without a search.
template <std::size_t N>
std::array<const LetterKind*, 256> ByOper(const LetterKind (&kinds)[N]) {
    // With 256 slots any 8-bit oper code is a valid index, and codes without an entry stay null.
    // The pointers remain valid because the letter tables have static storage.
    std::array<const LetterKind*, 256> out{};
    for (const LetterKind& k : kinds) out[k.oper] = &k;
    return out;
}

const LetterKind* FindKind(std::uint8_t oper, bool toClient) {
    // Both tables are built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const auto toClientTable = ByOper(kToClient);
    static const auto fromClientTable = ByOper(kFromClient);
    return (toClient ? toClientTable : fromClientTable)[oper];
}

// The oper code, the letter's name and its fields.
void Decode(Reader& r, const Store& store, Line& line, std::uint8_t oper, bool toClient) {
    const LetterKind* kind = FindKind(oper, toClient);
    if (!kind) {
        line.Word(std::to_string(oper) + " unknown-letter");
        // No field is read for an unknown code, so whatever follows it is left for the trailing
        // bytes.
        return;
    }
    line.Word(std::to_string(oper) + " " + kind->name);
    if (kind->decode) kind->decode(r, store, line);
}

void ToClient(Reader& r, const Store& store, Line& line) {
    const std::uint8_t first = r.Char();
    // The high bit marks an error reply and the low seven bits name the request it answers: 0x83
    // shows as "131 error-reply-to-3". Only the reply to a group request has its fields decoded.
    const std::uint8_t oper = first & 0x7F;
    if (!(first & kErrorBit)) return Decode(r, store, line, oper, true);
    line.Word(std::to_string(first) + " error-reply-to-" + std::to_string(oper));
    if (oper == kGroupRequest) {
        GidReq(r, store, line);
        line("code", r.Word());
    }
}

void DescribeBare(Reader& r, const Store& store, Line& line, Bare bare) {
    // Bare letters have no oper code, so their bytes alone do not tell what they are. The caller
    // must pass the stage of the login exchange; with None the first byte is taken as an oper
    // code.
    switch (bare) {
    case Bare::SessionKind:
        line.Word("bare session-kind");
        line("kind", r.Char());
        break;
    case Bare::Digest:
        // The digest words are a credential: read, never shown.
        line.Word("bare password-digest");
        // These reads move the Reader past the two words. Without them the digest would count as
        // unread and be printed in hex as trailing bytes.
        r.Long();
        r.Long();
        line("words", "(hidden)");
        break;
    case Bare::Nick:
        line.Word("bare nick");
        line("nick", Quote(r.Text()));
        break;
    case Bare::None: Decode(r, store, line, r.Char(), false); break;
    }
}

}  // namespace

// IsUserType relies on 0 meaning "not a user", so a new user type must get a kind other than 0.
// The kinds do not follow the type numbers: 88 gives 6 and 87 gives 7.
int UserKindOfType(int objType) {
    switch (objType) {
    case 5: return 1;
    case 6: return 2;
    case 7: return 3;
    case 9: return 4;
    case 88: return 6;
    case 87: return 7;
    case 10: return 8;
    default: return 0;
    }
}

const char* FromClientName(std::uint8_t oper) {
    const LetterKind* kind = FindKind(oper, false);
    // The result can be null, so check it before building a string from it.
    return kind ? kind->name : nullptr;
}

std::string Hex(std::string_view bytes, std::size_t max) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
        if (i) out += ' ';
        // char may be signed, and a byte such as 0xFF would then give a negative index into
        // digits; as an unsigned value it gives "ff".
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    // Marks a dump that was cut short: with the default limit, 65 bytes give 64 pairs and then "
    // ...".
    if (bytes.size() > max) out += " ...";
    return out;
}

std::string DescribeToClient(std::string_view body, const Store& store) {
    // Declared outside the try block so that the fields decoded before a WireError stay on the
    // line, ahead of the reason and the bytes.
    Line line;
    Reader r(body);
    try {
        ToClient(r, store, line);
        if (!r.AtEnd()) line("trailing", "[" + Hex(body.substr(r.Pos())) + "]");
    } catch (const WireError& e) {
        line("undecodable", Quote(e.what()));
        line("bytes", "[" + Hex(body) + "]");
    }
    // Drops the leading blank. The test for empty is needed because substr(1) on an empty string
    // throws.
    return line.text.empty() ? std::string() : line.text.substr(1);
}

std::string DescribeFromClient(std::string_view body, const Store& store, Bare bare) {
    Line line;
    Reader r(body);
    try {
        // What the letter is depends on bare, so a wrong stage gives a misleading line or an
        // undecodable one.
        DescribeBare(r, store, line, bare);
        if (!r.AtEnd()) line("trailing", "[" + Hex(body.substr(r.Pos())) + "]");
    } catch (const WireError& e) {
        line("undecodable", Quote(e.what()));
        // A letter that should have been the digest is not shown either.
        if (bare != Bare::Digest) line("bytes", "[" + Hex(body) + "]");
    }
    return line.text.empty() ? std::string() : line.text.substr(1);
}

}  // namespace sim
