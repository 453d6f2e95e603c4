// Conformance dialogues: one file per rule in tests/dialogues/, each a
// conversation between the server and the terminal's protocol written in the
// notation of the golden frames, run here against the real protocol code over
// the recording host and the fake clock. The files' head says how they read.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "tests/net/ProtocolFixture.h"

using namespace prototest;
using namespace protomodel;

namespace {

// Dialogue files are read into lines of tab-separated columns, and each file becomes one
// parameterised test. The fixture steps through the lines with one cursor: some feed a letter or
// an action to the protocol, the others take the oldest recorded letter or event and compare it.
// Values captured from a sent letter are kept by name and can be put into later lines. The lines
// must run in file order, because letters and events are matched first in, first out, and whatever
// is left at the end fails the test.
struct Line {
    int number;
    std::string what;  // first column
    std::vector<std::string> args;
};

// The name is the file's stem; it serves as the test's name and stands in every failure message.
struct Dialogue {
    std::string name;
    std::vector<Line> lines;
};

// gtest finds this overload by argument lookup and prints the name for the parameter instead of a
// dump of the struct.
void PrintTo(const Dialogue& d, std::ostream* os) { *os << d.name; }

// Empty parts between two separators are kept, but a separator at the very end adds none: "a,,b,"
// split at ',' gives "a", "", "b". An empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

std::vector<Dialogue> LoadDialogues() {
    std::vector<Dialogue> all;
    const std::filesystem::path folder = testenv::DataPath() + "dialogues";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dlg") files.push_back(entry.path());
    // A directory iterator promises no order, so sorting keeps the order of the tests the same
    // from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Dialogue d{file.stem().string(), {}};
        std::ifstream in(file);
        std::string text;
        // The count includes the skipped blank and '#' lines, so a failure names the line as an
        // editor shows it.
        for (int n = 1; std::getline(in, text); ++n) {
            if (text.empty() || text[0] == '#') continue;
            // The text is not empty here, so there is at least one column and cols[0] exists.
            std::vector<std::string> cols = Split(text, '\t');
            Line line{n, cols[0], {cols.begin() + 1, cols.end()}};
            d.lines.push_back(std::move(line));
        }
        all.push_back(std::move(d));
    }
    return all;
}

// The operations of a line, each "kind=value"; quoted texts may hold blanks.
std::vector<std::pair<std::string, std::string>> Ops(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> ops;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const size_t eq = text.find('=', i);
        if (eq == std::string::npos) throw std::runtime_error("an operation is kind=value: " + text);
        size_t end = eq + 1;
        // A quoted value runs to its closing quote, and a backslash takes the next character with
        // it, so an escaped quote does not end it. The quotes stay in the value: k="a b" gives the
        // pair k and "a b" with both quote marks, which lets the operation be joined and parsed
        // again.
        if (end < text.size() && text[end] == '"') {
            for (++end; end < text.size() && text[end] != '"'; ++end)
                if (text[end] == '\\') ++end;
            ++end;
        }
        // The minimum covers the last operation, where no blank follows and find gives npos, and
        // also an unclosed quote, which leaves end beyond the text.
        end = std::min(text.find(' ', end), text.size());
        ops.emplace_back(text.substr(i, eq - i), text.substr(eq + 1, end - eq - 1));
        i = end;
    }
    return ops;
}

// Runs one dialogue. The waiting form is modal: while it is up, the
// dialogue goes on inside it, as the terminal's nested loop would.
class DialogueTest : public ProtocolTest, public ::testing::WithParamInterface<Dialogue> {
protected:
    void Run() {
        LangRus = 0;
        // The waiting form and the boxes are modal: the dialogue goes on
        // inside the form, as the terminal's nested loop would; what they
        // show goes into the one list of events, in order.
        waiting.events = &host.events;
        // This runs inside the Step whose line brought the form up. That Step has already moved
        // the cursor on, so the nested steps begin with the following line and none runs twice.
        // The loop ends when a line takes the form down or the dialogue is over, and the outer
        // Step then finishes.
        waiting.whileOpen = [this] {
            while (waiting.up && Step()) {
            }
        };
        // The wording must match what See builds for a "box" line.
        boxes.whileOpen = [this] { host.events.push_back("box: " + boxes.shown.back().text + " | " + boxes.shown.back().caption); };
        while (Step()) {
        }
        Check(host.sent.empty(), "letters sent that the dialogue does not show", 0);
        Check(host.events.empty(), "events the dialogue does not show: " + (host.events.empty() ? "" : host.events.front()), 0);
    }

