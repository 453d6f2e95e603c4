/*
 * Runs one line of text as a command against the running simulator and returns the reply to show.
 * The line is cut into words; create, change, show and delete work on stored objects, while the
 * commands after them first settle which session they mean. A session command either writes
 * settings into a Faults record or calls the server to act at once. The helpers report bad input
 * by throwing, and RunCommand turns a std::exception into an error reply, so the caller gets text
 * in both cases.
 */
#include "sim/core/Control.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/core/Scenario.h"

namespace sim {

namespace {

// Returned whole by "help", and the place where "missing arguments; see help" sends the user, so a
// command or argument changed in RunCommand needs its line changed here too.
const char kHelp[] =
    "Sessions are named #N, by nick, or 'next' (faults of sessions still to come);\n"
    "without one a command acts on the newest session.\n"
    "  sessions                              list sessions\n"
    "  split [S] BYTES [DELAY_MS]            write the stream in pieces of BYTES\n"
    "  merge [S] N                           write N frames at a time\n"
    "  delay [S] MS                          every frame waits MS before it leaves\n"
    "  hold [S] BYTES                        stop the stream BYTES into the next frame\n"
    "  cut [S] BYTES close|reset             close or reset BYTES into the next frame\n"
    "  cutload [S] N BYTES close|reset|hold  the same at the N-th refresh answer from now\n"
    "  release [S]                           held bytes, delayed frames and answers go out\n"
    "  refuse [S] CODE [COUNT] [oper=N] [type=N] [gid=N]   refuse requests (COUNT -1: always)\n"
    "  answers [S] normal|hold [MS]|reverse|duplicate|drop|beyond|merge N [count=N]\n"
    "  silent [S] GID | restart [S] GID [N]  group requests unanswered / restarted\n"
    "  badlength [S] zero|toolong|negative|truncated   broken length word, then close\n"
    "  letter [S] HEX...                     one frame of that body (e.g. 01 23: oper 35)\n"
    "  raw [S] HEX...                        bytes into the stream as they are\n"
    "  notice [S] TYPE | errnotice [S] CODE | ask [S]   letters 24, 18, 12\n"
    "  close [S] | reset [S]                 end the connection\n"
    "  create TYPE GID Field=value...        a new object (TYPE: code or class)\n"
    "  change ID Field=value...              change an object's fields\n"
    "  delete ID                             delete an object\n"
    "  show ID                               an object's fields\n";

// Blanks, tabs and carriage returns part words, except inside double quotes. The quotes stay in
// the word, so that FieldArgs can read the value as a JSON text: Name="a b" stays one word, and
// its value later parses to a b. Runs of blanks yield no empty words, and an unclosed quote takes
// in the rest of the line.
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

// Reads decimal, or hex after 0x: "16" and "0x10" both give 16. The whole word must be used up, so
// "12ms" throws, as do an empty word, a leading plus and a value that does not fit a long.
long Number(const std::string& s) {
    long v = 0;
    // A bare "0x" has only two characters, so it is taken as decimal and fails at the x.
    const int base = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10;
    const char* b = s.data() + (base == 16 ? 2 : 0);
    const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) throw std::runtime_error("not a number: " + s);
    return v;
}

// Each word from index `from` on becomes one byte: "0a ff" gives two bytes, 10 and 255. std::stoi
// throws when a word does not start with a hex digit, and that ends as an error reply as well.
std::string HexBytes(const std::vector<std::string>& args, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i].size() != 2) throw std::runtime_error("bytes are two hex digits each: " + args[i]);
        out.push_back(static_cast<char>(std::stoi(args[i], nullptr, 16)));
    }
    return out;
}

// The code is compared as text, so 36 finds type 36 but 036 and 0x24 do not.
const TypeDef& TypeArg(const Catalogue& cat, const std::string& s) {
    for (const auto& [code, t] : cat.Types())
        if (t.cls == s || std::to_string(code) == s) return t;
    throw std::runtime_error("unknown object type " + s);
}

