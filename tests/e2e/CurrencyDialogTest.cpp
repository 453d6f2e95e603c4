// The currency dialog over the real connection: the staff create a
// currency, change a rate and delete the new currency, an OK that changes
// nothing sends nothing, and a user outside the staff is refused by the
// server.
#include <functional>
#include <optional>

#include "admin/model/CurrDlgModel.h"
#include "core/ItemGroup.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "market/Currency.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/TypedForm.h"

namespace e2e {
namespace {

// Each showing leaves the next texts (none: as shown) and presses OK.
std::function<void(TFormValues&, IFormHandler&)> Leave(std::optional<TCurrTexts> texts) {
    if (!texts) return nullptr;
    // The texts are copied into the closure because the parameter is gone by the time the dialog
    // is shown and this runs.
    return [t = *texts](TFormValues& v, IFormHandler&) {
        v.texts["Name"] = t.name;
        v.texts["FullNameRus"] = t.fullNameRus;
        v.texts["FullNameEng"] = t.fullNameEng;
        v.texts["UstKurs"] = t.rate;
    };
}

class CurrencyDialog : public E2eTest {
protected:
    double ServerRate(std::uint32_t id) {
        // The id must be in the server's store, as the found object is read without a null check.
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Real("UstKurs"); });
    }

    TypedForm view;
    // Declared after view, which has to be constructed before the model is given it.
    TCurrDlgModel model{view, Dialogs().CurrDlg()};
};

TEST_F(CurrencyDialog, TheStaffCreateChangeAndDeleteAndAnUntouchedOkSendsNothing) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    // The baseline for both group waits below: one more after the creation, the same again after
    // the deletion.
    const int before = FindGroup(8)->GetCount();
    view.script = {Leave(TCurrTexts{"EUR", "Евро", "Euro", "490.5"})};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return FindGroup(8)->GetCount() == before + 1; }));

    // Counted after the creation, so that request is already in the number and a request from the
    // untouched OK would raise it.
    const std::size_t frames = RequestFrames();
    view.script = {Leave(std::nullopt)};
    EXPECT_EQ(model.ShowModal(Usd()), 1);
    EXPECT_EQ(RequestFrames(), frames);

    view.script = {Leave(TCurrTexts{"USD", "Доллар США", "US dollar", "1 452.75"})};
    EXPECT_EQ(model.ShowModal(Usd()), 1);
    EXPECT_EQ(ServerRate(keys.at("usd")), 1452.75);
    // The item is looked up anew on each poll and tested for null, so the wait holds even while
    // the terminal has no such item.
    ASSERT_TRUE(RunUntil([&] { return Usd() && Usd()->UstKurs == 1452.75; }));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences("admin"), std::vector<std::string>{});

    TCurr* euro = nullptr;
    for (TItem* item : FindGroup(8)->Items())
        if (auto* c = dynamic_cast<TCurr*>(item); c && c->ShortName == "EUR") euro = c;
    ASSERT_NE(euro, nullptr);
    // The number is copied out first, since euro must not be read once the deletion has taken the
    // item from the group.
    const std::uint32_t id = euro->ObjID;
    ProtocolServices()->ProcDelAction(*euro);
    ASSERT_TRUE(RunUntil([&] { return FindGroup(8)->GetCount() == before; }));
    EXPECT_FALSE(OnServer([&](sim::Server& s) { return s.store().Find(id) != nullptr; }));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CurrencyDialog, ATradersRateIsRefusedByTheServer) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    view.script = {Leave(TCurrTexts{"USD", "", "", "1"})};
    // The result 1 stands for the OK, not for the server's consent; the refusal comes in a box.
    EXPECT_EQ(model.ShowModal(Usd()), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(Str(901)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(ServerRate(keys.at("usd")), 450.5);
    EXPECT_EQ(Usd()->UstKurs, 450.5);
}

}  // namespace
}  // namespace e2e
