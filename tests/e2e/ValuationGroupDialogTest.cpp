// The valuation group dialog over the real connection: an operator creates
// a valuation group of a sector and one of its instrument groups and then
// changes its discount, the terminal holding what the server holds; the
// server refuses a trader's group.
#include "core/Str.h"
#include "market/Valuation.h"
#include "orders/model/MpriceDlgModel.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/MpriceView.h"

namespace e2e {
namespace {

class ValuationGroupDialog : public E2eTest {
protected:
    //! A new group 5 of the sector "Main" and the group given.
    void TypeNewGroup(const std::string& group) {
        view.steps.push_back({[this, group] {
            const TMpriceDlgBinding& b = model.Binding();
            b.NGroup->SetText("5");
            b.Ndays->SetText("365");
            b.Nyield->SetText("11.5");
            b.Ndiskont1->SetText("2");
            b.Ndiskont2->SetText("3");
            b.Ndiskont3->SetText("4");
            b.Rdays->SetText("1");
            b.KoefA->SetText("0");
            b.KoefB->SetText("0");
            b.Nway->SetItemIndex(0);
            view.Choose("SListBox", "Main");
            model.SectorChosen(view.Selected("SListBox"));
            view.Choose("GListBox", group);
        }, 1});
    }
    //! The terminal's valuation group of number 5, null while none came.
    TMprice* Group5() {
        TItemGroup* groups = FindGroup(TMprice::RootGid);
        for (int i = 0; groups && i < groups->GetCount(); ++i)
            if (auto* g = dynamic_cast<TMprice*>(groups->Item(i)); g && g->NGroup == 5) return g;
        return nullptr;
    }
    std::int64_t OnServerOf(std::uint32_t id, const char* field) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Int(field); });
    }

    testenv::ScriptedMpriceView view;
    TMpriceDlgModel model{view, Dialogs().MpriceDlg()};
};

TEST_F(ValuationGroupDialog, AnOperatorCreatesAGroupAndChangesItsDiscount) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    TypeNewGroup("Blue chips");
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return Group5() != nullptr; }));
    TMprice* group = Group5();
    EXPECT_EQ(group->SectorId, keys.at("sector"));
    EXPECT_EQ(group->GroupId, keys.at("group"));
    EXPECT_EQ(OnServerOf(group->ObjID, "Ndays"), 365);

    const std::uint32_t id = group->ObjID;
    view.steps.push_back({[this] { model.Binding().Ndiskont1->SetText("10"); }, 1});
    EXPECT_EQ(model.ShowModal(group), 1);
    EXPECT_EQ(OnServerOf(id, "Ndiskont1"), 10);
    ASSERT_TRUE(RunUntil([&] { return Group5() && Group5()->Ndiskont1 == 10; }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

TEST_F(ValuationGroupDialog, TheServerRefusesATradersGroup) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    TypeNewGroup("Blue chips");
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(Str(900)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(Group5(), nullptr);
}

}  // namespace
}  // namespace e2e
