#include "tests/market/MarketModel.h"

#include <algorithm>

#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/SessionContext.h"
#include "market/MarketClasses.h"
#include "market/ReportDescs.h"
#include "tests/core/OptionFakes.h"
#include "tests/support/SessionState.h"

namespace markettest {

namespace {

// The root groups a session makes, by id and window type.
constexpr std::pair<std::uint32_t, int> kRoots[] = {
    {19, wtTrdAccounts}, {3, wtOrgans},     {4, wtFirms},       {5, wtUsers},         {8, wtCurrencies},
    {2, wtMarkets},      {9, wtDepository}, {12, wtInactiveTransit}, {10, wtTransit}, {22, wtValuation},
    {11, wtGroupParams}, {23, wtFavourites}, {15, wtMMQuots},   {16, wtGraf},         {17, wtGrafHist},
    {6, wtMessages},     {13, wtSchedule},
};

// The report description dialog's edits, so that its fields bind as in the
// program; opening it is no test's here.
class ReportEdits final : public IReportDialogs {
public:
    const TRepDlgBinding& RepDlg() const override { return binding_; }
    void ShowRepDlg(std::uint32_t) override { ADD_FAILURE() << "the report description dialog opened"; }

private:
    fakes::Edit code_, desc_;
    TRepDlgBinding binding_{&code_, &desc_};
};

ReportEdits reportEdits;
IReportDialogs* previousReports = nullptr;

}  // namespace

void MarketModel::SetUp() {
    // A test that brings the documents' own dialogs keeps them.
    previousReports = InstallPart(&TSessionParts::ReportDialogs, &reportEdits);
    if (previousReports) InstallPart(&TSessionParts::ReportDialogs, previousReports);
    testenv::SetUserType(utNone);
    langRus_ = LangRus;
    LangRus = 1;
    previousCommands_ = InstallPart(&TSessionParts::CommandList, &commands);
    previousMprices_ = InstallPart(&TSessionParts::MpriceList, &mprices);
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
    for (const auto& [gid, wndType] : kRoots) roots_.push_back(new TItemGroup(gid, wndType, nullptr));
    host.writer = &writer;
}

void MarketModel::FreeRoot(std::uint32_t gid) {
    const auto it = std::find_if(roots_.begin(), roots_.end(), [&](TItemGroup* g) { return g->GID == gid; });
    ASSERT_NE(it, roots_.end());
    delete *it;
    roots_.erase(it);
}

void MarketModel::TearDown() {
    // Markets first: their trees link to the other groups' items.
    std::stable_partition(roots_.begin(), roots_.end(), [](TItemGroup* g) { return g->GID == 2; });
    for (TItemGroup* group : roots_) delete group;
    roots_.clear();
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    ClearGroupPaths();
    EXPECT_TRUE(GroupMap().empty());
    InstallPart(&TSessionParts::CommandList, previousCommands_);
    InstallPart(&TSessionParts::MpriceList, previousMprices_);
    testenv::SetUserType(utNone);
    LangRus = langRus_;
    if (!previousReports) InstallPart(&TSessionParts::ReportDialogs, nullptr);
}

}  // namespace markettest
