// The market tree's parameter dialog without widgets: every field of the
// four classes is bound to a control of the model (the staff's fixing step
// writes the average price into one), and the coupon schedule file is read
// as the user's tools write it, its failures told as what they are.
#include "admin/model/InstrDlgModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/SessionContext.h"
#include "platform/CodePage.h"
#include "tests/support/TestEnv.h"

namespace {

class NoView final : public IInstrDlgView {
public:
    void Apply() override {}
    int Exec() override { return 2; }
    void Focus(const std::string&, bool) override {}
    std::string ChooseScheduleFile() override { return {}; }
};

// A field whose control is missing is never sent: the binding leaves none out.
TEST(InstrDlgBinding, EveryControlOfTheFourClassesIsBound) {
    NoView view;
    TInstrDlgModel model(SessionContext(), view);
    const TInstrDlgBinding& binding = model.Binding();
    static_assert(sizeof(TInstrDlgBinding) % sizeof(void*) == 0);
    const auto* pointers = reinterpret_cast<const void* const*>(&binding);
    for (std::size_t i = 0; i < sizeof(TInstrDlgBinding) / sizeof(void*); ++i)
        EXPECT_NE(pointers[i], nullptr) << "member " << i;
    ASSERT_NE(binding.AverPrice, nullptr);
    binding.AverPrice->SetText("101.25");
    EXPECT_EQ(model.Text("AverPrice").Text(), "101.25");
}

struct ScheduleCase {
    const char* what;
    std::string bytes;
    std::string dates, rate, count, error;
};

class CouponSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(CouponSchedule, IsReadAsWritten) {
    testenv::TempDir dir("coupon");
    const std::string path = dir.path() + "schedule.txt";
    std::ofstream(path, std::ios::binary) << GetParam().bytes;
    const TCouponSchedule read = ReadCouponSchedule(path, "ОБЛ01");
    EXPECT_EQ(read.error, GetParam().error);
    EXPECT_EQ(read.dates, GetParam().dates);
    EXPECT_EQ(read.rate, GetParam().rate);
    EXPECT_EQ(read.count, GetParam().count);
}

const std::string kDates = "010125010725;010725010126;";
const std::string kFileError = "Can't perform one of the following file operations: Open, Seek, Read, Close.";

INSTANTIATE_TEST_SUITE_P(
    Files, CouponSchedule,
    ::testing::Values(
        ScheduleCase{"WindowsLines", "ОБЛ01\r\n" + kDates + "\r\n12.5;2\r\n", kDates, "12.5", "2", ""},
        ScheduleCase{"UnixLines", "ОБЛ01\n" + kDates + "\n12.5;2", kDates, "12.5", "2", ""},
        ScheduleCase{"EmptyLinesBetween", "ОБЛ01\r\n\r\n" + kDates + "\n\n8;4;x\n", kDates, "8", "4", ""},
        ScheduleCase{"NoSemicolon", "ОБЛ01\r\n" + kDates + "\r\n12.5\r\n", kDates, "12.5", "", ""},
        // The count starts one character after the rate's end: past a lone
        // line feed that is the next line.
        ScheduleCase{"NoSemicolonLineFeed", "ОБЛ01\n" + kDates + "\n12.5\n4;x\n", kDates, "12.5", "4", ""},
        ScheduleCase{"NoSemicolonAtTheEnd", "ОБЛ01\n" + kDates + "\n12.5", kDates, "12.5", "", ""},
        // Windows tools write the name in their code page.
        ScheduleCase{"Windows1251Name", FromUtf8(CodePage::Win1251, "ОБЛ01\r\n") + kDates + "\r\n7;1", kDates, "7",
                     "1", ""},
        ScheduleCase{"AnotherInstrument", "ОБЛ02\r\n" + kDates + "\r\n12.5;2", "", "", "", "Wrong instrument"},
        ScheduleCase{"LargerThanAMegabyte", "ОБЛ01\r\n" + std::string(1 << 20, '1'), "", "", "", kFileError}),
    [](const auto& info) { return std::string(info.param.what); });

// A file that cannot be opened reads as empty: it names no instrument.
TEST(CouponScheduleFile, ThatCannotBeOpenedIsNotTheInstruments) {
    testenv::TempDir dir("coupon");
    for (const std::string& path : {dir.path() + "missing.txt", dir.path()}) {
        const TCouponSchedule read = ReadCouponSchedule(path, "ОБЛ01");
        EXPECT_EQ(read.error, "Wrong instrument") << path;
        EXPECT_EQ(read.dates, "") << path;
    }
}

}  // namespace
