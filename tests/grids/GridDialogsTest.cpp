// The grid windows' forms: the column dialog (its first-click rule, the
// wheel, OK and Cancel, a window gone during the loop), the hidden-columns
// dialog, the sheet-name dialog and the instrument selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include "grids/ColumnDialogs.h"
#include "grids/GridModel.h"
#include "grids/SelectDlg.h"
#include "tests/grids/GridFakes.h"

namespace {

using gridtest::GridFixture;

class GridDialogs : public GridFixture {
protected:
    // The window comes back as a unique_ptr so that a test can destroy it at a moment of its
    // choosing, as the cancel test does with reset().
    std::unique_ptr<TMDIChild> OrdersWindow() {
        TItemGroup* g = MakeGroup(100, wtOrders);
        Add(*g, 1, 1);
        return Open(wtOrders, g);
    }
};

TEST_F(GridDialogs, TheColumnDialogsFirstClickOnlyFocusesABox) {
    auto w = OrdersWindow();
    // One column is hidden before Prepare, so the boxes start in both states: box 0 ticked, box 1
    // not.
    w->HideColumn(1);
    TColumnDlg dlg;
    EXPECT_EQ(dlg.Prepare(), TDlg::mrAbort) << "no window";
    dlg.Window = w.get();
    ASSERT_EQ(dlg.Prepare(), 0);
    ASSERT_EQ(dlg.Boxes().size(), w->Model()->Columns().size());
    EXPECT_TRUE(dlg.Boxes()[0]->isChecked());
    EXPECT_FALSE(dlg.Boxes()[1]->isChecked());
    // The box's place is pinned in pixels. The clicks below aim at (5, 9), half the height of a
    // box 18 pixels high and near its left edge, where the tick is drawn.
    EXPECT_EQ(dlg.Boxes()[1]->geometry(), QRect(10, 30, 185, 18));
    dlg.show();
    QApplication::processEvents();
    QCheckBox* box = dlg.Boxes()[2];
    // Box 2 starts ticked because its column is visible. A plain QCheckBox would lose its tick on
    // this click, so a box that is still ticked but now has the focus shows that the click was
    // used up by the focusing.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 9));
    EXPECT_TRUE(box->isChecked()) << "the first click makes the box the active one";
    EXPECT_TRUE(box->hasFocus());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 9));
    EXPECT_FALSE(box->isChecked()) << "the next one toggles it";
    // Apply carries both unticked boxes into the window: column 2 from the second click, and
    // column 1, which was hidden from the start and must not come back. The grid and the model's
    // Visible flag are checked separately because both have to follow.
    dlg.Apply();
    EXPECT_TRUE(w->Grid()->isColumnHidden(2));
    EXPECT_TRUE(w->Grid()->isColumnHidden(1));
    EXPECT_FALSE(w->Model()->Columns()[2].Visible);
}

