// The scheduled command editor over the real connection: the staff schedule
// an auction of an instrument and a general command, missing input is told
// with the form kept, minute 75 is stored as a quarter past, a time that is
// no integer ends the dialog with the conversion error, a command equal to
// one in the schedule goes only when the user says so, an edited command
// sends what was changed and an untouched OK nothing, and the server refuses
// a trader's command.
#include <deque>
#include <functional>

#include "admin/model/CmdDlgModel.h"
#include "core/EditNumber.h"
#include "core/ItemGroup.h"
#include "core/OptionText.h"
#include "core/Str.h"
#include "market/Commands.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class ScriptedCommand final : public ICmdDlgView {
public:
    void Apply(bool) override {}
    int Exec() override {
        if (script.empty()) return 2;
        auto next = std::move(script.front());
        script.pop_front();
        return next(*model);
    }
    void Focus(const std::string& name, bool) override { focus = name; }

    TCmdDlgModel* model = nullptr;
    std::deque<std::function<int(TCmdDlgModel&)>> script;
    std::string focus;
};

void Time(TCmdDlgModel& m, const char* hours, const char* minutes) {
    m.Text("Hours").SetText(hours);
    m.Text("Minutes").SetText(minutes);
}

int NodeOf(const TCmdDlgModel& m, std::uint32_t id) {
    for (std::size_t i = 0; i < m.Tree().size(); ++i)
        if (m.Tree()[i].id == id) return static_cast<int>(i);
    return -1;
}

class CommandEditor : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        previous_ = InstallPart(&TSessionParts::CommandList, &commands);
        view.model = &model;
    }
    void TearDown() override {
        E2eTest::TearDown();
        InstallPart(&TSessionParts::CommandList, previous_);
    }
    std::vector<TCommand*> Scheduled() {
        std::vector<TCommand*> out;
        if (TItemGroup* g = FindGroup(7))
            for (TItem* item : g->Items()) out.push_back(dynamic_cast<TCommand*>(item));
        return out;
    }
    //! An auction of the test instrument at a time.
    std::function<int(TCmdDlgModel&)> Auction(const char* hours, const char* minutes) {
        const std::uint32_t instr = keys.at("instr");
        return [=](TCmdDlgModel& m) {
            m.ChooseKind(ckInstrument);
            m.ChooseNode(NodeOf(m, instr));
            m.ChooseAction(2);
            m.ChooseAuction(0);
            Time(m, hours, minutes);
            return 1;
        };
    }

    TCommandList commands;
    TCommandList* previous_ = nullptr;
    ScriptedCommand view;
    TCmdDlgModel model{SessionContext(), view, AccountFakes().CmdDlg()};
};

TEST_F(CommandEditor, TheStaffScheduleAnAuctionAndAreAskedBeforeADuplicate) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::uint32_t instr = keys.at("instr");
    view.script = {[](TCmdDlgModel& m) {
                       // The action waits for an object.
                       EXPECT_FALSE(m.State().Enabled("Action"));
                       m.ChooseKind(ckInstrument);
                       EXPECT_FALSE(m.State().Enabled("Action"));
                       // The market's node holds the instrument; it is no object.
                       EXPECT_EQ(m.Node(), 0);
                       EXPECT_EQ(m.Tree()[0].id, 0u);
                       return 1;
                   },
                   [=](TCmdDlgModel& m) {
                       m.ChooseNode(NodeOf(m, instr));
                       m.ChooseAction(2);
                       EXPECT_TRUE(m.State().Visible("Type"));
                       Time(m, "10", "30");
                       return 1;
                   },
                   [](TCmdDlgModel& m) {
                       m.ChooseAuction(0);
                       // The time option keeps the minutes modulo 60.
                       Time(m, "10", "75");
                       return 1;
                   }};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(744), Str(779)}));
    ASSERT_TRUE(RunUntil([&] { return Scheduled().size() == 1; }));
    const TCommand& made = *Scheduled()[0];
    EXPECT_EQ(made.TargetId, instr);
    EXPECT_EQ(made.ActionCode, 18);
    EXPECT_EQ(made.AuctionType, 18);
    EXPECT_EQ(made.Time, (10 << 16) | (15 << 8));

    // A time below zero would go out as no time at all: refused, form kept.
    const std::size_t before = RequestFrames();
    boxes.shown.clear();
    view.script = {Auction("-1", "00"), Auction("10", "-5")};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(781), Str(783)}));
    EXPECT_EQ(RequestFrames(), before);

    // The same auction at another time: asked, and No sends nothing.
    boxes.shown.clear();
    const std::size_t frames = RequestFrames();
    boxes.answers = {IDNO};
    view.script = {Auction("12", "00")};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(784)});
    EXPECT_EQ(RequestFrames(), frames);
    boxes.answers = {IDYES};
    view.script = {Auction("12", "00")};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return Scheduled().size() == 2; }));
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

