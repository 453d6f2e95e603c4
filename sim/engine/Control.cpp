/*
 * Turns one typed line into a call on the running server and a text to print. RunCommand splits
 * the line into words and looks the first one up in kCommands; for commands that concern a
 * session, ResolveSession then takes the session off the arguments before the handler runs.
 * Handlers get what they need through a Context and change objects, fault settings or a live
 * connection. Bad input is reported by throwing, which RunCommand turns into an "error: " line, so
 * handlers need no error paths of their own.
 */
#include "sim/engine/Control.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/engine/Scenario.h"

namespace sim {

namespace {

// Quotes protect blanks but stay in the word, because FieldArgs later parses the quoted value as
// JSON. The line Name="a b" 5 gives the two words Name="a b" and 5. Runs of blanks give no empty
// words, an unclosed quote reaches to the end of the line, and CR counts as a blank so that a CR
// LF line end leaves nothing behind.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r')) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Accepts decimal, or hex after 0x, and demands that the whole word is used up: "0x1F" gives 31,
// "-1" is allowed, "12a" throws. A value too large for long throws too, as from_chars reports it
// as an error. A bare "0x" is too short for the hex branch and fails as decimal at the x.
long Number(const std::string& s) {
    long v = 0;
    const int base = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10;
    const char* b = s.data() + (base == 16 ? 2 : 0);
    const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) throw std::runtime_error("not a number: " + s);
    return v;
}

// One argument is one byte: "01 23" gives a string of two bytes, 0x01 and 0x23. The length is
// checked besides the parse, since "7" or "123" would parse as hex but leave unclear which bytes
// are meant.
std::string HexBytes(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) {
        unsigned v = 0;
        const auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v, 16);
        if (a.size() != 2 || ec != std::errc() || p != a.data() + a.size())
            throw std::runtime_error("bytes are two hex digits each: " + a);
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The code is compared as decimal text, not as a number, so the hex form that Number takes
// elsewhere finds no type here.
const TypeDef& TypeArg(const Catalogue& cat, const std::string& s) {
    for (const auto& [code, t] : cat.Types())
        if (t.cls == s || std::to_string(code) == s) return t;
    throw std::runtime_error("unknown object type " + s);
}

// Field=value pairs as JSON: numbers and quoted texts as written, other
// words as texts.
nlohmann::json FieldArgs(const std::vector<std::string>& args, std::size_t from) {
    // Starting from an empty object rather than a null value means that a command without pairs
    // still hands on valid JSON, {}.
    nlohmann::json fields = nlohmann::json::object();
    for (std::size_t i = from; i < args.size(); ++i) {
        // The split is at the first '=', so the value itself may contain more of them.
        const std::size_t eq = args[i].find('=');
        if (eq == std::string::npos) throw std::runtime_error("expected Field=value, got " + args[i]);
        const std::string value = args[i].substr(eq + 1);
        nlohmann::json v;
        // A failed parse is the normal way for a bare word to become a text. Price=1.5 gives the
        // number 1.5, Name="a b" the text without its quotes, and Name=abc or an empty Name= falls
        // into the catch and is kept as typed. The words true, false and null parse as JSON and do
        // not become texts.
        try {
            v = nlohmann::json::parse(value);
        } catch (const nlohmann::json::exception&) {
            v = value;
        }
        // A field typed twice keeps its last value.
        fields[args[i].substr(0, eq)] = v;
    }
    return fields;
}

std::string StateText(SessionState s) {
    switch (s) {
    case SessionState::Version: return "version";
    case SessionState::Nick: return "nick";
    case SessionState::Hello: return "hello";
    case SessionState::Digest: return "password";
    case SessionState::Confirm: return "confirm";
    case SessionState::LoggedIn: return "logged-in";
    case SessionState::Closed: return "closed";
    }
    // Reached only by a value outside the named states. The switch has no default, which lets a
    // compiler warn when a new state is added without its text.
    return "?";
}

CutAction ActionArg(const std::string& s) {
    if (s == "close") return CutAction::Close;
    if (s == "reset") return CutAction::Reset;
    if (s == "hold") return CutAction::Hold;
    throw std::runtime_error("close, reset or hold expected, got " + s);
}

// ---- commands

//! What a command acts on.
enum class Scope {
    Server,   // the server as a whole
    Faults,   // the faults of a session, or of sessions still to come ("next")
    Session,  // a live session, at once
};

//! One command line, its session resolved.
struct Context {
    Server& server;
    // The command word as typed. Cut, SendBytes, Notice and CloseSession each serve two commands
    // and tell them apart by it, so renaming an entry in kCommands must be followed in its
    // handler.
    std::string name;
    std::vector<std::string> args;  // after the name and the session
    Faults* faults = nullptr;       // Faults scope: the faults to set
    int sid = 0;                    // Faults and Session scope: the session (0 for "next")