TEST_F(GridDialogs, TheWheelMovesFivePixelsAndStopsAtTheTop) {
    auto w = OrdersWindow();
    TColumnDlg dlg;
    dlg.Window = w.get();
    ASSERT_EQ(dlg.Prepare(), 0);
    // The dialog is made small so that its boxes don't fit. The range must exceed 10, otherwise a
    // step of 5 could be cut short by the bottom end and the test would prove nothing.
    dlg.resize(220, 140);
    dlg.show();
    QApplication::processEvents();
    QScrollBar* bar = dlg.ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 10);
    auto wheel = [&](int delta) {
        // The event goes to the viewport, where a Qt scroll area receives its wheel input. The
        // pixel delta is left empty and the angle delta is 120, the usual value of one wheel
        // notch.
        QWheelEvent e(QPointF(20, 20), dlg.ScrollBox1->viewport()->mapToGlobal(QPointF(20, 20)), {}, {0, delta},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dlg.ScrollBox1->viewport(), &e);
    };
    // One notch towards the user takes the bar from 0 to 5. Of the two notches back, the first
    // returns it to 0 and the second has to leave it there.
    wheel(-120);
    EXPECT_EQ(bar->value(), 5);
    wheel(120);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(GridDialogs, CancelAndAWindowGoneDuringTheLoopChangeNothing) {
    auto w = OrdersWindow();
    const TColList before = w->GetColList();
    TColumnDlg dlg;
    dlg.Window = w.get();
    ASSERT_EQ(dlg.Prepare(), 0);
    // setChecked changes the state directly, without a mouse click, so the first-click rule plays
    // no part here.
    for (QCheckBox* b : dlg.Boxes()) b->setChecked(false);
    // Cancel: Apply never runs.
    EXPECT_EQ(w->GetColList().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(w->GetColList()[i].Visible);
    // The dialog's reference turns null by itself when the window is destroyed. Apply has to
    // notice that and return, since there are no columns left to change.
    w.reset();
    dlg.Apply();  // the window went while the dialog was open
    EXPECT_TRUE(dlg.Window.isNull());
}

TEST_F(GridDialogs, TheHiddenColumnsDialogShowsWhatIsChosen) {
    auto w = OrdersWindow();
    // Hiding columns 0 and 2 makes list rows differ from column numbers: row 1 of the list stands
    // for column 2. Choosing that row must show column 2 and leave column 0 hidden, which catches
    // a row used directly as a column number.
    w->HideColumn(0);
    w->HideColumn(2);
    TColShowDlg dlg;
    dlg.Window = w.get();
    ASSERT_EQ(dlg.Prepare(), 0);
    EXPECT_EQ(dlg.windowTitle(), "ColShowDlg");
    EXPECT_EQ(dlg.L_ShowColimns->text(), "Show columns:");
    ASSERT_EQ(dlg.ColNameList->count(), 2);
    EXPECT_FALSE(dlg.Apply()) << "nothing chosen, nothing done";
    EXPECT_TRUE(w->Grid()->isColumnHidden(0));
    dlg.ColNameList->item(1)->setSelected(true);
    EXPECT_TRUE(dlg.Apply());
    EXPECT_TRUE(w->Grid()->isColumnHidden(0));
    EXPECT_FALSE(w->Grid()->isColumnHidden(2));
}

TEST_F(GridDialogs, TheSheetNameDialogAnswersZeroForNothing) {
    TChangeTab dlg;
    dlg.Prepare("Банки");
    EXPECT_EQ(dlg.windowTitle().toStdString(), Str(800));
    // The whole name is selected after Prepare, so the first character typed replaces it.
    EXPECT_EQ(dlg.tab_name->selectedText(), QString::fromUtf8("Банки"));
    EXPECT_EQ(dlg.Result(TDlg::mrOk), "Банки");
    // "0" is the answer for no name, given both for Cancel with a name still in the field and for
    // OK with an empty field.
    EXPECT_EQ(dlg.Result(TDlg::mrCancel), "0");
    dlg.tab_name->clear();
    EXPECT_EQ(dlg.Result(TDlg::mrOk), "0");
    // OK is still not the default button although clear() has changed the text: it takes a key
    // press, not a change of the text.
    EXPECT_FALSE(dlg.OK->isDefault());
    QTest::keyClick(dlg.tab_name, Qt::Key_A);
    EXPECT_TRUE(dlg.OK->isDefault()) << "any key makes Enter confirm";
}

// ---------------------------------------------------------------- instrument selection

TEST_F(GridDialogs, NoInstrumentsYetIsAnAbort) {
    TSelectDlg dlg;
    EXPECT_EQ(dlg.Prepare(), TSelectDlg::mrAbort);
    GetWndInfo(wtInstruments, true);
    EXPECT_EQ(dlg.Prepare(), TSelectDlg::mrAbort) << "an empty list too";
}

// Two chains of market, sector, group and instrument, named by number: N10 to N13 and N20 to N23.
// N30 is a second instrument under N12, so the full tree has 4 + 4 + 1 = 9 nodes.
class Selection : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        a = MakeMarketChain(900, 10);
        b = MakeMarketChain(910, 20);
        // A second instrument in the first chain's group.
        a2 = new TCurInstr(30, a.instrument->Group());
        a2->DefineColumns();
        a2->ShortName = "N30";
        EXPECT_EQ(a.instrument->Group()->Add(a2), 0);
    }
    // Finds a node at any depth by its exact text. Where a name occurs more than once, the first
    // match is returned; with no match the answer is null.
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Counts the nodes of all levels, owners included, whether or not they are expanded.
    static int Nodes(QTreeWidget* tree) {
        int n = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) ++n;
        return n;
    }
    gridtest::TMarketChain a, b;
    TCurInstr* a2 = nullptr;
};


TEST_F(Selection, AddingAndRemovingKeepsTheTreeInTheMarketsOrder) {
    // The instrument is made active before Prepare because the right tree is first filled from the
    // active instruments: here N10, N11, N12 and N30.
    a2->SetActive(true);
    TSelectDlg dlg;
    ASSERT_EQ(dlg.Prepare(), 0);
    EXPECT_EQ(dlg.windowTitle().toStdString(), Str(592));
    EXPECT_EQ(Nodes(dlg.TreeView1), 9);
    EXPECT_EQ(Nodes(dlg.TreeView2), 4) << "the active instrument under its market, sector and group";
    // The first instrument goes before the chosen one under the existing group node.
    dlg.Add(Node(dlg.TreeView1, "N13"));
    QTreeWidgetItem* group = Node(dlg.TreeView2, "N12");
    ASSERT_NE(group, nullptr);
    // Two children under one N12 show that Add reused the group node already there instead of
    // building a second path from the market down.
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(0)->text(0), "N13");
    EXPECT_EQ(group->child(1)->text(0), "N30");
    dlg.Add(Node(dlg.TreeView1, "N13"));
    EXPECT_EQ(Nodes(dlg.TreeView2), 5) << "adding again replaces the node";
    // A whole market with everything below it.
    dlg.Add(Node(dlg.TreeView1, "N20"));
    // The five nodes from before plus N20, N21, N22 and N23.
    EXPECT_EQ(Nodes(dlg.TreeView2), 9);
    EXPECT_EQ(dlg.TreeView2->topLevelItem(1)->text(0), "N20");
    // Removing the last instrument of a market takes its empty owners too.
    dlg.Remove(Node(dlg.TreeView2, "N23"));
    // With N23 gone, N22, N21 and N20 are left empty one after the other, so the removal has to
    // climb up to the market.
    EXPECT_EQ(Node(dlg.TreeView2, "N20"), nullptr);
    dlg.Apply();
    EXPECT_TRUE(a.instrument->IsActive());
    EXPECT_TRUE(a2->IsActive());
    EXPECT_FALSE(b.instrument->IsActive());
    // The earlier Apply left two instruments active. Applying an empty tree must switch them off,
    // not treat the empty choice as nothing to do.
    dlg.RemoveAll();
    EXPECT_EQ(Nodes(dlg.TreeView2), 0);
    dlg.Apply();
    EXPECT_FALSE(a.instrument->IsActive()) << "an empty choice leaves every instrument inactive";
    dlg.AddAll();
    EXPECT_EQ(Nodes(dlg.TreeView2), 9);
    dlg.Apply();
    EXPECT_TRUE(b.instrument->IsActive());
}

