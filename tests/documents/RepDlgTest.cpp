// The report description dialog over its form's edits: a new description
// goes out as a create request with the two edits; OK on an unchanged
// description sends nothing, a changed one only its changed field; Cancel
// sends nothing and leaves the prototype alone; the edits keep what they held.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "core/ItemReg.h"
#include "documents/RepDlg.h"
#include "market/ReportDescs.h"
#include "market/TradingSupport.h"
#include "tests/market/MarketModel.h"
#include "tests/support/NullCore.h"

namespace {

using markettest::MarketModel;
using markettest::ObjectFrame;

// The protocol as a recorder of the requests the dialog sends.
class Requests final : public testenv::NullProtocolServices {
public:
    // InstallPart hands back the part it replaced, and the destructor puts that one back, so the
    // recorder stands in the session just for its own lifetime.
    Requests() : previous_(InstallPart(&TSessionParts::ProtocolServices, this)) {}
    ~Requests() override { InstallPart(&TSessionParts::ProtocolServices, previous_); }
    // An item that is not a TRepdesc is still recorded, with empty texts, so a wrong type shows up
    // in the comparison instead of crashing the test.
    bool ProcCrtAction(TItemPtr item, const TCreateRequest&) override {
        auto* d = dynamic_cast<TRepdesc*>(item.get());
        created.push_back({item->GID, item->ObjType(), d ? d->Code : "", d ? d->Desc : ""});
        return true;
    }
    // Turns the mask into the list of its set bit positions. It works on a copy because SetPos
    // moves the position that Get reads, and the mask arrives const.
    void ProcChgAction(TItem& item, const TMask& mask, const TChangeRequest&) override {
        std::vector<int> bits;
        TMask m = mask;
        for (int i = 0; i < TMask::BitCount; ++i) {
            m.SetPos(i);
            if (m.Get()) bits.push_back(i);
        }
        changed.push_back({item.ObjID, bits});
    }
    struct Created {
        std::uint32_t gid;
        std::uint16_t type;
        std::string code, desc;
        bool operator==(const Created&) const = default;
    };
    std::vector<Created> created;
    std::vector<std::pair<std::uint32_t, std::vector<int>>> changed;

private:
    IProtocolServices* previous_;
};

// The form's modal loop: types into the edits, answers a result.
class Typing final : public IRepDlgView {
public:
    // Typing happens inside the modal call, after the model has opened the form and before it sees
    // the result. The tests use 1 for OK and 2 for Cancel.
    int Exec() override {
        if (type) type();
        return result;
    }
    std::function<void()> type;
    int result = 1;
};

class RepDlg : public MarketModel {
protected:
    // The forms are declared above previous_, so they exist before they are installed; the
    // destructor body takes them out again before they are destroyed.
    RepDlg() : previous_(InstallPart(&TSessionParts::ReportDialogs, &forms)) {}
    ~RepDlg() override { InstallPart(&TSessionParts::ReportDialogs, previous_); }
    void SetUp() override {
        MarketModel::SetUp();
        // Group 14 must exist before the frame is applied, since the frame names it as the home of
        // item 4001.
        group_ = new TItemGroup(14, wtReportDescs, nullptr);
        Apply(ObjectFrame::Create(14, 4001, TRepdesc::Type).Text("AIN").Text("Итоги торгов"));
    }
    void TearDown() override {
        delete group_;
        MarketModel::TearDown();
    }
    // A null text leaves that edit as it is. The pointers are captured, not the characters, so the
    // texts must live until ShowModal runs; string literals do.
    void Type(const char* code, const char* desc) {
        view.type = [this, code, desc] {
            if (code) forms.Form().Code->setText(QString::fromUtf8(code));
            if (desc) forms.Form().Desc->setText(QString::fromUtf8(desc));
        };
    }

    TReportForms forms;
    Requests requests;
    Typing view;

private:
    IReportDialogs* previous_;
    TItemGroup* group_ = nullptr;
};

TEST_F(RepDlg, ADescriptionShowsItsCodeAndNameAndKeepsItsColour) {
    TItem* d = FindItem(wtReportDescs, 4001);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ColText(d, 4), "AIN");
    EXPECT_EQ(d->Name(), "Итоги торгов");
    EXPECT_EQ(d->RowColor(), 0u);
    EXPECT_TRUE(d->BelongsTo(14));
    EXPECT_FALSE(d->ActName(1).has_value());
    EXPECT_TRUE(d->Offers(TItemEntry::AddItem));
    // The limits count characters, not bytes: "отч" fills the code's three although it takes six
    // bytes in UTF-8.
    EXPECT_EQ(forms.Form().Code->maxLength(), 3);
    EXPECT_EQ(forms.Form().Desc->maxLength(), 240);
}

TEST_F(RepDlg, ANewDescriptionIsCreatedInGroup14WithTheEdits) {
    TRepDlgModel model(view);
    Type("отч", "Отчет о сделках");
    // The id 0 asks for a new description; any other id here names the one to edit.
    EXPECT_EQ(model.ShowModal(0), 1);
    EXPECT_EQ(requests.created, (std::vector<Requests::Created>{{14, 93, "отч", "Отчет о сделках"}}));
}

TEST_F(RepDlg, OkWithoutAChangeSendsNothingAndAChangeSendsOnlyItsField) {
    TRepDlgModel model(view);
    // No typing is set yet, so the form answers OK with the edits as the model filled them.
    EXPECT_EQ(model.ShowModal(4001), 1);
    EXPECT_TRUE(requests.changed.empty());
    Type(nullptr, "Итоги торгов за день");
    EXPECT_EQ(model.ShowModal(4001), 1);
    ASSERT_EQ(requests.changed.size(), 1u);
    // Bit 3 is the description's text; the code was not touched, so its bit stays out of the mask.
    EXPECT_EQ(requests.changed[0], (std::pair<std::uint32_t, std::vector<int>>{4001, {3}}));
    // The item itself waits for the server's update.
    EXPECT_EQ(FindItem(wtReportDescs, 4001)->Name(), "Итоги торгов");
    EXPECT_TRUE(requests.created.empty());
}

TEST_F(RepDlg, CancelSendsNothingAndLeavesThePrototype) {
    TRepDlgModel model(view);
    view.result = 2;
    Type("XYZ", "Что-то");
    EXPECT_EQ(model.ShowModal(0), 2);
    EXPECT_TRUE(requests.created.empty());
    // The cancelled "XYZ" was in the edits, so a prototype filled too early would show it here.
    EXPECT_EQ(static_cast<TRepdesc*>(TItemReg::Prototype(TRepdesc::Type))->Code, "");
}

TEST_F(RepDlg, ANewDescriptionAfterAnEditStartsWithThatOnesTexts) {
    TRepDlgModel model(view);
    view.result = 2;
    // Opening 4001 fills the edits, and cancelling does not empty them; the new description below
    // is then confirmed without any typing.
    model.ShowModal(4001);
    view.result = 1;
    EXPECT_EQ(model.ShowModal(0), 1);
    EXPECT_EQ(requests.created, (std::vector<Requests::Created>{{14, 93, "AIN", "Итоги торгов"}}));
}

TEST_F(RepDlg, ADescriptionGoneWhileTheFormWasOpenSendsNothing) {
    TRepDlgModel model(view);
    // The deletion runs while the form is open, so the model held a valid item on opening and
    // finds none on OK.
    view.type = [] { FindGroup(14)->DeleteById(4001, true); };
    EXPECT_EQ(model.ShowModal(4001), 1);
    EXPECT_TRUE(requests.changed.empty());
    EXPECT_TRUE(requests.created.empty());
}

}  // namespace