    // Counts the arguments left after ResolveSession has removed the session, so handlers number
    // theirs from 0 whether or not a session was typed.
    void Need(std::size_t n) const {
        if (args.size() < n) throw std::runtime_error("missing arguments; see help");
    }
    // at() throws on a missing index, so an optional argument must be tested for by its handler
    // before it is read.
    long Num(std::size_t i) const { return Number(args.at(i)); }
};

using Run = std::string (*)(Context&);

struct Command {
    const char* name;
    Scope scope;
    const char* usage;  // the arguments; a Faults or Session command takes [S] first
    const char* what;
    Run run;
};

// Declared ahead because kCommands holds a pointer to Help, while Help itself walks kCommands.
std::string Help(Context&);

std::string Sessions(Context& x) {
    std::ostringstream out;
    for (const auto& s : x.server.Sessions()) {
        out << "#" << s.id << " " << StateText(s.state) << " nick=\"" << s.nick << "\" user=" << s.userId
            << " session=" << s.sessionId << " in=" << s.counters.framesIn << " out=" << s.counters.framesOut
            << " objects=" << s.counters.objectsSent << "\n";
    }
    out << "closed sessions: " << x.server.ClosedSessions() << "\n";
    return out.str();
}

// Handed to ValuesFromJson as its resolver of references. A typed command has no named objects to
// refer to, so a reference ends the command with an error; the return type is there only to fit
// the callback.
std::int64_t NoReferences(const std::string& ref) { throw std::runtime_error("references are for scenarios: " + ref); }

std::string Create(Context& x) {
    x.Need(2);
    const TypeDef& t = TypeArg(x.server.store().catalogue(), x.args[0]);
    // Fields start at the third argument, after the type and the group. Which fields were given
    // does not matter for a new object, hence the null pointer where Change passes a mask.
    const Values v = ValuesFromJson(t, FieldArgs(x.args, 2), NoReferences, nullptr, x.server.Now().second);
    const Object& o = x.server.exchange().Put(t.code, static_cast<std::uint32_t>(x.Num(1)), v);
    return "created " + t.cls + " " + std::to_string(o.id) + "\n";
}

// Reads the object number from the first argument and throws when the store has no such object, so
// callers can use the reference without a null check.
Object& ObjectArg(Context& x) {
    x.Need(1);
    Object* o = x.server.store().Find(static_cast<std::uint32_t>(x.Num(0)));
    if (!o) throw std::runtime_error("no object " + x.args[0]);
    return *o;
}

// Parses the typed fields into a separate set of values, lays those over a copy of the object's
// present values, and hands the result to the exchange. Writing to the object directly would
// bypass Set, which needs the old values still in place to be of use for a comparison.
std::string Change(Context& x) {
    Object& o = ObjectArg(x);
    Mask given;
    const Values parsed = ValuesFromJson(*o.def, FieldArgs(x.args, 1), NoReferences, &given, x.server.Now().second);
    Values v = o.values;
    // Only fields named on the line are copied; the rest of parsed does not come from the user and
    // must not overwrite the object's values. A field can span several slots: layout[k] tells
    // whether part k is a text or a number, and slots[k] is its index in texts or nums.
    for (int b : given.Bits()) {
        const FieldDef& f = o.def->fields[static_cast<std::size_t>(b)];
        for (std::size_t k = 0; k < f.layout.size(); ++k) {
            if (f.layout[k] == Prim::Text) v.texts[f.slots[k]] = parsed.texts[f.slots[k]];
            else v.nums[f.slots[k]] = parsed.nums[f.slots[k]];
        }
    }
    // The count in the reply comes from the mask Set returns, not from the number of fields typed.
    const Mask changed = x.server.exchange().Set(o, v, given);
    return "changed " + std::to_string(changed.Bits().size()) + " field(s)\n";
}

std::string Delete(Context& x) {
    x.server.exchange().Remove(ObjectArg(x).id);
    return "deleted\n";
}

std::string Show(Context& x) {
    const Object& o = ObjectArg(x);
    return o.def->cls + " " + std::to_string(o.id) + " gid=" + std::to_string(o.gid) + " ver=" + std::to_string(o.version) +
           " " + Catalogue::Describe(*o.def, o.values, o.def->FlagMask(kInFull | kInCreate | kInChange)) + "\n";
}

// Stands in the table so that help lists the command. Running it here ends nothing: the error text
// is returned as an ordinary answer, and ending the program is left to the console.
std::string Quit(Context&) { return "error: quit ends the program from its console\n"; }

std::string StreamCommand(Context& x) {
    // Without an argument the rate is 0, which stops the stream.
    std::string rate = x.args.empty() ? std::string("0") : x.args[0];
    // "500/s" becomes "500". The length test keeps a lone "/s" from turning into an empty word; it
    // goes to Number as it is and is refused there.
    if (rate.size() > 2 && rate.compare(rate.size() - 2, 2, "/s") == 0) rate.resize(rate.size() - 2);
    const auto perSecond = Number(rate);
    // Checked while the value is still a long, so the later cast to int cannot change it.
    if (perSecond < 0 || perSecond > 10000000) throw std::runtime_error("a rate of 0 to 10000000 updates a second");
    // Read before Stream is called, so the reply tells the updates made up to this command.
    const std::uint64_t made = x.server.Streamed();
    x.server.Stream(static_cast<int>(perSecond));
    return "stream " + std::to_string(perSecond) + "/s (" + std::to_string(made) + " updates before)\n";
}

std::string SplitStream(Context& x) {
    x.Need(1);
    x.faults->chunkSize = static_cast<std::size_t>(x.Num(0));
    // A delay left out is set to 0 and does not stay from an earlier split. The same holds for the
    // optional values of hold and merge in Answers.
    x.faults->chunkDelayMs = x.args.size() > 1 ? static_cast<int>(x.Num(1)) : 0;
    return "ok\n";
}

std::string Merge(Context& x) {
    x.Need(1);
    x.faults->mergeFrames = static_cast<int>(x.Num(0));
    return "ok\n";
}

std::string Delay(Context& x) {
    x.Need(1);
    x.faults->frameDelayMs = static_cast<int>(x.Num(0));
    return "ok\n";
}

// Serves hold and cut. "hold 10" needs one argument and implies its action; "cut 10 reset" needs
// the action as a second one. CutLoad writes the same cutAfter and cutAction, so whichever command
// comes last decides these two for both triggers.
std::string Cut(Context& x) {
    const bool hold = x.name == "hold";
    x.Need(hold ? 1 : 2);
    x.faults->cutNext = true;
    x.faults->cutAfter = static_cast<std::size_t>(x.Num(0));
    x.faults->cutAction = hold ? CutAction::Hold : ActionArg(x.args[1]);
    return "ok\n";
}

std::string CutLoad(Context& x) {
    x.Need(3);
    // Sets a different trigger from Cut and leaves cutNext as it was.
    x.faults->cutAtRefreshAnswer = static_cast<int>(x.Num(0));
    x.faults->cutAfter = static_cast<std::size_t>(x.Num(1));
    x.faults->cutAction = ActionArg(x.args[2]);
    return "ok\n";
}

std::string Refuse(Context& x) {
    x.Need(1);
    Refusal r;
    r.code = static_cast<std::uint16_t>(x.Num(0));
    // Options may come in any order after the code, and a word without a known prefix is taken as
    // the count. "refuse 5 2 oper=35" gives code 5, count 2 and oper 35; whatever is not typed
    // keeps the default of Refusal.
    for (std::size_t i = 1; i < x.args.size(); ++i) {
        const std::string& a = x.args[i];
        if (a.rfind("oper=", 0) == 0) r.oper = static_cast<int>(Number(a.substr(5)));
        else if (a.rfind("type=", 0) == 0) r.type = static_cast<int>(Number(a.substr(5)));
        else if (a.rfind("gid=", 0) == 0) r.gid = static_cast<std::uint32_t>(Number(a.substr(4)));
        else r.count = static_cast<int>(Number(a));
    }
    // Added after all options have parsed, so a mistyped option adds no rule. Rules pile up: a
    // second refuse does not replace the first.
    x.faults->refusals.push_back(r);
    return "ok\n";
}

std::string Answers(Context& x) {
    x.Need(1);
    Faults& f = *x.faults;
    const std::string& m = x.args[0];
    // Back to -1 unless count= is typed, so that the count of an earlier answers command does not
    // carry over.
    f.answerModeCount = -1;
    for (std::size_t i = 1; i < x.args.size(); ++i)
        if (x.args[i].rfind("count=", 0) == 0) f.answerModeCount = static_cast<int>(Number(x.args[i].substr(6)));
    // The mode's own number is looked for only right after the mode. "merge 3 count=5" reads 3,
    // while "merge count=5" falls back to 2 and "hold count=5" to a delay of 0.
    const bool number = x.args.size() > 1 && x.args[1].rfind("count=", 0) != 0;
    if (m == "normal") f.answerMode = AnswerMode::Normal;
    else if (m == "hold") {
        f.answerMode = AnswerMode::Hold;
        f.answerDelayMs = number ? static_cast<int>(x.Num(1)) : 0;
    } else if (m == "reverse") f.answerMode = AnswerMode::Reverse;
    else if (m == "duplicate") f.answerMode = AnswerMode::Duplicate;
    else if (m == "drop") f.answerMode = AnswerMode::Drop;
    else if (m == "beyond") f.answerMode = AnswerMode::Beyond;
    else if (m == "merge") {
        f.answerMode = AnswerMode::Merge;
        f.mergeAnswers = number ? static_cast<int>(x.Num(1)) : 2;
    } else throw std::runtime_error("unknown answer mode " + m);
    return "ok\n";
}

std::string Silent(Context& x) {
    x.Need(1);
    x.faults->silentGroups.insert(static_cast<std::uint32_t>(x.Num(0)));
    return "ok\n";
}

std::string Restart(Context& x) {
    x.Need(1);
    // Assigns the count, so repeating the command for a group replaces what was left instead of
    // adding to it; without N it is 1.
    x.faults->restartGroups[static_cast<std::uint32_t>(x.Num(0))] = x.args.size() > 1 ? static_cast<int>(x.Num(1)) : 1;
    return "ok\n";
}

std::string ReleaseHeld(Context& x) {
    x.server.Release(x.sid);
    return "ok\n";
}

std::string BadLengthWord(Context& x) {
    x.Need(1);
    const std::string& k = x.args[0];
    // The last arm throws, so an unknown word ends the command before anything is sent.
    const BadLength kind = k == "zero"        ? BadLength::Zero
                           : k == "toolong"   ? BadLength::TooLong
                           : k == "negative"  ? BadLength::Negative
                           : k == "truncated" ? BadLength::Truncated
                                              : throw std::runtime_error("unknown bad length " + k);
    x.server.SendBadLength(x.sid, kind);
    return "ok\n";
}

std::string SendBytes(Context& x) {
    x.Need(1);
    // All bytes are converted before the first is sent, so one bad digit pair sends nothing. The
    // result may hold zero bytes and must be passed on as a string with its length.
    const std::string bytes = HexBytes(x.args);
    if (x.name == "letter") x.server.SendLetter(x.sid, bytes);
    else x.server.SendRaw(x.sid, bytes);
    return "ok\n";
}

std::string Notice(Context& x) {
    x.Need(1);
    if (x.name == "notice") x.server.SendNotice(x.sid, static_cast<int>(x.Num(0)));
    else x.server.SendErrorNotice(x.sid, static_cast<int>(x.Num(0)));
    return "ok\n";
}

std::string Ask(Context& x) {
    x.server.SendAskAnswers(x.sid);
    return "ok\n";
}

std::string CloseSession(Context& x) {
    // The flag is true for reset and false for an ordinary close.
    x.server.Close(x.sid, x.name == "reset");
    return "ok\n";
}

// Every command, in the order help lists them.
const Command kCommands[] = {
    {"help", Scope::Server, "", "this list", Help},
    {"sessions", Scope::Server, "", "live sessions, and how many have closed", Sessions},
    {"quit", Scope::Server, "", "end the simulator (also: exit)", Quit},
    {"split", Scope::Faults, "BYTES [DELAY_MS]", "write the stream in pieces of BYTES", SplitStream},
    {"merge", Scope::Faults, "N", "write N frames at a time", Merge},
    {"delay", Scope::Faults, "MS", "every frame waits MS before it leaves", Delay},
    {"hold", Scope::Faults, "BYTES", "stop the stream BYTES into the next frame", Cut},
    {"cut", Scope::Faults, "BYTES close|reset", "close or reset BYTES into the next frame", Cut},
    {"cutload", Scope::Faults, "N BYTES close|reset|hold", "the same at the N-th refresh answer from now", CutLoad},
    {"refuse", Scope::Faults, "CODE [COUNT] [oper=N] [type=N] [gid=N]", "refuse requests (COUNT -1: always)", Refuse},
    {"answers", Scope::Faults, "normal|hold [MS]|reverse|duplicate|drop|beyond|merge N [count=N]",
     "how numbered answers leave", Answers},
    {"silent", Scope::Faults, "GID", "group requests go unanswered", Silent},
    {"restart", Scope::Faults, "GID [N]", "the next N group requests are told to restart", Restart},
    {"release", Scope::Session, "", "held bytes, delayed frames and answers go out", ReleaseHeld},
    {"badlength", Scope::Session, "zero|toolong|negative|truncated", "broken length word, then close", BadLengthWord},
    {"letter", Scope::Session, "HEX...", "one frame of that body (e.g. 01 23: oper 35)", SendBytes},
    {"raw", Scope::Session, "HEX...", "bytes into the stream as they are", SendBytes},
    {"notice", Scope::Session, "TYPE", "letter 24", Notice},
    {"errnotice", Scope::Session, "CODE", "letter 18", Notice},
    {"ask", Scope::Session, "", "letter 12", Ask},
    {"close", Scope::Session, "", "close the connection", CloseSession},
    {"reset", Scope::Session, "", "reset the connection", CloseSession},
    {"create", Scope::Server, "TYPE GID Field=value...", "a new object (TYPE: code or class)", Create},
    {"change", Scope::Server, "ID Field=value...", "change an object's fields", Change},
    {"delete", Scope::Server, "ID", "delete an object", Delete},
    {"show", Scope::Server, "ID", "an object's fields", Show},
    {"stream", Scope::Server, "N[/s]", "order changes and trades at N a second to every session (0 stops)", StreamCommand},
};

std::string Help(Context&) {
    std::string out =
        "Sessions [S] are named #N, by nick, or 'next' (faults of sessions still to come);\n"
        "without one a command acts on the newest live session.\n";
    for (const Command& c : kCommands) {
        std::string head = std::string("  ") + c.name + (c.scope == Scope::Server ? "" : " [S]");
        if (*c.usage) head += std::string(" ") + c.usage;
        // Descriptions line up at column 40. A head of 40 characters or more, such as that of
        // refuse, gets two blanks instead, so it never runs into its description.
        if (head.size() < 40) head.resize(40, ' ');
        else head += "  ";
        out += head + c.what + "\n";
    }
    return out;
}

// Takes the optional session off the arguments.
void ResolveSession(Context& x, Scope scope) {
    // The first word may be "next", "#N" or a nick. If it names no session it stays in place as
    // the command's own first argument.
    if (!x.args.empty()) {
        const std::string& s = x.args[0];
        if (s == "next") {
            if (scope == Scope::Session) throw std::runtime_error(x.name + " acts on a session, not on 'next'");
            x.faults = &x.server.DefaultFaults();
        } else if (s.size() > 1 && s[0] == '#') {
            x.sid = static_cast<int>(Number(s.substr(1)));
        } else {
            // A result of 0 means no session has this nick. In "split 100 5" the word 100 is tried
            // as a nick, gives 0, and is kept as BYTES; a session nicked 100 would take the word.
            x.sid = x.server.SessionOfNick(s);
        }
        if (x.faults || x.sid) x.args.erase(x.args.begin());
    }
    // "next" has no session number, so it must leave before the steps below, which would pick the
    // newest session instead.
    if (x.faults) return;
    if (!x.sid) x.sid = x.server.LastSession();
    if (!x.sid) throw std::runtime_error("no session");
    if (scope == Scope::Faults) x.faults = &x.server.FaultsOf(x.sid);
    // Session commands act on the connection itself and need a live one. Faults are settings and
    // are not held to this check.
    const auto info = x.server.Session(x.sid);
    if (scope == Scope::Session && (!info || info->state == SessionState::Closed))
        throw std::runtime_error("session #" + std::to_string(x.sid) + " is not live");
}

}  // namespace

std::string RunCommand(Server& server, const std::string& line) {
    const std::vector<std::string> words = Split(line);
    // A blank line prints nothing. The test also guards the next line, which takes words[0] and
    // the range after it.
    if (words.empty()) return "";
    // faults and sid keep their defaults, null and 0, which ResolveSession reads as "not chosen
    // yet".
    Context x{server, words[0], {words.begin() + 1, words.end()}};
    try {
        for (const Command& c : kCommands) {
            if (x.name != c.name) continue;
            // Must run before the handler: it fills in sid or faults, which the handlers of these
            // scopes use unchecked, and shifts the arguments.
            if (c.scope != Scope::Server) ResolveSession(x, c.scope);
            return c.run(x);
        }
        return "error: unknown command " + x.name + " (try help)\n";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "\n";
    }
}

}  // namespace sim