    //! Runs the next line; false at the end.
    bool Step() {
        const auto& lines = GetParam().lines;
        if (next_ >= lines.size()) return false;
        // The cursor moves before the line is carried out, since carrying it out may call Step
        // again through the waiting form.
        const Line& line = lines[next_++];
        SCOPED_TRACE(GetParam().name + ".dlg line " + std::to_string(line.number));
        try {
            Do(line);
        } catch (const std::exception& e) {
            // A missing column, a bad number or an unbound name throws; it is reported as a
            // failure of this line and the dialogue goes on with the next.
            ADD_FAILURE() << "line " << line.number << ": " << e.what();
        }
        return true;
    }

private:
    void Check(bool ok, const std::string& what, int line) {
        if (!ok) ADD_FAILURE() << GetParam().name << ".dlg line " << line << ": " << what;
    }

    // Only a value that begins with '$' is looked up; a quoted text begins with its quote and
    // stays as written.
    std::string Bound(const std::string& value, int line) {
        if (value.empty() || value[0] != '$') return value;
        auto it = vars_.find(value.substr(1));
        if (it == vars_.end()) throw std::runtime_error("line " + std::to_string(line) + ": " + value + " unbound");
        return it->second;
    }

    // With id bound to 900, "long=$id word=2" becomes "long=900 word=2".
    std::string Substituted(const std::string& text, int line) {
        std::string out;
        for (const auto& [kind, value] : Ops(text)) out += (out.empty() ? "" : " ") + kind + "=" + Bound(value, line);
        return out;
    }

