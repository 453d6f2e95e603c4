// The sector picker of the report launchers: every sector listed with the
// given one selected, OK only with a row, Cancel abandons, a preselection
// that is not listed selects nothing, and a sector gone while the picker
// showed it is told and the list filled again.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/Str.h"
#include "documents/model/SectorDlgModel.h"
#include "tests/market/OrderModel.h"

namespace {

// The picker's form as a script: each Exec selects a row (-1 none, -2 as
// shown), runs what happens meanwhile and answers a result.
class FakeSectorView final : public ISectorDlgView {
public:
    struct Step {
        int row;
        int result;
        std::function<void()> meanwhile = {};
    };
    int Exec() override {
        shown.push_back(model->Sectors().selected);
        if (steps.empty()) return 2;
        const Step step = steps.front();
        steps.pop_front();
        if (step.row != -2) model->Sectors().selected = step.row;
        if (step.meanwhile) step.meanwhile();
        return step.result;
    }
    void FocusList() override { ++focused; }

    TSectorDlgModel* model = nullptr;
    std::deque<Step> steps;
    std::vector<int> shown;
    int focused = 0;
};

class SectorPicker : public markettest::OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        view.model = &picker;
        picker.SetView(&view);
        sector = bond->GetSector()->ObjID;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown) texts.push_back(b.text);
        return texts;
    }
    TSectorDlgModel picker;
    FakeSectorView view;
    std::uint32_t sector = 0;
};

TEST_F(SectorPicker, ShowsTheSectorsWithTheGivenOneChosen) {
    view.steps = {{-2, 1}};
    EXPECT_EQ(picker.ShowModal(sector), 1);
    EXPECT_EQ(view.shown, std::vector<int>{0});
    EXPECT_EQ(picker.Sectors().items, std::vector<std::uint32_t>{sector});
    EXPECT_EQ(picker.Chosen(), sector);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SectorPicker, OkWithoutARowAsksAgain) {
    view.steps = {{-1, 1}, {0, 1}};
    EXPECT_EQ(picker.ShowModal(4242), 1);
    EXPECT_EQ(view.shown, (std::vector<int>{-1, -1})) << "a sector not listed selects no row";
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Select a sector, please!"});
    EXPECT_EQ(view.focused, 1);
    EXPECT_EQ(picker.Chosen(), sector);
    EXPECT_THROW(
        {
            picker.Sectors().selected = -1;
            (void)picker.Sector();
        },
        Exception);
}

TEST_F(SectorPicker, CancelAbandons) {
    view.steps = {{0, 2}};
    EXPECT_EQ(picker.ShowModal(0), 2);
    EXPECT_EQ(picker.Chosen(), 0u);
}

TEST_F(SectorPicker, ASectorGoneMeanwhileIsToldAndTheListIsFilledAgain) {
    const std::uint32_t gid = bond->GetSector()->Group()->GID;
    view.steps = {{0, 1, [&] { Delete(gid, sector); }}};
    EXPECT_EQ(picker.ShowModal(sector), 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(821), "No sectors!"}));
    EXPECT_TRUE(picker.Sectors().items.empty());
}

}  // namespace
