#include "admin/model/FirmDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FormState.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/Messages.h"
#include "market/Organs.h"
#include "market/TradingSupport.h"

namespace {

// The trade kinds the dialog offers, each with its check box.
constexpr std::int32_t kStrade = 0x10, kMtrade = 0x40;
// A firm's nick is at most this many characters long.
constexpr std::size_t kNickLength = 13;

// The clearing firm's box shows while the switch says there is one.
void ShowClearingFirm(const TFormValues& values, TFormState& state) {
    const bool shown = !values.Checked("ClearingFirmEnabled");
    state.Show("ClearingFirm", shown);
}

bool BrokerOf(const TOrgan& organ, std::uint32_t firmId) {
    return organ.Internet && static_cast<std::uint32_t>(organ.BrokerFirmId) == firmId;
}

}  // namespace

TFirmDlgModel::TFirmDlgModel(IFormView& view) : view_(view) {
    binding_ = {&nickName_, &longCode_, &fizik_, &organId_, &clearingFirmId_};
}

TFirmDlgModel::TFirmDlgModel(IFormView& view, const TFirmDlgBinding& binding) : view_(view), binding_(binding) {
    const TFirmDlgBinding& b = binding_;
    if (!b.NickName || !b.LongCode || !b.Fizik || !b.OrganId || !b.ClearingFirmId)
        throw Exception("TFirmDlgModel: the binding lacks a control");
}

void TFirmDlgModel::Load(TItem* firm, TFormLists& lists, TFormValues& values, TFormState& state) {
    const TFirmDlgBinding& b = binding_;
    TItemGroup* organs = FindGroup(gidOrgans);
    TItemGroup* firms = FindGroup(gidFirms);
    if (!organs || !firms) throw Exception("Wrong this in TItemGroup::GetCount()");
    const bool broker = IsBrokUser();
    const bool staff = IsRootOrOper();
    const std::uint32_t userFirm = GetUserFirmId();
    const bool brokerNew = broker && newFirm_;

    FillOrgans(firm, *organs, lists, values);

    // The clearing firms by nick; a broker names its own firm only.
    clearingFirms_.clear();
    auto& firmNames = lists["ClearingFirm"];
    values.choices["ClearingFirm"] = -1;
    for (TItem* item : firms->Items()) {
        if (broker && item->ObjID != userFirm) continue;
        if (item->ObjID == static_cast<std::uint32_t>(*b.ClearingFirmId) || brokerNew)
            values.choices["ClearingFirm"] = static_cast<int>(clearingFirms_.size());
        clearingFirms_.push_back(item->ObjID);
        firmNames.push_back(ColText(item, 2));
    }

    storedKinds_ = StatusLong[1];
    values.texts = {{"NickName", b.NickName->Text()}, {"LongCode", b.LongCode->Text()}};
    values.checks = {{"Fizik", b.Fizik->Checked()},
                     {"ClearingFirmEnabled", !brokerNew && *b.ClearingFirmId == 0},
                     {"cbStrade", (storedKinds_ & kStrade) != 0},
                     {"cbMtrade", (storedKinds_ & kMtrade) != 0}};

    state.SetCaption("form", Str(60));
    state.SetCaption("L_Organ", Str(61));
    state.SetCaption("L_NickName", Str(204));
    state.SetCaption("L_LongCode", Str(223));
    state.SetCaption("ClearingFirmEnabled", Str(300));
    state.SetCaption("Fizik", Str(225));
    state.Enable("NickName", newFirm_);
    state.Enable("Organ", newFirm_);
    state.Enable("LongCode", staff);
    state.Show("LongCode", !broker);
    state.Show("L_LongCode", !broker);
    state.Enable("ClearingFirmEnabled", !brokerNew);
    state.Enable("ClearingFirm", !brokerNew);
    state.Show("ClearingFirmEnabled", false);
    ShowClearingFirm(values, state);
    const auto* edited = dynamic_cast<const TFirm*>(firm);
    state.Show("Fizik", staff || (broker && edited && edited->IsClientOf(userFirm)));
    state.Show("cbStrade", staff);
    state.Show("cbMtrade", staff);
}