    //! A letter of the server; a second column is the message of the
    //! exception its handling raises.
    void Server(const Line& line) {
        const std::vector<golden::Op> ops = golden::detail::Ops(Substituted(line.args.at(0), line.number), line.number);
        TData block;
        TPacket packet;
        packet.SetBody(&block);
        for (const golden::Op& op : ops) golden::Write(packet, op);
        std::string raised;
        try {
            protocol.Dispatch(block);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        const std::string expected = line.args.size() > 1 ? line.args[1] : "";
        // Compared both ways: an exception without a second column fails, and so does a second
        // column when nothing was raised.
        Check(raised == expected, "raised \"" + raised + "\", expected \"" + expected + "\"", line.number);
    }

    void Client(const Line& line) {
        Check(!host.sent.empty(), "the terminal sent nothing", line.number);
        if (host.sent.empty()) return;
        const std::vector<uint8_t> body = host.sent.front();
        host.sent.erase(host.sent.begin());
        TData block = TData::FromBody(body.data(), body.size());
        TPacket packet;
        packet.SetBody(&block);
        for (const auto& [kind, value] : Ops(line.args.at(0))) {
            // The first use of a name takes the value from the letter, a later one compares with
            // it: after long=$id has read 77, the next long=$id must read 77 too. Either way the
            // packet moves on past the value.
            if (!value.empty() && value[0] == '$' && !vars_.count(value.substr(1))) {
                vars_[value.substr(1)] = Capture(packet, kind);
                continue;
            }
            const auto op = golden::detail::Ops(kind + "=" + Bound(value, line.number), line.number).at(0);
            std::size_t mark = 0;
            const std::string differs = golden::Read(packet, op, mark);
            Check(differs.empty(), kind + ": " + differs, line.number);
        }
        // The line must describe the letter to its last byte.
        Check(packet.Left() == 0, std::to_string(packet.Left()) + " bytes more were sent", line.number);
    }

    static std::string Capture(TPacket& packet, const std::string& kind) {
        if (kind == "long") return std::to_string(packet.GetLong());
        if (kind == "word") return std::to_string(packet.GetWord());
        // The cast gives 0 to 255, so the byte 0xFF is captured as 255 and not as a negative
        // number.
        if (kind == "char") return std::to_string(static_cast<uint8_t>(packet.GetChar()));
        if (kind == "double") {
            char text[64];
            const double v = packet.GetDouble();
            // to_chars writes the shortest text that reads back as the same double, so 0.1 is kept
            // as "0.1"; to_string would cut it to six decimals.
            return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
        }
        throw std::runtime_error("cannot take a " + kind);
    }

    //! "\n" in a dialogue stands for a line feed.
    static std::string Unescaped(std::string text) {
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
        return text;
    }

    void See(const Line& line) {
        const std::string want = line.what == "box" ? "box: " + Unescaped(line.args.at(0)) + " | " + line.args.at(1)
                                                    : line.args.at(0);
        auto& seen = host.events;
        Check(!seen.empty(), "nothing happened; expected " + want, line.number);
        if (seen.empty()) return;
        Check(seen.front() == want, "saw \"" + seen.front() + "\", expected \"" + want + "\"", line.number);
        // The event goes even when it differs, so one mismatch does not shift the comparisons
        // after it.
        seen.erase(seen.begin());
    }

    TItemGroup& GroupArg(const Line& line, size_t i) {
        TItemGroup* group = FindGroup(static_cast<uint32_t>(std::stoul(line.args.at(i))));
        if (!group) throw std::runtime_error("no group " + line.args.at(i));
        return *group;
    }

    void Action(const Line& line) {
        const std::vector<std::string> words = Split(line.args.at(0), ' ');
        const std::string& what = words.at(0);
        // The action's own word is taken off, so indexes count from the first argument: in "rename
        // 10 5 Euro" the group is 0, the item 1 and the name 2. Since blanks separate the words, a
        // name cannot hold one.
        Line args{line.number, what, {words.begin() + 1, words.end()}};
        if (what == "session") {
            // The trader "trader" logged in and registered, the standard
            // groups made and nothing of theirs in flight.
            protocol.ProcHello("trader");
            LogIn();
            protocol.Session().Refresh.Idle();
            // What the set-up sent and reported is taken out, or the first "C" or "see" line would
            // be compared with it.
            host.Take();
            host.TakeEvents();
        } else if (what == "login") {
            host.password = SecretBytes(args.args.at(1));
            protocol.ResetGroupRefresh();
            protocol.ProcHello(args.args.at(0));
        } else if (what == "register") {
            protocol.CreateStandard();
        } else if (what == "logout") {
            protocol.ClearRootGroups();
            protocol.ClearLoggedIn();
            protocol.ClearLoginNick();
        } else if (what == "break") {
            host.connected = false;
        } else if (what == "connect") {
            host.connected = true;
        } else if (what == "tick") {
            clock.Advance(std::stoll(args.args.at(0)));
        } else if (what == "refresh") {
            TLetter(protocol).ProcRefresh();
            protocol.Session().Refresh.RequestSuperUpdate();
        } else if (what == "poll") {
            if (!protocol.Actions().Empty()) TLetter(protocol).ProcAskAnswer();
        } else if (what == "create") {
            Dialog().name.text = args.args.at(1);
            // The letter gets the item by reference; made_ holds its pointer until the test ends.
            made_.push_back(TItemReg::NewItem(Currency::TypeCode, 0, &GroupArg(args, 0)));
            TLetter(protocol).ProcCrtAction(*made_.back());
        } else if (what == "rename") {
            TItem* item = GroupArg(args, 0).FindById(static_cast<uint32_t>(std::stoul(args.args.at(1))));
            Dialog().name.text = args.args.at(2);
            TMask mask;
            mask.SetPos(2);
            mask.Set();
            TLetter(protocol).ProcChgAction(*item, mask, {});
        } else if (what == "delete") {
            TItem* item = GroupArg(args, 0).FindById(static_cast<uint32_t>(std::stoul(args.args.at(1))));
            TLetter(protocol).ProcDelAction(*item);
        } else if (what == "shutdown") {
            TLetter(protocol).ProcShutDown();
        } else {
            throw std::runtime_error("unknown action " + what);
        }
    }

    void Do(const Line& line) {
        if (line.what == "S") return Server(line);
        if (line.what == "C") return Client(line);
        // Checks at this very point that no letter waits; without such a line an extra letter
        // shows only at the next "C" line or at the end.
        if (line.what == "-") return Check(host.sent.empty(), "the terminal sent more", line.number);
        if (line.what == "do") return Action(line);
        if (line.what == "see" || line.what == "box") return See(line);
        if (line.what == "log") {
            // Searches the whole log and removes nothing, so unlike "see" it tells nothing about
            // order.
            return Check(std::find(log.lines.begin(), log.lines.end(), line.args.at(0)) != log.lines.end(),
                         "no log line \"" + line.args.at(0) + "\"", line.number);
        }
        if (line.what == "let") {
            // Binds the name beforehand, or replaces its value, so a "C" line compares with it
            // instead of capturing.
            vars_[line.args.at(0)] = line.args.at(1);
            return;
        }
        if (line.what == "have") {
            // have <TAB> group <TAB> ids...: the group holds exactly these numbers.
            TItemGroup& group = GroupArg(line, 0);
            std::vector<std::string> have;
            for (TItem* item : group.Items()) have.push_back(std::to_string(item->ObjID));
            for (TItem* item : group.BOrders()) have.push_back(std::to_string(item->ObjID));
            // Both sides are sorted as texts, so 10 comes before 9 in each; the order in the group
            // does not matter, but a number held twice must be listed twice.
            std::sort(have.begin(), have.end());
            std::vector<std::string> want(line.args.begin() + 1, line.args.end());
            // A lone "-" stands for an empty group.
            if (want.size() == 1 && want[0] == "-") want.clear();
            std::sort(want.begin(), want.end());
            return Check(have == want, "the group holds other items", line.number);
        }
        throw std::runtime_error("unknown line kind " + line.what);
    }

    size_t next_ = 0;
    // Names are stored without their '$'. gtest makes a new fixture for each test, so no binding
    // passes from one dialogue to another.
    std::map<std::string, std::string> vars_;
    std::vector<TItemPtr> made_;
};

TEST_P(DialogueTest, RunsAsWritten) { Run(); }

// gtest takes only letters, digits and underscores in a test name, so the dialogue files must be
// named accordingly.
INSTANTIATE_TEST_SUITE_P(Rules, DialogueTest, ::testing::ValuesIn(LoadDialogues()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
