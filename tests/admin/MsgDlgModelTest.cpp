// The message dialog's model: composing (what a message carries, and what
// it refuses), showing received messages one after another from a queue of
// numbers, the reply, the server's restart notice, and what a new message
// leaves in the system log and the speakers.
#include "admin/model/MsgDlgModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Messages.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

using marketletters::ObjectFrame;

// One showing of the form: what the user left in it and how he closed it;
// `during` runs while it is up (letters arriving, the reply button).
struct Typed {
    // Empty means the user typed nothing: the nick the set-up left stays. A nick given here is
    // also ignored while the form has it read-only.
    std::string nick;
    int kind = 0;
    std::string text;
    // What Exec hands back: 1 for OK, 2 for a form closed without it. The default makes an empty
    // entry, {}, a plain OK with nothing typed.
    int result = 1;
    // These overwrite the form's marks at each showing, ticked or not, even where the look does
    // not offer them. A test can so tick a mark the user has no right to and see whether the model
    // drops it.
    bool urgent = false, critical = false, certain = false;
    std::function<void()> during = nullptr;
};

// Stands in for the form. Each Exec uses up one entry of `script`, and the model then reads the
// outcome through the getters, which answer from `current`.
class ScriptedView final : public IMsgDlgView {
public:
    // Refills only nick, kind and text. The three marks keep their values from the last Exec until
    // the next scripted entry overwrites them.
    void Setup(const TMsgDlgLook& l) override {
        look = l;
        current.nick = l.nick;
        current.kind = l.kind;
        current.text = l.text;
    }
    int Exec() override {
        // Recorded before `during` runs, so `looks` holds the form as it came up. A set-up made
        // while it is up, as Reply does, changes `look` alone and adds no entry here.
        looks.push_back(look);
        // A showing the test did not script ends as a cancel instead of failing on an empty queue.
        // It is already in `looks` by then, so a test that counts showings still notices it.
        if (script.empty()) return 2;
        Typed next = script.front();
        script.pop_front();
        // Runs after the entry is taken off and before the typed values are applied. What a
        // template or a reply puts into the form is therefore in place first, and the user's
        // typing goes over it.
        if (next.during) next.during();
        // What the user typed over what the set-up left.
        if (!look.nickReadOnly && !next.nick.empty()) current.nick = next.nick;
        // Empty text keeps what is in the form, which is how a template's text or the text of a
        // refused message lives through the next OK.
        if (!next.text.empty()) current.text = next.text;
        // Copied without a check, unlike nick and text: an entry for a form preset to kind 1 must
        // say 1 again, or it goes back to 0.
        current.kind = next.kind;
        current.urgent = next.urgent;
        current.critical = next.critical;
        current.certain = next.certain;
        return next.result;
    }
    std::string Nick() const override { return current.nick; }
    int Kind() const override { return current.kind; }
    bool Urgent() const override { return current.urgent; }
    bool Critical() const override { return current.critical; }
    bool Certain() const override { return current.certain; }
    std::string Text() const override { return current.text; }
    // Changes the user's side only; `look` still has the text of the last set-up, so template
    // tests look at `current`.
    void SetText(const std::string& text) override { current.text = text; }
    void Focus(const std::string& name) override { focus = name; }

    std::deque<Typed> script;
    Typed current;
    TMsgDlgLook look;
    std::vector<TMsgDlgLook> looks;
    std::string focus;
};

// Plays the main window's part. Posted work only collects here until a test calls RunPosted, which
// lets a test check the moment between asking for a message and seeing it.
class FakeHost final : public IMsgDlgHost {
public:
    void Post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    bool ShowMsgs() const override { return showMsgs; }
    bool Depozit() const override { return depozit; }
    // The template test expects this very string inside the message it sends, blanks before the
    // commas included.
    std::string TradingPhones() const override { return "123-45-67 , 123-45-68 , 123-45-69"; }
    void SystemRecord(const std::string& text) override { records.push_back(text); }
    void EndProgram() override { ++ended; }
    //! Runs what was posted, as the event loop would.
    void RunPosted() {
        // Loops until nothing is left, so work posted by other work runs in the same call. Each
        // piece is moved out and erased before it runs, because it may itself post and so
        // reallocate the vector under a reference.
        while (!posted.empty()) {
            auto work = std::move(posted.front());
            posted.erase(posted.begin());
            work();
        }
    }