// Field=value pairs as JSON: numbers and quoted texts as written, other
// words as texts.
nlohmann::json FieldArgs(const std::vector<std::string>& args, std::size_t from) {
    nlohmann::json fields = nlohmann::json::object();
    for (std::size_t i = from; i < args.size(); ++i) {
        // Only the first "=" parts name from value, so the value may hold more of them.
        const std::size_t eq = args[i].find('=');
        if (eq == std::string::npos) throw std::runtime_error("expected Field=value, got " + args[i]);
        const std::string value = args[i].substr(eq + 1);
        nlohmann::json v;
        try {
            // A value that is not valid JSON is kept as text, and so is an empty one. Thus A=12
            // gives a number, A="12" a text, A=abc a text, and A=true a boolean.
            v = nlohmann::json::parse(value);
        } catch (const nlohmann::json::exception&) {
            v = value;
        }
        // A field named twice keeps the later value.
        fields[args[i].substr(0, eq)] = v;
    }
    return fields;
}

// The six states each return from the switch, so "?" can only come from a value outside them.
std::string StateText(SessionState s) {
    switch (s) {
    case SessionState::Version: return "version";
    case SessionState::Hello: return "hello";
    case SessionState::Digest: return "password";
    case SessionState::Confirm: return "confirm";
    case SessionState::LoggedIn: return "logged-in";
    case SessionState::Closed: return "closed";
    }
    return "?";
}

// Since hold is accepted here too, "cut 10 hold" sets the same values as "hold 10".
CutAction ActionArg(const std::string& s) {
    if (s == "close") return CutAction::Close;
    if (s == "reset") return CutAction::Reset;
    if (s == "hold") return CutAction::Hold;
    throw std::runtime_error("close, reset or hold expected, got " + s);
}

}  // namespace

