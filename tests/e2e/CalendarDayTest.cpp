// The calendar day dialog over the real connection: the staff switch a day
// to a holiday and it comes back red, an OK that changes nothing sends
// nothing, and a user outside the staff sends the switch for the server to
// judge.
#include <string>
#include <vector>

#include "admin/model/SchedDlgModel.h"
#include "core/ItemGroup.h"
#include "market/Calendar.h"
#include "net/ServerError.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

// The form as shown, and the day chosen in it at the button pressed.
class ChoosingView final : public IFormView {
public:
    void Setup(const TFormState& s, const TFormLists& l, const TFormValues& v) override {
        state = s;
        lists = l;
        shown = v;
    }
    int Exec(IFormHandler&) override { return result; }
    TFormValues Values() const override {
        TFormValues left = shown;
        left.choices["Holiday"] = holiday;
        return left;
    }
    void Focus(const std::string&) override {}

    TFormState state;
    TFormLists lists;
    TFormValues shown;
    int holiday = 0;
    int result = 1;
};

class CalendarDay : public E2eTest {
protected:
    TSchedule* Day() {
        TItemGroup* calendar = FindGroup(13);
        return calendar && calendar->GetCount() ? dynamic_cast<TSchedule*>(calendar->Item(0)) : nullptr;
    }
    std::int64_t ServerHoliday(std::uint32_t id) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Int("Holiday"); });
    }

    ChoosingView view;
    TSchedDlgModel model{view, Dialogs().SchedDlg()};
};

TEST_F(CalendarDay, TheStaffSwitchADayAndAnUntouchedOkSendsNothing) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    ASSERT_NE(Day(), nullptr);
    const std::uint32_t id = Day()->ObjID;
    const std::int32_t date = Day()->Date;
    const std::size_t frames = RequestFrames();
    EXPECT_EQ(model.ShowModal(*Day()), 1);
    EXPECT_EQ(RequestFrames(), frames);
    EXPECT_EQ(view.shown.Text("Day"), "14");
    EXPECT_EQ(view.shown.Choice("Holiday"), 0);
    EXPECT_TRUE(view.state.Enabled("Holiday"));
    EXPECT_FALSE(view.state.Enabled("Day"));
    EXPECT_EQ(view.lists["Holiday"], (std::vector<std::string>{"Рабочий", "Выходной"}));

    view.result = 2;
    view.holiday = 1;
    EXPECT_EQ(model.ShowModal(*Day()), 2);
    EXPECT_EQ(RequestFrames(), frames);

    view.result = 1;
    EXPECT_EQ(model.ShowModal(*Day()), 1);
    EXPECT_EQ(RequestFrames(), frames + 1);
    ASSERT_TRUE(RunUntil([&] { return Day()->Holiday == 1; }));
    EXPECT_EQ(Day()->RowColor(), 0xFFu);
    EXPECT_EQ(Day()->Date, date);
    EXPECT_EQ(ServerHoliday(id), 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

TEST_F(CalendarDay, OthersSendTheSwitchForTheServerToJudge) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_NE(Day(), nullptr);
    const std::size_t frames = RequestFrames();
    view.holiday = 1;
    EXPECT_EQ(model.ShowModal(*Day()), 1);
    EXPECT_TRUE(view.state.Enabled("Holiday"));
    EXPECT_EQ(RequestFrames(), frames + 1);
    // The simulator refuses a trader's change of a calendar day.
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(ServerErrorText(7004)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(ServerHoliday(Day()->ObjID), 0);
}

}  // namespace
}  // namespace e2e