    std::vector<std::function<void()>> posted;
    bool showMsgs = true, depozit = false;
    std::vector<std::string> records;
    int ended = 0;
};

// Takes the session's market desk place for its lifetime and notes the sounds asked for. The
// destructor puts the former desk back, so such objects have to go in the reverse order of their
// making.
class SoundDesk final : public TNoWindowDesk {
public:
    SoundDesk() : previous_(InstallPart(&TSessionParts::MarketDesk, this)) {}
    ~SoundDesk() override { InstallPart(&TSessionParts::MarketDesk, previous_); }
    void PlaySound(int n) override { sounds.push_back(n); }
    std::vector<int> sounds;

private:
    IMarketDesk* previous_;
};

// The messages provider over the model, as the program's is.
class ModelMessages final : public IMessageDialogs {
public:
    // Installing itself is what links arriving letters to the model: a received message reaches
    // Arrived through this object. It keeps a reference, so the model must outlive it.
    explicit ModelMessages(TMsgDlgModel& model)
        : model_(model), previous_(InstallPart(&TSessionParts::MessageDialogs, this)) {}
    ~ModelMessages() override { InstallPart(&TSessionParts::MessageDialogs, previous_); }
    const TMsgDlgBinding& MsgDlg() const override { return model_.Binding(); }
    void ShowMsgDlg(const std::string& nick, int type) override { model_.Compose(nick, type); }
    void ShowRcvdMsg(std::uint32_t id) override { model_.Open(id); }
    void MessageArrived(std::uint32_t id) override { model_.Arrived(id); }

private:
    TMsgDlgModel& model_;
    IMessageDialogs* previous_;
};

// A sent message as its create letter carries it.
struct SentFrame {
    int kind = 0, modal = 0, critical = 0, type1 = 0, certain = 0;
    std::vector<std::string> pieces;
    std::string nick;
};

// Reads the body back in the order it was written. The mask has to be taken first and every field
// after it in turn, since a skipped one would shift all that follow.
SentFrame Decode(const std::vector<std::uint8_t>& body) {
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    packet.GetMask(mask);
    SentFrame f;
    f.kind = packet.GetChar();
    f.modal = packet.GetChar();
    f.critical = packet.GetChar();
    // All pieces are in the letter, the empty ones too. Stopping at the first empty one would read
    // the next piece as type1 and the nick.
    for (int i = 0; i < TMesg::Pieces; ++i) f.pieces.push_back(packet.GetText());
    f.type1 = packet.GetChar();
    f.nick = packet.GetText();
    f.certain = packet.GetChar();
    return f;
}