// The object commands come before the session lookup, so they work with no session connected. They
// return their own replies, a finished session command returns "ok", and an empty line returns an
// empty reply.
std::string RunCommand(Server& server, const std::string& line) {
    std::vector<std::string> args = Split(line);
    if (args.empty()) return "";
    const std::string cmd = args[0];
    try {
        if (cmd == "help") return kHelp;
        if (cmd == "sessions") {
            std::ostringstream out;
            for (const auto& s : server.Sessions()) {
                out << "#" << s.id << " " << StateText(s.state) << " nick=\"" << s.nick << "\" user=" << s.userId
                    << " session=" << s.sessionId << " in=" << s.counters.framesIn << " out=" << s.counters.framesOut
                    << " objects=" << s.counters.objectsSent << "\n";
            }
            return out.str();
        }
        // Handed to ValuesFromJson as its resolver. A command line has no scenario names to look
        // up, so a reference ends the command with an error.
        auto resolve = [&](const std::string& ref) -> std::int64_t {
            throw std::runtime_error("references are for scenarios: " + ref);
        };
        if (cmd == "create") {
            if (args.size() < 3) throw std::runtime_error("create TYPE GID Field=value...");
            const TypeDef& t = TypeArg(server.store().catalogue(), args[1]);
            Values v = ValuesFromJson(t, FieldArgs(args, 3), resolve);
            const Object& o = server.exchange().Put(t.code, static_cast<std::uint32_t>(Number(args[2])), std::move(v));
            return "created " + t.cls + " " + std::to_string(o.id) + "\n";
        }
        if (cmd == "change" || cmd == "show" || cmd == "delete") {
            if (args.size() < 2) throw std::runtime_error(cmd + " ID ...");
            Object* o = server.store().Find(static_cast<std::uint32_t>(Number(args[1])));
            if (!o) throw std::runtime_error("no object " + args[1]);
            if (cmd == "delete") {
                server.exchange().Remove(o->id);
                return "deleted\n";
            }
            if (cmd == "show") {
                return o->def->cls + " " + std::to_string(o->id) + " gid=" + std::to_string(o->gid) +
                       " ver=" + std::to_string(o->version) + " " +
                       Catalogue::Describe(*o->def, o->values, o->def->FlagMask(kInFull | kInCreate | kInChange)) + "\n";
            }
            Mask given;
            const Values parsed = ValuesFromJson(*o->def, FieldArgs(args, 2), resolve, &given);
            // The new state starts as a copy of the current one and takes over only the fields in
            // `given`; the others would otherwise be overwritten by the values in `parsed` that
            // nobody typed. The object itself is left untouched here, so that Set receives the old
            // state in *o and the new one in v.
            Values v = o->values;
            for (int b : given.Bits()) {
                const FieldDef& f = o->def->fields[b];
                // One field can consist of several primitives. The layout entry tells whether
                // slots[k] is an index into texts or into nums: a field laid out as a text and a
                // number copies texts[slots[0]] and nums[slots[1]].
                for (std::size_t k = 0; k < f.layout.size(); ++k) {
                    if (f.layout[k] == Prim::Text) v.texts[f.slots[k]] = parsed.texts[f.slots[k]];
                    else v.nums[f.slots[k]] = parsed.nums[f.slots[k]];
                }
            }
            // The reply counts the bits of the mask that Set returns, not the fields typed.
            const Mask changed = server.exchange().Set(*o, v, given);
            return "changed " + std::to_string(changed.Bits().size()) + " field(s)\n";
        }

        // Session commands: an optional session, then the arguments.
        std::size_t at = 1;
        // A set pointer means "next" was named; otherwise sid holds the session, with 0 for none.
        // `at` is the index of the first real argument: "split #3 100" gives sid 3 and at 2, while
        // "split 100" leaves at 1, unless a session has the nick 100, because nicks are tried
        // before the word counts as an argument.
        Faults* faults = nullptr;
        int sid = 0;
        if (args.size() > 1) {
            const std::string& s = args[1];
            if (s == "next") {
                faults = &server.DefaultFaults();
                at = 2;
            } else if (s.size() > 1 && s[0] == '#') {
                sid = static_cast<int>(Number(s.substr(1)));
                at = 2;
            } else if (int n = server.SessionOfNick(s)) {
                sid = n;
                at = 2;
            }
        }
        // With no session named the newest is used, and having none is an error. "next" skips
        // this, so faults can be prepared before anyone connects.
        if (!faults) {
            if (!sid) sid = server.LastSession();
            if (!sid) throw std::runtime_error("no session");
        }
        auto F = [&]() -> Faults& { return faults ? *faults : server.FaultsOf(sid); };
        // Must run before arg() is used for a required argument; otherwise args.at throws its own,
        // less helpful message.
        auto need = [&](std::size_t n) {
            if (args.size() < at + n) throw std::runtime_error("missing arguments; see help");
        };
        // Counts from behind the optional session: with at 2, arg(0) is args[2].
        auto arg = [&](std::size_t i) -> const std::string& { return args.at(at + i); };
        // With "next" sid stays 0, so commands that call the server for a session have to stop
        // here first.
        auto immediate = [&] {
            if (faults) throw std::runtime_error(cmd + " acts on a session, not on 'next'");
        };
        if (cmd == "split") {
            need(1);
            F().chunkSize = static_cast<std::size_t>(Number(arg(0)));
            // An omitted delay is stored as 0, so the delay of an earlier split does not linger.
            F().chunkDelayMs = args.size() > at + 1 ? static_cast<int>(Number(arg(1))) : 0;
        } else if (cmd == "merge") {
            need(1);
            F().mergeFrames = static_cast<int>(Number(arg(0)));
        } else if (cmd == "delay") {
            need(1);
            F().frameDelayMs = static_cast<int>(Number(arg(0)));
        } else if (cmd == "hold" || cmd == "cut") {
            need(cmd == "hold" ? 1 : 2);
            F().cutNext = true;
            F().cutAfter = static_cast<std::size_t>(Number(arg(0)));
            F().cutAction = cmd == "hold" ? CutAction::Hold : ActionArg(arg(1));
        } else if (cmd == "cutload") {
            need(3);
            // cut, hold and cutload share cutAfter and cutAction, so within one Faults record the
            // latest of these commands decides both values.
            F().cutAtRefreshAnswer = static_cast<int>(Number(arg(0)));
            F().cutAfter = static_cast<std::size_t>(Number(arg(1)));
            F().cutAction = ActionArg(arg(2));
        } else if (cmd == "release") {
            immediate();
            server.Release(sid);
        } else if (cmd == "refuse") {
            need(1);
            Refusal r;
            r.code = static_cast<std::uint16_t>(Number(arg(0)));
            // Options may come in any order, and a word without a known prefix is the count:
            // "refuse 7 2 oper=4" sets code 7, count 2 and oper 4. What is not given keeps the
            // default of Refusal.
            for (std::size_t i = at + 1; i < args.size(); ++i) {
                const std::string& a = args[i];
                if (a.rfind("oper=", 0) == 0) r.oper = static_cast<int>(Number(a.substr(5)));
                else if (a.rfind("type=", 0) == 0) r.type = static_cast<int>(Number(a.substr(5)));
                else if (a.rfind("gid=", 0) == 0) r.gid = static_cast<std::uint32_t>(Number(a.substr(4)));
                else r.count = static_cast<int>(Number(a));
            }
            // Appended only once all options have parsed, so a bad one leaves the list as it was.
            // Earlier refusals stay in place.
            F().refusals.push_back(r);
        } else if (cmd == "answers") {
            need(1);
            Faults& f = F();
            const std::string& m = arg(0);
            // Set back on each use, so a count from an earlier answers command does not carry
            // over.
            f.answerModeCount = -1;
            for (std::size_t i = at + 1; i < args.size(); ++i)
                if (args[i].rfind("count=", 0) == 0) f.answerModeCount = static_cast<int>(Number(args[i].substr(6)));
            // Tells whether the word after the mode is the mode's own number. "answers merge 3
            // count=2" merges 3, while "answers merge count=2" falls back to merging 2.
            const bool number = args.size() > at + 1 && args[at + 1].rfind("count=", 0) != 0;
            if (m == "normal") f.answerMode = AnswerMode::Normal;
            else if (m == "hold") {
                f.answerMode = AnswerMode::Hold;
                f.answerDelayMs = number ? static_cast<int>(Number(arg(1))) : 0;
            } else if (m == "reverse") f.answerMode = AnswerMode::Reverse;
            else if (m == "duplicate") f.answerMode = AnswerMode::Duplicate;
            else if (m == "drop") f.answerMode = AnswerMode::Drop;
            else if (m == "beyond") f.answerMode = AnswerMode::Beyond;
            else if (m == "merge") {
                f.answerMode = AnswerMode::Merge;
                f.mergeAnswers = number ? static_cast<int>(Number(arg(1))) : 2;
            } else throw std::runtime_error("unknown answer mode " + m);
        } else if (cmd == "silent") {
            need(1);
            F().silentGroups.insert(static_cast<std::uint32_t>(Number(arg(0))));
        } else if (cmd == "restart") {
            need(1);
            // Replaces an earlier entry for the same group; the number is 1 when left out.
            F().restartGroups[static_cast<std::uint32_t>(Number(arg(0)))] =
                args.size() > at + 1 ? static_cast<int>(Number(arg(1))) : 1;
        } else if (cmd == "badlength") {
            immediate();
            need(1);
            const std::string& k = arg(0);
            // A throw may stand as the last branch of a conditional because it yields no value, so
            // an unknown word never reaches SendBadLength.
            const BadLength kind = k == "zero" ? BadLength::Zero
                                   : k == "toolong" ? BadLength::TooLong
                                   : k == "negative" ? BadLength::Negative
                                   : k == "truncated" ? BadLength::Truncated
                                                      : throw std::runtime_error("unknown bad length " + k);
            server.SendBadLength(sid, kind);
        } else if (cmd == "letter" || cmd == "raw") {
            immediate();
            need(1);
            // All remaining words are bytes, so nothing else can follow them on the line.
            const std::string bytes = HexBytes(args, at);
            if (cmd == "letter") server.SendLetter(sid, bytes);
            else server.SendRaw(sid, bytes);
        } else if (cmd == "notice") {
            immediate();
            need(1);
            server.SendNotice(sid, static_cast<int>(Number(arg(0))));
        } else if (cmd == "errnotice") {
            immediate();
            need(1);
            server.SendErrorNotice(sid, static_cast<int>(Number(arg(0))));
        } else if (cmd == "ask") {
            immediate();
            server.SendAskAnswers(sid);
        } else if (cmd == "close" || cmd == "reset") {
            immediate();
            server.Close(sid, cmd == "reset");
        } else {
            return "error: unknown command " + cmd + " (try help)\n";
        }
        return "ok\n";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what() + "\n";
    }
}

}  // namespace sim