// An existing firm keeps its organisation: the one entry shows it. A new one
// is offered the organisations by name, a broker its clients' only.
void TFirmDlgModel::FillOrgans(const TItem* firm, TItemGroup& organs, TFormLists& lists, TFormValues& values) {
    const TFirmDlgBinding& b = binding_;
    const bool broker = IsBrokUser();
    const std::uint32_t userFirm = GetUserFirmId();
    organs_.clear();
    auto& organNames = lists["Organ"];
    values.choices["Organ"] = -1;
    if (!newFirm_) {
        organs_.push_back(static_cast<std::uint32_t>(*b.OrganId));
        organNames.push_back(ColText(firm, 15));
        values.choices["Organ"] = 0;
    } else {
        std::vector<TAccountEntry> entries;
        for (TItem* item : organs.Items()) {
            const auto* organ = dynamic_cast<const TOrgan*>(item);
            if (!organ || (broker && !BrokerOf(*organ, userFirm))) continue;
            entries.push_back({organ->ObjID, ColText(organ, 2)});
        }
        SortAsSortedList(entries);
        for (const TAccountEntry& e : entries) {
            organs_.push_back(e.id);
            organNames.push_back(e.name);
        }
        if (broker && !organs_.empty()) values.choices["Organ"] = 0;
    }
}

int TFirmDlgModel::ShowModal(TItem* firm) {
    LoadPrototype(TFirm::Type, firm, "Wrong Item Type in FirmDlg constructor");
    // The firm is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = firm ? firm->ObjID : 0;
    newFirm_ = id == 0;
    TFormLists lists;
    TFormValues values;
    TFormState state;
    Load(firm, lists, values, state);
    view_.Setup(state, lists, values);
    if (newFirm_) view_.Focus("NickName");
    if (!RunUntilValid(view_, *this, [&](const TFormValues& typed) { return Take(typed); })) return 2;
    return newFirm_ ? SendCreate(TFirm::Type, FindGroup(gidFirms)) : SendEdited(wtFirms, id);
}

std::optional<TCheckFailure> TFirmDlgModel::Take(const TFormValues& values) {
    const TFirmDlgBinding& b = binding_;
    const int organ = values.Choice("Organ");
    if (organ < 0 || organ >= static_cast<int>(organs_.size())) return TCheckFailure{Str(742), "Organ"};
    const std::string nick = values.Text("NickName");
    // The sender name of the server's notices is no firm's name. The nick
    // is sent with a new firm only, where one longer than the server keeps
    // would arrive cut.
    if (nick == TRcvdMsg::System || (newFirm_ && CharCount(nick) > kNickLength))
        return TCheckFailure{Str(829), "NickName", true};
    std::int32_t clearing = 0;
    if (!values.Checked("ClearingFirmEnabled")) {
        const int chosen = values.Choice("ClearingFirm");
        if (chosen < 0 || chosen >= static_cast<int>(clearingFirms_.size()))
            return TCheckFailure{Str(742), "ClearingFirm"};
        clearing = static_cast<std::int32_t>(clearingFirms_[static_cast<std::size_t>(chosen)]);
    }
    *b.ClearingFirmId = clearing;
    b.NickName->SetText(nick);
    // A broker's firms take their nick as their registration code.
    b.LongCode->SetText(IsBrokUser() && newFirm_ ? nick : values.Text("LongCode"));
    b.Fizik->SetChecked(values.Checked("Fizik"));
    if (newFirm_) *b.OrganId = static_cast<std::int32_t>(organs_[static_cast<std::size_t>(organ)]);
    // Bits the two boxes do not stand for stay as the server had them.
    StatusLong[1] = (storedKinds_ & ~(kStrade | kMtrade)) | (values.Checked("cbStrade") ? kStrade : 0) |
                    (values.Checked("cbMtrade") ? kMtrade : 0);
    return std::nullopt;
}

void TFirmDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    if (name == "NickName" && IsBrokUser()) values.texts["LongCode"] = values.Text("NickName");
    if (name == "ClearingFirmEnabled") ShowClearingFirm(values, state);
}
