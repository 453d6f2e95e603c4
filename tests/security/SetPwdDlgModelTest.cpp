// The set-password dialog's model: the user's own change (old password,
// history), staff setting another user's password, and a password set with
// no form; what each sends, and what it refuses with which message.
#include "security/model/SetPwdDlgModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/PasswordRules.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/MarketClasses.h"
#include "market/Users.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"

namespace {

using marketletters::ObjectFrame;

// One showing of the form: what the user typed and how he closed it.
struct Typed {
    std::string entered, confirmed, old;
    // 1 closes the form as accepted, so a row that names only the three texts is an accepted one;
    // a row gives 2 to cancel.
    int result = 1;
};

// Stands in for the real form. Exec takes the next scripted showing, and Entered, Confirmed and
// Old answer from that same showing until the next Exec, while Prepare and the counter record what
// the model did with the form.
class ScriptedView final : public ISetPwdDlgView {
public:
    void Prepare(const std::string& c, bool oldEnabled) override {
        caption = c;
        oldEditable = oldEnabled;
    }
    int Exec() override {
        ++shown;
        // A script that has run out answers as a cancel, so a model that keeps showing the form
        // ends instead of looping; the extra showing has already been counted in shown.
        if (script.empty()) return 2;
        // Copied out before the pop, because the model reads the texts after Exec has returned.
        current = script.front();
        script.pop_front();
        return current.result;
    }
    std::string Entered() const override { return current.entered; }
    std::string Confirmed() const override { return current.confirmed; }
    std::string Old() const override { return current.old; }

    std::deque<Typed> script;
    Typed current;
    std::string caption;
    bool oldEditable = false;
    int shown = 0;
};

// The security provider whose set-password binding is the model's, over
// the fakes of every other dialog.
class PasswordDialogs final : public ISecurityDialogs {
public:
    // Puts itself in the session's place for security dialogs and keeps the provider it displaced.
    // The destructor puts that one back, so providers installed on top of each other have to go in
    // reverse order.
    explicit PasswordDialogs(TSetPwdDlgModel& model) : model_(model) {
        previous_ = InstallPart(&TSessionParts::SecurityDialogs, this);
    }
    ~PasswordDialogs() override { InstallPart(&TSessionParts::SecurityDialogs, previous_); }
    const TSetPwdDlgBinding& SetPwdDlg() const override { return model_.Binding(); }
    const TSignFormBinding& SignForm() const override { return sign_; }
    void GenerateKeys(const std::string&) override {}
    void ShowSetPwdDlg(TItem&) override {}
    int SetPassword(TItem*, TSetPwdCall&) override { return 0; }
    bool PasswordDialogOpen() const override { return model_.Open(); }

private:
    TSetPwdDlgModel& model_;
    TSignFormBinding sign_;
    ISecurityDialogs* previous_;
};

constexpr const char* kOld = "OldPass11";
constexpr const char* kNew = "NewPass22";

// Gives one of the two digest words: the first for 1, the second for any other number.
uint32_t Word(const std::string& password, int which) {
    uint32_t first = 0, second = 0;
    PasswordDigest(password, first, second);
    return which == 1 ? first : second;
}

class SetPwdModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The message texts and the caption these tests compare are the English ones; TearDown
        // sets the language back to 1 for the tests that follow.
        LangRus = 0;
        const TItemClassUnit units[] = {RegisterReferenceClasses, RegisterUserClasses};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        users_ = new TItemGroup(TUser::UsersGid, wtUsers, nullptr);
        firms_ = new TItemGroup(4, wtFirms, nullptr);
    }
    void TearDown() override {
        // The fixture owns both groups through raw pointers. They go before the class registry is
        // released, the reverse of SetUp, and while the model and the fakes still exist, since
        // members are destroyed only after TearDown.
        delete users_;
        delete firms_;
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        LangRus = 1;
    }

    //! A user as the server sends it, with the digest of a password and a history.
    TUser* User(std::uint16_t type, std::uint32_t id, const std::string& nick, const std::string& history = "") {
        // The letter is positional: the order of these calls is its layout, and the switch adds
        // the tail a user type needs. Root and admin users take no tail. A field added or moved
        // here shifts the ones after it.
        ObjectFrame f = ObjectFrame::Create(TUser::UsersGid, id, type);
        // Every user made here has kOld as the password in force. The casts to int32_t only suit
        // the letter's signed field; the words come back unsigned in PwdDigestLo.
        f.Long(0).Text(nick).Long(int32_t(Word(kOld, 1))).Long(int32_t(Word(kOld, 2))).Long(0).Char(0).Long(0).Char(0);
        f.Text("").Text(history).Text("").Char(1).Long(0).Char(0).Double(0).Double(0).Char(0);
        f.Long(0).Long(0).Text("root").Long(0);
        switch (type) {
        case TOperUser::Type: f.Char(0); break;
        case TTradUser::Type:
        case TItradUser::Type: f.Long(0).Text(nick); break;
        case TBrokUser::Type: f.Long(0).Text(nick).Char(0); break;
        case TConfUser::Type: f.Long(0).Text(nick); break;
        default: break;
        }
        auto* user = dynamic_cast<TUser*>(marketletters::ApplyObject(f.Body()));
        EXPECT_NE(user, nullptr);
        return user;
    }

    //! The digest words and the history a change request carried.
    struct Sent {
        uint32_t word1 = 0, word2 = 0;
        std::string history;
        bool historySent = false;
    };
    // Takes the digest words and the history from the model's bound variables, not from the
    // recorded change, so call it after the Run it is about and before another Run overwrites
    // them. At least one change must have been recorded.
    Sent LastSent(const TUser& user) {
        EXPECT_FALSE(protocol.changes.empty());
        // The letter carries what the bound variables hold.
        EXPECT_EQ(protocol.changes.back().objId, user.ObjID);
        Sent s;
        s.word1 = static_cast<uint32_t>(*model.Binding().DigestLo);
        s.word2 = static_cast<uint32_t>(*model.Binding().DigestHi);
        const auto& bits = protocol.changes.back().bits;
        s.history = model.Binding().passStore->Text();
        // Three changed fields count as the history having gone along; staff and direct changes
        // are expected to send a different number.
        s.historySent = bits.size() == 3;
        EXPECT_TRUE(protocol.changes.back().request.setPassword);
        return s;
    }

    // The user has to be set before the form is run. The call works both ways: it carries the mode
    // in and, after a user's own change, the new password out.
    int Run(TUser* user, TSetPwdCall& call) {
        model.SetUser(user);
        return model.ShowModal(call);
    }
    // A user's own change, with the old password required. The default matches the digest User()
    // gives, so typing kOld passes the old password check.
    static TSetPwdCall Own(const std::string& current = kOld) {
        TSetPwdCall call;
        call.oldMode = true;
        call.current = current;
        return call;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Host host;
    marketfakes::Protocol protocol;
    ScriptedView view;
    bool testSystem = false;
    // The flag is read through the lambda, so a test can switch testSystem on after the fixture is
    // built and before Run.
    TSetPwdDlgModel model{view, [this] { return testSystem; }};
    // Declared after the model and the fake dialogs, so it is destroyed first: it refers to the
    // model and puts the earlier provider back.
    PasswordDialogs passwordDialogs{model};

private:
    TItemGroup* users_ = nullptr;
    TItemGroup* firms_ = nullptr;
};