// The count constructor of std::string repeats a single byte, which cannot make a run of Cyrillic
// letters, as each takes two bytes in UTF-8.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Sets up a trader's session with an empty message group, and the model between a scripted form
// and a fake host. Tests feed it letters through Received and read the outcome from `protocol`,
// `boxes`, `view` and `host`.
class MsgModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The refusals and the log record are matched by their English words, such as "too long".
        // The templates and the restart box come in Russian even so.
        LangRus = 0;
        testenv::SetUserType(utTrader);
        // The arrival case "Own" depends on this nick: a message from "trader" counts as the
        // user's own and makes no sound.
        session.session.State.LoginNick = "trader";
        const TItemClassUnit units[] = {RegisterMessageClasses};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        // Number 6 is the group that Received addresses its letters to and that a composed message
        // must be created in.
        messages_ = new TItemGroup(6, wtMessages, nullptr);
    }
    void TearDown() override {
        // The group goes first, while the classes of its items are still registered; the registry
        // and the window table are released after it.
        delete messages_;
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
        LangRus = 1;
    }

    // Makes a message the way the server does, by applying a create letter to group 6. The arrival
    // is handled within this call, so host settings that matter to it must be made before.
    TRcvdMsg* Received(std::uint32_t id, const std::string& from, const std::string& text, char status = 0,
                       char type1 = 0, char critical = 0) {
        ObjectFrame f = ObjectFrame::Create(6, id, TRcvdMsg::Type);
        f.Char(1).Char(0).Char(critical).Text(text);
        // The text fills the first piece only. The others still have to be written empty, for the
        // fields after them to stand in their places.
        for (int i = 1; i < TMesg::Pieces; ++i) f.Text("");
        // The last number is the time, one byte each for hour, minute and second: 0x0A, 0x1E, 0x05
        // are 10, 30 and 5, shown as 10:30:05.
        f.Char(type1).Text(from).Long(0).Char(status).Long(0x0A1E05);
        return dynamic_cast<TRcvdMsg*>(marketletters::ApplyObject(f.Body()));
    }
    //! The status changes sent, by message number.
    std::vector<std::uint32_t> ReadMarks() const {
        std::vector<std::uint32_t> ids;
        for (const auto& c : protocol.changes) ids.push_back(c.objId);
        return ids;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown) texts.push_back(b.text);
        return texts;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    testenv::ContextSession session;
    marketfakes::Host marketHost;
    marketfakes::Protocol protocol;
    SoundDesk desk;
    ScriptedView view;
    FakeHost host;
    // Declared after the view and the host it is given, so both exist before it and outlast it.
    TMsgDlgModel model{SessionContext(), view, host};
    // Last of the fakes, hence the first destroyed: the session stops sending arrivals to the
    // model before the model is gone.
    ModelMessages provider{model};

private:
    TItemGroup* messages_ = nullptr;
};

// ---- composing

struct PieceCase {
    const char* name;
    std::string text;
    // Pieces past the end of this list are expected to be empty, so a case also proves that
    // nothing spills further.
    std::vector<std::size_t> chars;  // characters of each non-empty piece
};

class MsgPieces : public MsgModel, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(MsgPieces, AComposedTextGoesOutInPiecesOfTwoHundred) {
    view.script = {{"trader2", 0, GetParam().text}};
    EXPECT_EQ(model.Compose("", 0), 1);
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 6u);
    const SentFrame f = Decode(protocol.creates[0].body);
    EXPECT_EQ(f.nick, "trader2");
    EXPECT_EQ(f.kind, 0);
    std::string joined;
    // Joining the pieces proves that no character is lost or doubled at a border; the counts alone
    // would not show it.
    for (std::size_t i = 0; i < f.pieces.size(); ++i) {
        joined += f.pieces[i];
        EXPECT_EQ(MessageChars(f.pieces[i]), i < GetParam().chars.size() ? GetParam().chars[i] : 0u) << i;
    }
    EXPECT_EQ(joined, GetParam().text);
    EXPECT_FALSE(model.Busy());
}