TEST_F(CommandEditor, ATimeThatIsNoIntegerEndsTheDialogAndNothingIsSent) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::pair<const char*, const char*> times[] = {{"1o", "30"}, {"10", "3x"}, {"10", " "}, {"99999999999", "0"}};
    const std::size_t frames = RequestFrames();
    for (const auto& [hours, minutes] : times) {
        SCOPED_TRACE(std::string(hours) + ":" + minutes);
        view.script = {Auction(hours, minutes)};
        EXPECT_THROW(model.ShowModal(nullptr), EConvertError);
        EXPECT_TRUE(boxes.shown.empty());
    }
    EXPECT_EQ(RequestFrames(), frames);
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(CommandEditor, NoNodeChosenEndsTheDialogWithNothingSent) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::size_t frames = RequestFrames();
    view.script = {[](TCmdDlgModel& m) {
        m.ChooseKind(ckSector);
        m.ChooseNode(-1);
        Time(m, "10", "00");
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(RequestFrames(), frames);
}

// An impossible settlement date and a number with letters would go out as
// another day and as their leading digits: both are refused with the form
// kept. A signed number goes as typed.
TEST_F(CommandEditor, ASignedPercentGoesAsTypedAnImpossibleDateAndLettersAreRefused) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    std::vector<std::string> focused;
    view.script = {[&](TCmdDlgModel& m) {
                       Auction("11", "00")(m);
                       m.Text("DayP").SetText("30");
                       m.Text("MonthP").SetText("2");
                       m.Text("YearP").SetText("2026");
                       return 1;
                   },
                   [&](TCmdDlgModel& m) {
                       focused.push_back(view.focus);
                       m.Text("DayP").SetText("27");
                       m.Text("Percent").SetText("1o");
                       return 1;
                   },
                   [&](TCmdDlgModel& m) {
                       focused.push_back(view.focus);
                       m.Text("Percent").SetText("-5");
                       return 1;
                   }};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(766), WrongNumberText()}));
    EXPECT_EQ(focused, (std::vector<std::string>{"DayP", "Percent"}));
    ASSERT_TRUE(RunUntil([&] { return Scheduled().size() == 1; }));
    EXPECT_EQ(Scheduled()[0]->Percent, -5);
}

TEST_F(CommandEditor, TheDuplicateQuestionComparesOnlyWhatIsShown) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const std::uint32_t instr = keys.at("instr");
    // The random closing Frankfurt: its auction type is not shown.
    auto closing = [=](const char* hours) {
        return [=](TCmdDlgModel& m) {
            m.ChooseKind(ckInstrument);
            m.ChooseNode(NodeOf(m, instr));
            m.ChooseAction(10);
            EXPECT_FALSE(m.State().Visible("Type"));
            Time(m, hours, "00");
            return 1;
        };
    };
    view.script = {closing("10")};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return Scheduled().size() == 1; }));
    // The schedule holds it with another auction type than the dialog sends.
    Scheduled()[0]->AuctionType = 20;
    const std::size_t frames = RequestFrames();
    boxes.answers = {IDNO};
    view.script = {closing("11")};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(784)});
    EXPECT_EQ(RequestFrames(), frames);
}

// The confirmation minutes follow their box whichever of the three boxes was
// clicked, also when the auction's controls are hidden around it.
TEST_F(CommandEditor, TheConfirmationMinutesFollowTheirBoxOnAnyOfTheThreeClicks) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    view.script = {[this](TCmdDlgModel& m) {
        Auction("10", "00")(m);
        m.Check("OrdCnf").SetChecked(true);
        m.Clicked("OrdCnf");
        EXPECT_TRUE(m.State().Visible("MinsCnf"));
        // Trading opened instead of an auction: the auction's controls go.
        m.ChooseAction(0);
        EXPECT_FALSE(m.State().Visible("OrdCnf"));
        EXPECT_FALSE(m.State().Visible("MinsCnf"));
        for (const char* box : {"CheckOrd", "PropSat", "OrdCnf"}) {
            SCOPED_TRACE(box);
            m.Check("OrdCnf").SetChecked(true);
            m.Clicked(box);
            EXPECT_TRUE(m.State().Visible("MinsCnf"));
            EXPECT_TRUE(m.State().Visible("L_MinsCnf"));
            m.Check("OrdCnf").SetChecked(false);
            m.Clicked(box);
            EXPECT_FALSE(m.State().Visible("MinsCnf"));
            EXPECT_FALSE(m.State().Visible("L_MinsCnf"));
        }
        return 2;
    }};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
}

TEST_F(CommandEditor, AGeneralCommandIsChangedInWhatWasEdited) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    view.script = {[](TCmdDlgModel& m) {
        m.ChooseKind(ckGeneral);
        EXPECT_TRUE(m.Tree().empty());
        EXPECT_TRUE(m.State().Enabled("Action"));
        m.ChooseAction(9);
        Time(m, "18", "00");
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return Scheduled().size() == 1; }));
    TCommand* made = Scheduled()[0];
    EXPECT_EQ(made->TargetId, 0u);
    EXPECT_EQ(made->ActionCode, 36);
    EXPECT_EQ(made->AuctionType, 255);

    const std::size_t frames = RequestFrames();
    view.script = {[](TCmdDlgModel& m) {
        EXPECT_EQ(m.Kind(), ckGeneral);
        EXPECT_EQ(m.Action(), 9);
        EXPECT_FALSE(m.State().Enabled("ObjType"));
        // An edited command's action is never sent: it stays as it is.
        EXPECT_FALSE(m.State().Enabled("Action"));
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(made), 1);
    EXPECT_EQ(RequestFrames(), frames);

    view.script = {[](TCmdDlgModel& m) {
        m.Check("Disabled").SetChecked(true);
        Time(m, "18", "45");
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(made), 1);
    EXPECT_EQ(RequestFrames(), frames + 1);
    ASSERT_TRUE(RunUntil([&] { return Scheduled()[0]->Disabled == 1; }));
    EXPECT_EQ(Scheduled()[0]->Time, (18 << 16) | (45 << 8));
    EXPECT_EQ(Scheduled()[0]->RowColor(), 0xC0C0C0u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CommandEditor, TheServerRefusesATradersCommand) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    view.script = {[](TCmdDlgModel& m) {
        EXPECT_FALSE(m.State().Enabled("Panel1"));
        m.ChooseKind(ckGeneral);
        m.ChooseAction(0);
        Time(m, "09", "00");
        return 1;
    }};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(Str(900)), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(Scheduled().empty());
}

}  // namespace
}  // namespace e2e