TEST_F(SetPwdModel, OwnChangeSendsTheNewDigestAndTheGrownHistory) {
    TUser* user = User(TTradUser::Type, 7, "trader", PasswordHistoryEntry(1, 2));
    view.script = {{kNew, kNew, kOld}};
    TSetPwdCall call = Own();
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_EQ(view.caption, "New password for User trader");
    EXPECT_TRUE(view.oldEditable);
    EXPECT_EQ(call.newPassword, kNew);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 7u);
    const Sent sent = LastSent(*user);
    EXPECT_EQ(sent.word1, Word(kNew, 1));
    EXPECT_EQ(sent.word2, Word(kNew, 2));
    // The new password's entry is appended after the existing one: (1, 2) first, then the two
    // words of kNew. The old password's digest is not added.
    EXPECT_EQ(sent.history, PasswordHistoryEntry(1, 2) + PasswordHistoryEntry(Word(kNew, 1), Word(kNew, 2)));
    EXPECT_TRUE(sent.historySent);
    // The user item itself waits for the server's update.
    EXPECT_EQ(user->PwdDigestLo, Word(kOld, 1));
    EXPECT_EQ(log.lines.back(), "Отправлен запрос на изменение пароля для trader");
    EXPECT_FALSE(model.Open());
}

TEST_F(SetPwdModel, StaffSetPasswordAsksNoOldPasswordAndKeepsTheHistory) {
    const std::string history = PasswordHistoryEntry(1, 2);
    TUser* user = User(TBrokUser::Type, 8, "broker", history);
    // The old text is wrong on purpose: with oldMode off it must not stop the change.
    view.script = {{kNew, kNew, "ignored"}};
    TSetPwdCall call;
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_FALSE(view.oldEditable);
    const Sent sent = LastSent(*user);
    EXPECT_EQ(sent.word1, Word(kNew, 1));
    EXPECT_EQ(sent.history, history);
    EXPECT_FALSE(sent.historySent);
    // Unlike a user's own change, the password is not handed back to the caller.
    EXPECT_EQ(call.newPassword, "");
}