// Lengths are in characters, not bytes. In the last case 199 letters and the carriage return make
// the first 200, and the line feed with 20 letters makes the 21 of the second piece. Eight pieces
// of 200 give the limit of 1600.
INSTANTIATE_TEST_SUITE_P(
    Lengths, MsgPieces,
    ::testing::Values(PieceCase{"OnePiece", std::string(200, 'a'), {200}},
                      PieceCase{"JustOver", std::string(201, 'a'), {200, 1}},
                      PieceCase{"TwoFull", std::string(400, 'a'), {200, 200}},
                      PieceCase{"EightFull", std::string(1600, 'a'), {200, 200, 200, 200, 200, 200, 200, 200}},
                      // Cyrillic letters are never split; a line break across
                      // the border comes back whole when the pieces are joined.
                      PieceCase{"CyrillicAndALineBreak", Repeat("ж", 199) + "\r\n" + Repeat("ё", 20), {200, 21}}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed entry must break one rule only, since the test expects a single box.
struct RefusalCase {
    const char* name;
    Typed typed;
    int message;           // its Str, or 0: the text below
    const char* contains;  // part of the message's text
    const char* focus;
};

class MsgRefusal : public MsgModel, public ::testing::WithParamInterface<RefusalCase> {};

// A refused message shows its message and the form again with the focus on
// the culprit; cancelled then, nothing is sent.
TEST_P(MsgRefusal, StaysInTheDialogAndSendsNothing) {
    // The second entry is the cancel after the refusal. Compose must return its 2, not the 1 of
    // the OK that was refused.
    view.script = {GetParam().typed, {"", 0, "", 2}};
    EXPECT_EQ(model.Compose("", 0), 2);
    EXPECT_EQ(view.looks.size(), 2u);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Messages without a Str number are known by the part of their text alone.
    if (GetParam().message) {
        EXPECT_EQ(boxes.shown[0].text, Str(GetParam().message));
    }
    EXPECT_NE(boxes.shown[0].text.find(GetParam().contains), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(view.focus, GetParam().focus);
    EXPECT_TRUE(protocol.creates.empty());
}

// The two length cases both stand one past the limit of 1600: 1601 letters, and 1599 letters with
// a line break that adds two. The marker is refused because a message carrying it from the server
// ends the receiver's program.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MsgRefusal,
    ::testing::Values(RefusalCase{"NoAddressee", {"", 0, "hello"}, 761, "ID", "NickName"},
                      RefusalCase{"TooLong", {"trader2", 0, std::string(1601, 'a')}, 746, "too long", "Text"},
                      // A line break counts two characters.
                      RefusalCase{"TooLongWithLineBreaks", {"trader2", 0, std::string(1599, 'a') + "\r\n"}, 746,
                                  "too long", "Text"},
                      RefusalCase{"RestartMarker",
                                  {"trader2", 0, std::string("see ") + TRcvdMsg::RestartMarker},
                                  0,
                                  "not sent",
                                  "Text"},
                      RefusalCase{"NotInTheServersCodePage", {"trader2", 0, "қазақ"}, 0, "question marks", "Text"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message the protocol could not send (nobody logged in, the link down)
// is told, and its text stays in the form; sent once the link is back.
TEST_F(MsgModel, AMessageThatCouldNotGoOutIsToldAndKeptInTheForm) {
    protocol.refuseCreates = true;
    // The first OK meets the refusal. The second entry types nothing and lifts it while the form
    // is up, so what goes out then can only be the text that was kept.
    view.script = {{"trader2", 0, "while logged out"},
                   {"", 0, "", 1, false, false, false, [this] { protocol.refuseCreates = false; }}};
    EXPECT_EQ(model.Compose("", 0), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("not sent"), std::string::npos) << Boxes()[0];
    ASSERT_EQ(view.looks.size(), 2u);
    EXPECT_EQ(view.current.text, "while logged out");
    EXPECT_EQ(view.focus, "Text");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(Decode(protocol.creates[0].body).pieces[0], "while logged out");
}

TEST_F(MsgModel, AFirmsCommandPresetsTheAddresseeAndItsKind) {
    // The nick is left empty as the form has it read-only, while the kind must be repeated,
    // because the scripted view always overwrites it.
    view.script = {{"", 1, "to your firm"}};
    EXPECT_EQ(model.Compose("BETA", 1), 1);
    EXPECT_TRUE(view.looks[0].nickReadOnly);
    EXPECT_EQ(view.looks[0].kind, 1);
    EXPECT_EQ(view.focus, "Text");
    const SentFrame f = Decode(protocol.creates.at(0).body);
    EXPECT_EQ(f.nick, "BETA");
    EXPECT_EQ(f.kind, 1);
}

// Only the exchange staff may write to all users, urgently or critically;
// "To All" goes out without an addressee.
TEST_F(MsgModel, StaffWriteToAllWithTheirMarksOthersWithout) {
    // The trader's entry ticks all three marks although his form does not offer the staff's two.
    // The model has to drop urgent and critical by itself; certain is anyone's and goes out as 1.
    view.script = {{"trader2", 0, "plain", 1, true, true, true}};
    model.Compose("", 0);
    EXPECT_FALSE(view.looks[0].allOffered);
    EXPECT_FALSE(view.looks[0].staffMarks);
    SentFrame f = Decode(protocol.creates.at(0).body);
    EXPECT_EQ(f.modal, 0);
    EXPECT_EQ(f.critical, 0);
    EXPECT_EQ(f.certain, 1);

    testenv::SetUserType(utOperator);
    // A nick is typed on purpose: with kind 2 the letter must leave it out. `looks` and `creates`
    // go on growing from the first half, hence the index 1 below.
    view.script = {{"trader2", 2, "to everybody", 1, true, true, false}};
    model.Compose("", 0);
    EXPECT_TRUE(view.looks[1].allOffered);
    f = Decode(protocol.creates.at(1).body);
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.nick, "");
    EXPECT_EQ(f.modal, 1);
    EXPECT_EQ(f.critical, 1);
    EXPECT_EQ(f.type1, 0);
}

TEST_F(MsgModel, TemplatesAreTheStaffsWhileComposing) {
    testenv::SetUserType(utOperator);
    // The entry has no text of its own, so the template put in by `during` stays in the form and
    // is what OK sends.
    view.script = {{"trader2", 0, "", 1, false, false, false, [&] { model.Template(1); }}};
    model.Compose("", 0);
    EXPECT_EQ(Decode(protocol.creates.at(0).body).pieces[0],
              "Пожалуйста, позвоните в Отдел организации торгов по телефонам: 123-45-67 , 123-45-68 , 123-45-69.");
    testenv::SetUserType(utTrader);
    // The same call by a trader must change nothing, and the form is cancelled so that only its
    // text is left to check.
    view.script = {{"trader2", 0, "", 2, false, false, false, [&] { model.Template(4); }}};
    model.Compose("", 0);
    EXPECT_EQ(view.current.text, "");
}

// ---- showing

TEST_F(MsgModel, AnOpenedMessageShowsOnceTheLetterIsDoneAndOkMarksItRead) {
    TRcvdMsg* message = Received(5, "trader2", "line 1\r\nline 2", 0, 0, 1);
    // Open only posts the showing. The form must not come up while the letter is still being
    // handled, so `looks` stays empty until the posted work runs.
    model.Open(5);
    EXPECT_TRUE(view.looks.empty());
    view.script = {{}};
    host.RunPosted();
    ASSERT_EQ(view.looks.size(), 1u);
    const TMsgDlgLook& look = view.looks[0];
    EXPECT_TRUE(look.showing);
    EXPECT_EQ(look.nick, "trader2");
    EXPECT_EQ(look.text, "line 1\r\nline 2");
    EXPECT_EQ(look.time, "10:30:05");
    // Follows from the critical mark, the last argument given to Received.
    EXPECT_TRUE(look.red);
    EXPECT_TRUE(look.replyVisible);
    EXPECT_EQ(ReadMarks(), std::vector<std::uint32_t>{5});
    // One bit in the mask means one field changed: the rest of the message is not sent back.
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    // The mark is asked for; the message changes when the server says so.
    EXPECT_EQ(message->Status, 0);
}

TEST_F(MsgModel, TheServersNoticeHasNoReplyAndAReadMessageIsNotMarkedAgain) {
    // Status 1 makes it a message already read, so the OK below has nothing left to mark.
    Received(5, TRcvdMsg::System, "maintenance at six", 1);
    model.Open(5);
    view.script = {{}};
    host.RunPosted();
    EXPECT_FALSE(view.looks.at(0).replyVisible);
    EXPECT_TRUE(protocol.changes.empty());
}

// Messages opened while one is shown wait in order, each once.
TEST_F(MsgModel, MessagesOpenedMeanwhileFollowInOrder) {
    for (std::uint32_t id : {1u, 2u, 3u, 4u}) Received(id, "trader2", "m" + std::to_string(id));
    // The first entry stays up while 3, 2, 3 and 4 are opened; the second 3 is dropped because it
    // waits already. The entries then serve the messages in the order shown: 1 with OK, 3 closed
    // with 2, then 2 and 4 with OK.
    view.script = {{"", 0, "", 1, false, false, false,
                    [&] {
                        model.Open(3);
                        model.Open(2);
                        model.Open(3);
                        model.Open(4);
                    }},
                   {"", 0, "", 2},
                   {},
                   {}};
    model.Open(1);
    host.RunPosted();
    std::vector<std::string> shown;
    for (const auto& l : view.looks) shown.push_back(l.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"m1", "m3", "m2", "m4"}));
    // Closed without OK (the close box), message 3 stays unread.
    EXPECT_EQ(ReadMarks(), (std::vector<std::uint32_t>{1, 2, 4}));
    // After the last one the model must be idle again, with nothing posted that could bring up a
    // form later.
    EXPECT_TRUE(model.Queue().empty());
    EXPECT_FALSE(model.Busy());
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(MsgModel, AMessageDeletedBeforeItsTurnIsSkipped) {
    Received(1, "trader2", "m1");
    Received(2, "trader2", "m2");
    // Message 2 is queued by number and deleted while 1 is still up. When its turn comes the
    // number finds nothing, so it gets neither a showing nor a read mark.
    view.script = {{"", 0, "", 1, false, false, false, [&] {
                        model.Open(2);
                        FindGroup(6)->DeleteById(2, true);
                    }}};
    model.Open(1);
    host.RunPosted();
    EXPECT_EQ(view.looks.size(), 1u);
    EXPECT_EQ(ReadMarks(), std::vector<std::uint32_t>{1});
}

TEST_F(MsgModel, OneOpenedWhileComposingShowsAfterTheMessageIsSent) {
    Received(7, "trader2", "hello");
    // While the compose form is up the opened message has to wait. Compose itself shows it before
    // returning, so there are two looks without any posted work having been run.
    view.script = {{"trader2", 0, "reply", 1, false, false, false, [&] { model.Open(7); }}, {}};
    EXPECT_EQ(model.Compose("", 0), 1);
    ASSERT_EQ(view.looks.size(), 2u);
    EXPECT_FALSE(view.looks[0].showing);
    EXPECT_TRUE(view.looks[1].showing);
    EXPECT_EQ(protocol.creates.size(), 1u);
    // Nothing was left posted to show it a second time.
    host.RunPosted();
    EXPECT_EQ(view.looks.size(), 2u);
}

// The reply goes to the sender alone as a plain message, and sending it
// marks the shown message read.
TEST_F(MsgModel, AReplyGoesToTheSenderAndMarksTheMessageRead) {
    // Built by hand because Received fixes the leading fields. The critical mark is 1 and type1 is
    // 5 here, so the zeros expected in the reply prove that it takes neither over.
    ObjectFrame f = ObjectFrame::Create(6, 9, TRcvdMsg::Type);
    f.Char(1).Char(1).Char(1).Text("to your firm");
    for (int i = 1; i < TMesg::Pieces; ++i) f.Text("");
    f.Char(5).Text("oper").Long(0).Char(0).Long(0);
    marketletters::ApplyObject(f.Body());
    // The reply button turns the form round; the user types and sends.
    view.script = {{"", 0, "thanks", 1, false, false, false, [&] { model.Reply(); }}};
    model.Open(9);
    host.RunPosted();
    ASSERT_EQ(view.looks.size(), 1u);
    EXPECT_TRUE(view.looks[0].showing);
    // `looks[0]` is the form as it came up, `look` the set-up Reply made within the same showing.
    // One Exec thus begins with the received message and ends as a composed one.
    EXPECT_FALSE(view.look.showing);
    EXPECT_TRUE(view.look.nickReadOnly);
    EXPECT_EQ(view.look.nick, "oper");
    EXPECT_EQ(view.look.kind, 0);
    EXPECT_EQ(view.look.text, "");
    const SentFrame sent = Decode(protocol.creates.at(0).body);
    EXPECT_EQ(sent.nick, "oper");
    EXPECT_EQ(sent.kind, 0);
    EXPECT_EQ(sent.critical, 0);
    EXPECT_EQ(sent.type1, 0);
    EXPECT_EQ(sent.pieces[0], "thanks");
    EXPECT_EQ(ReadMarks(), std::vector<std::uint32_t>{9});
}

TEST_F(MsgModel, ADepositoryNoticeCountsAsReadUnseenWhileTheyAreNotShown) {
    // The last argument, type1, is 3 and marks the depository's notices; the fake host begins with
    // them switched off.
    Received(3, TRcvdMsg::System, "depository", 0, 3);
    model.Open(3);
    host.RunPosted();
    EXPECT_TRUE(view.looks.empty());
    // The mark goes out although no form came up, so the notice does not stay unread.
    EXPECT_EQ(ReadMarks(), std::vector<std::uint32_t>{3});
    host.depozit = true;
    Received(4, TRcvdMsg::System, "depository", 0, 3);
    view.script = {{}};
    model.Open(4);
    host.RunPosted();
    EXPECT_EQ(view.looks.size(), 1u);
}

// The server's own restart notice is shown as its letter is done, then the
// box, the read mark, and the end; the same text from a user ends nothing.
TEST_F(MsgModel, OnlyTheServersRestartNoticeEndsTheProgram) {
    Received(2, "trader2", std::string("x ") + TRcvdMsg::RestartMarker);
    EXPECT_TRUE(host.posted.empty());
    model.Open(2);
    // One entry for the user's message, the other left over for the server's notice further down.
    view.script = {{}, {}};
    host.RunPosted();
    EXPECT_EQ(host.ended, 0);
    EXPECT_TRUE(boxes.shown.empty());

    Received(3, TRcvdMsg::System, std::string("x ") + TRcvdMsg::RestartMarker);
    // Nobody opened this one: its arrival alone posted the showing, unlike the user's message
    // above, which posted nothing on arrival.
    ASSERT_EQ(host.posted.size(), 1u);
    host.RunPosted();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Был изменен пароль.\nНеобходимо перезапустить программу."});
    EXPECT_EQ(ReadMarks(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(host.ended, 1);
}

// ---- a new message

struct ArrivalCase {
    const char* name;
    std::string from;
    char status, type1;
    bool showMsgs;
    bool record, sound;
};

class MsgArrival : public MsgModel, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(MsgArrival, LeavesItsRecordAndSound) {
    // Set before the letter is applied, as the record and the sound are made while it arrives.
    host.showMsgs = GetParam().showMsgs;
    Received(1, GetParam().from, "first\r\nsecond\tline", GetParam().status, GetParam().type1);
    EXPECT_EQ(host.records.size(), GetParam().record ? 1u : 0u);
    // The line break turns into one blank, while the tab is handed on unchanged.
    if (GetParam().record) {
        // Each line after a blank, as it came; the protocol log itself
        // writes the tab as a blank.
        EXPECT_EQ(host.records[0], "Msg from the server (10:30:05): first second\tline");
    }
    EXPECT_EQ(desk.sounds, GetParam().sound ? std::vector<int>{5} : std::vector<int>{});
}

// The two traces have separate conditions. The record needs an unread message from the server and
// is made even with showing off. The sound needs showing on, an unread message from someone else,
// and a type1 other than 2.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, MsgArrival,
    ::testing::Values(ArrivalCase{"FromAUser", "trader2", 0, 0, true, false, true},
                      ArrivalCase{"FromTheServer", TRcvdMsg::System, 0, 0, true, true, true},
                      ArrivalCase{"Silent", "trader2", 0, 2, true, false, false},
                      ArrivalCase{"NotTold", TRcvdMsg::System, 0, 0, false, true, false},
                      ArrivalCase{"Own", "trader", 0, 0, true, false, false},
                      ArrivalCase{"ReadAlready", TRcvdMsg::System, 1, 0, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