// The right tree follows the instruments' list: an owner met again after
// another instrument's gets a node of its own again. The list keeps the
// instruments in their owners' order as it stood when each came: after the
// second market is renamed to sort first, a new group of the first market
// comes after the second market's instrument.
TEST_F(Selection, TheChosenTreeFollowsTheListsOrder) {
    // The rename has to come before N40 is added, because the place in the list is decided at that
    // moment: N05 sorts before N10, so N40 lands behind N23.
    b.market->ShortName = "N05";
    auto* later = new TGroup(35, a.sector->ChildGroup);
    later->DefineColumns();
    later->ShortName = "N35";
    ASSERT_EQ(a.sector->ChildGroup->Add(later), 0);
    later->ChildGroup = MakeGroup(920, wtInstruments, later);
    auto* n40 = new TCurInstr(40, later->ChildGroup);
    n40->DefineColumns();
    n40->ShortName = "N40";
    ASSERT_EQ(later->ChildGroup->Add(n40), 0);
    a.instrument->SetActive(true);
    b.instrument->SetActive(true);
    n40->SetActive(true);
    TSelectDlg dlg;
    ASSERT_EQ(dlg.Prepare(), 0);
    // Three full paths of four nodes: N10, N11, N12, N13; then N05, N21, N22, N23; then N10, N11,
    // N35, N40. N30 is inactive and adds none.
    EXPECT_EQ(Nodes(dlg.TreeView2), 12);
    ASSERT_EQ(dlg.TreeView2->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.TreeView2->topLevelItem(0)->text(0), "N10");
    EXPECT_EQ(dlg.TreeView2->topLevelItem(1)->text(0), "N05");
    EXPECT_EQ(dlg.TreeView2->topLevelItem(2)->text(0), "N10");
    EXPECT_EQ(dlg.TreeView2->topLevelItem(2)->child(0)->child(0)->text(0), "N35");
    EXPECT_EQ(dlg.TreeView2->topLevelItem(2)->child(0)->child(0)->child(0)->text(0), "N40");
}

// OK makes every instrument inactive, then the chosen ones active: one that
// stays chosen is switched off and on again.
TEST_F(Selection, OkSwitchesEveryInstrumentOffThenTheChosenOnesOn) {
    // Takes the place of the main services for as long as it lives and puts the previous ones back
    // at the end. Copying is forbidden because a copy's destructor would restore them too early.
    struct Recorder final : testenv::NullMainServices {
        Recorder() : previous(InstallPart(&TSessionParts::MainServices, this)) {}
        ~Recorder() override { InstallPart(&TSessionParts::MainServices, previous); }
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;
        void DoChildAction(TChildAction action, TItemGroup*, TItem* item) override {
            // The active state is read at the moment of the notice, so an instrument switched off
            // and on again leaves two entries.
            if (action == caItemChanged && item && item->WndType() == wtInstruments)
                switches.emplace_back(item->ObjID, item->IsActive());
        }
        IMainServices* previous;
        std::vector<std::pair<uint32_t, bool>> switches;
    };
    a.instrument->SetActive(true);
    TSelectDlg dlg;
    ASSERT_EQ(dlg.Prepare(), 0);
    dlg.Add(Node(dlg.TreeView1, "N23"));
    // Installed after SetActive, Prepare and Add, so that the list holds just the switches made by
    // Apply.
    Recorder recorder;
    dlg.Apply();
    // Instrument 13 was active and goes off and on; 23 was inactive and is just switched on.
    // Instrument 30 was inactive and not chosen, and gives no notice at all.
    EXPECT_EQ(recorder.switches, (std::vector<std::pair<uint32_t, bool>>{{13, false}, {13, true}, {23, true}}));
    EXPECT_TRUE(a.instrument->IsActive());
    EXPECT_TRUE(b.instrument->IsActive());
    EXPECT_FALSE(a2->IsActive());
}

}  // namespace