// Each refusal shows its message and the form again; the second showing
// is typed right and sends.
struct Refusal {
    const char* name;
    Typed first;
    const char* message;
};

// Each row trips one check and passes those the other rows trip. "short" is typed twice alike, so
// the length rule answers and not the comparison; "Used0Pass" has nine characters and is refused
// only for being in the history.
const Refusal kRefusals[] = {
    {"NotIdentical", {kNew, "NewPass23", kOld}, "Entered passwords are not identical"},
    {"BrokenRule", {"short", "short", kOld}, "Password must contain at least 8 symbols"},
    {"UsedBefore", {"Used0Pass", "Used0Pass", kOld}, "Entered password has been used within previous 12 months"},
};

class SetPwdRefusal : public SetPwdModel, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SetPwdRefusal, ShowsItsMessageAndTheFormAgain) {
    // The history holds the digest of "Used0Pass" for every row; kNew is not in it, so the second
    // showing goes through.
    TUser* user = User(TTradUser::Type, 7, "trader", PasswordHistoryEntry(Word("Used0Pass", 1), Word("Used0Pass", 2)));
    view.script = {GetParam().first, {kNew, kNew, kOld}};
    TSetPwdCall call = Own();
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_EQ(view.shown, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetParam().message);
    // Two showings but one change: the refused one sent nothing.
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(LastSent(*user).word1, Word(kNew, 1));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SetPwdRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

struct Stop {
    const char* name;
    Typed typed;
    const char* message;  // nullptr: none
    bool logged;          // the message goes to the system log (MsgBox) or not (a plain box)
};

// "Cancelled" types everything right, so only the result 2 ends it. The last row's old password
// has eleven characters, the nine of kOld, a zero byte and "x"; it is built as a std::string
// because a plain literal would be cut at the zero.
const Stop kStops[] = {
    {"Cancelled", {kNew, kNew, kOld, 2}, nullptr, false},
    {"WrongOldPassword", {kNew, kNew, "Wrong11Pass"}, "Old password wrong", true},
    {"OldEqualsNew", {kOld, kOld, kOld}, "Old and new passwords are equal!", false},
    // The old password is the text typed, not its digest (which ends at a zero byte).
    {"OldWithMoreAfterAZeroByte", {kNew, kNew, std::string(kOld) + '\0' + "x"}, "Old password wrong", true},
};

class SetPwdStop : public SetPwdModel, public ::testing::WithParamInterface<Stop> {};

TEST_P(SetPwdStop, EndsWithResultTwoAndSendsNothing) {
    TUser* user = User(TTradUser::Type, 7, "trader");
    view.script = {GetParam().typed};
    TSetPwdCall call = Own();
    EXPECT_EQ(Run(user, call), 2);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(call.newPassword, "");
    EXPECT_FALSE(model.Open());
    // A row without a message ends here, since the comparisons below would build a string from a
    // null pointer.
    if (!GetParam().message) {
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetParam().message);
    // The whole log is searched, because only some messages are written there, with the "MsgBox: "
    // prefix.
    const bool logged = std::find(log.lines.begin(), log.lines.end(), std::string("MsgBox: ") + GetParam().message) !=
                        log.lines.end();
    EXPECT_EQ(logged, GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Stops, SetPwdStop, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetPwdModel, NoUserOrRootIsNothingDoneWithoutAMessage) {
    TSetPwdCall call = Own();
    // 3 tells the caller that there was nothing to do, apart from the 2 of a cancelled or stopped
    // change.
    EXPECT_EQ(Run(nullptr, call), 3);
    EXPECT_EQ(Run(User(TRootUser::Type, 1, "root"), call), 3);
    EXPECT_EQ(view.shown, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_FALSE(model.Open());
}

TEST_F(SetPwdModel, EveryKindWithAPasswordCanBeGivenOne) {
    for (const std::uint16_t type :
         {TOperUser::Type, TTradUser::Type, TConfUser::Type, TAdminUser::Type, TItradUser::Type, TBrokUser::Type}) {
        // The id is built from the type, so the users stand side by side in one group. One model
        // serves them in turn, so each run must leave it ready for the next.
        TUser* user = User(type, 100u + type, "user" + std::to_string(type));
        TSetPwdCall call;
        call.direct = true;
        // In direct mode newPassword is the input; in a user's own change it is the output.
        call.newPassword = kNew;
        EXPECT_EQ(Run(user, call), 1) << type;
    }
    EXPECT_EQ(protocol.changes.size(), 6u);
}

TEST_F(SetPwdModel, DirectModeSendsAtOnceWithNoForm) {
    TUser* user = User(TTradUser::Type, 7, "trader", PasswordHistoryEntry(1, 2));
    TSetPwdCall call;
    call.direct = true;
    call.newPassword = kNew;
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_EQ(view.shown, 0);
    const Sent sent = LastSent(*user);
    EXPECT_EQ(sent.word1, Word(kNew, 1));
    // The user has a history, yet a direct change leaves it out of the request, as a staff change
    // does.
    EXPECT_FALSE(sent.historySent);
    EXPECT_EQ(log.lines.back(), "Отправлен запрос на изменение пароля для trader");
}

// The password was chosen under the rules before: it goes as it is, but
// for none at all, which would open the user's logins to anybody.
TEST_F(SetPwdModel, DirectModeSendsThePasswordGivenButNone) {
    TUser* user = User(TTradUser::Type, 7, "trader");
    TSetPwdCall empty;
    empty.direct = true;
    // The empty password gives 2 with no box; "abc" below is sent although the form would refuse
    // it as shorter than eight.
    EXPECT_EQ(Run(user, empty), 2);
    EXPECT_TRUE(protocol.changes.empty());
    TSetPwdCall shortOne;
    shortOne.direct = true;
    shortOne.newPassword = "abc";
    EXPECT_EQ(Run(user, shortOne), 1);
    EXPECT_EQ(LastSent(*user).word1, Word("abc", 1));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SetPwdModel, DirectModeWithThePasswordInForceSendsNothingAndSaysSo) {
    TUser* user = User(TTradUser::Type, 7, "trader");
    bool told = false;
    TSetPwdCall call;
    call.direct = true;
    call.newPassword = kOld;
    // No request goes out, so no reply will come to call this; the model must call it itself, with
    // true, before Run returns.
    call.answered = [&told](bool accepted) { told = accepted; };
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(told);
}

TEST_F(SetPwdModel, ATestSystemTakesAShortPassword) {
    testSystem = true;
    TUser* user = User(TTradUser::Type, 7, "trader");
    // One letter passes here, where "short" is refused on an ordinary system; the old password is
    // still typed right.
    view.script = {{"a", "a", kOld}};
    TSetPwdCall call = Own();
    EXPECT_EQ(Run(user, call), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SetPwdModel, TheAnswerGoesWithTheRequest) {
    TUser* user = User(TTradUser::Type, 7, "trader");
    // A counter and not a flag: it reaches 1 only if the model has not called the callback itself
    // before the request's copy is called below.
    int told = 0;
    view.script = {{kNew, kNew, kOld}};
    TSetPwdCall call = Own();
    call.answered = [&told](bool) { ++told; };
    EXPECT_EQ(Run(user, call), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    ASSERT_TRUE(protocol.changes[0].request.answered);
    protocol.changes[0].request.answered(true);
    EXPECT_EQ(told, 1);
}

TEST_F(SetPwdModel, IsOpenOnlyWhileTheFormRuns) {
    TUser* user = User(TTradUser::Type, 7, "trader");
    bool openWhileShown = false;
    // A view that asks the model about itself from inside Exec, the one moment when the form
    // counts as open.
    class Watching final : public ISetPwdDlgView {
    public:
        explicit Watching(bool& seen) : seen_(seen) {}
        void Prepare(const std::string&, bool) override {}
        int Exec() override {
            seen_ = model->Open();
            return 2;
        }
        std::string Entered() const override { return {}; }
        std::string Confirmed() const override { return {}; }
        std::string Old() const override { return {}; }
        TSetPwdDlgModel* model = nullptr;

    private:
        bool& seen_;
    } watching{openWhileShown};
    TSetPwdDlgModel other(watching, [] { return false; });
    // Set afterwards because each needs the other: the model takes the view in its constructor, so
    // the view must exist first. It has to be set before ShowModal, where Exec uses it.
    watching.model = &other;
    other.SetUser(user);
    TSetPwdCall call = Own();
    EXPECT_EQ(other.ShowModal(call), 2);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(other.Open());
}

}  // namespace
