/*
 * Turns letters in both directions into one readable line each. DescribeToClient and
 * DescribeFromClient set a Reader on the body, and ToClient or FromClient takes the operation byte
 * and then the fields, adding each to a Line. Reading moves the one shared Reader forward, so the
 * order of the calls is the layout of the letter and must not be changed. Objects are decoded
 * through the store's catalogue; a change letter carries no type, so its object must also be in
 * the store. Bytes left unread are shown in hex, and a WireError keeps the text gathered so far.
 */
#include "sim/core/Protocol.h"

#include <nlohmann/json.hpp>

namespace sim {

namespace {

// Texts come straight from a letter and need not be valid UTF-8. By default dump throws on that,
// and the Describe functions catch only WireError, so the replace handler puts U+FFFD in instead.
// JSON quoting also escapes quotes and line breaks, which keeps the description on one line.
std::string Quote(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives the code with the class name in brackets, or for instance "999(unknown)" when the
// catalogue lacks 999.
std::string TypeName(const Store& store, int type) {
    const TypeDef* t = store.catalogue().Find(type);
    return std::to_string(type) + (t ? "(" + t->cls + ")" : "(unknown)");
}

// Appends " name=value" pieces.
struct Line {
    // Each piece starts with a blank, the first one too; the Describe functions cut that one off
    // at the end.
    std::string text;
    Line& operator()(const char* name, const std::string& value) {
        text += ' ';
        text += name;
        text += '=';
        text += value;
        return *this;
    }
    // Narrower integers convert to this overload, so a byte read with Char() prints as a number:
    // 65, not A.
    Line& operator()(const char* name, std::int64_t value) { return (*this)(name, std::to_string(value)); }
    Line& Word(const std::string& w) {
        text += ' ';
        text += w;
        return *this;
    }
};

// The fields of a full object of `type`, or a note when the type is not in
// the catalogue (then nothing more of the body can be read).
bool FullObject(Reader& r, const Store& store, int type, Line& line) {
    const TypeDef* t = store.catalogue().Find(type);
    if (!t) {
        line.Word("fields=? (type not in the catalogue)");
        // False tells a caller in the middle of a list that the Reader stands before an object of
        // unknown length, so it cannot go on to the next item.
        return false;
    }
    Values v = Catalogue::Blank(*t);
    const Mask& m = t->full;
    // Read and Describe must get the same mask: the first decides which bytes are consumed, the
    // second which fields are named.
    Catalogue::Read(r, *t, v, m);
    const std::string fields = Catalogue::Describe(*t, v, m);
    if (!fields.empty()) line.Word(fields);
    return true;
}

void Masked(Reader& r, const Store& store, const TypeDef* t, Line& line) {
    // The mask is read before the type is checked, so its bits are shown even for an unknown
    // object. Bits 0 and 3 give mask={0,3}.
    const Mask m = r.MaskField();
    std::string bits;
    for (int b : m.Bits()) bits += (bits.empty() ? "" : ",") + std::to_string(b);
    line("mask", "{" + bits + "}");
    if (!t) {
        line.Word("fields=? (object unknown)");
        return;
    }
    Values v = Catalogue::Blank(*t);
    Catalogue::Read(r, *t, v, m);
    const std::string fields = Catalogue::Describe(*t, v, m);
    if (!fields.empty()) line.Word(fields);
    (void)store;
}

// Null when the store does not hold the object, for example after its removal; Masked then shows
// the mask alone and leaves the field bytes to the trailing hex.
const TypeDef* TypeOfObject(const Store& store, std::uint32_t id) {
    const Object* o = store.Find(id);
    return o ? o->def : nullptr;
}

void ToClient(Reader& r, const Store& store, Line& line) {
    const std::uint8_t first = r.Char();
    // The low seven bits are the operation, also in an error reply: 131 & 0x7F is 3, shown as "131
    // error-reply-to-3".
    const std::uint8_t oper = first & 0x7F;
    if (first & kErrorBit) {
        line.Word(std::to_string(first) + " error-reply-to-" + std::to_string(oper));
        // Only the reply to a group request has its details read; bytes in other error replies
        // appear as trailing.
        if (oper == kGroupRequest) {
            line("gid", r.Long());
            line("req", r.Long());
            line("code", r.Word());
        }
        return;
    }
    switch (oper) {
    case kPasswordRequest: line.Word("1 password-request"); break;
    case kLoginAnswer: {
        line.Word("2 login-answer");
        const int kind = r.Char();
        line("kind", kind);
        // Kind 0 ends the letter here; the fields below are read for the other kinds only.
        if (kind == 0) break;
        line("stamp", r.Long());
        line("session", r.Long());
        line("date", r.Long());
        line("passwordSet", r.Char());
        // The kind decides which id closes the letter: a firm for 3, 6 and 7, an organ for 4, and
        // none for the rest. Reading the wrong one would label the bytes wrongly or run past the
        // end.
        if (kind == 3 || kind == 6 || kind == 7) line("firm", r.Long());
        if (kind == 4) line("organ", r.Long());
        break;
    }
    case kUpdate: {
        line.Word("4 update");
        line("gid", r.Long());
        // Kept in a variable because a change names no type, so Masked needs the type of the
        // stored object with this id.
        const auto id = static_cast<std::uint32_t>(r.Long());
        line("obj", id);
        line("ver", r.Long());
        const int code = r.Char();
        line("code", code);
        // A create carries type and full object, a change carries a mask and the fields it names.
        // For other codes nothing more is read.
        if (code == kUpdCreate) {
            const int type = r.Word();
            line("type", TypeName(store, type));
            FullObject(r, store, type, line);
        } else if (code == kUpdChange) {
            Masked(r, store, TypeOfObject(store, id), line);
        }
        break;
    }
    case kRefreshItem:
    case kRefreshDeleted:
        line.Word(oper == kRefreshItem ? "5 refresh-item" : "6 refresh-deleted");
        line("gid", r.Long());
        line("req", r.Long());
        line("obj", r.Long());
        line("ver", r.Long());
        break;
    case kRefreshEnd:
        line.Word("7 refresh-end");
        line("gid", r.Long());
        line("req", r.Long());
        break;
    case kRefreshRestart:
        line.Word("8 refresh-restart");
        line("gid", r.Long());
        line("req", r.Long());
        line("unused", r.Long());
        break;
    case kNothing: line.Word("9 nothing"); break;
    case kAskAnswers: line.Word("12 ask-for-answers"); break;
    case kAnswers: {
        line.Word("13 answers");
        line("session", r.Long());
        std::string pairs;
        for (;;) {
            // A number of 0 closes the list and has no code behind it, so the test must stand
            // between the two reads. The words 5, 0, 6, 17, 0 give {5:0,6:17}.
            const int n = r.Word();
            if (n == 0) break;
            const int code = r.Word();
            pairs += (pairs.empty() ? "" : ",") + std::to_string(n) + ":" + std::to_string(code);
        }
        line("pairs", "{" + pairs + "}");
        break;
    }
    case kTime:
        line.Word("15 time");
        line("time", r.Long());
        line("date", r.Long());
        line("tick", DoubleText(r.Double()));
        break;
    case kDebugQuestion:
        line.Word("16 debug-question");
        line("number", r.Word());
        break;
    case kErrorNotice:
        line.Word("18 error-notice");
        line("code", r.Word());
        break;
    case kVersion:
        line.Word("19 version");
        line("text", Quote(r.Text()));
        line("major", r.Char());
        line("minor", r.Char());
        line("hint", r.Char());
        line("test", r.Char());
        break;
    case kSuperUpdate: {
        line.Word("22 super-update");
        line("stamp", r.Long());
        const int n = r.Word();
        line("n", n);
        std::string gids;
        for (int i = 0; i < n; ++i) gids += (i ? "," : "") + std::to_string(r.Long());
        line("gids", "{" + gids + "}");
        break;
    }
    case kNotice:
        line.Word("24 notice");
        line("type", r.Char());
        break;
    case kTradeAccounts: {
        line.Word("34 trade-accounts");
        const int n = r.Long();
        line("n", n);
        for (int i = 0; i < n; ++i) {
            line.Word("[");
            line("gid", r.Long());
            line("req", r.Long());
            line("obj", r.Long());
            line("ver", r.Long());
            const int type = r.Word();
            line("type", TypeName(store, type));
            // With an unknown type the start of the positions cannot be found, so decoding stops,
            // and DescribeToClient shows the unread rest as trailing.
            if (!FullObject(r, store, type, line)) return;
            const int m = r.Long();
            line("positions", m);
            for (int k = 0; k < m; ++k) {
                line.Word("[");
                line("unused", r.Long());
                line("obj", r.Long());
                line("ver", r.Long());
                const int ptype = r.Word();
                line("type", TypeName(store, ptype));
                if (!FullObject(r, store, ptype, line)) return;
                line.Word("]");
            }
            line.Word("]");
        }
        // The byte after the list decides the ending: kRefreshRestart is followed by the gid
        // alone, other values by the gid and one more long.
        const int tail = r.Char();
        line("then", tail);
        line("gid", r.Long());
        if (tail != kRefreshRestart) line("unused", r.Long());
        break;
    }
    default: line.Word(std::to_string(oper) + " unknown-letter"); return;
    }
}

void FromClient(Reader& r, const Store& store, Line& line) {
    const std::uint8_t oper = r.Char();
    // Shared start of the delete, create, change and shut-down requests. Shut-down passes false
    // because it has no gid, and reading one would take bytes that are not there.
    auto header = [&](bool withGid) {
        line("session", r.Long());
        line("first", r.Word());
        line("number", r.Word());
        if (withGid) line("gid", r.Long());
    };
    switch (oper) {
    case kHello:
        line.Word("1 hello");
        line("nick", Quote(r.Text()));
        line("kind", r.Char());
        break;
    case kGroupRequest:
    case kTradeAccountRequest:
        line.Word(oper == kGroupRequest ? "3 group-request" : "33 trade-account-request");
        line("gid", r.Long());
        line("req", r.Long());
        line("stamp", r.Long());
        break;
    case kItemRequest:
        line.Word("4 item-request");
        line("gid", r.Long());
        line("obj", r.Long());
        line("ver", r.Long());
        break;
    case kDeleteRequest:
        line.Word("6 delete");
        header(true);
        line("obj", r.Long());
        break;
    case kCreateRequest: {
        line.Word("10 create");
        header(true);
        const int type = r.Word();
        line("type", TypeName(store, type));
        const TypeDef* t = store.catalogue().Find(type);
        if (!t) {
            line.Word("fields=? (type not in the catalogue)");
            break;
        }
        Values v = Catalogue::Blank(*t);
        // A create request holds only the fields flagged kInCreate, so FullObject, which reads by
        // the full mask, does not fit here.
        const Mask m = t->FlagMask(kInCreate);
        Catalogue::Read(r, *t, v, m);
        const std::string fields = Catalogue::Describe(*t, v, m);
        if (!fields.empty()) line.Word(fields);
        break;
    }
    case kChangeRequest: {
        line.Word("11 change");
        header(true);
        const auto id = static_cast<std::uint32_t>(r.Long());
        line("obj", id);
        Masked(r, store, TypeOfObject(store, id), line);
        break;
    }
    case kAskForAnswers:
        line.Word("13 ask-for-answers");
        line("session", r.Long());
        line("first", r.Word());
        break;
    case kLoginConfirm: line.Word("14 login-confirm"); break;
    case kClockTick:
        line.Word("15 clock-tick");
        line("tick", DoubleText(r.Double()));
        break;
    case kShutDown:
        line.Word("17 shut-down");
        header(false);
        break;
    case kUpdateCalendar: line.Word("20 update-calendar"); break;
    case kDisconnectUser:
        line.Word("21 disconnect-user");
        line("user", r.Long());
        break;
    case kSuperUpdateRequest:
        line.Word("22 super-update");
        line("stamp", r.Long());
        break;
    // Only the sub-code is read; whatever follows it ends up in the trailing hex.
    case kFileOperation: line.Word("23 file-operation"); line("sub", r.Char()); return;
    case kChartData:
        line.Word("26 chart-data");
        line("on", r.Char());
        line("instrument", r.Long());
        break;
    case kChartHistory:
        line.Word("27 chart-history");
        line("instrument", r.Long());
        line("a", r.Long());
        line("b", r.Long());
        break;
    case kTraffic:
        line.Word("28 traffic");
        line("kbps", DoubleText(r.Double()));
        break;
    case kRoundTrip:
        line.Word("29 round-trip");
        line("seconds", DoubleText(r.Double()));
        break;
    case kClearAccounts: line.Word("31 clear-accounts"); break;
    case kPrivateData:
        line.Word("32 private-data");
        line("account", r.Long());
        break;
    // Without a known layout only the number is shown, and the remaining bytes follow as trailing.
    default: line.Word(std::to_string(oper) + " unknown-letter"); return;
    }
}

}  // namespace

// Gives 0 for a type that is no user. The results agree with the constants in RightsRules.cpp:
// type 6 gives 2 (operator), 10 gives 8 (administrator) and 88 gives 6 (broker).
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

// Writes at most max bytes and marks a cut with " ...".
std::string Hex(std::string_view bytes, std::size_t max) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
        if (i) out += ' ';
        // A plain char may be negative, which would make the digit index negative. As an unsigned
        // byte 0xa3 gives 10 and 3, so "a3".
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    if (bytes.size() > max) out += " ...";
    return out;
}

std::string DescribeToClient(std::string_view body, const Store& store) {
    // Declared outside the try, so that the fields decoded before a WireError still appear ahead
    // of the error and the full hex.
    Line line;
    Reader r(body);
    try {
        ToClient(r, store, line);
        if (!r.AtEnd()) line("trailing", "[" + Hex(body.substr(r.Pos())) + "]");
    } catch (const WireError& e) {
        line("undecodable", Quote(e.what()));
        line("bytes", "[" + Hex(body) + "]");
    }
    // Drops the leading blank; the test for empty is needed because substr(1) throws on an empty
    // string.
    return line.text.empty() ? std::string() : line.text.substr(1);
}

std::string DescribeFromClient(std::string_view body, const Store& store, Bare bare) {
    Line line;
    Reader r(body);
    try {
        // Bare letters have no operation byte, so the body alone cannot tell them apart and the
        // caller has to say which one it expects.
        switch (bare) {
        case Bare::SessionKind:
            line.Word("bare session-kind");
            line("kind", r.Char());
            break;
        case Bare::Digest:
            line.Word("bare password-digest");
            // The casts make both halves print unsigned: a value of -1 would appear as 4294967295.
            line("first", static_cast<std::uint32_t>(r.Long()));
            line("second", static_cast<std::uint32_t>(r.Long()));
            break;
        case Bare::Nick:
            line.Word("bare nick");
            line("nick", Quote(r.Text()));
            break;
        case Bare::None: FromClient(r, store, line); break;
        }
        if (!r.AtEnd()) line("trailing", "[" + Hex(body.substr(r.Pos())) + "]");
    } catch (const WireError& e) {
        line("undecodable", Quote(e.what()));
        line("bytes", "[" + Hex(body) + "]");
    }
    return line.text.empty() ? std::string() : line.text.substr(1);
}

}  // namespace sim
